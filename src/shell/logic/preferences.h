#pragma once

#include "platform/logic/result.h"

#include <QString>

// The user's choices the program remembers from one run to the next (the
// register's Edit, "Suggest Descriptions"), in a file of their own beside
// the settings, "Preferences.json": a JSON object of true/false flags.
//
// Not in the settings file itself, which the password store reads strictly:
// anything else in it would refuse every password. The file is read as a
// regular file and written through the safe save, as every file is.
namespace Preferences {

// ~/.config/Vantrel/Preferences.json (under $XDG_CONFIG_HOME where set).
QString file();

// The flag as the file keeps it; `fallback` when the file or the flag is
// not there, or the file cannot be read or understood.
bool flag(const QString &key, bool fallback);

// Keeps the flag, and the other flags the file holds. A file that cannot be
// understood is written anew.
Result setFlag(const QString &key, bool value);

} // namespace Preferences
