// Recurring lines on screen, over a book in the documents folder whose
// Recurring.json was last looked at three months ago: "Due Lines" when a
// page opens and on a new day, Post (one undo step that takes the record
// back too), Skip, Later, what does not fit, a damaged or linked file; the
// "Recurring Lines" window and its form, and "Make Recurring..." from a
// line.
#include "platform/logic/clock.h"
#include "register/gui/duewindow.h"
#include "register/gui/pagegrid.h"
#include "register/gui/recurringwindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/pagemodel.h"
#include "register/logic/recurring.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>

#include <unistd.h>

using namespace TestSupport;
using LineMap::cell;
using Recurring::Rule;

namespace {

// Monday 15 March 2027.
const QDate Today(2027, 3, 15);

QString docs(const QString &name)
{
    return QDir(documentsFolder()).filePath(name);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Rule monthly(const char *description, qint64 cents, const char *first, int day)
{
    Rule rule;
    rule.description = QString::fromLatin1(description);
    rule.amount = Cents::fromCents(cents < 0 ? -cents : cents);
    rule.deposit = cents > 0;
    rule.firstDate = QDate::fromString(QString::fromLatin1(first), Qt::ISODate);
    rule.day = day;
    return rule;
}

// Rent on the 1st and the salary on the month's last day (a Sunday moved to
// the Friday before), both done up to December; a gym every two weeks from
// 5 March with the next check number.
QList<Rule> threeRules()
{
    Rule rent = monthly("Rent", -120000, "2026-10-01", 1);
    rent.doneThrough = QDate(2026, 12, 1);
    Rule salary = monthly("Salary", 250000, "2026-10-31", Recurring::LastDay);
    salary.weekend = Recurring::Weekend::Before;
    salary.doneThrough = QDate(2026, 12, 31);
    Rule gym = monthly("Gym", -3000, "2027-03-05", 1);
    gym.unit = Recurring::Unit::Weeks;
    gym.every = 2;
    gym.checkNumber = Recurring::CheckNumber::Next;
    return {rent, salary, gym};
}

const QStringList DueNow{"2027-01-01 Rent -1,200.00",  "2027-01-29 Salary 2,500.00", "2027-02-01 Rent -1,200.00",
                         "2027-02-26 Salary 2,500.00", "2027-03-01 Rent -1,200.00",  "2027-03-05 Gym -30.00"};

} // namespace

class RecurringWindowsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void dueLinesWhenThePageOpens();
    void postAllIsOneStepUndoneWithItsRecord();
    void skipAndLater();
    void whatDoesNotFitWaits();
    void anAmountChangedInPlace();
    void aDamagedOrLinkedFilePostsNothing_data();
    void aDamagedOrLinkedFilePostsNothing();
    void aNewDayLooksAgain();
    void recurringLinesWindow();
    void makeRecurringFromALine();
    void keyboard();

private:
    void writePage(int usedLines);
    void open();
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    DueWindow *due() const { return m_app->find<DueWindow>(); }
    RecurringWindow *rules() const { return m_app->find<RecurringWindow>(); }
    // "yyyy-MM-dd description amount" of each row of the due list.
    QStringList dueRows() const;
    QString text(int line, LineMap::Column column) const { return reg()->cellText(cell(line, column)); }
    QPushButton *button(QWidget *window, const char *name) const
    {
        return window->findChild<QPushButton *>(QLatin1String(name));
    }
    QString undoText() const { return reg()->findChild<QAction *>(QStringLiteral("mnuUndo"))->text(); }

    std::unique_ptr<App> m_app;
    std::unique_ptr<MessageBoxSpy> m_boxes;
    QLocale m_savedLocale;
};

void RecurringWindowsTest::init()
{
    m_savedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QDir(documentsFolder()).removeRecursively();
    QDir().mkpath(documentsFolder());
    Clock::setToday(Today);
    writePage(3);
    QVERIFY(Recurring::write(documentsFolder(), threeRules()).ok);
    m_boxes = std::make_unique<MessageBoxSpy>(MessageBox::Answer::Yes);
    m_app = std::make_unique<App>();
}

void RecurringWindowsTest::cleanup()
{
    m_app.reset();
    m_boxes.reset();
    Clock::setToday(QDate());
    QLocale::setDefault(m_savedLocale);
}

// The working page: an opening balance and `usedLines` lines, the first
// with check 101.
void RecurringWindowsTest::writePage(int usedLines)
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("5000");
    for (int line = 1; line <= usedLines; ++line) {
        texts[cell(line, LineMap::Check)] = line == 1 ? QStringLiteral("101") : QString();
        texts[cell(line, LineMap::Date)] = QStringLiteral("2026-12-%1").arg(line, 2, 10, QLatin1Char('0'));
        texts[cell(line, LineMap::Description)] = QStringLiteral("Line %1").arg(line);
        texts[cell(line, LineMap::Payment)] = QStringLiteral("10");
        texts[cell(line, LineMap::Sign)] = QStringLiteral("-");
        texts[cell(line, LineMap::Balance)] = QString::number(5000 - 10 * line);
    }
    QVERIFY(RegisterFile::save(docs(QStringLiteral("Currentpage.cbk")), texts).result.ok);
}

void RecurringWindowsTest::open()
{
    m_app->show(ScreenId::Register);
    reg()->openWorkingPage();
}

QStringList RecurringWindowsTest::dueRows() const
{
    QStringList out;
    if (!due())
        return out;
    for (const Recurring::Occurrence &o : due()->listed())
        out << o.date.toString(Qt::ISODate) + u' ' + o.description + u' '
                + due()->list()->model()->index(int(out.size()), 2).data().toString();
    return out;
}

void RecurringWindowsTest::dueLinesWhenThePageOpens()
{
    open();
    QVERIFY(due() && due()->isVisible());
    QCOMPARE(due()->objectName(), QStringLiteral("frmDue"));
    QCOMPARE(due()->windowTitle(), QStringLiteral("Due Lines"));
    QCOMPARE(dueRows(), DueNow);
    const QAbstractItemModel *model = due()->list()->model();
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("1/29/27"));
    // Only the amount is changed in place.
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
    for (const char *name : {"cmdPostAll", "cmdPost", "cmdSkip", "cmdLater"})
        QVERIFY2(button(due(), name), name);
    // Listing changed nothing.
    QCOMPARE(text(4, LineMap::Description), QString());
    QVERIFY(reg()->history().isClean());

    // Without a file there is nothing to look at, and no window is made.
    m_app->unload(ScreenId::DueLines);
    QTRY_VERIFY(!due());
    QVERIFY(QFile::remove(Recurring::filePath(documentsFolder())));
    reg()->openWorkingPage();
    QVERIFY(!due());
    QCOMPARE(m_boxes->count(), 0);
}

void RecurringWindowsTest::postAllIsOneStepUndoneWithItsRecord()
{
    open();
    QVERIFY(due());
    const QByteArray before = bytesOf(Recurring::filePath(documentsFolder()));
    button(due(), "cmdPostAll")->click();
    QTRY_VERIFY(!due());

    // After the last line in use, in date order, as typed: signs and
    // balances, the gym's check number by the "+" rule, nothing cleared.
    QStringList written;
    for (int line = 4; line <= 9; ++line) {
        written << text(line, LineMap::Check) + u'|' + text(line, LineMap::Date) + u'|'
                + text(line, LineMap::Description) + u'|' + text(line, LineMap::Payment) + u'|'
                + text(line, LineMap::Deposit) + u'|' + text(line, LineMap::Balance);
        QCOMPARE(reg()->model().mark(line).state, LineMark::State::None);
    }
    QCOMPARE(
        written,
        (QStringList{"|1/1/27|Rent|1200.00||3770", "|1/29/27|Salary||2500.00|6270", "|2/1/27|Rent|1200.00||5070",
                     "|2/26/27|Salary||2500.00|7570", "|3/1/27|Rent|1200.00||6370", "102|3/5/27|Gym|30.00||6340"}));
    QCOMPARE(text(10, LineMap::Description), QString());
    QCOMPARE(undoText(), QStringLiteral("&Undo Post Recurring Lines"));

    // Recorded: nothing is offered twice.
    Recurring::Record record = Recurring::read(documentsFolder());
    QCOMPARE(record.rules[0].doneThrough, QDate(2027, 3, 1));
    QCOMPARE(record.rules[1].doneThrough, QDate(2027, 2, 28)); // by the repeat, before the weekend rule
    QCOMPARE(record.rules[2].doneThrough, QDate(2027, 3, 5));

    // One step: its undo takes every line back, and the record with them.
    QAction *undo = reg()->findChild<QAction *>(QStringLiteral("mnuUndo"));
    undo->trigger();
    QVERIFY(!undo->isEnabled());
    for (int line = 4; line <= 9; ++line)
        QCOMPARE(text(line, LineMap::Description), QString());
    QCOMPARE(text(3, LineMap::Description), QStringLiteral("Line 3"));
    QCOMPARE(bytesOf(Recurring::filePath(documentsFolder())), before);
    reg()->findChild<QAction *>(QStringLiteral("mnuRedo"))->trigger();
    QCOMPARE(text(9, LineMap::Description), QStringLiteral("Gym"));
    QCOMPARE(Recurring::read(documentsFolder()).rules[0].doneThrough, QDate(2027, 3, 1));

    // The page opened again from disk, without them: nothing is due all the
    // same.
    reg()->openWorkingPage();
    QVERIFY(!due());
    QCOMPARE(m_boxes->count(), 0);
}

void RecurringWindowsTest::skipAndLater()
{
    open();
    QVERIFY(due());
    // Skip the first two rows: done, without a line.
    QTreeView *list = due()->list();
    list->selectionModel()->select(QItemSelection(list->model()->index(0, 0), list->model()->index(1, 2)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    button(due(), "cmdSkip")->click();
    QCOMPARE(dueRows(), DueNow.mid(2));
    QCOMPARE(text(4, LineMap::Description), QString());
    QVERIFY(reg()->history().isClean());
    const Recurring::Record skipped = Recurring::read(documentsFolder());
    QCOMPARE(skipped.rules[0].doneThrough, QDate(2027, 1, 1));
    QCOMPARE(skipped.rules[1].doneThrough, QDate(2027, 1, 31));

    // Post only the chosen row: the gym.
    list->setCurrentIndex(list->model()->index(3, 0));
    button(due(), "cmdPost")->click();
    QCOMPARE(text(4, LineMap::Description), QStringLiteral("Gym"));
    QCOMPARE(dueRows(), DueNow.mid(2, 3));

    // Later: nothing recorded, asked again next time.
    const QByteArray record = bytesOf(Recurring::filePath(documentsFolder()));
    button(due(), "cmdLater")->click();
    QTRY_VERIFY(!due());
    QCOMPARE(bytesOf(Recurring::filePath(documentsFolder())), record);
    reg()->openWorkingPage();
    QVERIFY(due());
    QCOMPARE(dueRows(), DueNow.mid(2, 3));
}

void RecurringWindowsTest::whatDoesNotFitWaits()
{
    writePage(27); // four lines left
    open();
    QVERIFY(due());
    QVERIFY(!reg()->savePromptTimer()->isActive());
    button(due(), "cmdPostAll")->click();
    QCOMPARE(text(28, LineMap::Description), QStringLiteral("Rent"));
    QCOMPARE(text(31, LineMap::Description), QStringLiteral("Salary"));
    // A deposit on line 31 starts no save prompt; the rest waits, listed.
    QVERIFY(!reg()->savePromptTimer()->isActive());
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY2(m_boxes->last().text.contains(QStringLiteral("no room for 2 of the lines")),
             qPrintable(m_boxes->last().text));
    QCOMPARE(dueRows(), DueNow.mid(4));
    const Recurring::Record record = Recurring::read(documentsFolder());
    QCOMPARE(record.rules[0].doneThrough, QDate(2027, 2, 1));
    QVERIFY(!record.rules[2].doneThrough.isValid());

    // A new page: the rest goes there. The gym's payment on line 2 follows
    // Rent on line 1.
    reg()->clearPage();
    button(due(), "cmdPostAll")->click();
    QTRY_VERIFY(!due());
    QCOMPARE(text(1, LineMap::Description), QStringLiteral("Rent"));
    QCOMPARE(text(2, LineMap::Description), QStringLiteral("Gym"));

    // A payment posted on line 31: the full page's save prompt follows, as
    // after typing it.
    writePage(30);
    QVERIFY(Recurring::write(documentsFolder(), threeRules()).ok);
    reg()->openWorkingPage();
    QVERIFY(due());
    button(due(), "cmdPost")->click(); // the first row alone: Rent
    QCOMPARE(text(31, LineMap::Description), QStringLiteral("Rent"));
    QVERIFY(reg()->savePromptTimer()->isActive());
    reg()->savePromptTimer()->stop();
}

void RecurringWindowsTest::anAmountChangedInPlace()
{
    open();
    QVERIFY(due());
    auto *model = qobject_cast<QStandardItemModel *>(due()->list()->model());
    QVERIFY(model);
    // The salary was higher this time; typed as the locale writes it.
    model->item(1, 2)->setText(QStringLiteral("2,612.40"));
    QCOMPARE(model->item(1, 2)->text(), QStringLiteral("2,612.40"));
    QCOMPARE(due()->listed()[1].amount, Cents::fromCents(261240));
    // A payment stays a payment, whatever sign is typed.
    model->item(0, 2)->setText(QStringLiteral("1250"));
    QCOMPARE(model->item(0, 2)->text(), QStringLiteral("-1,250.00"));
    // Not an amount: the amount as it was, and why.
    model->item(2, 2)->setText(QStringLiteral("a lot"));
    QCOMPARE(model->item(2, 2)->text(), QStringLiteral("-1,200.00"));
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().text, QStringLiteral("Type an amount greater than 0."));

    QTreeView *list = due()->list();
    list->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(1, 2)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    button(due(), "cmdPost")->click();
    QCOMPARE(text(4, LineMap::Payment), QStringLiteral("1250.00"));
    QCOMPARE(text(5, LineMap::Deposit), QStringLiteral("2612.40"));
    // The rule keeps its own amount.
    QCOMPARE(Recurring::read(documentsFolder()).rules[1].amount, Cents::fromCents(250000));
}

void RecurringWindowsTest::aDamagedOrLinkedFilePostsNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("beforeTheLook");
    QTest::newRow("damaged") << "damaged" << true;
    QTest::newRow("linked") << "hard links" << true;
    QTest::newRow("linked after the look") << "hard links" << false;
}

void RecurringWindowsTest::aDamagedOrLinkedFilePostsNothing()
{
    QFETCH(QString, fault);
    QFETCH(bool, beforeTheLook);
    const QString path = Recurring::filePath(documentsFolder());
    QTemporaryDir elsewhere;
    auto spoil = [&] {
        if (fault == u"damaged") {
            QByteArray bytes = bytesOf(path);
            QVERIFY(bytes.contains("\"months\""));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes.replace("\"months\"", "\"moons\""));
        } else {
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(elsewhere.filePath(QStringLiteral("other.json"))).constData())
                    == 0);
        }
    };
    if (beforeTheLook)
        spoil();
    const QByteArray bytes = bytesOf(path);
    open();
    if (beforeTheLook) {
        QVERIFY(!due());
    } else {
        QVERIFY(due());
        spoil();
        button(due(), "cmdPostAll")->click();
        QVERIFY(due()); // still listed
    }
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY2(m_boxes->last().text.contains(path), qPrintable(m_boxes->last().text));
    QVERIFY2(m_boxes->last().text.contains(fault), qPrintable(m_boxes->last().text));
    QCOMPARE(text(4, LineMap::Description), QString());
    QVERIFY(reg()->history().isClean());
    QCOMPARE(bytesOf(path), bytes);
}

void RecurringWindowsTest::aNewDayLooksAgain()
{
    Rule rent = monthly("Rent", -120000, "2026-10-01", 1);
    rent.doneThrough = QDate(2027, 3, 1);
    Rule insurance = monthly("Insurance", -4500, "2027-01-16", 16);
    insurance.doneThrough = QDate(2027, 2, 16);
    QVERIFY(Recurring::write(documentsFolder(), {rent, insurance}).ok);
    open();
    QVERIFY(!due()); // nothing due on the 15th

    // The program comes to the front: the same day, no look.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!due());
    Clock::setToday(Today.addDays(1));
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(!due());
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(due());
    QCOMPARE(dueRows(), QStringList{"2027-03-16 Insurance -45.00"});
}

void RecurringWindowsTest::recurringLinesWindow()
{
    open();
    m_app->unload(ScreenId::DueLines);
    reg()->findChild<QAction *>(QStringLiteral("mnuRecurring"))->trigger();
    RecurringWindow *w = rules();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Recurring Lines"));
    QTreeWidget *list = w->list();
    QCOMPARE(list->objectName(), QStringLiteral("lstRecurring"));
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Salary"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("2,500.00"));
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("Every month, on the last day"));
    QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("1/29/27")); // the first not done
    QCOMPARE(list->topLevelItem(2)->text(2), QStringLiteral("Every 2 weeks"));

    // Add: the form, refused while a field does not read.
    button(w, "cmdAdd")->click();
    RecurringLineDialog *form = w->form();
    QVERIFY(form);
    QCOMPARE(form->objectName(), QStringLiteral("frmRecurringLine"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Recurring Line"));
    auto field = [&](const char *name) { return form->findChild<QLineEdit *>(QLatin1String(name)); };
    auto combo = [&](const char *name) { return form->findChild<QComboBox *>(QLatin1String(name)); };
    QCOMPARE(field("txtFirstDate")->text(), QStringLiteral("3/15/27"));
    QCOMPARE(combo("cboRepeat")->currentText(), QStringLiteral("Months"));
    QCOMPARE(combo("cboDay")->currentText(), QStringLiteral("15"));
    field("txtDescription")->setText(QStringLiteral("Insurance"));
    field("txtAmount")->setText(QStringLiteral("1,045.5"));
    field("txtFirstDate")->setText(QStringLiteral("2027-04-31"));
    QCOMPARE(combo("cboDay")->currentText(), QStringLiteral("15")); // set, not typed: the day stays
    button(form, "cmdOK")->click();
    QCOMPARE(w->form(), form); // still open
    QVERIFY(m_boxes->last().text.startsWith(QStringLiteral("Type the first date as 3/15/27 or 2027-03-15")));
    QCOMPARE(form->focusWidget(), field("txtFirstDate"));
    QTest::keyClicks(field("txtFirstDate"), QStringLiteral("2027-04-30"));
    QCOMPARE(combo("cboDay")->currentText(), QStringLiteral("30")); // the first date's day, typed
    combo("cboDay")->setCurrentIndex(combo("cboDay")->count() - 1); // the last day
    combo("cboWeekend")->setCurrentIndex(2);
    combo("cboEnd")->setCurrentIndex(1);
    QVERIFY(field("txtEndCount")->isEnabled());
    QVERIFY(!field("txtEndDate")->isEnabled());
    field("txtEndCount")->setText(QStringLiteral("12"));
    button(form, "cmdOK")->click();
    QTRY_VERIFY(!w->form());
    Recurring::Record record = Recurring::read(documentsFolder());
    QCOMPARE(record.rules.size(), 4);
    const Rule &added = record.rules[3];
    QCOMPARE(added.id, 4);
    QCOMPARE(added.description, QStringLiteral("Insurance"));
    QCOMPARE(added.amount, Cents::fromCents(104550));
    QVERIFY(!added.deposit);
    QCOMPARE(added.firstDate, QDate(2027, 4, 30));
    QCOMPARE(added.day, Recurring::LastDay);
    QCOMPARE(added.weekend, Recurring::Weekend::After);
    QCOMPARE(added.end, Recurring::End::AfterCount);
    QCOMPARE(added.endCount, 12);
    QCOMPARE(list->topLevelItemCount(), 4);

    // Edit keeps what the rule has done.
    list->setCurrentItem(list->topLevelItem(0));
    button(w, "cmdEdit")->click();
    form = w->form();
    QVERIFY(form);
    QCOMPARE(field("txtAmount")->text(), QStringLiteral("1,200.00"));
    QVERIFY(form->findChild<QRadioButton *>(QStringLiteral("optPayment"))->isChecked());
    field("txtAmount")->setText(QStringLiteral("1275"));
    button(form, "cmdOK")->click();
    QTRY_VERIFY(!w->form());
    record = Recurring::read(documentsFolder());
    QCOMPARE(record.rules[0].amount, Cents::fromCents(127500));
    QCOMPARE(record.rules[0].doneThrough, QDate(2026, 12, 1));

    // Delete asks first.
    m_boxes->queue(MessageBox::Answer::No);
    list->setCurrentItem(list->topLevelItem(2));
    button(w, "cmdDelete")->click();
    QCOMPARE(Recurring::read(documentsFolder()).rules.size(), 4);
    QVERIFY(m_boxes->last().text.startsWith(QStringLiteral("Delete the recurring line \"Gym\"?")));
    button(w, "cmdDelete")->click(); // Yes
    record = Recurring::read(documentsFolder());
    QCOMPARE(record.rules.size(), 3);
    QCOMPARE(record.rules[2].description, QStringLiteral("Insurance"));

    // Closing after a change looks for lines due.
    button(w, "cmdClose")->click();
    QTRY_VERIFY(!rules());
    QVERIFY(due());
    QCOMPARE(dueRows().first(), QStringLiteral("2027-01-01 Rent -1,275.00"));

    // A damaged file: named, and the window does not open.
    QFile file(Recurring::filePath(documentsFolder()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{");
    file.close();
    m_boxes->clear();
    reg()->findChild<QAction *>(QStringLiteral("mnuRecurring"))->trigger();
    QTRY_VERIFY(!rules());
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY(m_boxes->last().text.contains(Recurring::filePath(documentsFolder())));
}

void RecurringWindowsTest::makeRecurringFromALine()
{
    QVERIFY(Recurring::write(documentsFolder(), {}).ok);
    open();
    reg()->setCellText(cell(2, LineMap::Deposit), QStringLiteral("2,500.00"));
    reg()->setCellText(cell(2, LineMap::Payment), QString());
    reg()->setCellText(cell(2, LineMap::Description), QStringLiteral("Salary"));
    reg()->setCellText(cell(2, LineMap::Date), QStringLiteral("1/31/27"));

    // The line's own menu.
    QTimer::singleShot(0, this, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *make = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->objectName() == u"mnuMakeRecurring")
                make = a;
        }
        QVERIFY(make);
        QCOMPARE(make->text(), QStringLiteral("Make &Recurring..."));
        menu->close();
        make->trigger();
    });
    Q_EMIT reg()->cell(cell(2, LineMap::Description))->customContextMenuRequested(QPoint(2, 2));
    QTRY_VERIFY(rules() && rules()->form());
    RecurringLineDialog *form = rules()->form();
    auto field = [&](const char *name) { return form->findChild<QLineEdit *>(QLatin1String(name))->text(); };
    QCOMPARE(field("txtDescription"), QStringLiteral("Salary"));
    QCOMPARE(field("txtAmount"), QStringLiteral("2,500.00"));
    QVERIFY(form->findChild<QRadioButton *>(QStringLiteral("optDeposit"))->isChecked());
    // The line is the first: from a month on, on its day.
    QCOMPARE(field("txtFirstDate"), QStringLiteral("2/28/27"));
    QCOMPARE(form->findChild<QComboBox *>(QStringLiteral("cboDay"))->currentText(), QStringLiteral("31"));
    QCOMPARE(form->findChild<QComboBox *>(QStringLiteral("cboCheckNumber"))->currentIndex(), 0);
    button(form, "cmdOK")->click();
    QTRY_VERIFY(!rules()->form());
    const Recurring::Record record = Recurring::read(documentsFolder());
    QCOMPARE(record.rules.size(), 1);
    QCOMPARE(Recurring::occurrences(record.rules[0], QDate(2027, 1, 1), QDate(2027, 4, 30)).size(), 3);

    // A line with a check number: the next number.
    QTimer::singleShot(0, this, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            menu->close();
            for (QAction *a : menu->actions()) {
                if (a->objectName() == u"mnuMakeRecurring")
                    a->trigger();
            }
        }
    });
    Q_EMIT reg()->cell(cell(1, LineMap::Payment))->customContextMenuRequested(QPoint(2, 2));
    QTRY_VERIFY(rules()->form());
    QCOMPARE(rules()->form()->findChild<QComboBox *>(QStringLiteral("cboCheckNumber"))->currentIndex(), 1);
    QVERIFY(rules()->form()->findChild<QRadioButton *>(QStringLiteral("optPayment"))->isChecked());
}

void RecurringWindowsTest::keyboard()
{
    open();
    DueWindow *w = due();
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), w->list());
    // Tab goes through every control, each named for assistive technology.
    for (const char *name : {"cmdPostAll", "cmdPost", "cmdSkip", "cmdLater", "lstDue"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(name));
        QVERIFY(!QApplication::focusWidget()->accessibleName().isEmpty());
    }
    // F2 changes the amount of the row, Esc leaves the change and not the
    // window, Enter keeps it.
    QTest::keyClick(w->list(), Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != w->list());
    QTest::keyClicks(editor, QStringLiteral("99"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(due(), w);
    QCOMPARE(w->listed().first().amount, Cents::fromCents(-120000));
    QTest::keyClick(w->list(), Qt::Key_F2);
    editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("12"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(w->listed().first().amount, Cents::fromCents(-1200)); // the view commits it next
    // Alt+P posts the row; Esc is "Later".
    QTest::keyClick(w->list(), Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(text(4, LineMap::Payment), QStringLiteral("12.00"));
    QTest::keyClick(w->list(), Qt::Key_Escape);
    QTRY_VERIFY(!due());

    // The form: Tab through its fields in order, Esc closes it.
    reg()->findChild<QAction *>(QStringLiteral("mnuRecurring"))->trigger();
    QVERIFY(rules());
    rules()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rules()));
    QTest::keyClick(rules()->list(), Qt::Key_Return); // Edit the line chosen
    RecurringLineDialog *form = rules()->form();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtDescription"));
    for (const char *name : {"txtAmount", "optPayment", "cboCheckNumber", "txtFirstDate", "txtEvery", "cboRepeat",
                             "cboDay", "cboWeekend", "cboEnd", "cmdOK", "cmdCancel"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(name));
        QVERIFY(!QApplication::focusWidget()->accessibleName().isEmpty());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!rules()->form());
    QVERIFY(rules()->isVisible());
}

VANTREL_TEST_MAIN(RecurringWindowsTest)
#include "tst_recurringwindows.moc"
