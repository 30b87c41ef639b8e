#pragma once
#include "ExportWriter.h"

#include <QFile>
#include <QStringEncoder>

// Comma-separated text: a header line of captions, then one line per row,
// lines ended by CR LF. A field holding a comma, a quote or a line break is
// enclosed in quotes with inner quotes doubled; long texts (memo columns) are
// always enclosed. A text that begins with "=", "+", "-" or "@" gets a
// leading apostrophe so that no spreadsheet reads it as a formula. GB18030 by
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
