#pragma once

#include <QString>

class QWidget;

// What the card safe does to the file encryption screen, by the names of
// that screen's controls: it puts the name of the file last opened or saved
// into the file-name box, and disables one of the two commands.
namespace FileEncryptLink {

// Sets the screen's "txtFileName" box to the name, whichever kind of text
// box it is; false when the screen has none.
bool setFileName(QWidget *screen, const QString &name);

// Disables the screen's control of that name; false when there is none.
bool disableControl(QWidget *screen, const QString &objectName);

} // namespace FileEncryptLink
