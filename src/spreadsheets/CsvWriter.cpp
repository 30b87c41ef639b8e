/*
 * Streams CSV through two buffers. Fields are appended as text to m_lines. Whole lines are encoded
 * into m_buffer (UTF-8 with BOM, or GB18030) once about 32K characters gather, and the bytes go to
 * the file once about 256K gather. Calls run begin, then addRow for each row, then finish; abandon
 * drops what has not been written yet. Text fields that a spreadsheet would read as a formula get
 * a leading apostrophe, and RemoveFormulaGuard can take it off again.
 */
#include "CsvWriter.h"

#include "db/ZvError.h"

namespace {

// Lines are encoded in pieces of about this many characters.
constexpr qsizetype kEncodeChunk = 32 * 1024;
// Encoded bytes are written in pieces of about this size.
constexpr qsizetype kWriteChunk = 256 * 1024;

// A sign followed by this is a signed number or a phone number ("-5",
// "+86 138 0000 0000", "-3.5", "+86-10-1234"): digits, then digits, blanks,
// points and hyphens only.
bool numberAfterSign(QStringView rest)
{
    // The first character after the sign must be a digit. "-.5" and "+ 1" are therefore guarded.
    if (rest.isEmpty() || !rest.front().isDigit()) return false;
    for (const QChar c : rest)
        if (!c.isDigit() && c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char('-')) return false;
    return true;
}

} // namespace

bool CsvWriter::NeedsFormulaGuard(QStringView text)
{
    // Apostrophes already in front are skipped, so that the guard can be
    // taken off exactly (a text "'=1" is written "''=1").
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char('\'')) ++i;
    // An empty text, or one made only of apostrophes, needs no guard.
    if (i >= text.size()) return false;
    const QChar c = text[i];
    if (c == QLatin1Char('=') || c == QLatin1Char('@')) return true;
    if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
        const QStringView rest = text.mid(i + 1);
        // A lone "+" or "-" is left alone. "-5" and "+86 138" are numbers and need no guard; "-A1"
        // and "+SUM(x)" are guarded.
        return !rest.isEmpty() && !numberAfterSign(rest);
    }
    return false;
}

QString CsvWriter::RemoveFormulaGuard(const QString &field)
{
    // Removes one apostrophe only when the rest would itself need the guard. "''=1" becomes "'=1",
    // while "'abc" stays as it is, so each field gets back exactly what was written.
    if (field.startsWith(QLatin1Char('\'')) && NeedsFormulaGuard(QStringView(field).mid(1))) return field.mid(1);
    return field;
}

CsvWriter::CsvWriter(bool utf8, QVector<bool> alwaysQuoted)
    : m_utf8(utf8), m_alwaysQuoted(std::move(alwaysQuoted)),
      m_encoder(utf8 ? QStringEncoder(QStringEncoder::Utf8) : QStringEncoder("GB18030"))
{
}

void CsvWriter::AppendField(QString &out, QStringView value, bool isText, bool alwaysQuote)
{
    // The value is trimmed first, so the guard test sees the first non-blank character.
    QStringView v = value.trimmed();
    const bool guard = isText && NeedsFormulaGuard(v);
    bool quote = alwaysQuote;
    if (!quote) {
        for (const QChar c : v) {
            const char16_t u = c.unicode();
            // A field is quoted only when it contains a comma, a quote, CR or LF, or when the
            // column is forced to be quoted.
            if (u == u',' || u == u'"' || u == u'\n' || u == u'\r') {
                quote = true;
                break;
            }
        }
    }
    if (!quote) {
        if (guard) out += QLatin1Char('\'');
        out += v;
        return;
    }
    out += QLatin1Char('"');
    // The apostrophe goes inside the quotes, so it stays part of the field's value.
    if (guard) out += QLatin1Char('\'');
    qsizetype from = 0;
    // Copies up to and including each quote, then adds a second one. For example, a"b becomes
    // "a""b".
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('"')) {
            out += v.mid(from, i + 1 - from);
            out += QLatin1Char('"');
            from = i + 1;
        }
    }
    out += v.mid(from);
    out += QLatin1Char('"');
}

QString CsvWriter::Field(const QString &value, bool isText, bool alwaysQuote)
{
    QString out;
    AppendField(out, value, isText, alwaysQuote);
    return out;
}

void CsvWriter::begin(const QString &path, const QString &, const QStringList &captions)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(path, m_file.errorString()));
    m_lines.reserve(kEncodeChunk + 4096);
    m_buffer.reserve(kWriteChunk + kEncodeChunk * 4);
    // The BOM goes in front of the first encoded bytes, so a spreadsheet reads the file as UTF-8.
    // GB18030 files get none.
    if (m_utf8) m_buffer.append("\xEF\xBB\xBF", 3);
    for (qsizetype i = 0; i < captions.size(); ++i) {
        if (i) m_lines += QLatin1Char(',');
        // Captions are not text-guarded and not force-quoted.
        AppendField(m_lines, captions[i], false, false);
    }
    endLine();
}

void CsvWriter::addRow(const QVector<ExportCell> &cells)
{
    char num[ExportCell::kNumberTextSize];
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i) m_lines += QLatin1Char(',');
        const ExportCell &c = cells[i];
        switch (c.kind) {
        case ExportCell::Empty: break;
        // Text cells use the per-column quoting flag. Columns past the flag list are not forced to
        // be quoted.
        case ExportCell::Text: AppendField(m_lines, c.text, true, m_alwaysQuoted.value(i, false)); break;
        // Number, money and date cells are written unquoted, as the Latin-1 text from numberText.
        default: m_lines += QLatin1String(num, c.numberText(num)); break;
        }
    }
    endLine();
}

void CsvWriter::endLine()
{
    m_lines += QLatin1String("\r\n");
    // m_lines is encoded only after a whole line has been ended.
    if (m_lines.size() >= kEncodeChunk) flush();
}

void CsvWriter::flush()
{
    // Only whole lines are encoded, so no character is split between pieces.
    m_buffer += m_encoder.encode(m_lines);
    m_lines.resize(0);
    // Encoded bytes stay buffered until they reach the write size. Smaller amounts wait for a
    // later flush or for finish.
    if (m_buffer.size() >= kWriteChunk) {
        if (m_file.write(m_buffer) != m_buffer.size())
            throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(m_file.fileName(), m_file.errorString()));
        m_buffer.resize(0);
    }
}

void CsvWriter::finish()
{
    // Encodes and writes whatever is left, however small, then flushes and closes. Any failure
    // throws ZvError with the file's error text.
    if (!m_lines.isEmpty()) m_buffer += m_encoder.encode(m_lines);
    m_lines.clear();
    if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size())
        throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_buffer.clear();
    if (!m_file.flush()) throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_file.close();
}

void CsvWriter::abandon()
{
    // Drops the unwritten lines and bytes and closes the file. Bytes already written stay in it.
    m_lines.clear();
    m_buffer.clear();
    m_file.close();
}
