/*
 * Reads the entries of a zip file. open() finds the end-of-central-directory record, follows a
 * zip64 locator when one precedes it, reads the whole central directory into memory, and reads
 * each entry's local header to learn where its data starts. find() then looks an entry up by name.
 * copyRaw() passes its stored bytes on unchanged, and inflate() passes on its uncompressed bytes
 * and checks them against the recorded size and CRC-32. read() collects inflate()'s output into
 * one buffer under a size limit. A Sink may return false to stop early, and every failure throws
 * Error.
 */
#include "ZipReader.h"

#include <QtEndian>
#include <algorithm>
#include <vector>
#include <zlib.h>

namespace {

constexpr quint32 kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50, kEndOfCentral = 0x06054b50,
                  kZip64EndOfCentral = 0x06064b50, kZip64Locator = 0x07064b50;
constexpr quint16 kZip64Extra = 0x0001;
// Fixed sizes of the end record, zip64 locator, zip64 end record, central directory record and
// local header, before their variable-length fields.
constexpr int kEndSize = 22, kLocatorSize = 20, kZip64EndSize = 56, kCentralSize = 46, kLocalSize = 30;
// Bytes read from the file at a time, and the size of each block of inflated output handed on.
constexpr qint64 kChunk = 256 * 1024;
// Flags: the entry is encrypted (traditionally, or strongly).
constexpr quint16 kEncrypted = 0x0001, kStrongEncryption = 0x0040;

// Zip numbers are little-endian whatever the host.
quint16 u16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint64 u64(const char *p) { return qFromLittleEndian<quint64>(p); }

} // namespace

void ZipReader::fail(const QString &reason) { throw Error{reason}; }

QByteArray ZipReader::readAt(quint64 offset, qint64 size)
{
    // The size is compared with the room left after offset rather than testing offset + size,
    // which could wrap for a huge offset read from the file.
    if (size < 0 || offset > m_size || quint64(size) > m_size - offset) fail(QStringLiteral("a record lies past the end"));
    if (!m_file.seek(qint64(offset))) fail(m_file.errorString());
    QByteArray b = m_file.read(size);
    // A read shorter than asked fails instead of returning a partial record.
    if (b.size() != size) fail(QStringLiteral("short read: %1").arg(m_file.errorString()));
    return b;
}

void ZipReader::close()
{
    m_file.close();
    m_entries.clear();
    m_size = 0;
}

void ZipReader::open(const QString &path)
{
    // Drops the previous file's entries first, so a failed open leaves an empty reader.
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) fail(m_file.errorString());
    m_size = quint64(m_file.size());
    if (m_size < quint64(kEndSize)) fail(QStringLiteral("too short for a zip file"));

    // The end record sits at the end, followed only by its comment.
    const qint64 tailSize = qint64(std::min<quint64>(m_size, quint64(kEndSize) + 0xFFFF));
    // The end record is 22 bytes followed by a comment of at most 0xFFFF bytes, so it starts
    // within the last 65557 bytes.
    const quint64 tailStart = m_size - quint64(tailSize);
    const QByteArray tail = readAt(tailStart, tailSize);
    qint64 at = -1;
    // Scans from the end backwards. A signature counts only where its comment length reaches
    // exactly to the end of the file, so the same bytes inside a comment are not taken. In a
    // 100-byte file with no comment, only i = 78 matches: 78 + 22 + 0 = 100.
    for (qint64 i = tailSize - kEndSize; i >= 0; --i) {
        const char *p = tail.constData() + i;
        if (u32(p) == kEndOfCentral && quint64(i) + kEndSize + u16(p + 20) == quint64(tailSize)) {
            at = i;
            break;
        }
    }
    if (at < 0) fail(QStringLiteral("no end of central directory"));
    const char *e = tail.constData() + at;
    const quint64 endOffset = tailStart + quint64(at);
    quint64 count = u16(e + 10);
    quint64 cdSize = u32(e + 12);
    quint64 cdOffset = u32(e + 16);
    quint32 disk = u16(e + 4), cdDisk = u16(e + 6);
    quint64 cdEnd = endOffset;
    // A zip64 locator, when present, is the 20 bytes just before the end record and gives the
    // offset of the zip64 end record, whose values replace the narrower ones.
    if (endOffset >= quint64(kLocatorSize)) {
        const QByteArray loc = readAt(endOffset - kLocatorSize, kLocatorSize);
        if (u32(loc.constData()) == kZip64Locator) {
            if (u32(loc.constData() + 4) != 0 || u32(loc.constData() + 16) > 1) fail(QStringLiteral("split over disks"));
            const quint64 z64 = u64(loc.constData() + 8);
            const QByteArray z = readAt(z64, kZip64EndSize);
            if (u32(z.constData()) != kZip64EndOfCentral) fail(QStringLiteral("bad zip64 end record"));
            disk = u32(z.constData() + 16);
            cdDisk = u32(z.constData() + 20);
            count = u64(z.constData() + 32);
            cdSize = u64(z.constData() + 40);
            cdOffset = u64(z.constData() + 48);
            // The central directory must then end before the zip64 end record, not merely before
            // the end record.
            cdEnd = z64;
        }
    }
    if (disk != 0 || cdDisk != 0) fail(QStringLiteral("split over disks"));
    // Subtractions keep the check free of overflow: the directory must lie wholly before cdEnd.
    if (cdOffset > cdEnd || cdSize > cdEnd - cdOffset) fail(QStringLiteral("central directory out of place"));
    // The whole directory is read into memory, so it is capped at 512 MiB.
    if (cdSize > (quint64(512) << 20)) fail(QStringLiteral("central directory too large"));
    const QByteArray cd = readAt(cdOffset, qint64(cdSize));

    qsizetype pos = 0;
    // Records follow one another; count comes from the end record, and each record is checked to
    // fit in the bytes read.
    for (quint64 n = 0; n < count; ++n) {
        if (pos + kCentralSize > cd.size()) fail(QStringLiteral("central directory cut short"));
        const char *h = cd.constData() + pos;
        if (u32(h) != kCentralHeader) fail(QStringLiteral("bad central directory record"));
        Entry en;
        en.versionNeeded = u16(h + 6);
        en.flags = u16(h + 8);
        en.method = u16(h + 10);
        en.dosTime = u16(h + 12);
        en.dosDate = u16(h + 14);
        en.crc = u32(h + 16);
        en.compressed = u32(h + 20);
        en.size = u32(h + 24);
        const int nameLen = u16(h + 28), extraLen = u16(h + 30), commentLen = u16(h + 32);
        const quint32 startDisk = u16(h + 34);
        en.localOffset = u32(h + 42);
        if (pos + kCentralSize + nameLen + extraLen + commentLen > cd.size())
            fail(QStringLiteral("central directory cut short"));
        en.name = QByteArray(h + kCentralSize, nameLen);
        // The 64-bit values stand in the extra field for those that do not
        // fit, in this order.
        const char *x = h + kCentralSize + nameLen;
        const char *xEnd = x + extraLen;
        // Walks the extra field's blocks of id, length and data; a block that overruns the field
        // ends the walk. The zip64 block holds values only for fields whose 32-bit slot is
        // 0xFFFFFFFF, in the order size, compressed size, local offset, so an entry with only a
        // large offset holds that one value.
        while (x + 4 <= xEnd) {
            const quint16 id = u16(x), len = u16(x + 2);
            const char *d = x + 4;
            if (d + len > xEnd) break;
            if (id == kZip64Extra) {
                const char *q = d;
                const auto take = [&](quint64 *v) {
                    if (q + 8 > d + len) fail(QStringLiteral("bad zip64 extra field"));
                    *v = u64(q);
                    q += 8;
                };
                if (en.size == 0xFFFFFFFFu) take(&en.size);
                if (en.compressed == 0xFFFFFFFFu) take(&en.compressed);
                if (en.localOffset == 0xFFFFFFFFu) take(&en.localOffset);
            }
            x = d + len;
        }
        // 0xFFFF is let through along with 0.
        if (startDisk != 0 && startDisk != 0xFFFF) fail(QStringLiteral("split over disks"));
        pos += kCentralSize + nameLen + extraLen + commentLen;

        // The data starts after the local header's own name and extra field, whose lengths are
        // read from it and can differ from the central record's.
        const QByteArray local = readAt(en.localOffset, kLocalSize);
        if (u32(local.constData()) != kLocalHeader) fail(QStringLiteral("bad local header of %1").arg(QString::fromUtf8(en.name)));
        en.dataOffset = en.localOffset + kLocalSize + u16(local.constData() + 26) + u16(local.constData() + 28);
        // Every entry's data lies before the central directory.
        if (en.dataOffset > cdOffset || en.compressed > cdOffset - en.dataOffset)
            fail(QStringLiteral("entry %1 lies past its place").arg(QString::fromUtf8(en.name)));
        m_entries << en;
    }
    if (m_entries.isEmpty()) fail(QStringLiteral("empty zip file"));
}

int ZipReader::find(const QByteArray &name) const
{
    // Names compare case-insensitively; with duplicates, the first entry wins.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QByteArray ZipReader::read(int index, qint64 limit)
{
    const Entry &en = m_entries.at(index);
    // The declared size is checked first, so an oversized entry fails before any inflating; the
    // running check below also holds when the declared size understates the data.
    if (en.size > quint64(limit)) fail(QStringLiteral("%1 is too large").arg(QString::fromUtf8(en.name)));
    QByteArray out;
    out.reserve(qsizetype(en.size));
    inflate(index, [&](const char *data, qsizetype size) {
        if (out.size() + size > limit) fail(QStringLiteral("%1 is too large").arg(QString::fromUtf8(en.name)));
        out.append(data, size);
        return true;
    });
    return out;
}

void ZipReader::copyRaw(int index, const Sink &sink)
{
    const Entry &en = m_entries.at(index);
    if (!m_file.seek(qint64(en.dataOffset))) fail(m_file.errorString());
    // At most one chunk plus one byte, so the buffer is never empty, even when the entry has no
    // compressed bytes.
    std::vector<char> buf(size_t(std::min<quint64>(en.compressed, quint64(kChunk))) + 1);
    quint64 left = en.compressed;
    // Reads continue from the position set by the single seek above, so a sink must not read
    // through this reader meanwhile; a false from the sink ends the copy without error.
    while (left > 0) {
        const qint64 n = qint64(std::min<quint64>(left, quint64(kChunk)));
        if (m_file.read(buf.data(), n) != n) fail(QStringLiteral("short read: %1").arg(m_file.errorString()));
        left -= quint64(n);
        if (!sink(buf.data(), n)) return;
    }
}

void ZipReader::inflate(int index, const Sink &sink)
{
    const Entry en = m_entries.at(index);
    const QString name = QString::fromUtf8(en.name);
    // Encrypted entries, and methods other than stored (0) and deflate (8), are refused before any
    // byte is read.
    if (en.flags & (kEncrypted | kStrongEncryption)) fail(QStringLiteral("%1 is encrypted").arg(name));
    if (en.method != 0 && en.method != 8) fail(QStringLiteral("%1: compression method %2").arg(name).arg(en.method));
    quint32 crc = 0;
    quint64 size = 0;
    bool stopped = false;
    // Every uncompressed byte passes through here, so the CRC-32 and size cover exactly what the
    // sink saw; once the sink declines, stopped stays set.
    const auto give = [&](const char *data, qsizetype n) {
        if (n <= 0) return true;
        crc = quint32(crc32_z(crc, reinterpret_cast<const Bytef *>(data), size_t(n)));
        size += quint64(n);
        if (!sink(data, n)) stopped = true;
        return !stopped;
    };
    if (en.method == 0) {
        copyRaw(index, give);
    } else {
        z_stream z{};
        // Negative window bits: zip holds raw deflate data, without a zlib header or trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) fail(QStringLiteral("inflate"));
        // Ends the zlib stream on every way out, including a thrown Error.
        struct End {
            z_stream *z;
            ~End() { inflateEnd(z); }
        } end{&z};
        std::vector<char> out(static_cast<size_t>(kChunk));
        bool finished = false;
        copyRaw(index, [&](const char *data, qsizetype n) {
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
            z.avail_in = uInt(n);
            // Each input chunk is inflated in 256 KiB blocks until it is used up; input left over
            // after the stream's end is ignored.
            while (z.avail_in > 0 && !finished) {
                z.next_out = reinterpret_cast<Bytef *>(out.data());
                z.avail_out = uInt(out.size());
                const int r = ::inflate(&z, Z_NO_FLUSH);
                // Z_BUF_ERROR only means no progress was possible, not damage.
                if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
                    fail(QStringLiteral("%1: damaged data (%2)").arg(name, QString::fromLatin1(z.msg ? z.msg : "")));
                if (!give(out.data(), qsizetype(out.size() - z.avail_out))) return false;
                // Z_BUF_ERROR with output room left means this chunk's input is used up, so the
                // next chunk is needed.
                if (r == Z_STREAM_END) finished = true;
                else if (r == Z_BUF_ERROR && z.avail_out != 0) break;
            }
            return true;
        });
        // The sink stopped early, so neither the draining nor the checks run.
        if (stopped) return;
        // The rest of the stream held in zlib's window.
        while (!finished) {
            // With all input handed over, Z_FINISH drains what zlib still holds; a call that
            // neither ends the stream nor yields a byte means the data ends early and fails
            // instead of looping.
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int r = ::inflate(&z, Z_FINISH);
            if (r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR)
                fail(QStringLiteral("%1: damaged data").arg(name));
            const qsizetype n = qsizetype(out.size() - z.avail_out);
            if (!give(out.data(), n)) return;
            if (r == Z_STREAM_END) finished = true;
            else if (n == 0) fail(QStringLiteral("%1: data cut short").arg(name));
        }
    }
    if (stopped) return;
    // Compared with the central directory's values, and only when the whole entry went to the
    // sink.
    if (size != en.size || crc != en.crc) fail(QStringLiteral("%1: checksum or size does not match").arg(name));
}
