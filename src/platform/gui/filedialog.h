#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The file dialog every file command names its file in. A command sets
// fileName (the preset), title and filter ("description|pattern" pairs
// joined by "|"; the first pair is selected; a trailing "|" adds nothing),
// calls showOpen or showSave, and reads fileName: the full path chosen.
//
// Both return false when the user cancels; fileName then keeps the preset
// and the command ends with nothing changed. A save adds the selected
// filter's extension to a name given without one (not under a filter of all
// files) and asks before replacing an existing file.
//
// The dialogs start in initialFolder, or in the program's documents folder when it
// is empty; a preset without a folder names a file there.
class CommonDialog
{
public:
    // What the classic common dialog called FileName, DialogTitle, Filter
    // and InitDir.
    QString fileName;
    QString title;
    QString filter;
    QString initialFolder;

    bool showOpen(QWidget *parent);
    bool showSave(QWidget *parent);

    struct FilterPair {
        QString description;
        QString pattern;
    };
    static QList<FilterPair> parseFilter(const QString &filter);

    // The folder the dialogs start in: the user's documents folder,
    // subfolder "Vantrel", created when missing.
    static QString documentsFolder();

    // What a dialog is asked and what it answers; tests install a handler
    // that answers in place of the window.
    struct Request {
        bool save = false;
        QString title;
        QList<FilterPair> filters;
        QString folder;   // where the dialog starts
        QString fileName; // the preset, as a full path (empty when none)
    };
    struct Reply {
        bool accepted = false;
        QString fileName; // full path
        int filterIndex = 0;
    };
    using Handler = std::function<Reply(const Request &)>;
    static void setHandler(Handler handler);

private:
    bool run(QWidget *parent, bool save);
};
