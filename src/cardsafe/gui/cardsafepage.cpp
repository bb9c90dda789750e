/*
 * Builds the card safe screen and runs its commands over a grid of free-text cells under editable
 * column titles, kept in one 1-based array that the cell accessors and the file load and save go
 * through. Open and Save As read and write all cells at once through CardSafeFile and announce the
 * chosen file by signal, so the file encryption screen can take its name. The Encrypt and Decrypt
 * buttons likewise only emit signals. Printing hides the buttons and instructions through a
 * PaperChanges record that stays in force until the print request ends.
 */
#include "cardsafe/gui/cardsafepage.h"

#include "crypto/logic/filecrypt.h"
#include "platform/gui/controls.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/fonts.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/twips.h"
#include "platform/logic/regularfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"

#include <QCoreApplication>
#include <QFrame>
#include <QMenu>
#include <QTextOption>

#include <climits>

namespace {

const QString OpenTitle = QStringLiteral("CreditCard files only");
// Filters are pairs of description and pattern joined by bars; the save dialog starts with
// SavePreset as its file name.
const QString OpenFilter = QStringLiteral("CreditCard files (*.ccf)|*.ccf|text files (*.txt)|*.txt|All files(*.*)|*.*");
const QString SaveTitle = QStringLiteral("Save ccf (CreditCard) files only");
const QString SaveFilter = QStringLiteral("CreditCard files (*.ccf)|*.ccf|text files (*.Doc)|*.Doc|All files(*.*)|*.*");
const QString SavePreset = QStringLiteral("CreditCard");

// The system's window colour: the background of text entry (white on the
// classic desktop), as on the file encryption screen; not the grey of the
// windows' own surface. Pinned, as the whole card safe's colours are.
QColor windowColour()
{
    return PaperColors::windowBackground();
}

} // namespace

// Two passages joined by a run of blanks, shown in the instruction label each time the screen is
// activated.
const QString CardSafePage::InstructionText
    = QStringLiteral("This form is to be used for saving all your imortant Creditcard numbers or any "
                     "other important information you would need to know in case your  wallet is "
                     "stolen or lost. Don't forget to Encrypt this file when you are done saving it.")
    + QString(31, u' ')
    + QStringLiteral("If this file does't open, it's probably encrypted, and you need to Decript it "
                     "and then open it. You can also check to see if it encryped, by opening the "
                     "file in Windows Notepad or any text editor. It will be totally unreadable.  "
                     "Note: Write down your Password so you don't forget it. Right now, I have no "
                     "way of retreiving it, if you forget it.");

const QString CardSafePage::HelpText = QStringLiteral(
    " 1. If this does not print good, your print settings might have to be changed. Best results "
    "are on a Laser Printer with a good Toner Cartridge.\r\n\r\n2. It would be a good idea to save "
    "your Coffrel to your flash Drive so it will be with you all the time. Also, if your Harddrive "
    "crashes, you will still have your Coffrel.");

const QString CardSafePage::ClearQuestion = QStringLiteral("Do you want to Clear Column titles too?");

const QString CardSafePage::EncryptedText = QStringLiteral(
    "To open it, press \"Decrypt  File\", type the file's password and press \"Decrypt\"; "
    "then open the file again. Its name is already filled in.");

const QString CardSafePage::SaveReminder = QStringLiteral(
    "Don't forget to Encrypt this file when your done saving it.");

CardSafePage::CardSafePage()
    : Screen(Kind::Child, Look::Paper)
{
    setBackground(this, Qt::white);
    placeScreen(-45, 300, 15270, 14580);
    buildGrid();
    buildCommands();
    buildMenus();
    wireRules();
}

CardSafePage::~CardSafePage() = default;

void CardSafePage::buildGrid()
{
    // The backdrop first, so the cells lie on it.
    m_backdrop = new QFrame(this);
    m_backdrop->setObjectName(QStringLiteral("Picture1"));
    m_backdrop->setFrameShape(QFrame::Panel);
    m_backdrop->setFrameShadow(QFrame::Sunken);
    setBackground(m_backdrop, Qt::white);
    Twips::place(m_backdrop, 675, 300, 9825, 8175);

    // Titles, then the grid line by line: the tab order follows.
    for (int n = CardGrid::FirstTitle; n <= CardGrid::CellCount; ++n) {
        auto *title = new MultiLineTextBox(this);
        title->setAlignment(Qt::AlignHCenter);
        // Large enough that a line of the blanks before a title fills the
        // cell's width by itself, so the title wraps whole onto the next
        // line instead of being broken up.
        title->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 9.75));
        title->setWordWrapMode(QTextOption::WordWrap);
        title->setText(CardGrid::defaultTitle(n));
        // The accessible name is taken from the default text once, so it does not follow later
        // edits of the title.
        title->setAccessibleName(accessibleCaption(title->text()));
        m_cells[n] = title;
    }
    // Grid cells take indices 1 to GridCellCount, below the titles' FirstTitle to CellCount;
    // m_cells has one spare slot so index 0 stays unused and indices match the TextN object names.
    for (int n = 1; n <= CardGrid::GridCellCount; ++n) {
        auto *box = new TextBox(this);
        box->setAlignment(Qt::AlignCenter);
        box->setMaxLength(INT_MAX); // free text without a length limit
        // Pairs the line with the default title of the cell's column: column 1 uses title
        // FirstTitle, column 2 FirstTitle + 1, and so on.
        box->setAccessibleName(
            QStringLiteral("Line %1, %2")
                .arg(CardGrid::lineOf(n))
                .arg(accessibleCaption(CardGrid::defaultTitle(CardGrid::FirstTitle + CardGrid::columnOf(n) - 1))));
        m_cells[n] = box;
    }
    const QColor window = windowColour();
    // A third pass over every cell, titles included, gives each the object name TextN, its place
    // from CardGrid and a white or window-coloured background as CardGrid::isWhite decides.
    for (int n = 1; n <= CardGrid::CellCount; ++n) {
        QWidget *widget = m_cells[n];
        widget->setObjectName(QStringLiteral("Text") + QString::number(n));
        const CardGrid::Place p = CardGrid::place(n);
        Twips::place(widget, p.left, p.top, p.width, p.height);
        setBackground(widget, CardGrid::isWhite(n) ? QColor(Qt::white) : window);
    }
}

void CardSafePage::buildCommands()
{
    // Each entry points at the member that receives its button, so one loop can create, name,
    // place and store all four.
    struct Button {
        CommandButton **member;
        const char *name;
        const char16_t *caption;
        int top, height;
    };
    const Button buttons[] = {
        {&m_exitButton, "Command1", u"Exit", 300, 930},
        {&m_encryptButton, "ComDecrypt", u"Encrypt  File", 1515, 480},
        {&m_decryptButton, "ComDe", u"Decrypt  File", 2070, 480},
        {&m_clearButton, "ComClear", u"Clear", 2685, 885},
    };
    for (const Button &b : buttons) {
        auto *button = new CommandButton(QString::fromUtf16(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 12, true));
        // All four share the left edge, width and bold font; only top and height differ.
        Twips::place(button, 10935, b.top, 1710, b.height);
        *b.member = button;
    }

    // Left empty here; onActivate fills it with InstructionText.
    m_instructions = new Label(QString(), this);
    m_instructions->setObjectName(QStringLiteral("Labelencrypt"));
    setBackground(m_instructions, windowColour());
    Twips::place(m_instructions, 10695, 3915, 2385, 4545);

    // The print-request flag: a button outside the visible area.
    m_printFlag = new QPushButton(this);
    m_printFlag->setObjectName(QStringLiteral("Command113"));
    // Kept out of the tab order so focus never lands on a control the user cannot see; printFlag()
    // hands it to the shell.
    m_printFlag->setFocusPolicy(Qt::NoFocus);
    Twips::place(m_printFlag, 25150, 1680, 135, 1530);

    // Exit unloads this screen through the app; Encrypt and Decrypt only emit fileEncryptionWanted
    // with true or false.
    connect(m_exitButton, &QPushButton::clicked, this, [this] { app().unload(id()); });
    connect(m_encryptButton, &QPushButton::clicked, this, [this] { showFileEncrypt(true); });
    connect(m_decryptButton, &QPushButton::clicked, this, [this] { showFileEncrypt(false); });
    connect(m_clearButton, &QPushButton::clicked, this, &CardSafePage::clearGrid);
}

void CardSafePage::buildMenus()
{
    QMenu *file = addMenu(QStringLiteral("&File"), QStringLiteral("mnuFile"));
    QAction *open = addMenuItem(file, QStringLiteral("Open"), QStringLiteral("mnuOpen"));
    QAction *save = addMenuItem(file, QStringLiteral("Save As"), QStringLiteral("mnuSave"));
    QAction *print = addMenuItem(file, QStringLiteral("&Print"), QStringLiteral("mnuPrint"),
                                 QKeySequence(Qt::CTRL | Qt::Key_P));
    addSavePdfItem(file, QStringLiteral("Card Safe.pdf"));
    QAction *exit = addMenuItem(file, QStringLiteral("&Exit"), QStringLiteral("mnuExit"),
                                QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction *help = addMenuBarItem(QStringLiteral("Huh?"), QStringLiteral("mnuHelp"));

    connect(open, &QAction::triggered, this, &CardSafePage::openFile);
    connect(save, &QAction::triggered, this, &CardSafePage::saveAs);
    connect(print, &QAction::triggered, this, &CardSafePage::print);
    connect(exit, &QAction::triggered, this, &CardSafePage::endProgram);
    connect(help, &QAction::triggered, this, &CardSafePage::showHelp);
}

void CardSafePage::wireRules()
{
    // A double-click empties the column titles and two of the grid cells.
    for (int n = CardGrid::FirstTitle; n <= CardGrid::CellCount; ++n) {
        // The static_casts rely on buildGrid: indices from FirstTitle up are MultiLineTextBoxes,
        // lower ones TextBoxes, so EmptiedByDoubleClick may name only grid cells.
        auto *title = static_cast<MultiLineTextBox *>(m_cells[n]);
        connect(title, &MultiLineTextBox::doubleClicked, this, [title] { title->setText(QString()); });
    }
    for (int n : CardSafeRules::EmptiedByDoubleClick) {
        auto *box = static_cast<TextBox *>(m_cells[n]);
        connect(box, &TextBox::doubleClicked, this, [box] { box->setText(QString()); });
    }
    using namespace CardSafeRules;
    auto *sumKey = static_cast<TextBox *>(m_cells[SumKeyCell]);
    // On each key down in the sum-key cell the sum is worked out from the three cells' current
    // texts; SumCell is written only when sumOnKeyDown returns a value, otherwise it keeps what it
    // had.
    connect(sumKey, &TextBox::keyDown, this, [this] {
        const auto sum = sumOnKeyDown(cellText(SumKeyCell), cellText(FirstAddend), cellText(SecondAddend));
        if (sum)
            setCellText(SumCell, *sum);
    });
}

QWidget *CardSafePage::cell(int n) const
{
    // Out-of-range indices, 0 included, give a null widget instead of reading past the array.
    return n >= 1 && n <= CardGrid::CellCount ? m_cells[n] : nullptr;
}

QString CardSafePage::cellText(int n) const
{
    return Cell::text(cell(n));
}

void CardSafePage::setCellText(int n, const QString &text)
{
    Cell::setText(cell(n), text);
}

CardSafeFile::Texts CardSafePage::texts() const
{
    // Filled from index 1 to CellCount, in the same numbering as the cells.
    CardSafeFile::Texts all;
    for (int n = 1; n <= CardGrid::CellCount; ++n)
        all[n] = cellText(n);
    return all;
}

void CardSafePage::onLoad()
{
    frame().setCaption(QStringLiteral("Coffrel"));
}

void CardSafePage::onActivate()
{
    frame().setCaption(QStringLiteral("Coffrel "));
    // The instructions are set on every activation, not at construction.
    m_instructions->setText(InstructionText);
}

void CardSafePage::onUnload()
{
    // Hides the screen, resets the frame caption and asks, through registerRequested, for the
    // register to be shown again.
    app().hide(id());
    frame().setCaption(QStringLiteral("Pemberlux"));
    Q_EMIT registerRequested();
}

void CardSafePage::clearGrid()
{
    // Titles are cleared only on Yes; the grid cells are emptied whatever the answer, so No still
    // clears every entry but keeps the titles.
    const MessageBox::Answer answer = MessageBox::show(this, ClearQuestion, MessageBox::appTitle(),
                                                       MessageBox::Icon::None, MessageBox::Buttons::YesNo);
    if (answer == MessageBox::Answer::Yes) {
        for (int n = CardGrid::FirstTitle; n <= CardGrid::CellCount; ++n)
            setCellText(n, QString());
    }
    for (int n = 1; n <= CardGrid::GridCellCount; ++n)
        setCellText(n, QString());
    update();
}

void CardSafePage::saveAs()
{
    CommonDialog dialog;
    dialog.fileName = SavePreset;
    dialog.title = SaveTitle;
    dialog.filter = SaveFilter;
    // A cancelled dialog leaves the grid and the file untouched.
    if (!dialog.showSave(this))
        return;
    // Announced before writing, so the encryption screen gets the name even if the save fails; the
    // reminder appears only when reportSave returns true.
    Q_EMIT fileNamed(dialog.fileName);
    if (reportSave(CardSafeFile::save(dialog.fileName, texts()), QStringLiteral("The file")))
        MessageBox::show(this, SaveReminder);
}

void CardSafePage::openFile()
{
    CommonDialog dialog;
    dialog.title = OpenTitle;
    dialog.filter = OpenFilter;
    if (!dialog.showOpen(this))
        return;
    // Named before it is read, so an encrypted file is ready for decryption.
    Q_EMIT fileNamed(dialog.fileName);
    // Reads every cell at once; when its result is false the grid is not touched, so a failed open
    // keeps what was on screen.
    const CardSafeFile::Loaded loaded = CardSafeFile::load(dialog.fileName);
    if (!loaded.result) {
        // An encrypted file is what a user is most likely to meet here; an
        // empty grid without a word would look like lost cards. The advice
        // is the card safe's own, said once.
        if (FileCrypt::isEncrypted(dialog.fileName))
            MessageBox::show(this,
                             QStringLiteral("The file was not opened.\n\n")
                                 + RegularFile::cannotRead(
                                     dialog.fileName, QCoreApplication::translate("CardSafePage", "it is encrypted."))
                                 + QStringLiteral("\n\n") + EncryptedText,
                             MessageBox::appTitle(), MessageBox::Icon::Information);
        else
            reportOpen(loaded.result, QStringLiteral("The file"));
        return;
    }
    // The loop runs to CellCount, so a loaded file replaces the column titles as well as the
    // entries.
    for (int n = 1; n <= CardGrid::CellCount; ++n)
        setCellText(n, loaded.texts[n]);
}

void CardSafePage::prepareForPaper(PaperChanges &changes, Paper)
{
    // Only the controls go: the backdrop, grid and titles stay for the paper, and the paper kind
    // is not looked at, so every kind of paper loses the same controls.
    const QList<QWidget *> offPaper = {m_exitButton, m_encryptButton, m_decryptButton, m_clearButton, m_instructions};
    for (QWidget *w : offPaper)
        changes.hide(w);
}

void CardSafePage::print()
{
    // The hidden controls stay hidden in m_printChanges until onPrintRequestEnded undoes them.
    prepareForPaper(m_printChanges, Paper::Print);
    askForPrint(Paper::Print);
}

void CardSafePage::onPrintRequestEnded()
{
    // Back to a usable screen once the paper has what it needs.
    m_printChanges.undo();
}

void CardSafePage::endProgram()
{
    // Ending the program is left to whoever receives programEndRequested.
    Q_EMIT programEndRequested();
}

void CardSafePage::showHelp()
{
    MessageBox::show(this, HelpText, MessageBox::appTitle());
}

void CardSafePage::showFileEncrypt(bool encrypt)
{
    Q_EMIT fileEncryptionWanted(encrypt);
}

// Disables only this page's own button for that command: true disables Encrypt File, false Decrypt
// File.
void CardSafePage::fileEncryptionRan(bool encrypted)
{
    (encrypted ? m_encryptButton : m_decryptButton)->setEnabled(false);
}

QAbstractButton *CardSafePage::printFlag() const
{
    return m_printFlag;
}
