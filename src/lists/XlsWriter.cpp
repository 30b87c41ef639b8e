/*
 * Builds an Excel 97-2003 workbook stream with one sheet and stores it in a compound file through
 * XlsCompoundFile::Write. begin must come first: it writes the caption row as row 0. Each addRow
 * call then adds one row. Cell records gather in m_blockCells and their row numbers in
 * m_blockRows, and they move to m_body in blocks of 32 rows. Text cells refer to a shared string
 * table, where m_sstIndex removes duplicates. finish builds the workbook globals only at the end,
 * because those globals need the complete string table and the sheet's offset, and then appends
 * the sheet head, the rows, the window and EOF.
 */
#include "XlsWriter.h"

#include "XlsCompoundFile.h"
#include "db/ZvError.h"

#include <QtEndian>
#include <cstring>

namespace {

// The largest data part of one record. Shared string data beyond this goes into CONTINUE records.
constexpr int kMaxRecordData = 8224;

enum : quint16 {
    rBOF = 0x0809, rEOF = 0x000A, rCODEPAGE = 0x0042, rWINDOW1 = 0x003D, rDATEMODE = 0x0022, rFONT = 0x0031,
    rFORMAT = 0x041E, rXF = 0x00E0, rSTYLE = 0x0293, rPALETTE = 0x0092, rBOUNDSHEET = 0x0085, rSST = 0x00FC,
    rCONTINUE = 0x003C, rEXTSST = 0x00FF, rDEFCOLWIDTH = 0x0055, rCOLINFO = 0x007D, rDIMENSIONS = 0x0200,
    rROW = 0x0208, rLABELSST = 0x00FD, rNUMBER = 0x0203, rBLANK = 0x0201, rWINDOW2 = 0x023E
};

// Ids of the two custom FORMAT records written in globals(), used by XFs 18 and 19.
constexpr quint16 kFmtDate = 164, kFmtDateTime = 165;
constexpr quint8 kHeaderColour = 44;   // palette slot given the header fill
constexpr quint8 kBlack = 8;

// Little-endian record data.
struct Bytes {
    QByteArray b;
    // Each method appends to b and returns the object, so calls can be chained.
    Bytes &u8(quint8 v) { b.append(char(v)); return *this; }
    Bytes &u16(quint16 v) { char t[2]; qToLittleEndian(v, t); b.append(t, 2); return *this; }
    Bytes &u32(quint32 v) { char t[4]; qToLittleEndian(v, t); b.append(t, 4); return *this; }
    // Writes the double's bits unchanged, in little-endian byte order.
    Bytes &f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char t[8];
        qToLittleEndian(bits, t);
        b.append(t, 8);
        return *this;
    }
    // Writes each QChar as one 16-bit unit, with no length or terminator.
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

// Writes a 4-byte header (type, then data length) and then the data. The length field is 16 bits
// wide. The only record built here that could outgrow kMaxRecordData is the string table, and
// buildSst splits it.
void record(QByteArray &out, quint16 type, const QByteArray &data)
{
    char h[4];
    qToLittleEndian(type, h);
    qToLittleEndian(quint16(data.size()), h + 2);
    out.append(h, 4);
    out.append(data);
}

// kind is 0x0005 for the workbook globals and 0x0010 for the worksheet, as the callers pass it.
QByteArray bof(quint16 kind)
{
    return Bytes().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x00000006).b;
}

// A bold font sets both the old bold bit and weight 700; a regular font uses weight 400.
QByteArray font(bool bold)
{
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
// nothing; the sheet's own have thin black borders.
QByteArray xf(quint16 fontIndex, quint16 format, bool style, quint8 align, bool bordered, bool filled)
{
    Bytes x;
    // Style XFs and cell XFs differ in their type word and in their attribute flag byte.
    x.u16(fontIndex).u16(format).u16(style ? 0xFFF5 : 0x0001);
    x.u8(align).u8(0).u8(0).u8(style ? 0x00 : 0xFC);
    quint32 border1 = 0, border2 = 0;
    if (bordered) {
        // All four sides get the same line style and the kBlack colour index. Two side colours go
        // in border1 and the other two in border2.
        border1 = 0x1111u | (quint32(kBlack) << 16) | (quint32(kBlack) << 23);
        border2 = quint32(kBlack) | (quint32(kBlack) << 7);
    }
    if (filled) border2 |= 1u << 26;   // solid pattern
    x.u32(border1).u32(border2);
    // A filled XF takes kHeaderColour as its pattern colour; others keep the default colour pair.
    x.u16(filled ? quint16(kHeaderColour | (0x40 << 7)) : quint16(0x40 | (0x41 << 7)));
    return x.b;
}

// The 56 colours of the default palette (slots 8 to 63), with the header fill
// in its slot.
QByteArray palette()
{
    static const quint8 rgb[56][3] = {
        {0, 0, 0},       {255, 255, 255}, {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
        {255, 0, 255},   {0, 255, 255},   {128, 0, 0},     {0, 128, 0},     {0, 0, 128},     {128, 128, 0},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {153, 153, 255}, {153, 51, 102},
        {255, 255, 204}, {204, 255, 255}, {102, 0, 102},   {255, 128, 128}, {0, 102, 204},   {204, 204, 255},
        {0, 0, 128},     {255, 0, 255},   {255, 255, 0},   {0, 255, 255},   {128, 0, 128},   {128, 0, 0},
        {0, 128, 128},   {0, 0, 255},     {0, 204, 255},   {204, 255, 255}, {204, 255, 204}, {255, 255, 153},
        {153, 204, 255}, {255, 153, 204}, {204, 153, 255}, {255, 204, 153}, {51, 102, 255},  {51, 204, 204},
        {153, 204, 0},   {255, 204, 0},   {255, 153, 0},   {255, 102, 0},   {102, 102, 153}, {150, 150, 150},
        {0, 51, 102},    {51, 153, 102},  {0, 51, 0},      {51, 51, 0},     {153, 51, 0},    {153, 51, 102},
        {51, 51, 153},   {51, 51, 51}};
    Bytes p;
    p.u16(56);
    // Index i is palette slot i+8, so i = 36 fills slot 44 with kExportHeaderFill, split into its
    // red, green and blue bytes. Every entry ends with a zero byte.
    for (int i = 0; i < 56; ++i) {
        if (i + 8 == kHeaderColour)
            p.u8((kExportHeaderFill >> 16) & 0xFF).u8((kExportHeaderFill >> 8) & 0xFF).u8(kExportHeaderFill & 0xFF).u8(0);
        else
            p.u8(rgb[i][0]).u8(rgb[i][1]).u8(rgb[i][2]).u8(0);
    }
    return p.b;
}

// The shared string table: SST, then CONTINUE records when it outgrows one
// record. A string's length and flags never split; its characters may, and
// the CONTINUE that carries the rest begins with the flags byte again.
// Every bucket's first string is noted for EXTSST.
struct SstOut {
    // The SST record followed by its CONTINUE records, each with its header.
    QByteArray records;
    QVector<QPair<quint32, quint16>> buckets;   // stream position, offset in its record
};

// cur collects the data of the record being built. flush writes it as SST the first time and as
// CONTINUE afterwards. The header holds refs (every reference) and the number of distinct strings.
SstOut buildSst(const QVector<QString> &strings, quint32 refs, quint32 streamPos, int bucketSize)
{
    SstOut out;
    QByteArray cur = Bytes().u32(refs).u32(quint32(strings.size())).b;
    quint16 type = rSST;
    const auto flush = [&] {
        record(out.records, type, cur);
        cur.clear();
        type = rCONTINUE;
    };
    for (int i = 0; i < strings.size(); ++i) {
        const QString &s = strings[i];
        // Reserves the 3-byte length and flags plus one character, so a string's header never ends
        // a record. If cur holds 8221 bytes, "ab" needs 5 bytes, so the record is flushed first.
        // An empty string needs only 3.
        const int need = 3 + (s.isEmpty() ? 0 : 2);
        if (cur.size() + need > kMaxRecordData) flush();
        // Records the first string of each bucket. The stream position adds the records already
        // written, this record's 4-byte header and the bytes of cur. The second value is the
        // offset counted from the record's header.
        if (i % bucketSize == 0)
            out.buckets.push_back({streamPos + quint32(out.records.size()) + 4 + quint32(cur.size()),
                                   quint16(4 + cur.size())});
        cur += Bytes().u16(quint16(s.size())).u8(0x01).b;
        qsizetype done = 0;
        while (done < s.size()) {
            // room counts whole characters. When room is used up, a CONTINUE starts with the flags
            // byte again and then holds (8224-1)/2 = 4111 characters.
            qsizetype room = (kMaxRecordData - cur.size()) / 2;
            if (room <= 0) {
                flush();
                cur.append(char(0x01));
                room = (kMaxRecordData - 1) / 2;
            }
            const qsizetype n = std::min(room, s.size() - done);
            Bytes chars;
            chars.utf16(s.mid(done, n));
            cur += chars.b;
            done += n;
        }
    }
    // Runs even when there are no strings, giving an SST that holds only the two counts.
    flush();
    return out;
}

} // namespace

void XlsWriter::begin(const QString &path, const QString &sheetName, const QStringList &captions)
{
    if (captions.size() > kMaxColumns)
        throw ZvError(QStringLiteral("Excel 97-2003 工作簿最多只能容纳%1列,不能导出%2列").arg(kMaxColumns).arg(captions.size()));
    m_path = path;
    // The sheet name is written with an 8-bit length, so it is cut to 31 characters.
    m_sheetName = sheetName.left(31);
    m_columns = int(captions.size());
    m_widths.fill(0, m_columns);
    m_row = 0;
    // The caption row is row 0 and uses the header XF. Its widths start from the caption texts.
    beginRow();
    for (int c = 0; c < m_columns; ++c) {
        label(quint16(c), captions[c], XfHeader);
        m_widths[c] = ExportCell{ExportCell::Text, 0, captions[c]}.displayWidth();
    }
    ++m_row;
}

void XlsWriter::beginRow()
{
    // Checked before the row is noted, so a row past the limit adds nothing to the block.
    if (m_row >= quint32(kMaxRows))
        throw ZvError(QStringLiteral("Excel 97-2003 工作簿最多只能容纳%1行").arg(kMaxRows));
    m_blockRows.push_back(m_row);
}

void XlsWriter::addRow(const QVector<ExportCell> &cells)
{
    beginRow();
    // Cells past the caption count are dropped. A row with fewer cells writes no record for the
    // missing columns.
    for (int c = 0; c < cells.size() && c < m_columns; ++c) {
        const ExportCell &cell = cells[c];
        const quint16 col = quint16(c);
        switch (cell.kind) {
        case ExportCell::Empty: blank(col, XfCell); break;
        case ExportCell::Text: label(col, cell.text.left(kExportMaxCellText), XfCell); break;
        // Money, date and date-time cells are all stored as numbers and differ only in their XF.
        case ExportCell::Number: number(col, cell.number, XfCell); break;
        case ExportCell::Money: number(col, cell.number, XfMoney); break;
        case ExportCell::Date: number(col, cell.number, XfDate); break;
        case ExportCell::DateTime: number(col, cell.number, XfDateTime); break;
        }
        // Keeps the widest display width of each column for the COLINFO records in sheetHead().
        m_widths[c] = std::max(m_widths[c], cell.displayWidth());
    }
    ++m_row;
    // Once 32 rows are waiting, their ROW records and cells move to m_body.
    if (m_blockRows.size() == 32) flushBlock();
}

void XlsWriter::label(quint16 col, const QString &text, quint16 xf)
{
    // Each distinct text is stored once, while m_sstRefs counts every use. For the texts "A", "B",
    // "A" that gives 3 references and 2 strings, and the third cell refers to index 0.
    auto it = m_sstIndex.constFind(text);
    quint32 index;
    if (it == m_sstIndex.constEnd()) {
        index = quint32(m_sst.size());
        m_sst.push_back(text);
        m_sstIndex.insert(text, index);
    } else {
        index = *it;
    }
    ++m_sstRefs;
    // The row number fits in 16 bits because beginRow keeps m_row below kMaxRows.
    record(m_blockCells, rLABELSST, Bytes().u16(quint16(m_row)).u16(col).u16(xf).u32(index).b);
}

void XlsWriter::number(quint16 col, double value, quint16 xf)
{
    record(m_blockCells, rNUMBER, Bytes().u16(quint16(m_row)).u16(col).u16(xf).f64(value).b);
}

void XlsWriter::blank(quint16 col, quint16 xf)
{
    record(m_blockCells, rBLANK, Bytes().u16(quint16(m_row)).u16(col).u16(xf).b);
}

// A block: the ROW records of up to 32 rows, then their cells.
void XlsWriter::flushBlock()
{
    // Row 0, the caption row, is made taller (360 twips) than the data rows (285 twips). The
    // column field is one past the last column.
    for (const quint32 r : m_blockRows) {
        const quint16 height = r == 0 ? 360 : 285;   // twips
        record(m_body, rROW,
               Bytes().u16(quint16(r)).u16(0).u16(quint16(m_columns)).u16(height).u16(0).u16(0)
                   .u32(0x00000100u | 0x40u /* custom height */ | (15u << 16)).b);
    }
    // The cells follow the ROW records of their block. An empty block adds nothing.
    m_body += m_blockCells;
    m_blockRows.clear();
    m_blockCells.clear();
}

// Builds the globals in order: BOF, settings, fonts, formats, XFs, style, palette, BOUNDSHEET,
// string table, EXTSST and EOF. Through sheetOffsetOut it returns where the sheet's BOF will start
// in the stream.
QByteArray XlsWriter::globals(quint32 *sheetOffsetOut) const
{
    QByteArray g;
    record(g, rBOF, bof(0x0005));
    record(g, rCODEPAGE, Bytes().u16(1200).b);   // texts are UTF-16
    record(g, rWINDOW1, Bytes().u16(0x0168).u16(0x001E).u16(0x4000).u16(0x2A00).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258).b);
    record(g, rDATEMODE, Bytes().u16(0).b);      // days counted from 1900
    for (int i = 0; i < 4; ++i) record(g, rFONT, font(false));
    record(g, rFONT, font(true));                // font index 5 (index 4 is never used)
    record(g, rFORMAT, Bytes().u16(kFmtDate).longText(QStringLiteral("yyyy-mm-dd")).b);
    record(g, rFORMAT, Bytes().u16(kFmtDateTime).longText(QStringLiteral("yyyy-mm-dd hh:mm:ss")).b);
    // The cell XFs must keep the indices 15 to 20 noted beside them, since begin and addRow refer
    // to them by number.
    for (int i = 0; i < 15; ++i) record(g, rXF, xf(0, 0, true, 0x20, false, false));
    record(g, rXF, xf(0, 0, false, 0x20, false, false));                  // 15: default cell
    record(g, rXF, xf(0, 0, false, 0x20, true, false));                   // 16: text and numbers
    record(g, rXF, xf(0, 2, false, 0x20, true, false));                   // 17: "0.00"
    record(g, rXF, xf(0, kFmtDate, false, 0x20, true, false));            // 18: dates
    record(g, rXF, xf(0, kFmtDateTime, false, 0x20, true, false));        // 19: dates with time
    record(g, rXF, xf(5, 0, false, 0x02 | (0x01 << 4), true, true));      // 20: header, bold, centred, filled
    record(g, rSTYLE, Bytes().u16(0x8000).u8(0).u8(0xFF).b);              // "Normal" on XF 0
    record(g, rPALETTE, palette());

    const QByteArray nameBytes = Bytes().shortText(m_sheetName).b;
    // The SST begins after the BOUNDSHEET record that is not yet appended: its 4-byte header, a
    // 4-byte offset, two type bytes and the name.
    const quint32 sstPos = quint32(g.size()) + 4 + 6 + quint32(nameBytes.size());
    // At least 8 strings per bucket, and more for large tables, so that there are about 128
    // buckets at most. 2000 strings give (2000+127)/128 = 16 per bucket, which makes 125 buckets.
    const int bucket = std::max(8, int((m_sst.size() + 127) / 128));
    const SstOut sst = buildSst(m_sst, m_sstRefs, sstPos, bucket);
    Bytes ext;
    ext.u16(quint16(bucket));
    // Each EXTSST entry is a stream position, an offset within the record and a reserved zero.
    for (const auto &b : sst.buckets) ext.u32(b.first).u16(b.second).u16(0);
    QByteArray tail = sst.records;
    record(tail, rEXTSST, ext.b);
    record(tail, rEOF, {});
    // The globals end with the tail, so the sheet's BOF comes right after the SST, EXTSST and EOF.
    const quint32 sheetOffset = sstPos + quint32(tail.size());
    record(g, rBOUNDSHEET, Bytes().u32(sheetOffset).u8(0).u8(0).b + nameBytes);
    g += tail;
    *sheetOffsetOut = sheetOffset;
    return g;
}

QByteArray XlsWriter::sheetHead() const
{
    QByteArray s;
    record(s, rBOF, bof(0x0010));
    record(s, rDEFCOLWIDTH, Bytes().u16(8).b);
    for (int c = 0; c < m_columns; ++c) {
        // Widths are given in 1/256 of a character, with a margin of 2 characters and a cap at
        // kExportMaxColumnWidth. A width of 10 gives 12*256 = 3072.
        const int chars = std::min(m_widths[c] + 2, kExportMaxColumnWidth);
        record(s, rCOLINFO, Bytes().u16(quint16(c)).u16(quint16(c)).u16(quint16(chars * 256)).u16(15).u16(0).u16(0).b);
    }
    // The used range covers rows 0 up to m_row, exclusive, and columns 0 up to m_columns,
    // exclusive.
    record(s, rDIMENSIONS, Bytes().u32(0).u32(m_row).u16(0).u16(quint16(m_columns)).u16(0).b);
    return s;
}

void XlsWriter::finish()
{
    // Moves the last, partial block into m_body before the sheet is assembled.
    flushBlock();
    quint32 sheetOffset = 0;
    QByteArray stream = globals(&sheetOffset);
    // Checks that the offset written into BOUNDSHEET matches the actual length of the globals.
    if (quint32(stream.size()) != sheetOffset) throw ZvError(QStringLiteral("Excel 97-2003 工作簿的结构有误"));
    stream += sheetHead();
    stream += m_body;
    m_body.clear();
    // Window: grid lines, headings, zeros shown; sheet selected and active.
    record(stream, rWINDOW2, Bytes().u16(0x06B6).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0).u32(0).b);
    record(stream, rEOF, {});
    XlsCompoundFile::Write(m_path, QStringLiteral("Workbook"), std::move(stream));
}

void XlsWriter::abandon()
{
    m_body.clear();
    m_blockCells.clear();
    m_sst.clear();
    m_sstIndex.clear();
}
