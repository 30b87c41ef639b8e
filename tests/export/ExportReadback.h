#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The Python interpreter that has the spreadsheet readers (Debian's
// python3-openpyxl and python3-xlrd); empty when there is none.
QString ReadbackPython();
// Reads an exported .xlsx or .xls back through readback.py (kind "xlsx" or
// "xls"); the first maxRows rows in "rows", the last in "last"; sheet is
// the index of the sheet read.
QJsonObject ReadBack(const QString &kind, const QString &path, int maxRows = 1000, int sheet = 0);

// An expected read-back cell: [type, value] or [type, value, number format].
QJsonArray cell(const char *type, const QJsonValue &value, const char *format = nullptr);
// Compares a read-back row with the expected cells (numbers to 1e-9); an
// expected cell of two items does not check the number format.
void compareRow(const QJsonArray &got, const QList<QJsonArray> &expected, int row);
// The files of a folder (hidden ones too), by name.
QStringList filesIn(const QString &dir);
// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);
