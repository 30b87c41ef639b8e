#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

// The sheets of an exchange workbook (.xlsx as the exchange writes it; the
// spreadsheet reader also takes .xls and comma-separated files), each
// sheet's name and its rows of cells: texts, and numbers (dates as their
// day serial), read through the spreadsheet reader.
struct ExchangeCell {
    enum Kind : quint8 { Empty, Text, Number };
    Kind kind = Empty;
    QString text;        // Text
    double number = 0;   // Number (dates: days since 1899-12-30)
};

struct ExchangeSheet {
    QString name;
    QVector<QVector<ExchangeCell>> rows;   // row 1 (the column names) first
};

namespace exchange {

// Reads every sheet of the workbook, in workbook order. Raises ZvError
// ("您所打开的EXCEL文件有误,不能识别" and the reason) for a file that is not
// such a workbook or is damaged.
QVector<ExchangeSheet> ReadWorkbook(const QString &path);
// The names of the sheets only.
QStringList WorkbookSheetNames(const QString &path);

} // namespace exchange
