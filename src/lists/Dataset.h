#pragma once
#include <optional>
#include "db/Dialect.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class Database;
class TPageShow;

// One column of what a list shows: its field name (which is also the caption
// written above it) and its kind, which decides how each value is written.
struct DatasetColumn {
    QString name;
    ColType type = ColType::Text;
};

// The rows an export reads, in order, one pass. A dataset over a statement
// streams its rows from the database, so a long list never sits in memory.
class Dataset {
public:
    virtual ~Dataset() = default;
    // Learns the columns without reading rows (before a column chooser).
    // Raises ZvError.
    virtual void describe() {}
    // Prepares the pass over the rows (runs the statement). Raises ZvError.
    virtual void open() {}
    virtual const QVector<DatasetColumn> &columns() const = 0;
    // The number of rows next() will give, -1 when not known in advance.
    virtual qint64 rowCount() const = 0;
    // The next row, one value per column (NULL as an invalid or null
    // QVariant); false after the last row.
    virtual bool next(QVariantList &values) = 0;
};

// Rows held in memory (small lists built in code, tests).
class MemoryDataset : public Dataset {
public:
    explicit MemoryDataset(QVector<DatasetColumn> columns) : m_columns(std::move(columns)) {}
    void addRow(const QVariantList &values) { m_rows.push_back(values); }
    void open() override { m_pos = 0; }
    const QVector<DatasetColumn> &columns() const override { return m_columns; }
    qint64 rowCount() const override { return m_rows.size(); }
    bool next(QVariantList &values) override;

private:
    QVector<DatasetColumn> m_columns;
    QVector<QVariantList> m_rows;
    qsizetype m_pos = 0;
};

// Rows already read (a list window's rows in the order its grid shows
// them). The kinds come from the schema (table first), else from the values.
class DatasetRows : public Dataset {
public:
    DatasetRows(const QStringList &columns, QVector<QVector<QVariant>> rows, const QString &table = QString());
    void open() override { m_pos = 0; }
    const QVector<DatasetColumn> &columns() const override { return m_columns; }
    qint64 rowCount() const override { return m_rows.size(); }
    bool next(QVariantList &values) override;

private:
    QVector<DatasetColumn> m_columns;
    QVector<QVector<QVariant>> m_rows;
    qsizetype m_pos = 0;
};

// The rows of a statement (a list window's whole statement, all pages).
// open() counts the rows, then streams them: no other statement may run on
// the connection until the last row has been read.
class DatasetQuery : public Dataset {
public:
    // table: the table the statement reads, when it reads one; its columns
    // give the kinds. Columns of other sources take the kind the schema
    // gives a column of that name, else the kind the driver reports.
    DatasetQuery(Database &db, QString sql, QVariantList params = {}, QString table = QString());
    // The whole statement of a paged list, every page, as one pass: ordered
    // by sortColumn when one is given (empty values first, ascending), else
    // by the statement's own order, then by the key. Picture columns of a
    // "*" over one table are not read, nor the withheld ones (columns the
    // operator may not see; callers exclude them by name from other
    // statements too). Raises ZvError without a connection.
    static std::unique_ptr<DatasetQuery> ForList(const TPageShow &pages, const QString &table,
                                                 const QString &sortColumn = QString(), bool descending = false,
                                                 const QStringList &withheld = {});
    // Counts the rows with this statement instead of wrapping the main one
    // (which may sort).
    void setCountStatement(QString sql, QVariantList params)
    {
        m_countSql = std::move(sql);
        m_countParams = std::move(params);
    }
    const QString &sql() const { return m_sql; }
    const QVariantList &params() const { return m_params; }
    void describe() override;
    void open() override;
    const QVector<DatasetColumn> &columns() const override { return m_columns; }
    qint64 rowCount() const override { return m_count; }
    bool next(QVariantList &values) override;

    // The kind of a column named name: from table when it has such a column,
    // else from the first table of the schema that has one; Text when none.
    static bool SchemaColumnType(const QString &table, const QString &name, ColType *type);

private:
    void setColumns(const QSqlRecord &record);

    Database &m_db;
    QString m_sql;
    QVariantList m_params;
    QString m_table;
    QString m_countSql;
    QVariantList m_countParams;
    QVector<DatasetColumn> m_columns;
    qint64 m_count = -1;
    std::optional<QSqlQuery> m_query;   // the gateway's streamed result
};
