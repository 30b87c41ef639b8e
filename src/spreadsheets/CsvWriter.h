#pragma once
#include "ExportWriter.h"

#include <QFile>
#include <QStringEncoder>

// Comma-separated text: a header line of captions, then one line per row,
// lines ended by CR LF. A field holding a comma, a quote or a line break is
// enclosed in quotes with inner quotes doubled; long texts (memo columns) are
// always enclosed. A text that a spreadsheet would run as a formula (see
// NeedsFormulaGuard) gets a leading apostrophe; signed numbers and phone
// numbers ("-5", "+86 138 0000 0000") are written as they are. GB18030 by
// default (what a Chinese desktop's spreadsheet opens directly); UTF-8 with a
// byte-order mark on request.
class CsvWriter : public ExportWriter {
public:
    explicit CsvWriter(bool utf8 = false, QVector<bool> alwaysQuoted = {});
    void begin(const QString &path, const QString &sheetName, const QStringList &captions) override;
    void addRow(const QVector<ExportCell> &cells) override;
    void finish() override;
    void abandon() override;

    // One field as written (before encoding).
    static QString Field(const QString &value, bool isText, bool alwaysQuote);
    // Whether a text (trimmed) is written with a leading apostrophe: it
    // starts with "=" or "@", or with "+" or "-" followed by something that
    // is not a number; apostrophes already in front do not count, so that
    // RemoveFormulaGuard is exact.
    static bool NeedsFormulaGuard(QStringView text);
    // The reverse for a text field read back (after the quotes are taken
    // off): the apostrophe the writer put in front, and only that, removed.
    // RemoveFormulaGuard(written text) == the trimmed text.
    static QString RemoveFormulaGuard(const QString &field);

private:
    // Appends one field as Field() gives it.
    static void AppendField(QString &out, QStringView value, bool isText, bool alwaysQuote);
    void endLine();
    void flush();

    bool m_utf8;
    QVector<bool> m_alwaysQuoted;
    QFile m_file;
    QStringEncoder m_encoder;
    QString m_lines;       // whole lines not yet encoded
    QByteArray m_buffer;   // encoded, not yet written
};
