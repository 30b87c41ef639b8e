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
// holds duplicate keys (the rows are left as they are).
QStringList EnsureIndexes(Database &db);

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
