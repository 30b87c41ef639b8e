#pragma once
// The value pick lists of the query dialogs: which table a text column's
// values are picked from (the look-up definitions), the statement listing
// them, the category tree, and the goods picker's search.
#include "db/SqlFragment.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Database;
class Dialect;
struct LookupField;

namespace QueryCondition {

// Where the values of a pick list come from.
struct PickSource {
    bool tree = false;          // a hierarchy ("树形"): `table` only
    QString from;               // FROM text: a quoted table, or "(statement) DERIVEDTBL<time>"
    QString table;              // the look-up table, empty for the searched source itself
    QStringList columns;        // the columns shown, the value column among them
    QString value;              // the column whose value is picked
};

// The source of the pick list for `column` of the searched source: the
// table's own pick list where a column of that name takes another look-up
// table in the searched table (the goods' "类型": "商品类型"), else the last
// look-up definition whose field is the column (case-insensitive), unless
// that definition returns the field itself from another table than the one
// searched; without a usable definition the distinct values of the column in
// the searched source (a statement is used as a derived table). The shown
// columns of a definition are those of its display list that the look-up
// table has, the value column first when the list lacks it.
PickSource ChoosePickSource(Database &db, const QVector<LookupField> &lookups, const QString &column,
                            const QString &searched, bool searchedIsStatement);

// Rows at most in a pick list; the filter box narrows longer lists.
inline constexpr int kPickLimit = 1000;

// select distinct <columns> from <source> where <value> is not empty
// [and (<pickerFilter>)] [and <value> like '%typed%'] order by <value>,
// at most kPickLimit + 1 rows (so the caller can tell that more exist).
SqlFragment PickListSql(const Dialect &dialect, const PickSource &source, const SqlFragment &pickerFilter,
                        const QString &typed);

// A category tree from a table with the columns "级别", "名称" and "上级" (the
// path of the parent, names joined by "/"), in level order and by "ID"
// within a level.
struct TreeNode { QString name, parentPath; int level = 0; };
QVector<TreeNode> ReadTree(Database &db, const QString &table);

// The goods picker's statement: the goods search of the data module
// ordered by "编号", at most `limit` rows.
SqlFragment GoodsPickSql(const SqlFragment &goodsSearch, int limit);

} // namespace QueryCondition
