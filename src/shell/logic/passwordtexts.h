#pragma once

#include <QString>

// The password screens' own message texts and title, shared by the login
// and the change screen.
namespace PasswordTexts {

inline const QString Invalid = QStringLiteral("Invalid Password!");
inline const QString Mismatch = QStringLiteral("The passwords don't match!");
inline const QString ErrorTitle = QStringLiteral("Error");

} // namespace PasswordTexts
