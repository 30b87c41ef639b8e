#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

// The Compound File container of an Excel 97-2003 workbook: a 512-byte
// header, the streams in sectors, the directory of storages and streams, the
// sector allocation table (FAT) and, past about 7 MB, the sectors that list
// the FAT sectors beyond the header's 109 (DIFAT). Streams shorter than 4096
// bytes live in the mini stream, in 64-byte sectors listed by the mini FAT.
namespace XlsCompoundFile {

// One directory entry: its 128 bytes as they were read (name, type, colour,
// tree links, CLSID, state bits, times) and, for a stream, its content.
// Starting sectors and sizes are set anew when the container is written.
struct Entry {
    enum Type : quint8 { Unused = 0, Storage = 1, Stream = 2, Root = 5 };
    QByteArray raw;     // 128 bytes
    QByteArray data;    // Stream: the content
    Type type() const { return Type(quint8(raw.at(66))); }
    QString name() const;
};

struct Container {
    QVector<Entry> entries;   // in directory order; entry 0 is the root
    int sectorShift = 9;      // sectors of 512 bytes (version 3) or 4096 (12, version 4)
    // The stream named name (any letter case) directly under the root; -1
    // when there is none.
    int rootStream(const QString &name) const;
};

// Reads the container at path. Every sector chain is checked (sectors out
// of range, loops, chains shorter than their stream) and so is the
// directory tree; a damaged or foreign file raises ZvError with
// "您所打开的EXCEL文件有误,不能识别" and the file name. Entries the
// directory tree does not reach are read as unused ones.
Container Read(const QString &path);

// Writes the container to path in sectors of its size: every entry as it
// was but for where its stream now lies. Raises ZvError.
void Write(const QString &path, const Container &container);

// Writes a file holding one stream named streamName. Raises ZvError.
void Write(const QString &path, const QString &streamName, QByteArray stream);

// The message and file name of a file that is not a workbook we can read.
QString UnreadableMessage(const QString &path);

} // namespace XlsCompoundFile
