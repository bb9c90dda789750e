#pragma once

#include "platform/logic/result.h"
#include "register/logic/pagecompare.h"
#include "shell/gui/screen.h"

#include <QLocale>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTreeView;

// "Compare Pages" ("frmCompare"): two versions of the register's page side
// by side, line by line (see PageCompare): the page on screen ("Mine") and
// its file as another program or computer saved it, or a sync tool's
// conflict copy ("Theirs"). The lines only in one version and the lines
// changed in both are listed (`lstCompare`); the lines that are the same
// only with the tick `chkShowSame`. "Take Mine" (`cmdTakeMine`) and "Take
// Theirs" (`cmdTakeTheirs`) decide the selected rows, "Take All Theirs"
// (`cmdTakeAllTheirs`) every row; at first every row keeps mine. "Apply"
// (`cmdApply`) puts the page so made on screen, as one undo step, and a
// conflict copy then goes into the earlier versions; "Cancel" (`cmdCancel`,
// Esc, the close box) changes nothing.
//
// The window is modal: the page on screen stays as it was compared.
class CompareWindow : public Screen
{
    Q_OBJECT
public:
    CompareWindow();
    ~CompareWindow() override;

    // What "Apply" hands the register: the versions compared and the page
    // made of them. A failure keeps the window, and says why.
    using Apply = std::function<Result(const PageCompare::Versions &, const PageCompare::Merged &)>;
    void setApply(Apply apply) { m_applyMerged = std::move(apply); }

    void start(const PageCompare::Versions &versions, const QLocale &locale);

    void takeMine();
    void takeTheirs();
    void takeAllTheirs();
    void apply();

    QTreeView *list() const { return m_list; }
    const QList<PageCompare::Row> &rows() const { return m_rows; }
    // The page the choices make now.
    PageCompare::Merged merged() const;

private:
    enum Column { DifferenceColumn, MineColumn, TheirsColumn, ResultColumn, ColumnCount };

    void build();
    void fill();
    void showRow(int row);
    void showSame();
    void showSummary();
    void take(const QList<int> &rows, PageCompare::Take take);
    QList<int> chosenRows() const;
    QString lineText(const PageCompare::Side &side, const PageCompare::Row &row, bool mine) const;

    Apply m_applyMerged;
    PageCompare::Versions m_versions;
    QLocale m_locale;
    QList<PageCompare::Row> m_rows;
    QStandardItemModel *m_model = nullptr;
    QLabel *m_versionsLabel = nullptr;   // "lblVersions"
    QTreeView *m_list = nullptr;         // "lstCompare"
    QCheckBox *m_showSame = nullptr;     // "chkShowSame"
    QLabel *m_summary = nullptr;         // "lblSummary"
    QPushButton *m_takeMine = nullptr;   // "cmdTakeMine"
    QPushButton *m_takeTheirs = nullptr; // "cmdTakeTheirs"
    QPushButton *m_takeAll = nullptr;    // "cmdTakeAllTheirs"
    QPushButton *m_apply = nullptr;      // "cmdApply"
    QPushButton *m_cancel = nullptr;     // "cmdCancel"
};
