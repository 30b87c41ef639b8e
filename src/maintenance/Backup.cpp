/*
 * Backs up and restores the business database, either a SQLite file or a PostgreSQL database
 * driven through the pg_dump and pg_restore programs. BackupDatabase writes into a ".part" file
 * beside the target, checks it whole, and only then renames it over the target. RestoreDatabase
 * runs VerifyBackupFile, builds the restored data in a staging file or database, and rebuilds the
 * goods search objects there. It then keeps the current data under a new name and swaps the
 * staging copy in, once the caller's releaseLive callback agrees. Progress goes to an optional
 * callback as a value, a maximum and a step text.
 */
#include "maintenance/Backup.h"

#include "db/DbMaintenance.h"
#include "db/SearchIndex.h"
#include "db/ZvError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

namespace maintenance {

namespace {

// Tables every business database of this system has.
const QStringList &OwnTables()
{
    // A file counts as a backup of this system only if each of these tables is in it.
    // verifyPgArchive and VerifyBackupFile check this, and restorePg checks it again on the
    // restored database.
    static const QStringList t{QStringLiteral("商品档案"), QStringLiteral("会员档案"), QStringLiteral("系统参数"),
                               QStringLiteral("操作权限"), QStringLiteral("管理员档案")};
    return t;
}

// Fourteen digits of local time, used in the names of the safety copies of live data.
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")); }

void report(const Progress &p, int value, int maximum, const QString &step)
{
    // An empty callback is ignored, so any caller may pass none.
    if (p) p(value, maximum, step);
}

void removeSqliteFiles(const QString &path)
{
    // Removes a SQLite file together with its write-ahead log, shared-memory and journal side
    // files. The result of each removal is ignored, so absent files do no harm.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
}

// --- PostgreSQL client programs -------------------------------------------------

// The program of the server's major version when installed (pg_dump must be
// at least as new as the server), else the one on the search path.
QString pgProgram(const QString &name, int serverMajor)
{
    if (serverMajor > 0) {
        const QString p = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(serverMajor).arg(name);
        if (QFileInfo(p).isExecutable()) return p;
    }
    return name;
}

int serverMajor(Database &db)
{
    try {
        // server_version_num is the major version times 10000, so 160002 gives 16. Any error gives
        // 0, and pgProgram then uses the bare program name.
        return db.scalar(QStringLiteral("SHOW server_version_num")).toInt() / 10000;
    } catch (const ZvError &) {
        return 0;
    }
}

// A password file line: ':' and '\' escaped.
QString pgpassField(QString s)
{
    // Backslashes are doubled first, so the backslash put before each colon is not doubled in
    // turn. Example: the user "a:b" becomes "a\:b".
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return s;
}

// Runs one PostgreSQL client program with the connection settings in its environment and a private
// password file, so no password appears on the command line.
class PgTool {
public:
    PgTool(const ConnectionSettings &cs, int major) : m_cs(cs), m_major(major) {}

    // Runs the program against `database`; each line it writes to standard
    // error goes to onLine. False with its messages in *error.
    bool run(const QString &name, const QStringList &args, const QString &database,
             const std::function<void(const QString &)> &onLine, QString *error, QByteArray *stdoutData = nullptr)
    {
        // The temporary folder that holds the password file is removed when run returns.
        QTemporaryDir dir;
        if (!dir.isValid()) {
            *error = QStringLiteral("不能建立临时文件夹");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Variables that could point the program at another server, service or password are
        // removed from the inherited environment.
        for (const char *v : {"PGPASSWORD", "PGSERVICE", "PGSERVICEFILE", "PGOPTIONS", "PGHOSTADDR"}) env.remove(QLatin1String(v));
        // PGHOST is set for a socket folder, or for any host when peer authentication is off. With
        // peer authentication and a network host it is removed, so the program connects through
        // the default local socket.
        if (!m_cs.host.isEmpty() && !(m_cs.peerAuth && !m_cs.host.startsWith(QLatin1Char('/'))))
            env.insert(QStringLiteral("PGHOST"), m_cs.host);
        else
            env.remove(QStringLiteral("PGHOST"));
        if (m_cs.port > 0) env.insert(QStringLiteral("PGPORT"), QString::number(m_cs.port));
        if (!m_cs.user.isEmpty()) env.insert(QStringLiteral("PGUSER"), m_cs.user);
        env.insert(QStringLiteral("PGDATABASE"), database);
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
        env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
        // The password in a file only its owner can read.
        const QString passFile = dir.filePath(QStringLiteral("pgpass"));
        {
            QFile f(passFile);
            // Permissions are narrowed before anything is written, so the password never sits in a
            // file others may read.
            if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                *error = QStringLiteral("不能写入临时文件");
                return false;
            }
            // The file is created even without a password, and PGPASSFILE points at it, so the
            // operator's own password file is not read instead.
            if (!m_cs.peerAuth && !m_cs.password.isEmpty())
                f.write(QStringLiteral("*:*:*:%1:%2\n").arg(pgpassField(m_cs.user), pgpassField(m_cs.password)).toUtf8());
        }
        env.insert(QStringLiteral("PGPASSFILE"), passFile);

        QProcess p;
        p.setProcessEnvironment(env);
        p.setProgram(pgProgram(name, m_major));
        p.setArguments(args);
        p.start(QIODevice::ReadOnly);
        if (!p.waitForStarted(10000)) {
            *error = QStringLiteral("不能启动程序 %1：%2").arg(name, p.errorString());
            return false;
        }
        QByteArray pending, all, out;
        const auto takeLines = [&] {
            const QByteArray chunk = p.readAllStandardError();
            all += chunk;
            pending += chunk;
            int nl;
            // Only whole lines are passed on; a partial line waits in pending for the rest. A last
            // line without a newline is kept in all but never reaches onLine.
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
                pending.remove(0, nl + 1);
                if (onLine && !line.isEmpty()) onLine(line);
            }
        };
        // Polling every 100 ms and draining both pipes between waits keeps the program from
        // blocking on a full pipe. The loop also ends once the process is no longer running.
        while (!p.waitForFinished(100)) {
            if (p.state() == QProcess::NotRunning) break;
            takeLines();
            out += p.readAllStandardOutput();
        }
        takeLines();
        out += p.readAllStandardOutput();
        if (stdoutData) *stdoutData = out;
        // A crash or a nonzero exit counts as failure. The error is the standard-error text cut to
        // its last 2000 characters, or a plain message when the program wrote nothing.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            QString text = QString::fromUtf8(all).trimmed();
            if (text.size() > 2000) text = text.right(2000);
            *error = text.isEmpty() ? QStringLiteral("%1 没有正常结束").arg(name) : text;
            return false;
        }
        return true;
    }

private:
    ConnectionSettings m_cs;
    int m_major;
};

// A database name of at most 63 bytes: the live name shortened before the suffix.
QString pgName(const QString &base, const QString &suffix)
{
    // Characters are dropped from the end of the base, never from the suffix, until the UTF-8 form
    // fits the 63 bytes a PostgreSQL name may hold. Example: a 60-byte ASCII name with
    // "_restoring" (10 bytes) loses its last 7 characters.
    QString b = base;
    while (!b.isEmpty() && (b + suffix).toUtf8().size() > 63) b.chop(1);
    return b + suffix;
}

std::unique_ptr<Database> openAdmin(const ConnectionSettings &cs, QString *error)
{
    // Tries the postgres maintenance database, then template1. On failure *error holds the message
    // of the last try.
    for (const char *name : {"postgres", "template1"}) {
        ConnectionSettings a = cs;
        a.database = QLatin1String(name);
        if (auto db = Database::open(a, error)) return db;
    }
    return nullptr;
}

// Checks an archive: its table of contents names this system's tables, and
// every byte of it can be read (a truncated archive fails here).
bool verifyPgArchive(PgTool &tool, const QString &file, QString *error)
{
    QByteArray toc;
    QString detail;
    // --list prints the archive's table of contents without restoring anything.
    if (!tool.run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, QStringLiteral("postgres"), {}, &detail, &toc)) {
        *error = RestoreIncompleteMessage() + QStringLiteral("\n详细信息：") + detail;
        return false;
    }
    const QString list = QString::fromUtf8(toc);
    // Each own table must appear as a space-bounded word in that listing, and the listing must
    // hold at least one " TABLE " entry.
    for (const QString &t : OwnTables()) {
        if (!list.contains(QStringLiteral(" TABLE ")) || !list.contains(QLatin1Char(' ') + t + QLatin1Char(' '))) {
            *error = QStringLiteral("该文件不是本系统的数据备份文件，不能用它还原。");
            return false;
        }
    }
    // Restoring into /dev/null reads every data block of the archive while writing nothing.
    if (!tool.run(QStringLiteral("pg_restore"), {QStringLiteral("--file=/dev/null"), file}, QStringLiteral("postgres"), {}, &detail)) {
        *error = RestoreIncompleteMessage() + QStringLiteral("\n详细信息：") + detail;
        return false;
    }
    return true;
}

bool backupPg(const ConnectionSettings &cs, const QString &part, const Progress &progress, QString *error)
{
    QString openError;
    auto db = Database::open(cs, &openError);
    if (!db) {
        *error = openError;
        return false;
    }
    // The server version and the table count are read, then this connection is closed before the
    // dump runs.
    const int major = serverMajor(*db);
    const int tables = std::max<int>(1, int(db->tables().size()));
    db.reset();
    // There is one step per table while dumping, then room for the check and the sync. Example: 40
    // tables give a maximum of 42. Verbose lines move the bar from 1 to 40, it stays at 40 through
    // the check, and it reaches 41 after the sync.
    const int maximum = tables + 2;
    int done = 0;
    report(progress, 0, maximum, BackupText());
    PgTool tool(cs, major);
    QString detail;
    const bool ok = tool.run(QStringLiteral("pg_dump"),
                             {QStringLiteral("--format=custom"), QStringLiteral("--verbose"), QStringLiteral("--file=") + part},
                             cs.database,
                             [&](const QString &line) {
                                 // pg_dump --verbose writes such a line on standard error as it
                                 // dumps each table. The count is capped at the table count.
                                 if (line.contains(QLatin1String("dumping contents of table")))
                                     report(progress, std::min(++done, tables), maximum, BackupText());
                             },
                             &detail);
    if (!ok) {
        QFile::remove(part);
        *error = detail;
        return false;
    }
    report(progress, tables, maximum, BackupText());
    // The archive read back whole before it counts as a backup.
    if (!verifyPgArchive(tool, part, &detail)) {
        QFile::remove(part);
        *error = detail;
        return false;
    }
    // The archive is flushed to disk before the backup reports success.
    dbmaint::SyncFile(part);
    report(progress, tables + 1, maximum, BackupText());
    return true;
}

bool backupSqlite(const ConnectionSettings &cs, const QString &part, const Progress &progress, QString *error)
{
    // Progress is given in per mille of the copy, with room above 1000 for the check. Example: 5
    // MB of 20 MB copied gives 250 of 1100.
    const int maximum = 1100;
    report(progress, 0, maximum, BackupText());
    QString detail;
    if (!dbmaint::SqliteBackup(cs.sqlitePath, part,
                               [&](qint64 done, qint64 total) {
                                   report(progress, int(total > 0 ? done * 1000 / total : 0), maximum, BackupText());
                               },
                               &detail)) {
        *error = detail;
        return false;
    }
    // The copy checked whole before it counts as a backup.
    const dbmaint::CheckResult check = dbmaint::SqliteCheck(part, false);
    if (!check.sound()) {
        // The copy and any side files it has are removed.
        removeSqliteFiles(part);
        *error = QStringLiteral("备份文件检查没有通过：") + check.detail;
        return false;
    }
    report(progress, 1050, maximum, BackupText());
    return true;
}

} // namespace

QString BackupKind(Engine engine) { return engine == Engine::SQLite ? QStringLiteral("SQLITE") : QStringLiteral("POSTGRESQL"); }

QString BackupFileName(const QString &title, Engine engine, const QDateTime &when)
{
    // The name is the title, "备份文件(", the kind, a 14-digit time and ").zvbak", so both the engine
    // and the time can be read from it.
    return title + QStringLiteral("备份文件(") + BackupKind(engine) + when.toString(QStringLiteral("yyyyMMddhhmmss"))
           + QStringLiteral(").zvbak");
}

bool BackupDatabase(const ConnectionSettings &cs, const QString &path, const Progress &progress, QString *error)
{
    QString detail;
    // Relative paths are made absolute, so the live-file comparison and the ".part" name refer to
    // one place.
    const QString target = QFileInfo(path).absoluteFilePath();
    // The folder must already exist; it is not created here.
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        *error = QStringLiteral("备份文件夹“%1”不存在").arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
        return false;
    }
    if (cs.engine == Engine::SQLite) {
        // Never over the live file (or its side files) itself.
        const QString live = QFileInfo(cs.sqlitePath).canonicalFilePath();
        // canonicalFilePath resolves links but is empty for a missing file, so a target that does
        // not exist yet is compared by its absolute path.
        const QString canonicalTarget = QFileInfo(target).exists() ? QFileInfo(target).canonicalFilePath() : target;
        for (const char *side : {"", "-wal", "-shm", "-journal"})
            if (!live.isEmpty() && canonicalTarget == live + QLatin1String(side)) {
                *error = QStringLiteral("备份文件不能是正在使用的数据库文件“%1”，请另选一个文件名").arg(QDir::toNativeSeparators(live));
                return false;
            }
    }
    // Written under a name of its own in the same folder, renamed when whole.
    const QString part = target + QStringLiteral(".part");
    // Leftovers of an earlier interrupted run are removed first.
    removeSqliteFiles(part);
    const bool ok = cs.engine == Engine::SQLite ? backupSqlite(cs, part, progress, &detail)
                                                : backupPg(cs, part, progress, &detail);
    if (!ok) {
        removeSqliteFiles(part);
        *error = detail;
        return false;
    }
    // The shop's data: readable by its owner only.
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Until this rename, an older file of the target's name stays untouched.
    if (!dbmaint::ReplaceFile(part, target, &detail)) {
        removeSqliteFiles(part);
        *error = detail;
        return false;
    }
    // Fills the bar, whatever maximum the engine's own steps used.
    report(progress, 1, 1, BackupText());
    return true;
}

bool VerifyBackupFile(const ConnectionSettings &cs, const QString &file, QString *error)
{
    // The live database itself is no backup; it is not even opened here
    // (a descriptor of ours closed on it drops the engine's locks on it).
    if (cs.engine == Engine::SQLite) {
        // Canonical paths catch the live file even when it is reached through a link or another
        // path. An empty path, as for a missing file, skips this check.
        const QString chosen = QFileInfo(file).canonicalFilePath();
        const QString live = QFileInfo(cs.sqlitePath).canonicalFilePath();
        if (!chosen.isEmpty() && !live.isEmpty()
            && (chosen == live || chosen == live + QLatin1String("-wal") || chosen == live + QLatin1String("-shm"))) {
            *error = QStringLiteral("该文件是正在使用的数据库文件，不是数据备份文件，不能用它还原。");
            return false;
        }
    }
    // The checks run from cheap to costly: missing file, wrong engine, empty file, unknown format,
    // then the content itself.
    const dbmaint::FileKind kind = dbmaint::SniffFile(file);
    if (kind == dbmaint::FileKind::Missing) {
        *error = QStringLiteral("找不到备份文件“%1”").arg(QDir::toNativeSeparators(file));
        return false;
    }
    const bool sqlite = cs.engine == Engine::SQLite;
    if ((sqlite && kind == dbmaint::FileKind::PgCustom) || (!sqlite && kind == dbmaint::FileKind::SQLite)) {
        *error = sqlite ? QStringLiteral("该文件是PostgreSQL数据库的备份，当前使用的是SQLite数据库，不能用它还原。")
                        : QStringLiteral("该文件是SQLite数据库的备份，当前使用的是PostgreSQL数据库，不能用它还原。");
        return false;
    }
    if (kind == dbmaint::FileKind::Empty) {
        *error = RestoreIncompleteMessage() + QStringLiteral("\n详细信息：文件是空的");
        return false;
    }
    if ((sqlite && kind != dbmaint::FileKind::SQLite) || (!sqlite && kind != dbmaint::FileKind::PgCustom)) {
        *error = QStringLiteral("该文件不是本系统的数据备份文件，不能用它还原。");
        return false;
    }
    if (sqlite) {
        // Checked on a copy: opening the chosen file itself could change it.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("check.db"));
        if (!dir.isValid() || !QFile::copy(file, copy)) {
            *error = QStringLiteral("不能读取备份文件“%1”").arg(QDir::toNativeSeparators(file));
            return false;
        }
        const dbmaint::CheckResult check = dbmaint::SqliteCheck(copy, false);
        if (!check.sound()) {
            *error = RestoreIncompleteMessage() + QStringLiteral("\n详细信息：") + check.detail;
            return false;
        }
        QString detail;
        const QStringList tables = dbmaint::SqliteTables(copy, &detail);
        for (const QString &t : OwnTables())
            if (!tables.contains(t)) {
                *error = QStringLiteral("该文件不是本系统的数据备份文件，不能用它还原。");
                return false;
            }
        return true;
    }
    QString openError;
    int major = 0;
    // When no admin connection can be made, the major version stays 0 and the client program found
    // on the search path is used.
    if (auto db = openAdmin(cs, &openError)) major = serverMajor(*db);
    PgTool tool(cs, major);
    return verifyPgArchive(tool, file, error);
}

namespace {

bool restoreSqlite(const ConnectionSettings &cs, const QString &file, const RestoreOptions &o, QString *safetyCopy,
                   QString *error)
{
    // Progress steps: 0 check, 1 prepare, 2 safety copy, 3 replace, 6 done.
    const int maximum = 6;
    const QString live = QFileInfo(cs.sqlitePath).absoluteFilePath();
    report(o.progress, 0, maximum, QStringLiteral("正在检查备份文件......"));
    if (!VerifyBackupFile(cs, file, error)) return false;

    // The prepared file sits beside the live one (the rename is then one step).
    const QString staging = live + QStringLiteral(".restoring");
    // A staging file left by an earlier attempt is cleared first.
    removeSqliteFiles(staging);
    // Every failure from here removes the staging file and its side files. The live file is
    // replaced only by the final rename.
    const auto fail = [&](const QString &message) {
        removeSqliteFiles(staging);
        *error = message;
        return false;
    };
    report(o.progress, 1, maximum, QStringLiteral("正在准备还原的数据......"));
    if (!QFile::copy(file, staging)) return fail(QStringLiteral("不能在数据库文件夹中写入文件“%1”").arg(QDir::toNativeSeparators(staging)));
    // The staging file takes the live file's permissions, plus read and write for the owner.
    QFile::setPermissions(staging, QFile::permissions(live) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    if (!dbmaint::SqliteCheck(staging, false).sound()) return fail(RestoreIncompleteMessage());
    {
        // The goods search objects are made again from the goods rows.
        ConnectionSettings s = cs;
        s.sqlitePath = staging;
        QString openError;
        // The connection lives only within this block, so it is closed before the staging file's
        // journal mode is changed and the file is synced.
        auto db = Database::open(s, &openError);
        if (!db) return fail(RestoreIncompleteMessage() + QStringLiteral("\n详细信息：") + openError);
        try {
            SearchIndex::DropIndex(*db);
            SearchIndex::RebuildIndex(*db);
        } catch (const ZvError &e) {
            return fail(RestoreIncompleteMessage() + QStringLiteral("\n详细信息：") + e.message());
        }
    }
    QString detail;
    // Leaves the staging file as one file without a write-ahead log, so the later rename moves all
    // of its data.
    if (!dbmaint::SqliteToRollbackJournal(staging, &detail)) return fail(RestoreIncompleteMessage() + QStringLiteral("\n详细信息：") + detail);
    dbmaint::SyncFile(staging);

    // The live data as it was, kept beside it.
    report(o.progress, 2, maximum, QStringLiteral("正在保留当前数据的副本......"));
    const QFileInfo li(live);
    // The safety copy's name is the live name, "(还原前", the time, ")" and the extension, which is
    // "db" when the live file has none. A clash adds "-2", "-3" and so on. Example: shop.db gives
    // "shop(还原前<time>).db", then "shop(还原前<time>-2).db".
    const QString stem = li.absolutePath() + QLatin1Char('/') + li.completeBaseName() + QStringLiteral("(还原前") + stamp();
    const QString ext = QStringLiteral(").") + (li.suffix().isEmpty() ? QStringLiteral("db") : li.suffix());
    QString copy = stem + ext;
    for (int n = 2; QFileInfo::exists(copy); ++n) copy = stem + QStringLiteral("-%1").arg(n) + ext;
    if (QFileInfo::exists(live)) {
        // Written under a name of its own, renamed when whole.
        const QString part = copy + QStringLiteral(".part");
        removeSqliteFiles(part);
        // Takes a SQLite backup of the live file into a ".part" file, which is renamed only when
        // complete.
        if (!dbmaint::SqliteBackup(live, part, {}, &detail) || !dbmaint::ReplaceFile(part, copy, &detail)) {
            removeSqliteFiles(part);
            return fail(QStringLiteral("不能保留当前数据库的副本，还原没有进行：") + detail);
        }
    }
    if (safetyCopy) *safetyCopy = copy;

    report(o.progress, 3, maximum, QStringLiteral("正在替换数据库......"));
    // The caller releases its own use of the live database here. A false answer stops the restore
    // with the live data in place.
    if (o.releaseLive && !o.releaseLive()) return fail(QStringLiteral("还原没有进行：请先关闭所有打开的窗口后再还原。"));
    // One file without a write-ahead log beside it: nothing of the old log
    // can be applied to the new file after the rename.
    if (QFileInfo::exists(live) && !dbmaint::SqliteToRollbackJournal(live, &detail))
        return fail(QStringLiteral("数据库文件正被其他程序使用，还原没有进行：请先关闭其他使用它的程序。\n详细信息：") + detail);
    QFile::remove(live + QStringLiteral("-wal"));
    QFile::remove(live + QStringLiteral("-shm"));
    if (!dbmaint::ReplaceFile(staging, live, &detail)) return fail(QStringLiteral("不能替换数据库文件：") + detail);
    report(o.progress, maximum, maximum, QStringLiteral("还原完成"));
    return true;
}

bool restorePg(const ConnectionSettings &cs, const QString &file, const RestoreOptions &o, QString *safetyCopy,
               QString *error)
{
    const int maximum = 6;
    report(o.progress, 0, maximum, QStringLiteral("正在检查备份文件......"));
    if (!VerifyBackupFile(cs, file, error)) return false;
    QString detail;
    // A connection to a maintenance database does the create, drop and rename work, because a
    // database cannot be dropped from a session connected to it.
    auto admin = openAdmin(cs, &detail);
    if (!admin) {
        *error = detail;
        return false;
    }
    const int major = serverMajor(*admin);
    // The staging name is the live name with "_restoring", shortened to fit 63 bytes.
    const QString staging = pgName(cs.database, QStringLiteral("_restoring"));
    const QString q = Dialect::quoteIdent(staging);
    const auto dropStaging = [&] {
        // Drops the staging database and ends any sessions on it. The result is not checked, so
        // this never replaces the error being reported.
        admin->tryExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(q));
    };
    const auto fail = [&](const QString &message) {
        dropStaging();
        *error = message;
        return false;
    };
    report(o.progress, 1, maximum, QStringLiteral("正在准备还原的数据......"));
    // A staging database left by an earlier attempt is dropped before the new one is made.
    dropStaging();
    // Building from template0 with UTF8 gives an empty database, whatever the server's default
    // template holds.
    if (!admin->tryExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(q), {}, &detail))
        return fail(QStringLiteral("不能在服务器上建立还原用的数据库：") + detail);
    PgTool tool(cs, major);
    // --single-transaction with --exit-on-error restores all or nothing. --no-owner and --no-acl
    // leave out the archive's owners and grants, so the objects belong to the restoring user.
    if (!tool.run(QStringLiteral("pg_restore"),
                  {QStringLiteral("--no-owner"), QStringLiteral("--no-acl"), QStringLiteral("--exit-on-error"),
                   QStringLiteral("--single-transaction"), QStringLiteral("--dbname=") + staging, file},
                  staging, {}, &detail))
        return fail(RestoreIncompleteMessage() + QStringLiteral("\n详细信息：") + detail);
    {
        ConnectionSettings s = cs;
        s.database = staging;
        // This connection is closed at the end of the block, before the renames run on the staging
        // database.
        auto db = Database::open(s, &detail);
        if (!db) return fail(RestoreIncompleteMessage() + QStringLiteral("\n详细信息：") + detail);
        try {
            for (const QString &t : OwnTables())
                if (!db->tableExists(t)) return fail(QStringLiteral("该文件不是本系统的数据备份文件，不能用它还原。"));
            // The goods search objects are made again from the goods rows.
            SearchIndex::DropIndex(*db);
            SearchIndex::RebuildIndex(*db);
        } catch (const ZvError &e) {
            return fail(RestoreIncompleteMessage() + QStringLiteral("\n详细信息：") + e.message());
        }
    }

    report(o.progress, 3, maximum, QStringLiteral("正在替换数据库......"));
    if (o.releaseLive && !o.releaseLive()) return fail(QStringLiteral("还原没有进行：请先关闭所有打开的窗口后再还原。"));
    // The current data gets the live name with "_before_restore_" and the time. "_2", "_3" and so
    // on are added while that name is taken.
    QString old = pgName(cs.database, QStringLiteral("_before_restore_") + stamp());
    try {
        for (int n = 2; admin->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname=?"), {old}).toInt() > 0; ++n)
            old = pgName(cs.database, QStringLiteral("_before_restore_%1_%2").arg(stamp()).arg(n));
    } catch (const ZvError &e) {
        return fail(e.message());
    }
    // Both names change in one transaction: the live name always names a
    // whole database. Other sessions on the live database are ended first.
    for (int attempt = 0;; ++attempt) {
        try {
            // There are up to 31 tries, 200 ms apart, or about six seconds in all, because new
            // sessions may reach the live database between ending the others and the rename.
            admin->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname=? AND pid<>pg_backend_pid()"),
                        {cs.database});
            Transaction t(*admin);
            admin->exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(Dialect::quoteIdent(cs.database), Dialect::quoteIdent(old)));
            admin->exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(q, Dialect::quoteIdent(cs.database)));
            t.commit();
            break;
        } catch (const ZvError &e) {
            // On the last failed try, fail drops the staging database.
            if (attempt >= 30) return fail(QStringLiteral("不能替换服务器上的数据库，还原没有进行：") + e.message());
            QThread::msleep(200);
        }
    }
    // The caller gets the name the previous live database now has as the safety copy.
    if (safetyCopy) *safetyCopy = old;
    report(o.progress, maximum, maximum, QStringLiteral("还原完成"));
    return true;
}

} // namespace

bool RestoreDatabase(const ConnectionSettings &cs, const QString &file, const RestoreOptions &options,
                     QString *safetyCopy, QString *error)
{
    QString detail;
    const bool ok = cs.engine == Engine::SQLite ? restoreSqlite(cs, file, options, safetyCopy, &detail)
                                                : restorePg(cs, file, options, safetyCopy, &detail);
    // Unlike the steps above, error may be null here, and it is written only on failure.
    if (!ok && error) *error = detail;
    return ok;
}

} // namespace maintenance
