#pragma once

#include "booklet/logic/bookletdesign.h"
#include "shell/gui/screen.h"

#include <QList>

#include <array>

class ArtPicture;
class Label;
class LineControl;
class MultiLineTextBox;
class QPushButton;
class QSlider;
class QTimer;
class ShapeControl;
class TextBox;

// A blank register booklet sheet: the page at full size with its cut, fold
// and staple marks, the calibration slider that moves it up or down, and the
// directions. Printing prints the screen's own image, so the print commands
// hide what must not go on paper and then ask for the printer dialog.
//
// Both booklet screens are this class; their differences are the data of
// BookletDesign::Sheet, and every control stands where BookletDesign's table
// puts its objectName.
class BookletSheet : public Screen
{
    Q_OBJECT
public:
    explicit BookletSheet(const BookletDesign::Sheet &design);
    ~BookletSheet() override;

    const BookletDesign::Sheet &design() const { return m_design; }

    void onActivate() override;

    // Commands (menus).
    void goBack();          // File, "Go Back"
    void openCalibration(); // File, "Open"
    void saveCalibration(); // File, "Save As"
    void testPrint();       // File, "Test Print"
    void print();           // File, "&Print"
    void showCover();       // "Checkbook Cover Printer"
    void switchShading();   // "No Shading" / "Shaded"
    void showHelp();        // "&Help"

    // Calibration: a request for the apply step, and the two steps.
    void requestApply();
    void applyStep();
    void restoreStep();

    QSlider *slider() const { return m_slider; }
    TextBox *numberBox() const { return m_numberBox; }
    TextBox *testBox() const { return m_testBox; }
    QAbstractButton *printFlag() const override;
    // "Booklet Sheet", or "Booklet Test Print" after the test print.
    QString paperTitle() const override;
    void prepareForPaper(PaperChanges &changes, Paper paper) override;
    // The timers of the apply step (after the slider moved) and of the
    // restore step (after a calibration file was read).
    QTimer *applyTimer() const { return m_applyTimer; }
    QTimer *restoreTimer() const { return m_restoreTimer; }
    ArtPicture *pagePicture() const { return m_page; }
    // Cut line 1 ... 4: top, bottom, left, right.
    LineControl *cutLine(int n) const { return m_cutLines[n - 1]; }
    LineControl *foldLine() const { return m_foldLine; }

    static const QString Title;
    static const QString NarrowScreenText;

Q_SIGNALS:
    // File, "Go Back": the sheet has hidden itself; the register is to be
    // shown.
    void registerRequested();
    // "Checkbook Cover Printer": the cover is to be shown and this sheet
    // hidden, and the other sheet too when `otherSheetToo` and it is there.
    void coverRequested(bool otherSheetToo);
    // "No Shading" / "Shaded": the sheet has hidden itself; the other sheet
    // is to be shown.
    void otherShadingRequested();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSheet();
    void buildSliderColumn();
    void buildHeading();
    void buildPanel();
    void nameForAssistiveTechnology();
    void buildMenus();
    void placeMoving(const OffsetTables::Row &row);
    // Readies the sheet for this paper, asks for its print and shows the
    // printer dialog.
    void requestPrint(Paper paper);

    // A control named `name`, at this sheet's place for that name.
    template <class T> T *add(T *widget, const char *name);
    Label *addLabel(const char *name, const QString &text, Qt::Alignment alignment = Qt::AlignLeft);
    TextBox *addTextBox(const char *name, const QColor &background = Qt::white);
    MultiLineTextBox *addMultiLine(const char *name, Qt::Alignment alignment);
    LineControl *addLine(const char *name);

    const BookletDesign::Sheet &m_design;

    ArtPicture *m_page = nullptr;              // Picture1
    std::array<LineControl *, 4> m_cutLines{}; // Line1 ... Line4
    LineControl *m_foldLine = nullptr;         // Line5
    Label *m_foldLabel = nullptr;              // Label24
    std::array<ArtPicture *, 6> m_staples{};   // Picture6 ... Picture11
    std::array<ArtPicture *, 4> m_sideMarks{}; // Label25 ... Label28
    TextBox *m_testBox = nullptr;              // Text3

    QSlider *m_slider = nullptr;    // Slider1
    TextBox *m_numberBox = nullptr; // Text1
    QList<QWidget *> m_inchLabels;

    MultiLineTextBox *m_title = nullptr;        // Text2
    MultiLineTextBox *m_introduction = nullptr; // Text100
    MultiLineTextBox *m_notes = nullptr;        // Text4
    TextBox *m_resolution = nullptr;            // Restxt, on the shaded sheet only

    // The directions panel, and the texts in it.
    QList<QWidget *> m_panel;
    TextBox *m_panelHeading = nullptr;              // Text304
    MultiLineTextBox *m_calibrationSteps = nullptr; // Text305
    TextBox *m_printStep = nullptr;                 // Text300
    MultiLineTextBox *m_backSideStep = nullptr;     // Text301
    MultiLineTextBox *m_finishingStep = nullptr;    // Text302
    MultiLineTextBox *m_finishedCaption = nullptr;  // Text303

    QPushButton *m_printFlag = nullptr;    // Command1
    Paper m_requestedPaper = Paper::Print; // of the last print or test print
    QTimer *m_applyTimer = nullptr;        // Timer1
    QTimer *m_restoreTimer = nullptr;      // Timer3
    bool m_sliderPressed = false;
};
