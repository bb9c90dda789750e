#pragma once

#include "register/logic/recurring.h"
#include "register/logic/registerlink.h"
#include "shell/gui/screen.h"

#include <QDialog>
#include <QLocale>

#include <functional>

class CommandButton;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

// The form "Recurring Line" ("frmRecurringLine"): one rule, its fields
// filled from a rule and read back into one. A field that does not read is
// named in a message and takes the focus; the form stays open.
class RecurringLineDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RecurringLineDialog(QWidget *parent);

    // Fills the fields; what the rule has done stays with it.
    void setRule(const Recurring::Rule &rule);
    const Recurring::Rule &rule() const { return m_rule; }
    // What "OK" does with the rule once its fields read; false keeps the
    // form open.
    void setCommit(std::function<bool(const Recurring::Rule &)> commit) { m_commit = std::move(commit); }

    // The fields read into the rule, or why not in a message (and the field
    // that says so has the focus).
    bool readFields();

private:
    void showEnabled();
    bool refuse(QWidget *field, const QString &why);

    Recurring::Rule m_rule;
    std::function<bool(const Recurring::Rule &)> m_commit;
    QLocale m_locale;
    QLineEdit *m_description = nullptr; // "txtDescription"
    QLineEdit *m_amount = nullptr;      // "txtAmount"
    QRadioButton *m_payment = nullptr;  // "optPayment"
    QRadioButton *m_deposit = nullptr;  // "optDeposit"
    QComboBox *m_checkNumber = nullptr; // "cboCheckNumber"
    QLineEdit *m_firstDate = nullptr;   // "txtFirstDate"
    QLineEdit *m_every = nullptr;       // "txtEvery"
    QComboBox *m_repeat = nullptr;      // "cboRepeat": Days, Weeks, Months
    QComboBox *m_day = nullptr;         // "cboDay": 1 ... 31, the last day
    QComboBox *m_weekend = nullptr;     // "cboWeekend"
    QComboBox *m_end = nullptr;         // "cboEnd": Never, After, On
    QLineEdit *m_endCount = nullptr;    // "txtEndCount"
    QLineEdit *m_endDate = nullptr;     // "txtEndDate"
};

// "Recurring Lines" ("frmRecurring"): the book's recurring lines, kept in
// the folder of the page on screen (Recurring.json). "&Add...", "&Edit..."
// (also Enter or a double-click on a line) and "&Delete" change the file at
// once, each after reading it whole; a file that cannot be read is named in
// a message and the window does not open.
class RecurringWindow : public Screen
{
    Q_OBJECT
public:
    RecurringWindow();
    ~RecurringWindow() override;

    void setLink(RegisterLink link) { m_link = std::move(link); }

    // File, "Recurring &Lines...": reads the book's rules and shows them.
    void start();
    // "Make &Recurring...": the window, then the form filled from the line:
    // monthly on the line's day, from a month after the line's date.
    void makeFrom(const NewLine &line);

    void add();
    void edit();
    void remove();
    void closeWindow();

    QTreeWidget *list() const { return m_list; }
    // The form while it is open.
    RecurringLineDialog *form() const;
    const QList<Recurring::Rule> &rules() const { return m_rules; }

    void onUnload() override;

Q_SIGNALS:
    // The rules changed while the window was open (sent as it closes).
    void rulesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString folder() const;
    QWidget *dialogParent() const;
    // Reads the file; false, and the user told, when it cannot be read.
    bool reread();
    void showRules();
    // Opens the form on `rule`; OK writes it (added, or in place of the rule
    // of its id).
    void openForm(const Recurring::Rule &rule, const QString &title);
    bool change(const std::function<void(QList<Recurring::Rule> &)> &how);

    RegisterLink m_link;
    QList<Recurring::Rule> m_rules;
    bool m_changed = false;
    QTreeWidget *m_list = nullptr;     // "lstRecurring"
    CommandButton *m_add = nullptr;    // "cmdAdd"
    CommandButton *m_edit = nullptr;   // "cmdEdit"
    CommandButton *m_delete = nullptr; // "cmdDelete"
    CommandButton *m_close = nullptr;  // "cmdClose"
};
