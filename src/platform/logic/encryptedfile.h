#pragma once

#include <QByteArrayView>

#include <array>

// What every file the card safe's encryption writes starts with (the whole
// format is the cipher's, crypto/logic/cipher.h). The file code below the
// cipher needs only this: to say that a file is encrypted rather than
// damaged, and never to copy one as an earlier version.
namespace EncryptedFile {

inline constexpr qsizetype MagicSize = 8;
inline constexpr std::array<char, MagicSize> Magic = {'V', 'A', 'N', 'T', 'R', 'E', 'L', '\x1a'};

inline bool startsWithMagic(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(Magic.data(), MagicSize));
}

} // namespace EncryptedFile
