#pragma once
#include "ExportWriter.h"

#include <QVector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// An Office Open XML workbook (.xlsx) of one sheet, written row by row in
// constant memory: a row goes to a temporary file as soon as the next one
// starts, so a million rows take no more memory than ten.
class XlsxWriter : public ExportWriter {
public:
    XlsxWriter() = default;
    ~XlsxWriter() override;
    void begin(const QString &path, const QString &sheetName, const QStringList &captions) override;
    void addRow(const QVector<ExportCell> &cells) override;
    void finish() override;
    void abandon() override;

private:
    void check(int error, const char *what);

    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_header = nullptr, *m_text = nullptr, *m_number = nullptr, *m_money = nullptr, *m_date = nullptr,
               *m_dateTime = nullptr;
    QVector<int> m_widths;
    unsigned m_row = 0;
    QString m_path;
};
