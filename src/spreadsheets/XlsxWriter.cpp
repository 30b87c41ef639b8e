/*
 * Streams one worksheet of rows into an .xlsx zip package, either a new workbook or a copy of an
 * existing one with the sheet added. begin() writes the other parts as whole deflated entries. It
 * then opens the sheet entry with a local header to be patched later and a blank room reserved for
 * the sheet's head. addRow() builds row XML in m_xml, and each time it reaches 256 KiB it is
 * handed to a worker thread that deflates and writes it. finish() ends the stream, writes the real
 * head (column widths and used range are only then known) over the reserved room, patches the
 * sheet's checksum and sizes, and writes the central directory; the order is addToWorkbook()
 * (optional), begin(), addRow() any number of times, finish(), with abandon() or the destructor
 * stopping the worker at any point.
 */
#include "XlsxWriter.h"

#include "XlsxWorkbook.h"
#include "XmlTags.h"
#include "db/ZvError.h"

#include <QDateTime>
#include <QtEndian>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstring>
#include <zlib.h>

namespace {

// Zip record signatures and limits.
constexpr quint32 kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50, kEndOfCentral = 0x06054b50,
                  kZip64EndOfCentral = 0x06064b50, kZip64Locator = 0x07064b50;
// Sizes and offsets at or above this don't fit a 32-bit field; 0xFFFFFFFF itself is the marker
// that sends readers to the zip64 extra field, which is why the tests below use >=.
constexpr quint64 kMax32 = 0xFFFFFFFFu;
// Header id of the zip64 extended information extra field.
constexpr quint16 kZip64Extra = 0x0001;
// An extra field no reader knows (and so skips): keeps room in the sheet's
// local header for the 64-bit sizes a very large sheet needs.
constexpr quint16 kPaddingExtra = 0x7A76;
constexpr int kLocalExtraSize = 4 + 16;
// The XML waits until this much is there, then is deflated in one call.
constexpr size_t kXmlChunk = 256 * 1024;
// Largest length of one stored deflate block, its LEN field being 16 bits.
constexpr int kStoredBlockMax = 65535;

// Prefixed to every XML part written here.
const char kXmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char *kMainNs = XlsxWriter::kMainNamespace;
constexpr const char *kRelNs = XlsxWriter::kRelNamespace;
constexpr const char *kPackageRelNs = XlsxWriter::kPackageRelNamespace;

// Little-endian byte builder for zip records: each call appends one field and returns the builder,
// so fields chain in record order and b holds the result.
struct Le {
    QByteArray b;
    Le &u16(quint16 v) { char t[2]; qToLittleEndian(v, t); b.append(t, 2); return *this; }
    Le &u32(quint32 v) { char t[4]; qToLittleEndian(v, t); b.append(t, 4); return *this; }
    Le &u64(quint64 v) { char t[8]; qToLittleEndian(v, t); b.append(t, 8); return *this; }
    Le &bytes(const QByteArray &v) { b.append(v); return *this; }
};

// Escapes text for element content and for a double-quoted attribute: AppendXmlText handles &, <,
// > and control characters, then each double quote becomes &quot;.
QByteArray xmlAttr(const QString &s)
{
    std::string out;
    XlsxWriter::AppendXmlText(out, s);
    QByteArray b = QByteArray::fromStdString(out);
    b.replace("\"", "&quot;");
    return b;
}

// Decimal digits without a locale; the largest quint64 has 20 digits, so the 24-byte buffer always
// holds it.
void appendInt(std::string &out, quint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Value of one hex digit in either case, or -1, which callers test as "not a digit".
inline int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Writes the _xHHHH_ form with four uppercase hex digits of the code's low 16 bits: '_' (0x5F)
// becomes "_x005F_", 0x01 becomes "_x0001_".
void appendEscape(std::string &out, unsigned code)
{
    static const char hex[] = "0123456789ABCDEF";
    const char e[7] = {'_', 'x', hex[(code >> 12) & 15], hex[(code >> 8) & 15], hex[(code >> 4) & 15], hex[code & 15], '_'};
    out.append(e, 7);
}

} // namespace

// The sheet's deflate stream and the thread that runs it: the rows' XML is
// handed over in pieces (at most two waiting, so memory stays flat) and
// compressed and written while the next rows are read and formed.
struct XlsxWriter::Deflater {
    // Raw deflate state, initialized in beginSheetEntry and used only by the worker once it
    // starts.
    z_stream z{};
    // Set only after deflateInit2 succeeds, so the destructor ends only a stream that was set up.
    bool open = false;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable changed;
    // Pieces waiting for the worker, oldest first; deflateXml lets at most two wait.
    std::deque<std::string> queue;
    std::vector<std::string> spare;   // emptied pieces, for reuse
    bool last = false;                // the last piece is queued
    bool stop = false;                // abandoned, or failed
    bool done = false;                // the last piece is written
    // Message of the worker's first failure, rethrown on the main thread by deflateXml.
    QString error;
    // stop is set under the lock and announced before the join, or a worker blocked in its wait
    // would never wake; deflateEnd follows the join because the worker may still be inside
    // deflate. Pieces still queued are dropped unwritten.
    ~Deflater()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        if (worker.joinable()) worker.join();
        if (open) deflateEnd(&z);
    }
};

// Starts with a new workbook's namespaces and the identity style table (style s writes xf s);
// copyWorkbook replaces both for an existing workbook.
XlsxWriter::XlsxWriter() : m_mainNs(kMainNs), m_relNs(kRelNs)
{
    const int identity[6] = {0, 1, 2, 3, 4, 5};
    setStyles(identity);
}

// Precomputes for each of the six styles the opening <c s="N" with N taken from xf[s], so cell()
// only copies bytes; xf must hold six entries.
void XlsxWriter::setStyles(const int *xf)
{
    for (int s = 0; s < 6; ++s) {
        const std::string open = "<c s=\"" + std::to_string(xf[s]) + "\"";
        std::memcpy(m_cellOpen[s].text, open.data(), open.size());
        m_cellOpen[s].size = int(open.size());
    }
}

XlsxWriter::~XlsxWriter() { abandon(); }

// Zero-based index to letters in bijective base 26, with no zero digit, hence the subtraction at
// each step: 0 gives "A", 25 gives "Z", 27 gives n = 28, then 'B' with n = 1, then 'A', so "AB".
std::string XlsxWriter::ColumnName(int column)
{
    std::string s;
    int n = column + 1;
    while (n > 0) {
        const int r = (n - 1) % 26;
        s.insert(s.begin(), char('A' + r));
        n = (n - 1) / 26;
    }
    return s;
}

// Converts UTF-16 to escaped UTF-8 in one pass and, when width is given, adds an estimate of the
// displayed width: 1 per character, 2 from U+1100 up. Tab and newline stay, a carriage return
// becomes &#13; so XML line-end handling keeps it, and other control characters become _xHHHH_.
void XlsxWriter::AppendXmlText(std::string &out, const QString &text, int *width)
{
    // A QChar is one UTF-16 unit, so the data can be read as char16_t.
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    int w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            // Each ASCII character counts once, even when written as an entity or escape.
            ++w;
            switch (c) {
            case u'&': out.append("&amp;", 5); continue;
            case u'<': out.append("&lt;", 4); continue;
            case u'>': out.append("&gt;", 4); continue;
            case u'\r': out.append("&#13;", 5); continue;
            case u'\n':
            case u'\t': out.push_back(char(c)); continue;
            case u'_':
                // A literal "_xHHHH_" would be read as an escaped character.
                if (i + 6 < n && p[i + 1] == u'x' && p[i + 6] == u'_' && hexValue(p[i + 2]) >= 0 && hexValue(p[i + 3]) >= 0
                    && hexValue(p[i + 4]) >= 0 && hexValue(p[i + 5]) >= 0) {
                    // The leading underscore itself is escaped, so "_x0041_" is written as
                    // "_x005F_x0041_" and reads back unchanged.
                    appendEscape(out, u'_');
                    continue;
                }
                out.push_back('_');
                continue;
            default:
                // Characters below 0x20 are not allowed in XML 1.0 even as references, hence the
                // _xHHHH_ form.
                if (c < 0x20) appendEscape(out, c);
                else out.push_back(char(c));
                continue;
            }
        }
        char32_t cp = c;
        // A high surrogate followed by a low one combines into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is skipped.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            cp = 0xFFFD;   // not a character XML can carry
        }
        w += cp >= 0x1100 ? 2 : 1;
        // UTF-8 lengths: two bytes below 0x800, three below 0x10000, four above; U+4E2D gives E4
        // B8 AD.
        if (cp < 0x800) {
            const char b[2] = {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
            out.append(b, 2);
        } else if (cp < 0x10000) {
            const char b[3] = {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
            out.append(b, 3);
        } else {
            const char b[4] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                               char(0x80 | (cp & 0x3F))};
            out.append(b, 4);
        }
    }
    // Adds rather than replaces, so the caller sets *width's starting value.
    if (width) *width += w;
}

// Every writing failure ends here or in a direct ZvError; the message names m_path and the reason.
void XlsxWriter::fail(const QString &what) const
{
    throw ZvError(QStringLiteral("写入文件 %1 失败: %2").arg(m_path, what));
}

// A short write throws; zero or negative sizes write nothing.
void XlsxWriter::write(const char *data, qint64 size)
{
    if (size > 0 && m_file.write(data, size) != size) fail(m_file.errorString());
}

void XlsxWriter::writeAt(qint64 offset, const QByteArray &data)
{
    // Patches bytes already written, then returns to the end so later writes still append; used
    // for headers whose checksum and sizes are known only after the data.
    const qint64 end = m_file.pos();
    if (!m_file.seek(offset)) fail(m_file.errorString());
    write(data.constData(), data.size());
    if (!m_file.seek(end)) fail(m_file.errorString());
}

namespace {

// One-shot raw deflate (negative window bits: no zlib header or trailer, as zip entries need).
// deflateBound sizes the output so Z_FINISH fits in one call, so anything but Z_STREAM_END is a
// failure.
QByteArray deflateWhole(const QByteArray &data)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ZvError(QStringLiteral("压缩数据失败"));
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int r = deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw ZvError(QStringLiteral("压缩数据失败"));
    return out;
}

// Fixed fields in record order, then name and extra after their lengths. A header patched later
// must keep name and extra at the same lengths so it keeps its size.
QByteArray localHeader(quint16 version, quint16 method, quint16 time, quint16 date, quint32 crc, quint32 compressed,
                       quint32 size, const QByteArray &name, const QByteArray &extra, quint16 flags = 0)
{
    return Le()
        .u32(kLocalHeader)
        .u16(version)
        .u16(flags)   // never a data descriptor: sizes and checksum are here
        .u16(method)
        .u16(time)
        .u16(date)
        .u32(crc)
        .u32(compressed)
        .u32(size)
        .u16(quint16(name.size()))
        .u16(quint16(extra.size()))
        .bytes(name)
        .bytes(extra)
        .b;
}

} // namespace

// For parts held in memory: checksum and deflated bytes are known before the header is written, so
// the header is final and needs no patching; flags goes into both this header and the central one.
void XlsxWriter::addSmallEntry(const QByteArray &name, const QByteArray &content, quint16 flags)
{
    Entry e;
    e.name = name;
    e.offset = quint64(m_file.pos());
    e.size = quint64(content.size());
    e.crc = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(content.constData()), size_t(content.size())));
    const QByteArray packed = deflateWhole(content);
    e.compressed = quint64(packed.size());
    e.dosTime = m_dosTime;
    e.dosDate = m_dosDate;
    e.flags = flags;
    const QByteArray h = localHeader(20, 8, m_dosTime, m_dosDate, e.crc, quint32(e.compressed), quint32(e.size), e.name, {}, flags);
    write(h.constData(), h.size());
    write(packed.constData(), packed.size());
    m_entries << e;
}

// Every other part is written before the sheet entry, which stays last in m_entries; finish()
// patches it through m_entries.last().
void XlsxWriter::begin(const QString &path, const QString &sheetName, const QStringList &captions)
{
    m_path = path;
    m_columns = int(captions.size());
    // Checked before the file is opened, so too many columns creates nothing.
    if (m_columns > kMaxColumns) fail(QStringLiteral("列数超过%1").arg(kMaxColumns));
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZvError(QStringLiteral("不能创建文件 %1: %2").arg(path, m_file.errorString()));
    const QDateTime now = QDateTime::currentDateTime();
    // DOS time: hour in bits 11-15, minute in 5-10, halved seconds in 0-4; 14:30:46 gives (14 <<
    // 11) | (30 << 5) | 23 = 29655.
    m_dosTime = quint16((now.time().hour() << 11) | (now.time().minute() << 5) | (now.time().second() / 2));
    // DOS dates count years from 1980, so earlier clock years are clamped to year field 0.
    m_dosDate = quint16(((std::max(now.date().year(), 1980) - 1980) << 9) | (now.date().month() << 5) | now.date().day());

    // m_book is set only by addToWorkbook(); without it a fresh workbook is built.
    if (m_book) {
        copyWorkbook(sheetName);
    } else {
        writeNewWorkbook(sheetName);
    }
    beginSheetEntry();

    m_widths.fill(0, m_columns);
    // The extra 64 KiB leaves room for the row that takes m_xml past the chunk size before it is
    // handed over.
    m_xml.reserve(kXmlChunk + 64 * 1024);
    m_row = 0;
    // The header row is row 1; leaving m_row at 1 makes the first data row 2.
    m_xml += "<row r=\"1\">";
    for (int c = 0; c < m_columns; ++c) {
        cell(StyleHeader);
        m_xml += " t=\"inlineStr\"><is><t>";
        AppendXmlText(m_xml, captions[c], &m_widths[c]);
        m_xml += "</t></is></c>";
    }
    m_xml += "</row>";
    m_row = 1;
}

// Writes the package's fixed parts (content types, relationships, document properties, workbook
// and stylesheet) as small entries; the sheet part follows in beginSheetEntry. The sheet name is
// escaped both as the title and as the sheet's name attribute.
void XlsxWriter::writeNewWorkbook(const QString &sheetName)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray decl(kXmlDecl);
    // UTC with a Z suffix, the W3CDTF form the core properties declare; used for both created and
    // modified.
    const QByteArray created = now.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ssZ")).toLatin1();
    addSmallEntry("[Content_Types].xml",
                  decl
                      + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                        "<Override PartName=\"/xl/styles.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                        "<Override PartName=\"/docProps/core.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                        "<Override PartName=\"/docProps/app.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                        "</Types>");
    // rId1 here links the package to the workbook; the workbook's own rels reuse rId1 for the
    // sheet, which the sheet element's r:id names.
    addSmallEntry("_rels/.rels", decl + "<Relationships xmlns=\"" + kPackageRelNs
                                     + "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs
                                     + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                       "<Relationship Id=\"rId2\" "
                                       "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                                       "core-properties\" Target=\"docProps/core.xml\"/>"
                                       "<Relationship Id=\"rId3\" Type=\""
                                     + kRelNs + "/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>");
    addSmallEntry("docProps/core.xml",
                  decl
                      + "<cp:coreProperties "
                        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>"
                      + xmlAttr(sheetName) + "</dc:title><dcterms:created xsi:type=\"dcterms:W3CDTF\">" + created
                      + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + created
                      + "</dcterms:modified></cp:coreProperties>");
    addSmallEntry("docProps/app.xml",
                  decl
                      + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                        "<Application>zvpos</Application><DocSecurity>0</DocSecurity></Properties>");
    addSmallEntry("xl/workbook.xml", decl + "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs
                                         + "\"><workbookPr/><bookViews><workbookView/></bookViews><sheets><sheet name=\""
                                         + xmlAttr(sheetName) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    addSmallEntry("xl/_rels/workbook.xml.rels",
                  decl + "<Relationships xmlns=\"" + kPackageRelNs + "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs
                      + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + kRelNs
                      + "/styles\" Target=\"styles.xml\"/></Relationships>");
    addSmallEntry("xl/styles.xml", NewStyleSheet(kMainNs));
}

// Date and date-time formats under ids chosen by the caller; NewStyleSheet uses 164 and 165, the
// first ids after the built-in range.
QByteArray XlsxWriter::StyleNumberFormats(int dateFormat, int dateTimeFormat)
{
    return "<numFmt numFmtId=\"" + QByteArray::number(dateFormat) + "\" formatCode=\"yyyy-mm-dd\"/><numFmt numFmtId=\""
           + QByteArray::number(dateTimeFormat) + "\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/>";
}

QByteArray XlsxWriter::StyleFonts()
{
    // The cells' font (10 points) and the header's (10 points, bold).
    const QByteArray font = "<sz val=\"10\"/><name val=\"宋体\"/><family val=\"3\"/><charset val=\"134\"/>";
    return "<font>" + font + "</font><font><b/>" + font + "</font>";
}

// ARGB: opaque alpha FF, then kExportHeaderFill as six uppercase hex digits padded on the left; a
// value of 0xFF00 would give "FF00FF00".
QByteArray XlsxWriter::StyleHeaderFill()
{
    return "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF"
           + QByteArray::number(kExportHeaderFill, 16).toUpper().rightJustified(6, '0')
           + "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
}

// A thin black line on four sides, no diagonal; border 1 in NewStyleSheet.
QByteArray XlsxWriter::StyleBorder()
{
    const QByteArray side = "style=\"thin\"><color rgb=\"FF000000\"/>";
    return "<border><left " + side + "</left><right " + side + "</right><top " + side + "</top><bottom " + side
           + "</bottom><diagonal/></border>";
}

// Five cellXfs in a fixed order: general, built-in format 2, date, date-time (all with the cell
// font and border), then the header with font + 1 (the bold one from StyleFonts), the header fill
// and centered text. Cells refer to xfs by index, so this order and the default xf before it fix
// what each style number means.
QByteArray XlsxWriter::StyleCellFormats(int font, int fill, int headerFill, int border, int dateFormat, int dateTimeFormat)
{
    const QByteArray n = QByteArray::number(font), b = QByteArray::number(border);
    const QByteArray tail = "\" fontId=\"" + n + "\" fillId=\"" + QByteArray::number(fill) + "\" borderId=\"" + b
                            + "\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" applyBorder=\"1\"/>";
    return "<xf numFmtId=\"0" + tail + "<xf numFmtId=\"2" + tail + "<xf numFmtId=\"" + QByteArray::number(dateFormat) + tail
           + "<xf numFmtId=\"" + QByteArray::number(dateTimeFormat) + tail + "<xf numFmtId=\"0\" fontId=\""
           + QByteArray::number(font + 1) + "\" fillId=\"" + QByteArray::number(headerFill) + "\" borderId=\"" + b
           + "\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\">"
             "<alignment horizontal=\"center\" vertical=\"center\"/></xf>";
}

// The indexes given to StyleCellFormats follow the lists built here: font 1 is the cell font after
// the default, fill 2 the header fill after the two standard fills, border 1 the thin border after
// the empty one. Each count attribute must match the elements written.
QByteArray XlsxWriter::NewStyleSheet(const QByteArray &mainNs, const QByteArray &defaultFont)
{
    // The workbook's default font, then the export's; the fills every
    // workbook starts with, then the header's.
    return QByteArray(kXmlDecl) + "<styleSheet xmlns=\"" + mainNs + "\"><numFmts count=\"2\">" + StyleNumberFormats(164, 165)
           + "</numFmts><fonts count=\"3\">"
           + (defaultFont.isEmpty() ? QByteArray("<font><sz val=\"11\"/><name val=\"宋体\"/><family val=\"3\"/><charset "
                                                 "val=\"134\"/></font>")
                                    : defaultFont)
           + StyleFonts()
           + "</fonts><fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
             "patternType=\"gray125\"/></fill>"
           + StyleHeaderFill() + "</fills><borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
           + StyleBorder()
           + "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
             "<cellXfs count=\"6\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           + StyleCellFormats(1, 0, 2, 1, 164, 165)
           + "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
             "<dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";
}

void XlsxWriter::beginSheetEntry()
{
    // The head: the declaration, the used range and one column element per
    // column, each at its longest.
    m_headReserve = 512 + 64 * m_columns;
    Entry e;
    e.name = m_sheetPart;
    e.offset = quint64(m_file.pos());
    e.dosTime = m_dosTime;
    e.dosDate = m_dosDate;
    // m_headerOffset marks the local header and m_headOffset the reserved room just after it;
    // finish() writes over both.
    m_headerOffset = m_file.pos();
    // Id, length 16, then 16 zero bytes: 20 bytes, the size of a zip64 extra holding both sizes.
    const QByteArray padding = Le().u16(kPaddingExtra).u16(16).u64(0).u64(0).b;
    const QByteArray h = localHeader(20, 8, m_dosTime, m_dosDate, 0, 0, 0, e.name, padding);
    write(h.constData(), h.size());
    m_headOffset = m_file.pos();
    // For 10 columns the room is 512 + 640 = 1152 bytes, stored as one block of 1157 bytes.
    const QByteArray reserved = storedHead(QByteArray(m_headReserve, ' '));
    write(reserved.constData(), reserved.size());
    m_entries << e;

    m_deflater = std::make_unique<Deflater>();
    // A separate raw stream at the fastest level, memLevel 9; its blocks can follow the stored
    // ones because both start on a byte boundary and it never refers back into the head.
    if (deflateInit2(&m_deflater->z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        fail(QStringLiteral("压缩数据失败"));
    m_deflater->open = true;
    // These cover only the rows' XML; finish() adds the head's.
    m_bodyCrc = 0;
    m_bodySize = m_bodyCompressed = 0;
    // Worker's output buffer, reused by every deflate call.
    m_out.resize(128 * 1024);
    // The thread holds the stream itself: while it stops, m_deflater is
    // already empty.
    Deflater *d = m_deflater.get();
    // Until the worker ends, m_out, the body checksum and sizes, and the file position belong to
    // it; the main thread touches only m_xml and the queue.
    m_deflater->worker = std::thread([this, d] { compressPieces(*d); });
}

// Each block is a header byte, LEN, its one's complement NLEN, then the bytes. The output length
// depends only on the input length, so the blank room and the real head, both m_headReserve long,
// take equal space: 70000 bytes give blocks of 65535 and 4465, 70010 bytes in all; an empty head
// gives nothing.
QByteArray XlsxWriter::storedHead(const QByteArray &head) const
{
    // Stored blocks, none of them the last of the stream: the deflated rows
    // follow.
    QByteArray out;
    for (int pos = 0; pos < head.size(); pos += kStoredBlockMax) {
        const int len = std::min<int>(kStoredBlockMax, int(head.size()) - pos);
        out.append(char(0));   // BFINAL 0, BTYPE 00, padded to the byte
        out.append(Le().u16(quint16(len)).u16(quint16(~len)).b);
        out.append(head.constData() + pos, len);
    }
    return out;
}

// Builds the worksheet's opening XML from what addRow gathered, then pads with blanks before
// <sheetData> so its length is exactly m_headReserve; throws if it doesn't fit.
QByteArray XlsxWriter::sheetHead() const
{
    std::string s(kXmlDecl);
    s += "<worksheet xmlns=\"";
    s += m_mainNs.toStdString();
    s += "\" xmlns:r=\"";
    s += m_relNs.toStdString();
    s += "\"><dimension ref=\"A1";
    // A single cell stays "A1"; otherwise the last column and row, so 3 columns and m_row 101 give
    // "A1:C101".
    if (m_columns > 1 || m_row > 1) {
        s += ':';
        s += ColumnName(std::max(m_columns, 1) - 1);
        appendInt(s, std::max<quint32>(m_row, 1));
    }
    s += "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
         "<sheetFormatPr defaultRowHeight=\"13.5\"/>";
    if (m_columns > 0) {
        s += "<cols>";
        for (int c = 0; c < m_columns; ++c) {
            s += "<col min=\"";
            appendInt(s, quint64(c + 1));
            s += "\" max=\"";
            appendInt(s, quint64(c + 1));
            s += "\" width=\"";
            // Width in characters plus 2, capped at kExportMaxColumnWidth.
            appendInt(s, quint64(std::min(m_widths[c] + 2, kExportMaxColumnWidth)));
            s += "\" customWidth=\"1\"/>";
        }
        s += "</cols>";
    }
    QByteArray head = QByteArray::fromStdString(s);
    const QByteArray open("<sheetData>");
    if (head.size() + open.size() > m_headReserve) fail(QStringLiteral("工作表头过长"));
    // Blanks between the elements fill the reserved room.
    head.append(QByteArray(m_headReserve - head.size() - open.size(), ' '));
    head.append(open);
    return head;
}

// Runs on the worker. Checksum and size are taken over the raw XML. Without last, deflate repeats
// until it leaves output room unused, meaning all input is taken; with last, until Z_STREAM_END.
// Each call's output goes straight to the file.
void XlsxWriter::compress(Deflater &d, const std::string &xml, bool last)
{
    z_stream &z = d.z;
    const auto *in = reinterpret_cast<const Bytef *>(xml.data());
    m_bodyCrc = quint32(crc32_z(m_bodyCrc, in, xml.size()));
    m_bodySize += xml.size();
    z.next_in = const_cast<Bytef *>(in);
    z.avail_in = uInt(xml.size());
    for (;;) {
        z.next_out = reinterpret_cast<Bytef *>(m_out.data());
        z.avail_out = uInt(m_out.size());
        const int r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        if (r == Z_STREAM_ERROR) fail(QStringLiteral("压缩数据失败"));
        const qint64 n = qint64(m_out.size() - z.avail_out);
        write(m_out.data(), n);
        m_bodyCompressed += quint64(n);
        if (last ? r == Z_STREAM_END : z.avail_out != 0) break;
    }
}

// Worker loop: takes pieces in order, compresses them outside the lock so the main thread keeps
// filling m_xml, and returns each emptied string to spare for reuse.
void XlsxWriter::compressPieces(Deflater &d)
{
    for (;;) {
        std::string piece;
        bool last = false;
        {
            std::unique_lock lock(d.mutex);
            d.changed.wait(lock, [&] { return d.stop || !d.queue.empty(); });
            // stop wins over pending pieces: after abandon or an error nothing more is written.
            if (d.stop) return;
            piece = std::move(d.queue.front());
            d.queue.pop_front();
            // Last only if deflateXml marked the final push and nothing follows; an earlier piece
            // popped after that push sees d.last but a non-empty queue.
            last = d.last && d.queue.empty();
        }
        // Wakes deflateXml, which may be waiting for the queue to drop below two.
        d.changed.notify_all();
        QString error;
        try {
            compress(d, piece, last);
        } catch (const ZvError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QStringLiteral("写入文件 %1 失败: %2").arg(m_path, QString::fromLocal8Bit(e.what()));
        }
        if (!error.isEmpty()) {
            {
                std::lock_guard lock(d.mutex);
                d.error = error;
                d.stop = true;
            }
            d.changed.notify_all();
            return;
        }
        {
            std::lock_guard lock(d.mutex);
            // clear() keeps the capacity, which is what makes the string worth reusing.
            piece.clear();
            d.spare.push_back(std::move(piece));
            if (last) d.done = true;
        }
        d.changed.notify_all();
        if (last) return;
    }
}

// Hands m_xml to the worker and gives the main thread another buffer. Waiting while two pieces are
// queued bounds memory to about three chunks whatever the row count. For the last piece it also
// waits until everything is written, so finish() can read the body's checksum and sizes.
void XlsxWriter::deflateXml(bool last)
{
    Deflater &d = *m_deflater;
    std::unique_lock lock(d.mutex);
    d.changed.wait(lock, [&] { return d.stop || d.queue.size() < 2; });
    // A worker error is rethrown here, on the thread that called addRow or finish.
    if (!d.error.isEmpty()) throw ZvError(d.error);
    // Without an error, stop comes only from the Deflater destructor.
    if (d.stop) fail(QStringLiteral("工作表已经放弃"));
    d.queue.push_back(std::move(m_xml));
    d.last = last;
    if (!d.spare.empty()) {
        m_xml = std::move(d.spare.back());
        d.spare.pop_back();
    } else {
        m_xml = std::string();
        m_xml.reserve(kXmlChunk + 64 * 1024);
    }
    lock.unlock();
    d.changed.notify_all();
    if (!last) return;
    lock.lock();
    d.changed.wait(lock, [&] { return d.done || d.stop; });
    if (!d.error.isEmpty()) throw ZvError(d.error);
    if (!d.done) fail(QStringLiteral("工作表已经放弃"));
}

inline void XlsxWriter::cell(int style)
{
    // Cells follow each other without gaps, so each one's place is implied
    // by its row and its order in the row: no reference is written.
    const CellOpen &o = m_cellOpen[style];
    // Writes the open tag up to its attributes; the caller adds the type, value or "/>".
    m_xml.append(o.text, size_t(o.size));
}

// Cells beyond m_columns are dropped and a short row ends early, leaving its later cells absent.
// Rows collect in m_xml until it reaches kXmlChunk (262144 bytes); the row that reaches it
// triggers the handover.
void XlsxWriter::addRow(const QVector<ExportCell> &cells)
{
    if (!m_deflater) fail(QStringLiteral("工作表没有开始"));
    // m_row counts the header, so the limit covers header and data rows together.
    if (m_row >= quint32(kMaxRows)) fail(QStringLiteral("行数超过%1").arg(kMaxRows));
    ++m_row;
    m_xml += "<row r=\"";
    appendInt(m_xml, m_row);
    m_xml += "\">";
    const int n = std::min<int>(int(cells.size()), m_columns);
    char num[32];
    for (int c = 0; c < n; ++c) {
        const ExportCell &v = cells[c];
        switch (v.kind) {
        case ExportCell::Empty:
            cell(StyleCell);
            m_xml += "/>";
            break;
        case ExportCell::Text: {
            cell(StyleCell);
            const QString text = v.text.size() > kExportMaxCellText ? v.text.left(kExportMaxCellText) : v.text;
            // Without xml:space="preserve", leading and trailing blanks may be dropped by readers.
            const bool keepBlanks = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
            m_xml += keepBlanks ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>";
            int w = 0;
            AppendXmlText(m_xml, text, &w);
            m_xml += "</t></is></c>";
            // A column's width is its widest value, header included.
            if (w > m_widths[c]) m_widths[c] = w;
            break;
        }
        case ExportCell::Number:
        case ExportCell::Money:
        case ExportCell::Date:
        case ExportCell::DateTime: {
            const int style = v.kind == ExportCell::Money ? StyleMoney
                              : v.kind == ExportCell::Date ? StyleDate
                              : v.kind == ExportCell::DateTime ? StyleDateTime
                                                               : StyleCell;
            cell(style);
            // NaN and infinities have no XML number form, so the cell keeps its style but gets no
            // value.
            if (!std::isfinite(v.number)) {
                m_xml += "/>";
                break;
            }
            // Shortest locale-free text that reads back as the same double: 1234.5 gives "1234.5",
            // width 6.
            const auto r = std::to_chars(num, num + sizeof num, v.number);
            m_xml += "><v>";
            m_xml.append(num, r.ptr);
            m_xml += "</v></c>";
            // Money, dates and date-times show formatted, so the cell reports its displayed width
            // instead of its digits.
            const int w = v.kind == ExportCell::Number ? int(r.ptr - num) : v.displayWidth();
            if (w > m_widths[c]) m_widths[c] = w;
            break;
        }
        }
    }
    m_xml += "</row>";
    if (m_xml.size() >= kXmlChunk) deflateXml(false);
}

// After it the file is closed and the writer holds no workbook.
void XlsxWriter::finish()
{
    if (!m_deflater) fail(QStringLiteral("工作表没有开始"));
    m_xml += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
             "footer=\"0.3\"/></worksheet>";
    // Blocks until the final deflate block is written; the reset then joins the thread, after
    // which the body figures no longer change.
    deflateXml(true);
    m_deflater.reset();

    // The head, now that every width is known, over the room kept for it;
    // then the entry's checksum and sizes in its local header.
    const QByteArray head = sheetHead();
    const QByteArray stored = storedHead(head);
    writeAt(m_headOffset, stored);
    Entry &e = m_entries.last();
    const quint32 headCrc = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(head.constData()), size_t(head.size())));
    // crc32_combine joins two checksums given the second part's length, so the head's checksum
    // extends the rows' without rereading them.
    e.crc = quint32(crc32_combine(headCrc, m_bodyCrc, z_off_t(m_bodySize)));
    e.size = quint64(head.size()) + m_bodySize;
    // The stored head blocks belong to the deflate stream, so they count as compressed bytes.
    e.compressed = quint64(stored.size()) + m_bodyCompressed;
    // Either size at or past 0xFFFFFFFF needs zip64: the 32-bit fields hold 0xFFFFFFFF, version
    // 45, and the padding becomes a zip64 extra of the same 20 bytes, so the new header covers the
    // old one exactly and the data doesn't move.
    const bool big = e.size >= kMax32 || e.compressed >= kMax32;
    const QByteArray extra = big ? Le().u16(kZip64Extra).u16(16).u64(e.size).u64(e.compressed).b
                                 : Le().u16(kPaddingExtra).u16(16).u64(0).u64(0).b;
    writeAt(m_headerOffset,
            localHeader(big ? 45 : 20, 8, e.dosTime, e.dosDate, e.crc, big ? quint32(kMax32) : quint32(e.compressed),
                        big ? quint32(kMax32) : quint32(e.size), e.name, extra));

    writeCentralDirectory();
    m_book.reset();
    // Write errors can surface on flush or close, so both are checked.
    if (!m_file.flush()) fail(m_file.errorString());
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) fail(m_file.errorString());
}

// One central header per entry in written order, then the end records. An entry whose sizes or
// offset overflow gets a zip64 extra holding only those fields, sizes before offset as the format
// orders them.
void XlsxWriter::writeCentralDirectory()
{
    const quint64 start = quint64(m_file.pos());
    for (const Entry &e : m_entries) {
        Le extra;
        const bool bigSize = e.size >= kMax32 || e.compressed >= kMax32;
        const bool bigOffset = e.offset >= kMax32;
        if (bigSize || bigOffset) {
            // Length 16, 8 or 24, depending on which fields are present.
            extra.u16(kZip64Extra).u16(quint16((bigSize ? 16 : 0) + (bigOffset ? 8 : 0)));
            if (bigSize) extra.u64(e.size).u64(e.compressed);
            if (bigOffset) extra.u64(e.offset);
        }
        const bool zip64 = bigSize || bigOffset;
        const QByteArray h = Le()
                                 .u32(kCentralHeader)
                                 .u16(zip64 ? 45 : std::max<quint16>(e.versionNeeded, 20))   // made by
                                 .u16(zip64 ? 45 : e.versionNeeded)                          // needed
                                 .u16(e.flags)
                                 .u16(e.method)
                                 .u16(e.dosTime)
                                 .u16(e.dosDate)
                                 .u32(e.crc)
                                 .u32(bigSize ? quint32(kMax32) : quint32(e.compressed))
                                 .u32(bigSize ? quint32(kMax32) : quint32(e.size))
                                 .u16(quint16(e.name.size()))
                                 .u16(quint16(extra.b.size()))
                                 .u16(0)   // no comment
                                 .u16(0)   // disk
                                 .u16(0)   // internal attributes
                                 .u32(0)   // external attributes
                                 .u32(bigOffset ? quint32(kMax32) : quint32(e.offset))
                                 .bytes(e.name)
                                 .bytes(extra.b)
                                 .b;
        write(h.constData(), h.size());
    }
    const quint64 end = quint64(m_file.pos());
    const quint64 size = end - start;
    // The zip64 end record and its locator are written only when the directory's start or size
    // overflows; readers find them through the locator just before the classic record.
    if (start >= kMax32 || size >= kMax32) {
        // 44 is the record's size without the signature and this field (56 - 12).
        const QByteArray z = Le()
                                 .u32(kZip64EndOfCentral)
                                 .u64(44)
                                 .u16(45)
                                 .u16(45)
                                 .u32(0)
                                 .u32(0)
                                 .u64(quint64(m_entries.size()))
                                 .u64(quint64(m_entries.size()))
                                 .u64(size)
                                 .u64(start)
                                 .b;
        write(z.constData(), z.size());
        // Disk 0, the zip64 end record's offset (end, where it was written), one disk in total.
        const QByteArray loc = Le().u32(kZip64Locator).u32(0).u64(end).u32(1).b;
        write(loc.constData(), loc.size());
    }
    // Always written last; overflowing fields hold 0xFFFFFFFF.
    const QByteArray eocd = Le()
                                .u32(kEndOfCentral)
                                .u16(0)
                                .u16(0)
                                .u16(quint16(m_entries.size()))
                                .u16(quint16(m_entries.size()))
                                .u32(size >= kMax32 ? quint32(kMax32) : quint32(size))
                                .u32(start >= kMax32 ? quint32(kMax32) : quint32(start))
                                .u16(0)
                                .b;
    write(eocd.constData(), eocd.size());
}

// Stops and joins the worker (dropping queued XML), releases the workbook and closes the file
// without removing it. After finish(), or a second time, there is nothing left to stop.
void XlsxWriter::abandon()
{
    m_deflater.reset();
    m_book.reset();
    m_xml.clear();
    if (m_file.isOpen()) m_file.close();
}

// ---------------------------------------------------------------------------
// Adding the sheet to an existing workbook.

QStringList XlsxWriter::addToWorkbook(const QString &path)
{
    // m_book is set only once open() returns, so if it throws m_book is unchanged. Must precede
    // begin() for the sheet to join this workbook.
    auto book = std::make_unique<XlsxWorkbook>();
    book->open(path);
    m_book = std::move(book);
    return m_book->sheetNames();
}

// Rewrites the existing package's entries in order: parts prepare() replaced come from memory,
// selected sheets are recompressed with their views unselected, and the rest are copied still
// compressed. Added parts follow; the sheet's part name, namespaces and style indexes are taken
// from the book for beginSheetEntry and addRow.
void XlsxWriter::copyWorkbook(const QString &sheetName)
{
    XlsxWorkbook &book = *m_book;
    book.prepare(sheetName);
    try {
        for (int i = 0; i < book.zip().entries().size(); ++i) {
            const auto replaced = book.replaced().constFind(i);
            if (replaced != book.replaced().constEnd()) {
                // The flag of the name's encoding stays.
                addSmallEntry(book.zip().entries()[i].name, *replaced, book.zip().entries()[i].flags & 0x0800);
            } else if (book.selectedSheets().contains(i)) {
                copyUnselectedEntry(i);
            } else {
                copyRawEntry(i);
            }
        }
    } catch (const ZipReader::Error &e) {
        // Errors reading the source package go to the book's refuse().
        book.refuse(e.reason);
    }
    for (const XlsxWorkbook::Part &p : book.addedParts()) addSmallEntry(p.name, p.content);
    m_sheetPart = book.sheetPart();
    m_mainNs = book.mainNamespace();
    m_relNs = book.relationshipNamespace();
    setStyles(book.styles().xf);
}

// Copies compressed bytes unchanged, so checksum, method and sizes carry over from the source's
// directory; only the offset is new.
void XlsxWriter::copyRawEntry(int index)
{
    const ZipReader::Entry &src = m_book->zip().entries()[index];
    Entry e;
    e.name = src.name;
    e.crc = src.crc;
    e.compressed = src.compressed;
    e.size = src.size;
    e.offset = quint64(m_file.pos());
    e.method = src.method;
    e.flags = src.flags & ~quint16(0x0008);   // the sizes are in the header
    e.versionNeeded = src.versionNeeded;
    e.dosTime = src.dosTime;
    e.dosDate = src.dosDate;
    // The local header gets a zip64 extra only when a size overflows; the central directory adds
    // its own.
    const bool big = e.size >= kMax32 || e.compressed >= kMax32;
    if (big) e.versionNeeded = std::max<quint16>(e.versionNeeded, 45);
    const QByteArray extra = big ? Le().u16(kZip64Extra).u16(16).u64(e.size).u64(e.compressed).b : QByteArray();
    const QByteArray h = localHeader(e.versionNeeded, e.method, e.dosTime, e.dosDate, e.crc,
                                     big ? quint32(kMax32) : quint32(e.compressed), big ? quint32(kMax32) : quint32(e.size),
                                     e.name, extra, e.flags);
    write(h.constData(), h.size());
    // write() throws on failure, so the callback only ever returns true.
    m_book->zip().copyRaw(index, [this](const char *data, qsizetype size) {
        write(data, size);
        return true;
    });
    m_entries << e;
}

// Sizes and checksum are known only after recompressing, so the header goes out with zeros and a
// 20-byte padding extra and is patched at e.offset.
void XlsxWriter::copyUnselectedEntry(int index)
{
    // Inflated and deflated again as it streams by; only its head, where
    // the sheet views are, changes.
    const ZipReader::Entry &src = m_book->zip().entries()[index];
    Entry e;
    e.name = src.name;
    e.offset = quint64(m_file.pos());
    // Only the name-encoding bit is kept; the others concern the source's compressed form.
    e.flags = src.flags & 0x0800;
    e.dosTime = src.dosTime;
    e.dosDate = src.dosDate;
    const QByteArray padding = Le().u16(kPaddingExtra).u16(16).u64(0).u64(0).b;
    const QByteArray h0 = localHeader(20, 8, e.dosTime, e.dosDate, 0, 0, 0, e.name, padding, e.flags);
    write(h0.constData(), h0.size());

    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        fail(QStringLiteral("压缩数据失败"));
    // Frees the stream on every exit, including when write() or fail() throws mid-stream.
    struct End {
        z_stream *z;
        ~End() { deflateEnd(z); }
    } end{&z};
    std::vector<char> out(128 * 1024);
    // Adds to the entry's checksum and size, then deflates and writes, looping as compress() does.
    const auto put = [&](const char *data, qsizetype size, bool last) {
        // (A null buffer would ask zlib for the checksum's start value.)
        if (size > 0) e.crc = quint32(crc32_z(e.crc, reinterpret_cast<const Bytef *>(data), size_t(size)));
        e.size += quint64(size);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = uInt(size);
        for (;;) {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (r == Z_STREAM_ERROR) fail(QStringLiteral("压缩数据失败"));
            const qint64 n = qint64(out.size() - z.avail_out);
            write(out.data(), n);
            e.compressed += quint64(n);
            if (last ? r == Z_STREAM_END : z.avail_out != 0) break;
        }
    };
    QByteArray head;
    bool headDone = false;
    const QByteArray mainNs = m_book->mainNamespace();
    // SheetHeadEnd gives a negative value while the head's end is not yet buffered; up to 4 MiB
    // (4194304 bytes) is held, after which, or at the end of the data, the whole buffer is taken
    // as head. The edited head and the buffer's rest go out; later data streams through untouched.
    const auto flushHead = [&](bool all) {
        qsizetype at = XlsxWorkbook::SheetHeadEnd(head);
        if (at < 0) {
            if (!all && head.size() < (4 << 20)) return;
            at = head.size();
        }
        QByteArray part = head.left(at);
        XlsxWorkbook::UnselectSheetViews(part, mainNs);
        put(part.constData(), part.size(), false);
        put(head.constData() + at, head.size() - at, false);
        head = QByteArray();
        headDone = true;
    };
    m_book->zip().inflate(index, [&](const char *data, qsizetype size) {
        if (headDone) {
            put(data, size, false);
        } else {
            head.append(data, size);
            flushHead(false);
        }
        return true;
    });
    if (!headDone) flushHead(true);
    // Empty final call: ends the stream with Z_FINISH.
    put(nullptr, 0, true);

    // Same zip64 rule as finish(), with an extra as long as the padding so the patched header
    // keeps its size.
    const bool big = e.size >= kMax32 || e.compressed >= kMax32;
    e.versionNeeded = big ? 45 : 20;
    const QByteArray extra = big ? Le().u16(kZip64Extra).u16(16).u64(e.size).u64(e.compressed).b : padding;
    writeAt(qint64(e.offset), localHeader(e.versionNeeded, 8, e.dosTime, e.dosDate, e.crc,
                                          big ? quint32(kMax32) : quint32(e.compressed),
                                          big ? quint32(kMax32) : quint32(e.size), e.name, extra, e.flags));
    m_entries << e;
}
