#pragma once
#include "framework/SqlFragment.h"

#include <QString>
#include <QStringList>

class Database;
class Dialect;
struct GoodsFilter;

// The goods look-up of the sale windows ("BuildGoodsSearchSql", spec Part
// 1.1) made fast at a million goods without changing what it finds.
//
// The spec's statement matches 编号, 条形码 and 辅助条码 for equality and 名称
// and 拼音简码 with a LIKE '%text%' (ILIKE on PostgreSQL); a LIKE with a
// leading wildcard cannot use a B-tree, so every look-up read the whole
// table. The search index holds, for every goods row, each character and
// each pair of adjacent characters of its lower-cased name and pinyin code
// (one- and two-character "grams"). A fragment is contained in a name only
// if all its grams are, so the index yields a superset of the rows that can
// match; the statement keeps the spec's conditions and checks every
// candidate with them, so the result is exactly the plain statement's.
//
//  * SQLite: a contentless FTS5 table (detail=none) "zv_goods_search", one
//    document per goods row (rowid = "ID") whose tokens are the grams in
//    hexadecimal (so every character, wildcards and spaces included, is an
//    ordinary token), kept in step by triggers on "商品档案". An FTS5
//    trigram table is not used: on SQLite 3.40 it answers patterns under
//    three characters with no rows at all.
//  * PostgreSQL: GIN expression indexes over zv_goods_grams(lower(column))
//    for 名称 and 拼音简码; PostgreSQL maintains them itself. ILIKE is
//    lower(text) LIKE lower(pattern), so grams of lower() fit it exactly.
//
// Very common fragments (more candidates than a page of the picker needs
// to be read in 编号 order) use the plain conditions, so that a caller's
// "ORDER BY 编号 LIMIT n" can stop early while walking the 编号 index.
namespace GoodsSearch {

// The spec's statement: SELECT * FROM "商品档案" WHERE (conditions of the
// enabled filter columns, all five when none is enabled), with LIKE
// wildcards in the text escaped. Bracketed so a caller may append " AND ...".
SqlFragment PlainSql(const Dialect &dialect, const QString &text, const GoodsFilter &filter);

// The same rows as PlainSql, found through the search index when the
// database has it; the plain statement otherwise. May read the database
// (the size of the candidate set) to choose its form.
SqlFragment BuildSql(Database &db, const QString &text, const GoodsFilter &filter);

// The statements that create the search index objects (SQLite: the FTS5
// table and its triggers; PostgreSQL: the gram functions and GIN indexes).
// All are idempotent (IF NOT EXISTS / OR REPLACE); they do not fill it.
QStringList CreateStatements(const Dialect &dialect);

// Whether the database has the search index (checked once per connection).
bool HasIndex(Database &db);

// Creates the search index when missing and fills it from "商品档案" (a
// no-op when it exists). Called by schema::CreateAll.
void EnsureIndex(Database &db);

// Drops the search index (before a bulk load of goods) ...
void DropIndex(Database &db);
// ... and creates and fills it again in one pass.
void RebuildIndex(Database &db);

// The keys of the rows whose indexed grams hold every gram of the text in an
// enabled name or pinyin column (no code columns, no LIKE): a superset of the
// rows the LIKE conditions find. For tests and diagnostics; needs the index.
SqlFragment IndexCandidatesSql(Database &db, const QString &text, const GoodsFilter &filter);

// The lower-case one- and two-character grams a fragment needs (exposed for
// tests): the fragment itself when it has one character, else its distinct
// adjacent pairs. `asciiOnly` lower-cases ASCII letters only (SQLite's
// lower()); otherwise the text is taken as already lower-cased.
QStringList QueryGrams(const QString &fragment, bool asciiOnly);

} // namespace GoodsSearch
