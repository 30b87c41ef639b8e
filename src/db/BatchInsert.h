#pragma once
#include "db/Database.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

// Inserts many rows into one table through multi-row INSERT statements kept
// prepared: one for full batches and one for the tail. Values are bound as
// Database binds them. For imports and data generators; the caller wraps the
// whole load in a Transaction.
class BatchInsert {
public:
    BatchInsert(Database &db, const QString &table, const QStringList &columns, int rowsPerStatement = 500);
    BatchInsert(const BatchInsert &) = delete;
    BatchInsert &operator=(const BatchInsert &) = delete;

    // Adds one row (one value per column, in order); raises ZvError when a
    // batch fails.
    void add(const QVariantList &row);
    // Writes the rows still pending.
    void finish();
    qint64 count() const { return m_count; }

private:
    QSqlQuery prepare(int rows);
    void run(QSqlQuery &q, const QVariantList &values);

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    int m_rows;
    QSqlQuery m_full;
    QVariantList m_pending;
    qint64 m_count = 0;
};
