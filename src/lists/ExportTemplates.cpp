/*
 * Keeps named column lists for each list's export in one table, created from the schema definition
 * on first use. Every public method calls EnsureTable first, so the table exists before any query;
 * Save replaces a template by deleting and inserting inside one transaction.
 */
#include "ExportTemplates.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "db/ZvError.h"

namespace {
const QString kTable = QStringLiteral("数据表导出模板");
}

void ExportTemplates::EnsureTable()
{
    // Nothing to do when the table is already there, so later calls cost one catalogue check.
    if (m_db.tableExists(kTable)) return;
    const schema::Table *t = schema::FindTable(kTable);
    // The table can only be created from its schema definition; without one this raises ZvError
    // and nothing is created.
    if (!t) throw ZvError(QStringLiteral("数据表 [ %1 ] 并不存在").arg(kTable));
    Transaction tx(m_db);
    for (const QString &sql : schema::CreateStatements(*t, m_db.dialect())) m_db.exec(sql);
    tx.commit();
    // Clears the cached catalogue so that later tableExists and column lookups see the new table.
    m_db.invalidateCatalogue();
}

QStringList ExportTemplates::Names(const QString &listName)
{
    EnsureTable();
    QStringList r;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT \"导出模板名称\" FROM \"数据表导出模板\" WHERE \"数据表名称\"=? "
                                           "ORDER BY \"导出模板名称\""),
                            {listName});
    while (q.next()) r << q.value(0).toString();
    return r;
}

bool ExportTemplates::Load(const QString &listName, const QString &templateName, QStringList *columns)
{
    EnsureTable();
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT \"模板项目信息\" FROM \"数据表导出模板\" WHERE \"数据表名称\"=? "
                                           "AND \"导出模板名称\"=? ORDER BY \"ID\" DESC"),
                            {listName, templateName});
    // Newest row first, so if a pair ever had several rows the latest is read; columns is left
    // untouched when there is none.
    if (!q.next()) return false;
    columns->clear();
    // Entries are trimmed and blank ones dropped, so "a, ,b," loads as a and b.
    for (const QString &c : q.value(0).toString().split(QLatin1Char(',')))
        if (!c.trimmed().isEmpty()) *columns << c.trimmed();
    return true;
}

void ExportTemplates::Save(const QString &listName, const QString &table, const QString &templateName,
                           const QStringList &columns)
{
    EnsureTable();
    Transaction tx(m_db);
    // Delete and insert share one transaction: a failed insert leaves the old template in place.
    m_db.exec(QStringLiteral("DELETE FROM \"数据表导出模板\" WHERE \"数据表名称\"=? AND \"导出模板名称\"=?"),
              {listName, templateName});
    m_db.exec(QStringLiteral("INSERT INTO \"数据表导出模板\" (\"数据表编号\",\"数据表名称\",\"对应表\",\"导出模板名称\","
                             "\"更新时间\",\"模板项目信息\") VALUES (?,?,?,?,?,?)"),
              {QStringLiteral(""), listName, table, templateName, Database::sqlDateTime(QDateTime::currentDateTime()),
               columns.join(QLatin1Char(','))});
    tx.commit();
}

void ExportTemplates::Remove(const QString &listName, const QString &templateName)
{
    EnsureTable();
    m_db.exec(QStringLiteral("DELETE FROM \"数据表导出模板\" WHERE \"数据表名称\"=? AND \"导出模板名称\"=?"),
              {listName, templateName});
}
