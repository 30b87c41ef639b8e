/*
 * Reads the rows of a spreadsheet file for import. open() checks the first bytes to pick the .xlsx
 * reader, the .xls reader or text parsing, and stores the sheet names; rows() then walks one sheet
 * and returns its non-empty rows as SheetCell values, with numbers in date-formatted cells turned
 * into day serials. Text files are decoded, split by ParseCsv and cached whole at open, with the
 * CSV writer's formula guard removed. For .xlsx, the shared strings and the date-style table are
 * parsed on the first rows() call and kept in Impl until the next open(). Input that cannot be
 * read raises ZvError with the unreadable-file message.
 */
#include "SheetReader.h"

#include "CsvWriter.h"
#include "XlsCompoundFile.h"
#include "XlsWorkbook.h"
#include "XlsxWorkbook.h"
#include "XmlTags.h"
#include "ZipReader.h"
#include "db/ZvError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr int kMaxColumns = 16384;   // the widest sheet a spreadsheet has

quint16 get16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 get32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

double getDouble(const QByteArray &b, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A number of the .xls RK form: a 30-bit integer or the high 30 bits of a
// double, either of them possibly a hundredth.
double rkValue(quint32 rk)
{
    // Bit 1 selects the integer form, shifted right two places with its sign kept. Otherwise the
    // 30 bits become the top of a double's bits, with the rest zero. Bit 0 divides by 100: 0x0E
    // gives 3, 0x0F gives 0.03.
    double v;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

// Whether a number format shows a date or a time: the built-in ones by
// number, our own by their codes (quoted texts, escaped characters and
// bracketed parts such as colours left out).
bool isDateFormat(int id, const QString &code)
{
    // Built-in format ids in these ranges count as dates without looking at any code.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty()) return false;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) { if (c == QLatin1Char('"')) quoted = false; continue; }
        if (bracket) { if (c == QLatin1Char(']')) bracket = false; continue; }
        if (c == QLatin1Char('"')) { quoted = true; continue; }
        if (c == QLatin1Char('[')) { bracket = true; continue; }
        // These characters escape the next one or fill or space with it, so the next one is
        // skipped: "\h" or "_)" never makes a date.
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) { ++i; continue; }
        if (c == QLatin1Char(';')) break;   // the format of positive numbers decides
        const QChar l = c.toLower();
        if (l == QLatin1Char('y') || l == QLatin1Char('m') || l == QLatin1Char('d') || l == QLatin1Char('h')
            || l == QLatin1Char('s'))
            return true;
        // The word General is stepped over as a whole.
        if (l == QLatin1Char('g') && code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) i += 6;
    }
    return false;
}

// Column index (0 = A) of a cell reference such as "AB12"; -1 when it has
// no letters.
int columnOf(const QString &ref)
{
    // For "AB12": A gives 1, B gives 1*26+2=28, and minus one gives 27. A fourth letter gives -1.
    int col = 0, letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z') break;
        col = col * 26 + (u - 'A' + 1);
        if (++letters > 3) return -1;
    }
    return letters ? col - 1 : -1;
}

// A workbook's texts carry characters XML cannot hold, and any text that
// looks like such an escape, as "_xHHHH_" (a literal "_x0041_" is written
// "_x005F_x0041_"); the escapes are undone in one pass from the left.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

QString decodeEscapes(const QString &s)
{
    // For example, "_x005F_x0041_" decodes its first escape to "_" and resumes after it, leaving
    // "x0041_" as text, so the result is the literal "_x0041_".
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Needs all seven characters: underscore, x, four hex digits, underscore. Anything else is
        // copied one character at a time.
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') && s[i + 6] == QLatin1Char('_')
            && hexDigit(s[i + 2]) >= 0 && hexDigit(s[i + 3]) >= 0 && hexDigit(s[i + 4]) >= 0 && hexDigit(s[i + 5]) >= 0) {
            out += QChar(char16_t((hexDigit(s[i + 2]) << 12) | (hexDigit(s[i + 3]) << 8) | (hexDigit(s[i + 4]) << 4)
                                  | hexDigit(s[i + 5])));
            i += 6;
            continue;
        }
        out += s[i];
    }
    return out;
}

// XML text content between two byte positions: character references and
// entities replaced, CDATA sections taken as they are,
// then the workbook's "_xHHHH_" escapes undone.
QString xmlText(const QByteArray &xml, qsizetype begin, qsizetype end)
{
    QByteArray out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const char c = xml[i];
        // CDATA content is copied raw, without entity decoding; an unclosed section runs to end.
        if (c == '<' && xml.mid(i, 9) == "<![CDATA[") {
            const qsizetype close = xml.indexOf("]]>", i + 9);
            const qsizetype stop = close < 0 || close > end ? end : close;
            out += xml.mid(i + 9, stop - i - 9);
            i = stop + 2;
            continue;
        }
        // Any other '<' in the range skips ahead to the next '>'.
        if (c == '<') {   // a comment or processing instruction
            const qsizetype close = xml.indexOf('>', i);
            i = close < 0 || close > end ? end : close;
            continue;
        }
        if (c != '&') { out += c; continue; }
        const qsizetype semi = xml.indexOf(';', i);
        // An ampersand with no ';' within 12 characters, or none before end, stays as a literal
        // '&'.
        if (semi < 0 || semi > end || semi - i > 12) { out += c; continue; }
        const QByteArray name = xml.mid(i + 1, semi - i - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.startsWith('#')) {
            bool ok = false;
            const uint code = name.startsWith("#x") || name.startsWith("#X") ? name.mid(2).toUInt(&ok, 16)
                                                                             : name.mid(1).toUInt(&ok, 10);
            // Numeric references that are zero, beyond Unicode or in the surrogate range are
            // dropped. Valid ones are appended as UTF-8, because out holds UTF-8 bytes.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t u = char32_t(code);
                out += QString::fromUcs4(&u, 1).toUtf8();
            }
        } else {
            // Unknown named entities are kept as written.
            out += xml.mid(i, semi - i + 1);
        }
        i = semi;
    }
    return decodeEscapes(QString::fromUtf8(out));
}

void putCell(SheetRow &row, int col, SheetCell cell, int maxColumns)
{
    // Empty cells are not stored, so a row's vector ends at its last stored column; resize fills
    // any gaps with default cells.
    if (col < 0 || col >= maxColumns || cell.kind == SheetCell::Empty) return;
    if (row.cells.size() <= col) row.cells.resize(col + 1);
    row.cells[col] = std::move(cell);
}

} // namespace

// --- SheetCell -------------------------------------------------------------

QString SheetCell::toText() const
{
    switch (kind) {
    case Empty: return QString();
    case Text: return text;
    case Number:
        // Whole numbers below 1e15 print with no fraction or exponent, so 42.0 gives "42"; other
        // numbers use 15 significant digits.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 15);
    case Date: {
        const QDateTime dt = toDateTime();
        if (!dt.isValid()) return QString::number(number, 'g', 15);
        // Midnight gives the date alone; any other time gives the date and the time.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    }
    return QString();
}

QDateTime SheetCell::toDateTime() const
{
    // Serials below 0 or above 2958466 give an invalid QDateTime, which toText shows as the bare
    // number.
    if (kind != Date || !std::isfinite(number) || number < 0 || number > 2958466) return {};
    const double day = std::floor(number);
    qint64 ms = qint64(std::llround((number - day) * 86400000.0));
    // Rounds to the nearest second: 43199600 ms becomes 43200000, which is 12:00:00.
    ms = (ms + 500) / 1000 * 1000;   // to the second
    // A wall-clock time, free of any time zone's gaps.
    QDateTime dt(kEpoch.addDays(qint64(day)), QTime(0, 0), Qt::UTC);
    return dt.addMSecs(ms);
}

bool SheetCell::isBlank() const
{
    if (kind == Empty) return true;
    if (kind != Text) return false;
    // Text made only of whitespace, including the ideographic space U+3000, counts as blank.
    for (const QChar c : text)
        if (!c.isSpace() && c != QChar(0x3000)) return false;
    return true;
}

// --- SheetReader -------------------------------------------------------------

struct SheetReader::Impl {
    // Only the member matching m_kind is used. sharedStrings and dateStyles are filled lazily by
    // rows() for .xlsx and last until open() replaces the Impl.
    std::optional<XlsxWorkbook> xlsx;
    QStringList sharedStrings;
    // Indexed by a cell's s attribute; an entry is true where that style's number format shows a
    // date.
    QVector<bool> dateStyles;         // per cellXfs entry
    std::optional<XlsWorkbook> xls;
    QVector<SheetRow> csvRows;
    // Set from the workbook; when true, rows() adds 1462 days to date serials.
    bool dates1904 = false;
};

SheetReader::SheetReader() : d(std::make_unique<Impl>()) {}
SheetReader::~SheetReader() = default;

QString SheetReader::UnreadableMessage(const QString &path) { return XlsCompoundFile::UnreadableMessage(path); }

QString SheetReader::DecodeText(const QByteArray &bytes)
{
    // A byte-order mark decides the encoding. Without one, bytes that decode as UTF-8 without
    // error are UTF-8, and anything else is read as GB18030, the CSV writer's default.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    QStringDecoder gb("GB18030");
    return gb(bytes);
}

QVector<QStringList> SheetReader::ParseCsv(const QString &text)
{
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, wasQuoted = false, any = false;
    const auto endField = [&] {
        row << field;
        field.clear();
        wasQuoted = false;
    };
    const auto endRow = [&] {
        endField();
        rows << row;
        row.clear();
        any = false;
    };
    // For example, a,"b""c" yields the fields "a" and b"c. Inside quotes, commas and line breaks
    // stay in the field; a doubled quote gives one quote and a single one ends the quoted part.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) { field += c; ++i; }
                else quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        any = true;
        // A quote opens quoting only at a field's start, after whitespace that is then dropped,
        // and only once per field. Text after the closing quote is appended as it is, so "ab"c
        // gives abc.
        if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            field.clear();
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF, a lone CR and a lone LF each end a row; an empty line gives a row with one
            // empty field.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            endRow();
        } else {
            field += c;
        }
    }
    // Flushes a last row not ended by a line break, including one left inside unclosed quotes.
    // Text that ends in a break adds no extra row.
    if (any || !field.isEmpty() || !row.isEmpty()) endRow();
    return rows;
}

void SheetReader::open(const QString &path)
{
    // A fresh Impl drops the caches of the previous file.
    d = std::make_unique<Impl>();
    m_path = path;
    m_names.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ZvError(UnreadableMessage(path));
    const QByteArray head = file.read(8);
    // The leading bytes choose the reader; the file is closed before that reader opens the path
    // itself.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        file.close();
        m_kind = Kind::Xlsx;
        d->xlsx.emplace();
        d->xlsx->open(path);
        m_names = d->xlsx->sheetNames();
        d->dates1904 = d->xlsx->dates1904();
        return;
    }
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        file.close();
        m_kind = Kind::Xls;
        d->xls.emplace(path);
        m_names = d->xls->sheetNames();
        d->dates1904 = d->xls->dates1904();
        return;
    }
    // Text: anything else that holds no NUL byte (and is no other binary
    // file a spreadsheet program would not open as text).
    m_kind = Kind::Csv;
    // Text files are read whole, so their size is checked against kMaxBytes first.
    if (file.size() > kMaxBytes) throw ZvError(UnreadableMessage(path));
    file.seek(0);
    const QByteArray bytes = file.readAll();
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // UTF-16 text holds NUL bytes by nature, so the NUL test that turns away other binary files is
    // skipped for it.
    if (!utf16 && bytes.contains('\0')) throw ZvError(UnreadableMessage(path));
    const QVector<QStringList> lines = ParseCsv(DecodeText(bytes));
    for (int i = 0; i < lines.size(); ++i) {
        SheetRow row;
        // number is the record's index plus one. A record whose quoted field spans several lines
        // counts once, and records that are dropped still use up their numbers.
        row.number = i + 1;
        for (int c = 0; c < lines[i].size() && c < kMaxColumns; ++c) {
            // Undoes the apostrophe CsvWriter puts before formula-like text, so an exported file
            // reads back as it was written.
            const QString v = CsvWriter::RemoveFormulaGuard(lines[i][c]);
            if (!v.isEmpty()) putCell(row, c, SheetCell::fromText(v), kMaxColumns);
        }
        if (!row.cells.isEmpty()) d->csvRows << row;
    }
    // A text file has one sheet, named after the file with a #csv suffix.
    m_names << QFileInfo(path).completeBaseName() + QStringLiteral("#csv");
}

QVector<SheetRow> SheetReader::rows(int sheet, int maxColumns)
{
    QVector<SheetRow> out;
    if (sheet < 0 || sheet >= m_names.size()) return out;
    // A zero or negative limit still yields one column.
    maxColumns = std::clamp(maxColumns, 1, kMaxColumns);
    // 1904-based workbooks count days from a later day zero; adding 1462 days moves their serials
    // onto kEpoch.
    const double offset1904 = d->dates1904 ? 1462 : 0;
    const auto dateOr = [&](double v, bool date) {
        return date ? SheetCell::fromSerial(v + offset1904) : SheetCell::fromNumber(v);
    };

    if (m_kind == Kind::Csv) {
        // Each cached row is copied, so cutting it to maxColumns leaves the cache whole; a row
        // whose cells all lay beyond the limit is dropped.
        for (SheetRow r : std::as_const(d->csvRows)) {
            if (r.cells.size() > maxColumns) r.cells.resize(maxColumns);
            bool any = false;
            for (const SheetCell &c : std::as_const(r.cells)) any = any || c.kind != SheetCell::Empty;
            if (any) out << r;
        }
        return out;
    }

    if (m_kind == Kind::Xls) {
        const XlsWorkbook &wb = *d->xls;
        QHash<quint16, QString> formats = wb.formats();
        QHash<int, bool> dateXf;
        // Memoises the date test for each cell format index, since many cells share a format.
        const auto isDateXf = [&](int xf) {
            auto it = dateXf.find(xf);
            if (it != dateXf.end()) return it.value();
            const quint16 f = wb.cellFormatNumberFormat(xf);
            const bool date = isDateFormat(f, formats.value(f));
            dateXf.insert(xf, date);
            return date;
        };
        const QByteArray &s = wb.sheetStream(sheet);
        QMap<int, SheetRow> rows;
        // Returns the row for r, created on first use with its one-based number; the QMap keeps
        // rows in ascending order.
        const auto cell = [&](int r, int) -> SheetRow & {
            SheetRow &row = rows[r];
            row.number = r + 1;
            return row;
        };
        // BOF and EOF records nest, so embedded substreams are skipped. Only records at depth 1
        // are read, and the sheet ends at its matching EOF.
        int depth = 0;
        int pendingRow = -1, pendingCol = -1;   // a FORMULA whose text follows in STRING
        qsizetype pos = 0;
        while (pos + 4 <= s.size()) {
            const quint16 type = get16(s, pos);
            const quint16 len = get16(s, pos + 2);
            // Each record is a 16-bit type, a 16-bit length and that many bytes. A record running
            // past the stream makes the file unreadable.
            if (pos + 4 + len > s.size()) throw ZvError(UnreadableMessage(m_path));
            const QByteArray r = s.mid(pos + 4, len);
            pos += 4 + len;
            if (type == XlsBiff::BOF) { ++depth; continue; }
            if (type == XlsBiff::EOFREC) { if (--depth <= 0) break; continue; }
            if (depth != 1) continue;
            // Any record other than STRING cancels a pending FORMULA text, so a STRING only
            // applies straight after its FORMULA.
            if (type != 0x0207) pendingRow = -1;
            switch (type) {
            case 0x00FD:   // LABELSST
                // Row, column and format index sit at bytes 0, 2 and 4 of each cell record; here
                // the shared-string index is at byte 6.
                if (len >= 10) putCell(cell(get16(r, 0), 0), get16(r, 2), SheetCell::fromText(wb.sharedString(get32(r, 6))), maxColumns);
                break;
            case 0x0204: {  // LABEL
                if (len < 9) break;
                // Character count at byte 6, flag at byte 8 (bit 0 means two bytes per character),
                // characters from byte 9. The wide loop stops where the record's bytes end.
                const int n = get16(r, 6);
                const bool wide = quint8(r[8]) & 1;
                QString t;
                if (wide) {
                    for (int i = 0; i < n && 9 + 2 * i + 1 < len; ++i) t += QChar(get16(r, 9 + 2 * i));
                } else {
                    t = QString::fromLatin1(r.mid(9, n));
                }
                putCell(cell(get16(r, 0), 0), get16(r, 2), SheetCell::fromText(t), maxColumns);
                break;
            }
            case 0x0203:   // NUMBER
                if (len >= 14) putCell(cell(get16(r, 0), 0), get16(r, 2), dateOr(getDouble(r, 6), isDateXf(get16(r, 4))), maxColumns);
                break;
            case 0x027E:   // RK
                if (len >= 10) putCell(cell(get16(r, 0), 0), get16(r, 2), dateOr(rkValue(get32(r, 6)), isDateXf(get16(r, 4))), maxColumns);
                break;
            case 0x00BD: {  // MULRK
                if (len < 6) break;
                const int row = get16(r, 0);
                const int first = get16(r, 2);
                // Six-byte pairs of format index and RK value follow the row and first column, and
                // two bytes are left over at the end. For example, len 24 gives 3 cells.
                const int count = (len - 6) / 6;
                for (int i = 0; i < count; ++i)
                    putCell(cell(row, 0), first + i, dateOr(rkValue(get32(r, 4 + 6 * i + 2)), isDateXf(get16(r, 4 + 6 * i))), maxColumns);
                break;
            }
            case 0x0205:   // BOOLERR
                // Byte 7 being zero marks a boolean held in byte 6; error codes are not stored.
                if (len >= 8 && r[7] == 0)
                    putCell(cell(get16(r, 0), 0), get16(r, 2), SheetCell::fromText(r[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE")), maxColumns);
                break;
            case 0x0006: {  // FORMULA: its cached result
                if (len < 20) break;
                const int row = get16(r, 0), col = get16(r, 2);
                // Bytes 12 and 13 being 0xFFFF mark a result that is not a number, and byte 6
                // gives its kind: 0 is text in the next STRING record, 1 is a boolean in byte 8,
                // and other kinds are not stored. Otherwise bytes 6 to 13 hold the double.
                if (get16(r, 12) != 0xFFFF) {
                    putCell(cell(row, 0), col, dateOr(getDouble(r, 6), isDateXf(get16(r, 4))), maxColumns);
                } else if (quint8(r[6]) == 0) {
                    pendingRow = row;
                    pendingCol = col;
                } else if (quint8(r[6]) == 1) {
                    putCell(cell(row, 0), col, SheetCell::fromText(r[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE")), maxColumns);
                }
                break;
            }
            case 0x0207:   // STRING, the text result of the FORMULA before it
                if (pendingRow >= 0 && len >= 3) {
                    const int n = get16(r, 0);
                    const bool wide = quint8(r[2]) & 1;
                    QString t;
                    if (wide) {
                        for (int i = 0; i < n && 3 + 2 * i + 1 < len; ++i) t += QChar(get16(r, 3 + 2 * i));
                    } else {
                        t = QString::fromLatin1(r.mid(3, n));
                    }
                    putCell(cell(pendingRow, 0), pendingCol, SheetCell::fromText(t), maxColumns);
                }
                pendingRow = -1;
                break;
            default: break;
            }
        }
        // Rows created by cell() whose cells were all dropped by putCell are left out.
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (!it.value().cells.isEmpty()) out << it.value();
        return out;
    }

    // .xlsx
    XlsxWorkbook &wb = *d->xlsx;
    ZipReader &zip = wb.zip();
    // Reads one zip entry, up to kMaxBytes, as UTF-8. Archive and XML errors both become the
    // unreadable-file message.
    const auto part = [&](int entry) {
        try {
            return XmlTags::ToUtf8(zip.read(entry, kMaxBytes));
        } catch (const ZipReader::Error &e) {
            throw ZvError(UnreadableMessage(m_path));
        } catch (const XmlTags::Error &e) {
            throw ZvError(UnreadableMessage(m_path));
        }
    };
    try {
        // Parsed once per open and reused for the other sheets.
        if (d->sharedStrings.isEmpty() && wb.sharedStringsEntry() >= 0) {
            const QByteArray xml = part(wb.sharedStringsEntry());
            XmlTags tags(xml);
            QString current;
            bool inSi = false;
            int phonetic = 0;
            qsizetype textBegin = -1;
            while (tags.next()) {
                const XmlTags::Tag &t = tags.tag();
                // Every si, even an empty one, adds an entry, so the indices match the cells' s
                // values. Runs inside rPh (phonetic readings) are left out and the other t runs
                // are joined.
                if (t.local == "si" && t.depth == 1) {
                    if (!t.closing && !t.empty) { inSi = true; current.clear(); }
                    else { d->sharedStrings << current; inSi = false; }
                    continue;
                }
                if (!inSi) continue;
                if (t.local == "rPh") { if (!t.empty) phonetic += t.closing ? -1 : 1; continue; }
                if (t.local == "t" && phonetic == 0) {
                    if (t.empty) continue;
                    if (!t.closing) textBegin = t.end;
                    else if (textBegin >= 0) { current += xmlText(xml, textBegin, t.begin); textBegin = -1; }
                }
            }
        }
        if (d->dateStyles.isEmpty() && wb.stylesEntry() >= 0) {
            const QByteArray xml = part(wb.stylesEntry());
            XmlTags tags(xml);
            QHash<int, QString> codes;
            bool inXfs = false;
            while (tags.next()) {
                const XmlTags::Tag &t = tags.tag();
                // numFmt codes are collected as they appear, so only those before cellXfs take
                // part. Ids without a code still match the built-in date ids.
                if (t.depth == 2 && !t.closing && t.local == "numFmt")
                    codes.insert(t.value("numFmtId").toInt(), t.value("formatCode"));
                if (t.depth == 1 && t.local == "cellXfs") inXfs = !t.closing && !t.empty;
                // Each xf adds one entry, so entry n belongs to style index n; a cell with an
                // unknown index counts as not a date.
                if (inXfs && t.depth == 2 && !t.closing && t.local == "xf") {
                    const int id = t.value("numFmtId").toInt();
                    d->dateStyles << isDateFormat(id, codes.value(id));
                }
            }
        }

        // A sheet index with no entry gives no rows.
        const int entry = wb.sheetEntries().value(sheet, -1);
        if (entry < 0) return out;
        const QByteArray xml = part(entry);
        XmlTags tags(xml);
        SheetRow row;
        int nextRow = 1, nextCol = 0;
        QString cellType;
        int cellCol = -1, cellStyle = 0;
        bool inCell = false, inRow = false;
        QString value, inlineText;
        bool hasValue = false, hasInline = false;
        int phonetic = 0;
        qsizetype textBegin = -1;
        while (tags.next()) {
            const XmlTags::Tag &t = tags.tag();
            if (t.local == "row" && t.depth == 2) {
                if (!t.closing) {
                    bool ok = false;
                    const int n = t.value("r").toInt(&ok);
                    row = SheetRow();
                    // Without a valid r attribute, a row follows the one before it, and the first
                    // row is row 1.
                    row.number = ok && n > 0 ? n : nextRow;
                    nextRow = row.number + 1;
                    nextCol = 0;
                    inRow = !t.empty;
                }
                if (t.closing || t.empty) {
                    if (!row.cells.isEmpty()) out << row;
                    row = SheetRow();
                    inRow = false;
                }
                continue;
            }
            if (!inRow) continue;
            if (t.local == "c" && t.depth == 3) {
                if (!t.closing) {
                    const QString ref = t.value("r");
                    // Without r, a cell follows the previous one in its row. A reference without
                    // letters gives -1, which putCell drops.
                    cellCol = ref.isEmpty() ? nextCol : columnOf(ref);
                    nextCol = cellCol + 1;
                    cellType = t.value("t");
                    cellStyle = t.value("s").toInt();
                    value.clear();
                    inlineText.clear();
                    hasValue = hasInline = false;
                    inCell = !t.empty;
                }
                if (t.closing || t.empty) {
                    SheetCell c;
                    // s indexes the shared strings, inlineStr uses the t text, str is a formula's
                    // text, and b is a boolean shown as TRUE or FALSE. d is an ISO date-time
                    // turned into a serial, and e stores nothing. Anything else is a number, read
                    // as a date serial under a date style, or kept as text when it does not parse.
                    if (cellType == QLatin1String("s")) {
                        bool ok = false;
                        const int i = value.trimmed().toInt(&ok);
                        if (hasValue && ok && i >= 0 && i < d->sharedStrings.size()) c = SheetCell::fromText(d->sharedStrings[i]);
                    } else if (cellType == QLatin1String("inlineStr")) {
                        if (hasInline) c = SheetCell::fromText(inlineText);
                    } else if (cellType == QLatin1String("str")) {
                        if (hasValue) c = SheetCell::fromText(value);
                    } else if (cellType == QLatin1String("b")) {
                        if (hasValue) c = SheetCell::fromText(value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                    } else if (cellType == QLatin1String("d")) {
                        const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
                        if (dt.isValid())
                            c = SheetCell::fromSerial(double(kEpoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0);
                        else if (hasValue) c = SheetCell::fromText(value);
                    } else if (cellType != QLatin1String("e") && hasValue) {
                        bool ok = false;
                        const double v = value.trimmed().toDouble(&ok);
                        if (ok) c = dateOr(v, d->dateStyles.value(cellStyle, false));
                        else c = SheetCell::fromText(value);
                    }
                    putCell(row, cellCol, std::move(c), maxColumns);
                    inCell = false;
                }
                continue;
            }
            if (!inCell) continue;
            if (t.local == "rPh") { if (!t.empty) phonetic += t.closing ? -1 : 1; continue; }
            // The text of v becomes the value. The text of t outside phonetic runs is appended to
            // the inline text, so the runs of a rich inline string are joined.
            if ((t.local == "v" || (t.local == "t" && phonetic == 0)) && !t.empty) {
                if (!t.closing) {
                    textBegin = t.end;
                } else if (textBegin >= 0) {
                    const QString text = xmlText(xml, textBegin, t.begin);
                    if (t.local == "v") { value = text; hasValue = true; }
                    else { inlineText += text; hasInline = true; }
                    textBegin = -1;
                }
            } else if (t.local == "t" && t.empty && phonetic == 0) {
                hasInline = true;
            }
        }
    } catch (const XmlTags::Error &e) {
        // XML errors in the sheet part give the same unreadable-file message.
        throw ZvError(UnreadableMessage(m_path));
    }
    return out;
}
