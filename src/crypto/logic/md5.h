#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

// MD5 (RFC 1321): the digest an encrypted image carries of its content.
// Hashing is the slowest step of a file's way through the cipher, so this
// one is written for speed: each step adds its message word and constant
// before the round function's result is known, and the second round's
// function is split into two parts that need not wait for each other.
class Md5
{
public:
    Md5();
    void addData(const char *data, qsizetype size);
    void addData(QByteArrayView data) { addData(data.data(), data.size()); }
    // The 16-byte digest of everything added; the hash starts afresh after.
    QByteArray result();

    static QByteArray hash(QByteArrayView data);

private:
    void reset();
    void blocks(const unsigned char *data, std::size_t count);

    std::array<std::uint32_t, 4> m_state;
    std::uint64_t m_length = 0; // bytes added
    std::array<unsigned char, 64> m_buffer;
    std::size_t m_buffered = 0;
};
