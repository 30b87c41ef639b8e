#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

// A printed list: a title band with the title and "打印日期：" with the date,
// the column headings at the top of every page, one detail line per row
// (memo columns wrap), an optional totals line after the last row, and
// "第N页" at the foot of every page.
struct ReportColumn {
    QString heading;
    double weight = 1.0;    // share of the page width
    bool memo = false;      // wraps over several lines
    bool alignRight = false;
};

struct ReportDefinition {
    QString title;
    QVector<ReportColumn> columns;
    QVector<QStringList> rows;      // cell texts, one list per row
    QString totals;                 // printed after the last row when not empty
    QDate printDate = QDate::currentDate();
};
