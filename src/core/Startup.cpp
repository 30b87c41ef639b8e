/*
 * Brings the program from its home folder to an open business database. ConnectDatabase points the
 * INI object at the home folder and reads its defines. It then opens the settings store and turns
 * its items into connection settings, opens the database, adds missing indexes and loads the
 * parameters. Its Outcome tells the caller to continue, open the configuration or end. After a
 * login, AfterLogin refreshes member expiry and may start the once-a-day database check. The
 * caption and status texts are read from the TDM.
 */
#include "Startup.h"

#include "AppHome.h"
#include "db/DbMaintenance.h"
#include "db/Schema.h"
#include "db/SearchIndex.h"
#include "MessageService.h"
#include "db/SettingsDb.h"
#include "TDM.h"
#include "db/ZvError.h"

#include <QCoreApplication>
#include <QFileInfo>

Startup::Startup(TDM &dm, const QString &home) : m_dm(dm), m_home(home)
{
    // The trailing slash lets paths such as m_home + "Database/" be joined directly.
    if (!m_home.endsWith(QLatin1Char('/'))) m_home += QLatin1Char('/');
}

bool Startup::HasSettings() const { return QFileInfo::exists(AppHome::SettingsPath(m_home)); }

// A missing item is reported, but reading goes on with whatever read returned for it. The values
// are copied into dm's fields before the engine is chosen.
bool Startup::BuildConnection(SettingsDb &settings, ConnectionSettings *out)
{
    QHash<QString, QString> v;
    for (const QString &item : SettingsDb::Items()) {
        bool found = false;
        v[item] = settings.read(item, &found);
        if (!found) Messages().error(ItemMissingMessage());
    }
    m_dm.AccessDatabasePath = v.value(QStringLiteral("AccessDatabasePath"));
    m_dm.AccessDatabaseName = v.value(QStringLiteral("AccessDatabaseName"));
    m_dm.DatabaseName = v.value(QStringLiteral("DatabaseName"));
    m_dm.databasepwd = v.value(QStringLiteral("databasepwd"));
    m_dm.BackupPath = v.value(QStringLiteral("BackupPath"));
    m_dm.BackupTitle = v.value(QStringLiteral("BackupTitle"));

    const QString cls = v.value(QStringLiteral("DatabaseClass")).toLower();
    ConnectionSettings cs;
    // Matching is case-insensitive, so "MS Access" or "SQLite" both select SQLite. Any other class
    // selects PostgreSQL.
    if (cls.contains(QLatin1String("access")) || cls.contains(QLatin1String("sqlite"))) {
        cs.engine = Engine::SQLite;
        QString path = m_dm.AccessDatabasePath.trimmed();
        // When NetAttribute is "3", a missing database file ends the start with a message instead
        // of trying the local fallback.
        const bool network = v.value(QStringLiteral("NetAttribute")).trimmed() == QLatin1String("3");
        if (!QFileInfo::exists(path)) {
            if (network) {
                Messages().error(NetworkPathMessage(path));
                return false;
            }
            // The fallback is Database/<AccessDatabaseName> under the home folder. When it exists
            // it is saved back to the settings, so the next start opens it directly. A failed save
            // only means the same fallback is taken next time.
            path = m_home + QStringLiteral("Database/") + m_dm.AccessDatabaseName.trimmed();
            if (!m_dm.AccessDatabaseName.trimmed().isEmpty() && QFileInfo::exists(path)) {
                try {
                    settings.write(QStringLiteral("AccessDatabasePath"), path);
                } catch (const ZvError &) {
                    // The next start falls back again; nothing is lost.
                }
                m_dm.AccessDatabasePath = path;
            }
        }
        cs.sqlitePath = path;
    } else {
        cs.engine = Engine::PostgreSQL;
        cs.setHostAndPort(v.value(QStringLiteral("SqlServer_Ip")));
        cs.user = v.value(QStringLiteral("SqlServer_User"));
        cs.password = v.value(QStringLiteral("SqlServer_Pwd"));
        cs.database = m_dm.DatabaseName.trimmed();
        // When SqlServer_AccessMode is "1", peer authentication is used and the stored password is
        // dropped.
        cs.peerAuth = v.value(QStringLiteral("SqlServer_AccessMode")).trimmed() == QLatin1String("1");
        if (cs.peerAuth) cs.password.clear();
    }
    *out = cs;
    return true;
}

Startup::Outcome Startup::ConnectDatabase()
{
    TZelvorin &z = m_dm.Zelvorin1;
    z.setAppPath(m_home);
    z.setIniFilePath(AppHome::IniPath(m_home));
    try {
        // Unreadable INI defines end the program, before any settings or database are opened.
        z.GetDefineIniValues();
    } catch (const ZvError &e) {
        Messages().error(e.message());
        return Outcome::EndProgram;
    }

    SettingsDb settings;
    QString error;
    if (!settings.open(AppHome::SettingsPath(m_home), &error)) {
        // What is wrong in the system's words, the driver's after them.
        Messages().information(error);
        return Outcome::OpenConfiguration;
    }
    ConnectionSettings cs;
    if (!BuildConnection(settings, &cs)) return Outcome::EndProgram;

    // The old connection is released first, so if the open fails dm is left without one rather
    // than with the previous one.
    m_dm.setConnection(nullptr);
    auto db = Database::open(cs, &error);
    if (!db) {
        Messages().information(error + QLatin1Char('\n') + ConfigureNextMessage());
        return Outcome::OpenConfiguration;
    }
    m_dm.setConnection(std::move(db));
    try {
        // A database made before the goods search index existed gets it
        // once; without it the look-up still finds the same rows, slowly.
        SearchIndex::EnsureIndex(m_dm.db());
    } catch (const ZvError &) {
    }
    try {
        // Indexes added since the database was made (the goods totals'
        // covering indexes): built once; without them lists are slower.
        schema::EnsureIndexes(m_dm.db());
    } catch (const ZvError &) {
    }

    // Missing or unreadable parameters end the program; the index steps above may fail without
    // stopping the start.
    try {
        m_dm.LoadParameters();
    } catch (const ZvError &) {
        Messages().error(QStringLiteral("系统参数有误,没法正常运行"));
        return Outcome::EndProgram;
    }
    return Outcome::Continue;
}

QString Startup::Caption() const { return m_dm.ShopName; }

// Returns empty unless the INI key ZELVORIN/IMAGE names an existing file. Read errors count as no
// picture.
QString Startup::BackgroundPicture() const
{
    try {
        const QString p = m_dm.Zelvorin1.IniReadString(QStringLiteral("ZELVORIN"), QStringLiteral("IMAGE")).trimmed();
        if (!p.isEmpty() && QFileInfo(p).isFile()) return p;
    } catch (const ZvError &) {
    }
    return QString();
}

QString Startup::OperatorStatusText() const { return QStringLiteral("当前管理员：") + m_dm.OperatorName; }

QString Startup::DateStatusText(const QDate &today) const
{
    return QStringLiteral("当前日期：") + today.toString(QStringLiteral("yyyy-MM-dd"));
}

void Startup::AfterLogin()
{
    m_dm.RefreshMemberExpiry();
    StartDailyCheck();
}

// The date is written before the check starts, so a slow or failing check is not repeated the same
// day. An INI read or write error skips the check entirely. The callback keeps its own copy of the
// settings, so the message names the database that was checked, and only a damaged result is
// reported.
void Startup::StartDailyCheck(const QDate &today)
{
    if (!m_dm.isConnected()) return;
    // Once a day per workstation, in the background and bounded in time: a
    // damaged database is named with the way back before more is written to it.
    TZelvorin &z = m_dm.Zelvorin1;
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    try {
        if (z.IniReadString(QStringLiteral("ZELVORIN"), QStringLiteral("CHECKDATE")).trimmed() == day) return;
        z.IniWriteString(QStringLiteral("ZELVORIN"), QStringLiteral("CHECKDATE"), day);
    } catch (const ZvError &) {
        return;
    }
    const ConnectionSettings cs = m_dm.db().settings();
    dbmaint::StartBackgroundCheck(cs, QuickCheckTimeLimitMs(), QCoreApplication::instance(), [cs](const dbmaint::CheckResult &r) {
        if (r.damaged()) Messages().error(dbmaint::DamagedMessage(cs, r.detail));
    });
}
