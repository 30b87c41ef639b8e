/*
 * Writes a list export as comma-separated text. begin() opens the file and writes the caption
 * line, addRow() writes one line per row, and finish() or abandon() ends the pass. Each line is
 * encoded as soon as it is written and gathered in m_buffer. The buffer goes to the file once it
 * reaches 64 KiB, and what is left goes at finish().
 */
#include "CsvWriter.h"

#include "db/ZvError.h"

CsvWriter::CsvWriter(bool utf8, QVector<bool> alwaysQuoted)
    : m_utf8(utf8), m_alwaysQuoted(std::move(alwaysQuoted)),
      m_encoder(utf8 ? QStringEncoder(QStringEncoder::Utf8) : QStringEncoder("GB18030"))
{
}

QString CsvWriter::Field(const QString &value, bool isText, bool alwaysQuote)
{
    QString v = value.trimmed();
    // Only text cells are guarded this way. The text " =A1 " is trimmed and written as '=A1, while
    // a number cell holding -5 stays -5.
    if (isText && !v.isEmpty()
        && (v.front() == QLatin1Char('=') || v.front() == QLatin1Char('+') || v.front() == QLatin1Char('-')
            || v.front() == QLatin1Char('@')))
        v.prepend(QLatin1Char('\''));
    const bool quote = alwaysQuote || v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"'))
                       || v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r'));
    if (!quote) return v;
    // Inner quotes are doubled before the field is enclosed, so a"b is written as "a""b".
    v.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

void CsvWriter::begin(const QString &path, const QString &, const QStringList &captions)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(path, m_file.errorString()));
    // The byte-order mark comes before the caption line. Captions are passed as non-text, so they
    // never get the apostrophe.
    if (m_utf8) m_buffer.append("\xEF\xBB\xBF", 3);
    QStringList fields;
    for (const QString &c : captions) fields << Field(c, false, false);
    writeLine(fields.join(QLatin1Char(',')));
}

void CsvWriter::addRow(const QVector<ExportCell> &cells)
{
    QString line;
    for (int i = 0; i < cells.size(); ++i) {
        if (i) line += QLatin1Char(',');
        const ExportCell &c = cells[i];
        // The comma before the field is already added, so an empty cell leaves an empty field and
        // every later field keeps its position.
        if (c.kind == ExportCell::Empty) continue;
        // The always-quoted flag is looked up by the position within the written row. A missing
        // flag counts as false.
        line += Field(c.text, c.kind == ExportCell::Text, m_alwaysQuoted.value(i, false));
    }
    writeLine(line);
}

void CsvWriter::writeLine(const QString &line)
{
    m_buffer += m_encoder.encode(line);
    m_buffer.append("\r\n", 2);
    // The bytes go to the file in batches of at least 64 KiB. A short write raises ZvError.
    if (m_buffer.size() >= (1 << 16)) {
        if (m_file.write(m_buffer) != m_buffer.size())
            throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(m_file.fileName(), m_file.errorString()));
        m_buffer.clear();
    }
}

void CsvWriter::finish()
{
    // Writes whatever the last batch left, then flushes. Any failure raises ZvError before close()
    // is reached.
    if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size())
        throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_buffer.clear();
    if (!m_file.flush()) throw ZvError(QStringLiteral("不能写入文件 %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_file.close();
}

void CsvWriter::abandon()
{
    // The bytes not yet written are dropped. Whatever an earlier batch wrote stays in the file.
    m_buffer.clear();
    m_file.close();
}
