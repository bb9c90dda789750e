#include "register/registerpage.h"

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/fonts.h"
#include "platform/backups.h"
#include "platform/messagebox.h"
#include "platform/safefile.h"
#include "platform/twips.h"
#include "register/linemap.h"
#include "register/registercsv.h"
#include "register/registerfile.h"
#include "shell/app.h"
#include "shell/mainframe.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QTimer>

namespace {

const QString CellPrefix = QStringLiteral("Text");

const QString OpenFilter = QStringLiteral(
    "CheckBook files (*.cbk)|*.cbk|text files (*.txt)|*.txt|All files(*.*)|*.*");
const QString SaveFilter = QStringLiteral(
    "Checkbook files (*.cbk)|*.cbk|text files (*.Doc)|*.Doc|All files(*.*)|*.*");
const QString SaveTitle = QStringLiteral("Save cbk (Checkbook) files only");
const QString WorkingPage = QStringLiteral("Currentpage.cbk");

constexpr QColor ShadedLine(0xE0, 0xE0, 0xE0);

} // namespace

const QString RegisterPage::InstructionText = QStringLiteral(
    "Always save this page as Currentpage.cbk. Use the Menu Bar, File, Save As. Use The Default, "
    "it will default the name currentpage for you, just click OK. If you fill this page up, you can "
    "save the pages as Oldpage1...Oldpage2...or whatever name you want to call them. For this Save, "
    "use the command button at the bottom right screen. This will give a default name of Oldpage1. "
    "You can use that name or pick your own name for old pages.");

const QString RegisterPage::HelpText = QStringLiteral(
    " 1. If this does not print good, your print settings might have to be changed. Best results "
    "are on a Laser Printer with a good Toner Cartridge.\r\n\r\n2. It would be a good idea to save "
    "your Checkbook Registry to your flash Drive so it will be with you all the time. Also, if your "
    "Harddrive crashes, you will still have your Checkbook Registry.");

RegisterPage::RegisterPage()
    : Screen(Id, Kind::Child)
{
    setBackground(this, Qt::white);
    placeScreen(-45, 300, 12855, 11295);
    buildGrid();
    buildCommands();
    buildMenus();
    wireRules();
}

RegisterPage::~RegisterPage() = default;

void RegisterPage::buildGrid()
{
    m_picture1 = new QFrame(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setFrameShape(QFrame::Panel);
    m_picture1->setFrameShadow(QFrame::Sunken);
    setBackground(m_picture1, Qt::white);
    Twips::place(m_picture1, 135, 135, 7800, 8055);

    // Header cells and the opening balance.
    for (const LineMap::HeaderCell &h : LineMap::headerCells()) {
        QWidget *widget = nullptr;
        if (h.multiLine) {
            auto *box = new MultiLineTextBox(this);
            box->setAlignment(h.alignment);
            box->setText(QString::fromUtf16(h.defaultText));
            widget = box;
        } else {
            auto *box = new TextBox(this);
            box->setAlignment(h.alignment | Qt::AlignVCenter);
            box->setText(QString::fromUtf16(h.defaultText));
            if (h.cell == LineMap::OpeningBalance)
                box->setFont(Fonts::registerCell());
            widget = box;
        }
        widget->setObjectName(CellPrefix + QString::number(h.cell));
        Twips::place(widget, h.left, h.top, h.width, h.height);
        setBackground(widget, Qt::white);
        m_cells[h.cell] = widget;
    }
    if (auto *signHeader = static_cast<MultiLineTextBox *>(m_cells[200])) {
        signHeader->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 9.75));
        // Keeps its selection visible without the focus.
        QPalette palette = signHeader->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        signHeader->setPalette(palette);
    }

    // The 31 lines.
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        const LineMap::Line &line = LineMap::line(l);
        for (int c = 0; c < LineMap::ColumnCount; ++c) {
            const auto column = LineMap::Column(c);
            const LineMap::ColumnInfo &info = LineMap::column(column);
            auto *box = new TextBox(this);
            const int n = line.cells[c];
            box->setObjectName(CellPrefix + QString::number(n));
            box->setAlignment(info.alignment | Qt::AlignVCenter);
            box->setFont(Fonts::registerCell());
            Twips::place(box, info.left, line.top, info.width, LineMap::cellHeight(column));
            // The check-number cell reaches lower than the rest of its line;
            // its text stands on the line's baseline all the same.
            const int below = Twips::toPixels(line.top + LineMap::cellHeight(column))
                - Twips::toPixels(line.top + LineMap::cellHeight(LineMap::Date));
            if (below > 0)
                box->setTextMargins(0, 0, 0, below);
            setBackground(box, line.shaded ? ShadedLine : QColor(Qt::white));
            m_cells[n] = box;
        }
    }
}

void RegisterPage::buildCommands()
{
    struct Button {
        CommandButton **member;
        const char *name;
        const char16_t *caption;
        int top, height;
        double points;
    };
    const Button buttons[] = {
        {&m_commandExit, "CommandExit", u"EXIT", 1275, 735, 12},
        {&m_comcheck, "Comcheck", u"Blank Vezaruzuv Ivovavad Erizode", 2040, 1080, 9.75},
        {&m_command9, "Command9", u"Important  Information Encripted Safe", 3150, 1125, 9.75},
        {&m_command11, "Command11", u"Clear All Text Boxes to start a new page", 4305, 1095, 9.75},
        {&m_command10, "Command10", u"&Save this page when Full", 5415, 945, 9.75},
        {&m_command12, "Command12", u"Calculator", 6390, 720, 9.75},
        {&m_command105, "Command105", u"Calendar", 7155, 720, 9.75},
    };
    for (const Button &b : buttons) {
        auto *button = new CommandButton(QString::fromUtf16(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), b.points, true));
        Twips::place(button, 8085, b.top, 1500, b.height);
        *b.member = button;
    }
    setCancelButton(m_command11);

    struct LabelPlace {
        int index, left, top, width, height;
    };
    const LabelPlace labels[] = {
        {3, 8040, 300, 1635, 210},
        {1, 8040, 540, 1635, 240},
        {2, 8040, 795, 1635, 330},
        {4, 9765, 1290, 2640, 6915},
    };
    for (const LabelPlace &p : labels) {
        auto *label = new Label(QString(), this);
        label->setObjectName(QStringLiteral("Label") + QString::number(p.index));
        setBackground(label, palette().color(QPalette::Window));
        setForeground(label, palette().color(QPalette::WindowText));
        if (p.index != 4)
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        Twips::place(label, p.left, p.top, p.width, p.height);
        m_label[p.index] = label;
    }
    m_label[4]->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 9.75, true));
    setForeground(m_label[4], Colors::fromBgr(0x0000C0));

    // The print-request flag: a button outside the visible area.
    m_command113 = new QPushButton(this);
    m_command113->setObjectName(QStringLiteral("Command113"));
    m_command113->setFocusPolicy(Qt::NoFocus);
    Twips::place(m_command113, 25125, 1140, 135, 1530);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1500);
    m_timer1->setSingleShot(true);

    connect(m_commandExit, &QPushButton::clicked, this, [this] { app().endProgram(); });
    connect(m_comcheck, &QPushButton::clicked, this, [this] {
        app().hide(ScreenId::Register);
        app().show(ScreenId::ShadedSheet);
    });
    connect(m_command9, &QPushButton::clicked, this, [this] {
        app().hide(ScreenId::Register);
        app().show(ScreenId::CardSafe);
        if (app().find(ScreenId::CardSafe))
            frame().setSizeTwips(14500, 10710);
    });
    connect(m_command11, &QPushButton::clicked, this, &RegisterPage::clearPage);
    connect(m_command10, &QPushButton::clicked, this, &RegisterPage::saveWhenFull);
    connect(m_command12, &QPushButton::clicked, this, [this] { app().show(ScreenId::Calculator); });
    connect(m_command105, &QPushButton::clicked, this, [this] { app().show(ScreenId::Calendar); });
    connect(m_timer1, &QTimer::timeout, this, &RegisterPage::onTimer1);
    for (int i = 1; i <= 3; ++i)
        connect(m_label[i], &Label::clicked, this, &RegisterPage::transferLastBalance);
}

void RegisterPage::buildMenus()
{
    QMenu *file = addMenu(QStringLiteral("&File"), QStringLiteral("mnuFile"));
    QAction *open = addMenuItem(file, QStringLiteral("Open"), QStringLiteral("mnuOpen"));
    QAction *openBackup = addMenuItem(file, QStringLiteral("Open an Earlier Version..."),
                                      QStringLiteral("mnuOpenBackup"));
    QAction *save = addMenuItem(file, QStringLiteral("Save As"), QStringLiteral("mnuSave"));
    QAction *csv = addMenuItem(file, QStringLiteral("Export as &CSV..."), QStringLiteral("mnuExportCsv"));
    QAction *print = addMenuItem(file, QStringLiteral("&Print"), QStringLiteral("mnuPrint"),
                                 QKeySequence(Qt::CTRL | Qt::Key_P));
    addSavePdfItem(file, QStringLiteral("Register.pdf"));
    QAction *exit = addMenuItem(file, QStringLiteral("&Exit"), QStringLiteral("mnuExit"),
                                QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction *help = addMenuBarItem(QStringLiteral("Huh?"), QStringLiteral("mnuHelp"));

    connect(open, &QAction::triggered, this, &RegisterPage::openPage);
    connect(openBackup, &QAction::triggered, this, &RegisterPage::openEarlierVersion);
    connect(save, &QAction::triggered, this, &RegisterPage::saveAs);
    connect(csv, &QAction::triggered, this, &RegisterPage::exportCsv);
    connect(print, &QAction::triggered, this, &RegisterPage::print);
    connect(exit, &QAction::triggered, this, [this] { app().endProgram(); });
    connect(help, &QAction::triggered, this, &RegisterPage::showHelp);
}

void RegisterPage::wireRules()
{
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        auto *payment = static_cast<TextBox *>(m_cells[LineMap::cell(l, LineMap::Payment)]);
        auto *deposit = static_cast<TextBox *>(m_cells[LineMap::cell(l, LineMap::Deposit)]);
        auto *sign = static_cast<TextBox *>(m_cells[LineMap::cell(l, LineMap::Sign)]);
        auto *date = static_cast<TextBox *>(m_cells[LineMap::cell(l, LineMap::Date)]);
        connect(payment, &TextBox::changed, this, [this, l] {
            if (LineRules::paymentChanged(*this, l))
                m_timer1->start(); // a further keystroke restarts the wait
        });
        connect(deposit, &TextBox::changed, this, [this, l] { LineRules::depositChanged(*this, l); });
        connect(sign, &TextBox::clicked, this, [this, l] { LineRules::signClicked(*this, l); });
        connect(date, &TextBox::clicked, this, [date] { date->setText(Clock::todayShortText()); });
        if (l > 1) {
            connect(date, &TextBox::doubleClicked, this, [this, l, date] {
                date->setText(cellText(LineMap::dateAbove(l)));
                if (QWidget *description = cell(LineMap::cell(l, LineMap::Description)))
                    description->setFocus(Qt::MouseFocusReason);
            });
        }
    }
    auto *sign1 = static_cast<TextBox *>(m_cells[LineMap::cell(1, LineMap::Sign)]);
    connect(sign1, &TextBox::keyDown, this, [this] { LineRules::line1KeyDown(*this); });
    connect(sign1, &TextBox::doubleClicked, this, [sign1] { sign1->setText(QString()); });

    auto *last = static_cast<TextBox *>(m_cells[LineMap::LastBalance]);
    connect(last, &TextBox::changed, this, &RegisterPage::refreshLastBalanceLabels);
}

QWidget *RegisterPage::cell(int n) const
{
    return n >= 1 && n <= LineMap::CellCount ? m_cells[n] : nullptr;
}

QString RegisterPage::cellText(int n) const
{
    return Cell::text(cell(n));
}

void RegisterPage::setCellText(int n, const QString &text)
{
    Cell::setText(cell(n), text);
}

void RegisterPage::onLoad()
{
    m_command12->setVisible(true);
    frame().setSizeTwips(13900, 10710);
}

void RegisterPage::onActivate()
{
    m_label[4]->setText(InstructionText);
    MainFrame &f = frame();
    f.setSizeTwips(13900, 10710);
    f.setCaption(QStringLiteral("Vezaruzuv Ivovavad Erizode"));
}

void RegisterPage::onUnload()
{
    // Unloading the register, for any reason, ends the program at once.
    app().endProgram();
}

void RegisterPage::showHelp()
{
    MessageBox::show(this, HelpText, MessageBox::appTitle());
}

void RegisterPage::refreshLastBalanceLabels()
{
    const QString last = cellText(LineMap::LastBalance);
    m_label[2]->setText(last);
    m_label[1]->setText(last.isEmpty() ? QString() : QStringLiteral("Last Balance"));
    m_label[3]->setText(last.isEmpty() ? QString() : QStringLiteral("Click to Transfer"));
}

void RegisterPage::clearPage()
{
    for (int n = 1; n <= 218; ++n) {
        if (n != 200)
            setCellText(n, QString());
    }
    m_cells[LineMap::LastBalance]->hide();
}

void RegisterPage::transferLastBalance()
{
    setCellText(LineMap::OpeningBalance, m_label[2]->text());
}

void RegisterPage::onTimer1()
{
    m_timer1->stop();
    if (m_savingFromTimer)
        return;
    m_savingFromTimer = true;
    m_command10->click();
    m_savingFromTimer = false;
}

void RegisterPage::saveAs()
{
    savePage(QStringLiteral("CurrentPage"));
}

void RegisterPage::saveWhenFull()
{
    savePage(QStringLiteral("OldPage1"));
}

void RegisterPage::savePage(const QString &preset)
{
    CommonDialog dialog;
    dialog.FileName = preset;
    dialog.DialogTitle = SaveTitle;
    dialog.Filter = SaveFilter;
    if (!dialog.ShowSave(this))
        return;
    const Backups::Saved saved = RegisterFile::save(dialog.FileName, texts());
    reportSave(saved.result, QStringLiteral("The page"), saved.backup);
}

RegisterFile::Texts RegisterPage::texts() const
{
    RegisterFile::Texts all;
    for (int n = 1; n <= LineMap::CellCount; ++n)
        all[n] = cellText(n);
    return all;
}

void RegisterPage::exportCsv()
{
    CommonDialog dialog;
    dialog.FileName = QStringLiteral("Register.csv");
    dialog.DialogTitle = QStringLiteral("Export as CSV");
    dialog.Filter = QStringLiteral("CSV files (*.csv)|*.csv");
    if (!dialog.ShowSave(this))
        return;
    reportSave(SafeFile::write(dialog.FileName, RegisterCsv::fromPage(texts())),
               QStringLiteral("The CSV file"));
}

void RegisterPage::openPage()
{
    CommonDialog dialog;
    dialog.FileName = WorkingPage;
    dialog.DialogTitle = QStringLiteral("CheckBook files only");
    dialog.Filter = OpenFilter;
    if (!dialog.ShowOpen(this))
        return;
    openChosen(dialog.FileName);
}

void RegisterPage::openEarlierVersion()
{
    CommonDialog dialog;
    // Made when missing, so the dialog can start there.
    (void)Backups::makeFolder();
    dialog.InitDir = Backups::folder();
    dialog.DialogTitle = QStringLiteral("Open an Earlier Version");
    dialog.Filter = QStringLiteral("Backups (*.bak)|*.bak|All files(*.*)|*.*");
    if (!dialog.ShowOpen(this))
        return;
    openChosen(dialog.FileName);
}

void RegisterPage::openChosen(const QString &path)
{
    loadPageFile(path);
}

void RegisterPage::openWorkingPage()
{
    const QDir folder(CommonDialog::documentsFolder());
    QString path = folder.filePath(WorkingPage);
    if (!QFileInfo::exists(path)) {
        // The working page whatever the capitals of its name on disk.
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &name : names) {
            if (name.compare(WorkingPage, Qt::CaseInsensitive) == 0) {
                path = folder.filePath(name);
                break;
            }
        }
    }
    // No working page yet (a first start): nothing to open, nothing to say.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        frame().setCaption(path);
        return;
    }
    loadPageFile(path);
}

bool RegisterPage::loadPageFile(const QString &path)
{
    // Nothing changes unless the whole page was read, the caption neither,
    // and the user is told why.
    const RegisterFile::Loaded loaded = RegisterFile::load(path);
    if (!loaded.result) {
        reportOpen(loaded.result, QStringLiteral("The page"));
        return false;
    }
    frame().setCaption(path);
    for (int n = 1; n <= LineMap::CellCount; ++n)
        setCellText(n, loaded.texts[n]);
    return true;
}

void RegisterPage::prepareForPaper(PaperChanges &changes, Paper)
{
    const QList<QWidget *> offPaper = {m_comcheck,  m_commandExit, m_command10, m_command11,
                                       m_command12, m_command9,    m_label[4],  m_label[2]};
    for (QWidget *widget : offPaper)
        changes.hide(widget);
}

void RegisterPage::print()
{
    prepareForPaper(m_printChanges, Paper::Print);
    m_command113->setEnabled(false);
    app().show(ScreenId::PagePrinterDialog);
}

void RegisterPage::onPrintRequestEnded()
{
    // Left hidden, the page would keep no EXIT and no way to the booklet
    // printer or the card safe for the rest of the run.
    m_printChanges.undo();
}

QAbstractButton *RegisterPage::printFlag() const
{
    return m_command113;
}
