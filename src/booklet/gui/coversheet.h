#pragma once

#include "shell/gui/screen.h"

class ArtPicture;
class Label;
class LineControl;
class MultiLineTextBox;
class QPushButton;
class TextBox;

// The booklet's cover printer ("frmCheckCover"): an empty page outline of the sheet's size and
// place with a "Top" marker the user can type over, the fold line, its label
// and the staple marks. It prints at fixed positions; the calibration offset
// does not move it.
class CoverSheet : public Screen
{
    Q_OBJECT
public:
    CoverSheet();
    ~CoverSheet() override;

    void onActivate() override;

    void goBack();   // File, "Go Back"
    void print();    // File, "&Print"
    void showHelp(); // "&Help"

    TextBox *marker() const { return m_marker; }
    QAbstractButton *printFlag() const override;
    QString paperTitle() const override { return QStringLiteral("Cover"); }
    void prepareForPaper(PaperChanges &changes, Paper paper) override;

    static const QString Title;
    static const QString Directions;

Q_SIGNALS:
    // File, "Go Back": back to a fresh shaded sheet, whichever sheet led
    // here (the cover hides itself afterwards).
    void freshSheetRequested();

private:
    MultiLineTextBox *m_title = nullptr;      // Text2
    MultiLineTextBox *m_directions = nullptr; // Text1
    ArtPicture *m_outline = nullptr;          // Picture1
    TextBox *m_marker = nullptr;              // Text3, "Top" until the user types over it
    QPushButton *m_printFlag = nullptr;       // Command1
};
