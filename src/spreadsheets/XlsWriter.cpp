/*
 * Writes one sheet to an Excel 97-2003 (BIFF8) file, either as a new single-sheet workbook or
 * appended to an existing workbook opened by addToWorkbook. The Bytes helper and the free
 * functions build record data; begin writes the header row and addRow the data rows. Cells are
 * buffered in blocks of up to 32 rows, and flushBlock moves each block, with its ROW records
 * first, into m_body. finish flushes the last block and then either hands the sheet and its
 * strings to XlsWorkbook::withSheet and write, or builds the globals itself with globals and
 * sheetStream. Shared-string state (m_sst, m_sstIndex, m_sstBase, m_sstRefs) and the XF indexes in
 * m_xf tie the cell records to whichever globals end up written.
 */
#include "XlsWriter.h"

#include "XlsCompoundFile.h"
#include "XlsWorkbook.h"
#include "db/ZvError.h"

#include <QtEndian>
#include <cstring>

namespace {

using XlsBiff::Record;

enum : quint16 {
    rBOF = 0x0809, rEOF = 0x000A, rCODEPAGE = 0x0042, rWINDOW1 = 0x003D, rDATEMODE = 0x0022, rFONT = 0x0031,
    rFORMAT = 0x041E, rXF = 0x00E0, rSTYLE = 0x0293, rPALETTE = 0x0092, rBOUNDSHEET = 0x0085,
    rDEFCOLWIDTH = 0x0055, rCOLINFO = 0x007D, rDIMENSIONS = 0x0200, rROW = 0x0208, rLABELSST = 0x00FD,
    rNUMBER = 0x0203, rBLANK = 0x0201, rWINDOW2 = 0x023E
};

// 164 and 165 are the format ids the new workbook defines for dates; 2 is the built-in "0.00" id,
// which needs no FORMAT record.
constexpr quint16 kFmtDate = 164, kFmtDateTime = 165, kFmtMoney = 2;
constexpr quint8 kHeaderColour = 44;   // palette colour given the header fill in a new workbook
constexpr quint8 kBlack = 8;

// Little-endian record data.
struct Bytes {
    QByteArray b;
    Bytes &u8(quint8 v) { b.append(char(v)); return *this; }
    Bytes &u16(quint16 v) { char t[2]; qToLittleEndian(v, t); b.append(t, 2); return *this; }
    Bytes &u32(quint32 v) { char t[4]; qToLittleEndian(v, t); b.append(t, 4); return *this; }
    // The double's bits are copied unchanged and stored as 8 little-endian bytes, as NUMBER cells
    // expect.
    Bytes &f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char t[8];
        qToLittleEndian(bits, t);
        b.append(t, 8);
        return *this;
    }
    Bytes &utf16(const QString &s)
    {
        for (const QChar ch : s) u16(ch.unicode());
        return *this;
    }
    // Text with an 8-bit length (font and sheet names), uncompressed.
    Bytes &shortText(const QString &s) { return u8(quint8(s.size())).u8(0x01).utf16(s); }
    // Text with a 16-bit length (formats), uncompressed.
    Bytes &longText(const QString &s) { return u16(quint16(s.size())).u8(0x01).utf16(s); }
};

QByteArray bof(quint16 kind)
{
    // 0x0600 is the BIFF8 version; kind is 0x0005 for the workbook globals and 0x0010 for a
    // worksheet.
    return Bytes().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x00000006).b;
}

QByteArray font(bool bold)
{
    // Every font this writer adds is the same 10-point face in GB2312, and only the weight differs
    // between plain and bold.
    return Bytes()
        .u16(200)                   // 10 points, in twips
        .u16(bold ? 0x0001 : 0)     // bold (older readers look here), not italic
        .u16(0x7FFF)                // window text colour
        .u16(bold ? 700 : 400)
        .u16(0)                     // no super- or subscript
        .u8(0)                      // no underline
        .u8(0)                      // family
        .u8(0x86)                   // GB2312 character set
        .u8(0)
        .shortText(QStringLiteral("宋体"))
        .b;
}

// A cell format: style XFs (0-14) and the default cell XF (15) carry
// nothing; the sheet's own have thin borders in colour `border` (0: none)
// and the fill colour `fill` (0: none).
QByteArray xf(quint16 fontIndex, quint16 format, bool style, quint8 align, quint8 border, quint8 fill)
{
    Bytes x;
    // A style XF gets 0xFFF5 (style flag, no parent); a cell XF gets 0x0001 (locked, parent XF 0).
    // Only cell XFs set the used-attribute bits (0xFC) in the fourth byte.
    x.u16(fontIndex).u16(format).u16(style ? 0xFFF5 : 0x0001);
    x.u8(align).u8(0).u8(0).u8(style ? 0x00 : 0xFC);
    quint32 border1 = 0, border2 = 0;
    if (border) {
        // The line styles are four 4-bit fields of 1 (thin); the left and right colours go at bits
        // 16 and 23, and the top and bottom colours at bits 0 and 7 of border2. For border 8:
        // border1 is 0x04081111 and border2 is 0x408.
        border1 = 0x1111u | (quint32(border) << 16) | (quint32(border) << 23);
        border2 = quint32(border) | (quint32(border) << 7);
    }
    if (fill) border2 |= 1u << 26;   // solid pattern
    x.u32(border1).u32(border2);
    // The pattern colour is in the low 7 bits and the pattern background in the next 7, so fill 44
    // gives 44 | 0x2000 = 0x202C.
    x.u16(fill ? quint16(fill | (0x40 << 7)) : quint16(0x40 | (0x41 << 7)));
    return x.b;
}

// The default palette with the header fill in its colour.
QByteArray palette()
{
    // Each entry is written as R, G, B and a zero byte; colour index 44 (slot 36) carries
    // kExportHeaderFill so XF 20 can fill with it.
    const auto &rgb = XlsBiff::DefaultPalette();
    Bytes p;
    p.u16(56);
    for (int i = 0; i < 56; ++i) {
        const quint32 c = i + 8 == kHeaderColour ? kExportHeaderFill : rgb[size_t(i)];
        p.u8((c >> 16) & 0xFF).u8((c >> 8) & 0xFF).u8(c & 0xFF).u8(0);
    }
    return p.b;
}

int colourDistance(quint32 a, quint32 b)
{
    // The squared RGB distance, so no square root is needed for comparing. For example, 0xFF0000
    // against 0xFE0102 gives 1 + 1 + 4 = 6.
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// The colour index (8-63) nearest to rgb in the palette, the exact one first.
quint8 nearestColour(const std::array<quint32, 56> &palette, quint32 rgb)
{
    // The strict < keeps the lowest index on ties, so the first exact match (distance 0) always
    // wins.
    int best = 0;
    for (int i = 1; i < 56; ++i)
        if (colourDistance(palette[size_t(i)], rgb) < colourDistance(palette[size_t(best)], rgb)) best = i;
    return quint8(best + 8);
}

} // namespace

XlsWriter::XlsWriter() = default;
XlsWriter::~XlsWriter() = default;

QStringList XlsWriter::addToWorkbook(const QString &path)
{
    // Nothing is stored in the members until the end, so a throw here or below leaves any earlier
    // m_book and m_addition as they were.
    auto book = std::make_unique<XlsWorkbook>(path);
    auto add = std::make_unique<XlsAddition>();
    // The BIFF8 limit of cell formats.
    if (book->xfCount() + XfKinds > 4050)
        throw ZvError(QStringLiteral("该EXCEL文件的单元格格式已满,不能再添加工作表\n%1").arg(path));

    // Fonts after the workbook's: the cells' and the header's.
    const quint16 plainFont = XlsWorkbook::FontIndex(book->fontCount());
    // FontIndex skips index 4: with 4 existing fonts the new ones get 5 and 6; with 3 fonts they
    // get 3 and 5.
    const quint16 boldFont = XlsWorkbook::FontIndex(book->fontCount() + 1);
    add->fonts = {font(false), font(true)};

    // Number formats with ids above every id of the workbook; "0.00" is
    // built in unless the workbook gave its id another meaning.
    int nextFormat = kFmtDate;
    // New format ids start above both 164 and the workbook's highest id. For example, ids {164,
    // 170} make the date format 171 and the date-time format 172.
    for (auto it = book->formats().cbegin(); it != book->formats().cend(); ++it)
        nextFormat = std::max(nextFormat, int(it.key()) + 1);
    const auto format = [&](const QString &text) {
        // A workbook already using id 0xFFFF leaves no id free, and the file is refused as
        // unreadable.
        if (nextFormat > 0xFFFF) throw ZvError(XlsCompoundFile::UnreadableMessage(path));
        add->formats << Bytes().u16(quint16(nextFormat)).longText(text).b;
        return quint16(nextFormat++);
    };
    const quint16 dateFormat = format(QStringLiteral("yyyy-mm-dd"));
    const quint16 dateTimeFormat = format(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    // The built-in id 2 is reused when the workbook does not define it or defines it as "0.00";
    // otherwise a new "0.00" format is added.
    const auto money = book->formats().constFind(kFmtMoney);
    const quint16 moneyFormat =
        money == book->formats().cend() || *money == QLatin1String("0.00") ? kFmtMoney : format(QStringLiteral("0.00"));

    // The header fill: the palette's own colour when it has it, else a
    // colour nothing of the workbook uses set to it, else the nearest.
    std::array<quint32, 56> colours = book->palette();
    quint8 fill = 0;
    for (int i = 0; i < 56 && !fill; ++i)
        if (colours[size_t(i)] == kExportHeaderFill) fill = quint8(i + 8);
    if (!fill) {
        // Index 44 is tried first, then 63 down to 8. The first index no font or XF of the
        // workbook uses is repointed to the header colour through paletteSlot, so existing cells
        // keep their colours.
        QVector<int> candidates{kHeaderColour};
        for (int c = 63; c >= 8; --c) candidates << c;
        for (const int c : candidates) {
            if (book->usedColours().contains(c)) continue;
            fill = quint8(c);
            add->paletteSlot = c - 8;
            add->paletteRgb = kExportHeaderFill;
            colours[size_t(c - 8)] = kExportHeaderFill;
            break;
        }
    }
    // When every index is in use, the header takes the closest existing colour.
    if (!fill) fill = nearestColour(colours, kExportHeaderFill);
    // Black is searched after the possible palette change, so a slot just set to the header colour
    // is weighed with its new value.
    const quint8 black = nearestColour(colours, 0x000000);

    // These XFs are appended after the workbook's last XF, so m_xf[k] = xfCount + k points at the
    // k-th entry. This list must follow the order of the Xf kind constants.
    add->xfs = {xf(plainFont, 0, false, 0x20, black, 0), xf(plainFont, moneyFormat, false, 0x20, black, 0),
                xf(plainFont, dateFormat, false, 0x20, black, 0), xf(plainFont, dateTimeFormat, false, 0x20, black, 0),
                xf(boldFont, 0, false, 0x02 | (0x01 << 4), black, fill)};
    for (int k = 0; k < XfKinds; ++k) m_xf[k] = quint16(book->xfCount() + k);

    // Only plain existing strings are reused. New strings are numbered from m_sstBase on, after
    // every existing one.
    m_sstIndex = book->plainStrings();
    m_sstBase = book->stringCount();
    const QStringList names = book->sheetNames();
    m_book = std::move(book);
    m_addition = std::move(add);
    return names;
}

// m_xf must already hold the right indexes, from addToWorkbook or otherwise, because the header
// labels use m_xf[XfHeader] here.
void XlsWriter::begin(const QString &path, const QString &sheetName, const QStringList &captions)
{
    if (captions.size() > kMaxColumns)
        throw ZvError(QStringLiteral("Excel 97-2003 工作簿最多只能容纳%1列,不能导出%2列").arg(kMaxColumns).arg(captions.size()));
    m_path = path;
    // 31 characters is the longest sheet name Excel accepts; it also keeps the 8-bit length of
    // shortText from wrapping.
    m_sheetName = sheetName.left(31);
    m_columns = int(captions.size());
    m_widths.fill(0, m_columns);
    m_row = 0;
    // The header is row 0 and counts toward the first 32-row block like any data row.
    beginRow();
    for (int c = 0; c < m_columns; ++c) {
        label(quint16(c), captions[c], m_xf[XfHeader]);
        m_widths[c] = ExportCell{ExportCell::Text, 0, captions[c]}.displayWidth();
    }
    ++m_row;
}

void XlsWriter::beginRow()
{
    // The check runs before the row is used, so a throw leaves m_row at the limit and adds nothing
    // to the block.
    if (m_row >= quint32(kMaxRows))
        throw ZvError(QStringLiteral("Excel 97-2003 工作簿最多只能容纳%1行").arg(kMaxRows));
    m_blockRows.push_back(m_row);
}

void XlsWriter::addRow(const QVector<ExportCell> &cells)
{
    beginRow();
    // Cells past the header's column count are dropped; missing trailing cells are written as
    // nothing, not as blanks.
    for (int c = 0; c < cells.size() && c < m_columns; ++c) {
        const ExportCell &cell = cells[c];
        const quint16 col = quint16(c);
        switch (cell.kind) {
        case ExportCell::Empty: blank(col, m_xf[XfCell]); break;
        case ExportCell::Text: label(col, cell.text.left(kExportMaxCellText), m_xf[XfCell]); break;
        case ExportCell::Number: number(col, cell.number, m_xf[XfCell]); break;
        case ExportCell::Money: number(col, cell.number, m_xf[XfMoney]); break;
        case ExportCell::Date: number(col, cell.number, m_xf[XfDate]); break;
        case ExportCell::DateTime: number(col, cell.number, m_xf[XfDateTime]); break;
        }
        m_widths[c] = std::max(m_widths[c], cell.displayWidth());
    }
    ++m_row;
    // The 32-row block is flushed once full, so m_blockRows never holds more than 32 rows.
    if (m_blockRows.size() == 32) flushBlock();
}

void XlsWriter::label(quint16 col, const QString &text, quint16 xf)
{
    // Equal texts share one SST index, but m_sstRefs counts every cell that shows a string,
    // duplicates included.
    auto it = m_sstIndex.constFind(text);
    quint32 index;
    if (it == m_sstIndex.constEnd()) {
        index = m_sstBase + quint32(m_sst.size());
        m_sst.push_back(text);
        m_sstIndex.insert(text, index);
    } else {
        index = *it;
    }
    ++m_sstRefs;
    Record(m_blockCells, rLABELSST, Bytes().u16(quint16(m_row)).u16(col).u16(xf).u32(index).b);
}

void XlsWriter::number(quint16 col, double value, quint16 xf)
{
    Record(m_blockCells, rNUMBER, Bytes().u16(quint16(m_row)).u16(col).u16(xf).f64(value).b);
}

void XlsWriter::blank(quint16 col, quint16 xf)
{
    Record(m_blockCells, rBLANK, Bytes().u16(quint16(m_row)).u16(col).u16(xf).b);
}

// A block: the ROW records of up to 32 rows, then their cells.
void XlsWriter::flushBlock()
{
    // Each ROW covers columns 0 to m_columns (last column plus one), uses default XF 15 and sets
    // bit 8, which is always set, and 0x40 for the custom height. An empty block writes nothing.
    for (const quint32 r : m_blockRows) {
        // 360 twips (18 points) for the header row and 285 twips (14.25 points) for every other
        // row.
        const quint16 height = r == 0 ? 360 : 285;   // twips
        Record(m_body, rROW,
               Bytes().u16(quint16(r)).u16(0).u16(quint16(m_columns)).u16(height).u16(0).u16(0)
                   .u32(0x00000100u | 0x40u /* custom height */ | (15u << 16)).b);
    }
    m_body += m_blockCells;
    m_blockRows.clear();
    m_blockCells.clear();
}

// The record order is fixed: BOF, code page, window, date mode, fonts, formats, XFs, style,
// palette, BOUNDSHEET, SST and EXTSST, then EOF. The XF indexes 16 to 20 and font index 5 that the
// cells use depend on it.
QByteArray XlsWriter::globals(quint32 *sheetOffsetOut) const
{
    QByteArray g;
    Record(g, rBOF, bof(0x0005));
    Record(g, rCODEPAGE, Bytes().u16(1200).b);   // texts are UTF-16
    Record(g, rWINDOW1, Bytes().u16(0x0168).u16(0x001E).u16(0x4000).u16(0x2A00).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258).b);
    Record(g, rDATEMODE, Bytes().u16(0).b);      // days counted from 1900
    // Fonts 0 to 3 are plain, and the bold one becomes index 5 because index 4 is skipped.
    for (int i = 0; i < 4; ++i) Record(g, rFONT, font(false));
    Record(g, rFONT, font(true));                // font index 5 (index 4 is never used)
    Record(g, rFORMAT, Bytes().u16(kFmtDate).longText(QStringLiteral("yyyy-mm-dd")).b);
    Record(g, rFORMAT, Bytes().u16(kFmtDateTime).longText(QStringLiteral("yyyy-mm-dd hh:mm:ss")).b);
    for (int i = 0; i < 15; ++i) Record(g, rXF, xf(0, 0, true, 0x20, 0, 0));
    Record(g, rXF, xf(0, 0, false, 0x20, 0, 0));                          // 15: default cell
    Record(g, rXF, xf(0, 0, false, 0x20, kBlack, 0));                     // 16: text and numbers
    Record(g, rXF, xf(0, kFmtMoney, false, 0x20, kBlack, 0));             // 17: "0.00"
    Record(g, rXF, xf(0, kFmtDate, false, 0x20, kBlack, 0));              // 18: dates
    Record(g, rXF, xf(0, kFmtDateTime, false, 0x20, kBlack, 0));          // 19: dates with time
    Record(g, rXF, xf(5, 0, false, 0x02 | (0x01 << 4), kBlack, kHeaderColour));   // 20: header, bold, centred, filled
    Record(g, rSTYLE, Bytes().u16(0x8000).u8(0).u8(0xFF).b);              // "Normal" on XF 0
    Record(g, rPALETTE, palette());

    const QByteArray nameBytes = Bytes().shortText(m_sheetName).b;
    // BOUNDSHEET is the next record, so SST starts after its 4-byte header, its 6 fixed bytes and
    // the name. For "Sheet1" the name takes 1 + 1 + 12 = 14 bytes, so SST starts 24 bytes after g.
    const quint32 sstPos = quint32(g.size()) + 4 + 6 + quint32(nameBytes.size());
    QVector<XlsSstString> strings;
    strings.reserve(m_sst.size());
    for (const QString &s : m_sst) strings.push_back(XlsSstString::fromText(s));
    QByteArray tail = XlsBiff::SstRecords(strings, m_sstRefs, sstPos);
    Record(tail, rEOF, {});
    // The sheet's BOF follows directly after the globals' EOF, and BOUNDSHEET records that stream
    // position.
    const quint32 sheetOffset = sstPos + quint32(tail.size());
    Record(g, rBOUNDSHEET, Bytes().u32(sheetOffset).u8(0).u8(0).b + nameBytes);
    g += tail;
    *sheetOffsetOut = sheetOffset;
    return g;
}

QByteArray XlsWriter::sheetHead() const
{
    QByteArray s;
    Record(s, rBOF, bof(0x0010));
    Record(s, rDEFCOLWIDTH, Bytes().u16(8).b);
    for (int c = 0; c < m_columns; ++c) {
        // COLINFO widths are in 1/256 of a character: a widest cell of 10 gives (10 + 2) * 256 =
        // 3072, capped at kExportMaxColumnWidth characters.
        const int chars = std::min(m_widths[c] + 2, kExportMaxColumnWidth);
        Record(s, rCOLINFO, Bytes().u16(quint16(c)).u16(quint16(c)).u16(quint16(chars * 256)).u16(15).u16(0).u16(0).b);
    }
    // DIMENSIONS takes the last row and column plus one, so it must be built after the last row,
    // when m_row equals the rows written.
    Record(s, rDIMENSIONS, Bytes().u32(0).u32(m_row).u16(0).u16(quint16(m_columns)).u16(0).b);
    return s;
}

// The sheet's own records, BOF to EOF.
QByteArray XlsWriter::sheetStream()
{
    // m_body is emptied here, so a second call would return a sheet without its rows.
    QByteArray s = sheetHead();
    s += m_body;
    m_body.clear();
    // Window: grid lines, headings, zeros shown; sheet selected and active.
    Record(s, rWINDOW2, Bytes().u16(0x06B6).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0).u32(0).b);
    Record(s, rEOF, {});
    return s;
}

void XlsWriter::finish()
{
    // The last, partly filled block must be flushed before the sheet stream is built from m_body.
    flushBlock();
    if (m_book) {
        m_addition->sheetName = m_sheetName;
        m_addition->strings = std::move(m_sst);
        m_addition->stringRefs = m_sstRefs;
        m_addition->sheet = sheetStream();
        // withSheet fixes the sheet positions, stream offsets and string indexes in the existing
        // globals; the addition is dropped before the container is written.
        QByteArray stream = m_book->withSheet(*m_addition);
        m_addition.reset();
        m_book->write(m_path, std::move(stream));
        m_book.reset();
        return;
    }
    quint32 sheetOffset = 0;
    QByteArray stream = globals(&sheetOffset);
    // A mismatch means the offset computed for BOUNDSHEET would not point at the sheet's BOF.
    if (quint32(stream.size()) != sheetOffset) throw ZvError(QStringLiteral("Excel 97-2003 工作簿的结构有误"));
    stream += sheetStream();
    XlsCompoundFile::Write(m_path, QStringLiteral("Workbook"), std::move(stream));
}

// Drops the buffered rows, the strings and any opened workbook without writing anything; m_row,
// m_blockRows and m_sstRefs are left as they are.
void XlsWriter::abandon()
{
    m_body.clear();
    m_blockCells.clear();
    m_sst.clear();
    m_sstIndex.clear();
    m_book.reset();
    m_addition.reset();
}
