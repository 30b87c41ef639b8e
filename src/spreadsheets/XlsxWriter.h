#pragma once
#include "ExportWriter.h"

#include <QFile>
#include <QVector>
#include <memory>
#include <string>
#include <vector>

class XlsxWorkbook;

// An Office Open XML workbook (.xlsx) of one sheet, or an existing workbook
// with one sheet more (addToWorkbook), streamed: the XML of each
// row is deflated straight into the sheet's entry of the zip file, so a
// million rows take no more memory than one, and every byte is compressed
// once, at zlib's fastest level, by a thread of its own while the next rows
// are formed. Texts are written in their cells (inline
// strings), so no table of strings grows with the list.
//
// The head of the sheet (the used range and the column widths, which follow
// every row) comes first in the entry but is known only at the end: it sits
// in stored (uncompressed) blocks of a size fixed when the sheet starts and
// is written over when the last row is in, together with the entry's
// checksum and sizes.
class XlsxWriter : public ExportWriter {
public:
    // The namespaces of a workbook's parts (the transitional form).
    static constexpr char kMainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    static constexpr char kRelNamespace[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    static constexpr char kPackageRelNamespace[] = "http://schemas.openxmlformats.org/package/2006/relationships";

    XlsxWriter();
    ~XlsxWriter() override;
    void begin(const QString &path, const QString &sheetName, const QStringList &captions) override;
    // The workbook's parts are copied as they are stored but for the few
    // that name the new sheet, hold its formats, or select another sheet.
    QStringList addToWorkbook(const QString &path) override;
    void addRow(const QVector<ExportCell> &cells) override;
    void finish() override;
    void abandon() override;

    // Cell formats (indexes into the workbook's cellXfs).
    enum Style : int { StyleDefault = 0, StyleCell = 1, StyleMoney = 2, StyleDate = 3, StyleDateTime = 4, StyleHeader = 5 };

    // Largest sheet: rows (header included) and columns.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    // "A", "B", ... "Z", "AA", ... for a zero-based column.
    static std::string ColumnName(int column);
    // A text as the content of an XML element: "&", "<", ">" escaped, line
    // feeds and tabs kept, a carriage return as a character reference, other
    // control characters (which XML cannot carry) and a literal "_xHHHH_"
    // in the spreadsheet's own "_xHHHH_" form; UTF-8. Adds its width in
    // character cells (a CJK character counts two) to *width when given.
    static void AppendXmlText(std::string &out, const QString &text, int *width = nullptr);

    // The export's formats as pieces of a style sheet (elements without a
    // prefix): the number formats of dates and times under the ids given,
    // the fonts of the cells and of the header, the header's fill, the
    // cells' border, and the five cell formats (cell, money, date, date and
    // time, header) over the ids of those.
    static QByteArray StyleNumberFormats(int dateFormat, int dateTimeFormat);
    static QByteArray StyleFonts();
    static QByteArray StyleHeaderFill();
    static QByteArray StyleBorder();
    static QByteArray StyleCellFormats(int font, int fill, int headerFill, int border, int dateFormat, int dateTimeFormat);
    // The whole style sheet of a new workbook, in the namespace given; its
    // first font (the workbook's default) is defaultFont when given.
    static QByteArray NewStyleSheet(const QByteArray &mainNs, const QByteArray &defaultFont = {});

private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint64 compressed = 0, size = 0, offset = 0;
        quint16 method = 8;
        quint16 flags = 0;
        quint16 versionNeeded = 20;
        quint16 dosTime = 0, dosDate = 0;
    };
    struct Deflater;

    void write(const char *data, qint64 size);
    void writeAt(qint64 offset, const QByteArray &data);
    void addSmallEntry(const QByteArray &name, const QByteArray &content, quint16 flags = 0);
    // The parts of the workbook the sheet is added to, then its new ones.
    void writeNewWorkbook(const QString &sheetName);
    void copyWorkbook(const QString &sheetName);
    void copyRawEntry(int index);
    void copyUnselectedEntry(int index);
    void beginSheetEntry();
    // Hands the XML formed so far to the compressing thread; with last,
    // waits until all of it is written. Raises what the thread met.
    void deflateXml(bool last);
    // The compressing thread: takes the pieces in order until the last.
    void compressPieces(Deflater &d);
    void compress(Deflater &d, const std::string &xml, bool last);
    void cell(int style);
    QByteArray sheetHead() const;
    QByteArray storedHead(const QByteArray &head) const;
    void writeCentralDirectory();
    [[noreturn]] void fail(const QString &what) const;

    QFile m_file;
    QString m_path;
    QVector<Entry> m_entries;
    std::unique_ptr<Deflater> m_deflater;
    std::string m_xml;               // XML not yet deflated
    QVector<int> m_widths;
    int m_columns = 0;
    quint32 m_row = 0;               // rows written, header included
    qint64 m_headerOffset = 0;       // the sheet entry's local header
    qint64 m_headOffset = 0;         // its reserved head
    int m_headReserve = 0;           // bytes of XML the head may take
    quint16 m_dosTime = 0, m_dosDate = 0;
    // Checksum and sizes of what follows the head: the compressing thread's
    // until it has written the last piece.
    quint32 m_bodyCrc = 0;
    quint64 m_bodySize = 0, m_bodyCompressed = 0;
    std::vector<char> m_out;

    // Adding to a workbook: the workbook read, the new sheet's part and
    // the namespaces it is written in.
    std::unique_ptr<XlsxWorkbook> m_book;
    QByteArray m_sheetPart = "xl/worksheets/sheet1.xml";
    QByteArray m_mainNs, m_relNs;
    // The opening of a cell of each style: "<c s=\"N\"".
    struct CellOpen {
        char text[24];
        int size;
    };
    CellOpen m_cellOpen[6];
    void setStyles(const int *xf);
};
