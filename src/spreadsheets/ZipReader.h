#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>
#include <functional>

// Reads a zip file (the container of .xlsx workbooks): the end record (also
// in its 64-bit form), the central directory and each entry's local header.
// Entries are read whole, streamed through inflate, or handed over as their
// compressed bytes untouched. A file that is not a zip, is split over disks,
// is damaged, or an entry that is encrypted, raises ZipReader::Error with the
// reason (in English: it is for the detail of a message, not the message).
class ZipReader {
public:
    struct Error {
        QString reason;
    };
    struct Entry {
        QByteArray name;          // as stored (UTF-8 or the old code page)
        quint16 versionNeeded = 20;
        quint16 flags = 0;
        quint16 method = 0;
        quint16 dosTime = 0, dosDate = 0;
        quint32 crc = 0;
        quint64 compressed = 0, size = 0;
        quint64 localOffset = 0;
        quint64 dataOffset = 0;   // the first byte of the compressed data
    };
    // Sink of bytes read; returning false stops the reading there.
    using Sink = std::function<bool(const char *data, qsizetype size)>;

    ZipReader() = default;
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    void open(const QString &path);
    void close();
    const QVector<Entry> &entries() const { return m_entries; }
    // The entry of that name, letter case aside (part names of a package
    // are compared so); -1 when there is none.
    int find(const QByteArray &name) const;
    // The whole content, checked against the entry's checksum. Refuses an
    // entry larger than limit.
    QByteArray read(int index, qint64 limit = qint64(256) << 20);
    // The content in pieces, in order. When the sink takes everything, the
    // content is checked against the entry's checksum and size at the end.
    void inflate(int index, const Sink &sink);
    // The compressed bytes as they are in the file.
    void copyRaw(int index, const Sink &sink);

private:
    [[noreturn]] static void fail(const QString &reason);
    QByteArray readAt(quint64 offset, qint64 size);

    QFile m_file;
    quint64 m_size = 0;
    QVector<Entry> m_entries;
};
