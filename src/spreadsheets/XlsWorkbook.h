#pragma once
#include "XlsCompoundFile.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

// A record of a BIFF8 stream: its type and data.
struct XlsRecord {
    quint16 type = 0;
    QByteArray data;
};

// A string of the shared string table as it is stored: the characters
// (one byte each when compressed, else UTF-16), the rich-text runs and the
// phonetic data, byte for byte.
struct XlsSstString {
    quint16 length = 0;          // characters
    bool wide = false;           // two bytes a character
    QByteArray chars;
    bool rich = false;
    QByteArray runs;             // 4 bytes a run
    bool phonetic = false;
    QByteArray ext;              // the phonetic block

    static XlsSstString fromText(const QString &text);
    QString text() const;
    // Neither runs nor phonetic data: a cell showing it shows the text only.
    bool plain() const { return !rich && !phonetic; }
};

namespace XlsBiff {

enum : quint16 {
    BOF = 0x0809, EOFREC = 0x000A, CONTINUE = 0x003C, SST = 0x00FC, EXTSST = 0x00FF, FONT = 0x0031,
    FORMAT = 0x041E, XF = 0x00E0, STYLE = 0x0293, PALETTE = 0x0092, BOUNDSHEET = 0x0085, WINDOW1 = 0x003D,
    WINDOW2 = 0x023E, INDEX = 0x020B, FILEPASS = 0x002F, SUPBOOK = 0x01AE, TABID = 0x013D
};
constexpr int kMaxRecordData = 8224;

void Record(QByteArray &out, quint16 type, const QByteArray &data);

// The SST record and its CONTINUE records, then EXTSST, for the strings
// given; streamPos is where the SST record will stand in the stream.
QByteArray SstRecords(const QVector<XlsSstString> &strings, quint32 refs, quint32 streamPos);

// The 56 colours of the default palette (colour indexes 8 to 63), as RGB.
const std::array<quint32, 56> &DefaultPalette();

} // namespace XlsBiff

// What a sheet added to a workbook brings into its globals: our fonts,
// number formats and cell formats, a palette colour, the sheet's name and
// strings, and the sheet's own records.
struct XlsAddition {
    QVector<QByteArray> fonts;        // FONT data, after the workbook's last FONT
    QVector<QByteArray> formats;      // FORMAT data, after the last FORMAT
    QVector<QByteArray> xfs;          // XF data, after the last XF
    int paletteSlot = -1;             // 0-55: this palette colour is set to paletteRgb
    quint32 paletteRgb = 0;
    QString sheetName;
    QVector<QString> strings;         // appended to the shared strings
    quint32 stringRefs = 0;           // cells that show them
    QByteArray sheet;                 // the new sheet's substream, BOF to EOF
};

// An existing Excel 97-2003 workbook read to add a sheet to it: the
// container with every stream kept, the workbook globals record by record,
// the sheets' substreams and the shared strings. Refuses (ZvError with
// "您所打开的EXCEL文件有误,不能识别" and the file name) a file that is not
// a BIFF8 workbook, an encrypted one and a damaged one.
class XlsWorkbook {
public:
    explicit XlsWorkbook(const QString &path);

    QStringList sheetNames() const;
    // Font records there are, and the index the next FONT gets (fonts are
    // numbered 0-3, then 5 on: index 4 does not exist).
    int fontCount() const { return m_fontCount; }
    static quint16 FontIndex(int record) { return quint16(record < 4 ? record : record + 1); }
    int xfCount() const { return m_xfCount; }
    // Number format ids the workbook defines, with their format strings.
    const QHash<quint16, QString> &formats() const { return m_formats; }
    // The palette in effect (colour indexes 8 to 63), as RGB.
    const std::array<quint32, 56> &palette() const { return m_palette; }
    // Colour indexes that fonts and cell formats refer to.
    const QSet<int> &usedColours() const { return m_usedColours; }
    // Index of each shared string that a new cell can show as it is.
    QHash<QString, quint32> plainStrings() const;
    quint32 stringCount() const { return quint32(m_sst.size()); }
    // For reading the cells (SheetReader): a sheet's substream, BOF to EOF;
    // a shared string's text; the number format a cell format uses (0 for
    // an index without a cell format); whether dates count from 1904.
    const QByteArray &sheetStream(int sheet) const { return m_sheets[sheet].bytes; }
    QString sharedString(quint32 index) const { return index < quint32(m_sst.size()) ? m_sst[index].text() : QString(); }
    quint16 cellFormatNumberFormat(int xf) const { return xf >= 0 && xf < m_xfFormats.size() ? m_xfFormats[xf] : 0; }
    bool dates1904() const { return m_dates1904; }

    // The workbook stream with the addition: the new sheet after the
    // others and the active one; every sheet's position, the stream
    // positions inside the sheets and the string index made right.
    QByteArray withSheet(const XlsAddition &add) const;
    // The whole container with the Workbook stream replaced, in 512-byte
    // sectors whatever the sectors of the file read.
    void write(const QString &path, QByteArray workbookStream) const;

private:
    struct Sheet {
        QString name;
        quint32 offset = 0;
        QByteArray bytes;                 // BOF to EOF
        QVector<qsizetype> indexes;       // INDEX records: where their data starts in bytes
        QVector<qsizetype> windows;       // WINDOW2 records: the same
    };
    [[noreturn]] void damaged() const;
    void readGlobals(const QByteArray &stream);
    void readSheet(const QByteArray &stream, Sheet &sheet) const;
    void readSst();

    QString m_path;
    XlsCompoundFile::Container m_container;
    int m_streamEntry = -1;
    QVector<XlsRecord> m_globals;          // BOF to EOF
    quint32 m_globalsEnd = 0;
    QVector<Sheet> m_sheets;               // in BOUNDSHEET order
    int m_fontCount = 0;
    int m_xfCount = 0;
    QVector<quint16> m_xfFormats;          // per XF: its number format
    bool m_dates1904 = false;
    QHash<quint16, QString> m_formats;
    std::array<quint32, 56> m_palette{};
    QSet<int> m_usedColours;
    QVector<XlsSstString> m_sst;
    quint32 m_sstRefs = 0;
};
