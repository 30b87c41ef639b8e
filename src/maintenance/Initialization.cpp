/*
 * Lists the tables that data initialisation may empty and empties them. InitializableTables
 * filters the database's tables against the caller's exclusions plus a fixed list, and
 * InitializeTables deletes their rows in one transaction. Where DefaultTableConditions gives a
 * table a condition, only the rows it selects are deleted. Afterwards each table's key numbering
 * is restarted and the goods search index is dropped and rebuilt.
 */
#include "maintenance/Initialization.h"

#include "core/LogChain.h"
#include "db/Database.h"
#include "db/SearchIndex.h"
#include "framework/TZelvorin.h"

namespace maintenance {

// Offered to the main window as the caller's exclusions; FixedExcludedTables is added to them in
// any case.
QStringList DefaultExcludedTables()
{
    return QStringLiteral("LOCK,管理员档案,操作权限,系统参数,店面信息,收件邮箱,收款机,数据导入导出").split(QLatin1Char(','));
}

QStringList FixedExcludedTables()
{
    return QStringLiteral("LOCK,ZV_TABLETEMP_FORMULAANDPARAM,数据表导出模板,管理员,操作权限,操作权限_基本项目,操作权限_权限信息,"
                          "管理员权限范围,系统参数,邮件参数,短信参数,数据字典,字典类型,数据指令,数据表信息,数据表项目,数据表查询,"
                          "数据表打印模板,数据表提醒,数据表统计分析")
        .split(QLatin1Char(','));
}

// Each fragment selects the rows to delete, with "?" bound to the listed value; rows whose name is
// NULL are deleted as well.
QHash<QString, SqlFragment> DefaultTableConditions()
{
    // The walk-in member and its type stay.
    QHash<QString, SqlFragment> c;
    c.insert(QStringLiteral("会员档案"), SqlFragment(QStringLiteral("\"姓名\" IS NULL OR \"姓名\"<>?"), {QStringLiteral("无卡会员")}));
    c.insert(QStringLiteral("会员类型"),
             SqlFragment(QStringLiteral("\"类型名称\" IS NULL OR \"类型名称\"<>?"), {QStringLiteral("无卡会员")}));
    return c;
}

QStringList InitializableTables(Database &db, const QStringList &excluded)
{
    QStringList skip = excluded + FixedExcludedTables();
    // Both sides are trimmed and lowercased, so "Lock " in the exclusions still hides a table
    // named "LOCK".
    for (QString &s : skip) s = s.trimmed().toLower();
    QStringList r;
    for (const QString &t : db.tables()) {
        const QString l = t.toLower();
        // The system's own objects: search index, kept totals.
        if (l.startsWith(QLatin1String("zv_")) || l.startsWith(QLatin1String("sqlite_"))) continue;
        if (skip.contains(l)) continue;
        r << t;
    }
    return r;
}

void InitializeTables(Database &db, TZelvorin &z, const QStringList &tables, const QHash<QString, SqlFragment> &conditions,
                      const std::function<void(int, int)> &progress)
{
    const int total = int(tables.size());
    {
        // Commit comes only after every table; an exception from any DELETE skips it, so no table
        // is emptied.
        Transaction t(db);
        int done = 0;
        for (const QString &table : tables) {
            const QString q = Dialect::quoteIdent(table);
            const auto it = conditions.constFind(table);
            // The log's chains are told which of their rows go.
            if (table == QStringLiteral("操作日志"))
                LogChain::NoteRemoval(db, it != conditions.constEnd() && !it->isEmpty() ? it->sql : QStringLiteral("1=1"),
                                      it != conditions.constEnd() ? it->params : QVariantList());
            if (it != conditions.constEnd() && !it->isEmpty())
                db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(q, it->sql), it->params);
            else
                db.exec(QStringLiteral("DELETE FROM %1").arg(q));
            // One step is kept back for the index rebuild: with 3 tables this reports 1/4, 2/4,
            // 3/4, and 4/4 only after the rebuild.
            if (progress) progress(++done, total + 1);
        }
        t.commit();
    }
    // Numbering restarts above the largest key still in each table.
    for (const QString &table : tables) z.ResetIdentity(table, QStringLiteral("ID"));
    // Made again from the goods rows, never carried over.
    SearchIndex::DropIndex(db);
    SearchIndex::RebuildIndex(db);
    if (progress) progress(total + 1, total + 1);
}

} // namespace maintenance
