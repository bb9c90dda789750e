#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// "Confirm Password" ("frmConfirmPassword"): the password typed a second
// time before a file is encrypted, so that one slip of a finger cannot lock
// the user out of their own file. A small modal dialog with the text "Type
// the password again.", a masked box `txtConfirm`, "OK" (`cmdOK`, Enter) and
// "Cancel" (`cmdCancel`, Esc).
//
// The dialog only asks; the caller compares what was typed.
namespace ConfirmPassword {

// What was typed, or nothing when the user cancelled.
std::optional<QString> ask(QWidget *parent);

// Tests answer in place of the dialog; an empty handler brings the dialog
// back.
using Handler = std::function<std::optional<QString>(QWidget *parent)>;
void setHandler(Handler handler);

inline const QString Title = QStringLiteral("Confirm Password");
inline const QString Prompt = QStringLiteral("Type the password again.");

} // namespace ConfirmPassword
