#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

// A printed list: a title band with the title and "打印日期：" with the date
// (or that in the footer),
// the column headings at the top of every page, one detail line per row
// (memo columns wrap), an optional totals line after the last row, and
// "第N页" at the foot of every page.
// Columns are as wide as their texts need; a heading wider than its
// column wraps, a value never does (memo columns aside). Room left over goes
// to the memo columns, else to every column by weight; when the texts do
// not fit the page, the columns that are not keys give way first.
struct ReportColumn {
    QString heading;
    double weight = 1.0;    // share of the room left over
    bool memo = false;      // wraps over several lines
    bool alignRight = false;
    bool key = false;       // codes and numbers: always printed whole
};

// What a row of a report is: a detail line under the columns, a band (its
// first text across the whole width, bold: a receipt's header in a printed
// master-detail list) or a repeat of headings (its texts in the heading
// font, a line below).
enum class ReportRowKind { Detail, Band, Headings };

struct ReportDefinition {
    QString title;
    QVector<ReportColumn> columns;
    QVector<QStringList> rows;      // cell texts, one list per row
    QString totals;                 // printed after the last row when not empty
    QDate printDate = QDate::currentDate();
    // "打印日期：" in the page footer (beside "第N页") instead of the title band.
    bool printDateInFooter = false;
    // One kind per row; empty: every row is a detail line.
    QVector<ReportRowKind> rowKinds;
    // The column headings at the top of every page (off for reports that
    // print headings rows of their own).
    bool pageHeadings = true;

    ReportRowKind kindOf(int row) const { return row < rowKinds.size() ? rowKinds[row] : ReportRowKind::Detail; }
};
