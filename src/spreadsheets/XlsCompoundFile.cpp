/*
 * Reads and writes the Compound File container that holds an Excel 97-2003 workbook. Read loads
 * the whole file and checks the header. It then collects the FAT sector ids from the header and
 * the DIFAT chain, builds the FAT, reads the directory and walks its tree, and loads the mini
 * stream and mini FAT. Last, it fills each reached stream's content from the mini stream or from
 * regular sectors. Every chain is walked through Reader::chain, the one place that checks for
 * ranges and loops. Write lays out the streams, the mini stream, the mini FAT and the directory as
 * a body of sectors, sizes a FAT and DIFAT that also cover themselves, and writes the header,
 * body, FAT and DIFAT in that order so that the sector ids it computed match the file positions.
 */
#include "XlsCompoundFile.h"

#include "db/ZvError.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <vector>

namespace {

// Special FAT values: free, end of chain, a sector holding the FAT, a sector holding the DIFAT.
// Ids above kMaxRegSector are never regular sectors, so Write refuses to go past it.
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kMaxRegSector = 0xFFFFFFFA;
// Sibling and child links of a directory entry use this value for "none".
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;
constexpr int kMiniSector = 64;
constexpr quint32 kMiniCutoff = 4096;
constexpr int kHeaderDifat = 109;
constexpr int kIdsPerSector = kSector / 4;
constexpr int kEntrySize = 128;
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

void put16(QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }
quint16 get16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 get32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// Builds a 128-byte directory entry. The name is UTF-16 at byte 0, cut to 31 units. Its length in
// bytes, counting the terminating null, goes at 64: "Workbook" gives (8 + 1) * 2 = 18. The type
// goes at 66 and the colour at 67. Both sibling links at 68 and 72 are none, and the child is at
// 76. Type 0 (unused) leaves the name and length zero.
QByteArray dirEntry(const QString &name, quint8 type, quint32 child)
{
    QByteArray e(kEntrySize, '\0');
    if (type != 0) {
        const int n = int(std::min<qsizetype>(name.size(), 31));
        for (int i = 0; i < n; ++i) put16(e, i * 2, name[i].unicode());
        put16(e, 64, quint16((n + 1) * 2));
    }
    e[66] = char(type);
    e[67] = char(1);   // black
    put32(e, 68, kNoStream);
    put32(e, 72, kNoStream);
    put32(e, 76, child);
    return e;
}

[[noreturn]] void damaged(const QString &path)
{
    throw ZvError(XlsCompoundFile::UnreadableMessage(path));
}

// The container as read: the file's bytes and its allocation tables.
struct Reader {
    // Kept only for the damaged() message that every check raises.
    QString path;
    QByteArray file;
    int sectorSize = kSector;
    quint32 sectors = 0;             // sectors the file holds (a last partial one counts)
    std::vector<quint32> fat;
    std::vector<quint32> miniFat;
    QByteArray miniStream;

    QByteArray sector(quint32 id) const
    {
        // The header fills the first sectorSize bytes, so sector id lives one sector further on.
        // With 512-byte sectors, id 0 starts at 512 and id 3 starts at 2048.
        const qsizetype at = qsizetype(id + 1) * sectorSize;
        QByteArray s = file.mid(at, sectorSize);
        // A last sector cut short by the end of the file is padded with zeros, so callers always
        // get a full sector.
        if (s.size() < sectorSize) s.append(QByteArray(sectorSize - s.size(), '\0'));
        return s;
    }

    // The sectors of the chain from start, checked: every sector in the
    // file and in the table, no sector twice.
    std::vector<quint32> chain(quint32 start, const std::vector<quint32> &table, quint32 limit) const
    {
        // Each sector is marked in seen, so a looping chain is caught and the walk always ends.
        // Because the file is capped at 1 GiB, limit stays far below the special values, so free
        // and FAT markers met inside a chain fail the limit check and count as damage. The size
        // check comes before seen[s] so the index is valid.
        std::vector<quint32> out;
        std::vector<bool> seen(table.size(), false);
        quint32 s = start;
        while (s != kEndOfChain) {
            if (s >= table.size() || s >= limit || seen[s]) damaged(path);
            seen[s] = true;
            out.push_back(s);
            s = table[s];
        }
        return out;
    }

    QByteArray readChain(quint32 start, quint64 size) const
    {
        // A zero size reads nothing and does not walk the chain, so the start id of an empty
        // stream is never checked.
        if (size == 0) return {};
        const std::vector<quint32> ids = chain(start, fat, sectors);
        // The chain must hold the whole size before anything is copied. Copying stops once size is
        // reached, and the overshoot is truncated: 1000 bytes in 512-byte sectors take 2 sectors,
        // and 1024 bytes are cut to 1000.
        if (quint64(ids.size()) * quint64(sectorSize) < size) damaged(path);
        QByteArray out;
        out.reserve(qsizetype(ids.size()) * sectorSize);
        for (const quint32 id : ids) {
            out += sector(id);
            if (quint64(out.size()) >= size) break;
        }
        out.truncate(qsizetype(size));
        return out;
    }

    QByteArray readMiniChain(quint32 start, quint64 size) const
    {
        if (size == 0) return {};
        // Mini sectors are counted with a last partial one included: a 130-byte mini stream has 3.
        const quint32 miniSectors = quint32((miniStream.size() + kMiniSector - 1) / kMiniSector);
        const std::vector<quint32> ids = chain(start, miniFat, miniSectors);
        if (quint64(ids.size()) * kMiniSector < size) damaged(path);
        QByteArray out;
        out.reserve(qsizetype(size));
        for (const quint32 id : ids) {
            out += miniStream.mid(qsizetype(id) * kMiniSector, kMiniSector);
            if (quint64(out.size()) >= size) break;
        }
        // The last mini sector may be short, because mid stops at the end of the mini stream, so
        // the length is checked again after copying.
        if (quint64(out.size()) < size) damaged(path);
        out.truncate(qsizetype(size));
        return out;
    }
};

// The stream size is the 32-bit value at byte 120 of the entry. For version 4 files, the value at
// 124 is its high half.
quint64 entrySize(const QByteArray &raw, int majorVersion)
{
    const quint64 low = get32(raw, 120);
    // Version 3 files may leave garbage in the high half.
    return majorVersion == 3 ? low : low | (quint64(get32(raw, 124)) << 32);
}

} // namespace

QString XlsCompoundFile::UnreadableMessage(const QString &path)
{
    return QStringLiteral("您所打开的EXCEL文件有误,不能识别\n%1").arg(path);
}

QString XlsCompoundFile::Entry::name() const
{
    // The length field counts bytes and includes the terminator. It is capped at 64 (32 UTF-16
    // units), and reading also stops at the first null. A field of 18 yields 9 units, and the
    // ninth, a null, ends it.
    const int bytes = std::min<int>(get16(raw, 64), 64);
    QString n;
    for (int i = 0; i + 1 < bytes; i += 2) {
        const QChar c(get16(raw, i));
        if (c.isNull()) break;
        n += c;
    }
    return n;
}

// Only the root's child and its siblings are searched. Storages are not descended into, because
// their child links are never pushed. Out-of-range ids, kNoStream among them, and ids already seen
// are skipped rather than treated as damage. The first match in this depth-first order wins.
int XlsCompoundFile::Container::rootStream(const QString &name) const
{
    if (entries.isEmpty()) return -1;
    // Walk the root's children (a binary tree through the left and right
    // links).
    std::vector<quint32> pending{get32(entries[0].raw, 76)};
    std::vector<bool> seen(size_t(entries.size()), false);
    while (!pending.empty()) {
        const quint32 id = pending.back();
        pending.pop_back();
        if (id >= quint32(entries.size()) || seen[id]) continue;
        seen[id] = true;
        const Entry &e = entries[int(id)];
        if (e.type() == Entry::Stream && e.name().compare(name, Qt::CaseInsensitive) == 0) return int(id);
        pending.push_back(get32(e.raw, 68));
        pending.push_back(get32(e.raw, 72));
    }
    return -1;
}

XlsCompoundFile::Container XlsCompoundFile::Read(const QString &path)
{
    // A file that cannot be opened gives its own message with the system's error text, not the
    // unreadable-workbook one.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ZvError(QStringLiteral("不能读取文件 %1: %2").arg(path, f.errorString()));
    // Not read whole unless it starts as a container and is of a size an
    // Excel 97-2003 workbook can have.
    if (f.peek(8) != QByteArray(reinterpret_cast<const char *>(kSignature), 8) || f.size() > (qint64(1) << 30)) damaged(path);
    Reader r;
    Container c;
    r.path = path;
    r.file = f.readAll();
    f.close();
    const QByteArray &file = r.file;
    // Checked again on the bytes actually read, which must also hold at least one 512-byte header.
    if (file.size() < kSector || std::memcmp(file.constData(), kSignature, 8) != 0) damaged(path);
    const int major = get16(file, 26);
    const int shift = get16(file, 30);
    // Accepted headers: byte-order mark 0xFFFE, version 3 with 512-byte sectors or version 4 with
    // 4096-byte ones, a mini sector shift of 6 (64 bytes) and a mini cutoff of 4096.
    if (get16(file, 28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12))
        || get16(file, 32) != 6 || get32(file, 56) != kMiniCutoff)
        damaged(path);
    r.sectorSize = 1 << shift;
    c.sectorShift = shift;
    if (file.size() <= r.sectorSize) damaged(path);
    // Sectors after the header, with a partial last one counted: a 512-byte header plus 1300 bytes
    // gives 3 sectors.
    r.sectors = quint32((file.size() - r.sectorSize + r.sectorSize - 1) / r.sectorSize);
    const int idsPerSector = r.sectorSize / 4;

    // The FAT sectors: the header's 109, then the DIFAT chain.
    const quint32 fatSectors = get32(file, 44);
    // The header's FAT sector count is at 44, and its DIFAT sector count is at 72. Both must fit
    // within the file's sectors, and at least one FAT sector is needed.
    const quint32 difatSectors = get32(file, 72);
    if (fatSectors == 0 || fatSectors > r.sectors || difatSectors > r.sectors) damaged(path);
    std::vector<quint32> fatIds;
    // Up to 109 FAT sector ids come from the header itself, starting at byte 76.
    for (int i = 0; i < kHeaderDifat && fatIds.size() < fatSectors; ++i) fatIds.push_back(get32(file, 76 + i * 4));
    {
        std::vector<bool> seen(r.sectors, false);
        // The DIFAT chain starts at 68. Each DIFAT sector lists idsPerSector - 1 FAT ids (127 with
        // 512-byte sectors), and its last slot links to the next one. n stops the walk at the
        // declared count, and seen catches loops.
        quint32 next = get32(file, 68);
        for (quint32 n = 0; fatIds.size() < fatSectors; ++n) {
            if (n >= difatSectors || next >= r.sectors || seen[next]) damaged(path);
            seen[next] = true;
            const QByteArray s = r.sector(next);
            for (int i = 0; i < idsPerSector - 1 && fatIds.size() < fatSectors; ++i) fatIds.push_back(get32(s, i * 4));
            next = get32(s, (idsPerSector - 1) * 4);
        }
    }
    {
        // The FAT is the FAT sectors' contents joined in listed order. A sector listed twice or
        // out of range is damage.
        std::vector<bool> seen(r.sectors, false);
        r.fat.reserve(size_t(fatSectors) * size_t(idsPerSector));
        for (const quint32 id : fatIds) {
            if (id >= r.sectors || seen[id]) damaged(path);
            seen[id] = true;
            const QByteArray s = r.sector(id);
            for (int i = 0; i < idsPerSector; ++i) r.fat.push_back(get32(s, i * 4));
        }
    }

    // The directory.
    const std::vector<quint32> dirIds = r.chain(get32(file, 48), r.fat, r.sectors);
    QByteArray dir;
    for (const quint32 id : dirIds) dir += r.sector(id);
    const int entryCount = int(dir.size() / kEntrySize);
    if (entryCount < 1) damaged(path);
    c.entries.resize(entryCount);
    for (int i = 0; i < entryCount; ++i) c.entries[i].raw = dir.mid(qsizetype(i) * kEntrySize, kEntrySize);
    if (c.entries[0].type() != Entry::Root) damaged(path);

    // The tree: every entry reached once, from the root down.
    std::vector<bool> reached(size_t(entryCount), false);
    {
        // Unlike rootStream, this walk treats an out-of-range link or an entry reached twice as
        // damage. Only storages and streams may appear below the root, and only storages have
        // their child links followed.
        reached[0] = true;
        std::vector<quint32> pending{get32(c.entries[0].raw, 76)};
        while (!pending.empty()) {
            const quint32 id = pending.back();
            pending.pop_back();
            if (id == kNoStream) continue;
            if (id >= quint32(entryCount) || reached[id]) damaged(path);
            reached[id] = true;
            const Entry &e = c.entries[int(id)];
            if (e.type() != Entry::Storage && e.type() != Entry::Stream) damaged(path);
            pending.push_back(get32(e.raw, 68));
            pending.push_back(get32(e.raw, 72));
            if (e.type() == Entry::Storage) pending.push_back(get32(e.raw, 76));
        }
    }

    // The mini stream and its table.
    const Entry &root = c.entries[0];
    // The root entry's size and start sector describe the mini stream, which is held in regular
    // sectors. A size beyond the file's length is refused before it is read.
    const quint64 miniSize = entrySize(root.raw, major);
    if (miniSize > quint64(file.size())) damaged(path);
    r.miniStream = r.readChain(get32(root.raw, 116), miniSize);
    // The mini FAT starts at the sector given at 60, and its sector count is at 64. Whole sectors
    // are read, so trailing entries past the used ones are kept as they are.
    const quint32 miniFatStart = get32(file, 60);
    if (miniFatStart != kEndOfChain && get32(file, 64) != 0) {
        QByteArray mf;
        for (const quint32 id : r.chain(miniFatStart, r.fat, r.sectors)) mf += r.sector(id);
        r.miniFat.reserve(size_t(mf.size() / 4));
        for (qsizetype i = 0; i + 4 <= mf.size(); i += 4) r.miniFat.push_back(get32(mf, i));
    }

    // Entry 0, the root, is skipped: its content is the mini stream read above.
    for (int i = 1; i < entryCount; ++i) {
        Entry &e = c.entries[i];
        if (!reached[size_t(i)]) {
            // Left over from an earlier version of the file: nobody sees it.
            e.raw = dirEntry(QString(), 0, kNoStream);
            continue;
        }
        if (e.type() != Entry::Stream) continue;
        const quint64 size = entrySize(e.raw, major);
        if (size > quint64(file.size())) damaged(path);
        const quint32 start = get32(e.raw, 116);
        // Streams under the 4096-byte cutoff are in the mini stream. A 4095-byte stream is read
        // from mini sectors, and a 4096-byte one from regular sectors.
        e.data = size < kMiniCutoff ? r.readMiniChain(start, size) : r.readChain(start, size);
    }
    return c;
}

void XlsCompoundFile::Write(const QString &path, const Container &container)
{
    // The same checks Read makes on entry 0 and the sector shift, so Write never emits a header it
    // would itself refuse.
    if (container.entries.isEmpty() || container.entries[0].type() != Entry::Root)
        throw ZvError(QStringLiteral("Excel 97-2003 工作簿的结构有误"));
    if (container.sectorShift != 9 && container.sectorShift != 12)
        throw ZvError(QStringLiteral("Excel 97-2003 工作簿的结构有误"));
    const int sector = 1 << container.sectorShift;
    const int idsPerSector = sector / 4;
    // Copies of the raw entries, so start sectors and sizes can be rewritten while container stays
    // unchanged.
    QVector<QByteArray> raws;
    for (const Entry &e : container.entries) raws << e.raw;

    // Short streams go to the mini stream, the others to sectors of their own.
    QByteArray mini;
    std::vector<quint32> miniFat;
    QByteArray body;
    std::vector<quint32> fat;
    // Links count consecutive ids from first, and the last gets end of chain. With first 5 and
    // count 3, the entries become 5→6, 6→7, 7→end. push_back lands at the right index only because
    // callers pass first equal to table.size().
    const auto chainSectors = [&](std::vector<quint32> &table, quint32 first, quint32 count) {
        for (quint32 i = 0; i < count; ++i) table.push_back(i + 1 < count ? first + i + 1 : kEndOfChain);
    };
    // Appends data padded to whole sectors. The body is written right after the header, so the FAT
    // index of each new sector is also its sector id. Empty data takes no sector and gets end of
    // chain.
    const auto appendSectors = [&](const QByteArray &data) -> quint32 {
        if (data.isEmpty()) return kEndOfChain;
        const quint32 first = quint32(fat.size());
        const quint32 count = quint32((data.size() + sector - 1) / sector);
        if (quint64(first) + count > kMaxRegSector) throw ZvError(QStringLiteral("Excel 97-2003 工作簿太大"));
        body += data;
        body.append(QByteArray(qsizetype(count) * sector - data.size(), '\0'));
        chainSectors(fat, first, count);
        return first;
    };
    for (int i = 1; i < container.entries.size(); ++i) {
        const Entry &e = container.entries[i];
        QByteArray &raw = raws[i];
        if (e.type() != Entry::Stream) continue;
        // A size of zero keeps start at end of chain and takes no sector. Storage and unused
        // entries are skipped, keeping their start and size bytes as read.
        const quint32 size = quint32(e.data.size());
        quint32 start = kEndOfChain;
        // A 100-byte stream takes 2 mini sectors and is padded with 28 zero bytes.
        if (size > 0 && size < kMiniCutoff) {
            start = quint32(miniFat.size());
            const quint32 count = (size + kMiniSector - 1) / kMiniSector;
            mini += e.data;
            mini.append(QByteArray(qsizetype(count) * kMiniSector - e.data.size(), '\0'));
            chainSectors(miniFat, start, count);
        } else if (size > 0) {
            start = appendSectors(e.data);
        }
        put32(raw, 116, start);
        // Sizes are written as 32 bits with the high half zeroed, as the 32-bit size variable
        // cannot be larger.
        put32(raw, 120, size);
        put32(raw, 124, 0);
    }
    // The mini stream goes into regular sectors after every large stream. The root entry's start
    // and size describe it, and an empty mini stream gets end of chain and 0.
    const quint32 miniStart = appendSectors(mini);
    put32(raws[0], 116, miniStart);
    put32(raws[0], 120, quint32(mini.size()));
    put32(raws[0], 124, 0);

    QByteArray miniFatBytes(qsizetype(miniFat.size()) * 4, '\0');
    for (size_t i = 0; i < miniFat.size(); ++i) put32(miniFatBytes, qsizetype(i) * 4, miniFat[i]);
    // Padding with 0xFF bytes fills the rest of the sector with free entries.
    if (miniFatBytes.size() % sector)
        miniFatBytes.append(QByteArray(sector - miniFatBytes.size() % sector, '\xFF'));
    const quint32 miniFatSectors = quint32(miniFatBytes.size() / sector);
    const quint32 miniFatStart = appendSectors(miniFatBytes);

    QByteArray dir;
    for (const QByteArray &raw : raws) dir += raw;
    while (dir.size() % sector) dir += dirEntry(QString(), 0, kNoStream);
    const quint32 dirStart = appendSectors(dir);

    // FAT sectors must also map themselves and the DIFAT sectors.
    const quint32 dataSectors = quint32(fat.size());
    quint32 fatSectors = 1, difatSectors = 0;
    // The FAT must map the data sectors, itself and the DIFAT sectors, so its size is found by
    // iterating until it covers them all. With 128 ids a sector and 300 data sectors: starting at
    // 1 FAT sector gives (300 + 1 + 127) / 128 = 3, and 3 gives (300 + 3 + 127) / 128 = 3, so 3 it
    // is.
    for (;;) {
        // FAT sectors beyond the header's 109 are listed in DIFAT sectors holding idsPerSector - 1
        // ids each, rounded up.
        difatSectors = fatSectors > kHeaderDifat ? (fatSectors - kHeaderDifat + idsPerSector - 2) / (idsPerSector - 1) : 0;
        const quint32 needed = (dataSectors + fatSectors + difatSectors + idsPerSector - 1) / idsPerSector;
        if (needed <= fatSectors) break;
        fatSectors = needed;
    }
    // The FAT sectors follow the data sectors, and the DIFAT sectors follow them. The FAT is
    // padded to whole sectors with free entries; the loop above makes sure that length reaches
    // past every DIFAT sector.
    const quint32 firstFat = dataSectors;
    const quint32 firstDifat = firstFat + fatSectors;
    fat.resize(size_t(fatSectors) * idsPerSector, kFree);
    for (quint32 i = 0; i < fatSectors; ++i) fat[firstFat + i] = kFatSector;
    for (quint32 i = 0; i < difatSectors; ++i) fat[firstDifat + i] = kDifatSector;

    QByteArray header(sector, '\0');   // the header fills the first sector
    std::memcpy(header.data(), kSignature, 8);
    put16(header, 24, 0x003E);   // minor version
    put16(header, 26, container.sectorShift == 9 ? 3 : 4);   // version 3: 512-byte sectors, 4: 4096
    put16(header, 28, 0xFFFE);   // little-endian
    put16(header, 30, quint16(container.sectorShift));
    // The directory sector count is filled only for version 4. Version 3 leaves it zero.
    if (container.sectorShift == 12) put32(header, 40, quint32(dir.size() / sector));
    put16(header, 32, 6);        // mini sector size 2^6
    put32(header, 44, fatSectors);
    put32(header, 48, dirStart);
    put32(header, 56, kMiniCutoff);
    put32(header, 60, miniFatSectors ? miniFatStart : kEndOfChain);
    put32(header, 64, miniFatSectors);
    put32(header, 68, difatSectors ? firstDifat : kEndOfChain);
    put32(header, 72, difatSectors);
    // The header lists the first 109 FAT sectors, and its unused slots are marked free.
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(header, 76 + i * 4, quint32(i) < fatSectors ? firstFat + quint32(i) : kFree);

    QByteArray fatBytes(qsizetype(fat.size()) * 4, '\0');
    for (size_t i = 0; i < fat.size(); ++i) put32(fatBytes, qsizetype(i) * 4, fat[i]);

    QByteArray difat(qsizetype(difatSectors) * sector, '\0');
    // DIFAT sector s lists the FAT sectors from 109 + s * (idsPerSector - 1) on, and its last slot
    // links to the next DIFAT sector or ends the chain.
    for (quint32 s = 0; s < difatSectors; ++s) {
        const qsizetype base = qsizetype(s) * sector;
        for (int i = 0; i < idsPerSector - 1; ++i) {
            const quint32 fatIndex = kHeaderDifat + s * (idsPerSector - 1) + quint32(i);
            put32(difat, base + i * 4, fatIndex < fatSectors ? firstFat + fatIndex : kFree);
        }
        put32(difat, base + (idsPerSector - 1) * 4, s + 1 < difatSectors ? firstDifat + s + 1 : kEndOfChain);
    }

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(path, f.errorString()));
    // The write order is header, body, FAT, DIFAT, the order in which the sector ids were assigned
    // above.
    for (const QByteArray *part : {&header, &body, &fatBytes, &difat})
        if (f.write(*part) != part->size())
            throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(path, f.errorString()));
    if (!f.flush()) throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(path, f.errorString()));
    f.close();
}

void XlsCompoundFile::Write(const QString &path, const QString &streamName, QByteArray stream)
{
    // A root whose child is entry 1, and one stream with no siblings, in the default 512-byte
    // sectors.
    Container c;
    c.entries.resize(2);
    c.entries[0].raw = dirEntry(QStringLiteral("Root Entry"), Entry::Root, 1);
    c.entries[1].raw = dirEntry(streamName, Entry::Stream, kNoStream);
    c.entries[1].data = std::move(stream);
    Write(path, c);
}
