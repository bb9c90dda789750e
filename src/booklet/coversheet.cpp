/*
 * Builds the cover screen: a title and directions above a bordered blank outline, with a grey
 * "Top" marker inside the outline and a dash-dot fold line carrying six staple marks across its
 * middle. The File and Help menus lead to going back, printing, saving a PDF, ending the program
 * and the help shared with the booklet sheets. Printing disables Command1, shows the sheet printer
 * dialog and hides the title and directions through prepareForPaper. onActivate enables Command1
 * again and refills the title each time the cover is shown.
 */
#include "booklet/coversheet.h"

#include "booklet/bookletart.h"
#include "booklet/bookletdesign.h"
#include "booklet/lineshape.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/messagebox.h"
#include "platform/twips.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "shell/paperchanges.h"

#include <QMenu>
#include <QPushButton>

#include <array>

const QString CoverSheet::Title = QStringLiteral(" RodozAvav Odarever Uruvi Dudoziz. ");
const QString CoverSheet::Directions = QStringLiteral(
    " All Printers feed paper differently, so you need to go to the Calibration Page, on the "
    "menu bar, to setup an adjustment of the Checkbook Registry to the center of the Page.");

namespace {
const QColor MarkerGrey(192, 192, 192);
// These are the left edges of Picture6 to Picture11, in that order and not sorted; every staple
// shares the fold line's top of 7850.
constexpr std::array<int, 6> StapleLefts{5490, 2820, 8155, 6105, 3405, 8715};
} // namespace

CoverSheet::CoverSheet()
    : Screen(Id, Kind::Child)
{
    setWindowTitle(QStringLiteral("RodozAvav Odarever Uruvi Dudoziz"));
    setBackground(this, Qt::white);
    placeScreen(-45, 300, 15270, 14580);

    m_text2 = new MultiLineTextBox(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setFrameShape(QFrame::NoFrame);
    m_text2->setAlignment(Qt::AlignHCenter);
    m_text2->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 18));
    setBackground(m_text2, Qt::white);
    Twips::place(m_text2, 1830, 180, 8415, 690);

    m_text1 = new MultiLineTextBox(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setFrameShape(QFrame::NoFrame);
    m_text1->setAlignment(Qt::AlignLeft);
    m_text1->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 12));
    setBackground(m_text1, Qt::white);
    Twips::place(m_text1, 1680, 945, 9150, 1995);

    // The cover outline: an empty sheet with a border.
    m_picture1 = new ArtPicture(ArtPicture::Art::Blank, this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setBorder(true);
    // The outline runs from 3755 to 12010 down the screen; the "Top" marker at 3870 sits 115 twips
    // inside its upper edge.
    Twips::place(m_picture1, 1950, 3755, 7800, 8255);

    m_text3 = new TextBox(this);
    m_text3->setObjectName(QStringLiteral("Text3"));
    m_text3->setFrame(false);
    m_text3->setAlignment(Qt::AlignCenter);
    setBackground(m_text3, Qt::white);
    setForeground(m_text3, MarkerGrey);
    m_text3->setText(QStringLiteral("Top"));
    Twips::place(m_text3, 5025, 3870, 1335, 315);

    auto *line5 = new LineControl(this);
    line5->setObjectName(QStringLiteral("Line5"));
    line5->setDashDot(true);
    // The fold line's height of 7850 is close to the outline's middle, 3755 + 8255 / 2 = 7882. It
    // starts at 1455, left of the outline's 1950, and ends at the outline's right edge, 9750.
    line5->setEnds(1455, 7850, 9750, 7850);

    auto *label2 = new Label(QStringLiteral("Fold / Staple"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackground(label2, Qt::white);
    setForeground(label2, Qt::black);
    // The label spans 7750 to 7975, which straddles the fold line at 7850. It ends at 360 + 1020 =
    // 1380, just before the line starts at 1455.
    Twips::place(label2, 360, 7750, 1020, 225);

    for (int i = 0; i < 6; ++i) {
        auto *staple = new ArtPicture(ArtPicture::Art::StapleMark, this);
        staple->setObjectName(QStringLiteral("Picture") + QString::number(6 + i));
        // Each mark is 60 twips high and starts at 7850, so it hangs just below the fold line.
        Twips::place(staple, StapleLefts[i], 7850, 300, 60);
    }

    // The print-request flag, outside the visible area.
    m_command1 = new QPushButton(QStringLiteral("Command1"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setFocusPolicy(Qt::NoFocus);
    // Its left edge of 25355 lies past the screen's width of 15270, so the button is never seen;
    // only its enabled state matters.
    Twips::place(m_command1, 25355, 3360, 420, 345);

    QMenu *file = addMenu(QStringLiteral("&File"), QStringLiteral("mnuFile"));
    QAction *goBack = addMenuItem(file, QStringLiteral("Go Back"), QStringLiteral("mnuGoBack"));
    QAction *print = addMenuItem(file, QStringLiteral("&Print"), QStringLiteral("mnuPrint"),
                                 QKeySequence(Qt::CTRL | Qt::Key_P));
    addSavePdfItem(file, QStringLiteral("Cover.pdf"));
    QAction *exit = addMenuItem(file, QStringLiteral("&Exit"), QStringLiteral("mnuExit"),
                                QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction *help = addMenuBarItem(QStringLiteral("&Help"), QStringLiteral("mnuHelp"));
    connect(goBack, &QAction::triggered, this, &CoverSheet::goBack);
    connect(print, &QAction::triggered, this, &CoverSheet::print);
    // Like the booklet sheets' "&Exit": the program ends at once.
    connect(exit, &QAction::triggered, this, [this] { app().endProgram(); });
    connect(help, &QAction::triggered, this, &CoverSheet::showHelp);

    // The directions are set once here, while onActivate sets only the title, so Text1 keeps its
    // text across activations.
    m_text1->setText(Directions);
}

CoverSheet::~CoverSheet() = default;

void CoverSheet::onActivate()
{
    frame().setCaption(QStringLiteral("Quorvenmill Rodozavav Odarever Uruvi Dudoziz"));
    // This enables the flag again after print disabled it.
    m_command1->setEnabled(true);
    m_text2->setText(Title);
}

void CoverSheet::goBack()
{
    // Back to a fresh shaded sheet, whichever sheet led here.
    app().hide(ScreenId::ShadedSheet);
    // The shaded sheet is unloaded between the hide and the show, so it is not shown in the state
    // it was left in.
    app().unload(ScreenId::ShadedSheet);
    app().show(ScreenId::ShadedSheet);
    app().hide(Id);
}

void CoverSheet::print()
{
    // The flag stays disabled until onActivate runs again.
    m_command1->setEnabled(false);
    app().show(ScreenId::SheetPrinterDialog);
    // The title and the directions stay hidden after the print.
    PaperChanges changes;
    prepareForPaper(changes, Paper::Print);
    changes.keep();
}

// The paper kind is ignored: the title and directions are hidden for every print, while the
// outline and its marks stay on the page.
void CoverSheet::prepareForPaper(PaperChanges &changes, Paper)
{
    changes.hide(m_text1);
    changes.hide(m_text2);
}

void CoverSheet::showHelp()
{
    // The cover uses the same help text as the booklet sheets.
    MessageBox::show(this, BookletDesign::HelpText);
}

QAbstractButton *CoverSheet::printFlag() const
{
    return m_command1;
}
