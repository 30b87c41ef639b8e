/*
 * Keeps the settings in a small SQLite file, one "system" table of item/value rows. create builds
 * the file with a row for every name from Items(). open checks the file through openFile and keeps
 * the connection in m_db, which read, write and all then use. isDamaged runs the same openFile
 * checks, which tell a damaged file (not a database, no "system" table, a failed integrity check,
 * unreadable rows) from one that merely could not be opened. setAside renames a damaged file and
 * its side files so that create can start again.
 */
#include "db/SettingsDb.h"

#include "db/Database.h"
#include "db/ZvError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSqlQuery>

// Defined here rather than in the header because the header only forward-declares Database, and
// destroying the unique_ptr needs the complete type.
SettingsDb::~SettingsDb() = default;

const QStringList &SettingsDb::Items()
{
    // A function-local static, built once on the first call. create inserts the rows in this
    // order, so all() on a new file lists them in this order too.
    static const QStringList items{
        QStringLiteral("DatabaseClass"), QStringLiteral("SqlServer_Ip"), QStringLiteral("SqlServer_User"),
        QStringLiteral("SqlServer_Pwd"), QStringLiteral("AccessDatabasePath"), QStringLiteral("NetAttribute"),
        QStringLiteral("BackupTitle"), QStringLiteral("BackupPath"), QStringLiteral("SqlServer_AccessMode"),
        QStringLiteral("DatabaseName"), QStringLiteral("AccessDatabaseName"), QStringLiteral("databasepwd")};
    return items;
}

bool SettingsDb::create(const QString &path, QString *error)
{
    // The result is ignored: a folder that cannot be made shows up as the open failure just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile f(path);
        // NewOnly makes the open fail when the file already exists, so create never overwrites an
        // existing settings file.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (error) *error = QStringLiteral("不能创建设置数据库: %1").arg(path);
            return false;
        }
        // The permissions are set while the file is still empty, before any value is written; the
        // result is not checked.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    ConnectionSettings cs;
    cs.engine = Engine::SQLite;
    cs.sqlitePath = path;
    // No write-ahead log, so the only file left behind is the settings file itself.
    cs.walJournal = false;
    auto db = Database::open(cs, error);
    // A file left half made (a full disk) would be taken for a damaged one.
    if (!db) {
        // Removing the file also lets a later create succeed, since NewOnly refuses a file that
        // exists.
        QFile::remove(path);
        return false;
    }
    try {
        // The table and all its rows are committed together; commit is reached only when every
        // statement succeeded.
        Transaction tx(*db);
        db->exec(QStringLiteral("CREATE TABLE \"system\" (\"Item\" VARCHAR(100) PRIMARY KEY, \"Value\" VARCHAR(255))"));
        for (const QString &item : Items())
            db->exec(QStringLiteral("INSERT INTO \"system\" (\"Item\",\"Value\") VALUES (?,?)"), {item, QString()});
        tx.commit();
    } catch (const ZvError &e) {
        if (error) *error = e.message();
        // The connection is closed before the file is deleted, so no open handle is left on it.
        db.reset();
        QFile::remove(path);
        return false;
    }
    return true;
}

namespace {
// Builds the user's message with the path in native separators, then appends the detail from its
// marker onward. For example, a detail reading "详细信息：no table "system"" adds a new line with that
// text. A detail without the marker adds nothing.
QString damagedMessage(const QString &path, const QString &detail)
{
    QString m = QStringLiteral("设置数据库“%1”已经损坏，不能读取：请打开数据库配置窗口重新设置（损坏的文件会改名保存在原处）。")
                    .arg(QDir::toNativeSeparators(path));
    // The driver's own words, after the gateway's sentence.
    const qsizetype at = detail.indexOf(QStringLiteral("详细信息："));
    if (at >= 0) m += QLatin1Char('\n') + detail.mid(at);
    return m;
}

// Returns the open connection, or nullptr with *damaged telling whether the file is damaged. Both
// callers pass non-null pointers.
std::unique_ptr<Database> openFile(const QString &path, bool readOnly, QString *detail, bool *damaged)
{
    *damaged = false;
    ConnectionSettings cs;
    cs.engine = Engine::SQLite;
    cs.sqlitePath = path;
    cs.readOnly = readOnly;
    cs.walJournal = false;   // a tiny file written seldom: no side files
    auto db = Database::open(cs, detail);
    if (!db) {
        // A locked or unreadable file is not a damaged one.
        for (const char *w : {"not a database", "malformed", "corrupt", "encrypted"})
            if (detail && detail->contains(QLatin1String(w), Qt::CaseInsensitive)) *damaged = true;
        // With *damaged still false, open passes the driver's detail through unchanged.
        return nullptr;
    }
    try {
        // A valid SQLite file without the settings table is still counted as damaged.
        if (!db->tableExists(QStringLiteral("system"))) {
            *damaged = true;
            if (detail) *detail = QStringLiteral("详细信息：no table \"system\"");
            return nullptr;
        }
        // Garbage past the file's header leaves the table list readable and
        // the items not: the whole file is checked (a few pages, nothing to
        // wait for), and a file that fails the check is a damaged one.
        QStringList problems;
        // SQLite's integrity_check gives the single row "ok" for a sound file, otherwise one row
        // per problem found.
        QSqlQuery check = db->exec(QStringLiteral("PRAGMA integrity_check"));
        while (check.next()) problems << check.value(0).toString();
        // The whole list is compared, so no rows at all also counts as damaged.
        if (problems != QStringList{QStringLiteral("ok")}) {
            *damaged = true;
            // Only the first five problems are kept, so a badly broken file does not flood the
            // message box.
            if (detail) *detail = QStringLiteral("详细信息：") + problems.mid(0, 5).join(QLatin1Char('\n'));
            return nullptr;
        }
        // Every item must be readable too (integrity_check does not read
        // the values of a table without indexes on them).
        QSqlQuery items = db->exec(QStringLiteral("SELECT \"Item\", \"Value\" FROM \"system\""));
        while (items.next()) {
            // The values are fetched and discarded; fetching them is what exposes rows that cannot
            // be read.
            items.value(0);
            items.value(1);
        }
        // A query error is turned into a ZvError so that the catch below marks the file as
        // damaged.
        if (items.lastError().isValid()) throw ZvError(items.lastError().text());
    } catch (const ZvError &e) {
        *damaged = true;
        if (detail) *detail = QStringLiteral("详细信息：") + e.message();
        return nullptr;
    }
    // The caller takes ownership of the checked connection.
    return db;
}
} // namespace

bool SettingsDb::open(const QString &path, QString *error, bool readOnly)
{
    // A failed open leaves no connection behind, so isOpen() becomes false even if an earlier open
    // had succeeded.
    m_db.reset();
    // A missing file gets its own message and is never reported as damaged.
    if (!QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("设置数据库不存在: %1").arg(path);
        return false;
    }
    QString detail;
    bool damaged = false;
    m_db = openFile(path, readOnly, &detail, &damaged);
    // A damaged file gets the full message with its advice; any other failure gets the driver's
    // text as it is.
    if (!m_db && error) *error = damaged ? damagedMessage(path, detail) : detail;
    return m_db != nullptr;
}

bool SettingsDb::isDamaged(const QString &path)
{
    // A missing path or a directory is not damaged: only an existing regular file can be.
    if (!QFileInfo(path).isFile()) return false;
    QString detail;
    bool damaged = false;
    // It opens read-only, so the check writes nothing, and the connection is closed when the call
    // returns.
    const auto db = openFile(path, true, &detail, &damaged);
    return !db && damaged;
}

bool SettingsDb::setAside(const QString &path, QString *movedTo, QString *error)
{
    // The local time is written to the second, so each set-aside gets its own name.
    const QString target = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // QFile::rename does not replace an existing target; if a file of that name is already there,
    // the call fails with this message.
    if (!QFile::rename(path, target)) {
        if (error) *error = QStringLiteral("不能把损坏的设置数据库改名为“%1”，请检查文件夹的写权限").arg(target);
        return false;
    }
    // Side files of the damaged file go with it.
    for (const char *side : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(path + QLatin1String(side))) QFile::rename(path + QLatin1String(side), target + QLatin1String(side));
    // The side-file renames are not checked: only the main rename decides success.
    if (movedTo) *movedTo = target;
    return true;
}

// Both the item and the value are trimmed. *found stays false when no file is open, when the row
// is missing, or when the query throws.
QString SettingsDb::read(const QString &item, bool *found) const
{
    if (found) *found = false;
    if (!m_db) return QString();
    try {
        // The trimmed key matches the trimmed key that write stores.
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
    // Unlike read, write throws rather than returning quietly when no file is open.
    if (!m_db) throw ZvError(QStringLiteral("设置数据库没有打开"));
    // The update and the insert that may follow sit in one transaction, so a throw between them
    // commits neither.
    Transaction tx(*m_db);
    QSqlQuery q = m_db->exec(QStringLiteral("UPDATE \"system\" SET \"Value\"=? WHERE \"Item\"=?"),
                             {value.trimmed(), item.trimmed()});
    // Zero rows (no such item) and -1 (a count the driver cannot give) both lead to the insert.
    if (q.numRowsAffected() <= 0)
        m_db->exec(QStringLiteral("INSERT INTO \"system\" (\"Item\",\"Value\") VALUES (?,?)"), {item.trimmed(), value.trimmed()});
    tx.commit();
}

// The values are returned untrimmed, unlike read, and errors from the query are not caught here.
QList<QPair<QString, QString>> SettingsDb::all() const
{
    QList<QPair<QString, QString>> r;
    if (!m_db) return r;
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT \"Item\",\"Value\" FROM \"system\" ORDER BY rowid"));
    while (q.next()) r.append({q.value(0).toString(), q.value(1).toString()});
    return r;
}
