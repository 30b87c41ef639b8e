/*
 * Writes a one-sheet .xlsx by hand. StoredZip writes each package part as a stored zip entry and
 * keeps its name, CRC, size and offset. finish() then appends the central directory and end
 * record, which point back at those entries. SheetXml builds the worksheet in memory with inline
 * strings, so no shared-strings part is needed, and it names styles by their index in the fixed
 * style table. WriteBandedXlsx adds the parts to a temporary file and renames it onto the target
 * only after the whole zip is written and flushed.
 */
#include "spreadsheets/BandedXlsx.h"

#include "db/ZvError.h"
#include "spreadsheets/XlsxWriter.h"

#include <QFile>
#include <algorithm>
#include <zlib.h>

namespace {

// A zip file of stored (uncompressed) entries: the sheet is small.
class StoredZip {
public:
    explicit StoredZip(QFile &f) : m_file(f) {}
    // Writes a local entry header and the data straight away, and keeps the entry for the central
    // directory. The offset is the file position before the header, and finish() needs it to point
    // back here.
    void add(const QByteArray &name, const QByteArray &data)
    {
        Entry e;
        e.name = name;
        // The inner crc32 call gives zlib's start value. The outer call then runs the CRC over the
        // whole part.
        e.crc = quint32(crc32(crc32(0L, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        e.size = quint32(data.size());
        e.offset = quint32(m_file.pos());
        QByteArray h;
        // After the signature come: version 20, flag 0, method 0 (stored), then the time and date
        // fields. Both sizes are the same because the data is not compressed.
        u32(h, 0x04034b50); u16(h, 20); u16(h, 0); u16(h, 0); u16(h, 0); u16(h, 0x21);
        u32(h, e.crc); u32(h, e.size); u32(h, e.size); u16(h, quint16(name.size())); u16(h, 0);
        h += name;
        put(h);
        put(data);
        m_entries.push_back(e);
    }
    void finish()
    {
        // The central directory starts where the last entry's data ended. The end record stores
        // this offset together with the directory's length.
        const quint32 start = quint32(m_file.pos());
        QByteArray c;
        for (const Entry &e : m_entries) {
            u32(c, 0x02014b50); u16(c, 20); u16(c, 20); u16(c, 0); u16(c, 0); u16(c, 0); u16(c, 0x21);
            u32(c, e.crc); u32(c, e.size); u32(c, e.size); u16(c, quint16(e.name.size())); u16(c, 0); u16(c, 0);
            u16(c, 0); u16(c, 0); u32(c, 0); u32(c, e.offset);
            c += e.name;
        }
        put(c);
        QByteArray end;
        // Both entry counts are the total, since the archive is a single disk.
        u32(end, 0x06054b50); u16(end, 0); u16(end, 0); u16(end, quint16(m_entries.size()));
        u16(end, quint16(m_entries.size())); u32(end, quint32(c.size())); u32(end, start); u16(end, 0);
        put(end);
    }

private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0, size = 0, offset = 0;
    };
    // Zip fields are little-endian: low byte first.
    static void u16(QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
    static void u32(QByteArray &b, quint32 v) { u16(b, quint16(v & 0xffff)); u16(b, quint16(v >> 16)); }
    void put(const QByteArray &b)
    {
        // A short write throws, so WriteBandedXlsx removes the partial file.
        if (m_file.write(b) != b.size()) throw ZvError(QStringLiteral("导出文件无法写入：") + m_file.fileName());
    }
    QFile &m_file;
    QVector<Entry> m_entries;
};

// Escapes text for XML through XlsxWriter and returns it as UTF-8 bytes.
QByteArray Xml(const QString &text)
{
    std::string out;
    XlsxWriter::AppendXmlText(out, text);
    return QByteArray::fromStdString(out);
}

// Column is 0-based and row is 1-based. For example, (2, 5) gives "C5".
QByteArray Ref(int column, int row) { return QByteArray::fromStdString(XlsxWriter::ColumnName(column)) + QByteArray::number(row); }

// Each value is an index into cellXfs in kStyles, so the enum must follow that order. TextCell
// uses number format 49 ("@", text) and MoneyCell uses 2 ("0.00"). Every style except Plain has
// the thin border.
enum Style { Plain = 0, TextCell = 1, MoneyCell = 2, BandYellow = 3, BandBlue = 4, NumberCell = 5 };

const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"宋体\"/></font><font><b/><sz val=\"10\"/><name val=\"宋体\"/></font></fonts>"
    "<fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF80\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFA5CBF1\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color auto=\"1\"/></right>"
    "<top style=\"thin\"><color auto=\"1\"/></top><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"6\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\">"
    "<alignment horizontal=\"center\" vertical=\"center\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"3\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\">"
    "<alignment horizontal=\"center\" vertical=\"center\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/>"
    "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

QByteArray TextCellXml(int column, int row, const QString &text, int style)
{
    return "<c r=\"" + Ref(column, row) + "\" s=\"" + QByteArray::number(style) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
           + Xml(text) + "</t></is></c>";
}
QByteArray NumberCellXml(int column, int row, double value, int style)
{
    return "<c r=\"" + Ref(column, row) + "\" s=\"" + QByteArray::number(style) + "\"><v>"
           + QByteArray::number(value, 'g', 15) + "</v></c>";
}

QByteArray SheetXml(const BandedSheet &sheet, const QVector<QVector<ExportCell>> &rows)
{
    const int n = int(sheet.captions.size());
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // Covers the two heading rows plus the data rows. With 3 columns and 10 rows, this gives
    // "A1:C12". With no columns, it still names column A.
    x += "<dimension ref=\"A1:" + Ref(std::max(n, 1) - 1, int(rows.size()) + 2) + "\"/>";
    x += "<sheetFormatPr defaultRowHeight=\"13.5\"/>";
    if (n > 0) {
        x += "<cols>";
        for (int c = 0; c < n; ++c) {
            // Missing or non-positive widths fall back to 13.
            const int width = c < sheet.widths.size() && sheet.widths[c] > 0 ? sheet.widths[c] : 13;
            x += "<col min=\"" + QByteArray::number(c + 1) + "\" max=\"" + QByteArray::number(c + 1) + "\" width=\""
                 + QByteArray::number(width) + "\" customWidth=\"1\"/>";
        }
        x += "</cols>";
    }
    x += "<sheetData>";
    // The band of each column and its fill, alternating from yellow.
    QVector<int> fill(n, BandYellow);
    // Band b colours its own columns: blue when b is odd, yellow when even. Columns past n are cut
    // off, and columns no band covers stay yellow. For bands {first 0, count 2} and {first 2,
    // count 3}, A–B are yellow and C–E are blue.
    for (int b = 0; b < sheet.bands.size(); ++b)
        for (int c = sheet.bands[b].first; c < std::min(n, sheet.bands[b].first + sheet.bands[b].count); ++c)
            fill[c] = b % 2 ? BandBlue : BandYellow;
    x += "<row r=\"1\">";
    for (const SheetBand &b : sheet.bands) {
        if (b.first < 0 || b.first >= n) continue;
        x += TextCellXml(b.first, 1, b.title, fill[b.first]);
        // The rest of each band's run gets empty cells in the band's fill, so the merged title
        // area keeps its fill and border.
        for (int c = b.first + 1; c < std::min(n, b.first + b.count); ++c)
            x += "<c r=\"" + Ref(c, 1) + "\" s=\"" + QByteArray::number(fill[c]) + "\"/>";
    }
    x += "</row><row r=\"2\">";
    for (int c = 0; c < n; ++c) x += TextCellXml(c, 2, sheet.captions[c], fill[c]);
    x += "</row>";
    int r = 3;
    char number[ExportCell::kNumberTextSize];
    for (const QVector<ExportCell> &row : rows) {
        x += "<row r=\"" + QByteArray::number(r) + "\">";
        // Cells past the caption count are dropped. A short row simply ends early.
        for (int c = 0; c < std::min(n, int(row.size())); ++c) {
            const ExportCell &cell = row[c];
            switch (cell.kind) {
            case ExportCell::Empty: x += "<c r=\"" + Ref(c, r) + "\" s=\"" + QByteArray::number(TextCell) + "\"/>"; break;
            case ExportCell::Text: x += TextCellXml(c, r, cell.text, TextCell); break;
            case ExportCell::Number: x += NumberCellXml(c, r, cell.number, NumberCell); break;
            case ExportCell::Money: x += NumberCellXml(c, r, cell.number, MoneyCell); break;
            case ExportCell::Date:
            case ExportCell::DateTime:
                // Dates are written as the text numberText produces, with the text style, not as
                // date serials. numberText returns the length used here.
                x += TextCellXml(c, r, QString::fromLatin1(number, cell.numberText(number)), TextCell);
                break;
            }
        }
        x += "</row>";
        ++r;
    }
    x += "</sheetData>";
    QByteArray merges;
    int merged = 0;
    for (const SheetBand &b : sheet.bands) {
        // Only bands of two or more columns that lie wholly inside the sheet are merged. A band of
        // one column needs no merge.
        if (b.count < 2 || b.first < 0 || b.first + b.count > n) continue;
        merges += "<mergeCell ref=\"" + Ref(b.first, 1) + ":" + Ref(b.first + b.count - 1, 1) + "\"/>";
        ++merged;
    }
    if (merged) x += "<mergeCells count=\"" + QByteArray::number(merged) + "\">" + merges + "</mergeCells>";
    x += "</worksheet>";
    return x;
}

} // namespace

void WriteBandedXlsx(const QString &path, const BandedSheet &sheet, const QVector<QVector<ExportCell>> &rows)
{
    // Any ".part" file left over from an earlier attempt is removed, so the write starts empty.
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    {
        QFile f(temporary);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ZvError(QStringLiteral("导出文件无法写入：") + path);
        try {
            StoredZip zip(f);
            zip.add("[Content_Types].xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                    "</Types>");
            zip.add("_rels/.rels",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                    "</Relationships>");
            zip.add("xl/workbook.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<sheets><sheet name=\"" + Xml(sheet.sheetName) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
            zip.add("xl/_rels/workbook.xml.rels",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                    "</Relationships>");
            zip.add("xl/styles.xml", QByteArray(kStyles));
            zip.add("xl/worksheets/sheet1.xml", SheetXml(sheet, rows));
            zip.finish();
        } catch (...) {
            f.close();
            QFile::remove(temporary);
            throw;
        }
        // Buffered bytes are flushed here so a last write failure is reported rather than lost on
        // close.
        if (!f.flush()) {
            f.close();
            QFile::remove(temporary);
            throw ZvError(QStringLiteral("导出文件无法写入：") + path);
        }
    }
    // The inner block has ended, so the file is closed before the rename. QFile::rename does not
    // overwrite, so the old file is removed first.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw ZvError(QStringLiteral("导出文件无法写入：") + path);
    }
}
