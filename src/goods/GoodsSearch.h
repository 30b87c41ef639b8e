#pragma once
#include "db/Database.h"
#include "db/SqlFragment.h"

#include <QString>
#include <QStringList>

class Database;
class Dialect;
struct GoodsFilter;

// The goods look-up of the sale windows (`BuildGoodsSearchSql`) made fast
// at a million goods without changing what it finds.
//
// The plain statement matches 编号, 条形码 and 辅助条码 for equality and 名称
// and 拼音简码 with a LIKE '%text%' on their search form
// (Dialect::foldForSearch: full-width digits and letters as ASCII, ASCII in
// lower case; the same folding on both engines, so both find the same rows);
// a LIKE with a leading wildcard cannot use a B-tree, so every look-up read
// the whole table. The goods search index (db/SearchIndex.h) holds the
// one- and two-character grams of every name and pinyin code: a fragment is
// contained in a name only if all its grams are, so the index yields a
// superset of the rows that can match; the statement keeps the plain
// conditions and checks every candidate with them, so the result is exactly
// the plain statement's.
//
// Very common fragments (more candidates than about 0.45 * sqrt(n * goods
// rows) for a caller reading n rows: 4,500 at a million goods for a page of
// 100, 636 for the sale window's two) use the plain conditions, so that a
// caller's "ORDER BY 编号 LIMIT n" stops early while walking the 编号 index
// instead of reading and sorting every match.
namespace GoodsSearch {

// The plain statement: SELECT * FROM "商品档案" WHERE (conditions of the
// enabled filter columns, all five when none is enabled), with LIKE
// wildcards in the text escaped. Bracketed so a caller may append " AND ...".
SqlFragment PlainSql(const Dialect &dialect, const QString &text, const GoodsFilter &filter);

// The same rows as PlainSql, found through the search index when the
// database has it; the plain statement otherwise. It may run small queries
// on the connection to choose its form (the size of the goods table, the
// gram statistics, the number of candidates), so on PostgreSQL it must not
// be called while a forward-only result of the same connection is still
// being read. `wanted` is the number of rows the caller reads in "编号"
// order (a LIMIT): the fewer, the sooner walking the 编号 index pays.
SqlFragment BuildSql(Database &db, const QString &text, const GoodsFilter &filter, int wanted = 100);

// Runs the look-up: BuildSql with the caller's tail appended (" AND ...
// ORDER BY ... LIMIT ..."), read whole (at most maxRows rows). When the
// statement fails because the index was dropped meanwhile by another
// connection, the plain statement is run instead: a look-up never fails
// for the index.
RowSet Find(Database &db, const QString &text, const GoodsFilter &filter, const QString &tail = QString(),
            const QVariantList &tailParams = {}, int maxRows = -1);

// The keys of the rows whose indexed grams hold every gram of the text in an
// enabled name or pinyin column (no code columns, no LIKE): a superset of the
// rows the LIKE conditions find. For tests and diagnostics; needs the index.
SqlFragment IndexCandidatesSql(Database &db, const QString &text, const GoodsFilter &filter);

// For a list condition over "商品档案" that asks for 名称 or 拼音简码
// containing a text (the query dialog's "模糊查询" or "包含": exactly
// `("名称" LIKE '%text%' ESCAPE '!')`, ILIKE on PostgreSQL), an extra
// condition that the search index answers and that every row the condition
// finds meets: `(condition) AND (extra)` finds exactly the condition's rows,
// without reading the whole table. Empty when the condition has another
// form, the database has no index, or the text holds characters whose case
// the engine folds differently from the index (PostgreSQL: letters with
// case; the index folds ASCII only).
//
// *same (when given) is set when the extra condition alone finds exactly the
// condition's rows, so it can stand for it: a text of one or two characters
// that the index keeps as they are (no letters with case, no ASCII or
// full-width letters and digits), whose one gram is the text itself.
//
// With a key range (SQLite), the index is asked only for the keys from
// fromKey to toKey, so the rows of one part of the table are read.
SqlFragment NarrowCondition(Database &db, const QString &table, const QString &condition, bool *same = nullptr);
SqlFragment NarrowCondition(Database &db, const QString &table, const QString &condition, bool *same, qint64 fromKey,
                            qint64 toKey);

// The goods window sums the stock, prices and purchase figures of the goods
// it lists. The embedded engine also keeps these figures with the key in a
// narrow index beside the goods rows, so that summing the goods a name
// query finds (often a tenth of the archive) reads that index instead of
// every goods row found. The source to count and sum from: the goods table
// read through that index, when the engine keeps it and every sum item
// (columns, or products such as 库存数量*进货价) is among its columns;
// empty otherwise. Only for statements whose condition reads no other
// column.
QString FiguresSource(Database &db, const QString &table, const QStringList &items);

} // namespace GoodsSearch
