#pragma once
#include "db/Dialect.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Database;

namespace schema {

struct Column {
    QString name;
    ColType type;
    int length = 0;          // text width
    QString defaultSql;      // DDL default expression, already in SQL form; empty = none
};

struct Index {
    QStringList columns;
    bool unique = false;
    QString where;           // partial index condition (both engines support them)
};

struct Table {
    QString name;
    QVector<Column> columns;
    QVector<Index> indexes;
};

// The 54 right columns of "操作权限", in their order.
const QStringList &RightColumns();

// Every table of the business database, in creation order.
const QVector<Table> &Tables();
const Table *FindTable(const QString &name);

// The CREATE TABLE and CREATE INDEX statements of a table for an engine.
QStringList CreateStatements(const Table &table, const Dialect &dialect);

// Creates every missing table and index (existing ones are left alone).
void CreateAll(Database &db);
// Creates the indexes of existing tables that the database lacks (one
// added in a later version), in one transaction, and makes an index unique
// that an older version made without that rule, when the stored rows allow
// it. Returns the names of the indexes left non-unique because the table
// holds duplicate keys (the rows are left as they are). Brings the kept
// totals up to date as well (EnsureKeptTotals).
QStringList EnsureIndexes(Database &db);
// The column names of an index definition as the catalogue gives it (empty
// when the text is not understood).
QStringList IndexColumnsOf(const QString &definition);

// Count and sums over the whole of a table, kept up to date by triggers in
// the transaction that changes a row, so that a list over the whole table
// shows its count and totals without reading every row. The sums are exact
// decimals: PostgreSQL keeps them as numeric; SQLite as integers of 1/10,000
// (of 1/100,000,000 for a product), and a value with more decimals, or
// totals beyond the integers' range, mark the table's figures as not kept
// until they are counted again (readers then sum the rows).
struct KeptTotals {
    QString table;
    QStringList items;   // columns, or products "a*b", as list windows name their sums
};
const QVector<KeptTotals> &KeptTotalsTables();
const KeptTotals *FindKeptTotals(const QString &table);

// Creates the totals table and its triggers and counts the rows of every
// kept table, when missing or marked (a no-op otherwise). PostgreSQL holds
// writers of a table back while its rows are counted.
void EnsureKeptTotals(Database &db);
// Drops the triggers and the figures (before a bulk load; EnsureKeptTotals
// counts them again).
void DropKeptTotals(Database &db);

struct KeptFigures {
    qint64 count = 0, minKey = -1, maxKey = -1;
    QStringList sums;   // exact decimals as text, in the order asked
};
// The count, key range and sums of `items` over the whole table from the
// kept figures (one statement, one snapshot): false when the table's
// figures are not kept or an item is not among them (the caller sums rows).
bool ReadKeptTotals(Database &db, const QString &table, const QStringList &items, KeptFigures *out);

// The same figures per value of one column (the goods of one type, for the
// goods window's type tree), kept in their own table by the same kind of
// triggers; rows whose column is NULL belong to no group. EnsureKeptTotals
// and DropKeptTotals look after them too.
struct KeptGroupTotals {
    QString table;
    QString column;
    QStringList items;
};
const QVector<KeptGroupTotals> &KeptGroupTotalsTables();
const KeptGroupTotals *FindKeptGroupTotals(const QString &table, const QString &column);
// Count, key range and sums of `items` over the rows whose column equals
// `value` (one statement, one snapshot): false when they are not kept (the
// caller sums the rows).
bool ReadKeptGroupTotals(Database &db, const QString &table, const QString &column, const QVariant &value,
                         const QStringList &items, KeptFigures *out);

// What a new business database starts with.
struct InitialContent {
    QString shopNo = QStringLiteral("0001");
    QString shopName;
    QString adminName;
    QString adminPassword;       // clear text; stored as a hash
    QString rightTypeName = QStringLiteral("系统管理员");
};

// Fills an empty database: the "无卡会员" member type and member, one row of
// "系统参数" with working defaults, one rights type with every right and
// one operator. Runs in one transaction; refuses a database that already has
// operators.
void Initialise(Database &db, const InitialContent &content);

} // namespace schema
