/*
 * Computes MD5 digests a piece at a time. addData() keeps input in m_buffer until a whole 64-byte
 * block is ready, and blocks() folds each block into the four-word m_state. result() pads the
 * message, reads the state out as the digest and starts over. m_length counts every byte added,
 * and m_buffered holds 0 to 63 between calls, because a full buffer is processed at once. Input
 * may be split anywhere across calls; the digest depends only on the bytes in order.
 */
#include "crypto/logic/md5.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Every shift used below lies between 4 and 23, so neither shift here reaches 32.
inline std::uint32_t rotl(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The four rounds' steps, as RFC 1321 defines them. The word and the
// constant go in first; b, the newest value, is needed last. G's two parts
// have no bit in common, so adding them is the same as or-ing them.
#define MD5_F(a, b, c, d, x, s, t)                                                                                     \
    a += (x) + (t);                                                                                                    \
    a += (d) ^ ((b) & ((c) ^ (d)));                                                                                    \
    a = (b) + rotl(a, s)
// Where d has a one bit, G takes b's bit; where d has a zero bit, it takes c's bit.
#define MD5_G(a, b, c, d, x, s, t)                                                                                     \
    a += (x) + (t);                                                                                                    \
    a += (c) & ~(d);                                                                                                   \
    a += (b) & (d);                                                                                                    \
    a = (b) + rotl(a, s)
// Each bit of H is the parity of b, c and d at that bit.
#define MD5_H(a, b, c, d, x, s, t)                                                                                     \
    a += (x) + (t);                                                                                                    \
    a += (b) ^ ((c) ^ (d));                                                                                            \
    a = (b) + rotl(a, s)
// Here c is xor-ed with (b or not d).
#define MD5_I(a, b, c, d, x, s, t)                                                                                     \
    a += (x) + (t);                                                                                                    \
    a += (c) ^ ((b) | ~(d));                                                                                           \
    a = (b) + rotl(a, s)

} // namespace

// A new object starts from the initial state, ready for addData().
Md5::Md5()
{
    reset();
}

// MD5's fixed starting words. result() calls this too, so one object can hash message after
// message.
void Md5::reset()
{
    m_state = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    m_length = 0;
    m_buffered = 0;
}

// Folds `count` whole 64-byte blocks at p into the state. The four words stay in locals for all
// the blocks and are written back once; a count of zero leaves the state unchanged.
void Md5::blocks(const unsigned char *p, std::size_t count)
{
    std::uint32_t a0 = m_state[0], b0 = m_state[1], c0 = m_state[2], d0 = m_state[3];
    for (; count > 0; --count, p += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = qFromLittleEndian<std::uint32_t>(p + 4 * i);
        std::uint32_t a = a0, b = b0, c = c0, d = d0;

        // Each step's argument list is the last one's rotated by one place, so the word just
        // computed becomes the next step's b without any value being moved.
        MD5_F(a, b, c, d, x[0], 7, 0xd76aa478u);
        MD5_F(d, a, b, c, x[1], 12, 0xe8c7b756u);
        MD5_F(c, d, a, b, x[2], 17, 0x242070dbu);
        MD5_F(b, c, d, a, x[3], 22, 0xc1bdceeeu);
        MD5_F(a, b, c, d, x[4], 7, 0xf57c0fafu);
        MD5_F(d, a, b, c, x[5], 12, 0x4787c62au);
        MD5_F(c, d, a, b, x[6], 17, 0xa8304613u);
        MD5_F(b, c, d, a, x[7], 22, 0xfd469501u);
        MD5_F(a, b, c, d, x[8], 7, 0x698098d8u);
        MD5_F(d, a, b, c, x[9], 12, 0x8b44f7afu);
        MD5_F(c, d, a, b, x[10], 17, 0xffff5bb1u);
        MD5_F(b, c, d, a, x[11], 22, 0x895cd7beu);
        MD5_F(a, b, c, d, x[12], 7, 0x6b901122u);
        MD5_F(d, a, b, c, x[13], 12, 0xfd987193u);
        MD5_F(c, d, a, b, x[14], 17, 0xa679438eu);
        MD5_F(b, c, d, a, x[15], 22, 0x49b40821u);

        // The second round takes words 1, 6, 11, ...: it starts at 1 and steps by 5, modulo 16.
        MD5_G(a, b, c, d, x[1], 5, 0xf61e2562u);
        MD5_G(d, a, b, c, x[6], 9, 0xc040b340u);
        MD5_G(c, d, a, b, x[11], 14, 0x265e5a51u);
        MD5_G(b, c, d, a, x[0], 20, 0xe9b6c7aau);
        MD5_G(a, b, c, d, x[5], 5, 0xd62f105du);
        MD5_G(d, a, b, c, x[10], 9, 0x02441453u);
        MD5_G(c, d, a, b, x[15], 14, 0xd8a1e681u);
        MD5_G(b, c, d, a, x[4], 20, 0xe7d3fbc8u);
        MD5_G(a, b, c, d, x[9], 5, 0x21e1cde6u);
        MD5_G(d, a, b, c, x[14], 9, 0xc33707d6u);
        MD5_G(c, d, a, b, x[3], 14, 0xf4d50d87u);
        MD5_G(b, c, d, a, x[8], 20, 0x455a14edu);
        MD5_G(a, b, c, d, x[13], 5, 0xa9e3e905u);
        MD5_G(d, a, b, c, x[2], 9, 0xfcefa3f8u);
        MD5_G(c, d, a, b, x[7], 14, 0x676f02d9u);
        MD5_G(b, c, d, a, x[12], 20, 0x8d2a4c8au);

        // The third round starts at word 5 and steps by 3, modulo 16.
        MD5_H(a, b, c, d, x[5], 4, 0xfffa3942u);
        MD5_H(d, a, b, c, x[8], 11, 0x8771f681u);
        MD5_H(c, d, a, b, x[11], 16, 0x6d9d6122u);
        MD5_H(b, c, d, a, x[14], 23, 0xfde5380cu);
        MD5_H(a, b, c, d, x[1], 4, 0xa4beea44u);
        MD5_H(d, a, b, c, x[4], 11, 0x4bdecfa9u);
        MD5_H(c, d, a, b, x[7], 16, 0xf6bb4b60u);
        MD5_H(b, c, d, a, x[10], 23, 0xbebfbc70u);
        MD5_H(a, b, c, d, x[13], 4, 0x289b7ec6u);
        MD5_H(d, a, b, c, x[0], 11, 0xeaa127fau);
        MD5_H(c, d, a, b, x[3], 16, 0xd4ef3085u);
        MD5_H(b, c, d, a, x[6], 23, 0x04881d05u);
        MD5_H(a, b, c, d, x[9], 4, 0xd9d4d039u);
        MD5_H(d, a, b, c, x[12], 11, 0xe6db99e5u);
        MD5_H(c, d, a, b, x[15], 16, 0x1fa27cf8u);
        MD5_H(b, c, d, a, x[2], 23, 0xc4ac5665u);

        // The fourth round starts at word 0 and steps by 7, modulo 16.
        MD5_I(a, b, c, d, x[0], 6, 0xf4292244u);
        MD5_I(d, a, b, c, x[7], 10, 0x432aff97u);
        MD5_I(c, d, a, b, x[14], 15, 0xab9423a7u);
        MD5_I(b, c, d, a, x[5], 21, 0xfc93a039u);
        MD5_I(a, b, c, d, x[12], 6, 0x655b59c3u);
        MD5_I(d, a, b, c, x[3], 10, 0x8f0ccc92u);
        MD5_I(c, d, a, b, x[10], 15, 0xffeff47du);
        MD5_I(b, c, d, a, x[1], 21, 0x85845dd1u);
        MD5_I(a, b, c, d, x[8], 6, 0x6fa87e4fu);
        MD5_I(d, a, b, c, x[15], 10, 0xfe2ce6e0u);
        MD5_I(c, d, a, b, x[6], 15, 0xa3014314u);
        MD5_I(b, c, d, a, x[13], 21, 0x4e0811a1u);
        MD5_I(a, b, c, d, x[4], 6, 0xf7537e82u);
        MD5_I(d, a, b, c, x[11], 10, 0xbd3af235u);
        MD5_I(c, d, a, b, x[2], 15, 0x2ad7d2bbu);
        MD5_I(b, c, d, a, x[9], 21, 0xeb86d391u);

        // The block's result is added to the chaining value modulo 2^32, as the unsigned type
        // wraps.
        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    m_state = {a0, b0, c0, d0};
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

// Example: with 60 bytes buffered, adding 10 bytes gives 4 to complete the block, which is hashed.
// No whole block is left, so the other 6 bytes are buffered.
void Md5::addData(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    auto p = reinterpret_cast<const unsigned char *>(data);
    auto n = std::size_t(size);
    // Counts every byte, including those only buffered, because the padding needs the message's
    // full length.
    m_length += n;
    if (m_buffered > 0) {
        const std::size_t take = std::min(n, m_buffer.size() - m_buffered);
        std::memcpy(m_buffer.data() + m_buffered, p, take);
        m_buffered += take;
        p += take;
        n -= take;
        // Everything fitted into the partial block, so there is nothing further to hash yet.
        if (m_buffered < m_buffer.size())
            return;
        blocks(m_buffer.data(), 1);
        m_buffered = 0;
    }
    // Whole blocks are hashed straight from the caller's data, without copying.
    blocks(p, n / 64);
    p += n / 64 * 64;
    n %= 64;
    std::memcpy(m_buffer.data(), p, n);
    m_buffered = n;
}

QByteArray Md5::result()
{
    // Taken before the padding is added, because addData() increases m_length.
    const std::uint64_t bits = m_length * 8;
    // A one bit, zeros up to 8 bytes short of a block's end, the length.
    unsigned char tail[72] = {0x80};
    // The padding brings the buffered bytes to 56 within a block, then 8 length bytes fill it.
    // With 3 buffered, zeros is 53 and 3 + 53 + 8 = 64. With 56 buffered, no room is left, so
    // zeros is 64 and the padding spans two blocks (56 + 64 + 8 = 128). The 0x80 byte is the first
    // of the `zeros` bytes.
    const std::size_t zeros = (m_buffered < 56 ? 56 : 120) - m_buffered;
    qToLittleEndian(bits, tail + zeros);
    // Goes through the normal input path, which hashes the one or two final blocks and leaves
    // m_buffered at 0.
    addData(reinterpret_cast<const char *>(tail), qsizetype(zeros + 8));

    // The digest is the four state words, each in little-endian byte order.
    QByteArray digest(16, Qt::Uninitialized);
    for (std::size_t i = 0; i < 4; ++i)
        qToLittleEndian(m_state[i], digest.data() + 4 * i);
    reset();
    return digest;
}

// A one-shot hash on a fresh object, for data that is all at hand.
QByteArray Md5::hash(QByteArrayView data)
{
    Md5 md5;
    md5.addData(data);
    return md5.result();
}
