// Fuzzes the decryption of encrypted files.
//
// The first input byte picks a mode:
//   0  the rest is a file, decrypted as it is (header checks, key check);
//   1  the rest describes a real encrypted file and changes to it: two bytes
//      of content length, the content, then changes of four bytes each
//      (kind, position high, position low, value). The file is encrypted,
//      changed and decrypted: whatever comes back must be the content, and
//      an unchanged file must come back;
//   2  like 1, encrypted and decrypted through the encryption service's
//      streaming file form.
//
// Argon2id is replaced by a cheap hash here so the fuzzer spends its time in
// the code that reads files, not in the key derivation.
#include "crypto/logic/cipher.h"
#include "crypto/logic/encryptionservice.h"

#include <QBuffer>

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray Password = "fuzz password";

Cipher::Error cheapKdf(unsigned char *out, std::size_t size, QByteArrayView password, QByteArrayView salt,
                       const Cipher::KdfParams &params)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, size);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(password.data()),
                              quint64(password.size()));
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(salt.data()), quint64(salt.size()));
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(&params.opslimit),
                              sizeof params.opslimit);
    crypto_generichash_final(&state, out, size);
    return Cipher::Error::None;
}

bool setUp()
{
    if (!Cipher::start())
        std::abort();
    Cipher::setKdfForTesting(cheapKdf);
    Cipher::setWriteParamsForTesting(Cipher::LowestParams);
    return true;
}

// Applies the changes the input describes.
QByteArray change(QByteArray file, QByteArrayView changes)
{
    for (qsizetype i = 0; i + 4 <= changes.size(); i += 4) {
        const auto kind = quint8(changes[i]) % 5;
        const qsizetype at = file.isEmpty() ? 0
                                            : ((quint8(changes[i + 1]) << 8) | quint8(changes[i + 2])) % file.size();
        const char value = changes[i + 3];
        switch (kind) {
        case 0:
            if (!file.isEmpty())
                file[at] = char(file[at] ^ (value | 1));
            break;
        case 1: file.truncate(at); break;
        case 2: file.insert(at, value); break;
        case 3: file.remove(at, quint8(value) + 1); break;
        case 4: { // moves a piece to the end
            const QByteArray piece = file.mid(at, Cipher::SealedChunkSize);
            file.remove(at, piece.size());
            file.append(piece);
            break;
        }
        }
    }
    return file;
}

void structured(QByteArrayView input, bool throughService)
{
    if (input.size() < 2)
        return;
    const qsizetype length = std::min<qsizetype>((quint8(input[0]) << 8) | quint8(input[1]), input.size() - 2);
    // Short contents are stretched so that files of several chunks occur.
    QByteArray content = input.sliced(2, length).toByteArray();
    if (!content.isEmpty() && quint8(content[0]) == 0xFF)
        content = content.repeated(3 * Cipher::ChunkSize / content.size() + 1);
    const QByteArrayView changes = input.sliced(2 + length);

    QByteArray original;
    if (throughService) {
        QBuffer in(&content);
        in.open(QIODevice::ReadOnly);
        QBuffer out(&original);
        out.open(QIODevice::WriteOnly);
        EncryptionService crypto;
        crypto.setPassword(QString::fromUtf8(Password));
        crypto.setInStream(&in);
        crypto.setOutStream(&out);
        if (!crypto.hashFile() || !crypto.generatePasswordKey() || !crypto.encryptFileData())
            std::abort();
    } else {
        std::unique_ptr<Cipher::Key> key;
        if (Cipher::Key::generate(Password, Cipher::LowestParams, key) != Cipher::Error::None)
            std::abort();
        const Cipher::Output sealed = Cipher::encryptFile(content, *key);
        if (sealed.error != Cipher::Error::None)
            std::abort();
        original = sealed.bytes;
    }
    QByteArray file = change(original, changes);

    QByteArray plain;
    bool ok = false;
    if (throughService) {
        QBuffer in(&file);
        in.open(QIODevice::ReadOnly);
        QBuffer out(&plain);
        out.open(QIODevice::WriteOnly);
        EncryptionService crypto;
        crypto.setPassword(QString::fromUtf8(Password));
        crypto.setInStream(&in);
        crypto.setOutStream(&out);
        ok = crypto.generatePasswordKey() && crypto.decryptFileData();
        out.close();
    } else {
        const Cipher::Output opened = Cipher::decryptFile(file, Password);
        ok = opened.error == Cipher::Error::None;
        plain = opened.bytes;
    }
    if (ok && plain != content)
        std::abort(); // a changed file decrypted to something else
    if (file == original && !ok)
        std::abort(); // an unchanged file did not decrypt
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size < 1)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        (void)Cipher::decryptFile(rest, Password);
        (void)Cipher::decrypt(rest, Password);
        break;
    case 1: structured(rest, false); break;
    case 2: structured(rest, true); break;
    }
    return 0;
}
