/*
 * Moves chain-store data between the database and xlsx workbooks, and keeps the exchange settings
 * and mail recipients. Tables() lists the exchangeable tables with their date columns, and for
 * some of them identity, kept and insert-only columns. Export runs one date-ranged SELECT per
 * chosen table, appends each result as a sheet to a hidden work file, and renames that file to the
 * day's name at the end. Import maps each sheet to a table by name and pairs header cells with
 * schema columns. It converts every row, then either updates-or-inserts by identity or adds only
 * records the table lacks, in one transaction per sheet, and retries with a savepoint per row when
 * the database refuses a row. Settings live in one row that is created when missing and saved
 * field by field with a conflict check.
 */
#include "ChainExchange.h"

#include "ExchangeSheets.h"
#include "db/BatchInsert.h"
#include "db/Database.h"
#include "db/Money.h"
#include "db/RowEdit.h"
#include "db/Schema.h"
#include "db/ZvError.h"
#include "lists/Dataset.h"
#include "lists/Export.h"
#include "framework/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>

namespace exchange {
namespace {

// Every table and column name placed in built SQL passes through here, so the dialect quotes it.
QString q(const QString &name) { return Dialect::quoteIdent(name); }

// Sheet columns read, as the import of any spreadsheet reads them.
constexpr int kMaxSheetColumns = 100;

// Becomes the goods table's keptColumns, so an import never writes these columns from a sheet:
// pairing skips them.
const QStringList &goodsCounters()
{
    static const QStringList c = {QStringLiteral("库存数量"), QStringLiteral("进货数量"), QStringLiteral("进货总额"),
                                  QStringLiteral("销售数量"), QStringLiteral("销售总额"), QStringLiteral("报损数量"),
                                  QStringLiteral("报损总额"), QStringLiteral("盘盈数量"), QStringLiteral("盘盈总额"),
                                  QStringLiteral("盘亏数量"), QStringLiteral("盘亏总额")};
    return c;
}

// An empty string is blank. Whitespace and the character 0x3000 are blank. A text cell of spaces
// therefore counts like an empty cell for blank rows, numbers and dates.
bool isBlankText(const QString &s)
{
    for (QChar c : s)
        if (!c.isSpace() && c != QChar(0x3000)) return false;
    return true;
}

} // namespace

// Built once on first call. The vector's order is the export order of the sheets and also the
// order in which TableForSheet tries the names.
const QVector<ExchangeTable> &Tables()
{
    static const QVector<ExchangeTable> t = [] {
        auto plain = [](const char *table, const char *date) {
            ExchangeTable e;
            e.table = QString::fromUtf8(table);
            e.dateColumn = QString::fromUtf8(date);
            return e;
        };
        QVector<ExchangeTable> r;
        ExchangeTable goods = plain("商品档案", "登记日期");
        goods.orderByNumber = true;
        // With identity columns, an import updates a row that matches on them instead of adding a
        // new one.
        goods.identity = {QStringLiteral("编号"), QStringLiteral("名称")};
        goods.keptColumns = goodsCounters();
        r << goods;
        ExchangeTable members = plain("会员档案", "登记日期");
        members.orderByNumber = true;
        members.identity = {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("店号")};
        // Written when a member row is inserted, but never part of the UPDATE for a member that
        // already exists.
        members.insertOnlyColumns = {QStringLiteral("办卡押金"), QStringLiteral("卡内金额"), QStringLiteral("卡内次数"),
                                     QStringLiteral("积分"), QStringLiteral("积分余数"), QStringLiteral("购买数量"),
                                     QStringLiteral("购买总额"), QStringLiteral("充值次数"), QStringLiteral("充值总额")};
        r << members;
        r << plain("商品进货信息", "进货日期") << plain("商品退货信息", "退货日期") << plain("商品盘点", "盘点日期")
          << plain("商品报损", "报损日期") << plain("销售单", "开单时间") << plain("销售单信息", "销售时间")
          << plain("退货单", "开单时间") << plain("退货单信息", "退货时间") << plain("会员充值", "充值日期")
          << plain("会员换卡信息", "换卡日期") << plain("会员办卡押金处理", "处理日期")
          << plain("会员积分送礼信息", "操作日期");
        ExchangeTable cancelled = plain("会员注销信息", "注销日期");
        // The export then takes a row when either of its two dates falls in the range.
        cancelled.otherDateColumn = QStringLiteral("恢复日期");
        cancelled.identity = {QStringLiteral("会员编号"), QStringLiteral("会员姓名"), QStringLiteral("店号"),
                              QStringLiteral("注销日期")};
        r << cancelled;
        r << plain("日常收支信息", "登记日期");
        return r;
    }();
    return t;
}

// Matches by substring, and the first table in Tables() order wins. "销售单" is contained in "销售单信息",
// so a sheet named "销售单信息" would stop at "销售单"; the check skips that entry and the later one
// matches. A sheet named "本店销售单" still maps to "销售单". The function gives -1 when nothing matches.
int TableForSheet(const QString &sheetName)
{
    const auto &t = Tables();
    for (int i = 0; i < t.size(); ++i) {
        const QString &name = t[i].table;
        if (!sheetName.contains(name)) continue;
        if ((name == QStringLiteral("销售单") || name == QStringLiteral("退货单"))
            && sheetName.contains(name + QStringLiteral("信息")))
            continue;
        return i;
    }
    return -1;
}

// The slash is added only when missing, so "out" and "out/" both give "out/" followed by the
// yyyyMMdd day and the fixed suffix. An empty folder gives a path that starts at "/".
QString FileName(const QString &folder, const QDate &today)
{
    QString f = folder.trimmed();
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return f + today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("数据.xlsx");
}

// Both bounds are whole days: `from` at 00:00 is included and the day after `to` is excluded, so
// every time of day on `to` is in range. With a second date column the two ranges are joined by
// OR, and the params are appended twice so they line up with the four placeholders. Tables ordered
// by number also sort by ID, which gives a stable order within equal numbers.
Statement ExportStatement(const ExchangeTable &table, const QDate &from, const QDate &to)
{
    // Half-open ranges on the raw columns: the day after `to` is left out.
    const QVariant lo = Database::sqlDate(from), hi = Database::sqlDate(to.addDays(1));
    Statement s;
    const QString range = QStringLiteral("%1 >= ? AND %1 < ?");
    QString where = range.arg(q(table.dateColumn));
    s.params << lo << hi;
    if (!table.otherDateColumn.isEmpty()) {
        where = QStringLiteral("(%1) OR (%2)").arg(where, range.arg(q(table.otherDateColumn)));
        s.params << lo << hi;
    }
    s.sql = QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3")
                .arg(q(table.table), where, table.orderByNumber ? q(QStringLiteral("编号")) + QStringLiteral(",") + q(QStringLiteral("ID"))
                                                                : q(QStringLiteral("ID")));
    return s;
}

// Returns the written path, or an empty string when the writer refused a table; every other
// failure throws ZvError. The work file sits in the target's folder, so the final rename stays
// within one directory. The first cleanup() clears leftovers from an earlier run. Tables go out in
// Tables() order, whatever the order of `tables`, and unknown names are ignored.
QString ExportWorkbook(Database &db, const QString &folder, const QDate &from, const QDate &to, const QStringList &tables,
                       const QDate &today, const Progress &progress)
{
    const QString target = FileName(folder, today);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw ZvError(QStringLiteral("不能建立文件夹 %1").arg(QFileInfo(target).absolutePath()));
    // The workbook grows sheet by sheet under a name of its own and takes
    // the day's name only when every sheet is in.
    const QString work = QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName()
                         + QStringLiteral(".part");
    auto cleanup = [&] {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral(".bak"));
    };
    cleanup();
    QVector<const ExchangeTable *> chosen;
    for (const ExchangeTable &t : Tables())
        if (tables.contains(t.table)) chosen << &t;
    if (chosen.isEmpty()) throw ZvError(QStringLiteral("没有选择要导出的数据表"));
    try {
        int done = 0;
        for (const ExchangeTable *t : chosen) {
            const Statement s = ExportStatement(*t, from, to);
            DatasetQuery data(db, s.sql, s.params, t->table);
            ExportParams p;
            p.target = work;
            p.title = t->table;
            p.firstColumn = 1;   // the key "ID" stays home
            p.format = ExportFormat::Xlsx;
            // From the second sheet on, the writer is pointed at the workbook built so far, so
            // each table is added to it instead of starting a new file.
            if (done > 0) p.existing = work;
            const ExportOutcome o = Export::ExportToSpreadsheet(data, p);
            if (o.status == ExportOutcome::Refused) {
                // The writer has told the operator why (a table too long for a sheet).
                cleanup();
                return QString();
            }
            if (o.status != ExportOutcome::Written) throw ZvError(QStringLiteral("数据导出没有完成"));
            ++done;
            if (progress) progress(done, int(chosen.size()));
        }
    } catch (...) {
        cleanup();
        throw;
    }
    // The previous workbook of the day moves to ".bak", which replaces any older one. If that
    // rename fails, the existing target is left as it was.
    if (QFileInfo::exists(target)) {
        const QString bak = target + QStringLiteral(".bak");
        QFile::remove(bak);
        if (!QFile::rename(target, bak)) {
            cleanup();
            throw ZvError(QStringLiteral("不能替换文件 %1").arg(target));
        }
    }
    // If this rename fails, the previous workbook stays under its ".bak" name.
    if (!QFile::rename(work, target)) {
        cleanup();
        throw ZvError(QStringLiteral("不能保存文件 %1").arg(target));
    }
    QFile::remove(work + QStringLiteral(".bak"));
    return target;
}

// --- Import ----------------------------------------------------------------

namespace {

// The position of a Pair in the pairs vector is also the position of its value in each Row's
// values list and in every column list built from pairs.
struct Pair {
    int sheetColumn;
    schema::Column column;
};

// Compares names case-insensitively and returns a pointer into the schema table, or null when no
// column has that name.
const schema::Column *findColumn(const schema::Table &t, const QString &name)
{
    for (const schema::Column &c : t.columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// The whole part counts days after the epoch and the fraction gives the time of day, rounded to
// the nearest second. For example, serial 1.5 gives 129600 seconds, which is one day after the
// epoch at 12:00. Values below 1, values that are not finite, and values at or above the upper
// bound set *ok to false.
QDateTime fromSerial(double serial, bool *ok)
{
    *ok = std::isfinite(serial) && serial >= 1 && serial < 2958466;
    if (!*ok) return {};
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    static const QDate epoch(1899, 12, 30);
    return QDateTime(epoch.addDays(seconds / 86400), QTime(0, 0).addSecs(int(seconds % 86400)));
}

// The formats are tried in order and the first valid parse wins. The date-only formats give
// midnight, and the M/d forms accept one-digit months and days. Any other layout gives an invalid
// QDateTime.
QDateTime fromText(const QString &text)
{
    const QString s = text.trimmed();
    for (const char *f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd", "yyyy/M/d h:mm:ss", "yyyy/M/d h:mm",
                          "yyyy/M/d", "yyyy-M-d"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid()) return dt;
    }
    return {};
}

// Numbers print with up to 15 significant digits, so 12.0 becomes "12". Empty cells give an empty
// string.
QString cellText(const ExchangeCell &c)
{
    if (c.kind == ExchangeCell::Text) return c.text;
    if (c.kind == ExchangeCell::Number) return QString::number(c.number, 'g', 15);
    return QString();
}

// The value of a cell for a column; *error says why it cannot be taken.
QVariant cellValue(const ExchangeCell &cell, const schema::Column &col, QString *error)
{
    const QString label = QStringLiteral("[") + col.name + QStringLiteral("]");
    switch (col.type) {
    case ColType::Text:
    case ColType::Memo: {
        if (cell.kind == ExchangeCell::Empty) return QVariant(QMetaType(QMetaType::QString));
        const QString t = cellText(cell).trimmed();
        if (col.type == ColType::Text && col.length > 0 && t.size() > col.length) {
            *error = QStringLiteral("%1的内容超过%2个字符").arg(label).arg(col.length);
            return {};
        }
        return t;
    }
    case ColType::Integer:
    case ColType::Real:
    case ColType::Money: {
        double d = 0;
        if (cell.kind == ExchangeCell::Number) {
            d = cell.number;
        } else if (cell.kind == ExchangeCell::Text && !isBlankText(cell.text)) {
            QString t = cell.text.trimmed();
            t.remove(QLatin1Char(','));
            bool ok = false;
            d = t.toDouble(&ok);
            if (!ok || !std::isfinite(d)) {
                *error = QStringLiteral("%1不是数字：%2").arg(label, cell.text.trimmed().left(40));
                return {};
            }
        }
        if (!std::isfinite(d) || std::fabs(d) > 1e15) {
            *error = QStringLiteral("%1的数值超出范围").arg(label);
            return {};
        }
        if (col.type == ColType::Integer) {
            if (d != std::floor(d)) {
                *error = QStringLiteral("%1应为整数：%2").arg(label, cellText(cell).trimmed().left(40));
                return {};
            }
            return qlonglong(d);
        }
        if (col.type == ColType::Money) return QVariant::fromValue(Money::fromDouble(d));
        return d;
    }
    case ColType::DateTime: {
        if (cell.kind == ExchangeCell::Empty || (cell.kind == ExchangeCell::Text && isBlankText(cell.text)))
            return QVariant(QMetaType(QMetaType::QString));
        bool ok = true;
        const QDateTime dt = cell.kind == ExchangeCell::Number ? fromSerial(cell.number, &ok) : fromText(cell.text);
        if (!ok || !dt.isValid()) {
            *error = QStringLiteral("%1不是日期：%2").arg(label, cellText(cell).trimmed().left(40));
            return {};
        }
        return dt;
    }
    case ColType::Boolean: {
        if (cell.kind == ExchangeCell::Number) return cell.number != 0;
        const QString t = cell.text.trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
               || t == QStringLiteral("是");
    }
    case ColType::Key:
    case ColType::Image: break;
    }
    return {};
}

// Both the invalid results of a refused conversion and typed nulls count as null.
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// A value as one text whatever side it comes from (the sheet's converted
// value or the database's stored one): equal texts are equal stored values.
QString canonical(const QVariant &v, ColType type)
{
    if (isNull(v)) return QStringLiteral("\x01");
    switch (type) {
    case ColType::Integer: return QString::number(v.toLongLong());
    case ColType::Real: return QString::number(v.toDouble(), 'g', 15);
    case ColType::Money:
        return (v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>() : Money::fromVariant(v)).toString();
    case ColType::DateTime: return Database::toDateTime(v).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case ColType::Boolean: return Database::toBool(v) ? QStringLiteral("1") : QStringLiteral("0");
    default: return v.toString();
    }
}

// "a = ?" for a value, "a IS NULL" for none: the equality keeps to the
// column's index.
QString condition(const QVector<Pair> &pairs, const QVector<int> &which, const QVariantList &values, QVariantList *params)
{
    QStringList parts;
    for (int i : which) {
        if (isNull(values[i])) {
            parts << q(pairs[i].column.name) + QStringLiteral(" IS NULL");
        } else {
            parts << q(pairs[i].column.name) + QStringLiteral(" = ?");
            *params << values[i];
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// An unmatched sheet returns with out.table empty, and OutcomeText reports that as not a
// chain-store table. The schema must know the table and the database must hold it. A sheet with
// only a header row is refused.
void importSheet(Database &db, const ExchangeSheet &sheet, SheetOutcome &out)
{
    const int index = TableForSheet(sheet.name);
    if (index < 0) return;
    const ExchangeTable &et = Tables()[index];
    out.table = et.table;
    const schema::Table *table = schema::FindTable(et.table);
    if (!table || !db.tableExists(et.table)) {
        out.message = QStringLiteral("该数据表 [ %1 ] 并不存在,不能导入").arg(et.table);
        return;
    }
    if (sheet.rows.size() < 2) {
        out.message = QStringLiteral("该 EXCEL - Sheet 是空表,不能导入");
        return;
    }
    // Pairs of a sheet column and a column of the table, by name.
    QVector<Pair> pairs;
    QSet<QString> seen;
    const auto &header = sheet.rows.first();
    // Pairing skips empty headers, names unknown to the schema, key and image columns, any column
    // whose name contains "密码", kept columns, and repeats of a name; the first sheet column with a
    // name wins.
    for (int c = 0; c < std::min<int>(int(header.size()), kMaxSheetColumns); ++c) {
        const QString name = cellText(header[c]).trimmed();
        if (name.isEmpty()) continue;
        const schema::Column *col = findColumn(*table, name);
        if (!col || col->type == ColType::Key || col->type == ColType::Image) continue;
        if (col->name.contains(QStringLiteral("密码"))) continue;
        if (et.keptColumns.contains(col->name)) continue;
        if (seen.contains(col->name)) continue;
        seen.insert(col->name);
        pairs << Pair{c, *col};
    }
    if (pairs.isEmpty()) {
        out.message = QStringLiteral("格式有误,导入失败!");
        return;
    }
    // Identity columns locate the row. The "others" are written by the UPDATE. Insert-only columns
    // are in neither list, so an existing row keeps them.
    QVector<int> identity, others, all;
    for (int i = 0; i < pairs.size(); ++i) {
        all << i;
        if (et.identity.contains(pairs[i].column.name)) identity << i;
        else if (!et.insertOnlyColumns.contains(pairs[i].column.name)) others << i;
    }
    // If only some identity columns are in the sheet, matching uses just those present. With none
    // present, the whole sheet is refused.
    if (!et.identity.isEmpty() && identity.isEmpty()) {
        out.message = QStringLiteral("您所选择的标识项目字段都不存在于EXCEL表之中,没法作区分识别");
        return;
    }
    QStringList columnList, marks;
    for (const Pair &p : pairs) {
        columnList << q(p.column.name);
        marks << QStringLiteral("?");
    }
    // Lists every paired column, insert-only ones included, so a new row receives all the sheet's
    // values.
    const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(q(et.table), columnList.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));

    // The rows of the sheet with their values, refused and blank rows told apart.
    struct Row {
        int number;           // the sheet's row number
        QVariantList values;
        QString key;          // insert-only tables: the whole record as one text
    };
    QVector<Row> rows;
    // Row index r starts after the header and is reported as r + 1, matching the spreadsheet's own
    // row numbers. Only a number or a non-blank text makes a row count as not blank.
    for (int r = 1; r < sheet.rows.size(); ++r) {
        const auto &row = sheet.rows[r];
        bool blank = true;
        for (int c = 0; c < std::min<int>(int(row.size()), kMaxSheetColumns) && blank; ++c)
            if (row[c].kind == ExchangeCell::Number || (row[c].kind == ExchangeCell::Text && !isBlankText(row[c].text)))
                blank = false;
        if (blank) {
            ++out.blank;
            continue;
        }
        Row v{r + 1, {}, {}};
        QString error;
        // The first cell that fails stops the row. The row is recorded as refused with its number
        // and is never sent to the database.
        for (const Pair &p : pairs) {
            const ExchangeCell cell = p.sheetColumn < row.size() ? row[p.sheetColumn] : ExchangeCell();
            v.values << cellValue(cell, p.column, &error);
            if (!error.isEmpty()) break;
        }
        if (!error.isEmpty()) {
            out.refused << QStringLiteral("第%1行：").arg(v.number) + error;
            continue;
        }
        // Insert-only tables: the whole converted record as one key, built the same way
        // existingCounts builds keys from stored rows, so equal records give equal keys.
        if (identity.isEmpty()) {
            QStringList parts;
            for (int i = 0; i < pairs.size(); ++i) parts << canonical(v.values[i], pairs[i].column.type);
            v.key = parts.join(QChar(0x1F));
        }
        rows << v;
    }

    // Insert-only tables: how often each record is there already. The
    // records of the sheet's days are read once; a record the sheet holds
    // more often than the table goes in as often as it is missing, so a
    // workbook imported twice adds nothing and two equal lines of one
    // receipt both arrive.
    int datePair = -1;
    for (int i = 0; i < pairs.size(); ++i)
        if (pairs[i].column.name == et.dateColumn) datePair = i;
    // Reads only the days from the earliest to the latest sheet date, plus rows with a null date
    // when some sheet row has no date. For sheet dates on days D and D+2, it reads [D, D+3); the
    // rows of D+1 are read too but only matter if their keys match.
    auto existingCounts = [&]() {
        QHash<QString, int> counts;
        if (!identity.isEmpty() || rows.isEmpty()) return counts;
        QStringList cols;
        for (const Pair &p : pairs) cols << q(p.column.name);
        QString where;
        QVariantList params;
        if (datePair >= 0) {
            QDateTime lo, hi;
            bool nulls = false;
            for (const Row &r : rows) {
                const QDateTime d = Database::toDateTime(r.values[datePair]);
                if (!d.isValid()) {
                    nulls = true;
                    continue;
                }
                if (!lo.isValid() || d < lo) lo = d;
                if (!hi.isValid() || d > hi) hi = d;
            }
            QStringList parts;
            if (lo.isValid()) {
                parts << QStringLiteral("(%1 >= ? AND %1 < ?)").arg(q(et.dateColumn));
                params << Database::sqlDate(lo.date()) << Database::sqlDate(hi.date().addDays(1));
            }
            if (nulls) parts << QStringLiteral("%1 IS NULL").arg(q(et.dateColumn));
            where = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" OR "));
        }
        QSqlQuery query = db.exec(QStringLiteral("SELECT %1 FROM %2%3").arg(cols.join(QLatin1Char(',')), q(et.table), where), params);
        while (query.next()) {
            QStringList parts;
            for (int i = 0; i < pairs.size(); ++i) parts << canonical(query.value(i), pairs[i].column.type);
            ++counts[parts.join(QChar(0x1F))];
        }
        return counts;
    };

    // The rows go in without a savepoint each while every statement
    // succeeds; a statement the database refuses sends the whole sheet round
    // again with a savepoint per row, so that only that row stays out.
    const SheetOutcome start = out;
    // Each pass runs in one transaction and recomputes the existing counts inside it. Only the
    // fast pass of an insert-only table uses the batch, 200 rows at a time. Indexing `there`
    // creates a zero entry for a new key. Decrementing the count lets a key present twice in the
    // sheet and once in the table count one row as unchanged and insert the other.
    auto runRows = [&](bool savepoints) {
        Transaction tx(db);
        QHash<QString, int> there = existingCounts();
        std::unique_ptr<BatchInsert> batch;
        if (!savepoints && identity.isEmpty()) {
            QStringList cols;
            for (const Pair &p : pairs) cols << p.column.name;
            batch = std::make_unique<BatchInsert>(db, et.table, cols, 200);
        }
        for (const Row &row : std::as_const(rows)) {
            const QString rowLabel = QStringLiteral("第%1行：").arg(row.number);
            if (identity.isEmpty()) {
                int &count = there[row.key];
                if (count > 0) {
                    --count;
                    ++out.unchanged;
                    continue;
                }
            }
            if (savepoints) db.begin();   // a savepoint: a refused row takes nothing else with it
            try {
                if (!identity.isEmpty()) {
                    int updated = 0;
                    QVariantList whereParams;
                    const QString where = condition(pairs, identity, row.values, &whereParams);
                    // A matched row counts as updated even when its values did not change. With no
                    // other columns to set, an existence check stands in for the UPDATE.
                    if (!others.isEmpty()) {
                        QStringList sets;
                        QVariantList params;
                        for (int i : others) {
                            sets << q(pairs[i].column.name) + QStringLiteral("=?");
                            params << row.values[i];
                        }
                        params += whereParams;
                        QSqlQuery u = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                  .arg(q(et.table), sets.join(QLatin1Char(',')), where),
                                              params);
                        updated = u.numRowsAffected();
                    } else {
                        updated = int(db.fetch(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(q(et.table), where),
                                               whereParams, 1).rows.size());
                    }
                    if (updated > 0) {
                        ++out.updated;
                    } else {
                        db.exec(insertSql, row.values);
                        ++out.inserted;
                    }
                } else if (batch) {
                    batch->add(row.values);
                    ++out.inserted;
                } else {
                    db.exec(insertSql, row.values);
                    ++out.inserted;
                }
                if (savepoints) db.commit();
            } catch (const ZvError &e) {
                if (e.kind() == ZvError::Kind::ConnectionLost || !savepoints) throw;
                db.rollback();
                out.refused << rowLabel + e.message().section(QLatin1Char('\n'), 0, 1);
            }
        }
        // Sends the rows still waiting in the batch; a refusal here also triggers the savepoint
        // retry.
        if (batch) batch->finish();
        tx.commit();
    };
    // Other exception types, and failures in the retry itself, propagate to ImportWorkbook.
    try {
        runRows(false);
    } catch (const ZvError &e) {
        if (e.kind() == ZvError::Kind::ConnectionLost) throw;
        out = start;
        runRows(true);
    }
    // Refused rows in the order of the sheet.
    const auto rowOf = [](const QString &line) { return line.mid(1, line.indexOf(QStringLiteral("行")) - 1).toInt(); };
    std::stable_sort(out.refused.begin(), out.refused.end(),
                     [&](const QString &a, const QString &b) { return rowOf(a) < rowOf(b); });
}

} // namespace

// An empty sheet list means every sheet. The total is counted first so progress has its maximum
// from the start. An exception from one sheet stops the remaining sheets, but earlier sheets stay
// committed, each in its own transaction.
QVector<SheetOutcome> ImportWorkbook(Database &db, const QString &path, const QStringList &sheets, const Progress &progress)
{
    const QVector<ExchangeSheet> book = ReadWorkbook(path);
    QVector<SheetOutcome> outcomes;
    int done = 0, total = 0;
    for (const ExchangeSheet &s : book)
        if (sheets.isEmpty() || sheets.contains(s.name)) ++total;
    for (const ExchangeSheet &s : book) {
        if (!sheets.isEmpty() && !sheets.contains(s.name)) continue;
        SheetOutcome o;
        o.sheet = s.name;
        importSheet(db, s, o);
        outcomes << o;
        if (progress) progress(++done, total);
    }
    return outcomes;
}

// Each sheet gives exactly one line: an unmatched sheet, then a sheet-level message, then the
// counts. Refused rows follow, at most 20 of them, then an ellipsis line when there are more.
QString OutcomeText(const QVector<SheetOutcome> &outcomes)
{
    QStringList lines;
    for (const SheetOutcome &o : outcomes) {
        if (o.table.isEmpty()) {
            lines << QStringLiteral("[%1] 不是连锁店数据表,没有导入").arg(o.sheet);
            continue;
        }
        if (!o.message.isEmpty()) {
            lines << QStringLiteral("[%1] %2").arg(o.sheet, o.message);
            continue;
        }
        QString l = QStringLiteral("[%1] 新增%2行,更新%3行,已有%4行").arg(o.sheet).arg(o.inserted).arg(o.updated).arg(o.unchanged);
        if (!o.refused.isEmpty()) l += QStringLiteral(",未导入%1行").arg(o.refused.size());
        lines << l;
        for (const QString &r : o.refused.mid(0, 20)) lines << QStringLiteral("　　") + r;
        if (o.refused.size() > 20) lines << QStringLiteral("　　……");
    }
    return lines.join(QLatin1Char('\n'));
}

// --- Settings --------------------------------------------------------------

namespace {
const QString kSettingsTable = QStringLiteral("数据导入导出");

QString text(const RowSet &rs, const char *col) { return rs.value(0, QString::fromUtf8(col)).toString(); }
} // namespace

// Uses the row with the lowest ID. An empty table gets a new row with an empty body, which is then
// read back for its ID. If it still cannot be read, the default Settings come back.
Settings LoadSettings(Database &db)
{
    RowSet rs = db.fetch(QStringLiteral("SELECT * FROM %1 ORDER BY %2 LIMIT 1").arg(q(kSettingsTable), q(QStringLiteral("ID"))));
    if (rs.rows.isEmpty()) {
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(q(kSettingsTable), q(QStringLiteral("文本内容"))),
                {QString()});
        rs = db.fetch(QStringLiteral("SELECT * FROM %1 ORDER BY %2 LIMIT 1").arg(q(kSettingsTable), q(QStringLiteral("ID"))));
    }
    Settings s;
    if (rs.rows.isEmpty()) return s;
    s.id = rs.value(0, QStringLiteral("ID")).toLongLong();
    s.folder = text(rs, "导出路径");
    s.senderAddress = text(rs, "发件电子邮箱");
    s.account = text(rs, "邮箱帐户名称");
    s.storedPassword = text(rs, "邮箱登录密码");
    s.mailName = text(rs, "邮件中采用的名称");
    s.server = text(rs, "SMTP服务器");
    s.body = text(rs, "文本内容");
    s.lastExport = Database::toDateTime(rs.value(0, QStringLiteral("最后一次导出时间")));
    s.lastImport = Database::toDateTime(rs.value(0, QStringLiteral("最后一次导入时间")));
    s.lastExportOperator = text(rs, "最后一次导出操作员");
    s.lastImportOperator = text(rs, "最后一次导入操作员");
    return s;
}

// `read` must be the Settings as loaded, since each change() gets the loaded value beside the new
// one. Invalid date-times are written as null. When nothing differs, no statement is sent. Any
// outcome other than Stored throws the message saying another workstation changed the settings.
void SaveSettings(Database &db, const Settings &read, const Settings &now)
{
    RowEdit e(kSettingsTable, QStringLiteral("ID"), read.id);
    auto dt = [](const QDateTime &d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QString)); };
    e.change(QStringLiteral("导出路径"), read.folder, now.folder);
    e.change(QStringLiteral("发件电子邮箱"), read.senderAddress, now.senderAddress);
    e.change(QStringLiteral("邮箱帐户名称"), read.account, now.account);
    e.change(QStringLiteral("邮箱登录密码"), read.storedPassword, now.storedPassword);
    e.change(QStringLiteral("邮件中采用的名称"), read.mailName, now.mailName);
    e.change(QStringLiteral("SMTP服务器"), read.server, now.server);
    e.change(QStringLiteral("文本内容"), read.body, now.body);
    if (read.lastExport != now.lastExport) e.set(QStringLiteral("最后一次导出时间"), dt(now.lastExport));
    if (read.lastImport != now.lastImport) e.set(QStringLiteral("最后一次导入时间"), dt(now.lastImport));
    e.change(QStringLiteral("最后一次导出操作员"), read.lastExportOperator, now.lastExportOperator);
    e.change(QStringLiteral("最后一次导入操作员"), read.lastImportOperator, now.lastImportOperator);
    if (e.isEmpty()) return;
    const RowEdit::Outcome o = e.run(db);
    if (o != RowEdit::Outcome::Stored)
        throw ZvError(QStringLiteral("连锁店数据导入导出的设置已被其它工作站修改,没有保存,请关闭窗口后重新打开"));
}

namespace {
// With no valid time, the brackets stay empty. Otherwise only the date part is shown.
QString note(const char *what, const QDateTime &when, const QString &who)
{
    if (!when.isValid())
        return QStringLiteral("注：最后一次%1的时间为[  ]，操作员为[ ]").arg(QString::fromUtf8(what));
    return QStringLiteral("注：最后一次%1的时间为[%2]，操作员为[%3]")
        .arg(QString::fromUtf8(what), when.toString(QStringLiteral("yyyy-MM-dd")), who);
}
} // namespace

QString ExportNote(const Settings &s) { return note("导出", s.lastExport, s.lastExportOperator); }
QString ImportNote(const Settings &s) { return note("导入", s.lastImport, s.lastImportOperator); }

// *field gives the input to focus: 0 for the address, 1 for the account. `field` may be null. The
// address test only checks that an '@' is neither first nor last, so "a@b" passes while "@b" and
// "a@" do not.
QString CheckMailSettings(const QString &address, const QString &account, int *field)
{
    const QString a = address.trimmed();
    if (field) *field = 0;
    if (a.isEmpty()) return QStringLiteral("[发件电子邮箱]不能为空，请您重新输入");
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == a.size() - 1) return QStringLiteral("[发件电子邮箱]格式有误，请您重新输入");
    if (field) *field = 1;
    if (account.trimmed().isEmpty()) return QStringLiteral("[邮箱帐户名称]不能为空，请您重新输入");
    return QString();
}

// Columns are read by position, in the order of the SELECT list, and rows come back sorted by ID.
QVector<Recipient> LoadRecipients(Database &db)
{
    QVector<Recipient> r;
    const RowSet rs = db.fetch(QStringLiteral("SELECT %1,%2,%3 FROM %4 ORDER BY %1")
                                   .arg(q(QStringLiteral("ID")), q(QStringLiteral("邮箱名称")), q(QStringLiteral("邮箱地址")),
                                        q(QStringLiteral("收件邮箱"))));
    for (const auto &row : rs.rows) r << Recipient{row[0].toLongLong(), row[1].toString(), row[2].toString()};
    return r;
}

// A row with both name and address empty is marked for dropping, without a message. The name alone
// is never required.
QString CheckRecipient(const Recipient &r, bool *drop)
{
    *drop = r.name.trimmed().isEmpty() && r.address.trimmed().isEmpty();
    if (*drop) return QString();
    if (r.address.trimmed().isEmpty()) return QStringLiteral("邮箱地址不能为空,请您重新输入");
    if (!zv::IsEmailText(r.address)) return QStringLiteral("邮箱地址形式不正确,请您重新输入");
    return QString();
}

// An ID of 0 means new. The inserted ID is stored back into r, so saving it again updates the row
// instead of adding another. Trimmed values are written, but r's own name and address stay
// untrimmed.
void SaveRecipient(Database &db, Recipient &r)
{
    const QString t = q(QStringLiteral("收件邮箱"));
    if (r.id == 0) {
        r.id = db.insert(QStringLiteral("INSERT INTO %1 (%2,%3) VALUES (?,?)")
                             .arg(t, q(QStringLiteral("邮箱名称")), q(QStringLiteral("邮箱地址"))),
                         {r.name.trimmed(), r.address.trimmed()});
        return;
    }
    db.exec(QStringLiteral("UPDATE %1 SET %2=?,%3=? WHERE %4=?")
                .arg(t, q(QStringLiteral("邮箱名称")), q(QStringLiteral("邮箱地址")), q(QStringLiteral("ID"))),
            {r.name.trimmed(), r.address.trimmed(), r.id});
}

// An ID that matches no row deletes nothing.
void DeleteRecipient(Database &db, qint64 id)
{
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(q(QStringLiteral("收件邮箱")), q(QStringLiteral("ID"))), {id});
}

} // namespace exchange
