#pragma once
// The four sales query lists: sale lines, return lines, sale receipts and
// return receipts. What each one reads (its row source, order, totals and
// the columns that need "查看进货价及利润"), the conditions its commands
// put on it, and its printed reports.
#include "db/Database.h"
#include "db/SqlFragment.h"
#include "lists/ReportDefinition.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace salesquery {

enum class Kind { SaleLines, ReturnLines, SaleReceipts, ReturnReceipts };

// The right that shows purchase prices and profit.
inline QString CostRight() { return QStringLiteral("查看进货价及利润"); }

struct QueryList {
    Kind kind;
    QString windowClass;        // "TfrmSaleRec", ...
    QString caption;            // "商品销售查询", ...
    QString table;              // the line or receipt table
    QString receiptTable;       // "销售单" / "退货单"
    QString lineTable;          // "销售单信息" / "退货单信息"
    QString numberColumn;       // receipt number in the line table: "销售单号" / "退货单号"
    QString timeColumn;         // the column "today" is a day of: "销售时间", "退货时间", "开单时间"
    QString order;              // within-page order
    QStringList columns;        // grid columns, in order
    QStringList lineColumns;    // receipt windows: the lower grid's columns
    QStringList sums;           // summed columns, status bar order
    QStringList sumCaptions;
    QStringList costColumns;    // shown only with CostRight(), everywhere
    QString reportTitle;        // title of the print and the export
    bool lines() const { return kind == Kind::SaleLines || kind == Kind::ReturnLines; }
    bool sale() const { return kind == Kind::SaleLines || kind == Kind::SaleReceipts; }
};

const QueryList &List(Kind kind);
// The list of a window class or a table ("销售单信息", "退货单", ...); null when none.
const QueryList *FindByClass(const QString &windowClass);
const QueryList *FindByTable(const QString &table);

// The row source of a line list: the lines joined to their receipts,
// carrying the receipt's shop, member, payment and operator, as a derived
// table under the line table's name on both engines.
QString LineSource(Kind kind);
// The same with the lines read by their key only (embedded engine): the
// source a page of a dense condition ("today", a goods type) is found with
// by walking the line keys.
QString LineWalkSource(Kind kind);
// "select * from <source>": what the query dialog reads its columns from.
QString LineSourceStatement(Kind kind);

// The list's whole statement for a condition (empty: every row).
SqlFragment Statement(Kind kind, const SqlFragment &condition);

// "today": the half-open range [day, day + 1) on the time column.
SqlFragment DayCondition(Kind kind, const QDate &day);
// The category tree's child: the lines of one goods type.
SqlFragment GoodsTypeCondition(const QString &typeName);
// The names of the goods types, in the order they were entered.
QStringList GoodsTypeNames(Database &db);

// A query answer ("N:" + condition: a new one; any other two-character
// prefix: narrowing) against the remembered condition; what is to be
// remembered next. An empty answer gives an empty fragment.
SqlFragment CombineAnswer(const QString &answer, const SqlFragment &remembered);

// The columns of a list the operator sees (cost columns only with the
// right).
QStringList VisibleColumns(const QStringList &columns, const QStringList &costColumns, bool seesCost);

// The lines of one receipt (receipt windows' lower grid), newest first.
RowSet ReceiptLines(Database &db, Kind kind, const QString &number);
// The lines of every receipt matching a receipt-list condition, grouped by
// receipt number and in key order within a receipt.
RowSet LinesOfReceipts(Database &db, Kind kind, const SqlFragment &receiptCondition);

// The printed list of lines: seven columns, totals of quantity and amount.
ReportDefinition LineReport(Kind kind, const RowSet &rows);
// The printed receipts: per receipt two header rows, "销售商品明细：" and its
// lines under their own headings. The receipt's quantity is printed only
// with the cost right.
ReportDefinition ReceiptReport(Kind kind, const RowSet &receipts, const RowSet &lines, bool seesCost);

} // namespace salesquery
