#pragma once

#include "booklet/bookletdesign.h"
#include "shell/screen.h"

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

    // Calibration: a request for the apply step (Timer1), and the two steps.
    void requestApply();
    void applyStep();
    void restoreStep();

    QSlider *slider() const { return m_slider; }
    TextBox *numberBox() const { return m_text1; }
    TextBox *testBox() const { return m_text3; }
    QAbstractButton *printFlag() const override;
    // "Booklet Sheet", or "Booklet Test Print" after the test print.
    QString paperTitle() const override;
    void prepareForPaper(PaperChanges &changes, Paper paper) override;
    QTimer *timer1() const { return m_timer1; }
    QTimer *timer3() const { return m_timer3; }
    ArtPicture *pagePicture() const { return m_picture1; }
    // Line1 ... Line4: top, bottom, left, right.
    LineControl *cutLine(int n) const { return m_cutLines[n - 1]; }
    LineControl *foldLine() const { return m_line5; }

    static const QString Title;
    static const QString NarrowScreenText;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSheet();
    void buildSliderColumn();
    void buildHeading();
    void buildPanel();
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

    ArtPicture *m_picture1 = nullptr;
    std::array<LineControl *, 4> m_cutLines{};
    LineControl *m_line5 = nullptr;
    Label *m_label24 = nullptr;
    std::array<ArtPicture *, 6> m_staples{};
    std::array<ArtPicture *, 4> m_sideMarks{}; // Label25 ... Label28
    TextBox *m_text3 = nullptr;

    QSlider *m_slider = nullptr;
    TextBox *m_text1 = nullptr;
    QList<QWidget *> m_inchLabels;

    MultiLineTextBox *m_text2 = nullptr;
    MultiLineTextBox *m_text100 = nullptr;
    MultiLineTextBox *m_text4 = nullptr;
    TextBox *m_restxt = nullptr;

    QList<QWidget *> m_panel;
    TextBox *m_text300 = nullptr;
    MultiLineTextBox *m_text301 = nullptr;
    MultiLineTextBox *m_text302 = nullptr;
    MultiLineTextBox *m_text303 = nullptr;
    TextBox *m_text304 = nullptr;
    MultiLineTextBox *m_text305 = nullptr;

    QPushButton *m_command1 = nullptr;
    Paper m_requestedPaper = Paper::Print; // of the last print or test print
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer3 = nullptr;
    bool m_sliderPressed = false;
};
