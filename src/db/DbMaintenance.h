#pragma once
#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// What the backup, the restore and the integrity checks need of the engines
// below the business connection: the embedded file's online backup through a
// connection of its own, its integrity checks, its journal mode, and the
// server's integrity checks.
namespace dbmaint {

// Called with the pages (or steps) done and their total.
using Progress = std::function<void(qint64 done, qint64 total)>;

// What a file holds, judged by its first bytes.
enum class FileKind {
    Missing,     // no such file, or not readable
    Empty,       // no bytes at all
    SQLite,      // an SQLite database file
    PgCustom,    // a PostgreSQL custom-format archive (pg_dump -Fc)
    Other,
};
// Reads the first bytes itself: never call it on a database file that a
// connection of this process has open (closing our descriptor would drop the
// engine's locks on it).
FileKind SniffFile(const QString &path);

// The verdict of an integrity check.
struct CheckResult {
    enum class Verdict {
        Sound,       // the engine found nothing wrong
        Damaged,     // the engine found damage: detail says what
        Unfinished,  // the time limit ran out or the check was stopped
        Failed,      // the check could not run (detail says why)
    };
    Verdict verdict = Verdict::Failed;
    QString detail;
    bool sound() const { return verdict == Verdict::Sound; }
    bool damaged() const { return verdict == Verdict::Damaged; }
};

// SQLite: "PRAGMA integrity_check" (full) or "PRAGMA quick_check" over the
// file through a connection of its own (read-only for the quick check).
// timeLimitMs <= 0: no time limit; `stop` (when given) ends it early.
CheckResult SqliteCheck(const QString &path, bool quick, int timeLimitMs = 0, const std::atomic<bool> *stop = nullptr);

// SQLite: copies the database at sourcePath into destPath (a new file, which
// must not exist) through the online backup interface, page by page, from a
// connection of its own: writers on other connections go on meanwhile, and
// the copy is of one committed state. The copy is left in rollback-journal
// mode (one file, no side files) and flushed to disk.
bool SqliteBackup(const QString &sourcePath, const QString &destPath, const Progress &progress, QString *error);

// SQLite: the names of the tables of a file (empty and *error set when it
// cannot be read).
QStringList SqliteTables(const QString &path, QString *error);

// SQLite: writes the write-ahead log back into the file and leaves the file in
// rollback-journal mode, so that it is whole in one file without side files.
// Fails (nothing changed) while another connection has the file open.
bool SqliteToRollbackJournal(const QString &path, QString *error);

// Flushes a file (and the folder entry of a renamed file) to disk.
bool SyncFile(const QString &path);
bool SyncFolderOf(const QString &path);
// Renames over an existing file in one step (same file system).
bool ReplaceFile(const QString &from, const QString &to, QString *error);

// PostgreSQL: the full check reads every row of every table of the current
// schema (and, where the amcheck extension is at hand, checks every B-tree
// index and the tables' pages with it); the quick check checks the indexes
// only (amcheck), or reads the catalogue when amcheck is missing.
CheckResult PgCheck(Database &db, bool quick);

// Either engine, on an open connection (the full check of SQLite runs on a
// connection of its own to the same file).
CheckResult Check(Database &db, bool quick);

// The message for a damaged database: names the file or database and the way
// back (restore the last backup).
QString DamagedMessage(const ConnectionSettings &settings, const QString &detail);

} // namespace dbmaint

class QObject;

namespace dbmaint {

// Runs the quick check of the database `settings` names on a thread of its
// own, bounded by timeLimitMs (a check that runs out of time says nothing).
// `done` is then called on the thread of `context` (not at all when the
// context is gone first). The program's end stops a check still running.
void StartBackgroundCheck(const ConnectionSettings &settings, int timeLimitMs, QObject *context,
                          std::function<void(const CheckResult &)> done);

} // namespace dbmaint
