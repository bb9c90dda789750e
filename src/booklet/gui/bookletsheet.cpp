/*
 * Lays out the booklet calibration screen by placing each named control from the sheet design,
 * then keeps the sheet lined up with a vertical offset slider. Pointer movement over the bare
 * screen, or movement or clicks on the slider depending on the design, start a single-shot timer.
 * Its applyStep reads that offset's row and moves the page, cut and fold lines, staples and side
 * marks. Opening a calibration file puts its offset into the number box, and restoreStep moves
 * sheet and slider to it; Save As writes the number box out. A print first hides the directions
 * and panel, then shows the page or the test box depending on the paper.
 */
#include "booklet/gui/bookletsheet.h"

#include "booklet/gui/bookletart.h"
#include "booklet/gui/lineshape.h"
#include "platform/gui/controls.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/fonts.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/screeninfo.h"
#include "platform/gui/twips.h"
#include "platform/logic/backups.h"
#include "platform/logic/clock.h"
#include "platform/logic/pagestore.h"
#include "platform/logic/regularfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "shell/gui/paperchanges.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

// Fills the directions box at the top of the screen; prepareForPaper hides that box on both kinds
// of paper.
const QString IntroductionText = QStringLiteral(
    " All Printers feed paper differently, so you need to setup an adjustment of the "
    "Checkbook Registry to the center of the Page. We have to do this because we will print "
    "one side, and then load the pages back into the printer, face up, and print the other "
    "side. We do this by using the Test Print function on the Menu Bar. It will only print "
    "an outline box in Test Print so you wont waste printer ink during calibration.");
// This text and the next three fill the panel's step boxes; every panel widget is listed in
// m_panel, which any print hides.
const QString PrintStepText = QStringLiteral(
    "You need to Print about 20 Pages just like this Front Page example below. ");
const QString BackSideStepText = QStringLiteral(
    "Then you need to load them back into the printer face up. Print 20 pages again. After "
    "this is done, you will have 20 pages printed on both sides. You will be able to flip "
    "throught the pages like a checkbook registry.");
const QString FinishingStepText = QStringLiteral(
    "After you print both sides of the 20 copies, trim the access paper from all 4 sides, "
    "and fold them in half. Do the same for the cover Page. Put 3  staples through the "
    "center of the pages.");
const QString FinishedCaptionText = QStringLiteral("Finished Product, a new CheckBook Registry.");
const QString PanelHeadingText = QStringLiteral("Directions:");
// The panel's main directions, in the box kept as m_calibrationSteps.
const QString CalibrationStepsText = QStringLiteral(
    "It's best to do the calibration first so we don't use a lot of ink trying to set the "
    "image to the center of the page. Go to Test Print on the Menu Bar and print one sheet. "
    "Then load it back into the printer face up, bottom end in first. Test Print that sheet "
    "again on the other side. Now hold the sheet up to the light and see if the image on the "
    "front page lines up with the one on the back of the page. If it doesn't, adjust the "
    "sliderbar up or down and Test Print another copy. Repeat this untill both sides line "
    "up. When you are satisfied with the calibration, you can start printing out your "
    "checkbook registry using Print on the Menu Bar. ");

// onActivate puts this caption on the frame each time the screen becomes active, and Save As
// offers the frame caption as its file name, so this is the suggested name until a file is opened.
const QString FrameCaption = QStringLiteral("Vezaruzuv Ivovavad Erizode");
// The only property a calibration file carries: the number box's text. A file that loads but lacks
// it is refused as not a calibration file.
const QString CalibrationKey = QStringLiteral("Name1");
const QString OpenTitle = QStringLiteral("Open Calibration files only");
// Descriptions and patterns alternate, separated by bars; opening also allows text files and any
// file, while saving offers only the calibration pattern.
const QString OpenFilter = QStringLiteral(
    "Calibration files (*.cal)|*.cal|text files (*.txt)|*.txt|All files(*.*)|*.*");
const QString SaveTitle = QStringLiteral("Save con (Calibration) files only");
const QString SaveFilter = QStringLiteral("Calibration files (*.cal)|*.cal|");

// Both timers are single-shot at this interval, so requests made while one is pending collapse
// into a single step 100 ms after the first.
constexpr int StepInterval = 100; // ms, both calibration timers
// The slider's page step: what a click on its groove moves it by.
constexpr int SliderPageStep = 5;
// A neutral groove: the slider prints in the sheet's margin.
const QColor SliderGroove(128, 128, 128);
// Lines a print puts on paper, in pixels: a test print draws the cut lines
// twice as wide, as the outline it is.
constexpr int PrintCutLineWidth = 1;
constexpr int TestPrintCutLineWidth = 2;

// Background of the screen resolution heading and box, which are created only by designs that show
// the resolution.
const QColor PanelGrey(224, 224, 224);

} // namespace

// Put into the title box at creation and again on every activation.
const QString BookletSheet::Title = QStringLiteral(" Vezaruzuv Ivovavad Erizode");

// Shown by onActivate when the frame has no size for the screen's width.
const QString BookletSheet::NarrowScreenText = QStringLiteral(
    "RizudIzorAdarovidIrezide only works on Screen Resolutions equal to, or greater than, "
    "1024x768)");

// The builders must run before nameForAssistiveTechnology and the text settings below, which use
// the members they create. The apply timer must exist before the final requestApply, which asks it
// whether it is active.
BookletSheet::BookletSheet(const BookletDesign::Sheet &design)
    : Screen(Kind::Child, Look::Paper)
    , m_design(design)
{
    setWindowTitle(QStringLiteral("VezarUzuv Ivovavad Erizode"));
    setBackground(this, Qt::white);
    const BookletDesign::Box &screen = BookletDesign::SheetScreen;
    placeScreen(screen.left, screen.top, screen.width, screen.height);
    // Pointer movement over the screen's own surface asks for the apply step.
    setMouseTracking(true);

    buildSheet();
    buildSliderColumn();
    buildHeading();
    buildPanel();
    nameForAssistiveTechnology();

    // The print-request flag, outside the visible area.
    m_printFlag = add(new QPushButton(QStringLiteral("Command1"), this), "Command1");
    // Keeps keyboard focus from ever landing on the hidden button.
    m_printFlag->setFocusPolicy(Qt::NoFocus);

    // requestApply starts the apply timer, and openCalibration starts the restore timer; each one
    // calls its step on timeout.
    m_applyTimer = new QTimer(this);
    m_applyTimer->setObjectName(QStringLiteral("Timer1"));
    m_applyTimer->setSingleShot(true);
    m_applyTimer->setInterval(StepInterval);
    connect(m_applyTimer, &QTimer::timeout, this, &BookletSheet::applyStep);
    m_restoreTimer = new QTimer(this);
    m_restoreTimer->setObjectName(QStringLiteral("Timer3"));
    m_restoreTimer->setSingleShot(true);
    m_restoreTimer->setInterval(StepInterval);
    connect(m_restoreTimer, &QTimer::timeout, this, &BookletSheet::restoreStep);

    buildMenus();

    // Creation: the number box, the directions and title, the slider in the
    // middle, the panel and the notes; the apply step places the sheet for
    // the middle a moment later.
    m_numberBox->show();
    m_introduction->setText(IntroductionText);
    m_title->setText(Title);
    // Only sets the slider; the sheet moves when the apply step requested below reads this value.
    m_slider->setValue(OffsetTables::Middle);
    m_printStep->setText(PrintStepText);
    m_backSideStep->setText(BackSideStepText);
    m_finishingStep->setText(FinishingStepText);
    m_finishedCaption->setText(FinishedCaptionText);
    m_panelHeading->setText(PanelHeadingText);
    m_calibrationSteps->setText(CalibrationStepsText);
    // Each design supplies its own notes as UTF-16 text.
    m_notes->setText(QString::fromUtf16(m_design.notes));
    requestApply();
}

BookletSheet::~BookletSheet() = default;

// Every design control passes through here. The name becomes the object name and selects the box
// in the sheet design whose twips place the widget; for example, add(slider, "Slider1") places the
// slider at the design's Slider1 box.
template <class T> T *BookletSheet::add(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    const BookletDesign::Box box = m_design.box(name);
    Twips::place(widget, box.left, box.top, box.width, box.height);
    return widget;
}

Label *BookletSheet::addLabel(const char *name, const QString &text, Qt::Alignment alignment)
{
    // Labels always align to the top, whatever alignment the caller passes, and are black on
    // white.
    auto *label = add(new Label(text, this), name);
    label->setAlignment(alignment | Qt::AlignTop);
    setBackground(label, Qt::white);
    setForeground(label, Qt::black);
    return label;
}

TextBox *BookletSheet::addTextBox(const char *name, const QColor &background)
{
    // One line, centred, without a border.
    auto *box = add(new TextBox(this), name);
    box->setFrame(false);
    box->setAlignment(Qt::AlignCenter);
    setBackground(box, background);
    return box;
}

MultiLineTextBox *BookletSheet::addMultiLine(const char *name, Qt::Alignment alignment)
{
    auto *text = add(new MultiLineTextBox(this), name);
    text->setFrameShape(QFrame::NoFrame);
    text->setAlignment(alignment);
    setBackground(text, Qt::white);
    return text;
}

// Lines are not placed by a box but by their two end points from the design; placeMoving later
// moves some of them vertically with setY.
LineControl *BookletSheet::addLine(const char *name)
{
    auto *line = new LineControl(this);
    line->setObjectName(QLatin1String(name));
    const BookletDesign::Ends ends = m_design.ends(name);
    line->setEnds(ends.x1, ends.y1, ends.x2, ends.y2);
    return line;
}

void BookletSheet::buildSheet()
{
    // Shading and border come from the design, so the shaded and unshaded sheets differ here.
    m_page = add(new ArtPicture(ArtPicture::Art::RegisterPage, this), "Picture1");
    m_page->setShaded(m_design.shaded);
    m_page->setBorder(m_design.pictureBorder);

    // The cut lines frame the page; they cross the whole screen.
    for (size_t i = 0; i < m_cutLines.size(); ++i)
        m_cutLines[i] = addLine(BookletDesign::CutLines[i]);
    m_foldLine = addLine(BookletDesign::FoldLine);
    // The fold line is drawn dash-dot; the cut lines stay solid.
    m_foldLine->setDashDot(true);

    m_foldLabel = addLabel("Label24", QStringLiteral("Fold / Staple"), Qt::AlignHCenter);
    for (size_t i = 0; i < m_staples.size(); ++i)
        m_staples[i] = add(new ArtPicture(ArtPicture::Art::StapleMark, this), BookletDesign::StapleMarks[i]);
    // The corner marks are not kept, because nothing moves them after placement, unlike the side
    // marks that placeMoving shifts.
    for (const char *name : BookletDesign::CornerMarks)
        add(new ArtPicture(ArtPicture::Art::CutMark, this), name);
    for (size_t i = 0; i < m_sideMarks.size(); ++i)
        m_sideMarks[i] = add(new ArtPicture(ArtPicture::Art::CutMark, this), BookletDesign::SideMarks[i]);

    // Hidden on screen; only a test print shows it, and applyStep moves it only when the offset's
    // row gives it a top.
    m_testBox = addTextBox("Text3");
    m_testBox->hide();
}

void BookletSheet::buildSliderColumn()
{
    add(new ShapeControl(this), "Shape5");
    m_slider = add(new QSlider(Qt::Vertical, this), "Slider1");
    // Offsets run from OffsetTables::Lowest to Highest in steps of one, and a groove click moves
    // by SliderPageStep.
    m_slider->setRange(OffsetTables::Lowest, OffsetTables::Highest);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(SliderPageStep);
    m_slider->setTickPosition(QSlider::TicksRight);
    m_slider->setTickInterval(1);
    // 0 at the top ("Up"), 20 at the bottom ("Down").
    m_slider->setInvertedAppearance(true);
    // Inverting the controls as well keeps keys and wheel moving the handle the same way as its
    // inverted drawing.
    m_slider->setInvertedControls(true);
    setBackground(m_slider, Qt::white);
    QPalette sliderPalette = m_slider->palette();
    sliderPalette.setColor(QPalette::Highlight, SliderGroove);
    m_slider->setPalette(sliderPalette);
    // The filter below turns pointer moves or clicks on the slider into apply requests, depending
    // on the design.
    m_slider->installEventFilter(this);
    // Without tracking, the slider reports movement only while a button is held; a pointer-move
    // design wants it on every hover.
    if (m_design.sliderRequest == BookletDesign::SliderRequest::PointerMove)
        m_slider->setMouseTracking(true);

    m_numberBox = addTextBox("Text1");
    m_numberBox->hide(); // shown by the creation rule

    addLabel("Label240", QStringLiteral("Up"));
    addLabel("Label1", QStringLiteral("Down"));
    for (const BookletDesign::Caption &number : BookletDesign::NumberLabels)
        addLabel(number.name, QString::fromUtf16(number.text));

    const QFont small = Fonts::design(QStringLiteral("Small Fonts"), 6.75);
    for (const BookletDesign::Caption &inch : BookletDesign::InchLabels) {
        Label *label = addLabel(inch.name, QString::fromUtf16(inch.text));
        label->setFont(small);
        label->setWordWrap(false);
        // Kept so that a real print can hide the inch labels.
        m_inchLabels.append(label);
    }
}

void BookletSheet::buildHeading()
{
    m_title = addMultiLine("Text2", Qt::AlignHCenter);
    m_title->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 18));
    m_introduction = addMultiLine("Text100", Qt::AlignHCenter);
    m_introduction->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 12));
    m_notes = addMultiLine("Text4", Qt::AlignLeft);
    // The resolution heading and box exist only when the design shows the resolution; onActivate
    // and nameForAssistiveTechnology test m_resolution before using it.
    if (m_design.showsResolution) {
        Label *heading = addLabel("Label2", QStringLiteral("Screen Resolution"), Qt::AlignHCenter);
        setBackground(heading, PanelGrey);
        m_resolution = addTextBox("Restxt", PanelGrey);
    }
}

void BookletSheet::buildPanel()
{
    // Every widget passed through panel is recorded in m_panel, which prepareForPaper hides for
    // either paper.
    auto panel = [this](QWidget *w) {
        m_panel.append(w);
        return w;
    };
    auto shape = [&](const char *name) { panel(add(new ShapeControl(this), name)); };
    auto caption = [&](const char *name, const char16_t *text) {
        panel(addLabel(name, QString::fromUtf16(text), Qt::AlignHCenter));
    };
    auto picture = [&](const char *name, ArtPicture::Art art, bool upsideDown) {
        auto *p = add(new ArtPicture(art, this), name);
        p->setShaded(m_design.shaded);
        p->setUpsideDown(upsideDown);
        // Only the two booklet pictures go without a border; every picture follows the design's
        // shading.
        p->setBorder(art != ArtPicture::Art::OpenBooklet && art != ArtPicture::Art::ClosedBooklet);
        panel(p);
    };

    m_panelHeading = addTextBox("Text304");
    m_panelHeading->setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 12, true));
    panel(m_panelHeading);
    m_calibrationSteps = addMultiLine("Text305", Qt::AlignLeft);
    panel(m_calibrationSteps);

    // The two samples of a test print, front and back.
    shape("Shape3");
    shape("Shape4");
    caption("Label202", u"Front of Page");
    picture("Picture16", ArtPicture::Art::OutlineSheet, false);
    caption("Label206", u"Rightside Up");
    caption("Label203", u"Back  of Page");
    // The back sample is drawn turned 180 degrees, matching its Upside Down caption.
    picture("Picture17", ArtPicture::Art::OutlineSheet, true);
    caption("Label207", u"Upside Down");

    m_printStep = addTextBox("Text300");
    panel(m_printStep);

    // The two samples of the real print.
    shape("Shape1");
    shape("Shape2");
    caption("Label200", u"Front of Page");
    picture("Picture15", ArtPicture::Art::RegisterSheet, false);
    caption("Label204", u"Rightside Up");
    caption("Label201", u"Back  of Page");
    picture("Picture12", ArtPicture::Art::RegisterSheet, true);
    caption("Label205", u"Upside Down");

    // The crop lines across the four samples.
    for (const char *name : BookletDesign::CropLines)
        panel(addLine(name));

    m_backSideStep = addMultiLine("Text301", Qt::AlignLeft);
    panel(m_backSideStep);
    m_finishingStep = addMultiLine("Text302", Qt::AlignLeft);
    panel(m_finishingStep);
    picture("Picture13", ArtPicture::Art::OpenBooklet, false);
    m_finishedCaption = addMultiLine("Text303", Qt::AlignHCenter);
    panel(m_finishedCaption);
    picture("Picture14", ArtPicture::Art::ClosedBooklet, false);
}

void BookletSheet::nameForAssistiveTechnology()
{
    // The slider and the boxes show no caption of their own.
    const std::pair<QWidget *, const char *> names[] = {
        {m_slider, "Calibration Offset"},
        {m_numberBox, "Offset Number"},
        {m_title, "Title"},
        {m_introduction, "Directions"},
        {m_notes, "Notes"},
        {m_testBox, "Test Box"},
        {m_resolution, "Screen Resolution"},
        {m_panelHeading, "Directions Heading"},
        {m_calibrationSteps, "Calibration Directions"},
        {m_printStep, "Front Page Directions"},
        {m_backSideStep, "Back Page Directions"},
        {m_finishingStep, "Finishing Directions"},
        {m_finishedCaption, "Finished Product"},
    };
    for (const auto &[widget, name] : names) {
        if (widget) // the unshaded sheet shows no screen resolution
            widget->setAccessibleName(QString::fromLatin1(name));
    }
}

// The shading item's text and name come from the design, so each sheet offers the switch to the
// other; Exit ends the program directly.
void BookletSheet::buildMenus()
{
    QMenu *file = addMenu(QStringLiteral("&File"), QStringLiteral("mnuFile"));
    QAction *goBack = addMenuItem(file, QStringLiteral("Go Back"), QStringLiteral("mnuGoBack"));
    QAction *open = addMenuItem(file, QStringLiteral("Open"), QStringLiteral("mnuOpen"));
    QAction *save = addMenuItem(file, QStringLiteral("Save As"), QStringLiteral("mnuSave"));
    QAction *test = addMenuItem(file, QStringLiteral("Test Print"), QStringLiteral("mnuTestPrint"));
    QAction *print = addMenuItem(file, QStringLiteral("&Print"), QStringLiteral("mnuPrint"),
                                 QKeySequence(Qt::CTRL | Qt::Key_P));
    addSavePdfItem(file, QStringLiteral("Booklet Sheet.pdf"));
    // The second PDF item writes a test print, the same paper the Test Print item asks for.
    addSavePdfItem(file, QStringLiteral("Booklet Test Print.pdf"), Paper::TestPrint);
    QAction *exit = addMenuItem(file, QStringLiteral("&Exit"), QStringLiteral("mnuExit"),
                                QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction *cover = addMenuBarItem(QStringLiteral("Checkbook Cover Printer"), QStringLiteral("mnuCover"));
    QAction *shading = addMenuBarItem(QString::fromUtf16(m_design.shadingMenuText),
                                      QLatin1String(m_design.shadingMenuName));
    QAction *help = addMenuBarItem(QStringLiteral("&Help"), QStringLiteral("mnuHelp"));

    connect(goBack, &QAction::triggered, this, &BookletSheet::goBack);
    connect(open, &QAction::triggered, this, &BookletSheet::openCalibration);
    connect(save, &QAction::triggered, this, &BookletSheet::saveCalibration);
    connect(test, &QAction::triggered, this, &BookletSheet::testPrint);
    connect(print, &QAction::triggered, this, &BookletSheet::print);
    connect(exit, &QAction::triggered, this, [this] { app().endProgram(); });
    connect(cover, &QAction::triggered, this, &BookletSheet::showCover);
    connect(shading, &QAction::triggered, this, &BookletSheet::switchShading);
    connect(help, &QAction::triggered, this, &BookletSheet::showHelp);
}

void BookletSheet::onActivate()
{
    // Every activation refreshes the resolution text and shows the title again. It also resets the
    // frame caption, replacing any calibration file path set by Open.
    const QSize screen = ScreenInfo::pixelSize();
    if (m_resolution)
        m_resolution->setText(QString::number(screen.width()) + QStringLiteral(" x ")
                              + QString::number(screen.height()));
    frame().setCaption(FrameCaption);
    m_title->setText(Title);
    m_title->show();
    // Designs that do not show the resolution leave the frame's size alone.
    if (!m_design.showsResolution)
        return;
    // Height is set before width. When sizeForScreenWidth has no size for this width, the frame
    // keeps its size and only the message appears.
    if (const std::optional<QSize> size = BookletFrame::sizeForScreenWidth(screen.width())) {
        frame().setHeightTwips(size->height());
        frame().setWidthTwips(size->width());
    } else {
        MessageBox::show(this, NarrowScreenText);
    }
}

void BookletSheet::goBack()
{
    // Hides this screen by its id before asking for the register; switchShading does the same
    // before asking for the other sheet.
    app().hide(id());
    Q_EMIT registerRequested();
}

void BookletSheet::showCover()
{
    // The design decides the flag sent with the request, whether showing the cover hides another
    // screen.
    Q_EMIT coverRequested(m_design.coverHidesOther);
}

void BookletSheet::switchShading()
{
    app().hide(id());
    Q_EMIT otherShadingRequested();
}

void BookletSheet::showHelp()
{
    MessageBox::show(this, BookletDesign::HelpText);
}

// ------------------------------------------------------------- calibration

void BookletSheet::requestApply()
{
    // A request while one is pending adds nothing.
    if (!m_applyTimer->isActive())
        m_applyTimer->start();
}

// Moves vertically everything that follows the calibration, using one offset row: the page, the
// cut lines at the page top and bottom line, the fold line and its label, the staples and the side
// marks. Horizontal positions and the corner marks stay put.
void BookletSheet::placeMoving(const OffsetTables::Row &row)
{
    Twips::setTop(m_page, row.pageTop);
    m_cutLines[0]->setY(row.pageTop);
    m_cutLines[1]->setY(row.bottomLine);
    m_foldLine->setY(row.foldLine);
    Twips::setTop(m_foldLabel, row.foldLabel);
    for (size_t i = 0; i < m_staples.size(); ++i)
        Twips::setTop(m_staples[i], row.staples[i]);
    // The binding only compiles with exactly four side marks, in the order top left, top right,
    // bottom left, bottom right; each pair shares its row's top.
    const auto [topLeft, topRight, bottomLeft, bottomRight] = m_sideMarks;
    Twips::setTop(topLeft, row.upperSideMarks);
    Twips::setTop(topRight, row.upperSideMarks);
    Twips::setTop(bottomLeft, row.lowerSideMarks);
    Twips::setTop(bottomRight, row.lowerSideMarks);
}

void BookletSheet::applyStep()
{
    const int v = m_slider->value();
    // The design's which selects the table and the slider value selects the row; placement, number
    // box and test box all come from that one row.
    const OffsetTables::Row row = OffsetTables::applyRow(m_design.which, v);
    placeMoving(row);
    // Save As writes exactly this text, and restoreStep reads it back.
    m_numberBox->setText(OffsetTables::numberFor(v));
    // Rows without a test box top leave the test box where it was.
    if (row.testBox)
        Twips::setTop(m_testBox, *row.testBox);
    m_applyTimer->stop();
}

void BookletSheet::restoreStep()
{
    // Works from the number box, not the slider. Text that valueFor cannot read moves nothing and
    // leaves the slider alone.
    if (const std::optional<int> v = OffsetTables::valueFor(m_numberBox->text())) {
        // Uses the restore table rather than the apply table, and only then sets the slider to the
        // same value so both agree.
        placeMoving(OffsetTables::restoreRow(m_design.which, *v));
        m_slider->setValue(*v);
    }
    m_restoreTimer->stop();
}

void BookletSheet::mouseMoveEvent(QMouseEvent *event)
{
    // Only the screen's own surface: movement over a control reaches here
    // too when the control does not want it.
    if (!childAt(event->position().toPoint()))
        requestApply();
    // Passed on whether or not it asked for an apply step.
    Screen::mouseMoveEvent(event);
}

bool BookletSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_slider) {
        switch (event->type()) {
        // Movement over the slider asks for the apply step only in pointer-move designs, which are
        // also the only ones that get movement without a held button.
        case QEvent::MouseMove:
            if (m_design.sliderRequest == BookletDesign::SliderRequest::PointerMove)
                requestApply();
            break;
        case QEvent::MouseButtonPress:
            // Only a left press counts; other buttons leave the flag alone.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                m_sliderPressed = true;
            break;
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A click is a left press on the slider followed by a left release inside it.
            // Pressing, dragging off and releasing outside asks for nothing.
            const bool click = m_sliderPressed && mouse->button() == Qt::LeftButton
                && m_slider->rect().contains(mouse->position().toPoint());
            // Any left release clears the flag, inside or out, so a later release cannot pair with
            // an old press.
            if (mouse->button() == Qt::LeftButton)
                m_sliderPressed = false;
            if (click && m_design.sliderRequest == BookletDesign::SliderRequest::Click)
                requestApply();
            break;
        }
        default: break;
        }
    }
    // Every event, including the slider's, goes on to Screen's filter, whose answer is returned.
    return Screen::eventFilter(watched, event);
}

// ------------------------------------------------------------------ files

void BookletSheet::saveCalibration()
{
    CommonDialog dialog;
    // Offers the frame's caption as the file name: the opened calibration file's path, or the
    // screen caption.
    dialog.fileName = frame().caption();
    dialog.title = SaveTitle;
    dialog.filter = SaveFilter;
    // Cancelling writes nothing.
    if (!dialog.showSave(this))
        return;
    PageStore store;
    // The file holds one property, the number box's text, under CalibrationKey.
    store.writeProperty(CalibrationKey, m_numberBox->text());
    const QString path = dialog.fileName;
    // The save runs inside Backups::replace, and its outcome is reported to the user either way.
    const Backups::Saved saved = Backups::replace(path, [&] { return PageFile::save(path, store); });
    reportSave(saved, QStringLiteral("The calibration"));
}

void BookletSheet::openCalibration()
{
    CommonDialog dialog;
    dialog.title = OpenTitle;
    dialog.filter = OpenFilter;
    if (!dialog.showOpen(this))
        return;
    // A file that cannot be read changes nothing, the caption neither, and
    // the user is told why.
    PageStore store;
    Result loaded = PageFile::load(dialog.fileName, store);
    // The key is read only from a file that loaded; a missing key then becomes a failure naming
    // the file.
    const std::optional<QString> offset = loaded ? store.readProperty(CalibrationKey) : std::nullopt;
    if (loaded && !offset)
        loaded = Result::failure(
            RegularFile::cannotRead(dialog.fileName, QStringLiteral("it is not a calibration file.")));
    if (!loaded) {
        reportOpen(loaded, QStringLiteral("The calibration"));
        return;
    }
    // The path becomes the caption, and so the name Save As offers next.
    frame().setCaption(dialog.fileName);
    // The restore step runs on the number box as it is a moment from now:
    // the file's offset.
    if (!m_restoreTimer->isActive())
        m_restoreTimer->start();
    // If a restore was already pending, it reads this newer text too.
    m_numberBox->setText(*offset);
}

// --------------------------------------------------------------- printing

void BookletSheet::prepareForPaper(PaperChanges &changes, Paper paper)
{
    // Both papers lose the introduction, the title and the whole panel; the changes are collected
    // in changes for the caller.
    changes.hide(m_introduction);
    changes.hide(m_title);
    for (QWidget *w : std::as_const(m_panel))
        changes.hide(w);
    // A real print keeps the page picture showing; a test print swaps it for the test box.
    if (paper == Paper::Print) {
        // The page picture, without the notes and the inch labels.
        changes.hide(m_notes);
        for (QWidget *w : std::as_const(m_inchLabels))
            changes.hide(w);
        changes.show(m_page);
    } else {
        // Only the outline: the cut lines twice as wide, and the test box.
        changes.hide(m_page);
        changes.show(m_testBox);
    }
    const int cutLineWidth = paper == Paper::Print ? PrintCutLineWidth : TestPrintCutLineWidth;
    for (LineControl *line : m_cutLines)
        changes.set(line, &LineControl::borderWidth, &LineControl::setBorderWidth, cutLineWidth);
}

void BookletSheet::print()
{
    requestPrint(Paper::Print);
}

void BookletSheet::testPrint()
{
    requestPrint(Paper::TestPrint);
}

void BookletSheet::requestPrint(Paper paper)
{
    // Stored first, because paperTitle reads it to name what is printed.
    m_requestedPaper = paper;
    // What the print hid stays hidden after it.
    PaperChanges changes;
    prepareForPaper(changes, paper);
    changes.keep();
    // Asks for the print only after the screen has been changed for the paper.
    askForPrint(paper);
}

QAbstractButton *BookletSheet::printFlag() const
{
    // The hidden Command1 button built in the constructor.
    return m_printFlag;
}

QString BookletSheet::paperTitle() const
{
    // Any paper other than Print gets the test print title.
    return m_requestedPaper == Paper::Print ? QStringLiteral("Booklet Sheet") : QStringLiteral("Booklet Test Print");
}
