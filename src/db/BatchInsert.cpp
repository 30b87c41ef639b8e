/*
 * Inserts rows in batches, each a multi-row INSERT with one placeholder per value. The constructor
 * caps rows per statement and prepares the full-size statement once. add buffers converted values
 * and runs that statement each time a batch fills. finish runs a smaller statement for the rest,
 * so it must follow the last add. Failures throw ZvError.
 */
#include "db/BatchInsert.h"
#include "db/ZvError.h"

#include <QSqlError>

#include <algorithm>

BatchInsert::BatchInsert(Database &db, const QString &table, const QStringList &columns, int rowsPerStatement)
    // Both engines limit the bound values of one statement (SQLite 32766).
    : m_db(db), m_table(table), m_columns(columns),
      m_rows(std::max(1, std::min(rowsPerStatement, 30000 / int(std::max<qsizetype>(1, columns.size())))))
{
    if (columns.isEmpty()) throw ZvError(QStringLiteral("%1: 没有要插入的列").arg(table));
    m_full = prepare(m_rows);
}

void BatchInsert::add(const QVariantList &row)
{
    if (row.size() != m_columns.size())
        throw ZvError(QStringLiteral("%1: 插入的值与列数不符").arg(m_table));
    for (const QVariant &v : row) m_pending << m_db.bindValue(v);
    // Because add only appends whole rows, the buffer holds exactly m_rows × columns values when a
    // batch is full.
    if (m_pending.size() == m_rows * m_columns.size()) {
        run(m_full, m_pending);
        m_pending.clear();
    }
    // Counts every accepted row, including those still waiting in the buffer.
    ++m_count;
}

void BatchInsert::finish()
{
    if (m_pending.isEmpty()) return;
    // Example: with 2500 rows per batch, 6001 added rows leave 1001 for this statement.
    QSqlQuery tail = prepare(int(m_pending.size() / m_columns.size()));
    run(tail, m_pending);
    m_pending.clear();
}

QSqlQuery BatchInsert::prepare(int rows)
{
    QStringList cols;
    for (const QString &c : m_columns) cols << Dialect::quoteIdent(c);
    // One row's placeholder group, such as (?,?,?) for three columns.
    const QString one = QLatin1Char('(') + QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(Dialect::quoteIdent(m_table), cols.join(QLatin1Char(',')));
    sql.reserve(sql.size() + rows * (one.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r) sql += QLatin1Char(',');
        sql += one;
    }
    QSqlQuery q(m_db.m_db);
    if (!q.prepare(sql)) throw ZvError(QStringLiteral("%1: %2").arg(m_table, q.lastError().text()));
    return q;
}

void BatchInsert::run(QSqlQuery &q, const QVariantList &values)
{
    // Values bind by position in row order, matching the placeholder groups left to right.
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) throw ZvError(QStringLiteral("%1: %2").arg(m_table, q.lastError().text()));
}
