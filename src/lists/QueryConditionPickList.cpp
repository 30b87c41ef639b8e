/*
 * Decides where a query dialog's pick list takes its values, and builds the statements that read
 * them. ChoosePickSource first looks for a look-up definition for the column: the built-in
 * per-table entries override the caller's list. It then returns one of three things: a tree table,
 * a look-up table with its shown columns, or the searched source itself. PickListSql turns that
 * PickSource into one statement, binding only the filter's parameters and the typed pattern.
 * ReadTree reads a hierarchy table one level at a time, and GoodsPickSql only appends an order and
 * a limit to a search it is given.
 */
#include "lists/QueryConditionPickList.h"

#include "core/TDM.h"
#include "db/Database.h"
#include "db/ZvError.h"

#include <QDateTime>
#include <QSqlQuery>

namespace QueryCondition {

namespace {

// Quotes a name as an SQL identifier and doubles any embedded double quote, so a"b becomes "a""b";
// table and column names reach the statements only through here.
QString ident(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The table's own spelling of a column, or empty when it has none.
QString columnOf(const QList<ColumnInfo> &columns, const QString &name)
{
    // The requested name is trimmed and compared case-insensitively. The table's own spelling is
    // returned, so the identifier quoted later matches the real column.
    for (const ColumnInfo &c : columns)
        if (c.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return c.name;
    return QString();
}

// Builds a "contains" pattern for LIKE ... ESCAPE '!'. The escape character is doubled first, then
// % and _ are prefixed with it, so 5%_a becomes %5!%!_a%. Doubling '!' last would also double the
// escapes just added.
QString likeContains(const QString &t)
{
    QString e = t;
    e.replace(QLatin1Char('!'), QLatin1String("!!"));
    e.replace(QLatin1Char('%'), QLatin1String("!%"));
    e.replace(QLatin1Char('_'), QLatin1String("!_"));
    return QLatin1Char('%') + e + QLatin1Char('%');
}

// Pick lists that follow the table searched: a column of the same name
// holds the values of a different look-up table there (the goods' "类型" is
// a goods type, the members' "类型" a member type).
struct TableLookup {
    const char *searched, *field;
    LookupField lookup;
};
const QVector<TableLookup> &TableLookups()
{
    // Each entry holds the searched table's bare name, the column, and the LookupField that
    // replaces any caller definition for that pair; the list is built once, on first use.
    static const QVector<TableLookup> r{
        {"商品档案", "类型", {QStringLiteral("类型"), QStringLiteral("商品类型"), QStringLiteral("类型名称"), QStringLiteral("类型名称")}},
    };
    return r;
}

} // namespace

PickSource ChoosePickSource(Database &db, const QVector<LookupField> &lookups, const QString &column,
                            const QString &searched, bool searchedIsStatement)
{
    const LookupField *def = nullptr;
    // The loop does not stop at a match, so the last matching definition wins.
    for (const LookupField &l : lookups)
        if (l.field.compare(column, Qt::CaseInsensitive) == 0) def = &l;
    // Entries are matched only for a named table, and by its bare name, so a qualified name still
    // matches.
    if (!searchedIsStatement)
        for (const TableLookup &t : TableLookups())
            if (Dialect::bareName(searched.trimmed()) == QString::fromUtf8(t.searched)
                && column.compare(QString::fromUtf8(t.field), Qt::CaseInsensitive) == 0)
                def = &t.lookup;
    // A definition that only returns the field itself from another table is dropped, and always
    // dropped when a statement is searched; the column's own distinct values are used instead.
    if (def && def->result.compare(def->field, Qt::CaseInsensitive) == 0
        && (searchedIsStatement || def->table.compare(searched.trimmed(), Qt::CaseInsensitive) != 0))
        def = nullptr;

    PickSource s;
    // A display of "树形" marks a hierarchy: only the table is returned, and the caller reads it
    // with ReadTree.
    if (def && def->display.trimmed() == QStringLiteral("树形")) {
        s.tree = true;
        s.table = def->table;
        return s;
    }
    if (def) {
        const QList<ColumnInfo> cols = db.columns(def->table);
        const QString value = columnOf(cols, def->result);
        // A missing result column is an error, but display columns the table lacks are skipped
        // silently.
        if (value.isEmpty()) throw ZvError(QStringLiteral("数据表[%1]中没有[%2]").arg(def->table, def->result));
        s.table = def->table;
        s.from = ident(Dialect::bareName(def->table));
        s.value = value;
        // The display list is comma-separated; names are matched like the result column, and
        // repeats are kept once.
        for (const QString &d : def->display.split(QLatin1Char(','))) {
            const QString c = columnOf(cols, d);
            if (!c.isEmpty() && !s.columns.contains(c)) s.columns << c;
        }
        if (!s.columns.contains(value)) s.columns.prepend(value);
        return s;
    }
    s.value = column;
    s.columns = {column};
    if (searchedIsStatement)
        s.from = QStringLiteral("(") + searched + QStringLiteral(") DERIVEDTBL")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    else
        s.from = ident(Dialect::bareName(searched));
    return s;
}

SqlFragment PickListSql(const Dialect &dialect, const PickSource &source, const SqlFragment &pickerFilter,
                        const QString &typed)
{
    QStringList shown;
    for (const QString &c : source.columns) shown << ident(c);
    const QString v = ident(source.value);
    // %3 appears twice, so the value column is both tested for null and compared with the empty
    // text.
    SqlFragment f(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3 IS NOT NULL AND %3 <> ''")
                      .arg(shown.join(QLatin1Char(',')), source.from, v));
    if (!pickerFilter.isEmpty()) {
        f.sql += QStringLiteral(" AND (") + pickerFilter.sql + QLatin1Char(')');
        f.params += pickerFilter.params;
    }
    if (!typed.isEmpty()) {
        // The operator comes from the dialect, and the escape character matches likeContains.
        f.sql += QStringLiteral(" AND %1 %2 ? ESCAPE '!'").arg(v, dialect.likeOperator());
        f.params << likeContains(typed);
    }
    // Reading kPickLimit + 1 rows, that is 1001, lets the caller tell a full list from a longer
    // one.
    f.sql += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(v).arg(kPickLimit + 1);
    return f;
}

QVector<TreeNode> ReadTree(Database &db, const QString &table)
{
    const QString t = ident(Dialect::bareName(table));
    QVector<TreeNode> r;
    // An empty table gives a null maximum, which toInt turns into 0, so no level is read and the
    // tree is empty.
    const int maxLevel = db.scalar(QStringLiteral("SELECT MAX(\"级别\") FROM ") + t).toInt();
    for (int level = 1; level <= maxLevel; ++level) {
        // One query per level, from 1 up to the maximum, so every node of a level is read before
        // any node of the next.
        QSqlQuery q = db.exec(QStringLiteral("SELECT \"名称\",\"上级\" FROM %1 WHERE \"级别\"=? ORDER BY \"ID\"").arg(t), {level});
        while (q.next()) r.push_back({q.value(0).toString(), q.value(1).toString(), level});
    }
    return r;
}

SqlFragment GoodsPickSql(const SqlFragment &goodsSearch, int limit)
{
    // The clauses are appended as text, so goodsSearch must be a statement that can still take
    // ORDER BY and LIMIT at its end.
    return SqlFragment(goodsSearch.sql + QStringLiteral(" ORDER BY \"编号\" LIMIT %1").arg(limit), goodsSearch.params);
}

} // namespace QueryCondition
