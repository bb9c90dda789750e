/*
 * Keeps a list of recurring-line rules that is read from, and written back to, a file in the
 * folder of the page on screen, and provides a form that edits one rule. RecurringWindow reads the
 * file through Recurring::read and shows one row per rule, keyed by the rule's id. Add, Edit and
 * Delete each pass an editing function to change(), which hands it to Recurring::update, then
 * reads the file again and redraws the list. RecurringLineDialog copies a rule into its fields,
 * and readFields builds the rule back from them. On OK, the commit callback that openForm sets
 * writes the rule, and the form closes only when that write succeeds. After any successful change,
 * the window emits rulesChanged once, when it is unloaded.
 */
#include "register/gui/recurringwindow.h"

#include "platform/gui/controls.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/messagebox.h"
#include "platform/logic/clock.h"
#include "platform/logic/dates.h"
#include "platform/logic/number.h"
#include "register/logic/forecast.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using Recurring::Rule;

namespace {

// The order must match the header labels set in the constructor and the text list built for each
// item in showRules.
enum Column { DescriptionColumn, AmountColumn, RepeatColumn, NextColumn };

// Returns the same widget, so each control can be created, named and given its accessible name in
// one expression.
template <typename Widget> Widget *named(Widget *widget, const char *name, const QString &accessible)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(accessible);
    return widget;
}

// A whole number typed with digits alone, in the range.
std::optional<int> typedNumber(const QString &text, int lowest, int highest)
{
    // Accepts digits only, so "+5", "-1" and "1e3" are all refused. The limit of nine digits keeps
    // any accepted text within int range, at most 999,999,999. An empty or blank text also gives
    // nullopt.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const int value = t.toInt(&ok);
    // Example: " 12 " with a range of 1 to 999 gives 12, while "0" gives nullopt.
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

} // namespace

RecurringLineDialog::RecurringLineDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRecurringLine"));
    setWindowTitle(tr("Recurring Line"));
    // The dialog frees itself once it closes, so form(), which looks for it with findChild, stops
    // finding it, and the next openForm builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);

    m_description = named(new QLineEdit(this), "txtDescription", tr("Description"));
    m_amount = named(new QLineEdit(this), "txtAmount", tr("Amount"));
    m_payment = named(new QRadioButton(tr("&Payment"), this), "optPayment", tr("Payment"));
    m_deposit = named(new QRadioButton(tr("D&eposit"), this), "optDeposit", tr("Deposit"));
    m_checkNumber = named(new QComboBox(this), "cboCheckNumber", tr("Check number"));
    // Index 0 means no check number and index 1 means the next number; setRule and readFields both
    // rely on this order.
    m_checkNumber->addItems({tr("None"), tr("Next number (+)")});
    m_firstDate = named(new QLineEdit(this), "txtFirstDate", tr("First date"));
    const QDate sample = Clock::today();
    m_firstDate->setToolTip(
        tr("For example %1 or %2").arg(Clock::shortDateText(sample, m_locale), sample.toString(Qt::ISODate)));
    m_every = named(new QLineEdit(this), "txtEvery", tr("Repeat every"));
    m_repeat = named(new QComboBox(this), "cboRepeat", tr("Repeat unit"));
    // The index is cast to and from Recurring::Unit, so this order must follow that enum.
    m_repeat->addItems({tr("Days"), tr("Weeks"), tr("Months")});
    m_day = named(new QComboBox(this), "cboDay", tr("Day of the month"));
    // Each item's data is its day number, so findData(day) finds the item for a date or a rule.
    for (int d = 1; d <= 31; ++d)
        m_day->addItem(QString::number(d), d);
    // The data Recurring::LastDay lets setRule find this item for a rule on the last day.
    m_day->addItem(tr("Last day"), Recurring::LastDay);
    m_weekend = named(new QComboBox(this), "cboWeekend", tr("On a weekend"));
    // The index is cast to Recurring::Weekend in readFields, and the rule's value is used as the
    // index in setRule.
    m_weekend->addItems({tr("Keep the date"), tr("Move to the Friday before"), tr("Move to the Monday after")});
    m_end = named(new QComboBox(this), "cboEnd", tr("Ends"));
    // The index is cast to and from Recurring::End, and showEnabled compares it with AfterCount
    // and OnDate.
    m_end->addItems({tr("Never"), tr("After"), tr("On")});
    m_endCount = named(new QLineEdit(this), "txtEndCount", tr("Number of times"));
    m_endDate = named(new QLineEdit(this), "txtEndDate", tr("End date"));
    auto *times = new QLabel(tr("times"), this);
    times->setObjectName(QStringLiteral("lblTimes"));

    auto *cmdOK = named(new CommandButton(tr("OK"), this), "cmdOK", tr("OK"));
    auto *cmdCancel = named(new CommandButton(tr("Cancel"), this), "cmdCancel", tr("Cancel"));
    // As the default button, OK is pressed by Enter from any field.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);

    auto *form = new QFormLayout;
    // The label is made the field's buddy, so the mnemonic in its caption, such as Alt+D, moves
    // the focus to that field.
    auto row = [&](const QString &caption, QWidget *buddy, QLayout *fields) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(buddy);
        form->addRow(label, fields);
    };
    // The trailing stretch pushes short fields to the left; the description row leaves it out so
    // its field fills the row.
    auto line = [](std::initializer_list<QWidget *> widgets, bool stretch = true) {
        auto *box = new QHBoxLayout;
        for (QWidget *w : widgets)
            box->addWidget(w);
        if (stretch)
            box->addStretch(1);
        return box;
    };
    row(tr("&Description:"), m_description, line({m_description}, false));
    row(tr("&Amount:"), m_amount, line({m_amount, m_payment, m_deposit}));
    row(tr("Check &number:"), m_checkNumber, line({m_checkNumber}));
    row(tr("&First date:"), m_firstDate, line({m_firstDate}));
    row(tr("&Repeat every:"), m_every, line({m_every, m_repeat}));
    row(tr("On da&y:"), m_day, line({m_day}));
    row(tr("On a &weekend:"), m_weekend, line({m_weekend}));
    row(tr("End&s:"), m_end, line({m_end, m_endCount, times, m_endDate}));

    const QFontMetrics metrics(m_amount->font());
    // Each width comes from sample text in the field's font, plus a little padding, so a typical
    // value fits.
    m_amount->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("000,000,000.00")) + 16);
    m_every->setMaximumWidth(metrics.horizontalAdvance(QStringLiteral("0000")) + 16);
    m_endCount->setMaximumWidth(metrics.horizontalAdvance(QStringLiteral("0000")) + 16);
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + 24;
    m_firstDate->setMinimumWidth(dateWidth);
    m_endDate->setMinimumWidth(dateWidth);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    const QList<QWidget *> order{m_description, m_amount,   m_payment, m_deposit, m_checkNumber,
                                 m_firstDate,   m_every,    m_repeat,  m_day,     m_weekend,
                                 m_end,         m_endCount, m_endDate, cmdOK,     cmdCancel};
    // Chains each widget to the next in pairs, giving a tab order from the description down to
    // Cancel.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // A first date typed brings the day of the month with it.
    connect(m_firstDate, &QLineEdit::textEdited, this, [this](const QString &text) {
        // A text that is not yet a full date leaves the day choice alone; the dates are read
        // relative to today.
        const QDate date = Dates::fromRegisterText(text, m_locale, Clock::today());
        if (date.isValid())
            m_day->setCurrentIndex(m_day->findData(date.day()));
    });
    connect(m_repeat, &QComboBox::currentIndexChanged, this, &RecurringLineDialog::showEnabled);
    connect(m_end, &QComboBox::currentIndexChanged, this, &RecurringLineDialog::showEnabled);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The fields are read first; with no commit set, a rule that reads is enough to close. A
    // commit that returns false, such as a failed write, keeps the form open with what was typed.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (readFields() && (!m_commit || m_commit(m_rule)))
            accept();
    });
    // Starts from a default Rule, so the fields are in a known state before a caller fills them.
    setRule(Rule());
}

void RecurringLineDialog::setRule(const Rule &rule)
{
    // Keeping the whole rule lets readFields start from it, so the rule's id and what it has done
    // survive the edit.
    m_rule = rule;
    m_description->setText(rule.description);
    // An amount of zero or less shows an empty field instead of a number.
    m_amount->setText(rule.amount > Cents() ? Forecast::amountText(rule.amount, m_locale) : QString());
    (rule.deposit ? m_deposit : m_payment)->setChecked(true);
    m_checkNumber->setCurrentIndex(rule.checkNumber == Recurring::CheckNumber::Next ? 1 : 0);
    m_firstDate->setText(rule.firstDate.isValid() ? Clock::shortDateText(rule.firstDate, m_locale) : QString());
    // A stored repeat count below 1 is shown as 1.
    m_every->setText(QString::number(std::max(rule.every, 1)));
    m_repeat->setCurrentIndex(int(rule.unit));
    const int dayIndex = m_day->findData(rule.day);
    // A day with no matching item falls back to the first item, day 1.
    m_day->setCurrentIndex(dayIndex >= 0 ? dayIndex : 0);
    m_weekend->setCurrentIndex(int(rule.weekend));
    m_end->setCurrentIndex(int(rule.end));
    // The count and the end date are shown only for their own kind of end, so switching the choice
    // shows empty fields.
    m_endCount->setText(rule.end == Recurring::End::AfterCount ? QString::number(rule.endCount) : QString());
    m_endDate->setText(rule.end == Recurring::End::OnDate ? Clock::shortDateText(rule.endDate, m_locale) : QString());
    showEnabled();
}

void RecurringLineDialog::showEnabled()
{
    // The day of the month matters only for monthly repeats, and each end field only for its kind
    // of end.
    m_day->setEnabled(m_repeat->currentIndex() == int(Recurring::Unit::Months));
    m_endCount->setEnabled(m_end->currentIndex() == int(Recurring::End::AfterCount));
    m_endDate->setEnabled(m_end->currentIndex() == int(Recurring::End::OnDate));
}

// Returns false so that callers can write `return refuse(...)`. Selecting the text of a line edit
// lets the user type straight over the bad value.
bool RecurringLineDialog::refuse(QWidget *field, const QString &why)
{
    MessageBox::show(this, why, windowTitle(), MessageBox::Icon::Warning);
    field->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    return false;
}

bool RecurringLineDialog::readFields()
{
    Rule rule = m_rule; // its id and what it has done stay
    const QDate today = Clock::today();
    rule.description = m_description->text().trimmed();
    if (rule.description.isEmpty())
        return refuse(m_description, tr("Type a description."));

    const QString amountText = m_amount->text().trimmed();
    // The amount must be non-empty, read exactly as written, fit in cents and be above zero. Its
    // sign comes from the Payment and Deposit buttons, not from the number.
    const Number::Reading amount = Number::read(amountText, m_locale);
    const std::optional<Cents> cents = Cents::fromDouble(amount.value);
    if (amountText.isEmpty() || !amount.asWritten || !cents || *cents <= Cents())
        return refuse(m_amount, tr("Type an amount greater than 0."));
    rule.amount = *cents;
    rule.deposit = m_deposit->isChecked();
    rule.checkNumber = m_checkNumber->currentIndex() == 1 ? Recurring::CheckNumber::Next : Recurring::CheckNumber::None;

    const QString dateHint = tr("as %1 or %2").arg(Clock::shortDateText(today, m_locale), today.toString(Qt::ISODate));
    // The first date must read in the register's formats; the hint shows today in short form and
    // as ISO.
    rule.firstDate = Dates::fromRegisterText(m_firstDate->text(), m_locale, today);
    if (!rule.firstDate.isValid())
        return refuse(m_firstDate, tr("Type the first date %1.").arg(dateHint));
    const std::optional<int> every = typedNumber(m_every->text(), 1, Recurring::MaxEvery);
    if (!every)
        return refuse(m_every, tr("Type how often it repeats: every 1 to 999."));
    rule.every = *every;
    rule.unit = Recurring::Unit(m_repeat->currentIndex());
    // Day and week repeats keep a default Rule's day, so a day left in the hidden combo box is not
    // carried into the rule.
    rule.day = rule.unit == Recurring::Unit::Months ? m_day->currentData().toInt() : Rule().day;
    rule.weekend = Recurring::Weekend(m_weekend->currentIndex());
    rule.end = Recurring::End(m_end->currentIndex());
    // Both end fields are cleared first, so a count or date left over from another kind of end is
    // not kept.
    rule.endCount = 0;
    rule.endDate = QDate();
    if (rule.end == Recurring::End::AfterCount) {
        const std::optional<int> count = typedNumber(m_endCount->text(), 1, 1000000);
        if (!count)
            return refuse(m_endCount, tr("Type how many times it comes: 1 or more."));
        rule.endCount = *count;
    } else if (rule.end == Recurring::End::OnDate) {
        rule.endDate = Dates::fromRegisterText(m_endDate->text(), m_locale, today);
        // The end date may be the first date itself but not earlier.
        if (!rule.endDate.isValid() || rule.endDate < rule.firstDate)
            return refuse(m_endDate, tr("Type the end date, on or after the first date, %1.").arg(dateHint));
    }
    // The rule's own check runs last; its message is shown with the focus on the description
    // field.
    if (const QString fault = rule.fault(); !fault.isEmpty())
        return refuse(m_description, fault);
    // m_rule is replaced only after every check passes, so a refused read leaves the previous rule
    // intact.
    m_rule = rule;
    return true;
}

RecurringWindow::RecurringWindow()
    : Screen(Kind::Window, Look::Desktop)
{
    setWindowTitle(tr("Recurring Lines"));
    const App *running = App::current();
    // Centred over the main frame when an App is running, and without a parent otherwise.
    centreWindow(10500, 5400, running ? running->frame() : nullptr);

    m_list = named(new QTreeWidget(this), "lstRecurring", tr("Recurring lines"));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({tr("Description"), tr("Amount"), tr("Repeat"), tr("Next")});
    // The filter lets a plain Delete key on the list remove the current line.
    m_list->installEventFilter(this);
    {
        const QFontMetrics metrics(m_list->font());
        QHeaderView *header = m_list->header();
        header->setStretchLastSection(false);
        // Only the description column stretches; the other columns are sized to sample text plus
        // padding.
        header->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
        header->resizeSection(AmountColumn, metrics.horizontalAdvance(QStringLiteral("-000,000.00")) + 24);
        header->resizeSection(RepeatColumn, metrics.horizontalAdvance(tr("Every 12 months, on the last day")) + 24);
        header->resizeSection(NextColumn, metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + 32);
    }

    m_add = named(new CommandButton(tr("&Add..."), this), "cmdAdd", tr("Add"));
    m_edit = named(new CommandButton(tr("&Edit..."), this), "cmdEdit", tr("Edit"));
    m_delete = named(new CommandButton(tr("&Delete"), this), "cmdDelete", tr("Delete"));
    m_close = named(new CommandButton(tr("Close"), this), "cmdClose", tr("Close"));
    setCancelButton(m_close);

    auto *buttons = new QHBoxLayout;
    for (CommandButton *b : {m_add, m_edit, m_delete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    setTabOrder(m_list, m_add);
    setTabOrder(m_add, m_edit);
    setTabOrder(m_edit, m_delete);
    setTabOrder(m_delete, m_close);

    connect(m_add, &QPushButton::clicked, this, &RecurringWindow::add);
    connect(m_edit, &QPushButton::clicked, this, &RecurringWindow::edit);
    connect(m_delete, &QPushButton::clicked, this, &RecurringWindow::remove);
    connect(m_close, &QPushButton::clicked, this, &RecurringWindow::closeWindow);
    // Enter or a double-click on a row edits that rule.
    connect(m_list, &QTreeWidget::itemActivated, this, &RecurringWindow::edit);
    // Edit and Delete are enabled only while a row is current.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        m_edit->setEnabled(m_list->currentItem() != nullptr);
        m_delete->setEnabled(m_list->currentItem() != nullptr);
    });
}

RecurringWindow::~RecurringWindow() = default;

QString RecurringWindow::folder() const
{
    // The link's onScreen callable is checked before it is called. With no link, or no page path,
    // the documents folder is used.
    const QString page = m_link.onScreen ? m_link.onScreen().path : QString();
    return page.isEmpty() ? CommonDialog::documentsFolder() : QFileInfo(page).absolutePath();
}

QWidget *RecurringWindow::dialogParent() const
{
    // Before the window is shown, for example when start() fails to read the file, messages go to
    // the active window, or else to the main frame.
    if (isVisible())
        return const_cast<RecurringWindow *>(this);
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return app().frame();
}

bool RecurringWindow::reread()
{
    Recurring::Record record = Recurring::read(folder());
    if (!record.result) {
        MessageBox::show(dialogParent(), record.result.error, windowTitle(), MessageBox::Icon::Critical);
        return false;
    }
    // The list is replaced only when the file reads; after a failure the rules shown before stay.
    m_rules = std::move(record.rules);
    showRules();
    return true;
}

void RecurringWindow::showRules()
{
    const QLocale locale;
    // The current rule's id is remembered so that the same rule stays selected after the list is
    // rebuilt; 0 stands for no row.
    const int current = m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toInt() : 0;
    m_list->clear();
    QTreeWidgetItem *select = nullptr;
    for (const Rule &rule : m_rules) {
        QString repeat;
        const bool one = rule.every == 1;
        switch (rule.unit) {
        case Recurring::Unit::Days: repeat = one ? tr("Every day") : tr("Every %1 days").arg(rule.every); break;
        case Recurring::Unit::Weeks: repeat = one ? tr("Every week") : tr("Every %1 weeks").arg(rule.every); break;
        case Recurring::Unit::Months:
            repeat = one ? tr("Every month") : tr("Every %1 months").arg(rule.every);
            repeat += rule.day == Recurring::LastDay ? tr(", on the last day") : tr(", on day %1").arg(rule.day);
            break;
        }
        // The first one not done: a day or two before it, for the weekend rule.
        const QDate from = (rule.doneThrough.isValid() ? rule.doneThrough : rule.firstDate).addDays(-2);
        const std::optional<Recurring::Occurrence> next = Recurring::next(rule, from);
        auto *item = new QTreeWidgetItem(m_list,
                                         {rule.description, Forecast::amountText(rule.signedAmount(), locale), repeat,
                                          next ? Clock::shortDateText(next->date, locale) : tr("Ended")});
        item->setData(0, Qt::UserRole, rule.id);
        item->setTextAlignment(AmountColumn, Qt::AlignRight | Qt::AlignVCenter);
        // The first row is chosen unless a later row has the remembered id, which then takes its
        // place.
        if (rule.id == current || !select)
            select = item;
    }
    if (select)
        m_list->setCurrentItem(select);
    m_edit->setEnabled(select != nullptr);
    m_delete->setEnabled(select != nullptr);
}

void RecurringWindow::start()
{
    // A window that fails to read and was never shown is unloaded; one already open stays as it
    // was.
    if (!reread()) {
        if (!isVisible())
            app().unload(id());
        return;
    }
    app().show(id());
    m_list->setFocus(Qt::OtherFocusReason);
}

void RecurringWindow::makeFrom(const NewLine &line)
{
    start();
    // Not visible here means start() could not read the file, so no form is opened.
    if (!isVisible())
        return;
    const QDate date = line.date.isValid() ? line.date : Clock::today();
    Rule rule;
    rule.description = line.description;
    // Example: a line of -50.00 gives an amount of 50.00 as a payment, and +50.00 gives a deposit.
    rule.amount = line.amount < Cents() ? line.amount.negated() : line.amount;
    rule.deposit = line.amount > Cents();
    bool number = false;
    // A check number that reads as a whole number, such as "1043", makes the rule take the next
    // number; an empty text or "ATM" gives none.
    line.checkNumber.toLongLong(&number);
    rule.checkNumber = number ? Recurring::CheckNumber::Next : Recurring::CheckNumber::None;
    // The line itself is the first: the rule starts with the next one.
    rule.firstDate = date.addMonths(1);
    rule.unit = Recurring::Unit::Months;
    // The rule's day is the line's own day. QDate::addMonths clamps a line on the 31st to a
    // shorter month's end, but the rule keeps day 31.
    rule.day = date.day();
    openForm(rule, tr("Recurring Line"));
}

RecurringLineDialog *RecurringWindow::form() const
{
    // Forms are created with this window as parent, so the first child dialog found is the open
    // form.
    return findChild<RecurringLineDialog *>();
}

void RecurringWindow::openForm(const Rule &rule, const QString &title)
{
    // Only one form opens at a time; asking again raises the form that is already open.
    if (RecurringLineDialog *open = form()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto *dialog = new RecurringLineDialog(this);
    dialog->setWindowTitle(title);
    dialog->setRule(rule);
    dialog->setCommit([this](const Rule &done) {
        // The commit returns change()'s result, so a write that fails keeps the form open.
        return change([&done](QList<Rule> &rules) {
            auto same = std::find_if(rules.begin(), rules.end(), [&](const Rule &r) { return r.id == done.id; });
            // An id found in the file is replaced in place. Any other rule, including one whose id
            // has since left the file, is appended with id 0.
            if (done.id > 0 && same != rules.end()) {
                // What it has done is the file's, not the form's.
                Rule kept = done;
                kept.doneThrough = same->doneThrough;
                kept.doneAlso = same->doneAlso;
                *same = kept;
            } else {
                Rule fresh = done;
                fresh.id = 0;
                rules.append(fresh);
            }
        });
    });
    // open() shows the form window-modal and returns at once; the work happens in the commit
    // callback.
    dialog->open();
}

bool RecurringWindow::change(const std::function<void(QList<Rule> &)> &how)
{
    // update applies `how` to the rules in the file and writes them back; on failure the file's
    // error is shown below a fixed first line.
    if (Result written = Recurring::update(folder(), how); !written) {
        MessageBox::show(dialogParent(), tr("The recurring lines were not changed.\n\n") + written.error, windowTitle(),
                         MessageBox::Icon::Critical);
        return false;
    }
    // The flag is set only after a successful write, and it stays set even if the read that
    // follows fails.
    m_changed = true;
    reread();
    return true;
}

void RecurringWindow::add()
{
    Rule rule;
    // A new rule starts today and repeats on today's day of the month.
    rule.firstDate = Clock::today();
    rule.day = rule.firstDate.day();
    openForm(rule, tr("Recurring Line"));
}

void RecurringWindow::edit()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    // The rule is looked up by the id stored on the row, not by the row's position.
    const auto rule = std::find_if(m_rules.begin(), m_rules.end(), [id](const Rule &r) { return r.id == id; });
    if (rule != m_rules.end())
        openForm(*rule, tr("Recurring Line"));
}

void RecurringWindow::remove()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    const QString question = tr("Delete the recurring line \"%1\"? The lines it has written stay in the register.")
                                 .arg(item->text(DescriptionColumn));
    // Nothing is written unless the user answers Yes.
    if (MessageBox::show(this, question, windowTitle(), MessageBox::Icon::Question, MessageBox::Buttons::YesNo)
        != MessageBox::Answer::Yes)
        return;
    // Every rule with this id is removed in the file as read at that moment.
    change([id](QList<Rule> &rules) { rules.removeIf([id](const Rule &r) { return r.id == id; }); });
}

void RecurringWindow::closeWindow()
{
    app().unload(id());
}

void RecurringWindow::onUnload()
{
    // std::exchange clears the flag, so rulesChanged is emitted at most once per opening that
    // wrote something.
    if (std::exchange(m_changed, false))
        Q_EMIT rulesChanged();
}

bool RecurringWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only Delete without modifiers is taken; any other key goes on to Screen's filter.
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Delete) {
            remove();
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}
