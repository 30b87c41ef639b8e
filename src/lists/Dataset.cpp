/*
 * Provides three ways to read export rows: rows built in memory, rows a window already read, and a
 * statement streamed from the database. Each column is given a kind, which comes from the schema
 * first and otherwise from the driver's type or from the values themselves. ForList rebuilds a
 * paged list's statement from its parts, so the whole list can be read in one pass. It also adds
 * the sort and a separate count statement. open() runs the count before the stream starts, because
 * the stream occupies the connection until next() reaches the end.
 */
#include "Dataset.h"

#include "StatementText.h"
#include "TPageShow.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/ZvError.h"

#include <QMetaType>
#include <QSqlField>
#include <QSqlRecord>

bool MemoryDataset::next(QVariantList &values)
{
    if (m_pos >= m_rows.size()) return false;
    // Copies the row and advances. open() sets the position back to the first row.
    values = m_rows[m_pos++];
    return true;
}

DatasetQuery::DatasetQuery(Database &db, QString sql, QVariantList params, QString table)
    : m_db(db), m_sql(std::move(sql)), m_params(std::move(params)), m_table(Dialect::bareName(table))
{
}

bool DatasetQuery::SchemaColumnType(const QString &table, const QString &name, ColType *type)
{
    // The asked name is trimmed and compared without regard to case. The first matching column of
    // the table wins.
    const auto find = [&](const schema::Table &t) {
        for (const auto &c : t.columns)
            if (c.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                *type = c.type;
                return true;
            }
        return false;
    };
    // The named table is asked first. After that, each schema table is asked in order, so a column
    // of a joined statement takes the kind of the first table that has a column of that name.
    if (!table.isEmpty())
        if (const schema::Table *t = schema::FindTable(table); t && find(*t)) return true;
    for (const auto &t : schema::Tables())
        if (find(t)) return true;
    return false;
}

namespace {

// Money, Memo and Key never come from here, only from the schema. A byte array counts as Image, a
// kind the export never writes.
ColType typeFromDriver(const QMetaType &mt)
{
    switch (mt.id()) {
    case QMetaType::Bool: return ColType::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return ColType::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return ColType::Real;
    case QMetaType::QDate:
    case QMetaType::QDateTime: return ColType::DateTime;
    case QMetaType::QByteArray: return ColType::Image;
    default: return ColType::Text;
    }
}

} // namespace

DatasetRows::DatasetRows(const QStringList &columns, QVector<QVector<QVariant>> rows, const QString &table)
    : m_rows(std::move(rows))
{
    const QString t = Dialect::bareName(table);
    for (int i = 0; i < columns.size(); ++i) {
        DatasetColumn c;
        c.name = columns[i];
        // The schema decides when it knows the name. Otherwise the first non-null value in any row
        // decides, and a column that is null in every row stays Text.
        if (!DatasetQuery::SchemaColumnType(t, c.name, &c.type)) {
            // The first value that is not NULL tells.
            c.type = ColType::Text;
            for (const auto &row : m_rows)
                if (i < row.size() && row[i].isValid() && !row[i].isNull()) {
                    c.type = typeFromDriver(row[i].metaType());
                    break;
                }
        }
        m_columns.push_back(c);
    }
}

bool DatasetRows::next(QVariantList &values)
{
    if (m_pos >= m_rows.size()) return false;
    const QVector<QVariant> &row = m_rows[m_pos++];
    values = QVariantList(row.begin(), row.end());
    return true;
}

void DatasetQuery::describe()
{
    // The statement is wrapped as a derived table under a condition that is always false. This
    // returns no rows, only the column record, so the columns are known without reading data.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM (%1) zv_export_cols WHERE 1=0").arg(m_sql), m_params);
    setColumns(q.record());
}

std::unique_ptr<DatasetQuery> DatasetQuery::ForList(const TPageShow &pages, const QString &table,
                                                     const QString &sortColumn, bool descending,
                                                     const QStringList &withheld)
{
    if (!pages.AdoConnection) throw ZvError(QStringLiteral("数据库没有连接"));
    StatementText::Parts p;
    // With isAutoSplict the whole text is split into its clauses. Otherwise the parts the pager
    // keeps apart are used as they are.
    if (pages.isAutoSplict) {
        p = StatementText::Split(pages.AntSqlStr, pages.AntParams);
    } else {
        p.select = pages.SelectPart;
        p.from = pages.FromPart;
        p.where = pages.WherePart;
        p.order = pages.OrderPart;
        p.selectParams = pages.SelectParams;
        p.fromParams = pages.FromParams;
        p.whereParams = pages.WhereParams;
    }
    Database &db = *pages.AdoConnection;
    QString select = StatementText::QuoteBrackets(p.select.trimmed());
    const auto isWithheld = [&](const QString &name) {
        for (const QString &w : withheld)
            if (w.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // Only a bare "*" over a table the schema knows is spelled out, and only when a column was
    // dropped and others remain. In every other case the select part stays as written.
    if (p.select.trimmed() == QLatin1String("*") && schema::FindTable(Dialect::bareName(p.from.trimmed()))) {
        // Pictures are never exported, nor what the operator may not see:
        // every other column of the table.
        QStringList cols;
        bool dropped = false;
        for (const ColumnInfo &c : db.columns(Dialect::bareName(p.from.trimmed()))) {
            if (c.type == ColType::Image || isWithheld(c.name)) {
                dropped = true;
                continue;
            }
            cols << Dialect::quoteIdent(c.name);
        }
        if (dropped && !cols.isEmpty()) select = cols.join(QLatin1Char(','));
    }
    const QString from = QStringLiteral(" FROM ") + StatementText::QuoteBrackets(p.from);
    const QString where = p.where.trimmed().isEmpty()
                              ? QString()
                              : QStringLiteral(" WHERE (") + StatementText::QuoteBrackets(p.where) + QLatin1Char(')');
    QStringList order;
    QVariantList orderParams;
    // An explicit sort column replaces the statement's own order. Empty values come first
    // ascending and last descending, so reversing the sort reverses the whole list.
    if (!sortColumn.trimmed().isEmpty()) {
        order << Dialect::quoteIdent(Dialect::bareName(sortColumn))
                     + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    } else if (!p.order.trimmed().isEmpty()) {
        order << StatementText::QuoteBrackets(p.order);
        orderParams = p.orderParams;
    }
    // The key always ends the order, so rows with equal sort values still come in a fixed order
    // from pass to pass.
    order << StatementText::QuoteColumn(pages.MainID);
    // The parameters are joined in the order their clauses appear in the text: select, from,
    // where, order.
    auto d = std::make_unique<DatasetQuery>(
        db, QStringLiteral("SELECT ") + select + from + where + QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(',')),
        p.selectParams + p.fromParams + p.whereParams + orderParams, table);
    // The count leaves out the select and order parts, and so their parameters. Example: with two
    // placeholders in the where clause and none in the from clause, the count receives just those
    // two values.
    d->setCountStatement(QStringLiteral("SELECT COUNT(*)") + from + where, p.fromParams + p.whereParams);
    return d;
}

void DatasetQuery::open()
{
    // The count first: the stream below holds the connection until its end.
    if (!m_countSql.isEmpty())
        m_count = m_db.scalar(m_countSql, m_countParams).toLongLong();
    else
        m_count = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) zv_export_rows").arg(m_sql), m_params).toLongLong();
    // From here the stream occupies the connection until next() reaches the end.
    m_query.emplace(m_db.stream(m_sql, m_params));
    setColumns(m_query->record());
}

void DatasetQuery::setColumns(const QSqlRecord &rec)
{
    m_columns.clear();
    for (int i = 0; i < rec.count(); ++i) {
        DatasetColumn c;
        c.name = rec.fieldName(i);
        // The kind from the schema wins over the one the driver reports.
        if (!SchemaColumnType(m_table, c.name, &c.type)) c.type = typeFromDriver(rec.field(i).metaType());
        m_columns.push_back(c);
    }
}


bool DatasetQuery::next(QVariantList &values)
{
    // At the end, or when the query is no longer active, finish() releases the result. This frees
    // the connection that open() occupied.
    if (!m_query || !m_query->isActive() || !m_query->next()) {
        if (m_query) m_query->finish();
        return false;
    }
    const int n = int(m_columns.size());
    // Each row has exactly one value per column, in column order.
    values.resize(n);
    for (int i = 0; i < n; ++i) values[i] = m_query->value(i);
    return true;
}
