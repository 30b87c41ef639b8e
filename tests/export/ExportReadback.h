#pragma once
#include <QJsonObject>
#include <QString>

// The Python interpreter that has the spreadsheet readers (Debian's
// python3-openpyxl and python3-xlrd); empty when there is none.
QString ReadbackPython();
// Reads an exported .xlsx or .xls back through readback.py (kind "xlsx" or
// "xls"); the first maxRows rows in "rows", the last in "last"; sheet is
// the index of the sheet read.
QJsonObject ReadBack(const QString &kind, const QString &path, int maxRows = 1000, int sheet = 0);
