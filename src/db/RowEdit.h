#pragma once
// An edit of one stored row that writes only what the operator changed.
// Each changed column is written on condition, in the same statement, that
// it still holds the value the window read: when another workstation
// changed one of them meanwhile nothing is written and the caller says so.
// Columns the window does not own (balances, stock) change only by a
// relative amount, never by a value read earlier.
#include "db/Dialect.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

class RowEdit {
public:
    enum class Outcome {
        Stored,            // written (or nothing to write and the row is there)
        ChangedMeanwhile,  // a changed column no longer holds what was read: nothing written
        Gone,              // the row was deleted meanwhile
    };

    // The row of `table` whose `keyColumn` is `key`.
    RowEdit(QString table, QString keyColumn, QVariant key);

    // Sets the column to `value` when the window changed it from `read`, on
    // condition that it still holds `read`. The comparison follows the
    // column's type in the schema (texts as texts, NULL as empty; money to
    // the fen; dates by day; Booleans with NULL as false). Unchanged values
    // add nothing.
    void change(const QString &column, const QVariant &read, const QVariant &value);
    // Sets the column without a condition (a new password, a picture).
    void set(const QString &column, const QVariant &value);
    // Adds `delta` to the column (a relative change; NULL counts as 0).
    void add(const QString &column, double delta);

    bool isEmpty() const { return m_sets.isEmpty(); }
    // The columns written, in the order they were given.
    QStringList columns() const { return m_columns; }
    bool changes(const QString &column) const { return m_columns.contains(column); }

    // Runs the statement (inside the caller's transaction, if any).
    Outcome run(Database &db) const;

    // Whether two values of a column of `type` are the same stored value.
    static bool sameValue(ColType type, const QVariant &a, const QVariant &b);
    // The column's type in the schema (Text when the schema does not know it).
    static ColType columnType(const QString &table, const QString &column);

private:
    QString m_table, m_keyColumn;
    QVariant m_key;
    QStringList m_columns;
    QStringList m_sets;
    QVariantList m_setParams;
    QStringList m_checks;
    QVariantList m_checkParams;
};
