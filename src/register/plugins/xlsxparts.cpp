/*
 * Checks and rewrites the .xlsx ZIP that libxlsxwriter produces. readZip walks the end record and
 * central directory to collect each part with its header fields and stored bytes. whole() inflates
 * every part, checks its CRC and checks that each XML or .rels part parses. shortestNumbers()
 * rewrites the <v> values of each worksheet part to their shortest round-trip text, deflates the
 * part again and has writeZip build a new archive. Any failure in shortestNumbers() returns the
 * workbook unchanged.
 */
#include "register/plugins/xlsxparts.h"

#include <QList>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

#include <charconv>
#include <optional>
#include <system_error>

namespace XlsxParts {

namespace {

// --- The ZIP container (only what libxlsxwriter's minizip writes) ----------

constexpr quint32 LocalSignature = 0x04034b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;

// The fields of a central directory record that writeZip needs to write it back, plus the stored
// bytes.
struct Entry {
    quint16 versionMade = 0, versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    quint32 crc = 0;
    quint32 uncompressedSize = 0;
    quint16 internalAttributes = 0;
    quint32 externalAttributes = 0;
    QByteArray name;
    QByteArray data; // as stored (compressed when method is 8)
};

class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    { }
    // Written as at <= size - n so that at + n cannot overflow. u16, u32 and mid do no checks of
    // their own, so callers test has() first.
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= m_bytes.size() - n; }
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(m_bytes.constData() + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(m_bytes.constData() + at); }
    QByteArray mid(qsizetype at, qsizetype n) const { return m_bytes.mid(at, n); }
    qsizetype size() const { return m_bytes.size(); }

private:
    const QByteArray &m_bytes;
};

std::optional<QList<Entry>> readZip(const QByteArray &bytes)
{
    const Reader in(bytes);
    // The end record, with no comment after it as minizip writes it, or a
    // short one.
    qsizetype end = -1;
    // Scans back from the last place a 22-byte end record fits, over at most 0xFFFF more bytes,
    // the longest comment it can carry; a file under 22 bytes finds none.
    for (qsizetype at = in.size() - 22; at >= 0 && at >= in.size() - 22 - 0xFFFF; --at) {
        if (in.u32(at) == EndSignature) {
            end = at;
            break;
        }
    }
    if (end < 0 || !in.has(end, 22))
        return std::nullopt;
    // The entry count sits at offset 10 and the central directory's start at offset 16 of the end
    // record.
    const quint16 count = in.u16(end + 10);
    qsizetype at = in.u32(end + 16);
    QList<Entry> entries;
    for (quint16 k = 0; k < count; ++k) {
        // Each central record is 46 fixed bytes followed by its name, extra field and comment.
        if (!in.has(at, 46) || in.u32(at) != CentralSignature)
            return std::nullopt;
        Entry e;
        e.versionMade = in.u16(at + 4);
        e.versionNeeded = in.u16(at + 6);
        e.flags = in.u16(at + 8);
        e.method = in.u16(at + 10);
        e.time = in.u16(at + 12);
        e.date = in.u16(at + 14);
        e.crc = in.u32(at + 16);
        const quint32 compressedSize = in.u32(at + 20);
        e.uncompressedSize = in.u32(at + 24);
        const quint16 nameLength = in.u16(at + 28);
        const quint16 extraLength = in.u16(at + 30);
        const quint16 commentLength = in.u16(at + 32);
        e.internalAttributes = in.u16(at + 36);
        e.externalAttributes = in.u32(at + 38);
        const qsizetype local = in.u32(at + 42);
        // ZIP64 and encryption are not what libxlsxwriter writes here.
        if (compressedSize == 0xFFFFFFFF || e.uncompressedSize == 0xFFFFFFFF || (e.flags & 0x0001)
            || (e.method != 0 && e.method != 8) || !in.has(at + 46, nameLength))
            return std::nullopt;
        e.name = in.mid(at + 46, nameLength);
        if (!in.has(local, 30) || in.u32(local) != LocalSignature)
            return std::nullopt;
        // The local header has its own name and extra lengths, which can differ from the central
        // record's: a header at 100 with a 19-byte name and no extra puts the data at 149.
        const qsizetype data = local + 30 + in.u16(local + 26) + in.u16(local + 28);
        if (!in.has(data, compressedSize))
            return std::nullopt;
        e.data = in.mid(data, compressedSize);
        entries.append(e);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray writeZip(const QList<Entry> &entries)
{
    QByteArray out;
    QList<quint32> offsets;
    for (const Entry &e : entries) {
        offsets.append(quint32(out.size()));
        put32(out, LocalSignature);
        put16(out, e.versionNeeded);
        // With bit 3 cleared no data descriptor is expected after the data, and none is written.
        put16(out, quint16(e.flags & ~0x0008)); // the sizes are in this header
        put16(out, e.method);
        put16(out, e.time);
        put16(out, e.date);
        put32(out, e.crc);
        put32(out, quint32(e.data.size()));
        put32(out, e.uncompressedSize);
        put16(out, quint16(e.name.size()));
        // Extra fields are dropped, so the data starts right after the name.
        put16(out, 0);
        out += e.name;
        out += e.data;
    }
    const quint32 central = quint32(out.size());
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const Entry &e = entries[k];
        put32(out, CentralSignature);
        put16(out, e.versionMade);
        put16(out, e.versionNeeded);
        put16(out, quint16(e.flags & ~0x0008));
        put16(out, e.method);
        put16(out, e.time);
        put16(out, e.date);
        put32(out, e.crc);
        put32(out, quint32(e.data.size()));
        put32(out, e.uncompressedSize);
        put16(out, quint16(e.name.size()));
        put16(out, 0); // extra
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, e.internalAttributes);
        put32(out, e.externalAttributes);
        put32(out, offsets[k]);
        out += e.name;
    }
    // The end record holds disk numbers 0, the entry count twice, the directory's size and start,
    // and no comment.
    const quint32 centralSize = quint32(out.size()) - central;
    put32(out, EndSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, centralSize);
    put32(out, central);
    put16(out, 0);
    return out;
}

std::optional<QByteArray> inflated(const QByteArray &data, quint32 size)
{
    // Sized to the recorded uncompressed size; a stream that would write more cannot finish at
    // Z_FINISH.
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream z{};
    // Negative window bits select raw deflate with no zlib header, as ZIP method 8 stores it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    // The stream's end and exactly size bytes out are both required, so a short or truncated part
    // fails.
    if (status != Z_STREAM_END || z.total_out != size)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> deflated(const QByteArray &data)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound makes the buffer large enough for one Z_FINISH call to finish the stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    const uLong written = z.total_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        return std::nullopt;
    out.resize(qsizetype(written));
    return out;
}

quint32 crcOf(const QByteArray &data)
{
    // The standard CRC-32 that ZIP records, started from zlib's initial value.
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// The shortest text of the number the cell's value reads as; none when it
// is not one number in plain C form.
std::optional<QByteArray> shortestText(QByteArrayView value)
{
    double number = 0;
    const char *first = value.data();
    const char *last = first + value.size();
    // The whole value must be one number: "0.10000000000000001" parses to the double nearest 0.1
    // and to_chars writes it back as "0.1", while "1,5" or an empty value is left alone.
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last)
        return std::nullopt;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (written.ec != std::errc())
        return std::nullopt;
    return QByteArray(buffer, written.ptr - buffer);
}

} // namespace

QByteArray shortestNumbersInSheet(const QByteArray &xml)
{
    QByteArray out;
    out.reserve(xml.size());
    qsizetype from = 0;
    for (;;) {
        // Copies everything up to and including each <v>, then the value, shortened when it is a
        // number.
        const qsizetype open = xml.indexOf("<v>", from);
        if (open < 0)
            break;
        const qsizetype close = xml.indexOf("</v>", open + 3);
        if (close < 0)
            break;
        out.append(xml.constData() + from, open + 3 - from);
        const QByteArrayView value(xml.constData() + open + 3, close - open - 3);
        const std::optional<QByteArray> shorter = shortestText(value);
        out.append(shorter ? QByteArrayView(*shorter) : value);
        // from stays at </v>, so the closing tag is copied with the next stretch.
        from = close;
    }
    // Text after the last complete value, or after an unclosed <v>, is copied as it is.
    out.append(xml.constData() + from, xml.size() - from);
    return out;
}

bool whole(const QByteArray &workbook)
{
    const std::optional<QList<Entry>> entries = readZip(workbook);
    // A workbook with no parts, or whose directory cannot be read, is not whole.
    if (!entries || entries->isEmpty())
        return false;
    for (const Entry &e : *entries) {
        const std::optional<QByteArray> data = e.method == 8 ? inflated(e.data, e.uncompressedSize)
                                                             : std::optional<QByteArray>(e.data);
        if (!data || crcOf(*data) != e.crc)
            return false;
        // Other parts pass once their CRC matches; XML and .rels parts must also parse to the end
        // without error.
        if (!e.name.endsWith(".xml") && !e.name.endsWith(".rels"))
            continue;
        QXmlStreamReader xml(*data);
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            return false;
    }
    return true;
}

QByteArray shortestNumbers(const QByteArray &workbook)
{
    std::optional<QList<Entry>> entries = readZip(workbook);
    if (!entries)
        return workbook;
    for (Entry &e : *entries) {
        // Only worksheet parts carry the cell values rewritten here.
        if (!e.name.startsWith("xl/worksheets/sheet") || !e.name.endsWith(".xml"))
            continue;
        std::optional<QByteArray> xml = e.method == 8 ? inflated(e.data, e.uncompressedSize)
                                                      : std::optional<QByteArray>(e.data);
        // A part that does not inflate or match its CRC stops the rewrite, and the original bytes
        // are returned.
        if (!xml || crcOf(*xml) != e.crc)
            return workbook;
        const QByteArray patched = shortestNumbersInSheet(*xml);
        const std::optional<QByteArray> stored = e.method == 8 ? deflated(patched) : std::optional(patched);
        if (!stored)
            return workbook;
        e.data = *stored;
        // The CRC and size are of the uncompressed XML, as ZIP records them.
        e.crc = crcOf(patched);
        e.uncompressedSize = quint32(patched.size());
    }
    return writeZip(*entries);
}

} // namespace XlsxParts
