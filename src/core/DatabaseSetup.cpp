/*
 * Creates, checks and records the business database for a program home. CreateBusinessDatabase
 * prepares the SQLite file or the PostgreSQL database, then builds the schema and its initial
 * content on a fresh connection. TestConnection and ReadShop open the database again to confirm
 * that it holds usable business data. WriteHomeSettings and ReadHomeSettings save the connection
 * to the home's settings database and read it back. Each function reports failure by returning
 * false, and puts the message in `error` when one is given.
 */
#include "DatabaseSetup.h"

#include "AppHome.h"
#include "MessageService.h"
#include "db/SettingsDb.h"
#include "TDM.h"
#include "Startup.h"
#include "db/ZvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DatabaseSetup {

namespace {
bool ensurePgDatabase(const ConnectionSettings &cs, QString *error)
{
    // Already there?
    {
        // The probe's error is thrown away, so a database that does not exist yet is not reported
        // as a failure.
        QString ignored;
        auto probe = Database::open(cs, &ignored);
        if (probe) return true;
    }
    // CREATE DATABASE must run from another database, so this connects with the same settings to
    // the "postgres" maintenance database.
    ConnectionSettings admin = cs;
    admin.database = QStringLiteral("postgres");
    auto db = Database::open(admin, error);
    if (!db) return false;
    try {
        // The pg_database check means a database that exists but could not be opened above is left
        // as it is. The name is quoted as an identifier because CREATE DATABASE takes no bound
        // parameter, and template0 is required because the encoding and collation may differ from
        // template1.
        if (!db->scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname=?"), {cs.database}).isValid())
            db->exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8' TEMPLATE template0")
                         .arg(Dialect::quoteIdent(cs.database)));
    } catch (const ZvError &e) {
        if (error) *error = e.message();
        return false;
    }
    return true;
}
} // namespace

bool CreateBusinessDatabase(const ConnectionSettings &cs, const schema::InitialContent &content, QString *error)
{
    // The name is checked before anything is created, so no file or database is left behind by
    // this failure.
    if (content.adminName.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("管理员姓名不能为空，请你重新输入");
        return false;
    }
    if (cs.engine == Engine::SQLite) {
        if (cs.sqlitePath.trimmed().isEmpty()) {
            if (error) *error = QStringLiteral("数据库文件名不能为空");
            return false;
        }
        // Creates the file's parent folders first. A path with no folder part resolves to the
        // current directory.
        QDir().mkpath(QFileInfo(cs.sqlitePath).absolutePath());
        if (!QFileInfo::exists(cs.sqlitePath)) {
            QFile f(cs.sqlitePath);
            // NewOnly refuses to truncate a file that already exists, and owner-only permissions
            // are set only on a file created here.
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (error) *error = QStringLiteral("不能创建数据库文件: %1").arg(cs.sqlitePath);
                return false;
            }
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    } else {
        if (cs.database.trimmed().isEmpty()) {
            if (error) *error = QStringLiteral("数据库名称不能为空");
            return false;
        }
        if (!ensurePgDatabase(cs, error)) return false;
    }
    // Opens a fresh connection for the schema work, so a PostgreSQL database created through
    // "postgres" is reached under its own name.
    auto db = Database::open(cs, error);
    if (!db) return false;
    try {
        schema::CreateAll(*db);
        schema::Initialise(*db, content);
        TZelvorin z;
        z.setConnection(db.get());
        // Runs after CreateAll and Initialise, on the same connection bound to the TZelvorin
        // object.
        z.UpkeepMailAndSmsTables();
    } catch (const ZvError &e) {
        if (error) *error = e.message();
        return false;
    }
    return true;
}

bool ReadShop(const ConnectionSettings &cs, QString *shopNo, QString *shopName)
{
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) return false;
    try {
        QSqlQuery row = db->exec(QStringLiteral("SELECT \"店铺编号\",\"店铺名称\" FROM \"系统参数\" ORDER BY \"ID\""));
        // An empty "系统参数" counts as unreadable, and the outputs are left untouched. Otherwise the
        // row with the lowest ID is used.
        if (!row.next()) return false;
        *shopNo = row.value(0).toString().trimmed();
        *shopName = row.value(1).toString().trimmed();
        return true;
    } catch (const ZvError &) {
        return false;
    }
}

bool TestConnection(const ConnectionSettings &cs, QString *error)
{
    auto db = Database::open(cs, error);
    if (!db) return false;
    try {
        // Tables are checked in this order, and only the first missing one is named in the error.
        for (const char *t : {"系统参数", "管理员档案", "操作权限", "商品档案", "会员档案"})
            if (!db->tableExists(QString::fromUtf8(t))) {
                if (error) *error = QStringLiteral("数据库中找不到数据表: %1").arg(QString::fromUtf8(t));
                return false;
            }
        // A "系统参数" table with no rows fails, because later code reads its first row.
        if (!db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"系统参数\"")).toLongLong()) {
            if (error) *error = QStringLiteral("系统参数有误,没法正常运行");
            return false;
        }
    } catch (const ZvError &e) {
        if (error) *error = e.message();
        return false;
    }
    return true;
}

bool WriteHomeSettings(const QString &home, const ConnectionSettings &cs, QString *error)
{
    if (!AppHome::EnsureFolders(home) || !AppHome::EnsureIniFile(home)) {
        if (error) *error = QStringLiteral("不能创建程序目录: %1").arg(home);
        return false;
    }
    const QString path = AppHome::SettingsPath(home);
    if (!QFileInfo::exists(path) && !SettingsDb::create(path, error)) return false;
    SettingsDb s;
    if (!s.open(path, error)) return false;
    try {
        if (cs.engine == Engine::SQLite) {
            s.write(QStringLiteral("DatabaseClass"), QStringLiteral("sqlite"));
            // The absolute path and the bare file name are kept as two separate keys.
            s.write(QStringLiteral("AccessDatabasePath"), QFileInfo(cs.sqlitePath).absoluteFilePath());
            s.write(QStringLiteral("AccessDatabaseName"), QFileInfo(cs.sqlitePath).fileName());
            s.write(QStringLiteral("NetAttribute"), QStringLiteral("1"));
        } else {
            s.write(QStringLiteral("DatabaseClass"), QStringLiteral("postgresql"));
            QString hp = cs.host;
            // The port is appended only when it is not the default. For example, host "db" with
            // port 5433 gives "db:5433", while port 0 or 5432 gives "db" alone.
            if (cs.port > 0 && cs.port != 5432)
                hp += QLatin1Char(':') + QString::number(cs.port);
            s.write(QStringLiteral("SqlServer_Ip"), hp);
            s.write(QStringLiteral("SqlServer_User"), cs.user);
            s.write(QStringLiteral("SqlServer_Pwd"), cs.password);
            s.write(QStringLiteral("SqlServer_AccessMode"), cs.peerAuth ? QStringLiteral("1") : QStringLiteral("0"));
            s.write(QStringLiteral("DatabaseName"), cs.database);
        }
        bool found = false;
        // Backup keys are written only when empty, so values the operator has already set survive
        // a rewrite.
        if (s.read(QStringLiteral("BackupPath"), &found).isEmpty())
            s.write(QStringLiteral("BackupPath"), QDir(home).absoluteFilePath(QStringLiteral("Backup")));
        if (s.read(QStringLiteral("BackupTitle"), &found).isEmpty()) s.write(QStringLiteral("BackupTitle"), QStringLiteral("zvpos"));
    } catch (const ZvError &e) {
        if (error) *error = e.message();
        return false;
    }
    return true;
}

bool ReadHomeSettings(const QString &home, ConnectionSettings *cs, QString *error)
{
    SettingsDb s;
    if (!s.open(AppHome::SettingsPath(home), error)) return false;
    // Reuse the start-up's reading, but without message boxes for missing items.
    struct Silent : MessageService {
        void error(const QString &, const QString &) override {}
        void information(const QString &, const QString &) override {}
        bool question(const QString &, const QString &) override { return false; }
    } silent;
    // Swaps in a service that shows nothing and answers no to every question, so BuildConnection
    // raises no dialogs. The previous service is put back right after the call.
    MessageService *old = SetMessageService(&silent);
    TDM dm;
    Startup st(dm, home);
    const bool ok = st.BuildConnection(s, cs);
    SetMessageService(old);
    // The message is built from the path that BuildConnection left in dm.
    if (!ok && error) *error = Startup::NetworkPathMessage(dm.AccessDatabasePath);
    return ok;
}

} // namespace DatabaseSetup
