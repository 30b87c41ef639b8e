/*
 * Holds the four query list descriptions in one static table built on first use and derives
 * everything else from it: lookups by kind, window class or table name, and the SQL each list
 * reads. Line lists read a join of lines to their receipts; receipt lists read their bare table.
 * The file also builds the conditions that commands add and the layouts of the printed reports.
 * Quantities are summed as integer ten-thousandths and amounts as Money, then turned back into
 * text for the totals.
 */
#include "sales/SalesQuery.h"

#include "core/CommandTable.h"
#include "db/Dialect.h"
#include "db/Money.h"
#include "lists/StatementText.h"
#include "lists/TPageModel.h"

#include <QHash>
#include <cmath>

namespace salesquery {

namespace {

// Decodes each literal as UTF-8 and keeps the given order; the column lists below depend on that
// order to set the grid's column order.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList r;
    for (const char *s : items) r << QString::fromUtf8(s);
    return r;
}

// Appends the lists in the order of Kind: sale lines, return lines, sale receipts, return
// receipts. List() indexes this vector by int(kind), so reordering either the enum or these
// appends would return the wrong list for a kind.
QVector<QueryList> BuildLists()
{
    QVector<QueryList> t;
    QueryList s;
    s.kind = Kind::SaleLines;
    s.windowClass = QStringLiteral("TfrmSaleRec");
    s.caption = QStringLiteral("商品销售查询");
    // A line list's table is its line table, so FindByTable finds this list for "销售单信息", while
    // "销售单" finds the sale receipt list.
    s.table = s.lineTable = QStringLiteral("销售单信息");
    s.receiptTable = QStringLiteral("销售单");
    s.numberColumn = QStringLiteral("销售单号");
    s.timeColumn = QStringLiteral("销售时间");
    s.order = QStringLiteral("\"销售时间\" desc,\"销售单号\" desc");
    s.columns = L({"销售单号", "销售时间", "店号", "会员编号", "会员卡号", "会员姓名", "付款方式", "商品编号", "商品条形码",
                   "商品辅助条码", "商品名称", "商品类型", "数量", "单价", "合计金额", "原零售价", "原合计金额", "打折率",
                   "折让金额", "进货单价", "合计利润", "是否赠送", "操作员"});
    // sums and sumCaptions pair up by position, so both lists must keep the same length and order.
    s.sums = L({"数量", "合计金额", "合计利润"});
    s.sumCaptions = L({"销售总数:", "销售总额:", "合计利润:"});
    s.costColumns = L({"进货单价", "合计利润"});
    s.reportTitle = QStringLiteral("销售信息");
    t << s;

    QueryList r;
    r.kind = Kind::ReturnLines;
    r.windowClass = QStringLiteral("TfrmSaleBackRec");
    r.caption = QStringLiteral("商品退货查询");
    r.table = r.lineTable = QStringLiteral("退货单信息");
    r.receiptTable = QStringLiteral("退货单");
    r.numberColumn = QStringLiteral("退货单号");
    r.timeColumn = QStringLiteral("退货时间");
    r.order = QStringLiteral("\"退货时间\" desc,\"退货单号\" desc");
    r.columns = L({"退货单号", "退货时间", "店号", "会员编号", "会员卡号", "会员姓名", "付款方式", "商品编号", "商品条形码",
                   "商品辅助条码", "商品名称", "商品类型", "数量", "单价", "合计金额", "原零售价", "原合计金额", "进货单价",
                   "减少利润", "操作员"});
    r.sums = L({"数量", "合计金额", "减少利润"});
    r.sumCaptions = L({"退货总数:", "退货总额:", "减少利润:"});
    r.costColumns = L({"进货单价", "减少利润"});
    r.reportTitle = QStringLiteral("销售退货信息");
    t << r;

    QueryList sd;
    sd.kind = Kind::SaleReceipts;
    sd.windowClass = QStringLiteral("TfrmSaleDanRec");
    sd.caption = QStringLiteral("商品销售单信息查询");
    sd.table = sd.receiptTable = QStringLiteral("销售单");
    sd.lineTable = QStringLiteral("销售单信息");
    sd.numberColumn = QStringLiteral("销售单号");
    // Receipt lists count "today" on the receipt's opening time, while the rows of their lineTable
    // keep their own 销售时间; this is why ReceiptLines picks the line time column itself.
    sd.timeColumn = QStringLiteral("开单时间");
    // The order uses the receipt table's 单号, while numberColumn names the matching column of the
    // line table.
    sd.order = QStringLiteral("\"开单时间\" desc,\"单号\" desc");
    sd.columns = L({"单号", "开单时间", "店号", "操作员", "付款方式", "会员编号", "会员卡号", "会员姓名", "原卡内金额", "数量",
                    "总金额", "原总金额", "折让金额", "整单打折率", "总利润", "应收金额", "现金支付", "卡内支付", "找零金额",
                    "现卡内余额", "备注"});
    sd.lineColumns = L({"商品编号", "商品条形码", "商品辅助条码", "商品名称", "商品类型", "数量", "单价", "合计金额", "原零售价",
                        "原合计金额", "打折率", "折让金额", "进货单价", "合计利润", "是否赠送"});
    sd.sums = L({"数量", "总金额", "总利润"});
    sd.sumCaptions = L({"销售总数:", "销售总额:", "合计利润:"});
    // Besides the line columns, the receipt's own 总利润 is hidden from operators without the cost
    // right.
    sd.costColumns = L({"总利润", "进货单价", "合计利润"});
    sd.reportTitle = QStringLiteral("销售单信息");
    t << sd;

    QueryList rd;
    rd.kind = Kind::ReturnReceipts;
    rd.windowClass = QStringLiteral("TfrmSaleBackDanRec");
    rd.caption = QStringLiteral("商品销售退货单信息查询");
    rd.table = rd.receiptTable = QStringLiteral("退货单");
    rd.lineTable = QStringLiteral("退货单信息");
    rd.numberColumn = QStringLiteral("退货单号");
    rd.timeColumn = QStringLiteral("开单时间");
    rd.order = QStringLiteral("\"开单时间\" desc,\"单号\" desc");
    rd.columns = L({"单号", "开单时间", "店号", "操作员", "付款方式", "会员编号", "会员卡号", "会员姓名", "原卡内金额", "数量",
                    "总金额", "总减少利润", "应退金额", "退付现金", "退回卡内", "现卡内余额", "备注"});
    rd.lineColumns = L({"商品编号", "商品条形码", "商品辅助条码", "商品名称", "商品类型", "数量", "单价", "合计金额", "原零售价",
                        "原合计金额", "进货单价", "减少利润"});
    rd.sums = L({"数量", "总金额", "总减少利润"});
    rd.sumCaptions = L({"退货总数:", "退货总额:", "减少利润:"});
    rd.costColumns = L({"总减少利润", "进货单价", "减少利润"});
    rd.reportTitle = QStringLiteral("销售退货单信息");
    t << rd;
    return t;
}

const QVector<QueryList> &Lists()
{
    // Built once, on the first call, and shared by every caller afterwards; under C++11 a
    // function-local static is initialised thread-safely.
    static const QVector<QueryList> lists = BuildLists();
    return lists;
}

QString Q(const QString &name) { return Dialect::quoteIdent(name); }

// A quantity as the lists show it: the shortest decimal form.
QString QuantityText(qint64 tenThousandths)
{
    // Works on the absolute value and adds the sign last. For example, -12500 gives an integer
    // part of 1 and a fraction of 2500, which is padded to "2500" and trimmed to "25", giving
    // "-1.25". 30000 gives "3" with no point.
    QString t = QString::number(std::abs(tenThousandths) / 10000);
    const qint64 frac = std::abs(tenThousandths) % 10000;
    if (frac != 0) {
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0'))) f.chop(1);
        t += QLatin1Char('.') + f;
    }
    return (tenThousandths < 0 ? QStringLiteral("-") : QString()) + t;
}

qint64 QuantityUnits(const QVariant &v)
{
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    // Parses the cell as text and rounds to the nearest ten-thousandth, so "2.25" becomes 22500;
    // text that is not a number counts as 0 instead of spoiling the total.
    return ok ? qint64(std::llround(d * 10000.0)) : 0;
}

QString Cell(const QVariant &v, const QString &field, const QString &table)
{
    return TPageModel::CellText(v, field, TPageModel::ColumnKind(table, field));
}

} // namespace

const QueryList &List(Kind kind)
{
    // There is no bounds check: kind must be one of the four enum values, matching the four
    // entries of Lists().
    return Lists()[int(kind)];
}

const QueryList *FindByClass(const QString &windowClass)
{
    // A linear scan over the four entries; the first match wins.
    for (const QueryList &l : Lists())
        if (l.windowClass == windowClass) return &l;
    return nullptr;
}

const QueryList *FindByTable(const QString &table)
{
    // Trims the given name and reduces it through Dialect::bareName, then compares it
    // case-insensitively against table only. A receipt list is therefore found by its receipt
    // table and a line list by its line table.
    for (const QueryList &l : Lists())
        if (l.table.compare(Dialect::bareName(table.trimmed()), Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
}

namespace {
QString Source(Kind kind, bool walk)
{
    const QueryList &l = List(kind);
    const QString line = Q(l.lineTable), receipt = Q(l.receiptTable);
    // The two .arg calls fill %1–%9 and then %10–%11. The receipt's shop, member, payment and
    // operator columns surround the line table's own columns, joined on line.numberColumn =
    // receipt.单号. The inner join drops lines whose receipt is missing. The result is aliased under
    // the line table's name, so conditions and order strings written against line columns still
    // resolve. With walk, SQLite's NOT INDEXED on the line table keeps the planner from using any
    // of its indexes.
    return QStringLiteral("(select %1.%3,%1.%4,%1.%5,%1.%6,%1.%7,%2.*,%1.%8 from %2%11 inner join %1 on %2.%9=%1.%10) as %2")
        .arg(receipt, line, Q(QStringLiteral("店号")), Q(QStringLiteral("会员编号")), Q(QStringLiteral("会员卡号")),
             Q(QStringLiteral("会员姓名")), Q(QStringLiteral("付款方式")), Q(QStringLiteral("操作员")), Q(l.numberColumn))
        .arg(Q(QStringLiteral("单号")), walk ? QStringLiteral(" NOT INDEXED") : QString());
}
} // namespace

QString LineSource(Kind kind) { return Source(kind, false); }
QString LineWalkSource(Kind kind) { return Source(kind, true); }

QString LineSourceStatement(Kind kind) { return QStringLiteral("select * from ") + LineSource(kind); }

SqlFragment Statement(Kind kind, const SqlFragment &condition)
{
    const QueryList &l = List(kind);
    // Line lists read the joined derived table; receipt lists read their table directly.
    SqlFragment s(QStringLiteral("select * from ") + (l.lines() ? LineSource(kind) : Q(l.table)));
    if (!condition.isEmpty()) {
        s.sql += QStringLiteral(" where ") + condition.sql;
        // Neither source carries parameters, so the condition's parameters are the statement's
        // only ones.
        s.params += condition.params;
    }
    // The list's order is added whether or not a condition was given.
    s.sql += QStringLiteral(" order by ") + l.order;
    return s;
}

SqlFragment DayCondition(Kind kind, const QDate &day) { return CommandTable::DayCondition(List(kind).timeColumn, day); }

SqlFragment GoodsTypeCondition(const QString &typeName)
{
    return SqlFragment(Q(QStringLiteral("商品类型")) + QStringLiteral("=?"), {typeName});
}

QStringList GoodsTypeNames(Database &db)
{
    QStringList r;
    // Sorted by ID; only the first column, the type name, is kept.
    const RowSet rows = db.fetch(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                     .arg(Q(QStringLiteral("类型名称")), Q(QStringLiteral("商品类型")), Q(QStringLiteral("ID"))));
    for (const auto &row : rows.rows) r << row.value(0).toString();
    return r;
}

SqlFragment CombineAnswer(const QString &answer, const SqlFragment &remembered)
{
    // The first two characters are the prefix, so an answer of two characters or fewer after
    // trimming carries no condition and gives an empty fragment. Example: "N:x>1" replaces the
    // remembered condition with x>1, while "A:x>1" with a remembered y=2 gives the AND of both
    // through SqlFragment::andOf.
    if (answer.trimmed().size() <= 2) return {};
    const SqlFragment given(answer.mid(2));
    if (given.isEmpty()) return {};
    if (answer.startsWith(QLatin1String("N:"))) return given;
    return SqlFragment::andOf(given, remembered);
}

QStringList VisibleColumns(const QStringList &columns, const QStringList &costColumns, bool seesCost)
{
    // With the right, the columns come back unchanged; without it, the cost columns are dropped
    // and the rest keep their order.
    if (seesCost) return columns;
    QStringList r;
    for (const QString &c : columns)
        if (!costColumns.contains(c)) r << c;
    return r;
}

RowSet ReceiptLines(Database &db, Kind kind, const QString &number)
{
    const QueryList &l = List(kind);
    // Line rows carry their own time column, but a receipt list's timeColumn (开单时间) belongs to the
    // receipt table, so the line column is chosen by direction instead.
    const QString time = l.sale() ? QStringLiteral("销售时间") : QStringLiteral("退货时间");
    // Newest first; lines with the same time fall back to ascending ID.
    return db.fetch(QStringLiteral("SELECT * FROM %1 WHERE %2=? ORDER BY %3 DESC,%4")
                        .arg(Q(l.lineTable), Q(l.numberColumn), Q(time), Q(QStringLiteral("ID"))),
                    {number});
}

RowSet LinesOfReceipts(Database &db, Kind kind, const SqlFragment &receiptCondition)
{
    const QueryList &l = List(kind);
    // Selects the lines whose receipt number is among the 单号 values of matching receipts, so the
    // condition is written against receipt columns.
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT %3 FROM %4")
                      .arg(Q(l.lineTable), Q(l.numberColumn), Q(QStringLiteral("单号")), Q(l.receiptTable));
    if (!receiptCondition.isEmpty())
        sql += QStringLiteral(" WHERE (") + StatementText::QuoteBrackets(receiptCondition.sql) + QStringLiteral(")");
    // Ordering by receipt number and then by ID keeps each receipt's lines together, in the order
    // ReceiptReport groups them.
    sql += QStringLiteral(") ORDER BY %1,%2").arg(Q(l.numberColumn), Q(QStringLiteral("ID")));
    return db.fetch(sql, receiptCondition.params);
}

ReportDefinition LineReport(Kind kind, const RowSet &rows)
{
    const QueryList &l = List(kind);
    ReportDefinition def;
    def.title = l.reportTitle;
    // The second field is the line time column for the list's direction; the column loop below
    // compares against it through fields[1].
    const QStringList fields{l.numberColumn, l.sale() ? QStringLiteral("销售时间") : QStringLiteral("退货时间"),
                             QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("数量"),
                             QStringLiteral("单价"), QStringLiteral("合计金额")};
    for (const QString &f : fields) {
        const bool right = f == QStringLiteral("数量") || f == QStringLiteral("单价") || f == QStringLiteral("合计金额");
        // Numbers and the time are printed whole; the name takes what is left.
        def.columns << ReportColumn{f, f == QStringLiteral("商品名称") ? 3.0 : 1.0, false, right,
                                    f == l.numberColumn || f == QStringLiteral("商品编号") || f == fields[1]};
    }
    QVector<int> source;
    // Column positions in the row set are looked up once. A missing column gives -1 and prints as
    // an empty cell.
    for (const QString &f : fields) source << rows.indexOf(f);
    const int qty = rows.indexOf(QStringLiteral("数量")), amount = rows.indexOf(QStringLiteral("合计金额"));
    // Quantities are summed as integer ten-thousandths so decimal text adds without floating-point
    // error: "1.5" and "2.25" give 15000 + 22500 = 37500, printed as "3.75".
    qint64 qtySum = 0;
    Money amountSum;
    def.rows.reserve(rows.rows.size());
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < fields.size(); ++i)
            cells << (source[i] >= 0 ? Cell(row[source[i]], fields[i], l.lineTable) : QString());
        def.rows << cells;
        // A missing quantity or amount column leaves that total at zero instead of failing.
        if (qty >= 0) qtySum += QuantityUnits(row[qty]);
        if (amount >= 0) amountSum = amountSum + Money::fromVariant(row[amount]);
    }
    def.totals = (l.sale() ? QStringLiteral("销售总数:%1    销售总额:%2") : QStringLiteral("退货总数:%1    退货总额:%2"))
                     .arg(QuantityText(qtySum), amountSum.toString());
    return def;
}

ReportDefinition ReceiptReport(Kind kind, const RowSet &receipts, const RowSet &lines, bool seesCost)
{
    const QueryList &l = List(kind);
    ReportDefinition def;
    def.title = l.reportTitle;
    // Page headings are off; each receipt adds its own Headings row below.
    def.pageHeadings = false;
    const QStringList fields{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("单价"),
                             QStringLiteral("合计金额")};
    for (const QString &f : fields) {
        const bool right = f == QStringLiteral("数量") || f == QStringLiteral("单价") || f == QStringLiteral("合计金额");
        def.columns << ReportColumn{f, f == QStringLiteral("商品名称") ? 3.0 : 1.0, false, right, f == QStringLiteral("商品编号")};
    }
    // The lines of each receipt, in their order.
    QHash<QString, QVector<int>> byNumber;
    // Groups line row indices by receipt number in arrival order, which LinesOfReceipts makes ID
    // order. Without a number column nothing is grouped, and every receipt prints without lines.
    const int numberCol = lines.indexOf(l.numberColumn);
    for (int i = 0; i < lines.rows.size(); ++i)
        if (numberCol >= 0) byNumber[lines.rows[i][numberCol].toString()] << i;
    QVector<int> lineSource;
    for (const QString &f : fields) lineSource << lines.indexOf(f);
    // Receipt cells are formatted by the receipt table's column kinds, and line cells by the line
    // table's.
    const auto text = [&](int row, const QString &field) {
        return Cell(receipts.value(row, field), field, l.receiptTable);
    };
    const QString gap = QStringLiteral("      ");
    // Each receipt adds three Band rows, one Headings row and one Detail row per line. rows and
    // rowKinds grow in step, so entry i of one describes entry i of the other.
    for (int r = 0; r < receipts.rows.size(); ++r) {
        const QString number = receipts.value(r, QStringLiteral("单号")).toString();
        def.rows << QStringList{(l.sale() ? QStringLiteral("销售单号:") : QStringLiteral("退货单号:")) + number + gap
                                + QStringLiteral("开单时间:") + text(r, QStringLiteral("开单时间")) + gap
                                + QStringLiteral("店　　号:") + text(r, QStringLiteral("店号"))};
        def.rowKinds << ReportRowKind::Band;
        QString second = QStringLiteral("会员卡号:") + text(r, QStringLiteral("会员卡号")) + gap + QStringLiteral("会员姓名:")
                         + text(r, QStringLiteral("会员姓名"));
        if (seesCost)
            second += gap + (l.sale() ? QStringLiteral("销售总数:") : QStringLiteral("退货总数:")) + text(r, QStringLiteral("数量"));
        second += gap + (l.sale() ? QStringLiteral("销售总额:") : QStringLiteral("退货总额:"))
                  + Money::fromVariant(receipts.value(r, QStringLiteral("总金额"))).toString();
        def.rows << QStringList{second};
        def.rowKinds << ReportRowKind::Band;
        def.rows << QStringList{l.sale() ? QStringLiteral("销售商品明细：") : QStringLiteral("退货商品明细：")};
        def.rowKinds << ReportRowKind::Band;
        def.rows << fields;
        def.rowKinds << ReportRowKind::Headings;
        // A receipt with no matching lines gets an empty vector from value() and prints only its
        // header rows.
        for (const int i : byNumber.value(number)) {
            QStringList cells;
            for (int c = 0; c < fields.size(); ++c)
                cells << (lineSource[c] >= 0 ? Cell(lines.rows[i][lineSource[c]], fields[c], l.lineTable) : QString());
            def.rows << cells;
            def.rowKinds << ReportRowKind::Detail;
        }
    }
    return def;
}

} // namespace salesquery
