#pragma once
#include <QString>
#include <QStringList>

class Database;

// The goods search index: its tables, triggers and indexes, kept by the
// gateway below every user of it (the schema builds it, start-up checks it,
// a bulk load drops and rebuilds it; the goods look-up and the list pages
// read it, see goods/GoodsSearch.h).
//
// The index holds, for every goods row, each character and each pair of
// adjacent characters ("grams") of the search form (Dialect::foldForSearch,
// the fold function zv_fold on SQLite) of its 名称 and 拼音简码. A fragment
// is contained in a name only if all its grams are, so the index yields a
// superset of the rows that can match.
//
//  * SQLite: a contentless FTS5 table (detail=none) "zv_goods_search", one
//    document per goods row (rowid = "ID") whose tokens are the grams in
//    hexadecimal (so every character, wildcards and spaces included, is an
//    ordinary token), kept in step by triggers on "商品档案". An FTS5
//    trigram table is not used: on SQLite 3.40 it answers patterns under
//    three characters with no rows at all. Beside it a narrow index of the
//    goods figures (key, stock, prices, purchase totals) serves the goods
//    window's sums.
//  * PostgreSQL: GIN expression indexes "zv_goods_search_name" and
//    "zv_goods_search_pinyin" over the array of grams of the search form
//    (translate()) of 名称 and 拼音简码, built from built-in functions;
//    PostgreSQL maintains them itself. pg_trgm is not needed (and cannot
//    help under three characters either).
//
// The index objects are named zv_goods_* and are not business tables
// (schema::Tables() does not list them): a backup or copy of the business
// tables leaves them out, and the triggers / index rebuild them from the
// goods rows written back. On SQLite a REPLACE conflict resolution on
// "商品档案" fires no delete trigger (recursive_triggers is off); a stale
// entry then only adds a candidate that the LIKE conditions reject.
namespace SearchIndex {

// Whether the database has the index in its present form (asked on every
// call on SQLite, kept a few minutes on PostgreSQL).
bool HasIndex(Database &db);
// Forgets what is known of the index on this connection and asks the
// database again (after a statement that read the index failed).
bool Recheck(Database &db);

// Creates the index when missing and fills it from "商品档案" (a no-op when
// it exists). Called by schema::CreateAll and at start-up.
void EnsureIndex(Database &db);
// Drops the index (before a bulk load of goods) ...
void DropIndex(Database &db);
// ... and creates and fills it again in one pass.
void RebuildIndex(Database &db);

// Counts every build, drop and recheck of the index on any connection: a
// reader that keeps figures about the goods table reads them again when it
// changed.
quint64 Generation();

// The lower-case one- and two-character grams a fragment needs: the
// fragment itself when it has one character, else its distinct adjacent
// pairs. `asciiOnly` lower-cases ASCII letters first; the look-up passes
// the search form (Dialect::foldForSearch) as it is.
QStringList QueryGrams(const QString &fragment, bool asciiOnly);
// The characters of a text as code points (both engines count characters,
// not UTF-16 units).
QStringList CodePoints(const QString &s);

// SQLite: the FTS5 table, and the MATCH text asking for every gram of the
// search form of `text` in the name or the pinyin code (as enabled).
QString SqliteTable();
QString SqliteMatch(const QString &text, bool name, bool pinyin);

// PostgreSQL: the indexed expression of a column ("名称" or "拼音简码"),
// which a condition repeats to use the index, and the grams of the search
// form of a text (or given grams) as an array literal for "expr @> ?::text[]".
QString PgGramsExpr(const QString &column);
QString PgGramsLiteral(const QString &text);
QString PgArrayLiteral(const QStringList &grams);

// SQLite: the figures index beside the goods rows and its columns.
QString FiguresIndexName();
const QStringList &FiguresColumns();

} // namespace SearchIndex
