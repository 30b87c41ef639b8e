#include "db/SettingsDb.h"

#include "db/Database.h"
#include "db/ZvError.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSqlQuery>

SettingsDb::~SettingsDb() = default;

const QStringList &SettingsDb::Items()
{
    static const QStringList items{
        QStringLiteral("DatabaseClass"), QStringLiteral("SqlServer_Ip"), QStringLiteral("SqlServer_User"),
        QStringLiteral("SqlServer_Pwd"), QStringLiteral("AccessDatabasePath"), QStringLiteral("NetAttribute"),
        QStringLiteral("BackupTitle"), QStringLiteral("BackupPath"), QStringLiteral("SqlServer_AccessMode"),
        QStringLiteral("DatabaseName"), QStringLiteral("AccessDatabaseName"), QStringLiteral("databasepwd")};
    return items;
}

bool SettingsDb::create(const QString &path, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (error) *error = QStringLiteral("不能创建设置数据库: %1").arg(path);
            return false;
        }
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    ConnectionSettings cs;
    cs.engine = Engine::SQLite;
    cs.sqlitePath = path;
    auto db = Database::open(cs, error);
    if (!db) return false;
    try {
        Transaction tx(*db);
        db->exec(QStringLiteral("CREATE TABLE \"system\" (\"Item\" VARCHAR(100) PRIMARY KEY, \"Value\" VARCHAR(255))"));
        for (const QString &item : Items())
            db->exec(QStringLiteral("INSERT INTO \"system\" (\"Item\",\"Value\") VALUES (?,?)"), {item, QString()});
        tx.commit();
    } catch (const ZvError &e) {
        if (error) *error = e.message();
        return false;
    }
    return true;
}

bool SettingsDb::open(const QString &path, QString *error)
{
    m_db.reset();
    if (!QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("设置数据库不存在: %1").arg(path);
        return false;
    }
    ConnectionSettings cs;
    cs.engine = Engine::SQLite;
    cs.sqlitePath = path;
    m_db = Database::open(cs, error);
    if (m_db && !m_db->tableExists(QStringLiteral("system"))) {
        if (error) *error = QStringLiteral("设置数据库格式不对: %1").arg(path);
        m_db.reset();
    }
    return m_db != nullptr;
}

QString SettingsDb::read(const QString &item, bool *found) const
{
    if (found) *found = false;
    if (!m_db) return QString();
    try {
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT \"Value\" FROM \"system\" WHERE \"Item\"=?"), {item.trimmed()});
        if (!q.next()) return QString();
        if (found) *found = true;
        return q.value(0).toString().trimmed();
    } catch (const ZvError &) {
        return QString();
    }
}

void SettingsDb::write(const QString &item, const QString &value)
{
    if (!m_db) throw ZvError(QStringLiteral("设置数据库没有打开"));
    Transaction tx(*m_db);
    QSqlQuery q = m_db->exec(QStringLiteral("UPDATE \"system\" SET \"Value\"=? WHERE \"Item\"=?"),
                             {value.trimmed(), item.trimmed()});
    if (q.numRowsAffected() <= 0)
        m_db->exec(QStringLiteral("INSERT INTO \"system\" (\"Item\",\"Value\") VALUES (?,?)"), {item.trimmed(), value.trimmed()});
    tx.commit();
}

QList<QPair<QString, QString>> SettingsDb::all() const
{
    QList<QPair<QString, QString>> r;
    if (!m_db) return r;
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT \"Item\",\"Value\" FROM \"system\" ORDER BY rowid"));
    while (q.next()) r.append({q.value(0).toString(), q.value(1).toString()});
    return r;
}
