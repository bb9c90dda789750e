/*
 * Builds the cover screen and handles its menu commands. Every control except the fold line is
 * named and placed from BookletDesign's cover table. The fold line is placed by its two ends
 * instead. Activation withdraws any pending print of this screen and sets the title text again.
 * Printing first asks for the print, then hides the title and directions through this screen's own
 * prepareForPaper and keeps those changes. Going back emits freshSheetRequested before the cover
 * hides itself.
 */
#include "booklet/gui/coversheet.h"

#include "booklet/gui/bookletart.h"
#include "booklet/gui/lineshape.h"
#include "booklet/logic/bookletdesign.h"
#include "platform/gui/controls.h"
#include "platform/gui/fonts.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/twips.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "shell/gui/paperchanges.h"

#include <QMenu>
#include <QPushButton>

const QString CoverSheet::Title = QStringLiteral(" RodozAvav Odarever Uruvi Dudoziz. ");
const QString CoverSheet::Directions = QStringLiteral(
    " All Printers feed paper differently, so you need to go to the Calibration Page, on the "
    "menu bar, to setup an adjustment of the Checkbook Registry to the center of the Page.");

namespace {

// Light grey for the "Top" marker, so it reads as a hint on the white page.
const QColor MarkerGrey(192, 192, 192);

// Names the widget and puts it at the cover's place for that name.
template <class T> T *placed(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    // The box is looked up by the same name just given as objectName, so a control's name and its
    // place always agree; Twips::place turns the box into the widget's geometry.
    const BookletDesign::Box box = BookletDesign::coverBox(name);
    Twips::place(widget, box.left, box.top, box.width, box.height);
    return widget;
}

} // namespace

CoverSheet::CoverSheet()
    : Screen(Kind::Child, Look::Paper)
{
    setWindowTitle(QStringLiteral("RodozAvav Odarever Uruvi Dudoziz"));
    setBackground(this, Qt::white);
    // The screen's own box comes from the same design data as its controls.
    const BookletDesign::Box &screen = BookletDesign::CoverScreen;
    placeScreen(screen.left, screen.top, screen.width, screen.height);

    // Its text is set in onActivate, not here, so each activation shows it again.
    m_title = placed(new MultiLineTextBox(this), "Text2");
    m_title->setAccessibleName(QStringLiteral("Title"));
    m_title->setFrameShape(QFrame::NoFrame);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 18));
    setBackground(m_title, Qt::white);

    m_directions = placed(new MultiLineTextBox(this), "Text1");
    m_directions->setAccessibleName(QStringLiteral("Directions"));
    m_directions->setFrameShape(QFrame::NoFrame);
    m_directions->setAlignment(Qt::AlignLeft);
    m_directions->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 12));
    setBackground(m_directions, Qt::white);

    // The cover outline: an empty sheet with a border.
    m_outline = placed(new ArtPicture(ArtPicture::Art::Blank, this), "Picture1");
    m_outline->setBorder(true);

    // Grey "Top" on white, centred; the user may type over it, and the typed text is what prints.
    m_marker = placed(new TextBox(this), "Text3");
    m_marker->setAccessibleName(QStringLiteral("Top Marker"));
    m_marker->setFrame(false);
    m_marker->setAlignment(Qt::AlignCenter);
    setBackground(m_marker, Qt::white);
    setForeground(m_marker, MarkerGrey);
    m_marker->setText(QStringLiteral("Top"));

    // Placed by its two ends rather than a box; LineControl works out its own geometry from them.
    auto *foldLine = new LineControl(this);
    foldLine->setObjectName(QLatin1String(BookletDesign::FoldLine));
    foldLine->setDashDot(true);
    const BookletDesign::Ends fold = BookletDesign::coverEnds(BookletDesign::FoldLine);
    foldLine->setEnds(fold.x1, fold.y1, fold.x2, fold.y2);

    auto *foldLabel = placed(new Label(QStringLiteral("Fold / Staple"), this), "Label2");
    foldLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackground(foldLabel, Qt::white);
    setForeground(foldLabel, Qt::black);

    // The parent owns each staple mark; no pointers are kept, since nothing changes them later.
    for (const char *name : BookletDesign::StapleMarks)
        placed(new ArtPicture(ArtPicture::Art::StapleMark, this), name);

    // The print-request flag, outside the visible area.
    m_printFlag = placed(new QPushButton(QStringLiteral("Command1"), this), "Command1");
    // No focus, so tabbing through the screen never lands on the hidden flag.
    m_printFlag->setFocusPolicy(Qt::NoFocus);

    QMenu *file = addMenu(QStringLiteral("&File"), QStringLiteral("mnuFile"));
    QAction *goBack = addMenuItem(file, QStringLiteral("Go Back"), QStringLiteral("mnuGoBack"));
    QAction *print = addMenuItem(file, QStringLiteral("&Print"), QStringLiteral("mnuPrint"),
                                 QKeySequence(Qt::CTRL | Qt::Key_P));
    // Saving as PDF offers "Cover.pdf" as the file name.
    addSavePdfItem(file, QStringLiteral("Cover.pdf"));
    QAction *exit = addMenuItem(file, QStringLiteral("&Exit"), QStringLiteral("mnuExit"),
                                QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction *help = addMenuBarItem(QStringLiteral("&Help"), QStringLiteral("mnuHelp"));
    connect(goBack, &QAction::triggered, this, &CoverSheet::goBack);
    connect(print, &QAction::triggered, this, &CoverSheet::print);
    // Like the booklet sheets' "&Exit": the program ends at once.
    connect(exit, &QAction::triggered, this, [this] { app().endProgram(); });
    connect(help, &QAction::triggered, this, &CoverSheet::showHelp);

    // The directions never change, so they are set once here, unlike the title.
    m_directions->setText(Directions);
}

CoverSheet::~CoverSheet() = default;

void CoverSheet::onActivate()
{
    frame().setCaption(QStringLiteral("Quorvenmill Rodozavav Odarever Uruvi Dudoziz"));
    // A print it asked for and that is still pending is taken back.
    app().printRequests().withdraw(*this);
    m_title->setText(Title);
}

void CoverSheet::goBack()
{
    // The signal goes out before this screen hides, while the cover is still shown.
    Q_EMIT freshSheetRequested();
    app().hide(id());
}

void CoverSheet::print()
{
    // The print is asked for before the screen changes below are made.
    askForPrint(Paper::Print);
    // The title and the directions stay hidden after the print.
    PaperChanges changes;
    // The same override that readies the printed page is used here, so the screen keeps the look
    // it printed with.
    prepareForPaper(changes, Paper::Print);
    changes.keep();
}

// The paper kind is ignored: every kind hides the same two texts.
void CoverSheet::prepareForPaper(PaperChanges &changes, Paper)
{
    changes.hide(m_directions);
    changes.hide(m_title);
}

void CoverSheet::showHelp()
{
    // The help text comes from BookletDesign, not from this screen.
    MessageBox::show(this, BookletDesign::HelpText);
}

QAbstractButton *CoverSheet::printFlag() const
{
    // The hidden Command1 button serves as this screen's print-request flag.
    return m_printFlag;
}
