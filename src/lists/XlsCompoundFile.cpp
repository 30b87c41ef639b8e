/*
 * Writes a compound file that holds a single stream. The file is laid out as the header, then the
 * stream's sectors, one directory sector, the FAT sectors and the DIFAT sectors, in that order.
 * Sector numbers count from the first sector after the header: the stream starts at sector 0, the
 * directory follows it, then the FAT and then the DIFAT. The FAT chains the stream's sectors one
 * after another. A failure to open, write or flush the file raises ZvError.
 */
#include "XlsCompoundFile.h"

#include "db/ZvError.h"

#include <QFile>
#include <QtEndian>
#include <vector>

namespace {

constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;
constexpr int kHeaderDifat = 109;
constexpr int kIdsPerSector = kSector / 4;

void put16(QByteArray &b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// Builds one 128-byte directory entry. The name is written as UTF-16, at most 31 characters, and
// its byte length counts the terminator: "Root Entry" (10 characters) gives 22. A type of 0 (an
// unused entry) gets no name. Both sibling links are set to none.
QByteArray dirEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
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
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

} // namespace

void XlsCompoundFile::Write(const QString &path, const QString &streamName, QByteArray stream)
{
    // Pads the stream with zeros to the mini stream cut-off that the header records, so that it is
    // kept in regular sectors. A 1000-byte stream gets 3096 zero bytes.
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    const quint32 streamSize = quint32(stream.size());
    // Rounds up to whole sectors and pads the last one. For example, 5000 bytes take 10 sectors
    // and are padded to 5120.
    const quint32 streamSectors = quint32((stream.size() + kSector - 1) / kSector);
    stream.append(QByteArray(qsizetype(streamSectors) * kSector - stream.size(), '\0'));
    const quint32 dirSector = streamSectors;
    // Counts the stream's sectors plus the single directory sector.
    const quint32 dataSectors = streamSectors + 1;

    // FAT sectors must also map themselves and the DIFAT sectors.
    quint32 fatSectors = 1, difatSectors = 0;
    // Looks for a FAT that can map every sector, itself and the DIFAT included, at 128 ids per FAT
    // sector. For a 5000-byte stream, dataSectors is 11, and with one FAT sector and no DIFAT,
    // (11+1+0+127)/128 = 1, so the loop stops at once.
    for (;;) {
        // The header lists 109 FAT sectors and each DIFAT sector lists 127 more, with its last
        // slot linking to the next one. This computes ceil((fatSectors-109)/127).
        difatSectors = fatSectors > kHeaderDifat ? (fatSectors - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        const quint32 needed = (dataSectors + fatSectors + difatSectors + kIdsPerSector - 1) / kIdsPerSector;
        if (needed <= fatSectors) break;
        fatSectors = needed;
    }
    const quint32 firstFat = dataSectors;
    const quint32 firstDifat = firstFat + fatSectors;

    // Entries past the sectors in use stay free, up to the end of the last FAT sector.
    std::vector<quint32> fat(size_t(fatSectors) * kIdsPerSector, kFree);
    for (quint32 i = 0; i < streamSectors; ++i) fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
    fat[dirSector] = kEndOfChain;
    for (quint32 i = 0; i < fatSectors; ++i) fat[firstFat + i] = kFatSector;
    for (quint32 i = 0; i < difatSectors; ++i) fat[firstDifat + i] = kDifatSector;

    QByteArray header(kSector, '\0');
    static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    memcpy(header.data(), sig, 8);
    put16(header, 24, 0x003E);   // minor version
    put16(header, 26, 0x0003);   // major version 3: 512-byte sectors
    put16(header, 28, 0xFFFE);   // little-endian
    put16(header, 30, 9);        // sector size 2^9
    put16(header, 32, 6);        // mini sector size 2^6
    put32(header, 44, fatSectors);
    put32(header, 48, dirSector);
    put32(header, 56, 4096);     // mini stream cut-off
    put32(header, 60, kEndOfChain);   // no mini FAT
    put32(header, 64, 0);
    put32(header, 68, difatSectors ? firstDifat : kEndOfChain);
    put32(header, 72, difatSectors);
    // The first 109 FAT sector numbers go in the header; the unused slots are marked free.
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(header, 76 + i * 4, quint32(i) < fatSectors ? firstFat + quint32(i) : kFree);

    QByteArray dir;
    // The root entry points to entry 1, the stream. It has no start sector and a size of 0 because
    // there is no mini stream. The two empty entries fill out the 512-byte sector.
    dir += dirEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    dir += dirEntry(streamName, 2, kNoStream, 0, streamSize);
    dir += dirEntry(QString(), 0, kNoStream, 0, 0);
    dir += dirEntry(QString(), 0, kNoStream, 0, 0);

    QByteArray fatBytes(qsizetype(fat.size()) * 4, '\0');
    for (size_t i = 0; i < fat.size(); ++i) put32(fatBytes, int(i * 4), fat[i]);

    QByteArray difat(qsizetype(difatSectors) * kSector, '\0');
    // DIFAT sector s lists FAT sectors from 109+127*s on. Its last slot holds the next DIFAT
    // sector, or the end of the chain.
    for (quint32 s = 0; s < difatSectors; ++s) {
        const int base = int(s) * kSector;
        for (int i = 0; i < kIdsPerSector - 1; ++i) {
            const quint32 fatIndex = kHeaderDifat + s * (kIdsPerSector - 1) + quint32(i);
            put32(difat, base + i * 4, fatIndex < fatSectors ? firstFat + fatIndex : kFree);
        }
        put32(difat, base + (kIdsPerSector - 1) * 4, s + 1 < difatSectors ? firstDifat + s + 1 : kEndOfChain);
    }

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(path, f.errorString()));
    // The parts are written in the same order as the sector numbers above, so the positions
    // recorded in the FAT match the file.
    for (const QByteArray *part : {&header, &stream, &dir, &fatBytes, &difat})
        if (f.write(*part) != part->size())
            throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(path, f.errorString()));
    if (!f.flush()) throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(path, f.errorString()));
    f.close();
}
