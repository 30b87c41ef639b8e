/*
 * Checks, copies and converts database files for maintenance. SniffFile tells a file's kind from
 * its first bytes. SqliteCheck opens a raw SQLite handle of its own and runs quick_check or
 * integrity_check under a progress handler that cuts the run short at a deadline or a stop flag.
 * PgCheck does the same job through a Database connection, using amcheck where the database has it
 * and full reads otherwise. SqliteBackup copies a file with the online backup API into a new
 * owner-only file and syncs it. StartBackgroundCheck runs a quick check on a thread of its own and
 * hands the result to the context object's thread.
 */
#include "db/DbMaintenance.h"

#include "db/ZvError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dbmaint {

namespace {

// A connection of its own to an SQLite file, closed on every path.
struct RawSqlite {
    // Owned by this struct; the destructor closes it, and sqlite3_close_v2 defers the close until
    // statements and backups on it are finished.
    sqlite3 *h = nullptr;
    ~RawSqlite()
    {
        if (h) sqlite3_close_v2(h);
    }
    // On failure the handle may still be set, so the message is taken from it when it exists and
    // from the result code otherwise; the destructor closes it either way.
    bool open(const QString &path, bool readOnly, QString *error)
    {
        const QByteArray p = QFile::encodeName(path);
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        const int rc = sqlite3_open_v2(p.constData(), &h, flags, nullptr);
        if (rc != SQLITE_OK) {
            if (error) *error = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
        // Statements wait up to 5 s for a lock another connection holds before failing with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(h, 5000);
        return true;
    }
    QString lastError() const { return h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString(); }
    // Runs a statement and collects the first column of every row.
    bool rows(const char *sql, QStringList *out, QString *error)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
            if (error) *error = lastError();
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (out) {
                const unsigned char *t = sqlite3_column_text(st, 0);
                out->append(t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QString());
            }
        }
        // Success only when stepping reached SQLITE_DONE; the statement is finalized on both paths
        // once it was prepared.
        const bool ok = rc == SQLITE_DONE;
        if (!ok && error) *error = lastError();
        sqlite3_finalize(st);
        return ok;
    }
};

// Shared with progressHandler through a void pointer. expired records that the handler interrupted
// the statement, so the caller can tell a cut-short check from a real failure.
struct Deadline {
    QDeadlineTimer timer;
    const std::atomic<bool> *stop = nullptr;
    bool limited = false;
    bool expired = false;
};

// A nonzero return makes SQLite interrupt the running statement; the handler is called every 1000
// virtual machine steps, as set below.
int progressHandler(void *p)
{
    auto *d = static_cast<Deadline *>(p);
    if ((d->stop && d->stop->load()) || (d->limited && d->timer.hasExpired())) {
        d->expired = true;
        return 1;
    }
    return 0;
}

// Case-insensitive substring match on engine messages, e.g. "database disk image is malformed"
// counts as damage.
bool isCorruptionText(const QString &t)
{
    return t.contains(QLatin1String("malformed"), Qt::CaseInsensitive)
        || t.contains(QLatin1String("not a database"), Qt::CaseInsensitive)
        || t.contains(QLatin1String("corrupt"), Qt::CaseInsensitive);
}
} // namespace

// A file that is not regular or cannot be opened is Missing. SQLite needs the full 16-byte header
// including its trailing NUL, so a shorter file that does not start with "PGDMP" falls to Other.
FileKind SniffFile(const QString &path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return FileKind::Missing;
    const QByteArray head = f.read(16);
    if (head.isEmpty()) return FileKind::Empty;
    if (head.size() == 16 && head == QByteArray("SQLite format 3\0", 16)) return FileKind::SQLite;
    if (head.startsWith("PGDMP")) return FileKind::PgCustom;
    return FileKind::Other;
}

CheckResult SqliteCheck(const QString &path, bool quick, int timeLimitMs, const std::atomic<bool> *stop)
{
    CheckResult r;
    // The file may be the live database of this program: it is never opened
    // here but through the engine. Closing a descriptor of our own on it
    // would drop every lock the engine holds on it for this process, and
    // another program closing the file then would take its write-ahead log
    // away while this one still writes into it. A file of another kind is
    // refused by the engine itself ("file is not a database").
    const QFileInfo file(path);
    // A missing file cannot be judged (Failed), while an existing empty file is Damaged.
    if (!file.isFile()) {
        r.verdict = CheckResult::Verdict::Failed;
        r.detail = QStringLiteral("file not found");
        return r;
    }
    if (file.size() == 0) {
        r.verdict = CheckResult::Verdict::Damaged;
        r.detail = QStringLiteral("file is empty");
        return r;
    }
    RawSqlite db;
    QString error;
    // The quick check only reads; the full one may have to open a file whose
    // write-ahead log needs its shared-memory index set up.
    if (!db.open(path, false, &error) && !db.open(path, true, &error)) {
        r.verdict = isCorruptionText(error) ? CheckResult::Verdict::Damaged : CheckResult::Verdict::Failed;
        r.detail = error;
        return r;
    }
    Deadline d;
    d.stop = stop;
    // timeLimitMs of zero or less means no time limit; stop may be null.
    if (timeLimitMs > 0) {
        d.limited = true;
        d.timer = QDeadlineTimer(timeLimitMs);
    }
    sqlite3_progress_handler(db.h, 1000, progressHandler, &d);
    QStringList lines;
    // The arguments cap the error lines reported at 20 and 50; a sound database gives exactly one
    // row, "ok".
    const bool ok = db.rows(quick ? "PRAGMA quick_check(20)" : "PRAGMA integrity_check(50)", &lines, &error);
    // The handler points at d on this stack frame, so it is removed before the frame is left.
    sqlite3_progress_handler(db.h, 0, nullptr, nullptr);
    // Checked before ok: an interrupted statement also fails, and that must read as Unfinished
    // rather than Failed or Damaged.
    if (d.expired) {
        r.verdict = CheckResult::Verdict::Unfinished;
        return r;
    }
    if (!ok) {
        r.verdict = isCorruptionText(error) ? CheckResult::Verdict::Damaged : CheckResult::Verdict::Failed;
        r.detail = error;
        return r;
    }
    if (lines.size() == 1 && lines.first() == QLatin1String("ok")) {
        r.verdict = CheckResult::Verdict::Sound;
        return r;
    }
    r.verdict = CheckResult::Verdict::Damaged;
    // Only the first 8 report lines are kept as detail.
    r.detail = lines.mid(0, 8).join(QLatin1Char('\n'));
    return r;
}

// fsync on a read-only descriptor still flushes the file's data; false when the open or the sync
// fails.
bool SyncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Syncing the folder makes a rename or a new entry in it durable.
bool SyncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool ReplaceFile(const QString &from, const QString &to, QString *error)
{
    // rename replaces the target in one step on the same file system; the error text comes from
    // errno, and the folder sync's result is ignored.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    SyncFolderOf(to);
    return true;
}

bool SqliteBackup(const QString &sourcePath, const QString &destPath, const Progress &progress, QString *error)
{
    if (QFileInfo::exists(destPath)) {
        if (error) *error = QStringLiteral("file exists: ") + destPath;
        return false;
    }
    RawSqlite src;
    if (!src.open(sourcePath, false, error) && !src.open(sourcePath, true, error)) return false;
    RawSqlite dst;
    {
        const QByteArray p = QFile::encodeName(destPath);
        // The copy is the shop's data: readable by its owner only from its
        // first byte on (the engine would create it readable by all).
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        ::close(fd);
        // The engine opens the empty file just made, so it keeps mode 0600.
        const int rc = sqlite3_open_v2(p.constData(), &dst.h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            if (error) *error = dst.lastError();
            QFile::remove(destPath);
            return false;
        }
    }
    sqlite3_backup *b = sqlite3_backup_init(dst.h, "main", src.h, "main");
    if (!b) {
        if (error) *error = dst.lastError();
        sqlite3_close_v2(dst.h);
        dst.h = nullptr;
        QFile::remove(destPath);
        return false;
    }
    int rc;
    int busyTries = 0;
    do {
        // 256 pages per step. With 1000 pages, the first step leaves 744 and reports progress(256,
        // 1000). BUSY or LOCKED retries after 50 ms, at most 200 times (about 10 s); then the loop
        // breaks with that code and the copy fails.
        rc = sqlite3_backup_step(b, 256);
        const qint64 total = sqlite3_backup_pagecount(b);
        const qint64 left = sqlite3_backup_remaining(b);
        if (progress && total > 0) progress(total - left, total);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busyTries > 200) break;
            sqlite3_sleep(50);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    bool ok = rc == SQLITE_DONE;
    if (!ok && error) *error = QString::fromUtf8(sqlite3_errstr(rc)) + QLatin1Char(' ') + src.lastError();
    if (ok) {
        QStringList mode;
        // The copy is switched to a rollback journal so it stands as one file with no side files.
        ok = dst.rows("PRAGMA journal_mode=DELETE", &mode, error);
    }
    sqlite3_close_v2(dst.h);
    dst.h = nullptr;
    if (!ok) {
        QFile::remove(destPath);
        return false;
    }
    // The sync result is ignored; the copy already counts as made.
    SyncFile(destPath);
    return true;
}

// Read-only; any failure gives an empty list with *error set. Views and indexes are not listed,
// but the engine's own tables are.
QStringList SqliteTables(const QString &path, QString *error)
{
    RawSqlite db;
    if (!db.open(path, true, error)) return {};
    QStringList names;
    if (!db.rows("SELECT name FROM sqlite_master WHERE type='table'", &names, error)) return {};
    return names;
}

bool SqliteToRollbackJournal(const QString &path, QString *error)
{
    RawSqlite db;
    if (!db.open(path, false, error)) return false;
    QStringList mode;
    if (!db.rows("PRAGMA journal_mode=DELETE", &mode, error)) return false;
    if (mode.isEmpty() || mode.first().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        if (error) *error = QStringLiteral("database is in use by another connection (journal mode %1)").arg(mode.value(0));
        return false;
    }
    return true;
}

CheckResult PgCheck(Database &db, bool quick)
{
    CheckResult r;
    // The message counts as damage when it has a corruption phrase or contains "XX00", which
    // PostgreSQL's internal-error codes XX000, XX001 and XX002 share.
    const auto fail = [&](const ZvError &e) {
        r.verdict = isCorruptionText(e.message()) || e.message().contains(QLatin1String("XX00"))
            ? CheckResult::Verdict::Damaged
            : CheckResult::Verdict::Failed;
        r.detail = e.message();
        return r;
    };
    // amcheck is used where the database has it; the check never adds an
    // extension to a business database (a restore would then need it too).
    bool amcheck = false;
    try {
        amcheck = db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_extension WHERE extname='amcheck'")).toInt() > 0;
    } catch (const ZvError &e) {
        return fail(e);
    }
    try {
        if (amcheck) {
            // Only valid, non-temporary btree indexes of the current schema; with true,
            // bt_index_check also checks that every heap tuple has an index entry.
            const RowSet idx = db.fetch(QStringLiteral(
                "SELECT c.oid::regclass::text FROM pg_index i JOIN pg_class c ON c.oid=i.indexrelid "
                "JOIN pg_am a ON a.oid=c.relam JOIN pg_namespace n ON n.oid=c.relnamespace "
                "WHERE a.amname='btree' AND n.nspname=current_schema() AND c.relpersistence<>'t' AND i.indisvalid"));
            for (const auto &row : idx.rows) {
                const QString name = row[0].toString();
                db.exec(quick ? QStringLiteral("SELECT bt_index_check(?::regclass, false)")
                              : QStringLiteral("SELECT bt_index_check(?::regclass, true)"),
                        {name});
            }
            if (!quick) {
                // At most 8 findings are kept; any row at all means damage.
                const RowSet bad = db.fetch(QStringLiteral(
                    "SELECT c.relname, v.blkno, v.msg FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace, "
                    "LATERAL verify_heapam(c.oid) v WHERE c.relkind='r' AND n.nspname=current_schema()"),
                    {}, 8);
                if (!bad.rows.isEmpty()) {
                    QStringList lines;
                    for (const auto &row : bad.rows)
                        lines << QStringLiteral("%1 block %2: %3").arg(row[0].toString(), row[1].toString(), row[2].toString());
                    r.verdict = CheckResult::Verdict::Damaged;
                    r.detail = lines.join(QLatin1Char('\n'));
                    return r;
                }
            }
        }
        // Casting each whole row to text forces every value, stored out of line ones included, to
        // be read, so a broken page raises ZvError.
        if (!quick) {
            // Every row of every table read whole (long values included).
            for (const QString &t : db.tables()) {
                const QString q = Dialect::quoteIdent(t);
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT length(x::text) FROM %1 x) s").arg(q));
            }
        } else if (!amcheck) {
            // Without amcheck a quick check only proves that the server answers a catalogue read.
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class"));
        }
    } catch (const ZvError &e) {
        return fail(e);
    }
    r.verdict = CheckResult::Verdict::Sound;
    return r;
}

CheckResult Check(Database &db, bool quick)
{
    if (db.engine() == Engine::SQLite) return SqliteCheck(db.settings().sqlitePath, quick);
    return PgCheck(db, quick);
}

// The lead names the file (native separators) or the server database; the detail line is added
// only when it is not blank.
QString DamagedMessage(const ConnectionSettings &s, const QString &detail)
{
    const QString lead = s.engine == Engine::SQLite
        ? QStringLiteral("数据库文件“%1”已经损坏，不能再使用：请用“数据还原”恢复最近一次的备份（还原前系统会先保留当前文件的副本）。")
              .arg(QDir::toNativeSeparators(s.sqlitePath))
        : QStringLiteral("服务器上的数据库“%1”已经损坏，不能再使用：请用“数据还原”恢复最近一次的备份（还原前系统会先保留当前数据库的副本）。")
              .arg(s.database);
    const QString d = detail.trimmed();
    return d.isEmpty() ? lead : lead + QStringLiteral("\n详细信息：") + d;
}

} // namespace dbmaint

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <memory>

namespace dbmaint {

void StartBackgroundCheck(const ConnectionSettings &settings, int timeLimitMs, QObject *context,
                          std::function<void(const CheckResult &)> done)
{
    auto stop = std::make_shared<std::atomic<bool>>(false);
    QPointer<QObject> target(context);
    QThread *thread = QThread::create([settings, timeLimitMs, stop, target, done] {
        CheckResult r;
        if (settings.engine == Engine::SQLite) {
            // The server branch opens its own connection here, because a Qt SQL connection may be
            // used only on the thread that created it.
            r = SqliteCheck(settings.sqlitePath, true, timeLimitMs, stop.get());
        } else {
            ConnectionSettings s = settings;
            QString error;
            auto db = Database::open(s, &error);
            if (!db) {
                r.detail = error;
            } else {
                try {
                    // Milliseconds; at least 1, since 0 switches PostgreSQL's statement timeout
                    // off.
                    db->exec(QStringLiteral("SET statement_timeout = %1").arg(std::max(1, timeLimitMs)));
                    r = PgCheck(*db, true);
                    // A check cut short by the time limit says nothing.
                    if (r.verdict == CheckResult::Verdict::Failed && r.detail.contains(QLatin1String("statement timeout")))
                        r.verdict = CheckResult::Verdict::Unfinished;
                } catch (const ZvError &e) {
                    r.detail = e.message();
                }
            }
        }
        // Nothing is delivered after a stop or once the context object is gone.
        if (stop->load() || !target) return;
        // Queued onto the target's thread; target is checked again there, since it may be
        // destroyed before the call runs.
        QMetaObject::invokeMethod(
            target.data(), [target, done, r] {
                if (target && done) done(r);
            },
            Qt::QueuedConnection);
    });
    // The thread object deletes itself once it has finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A check still running when the program ends is stopped and waited
    // for before the application object goes (its connection with it).
    static QMutex mutex;
    // Shared by every call. The post routine is added once and runs when the application object is
    // destroyed: it sets each stop flag and waits up to 10 s per thread; a pointer to a thread
    // already deleted reads null.
    static QList<QPair<QPointer<QThread>, std::shared_ptr<std::atomic<bool>>>> running;
    static bool routineAdded = false;
    {
        QMutexLocker lock(&mutex);
        running.append({QPointer<QThread>(thread), stop});
        if (!routineAdded) {
            routineAdded = true;
            qAddPostRoutine([] {
                QMutexLocker lock(&mutex);
                for (auto &r : running) {
                    r.second->store(true);
                    if (r.first) r.first->wait(10000);
                }
                running.clear();
            });
        }
    }
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The thread is the connection's context, so this handler goes away when the thread object
        // is deleted.
        QObject::connect(app, &QCoreApplication::aboutToQuit, thread, [stop, thread] {
            stop->store(true);
            thread->wait(10000);
        });
    }
    // Low priority keeps the check from competing with the program's own threads.
    thread->start(QThread::LowPriority);
}

} // namespace dbmaint
