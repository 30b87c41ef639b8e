#pragma once
#include "db/Database.h"

#include <QDateTime>
#include <QString>
#include <functional>

// Backup and restore of the whole business database.
//
//  * SQLite: the backup is a copy of the file made through the engine's online
//    backup interface (one committed state, while others go on writing),
//    checked whole and then renamed into place; a restore checks the chosen
//    file, prepares it beside the live file, keeps a copy of the live file and
//    renames the prepared file over it in one step.
//  * PostgreSQL: the backup is a custom-format archive written by pg_dump and
//    read back whole before it is renamed into place; a restore reads the
//    archive back, restores it into a new database, and swaps the names of the
//    two databases in one transaction. The old database stays under a name of
//    its own as the safety copy. The password reaches the tools through a
//    password file readable by the owner only, never the command line.
//
// Until the final rename or swap the live database is not touched, so a
// refused file, a failure or a killed process leaves it as it was.
namespace maintenance {

// value of maximum, and what is being done.
using Progress = std::function<void(int value, int maximum, const QString &step)>;

// "SQLITE" or "POSTGRESQL": the engine's name in backup file names.
QString BackupKind(Engine engine);
// <title>备份文件(<KIND><yyyyMMddhhmmss>).zvbak
QString BackupFileName(const QString &title, Engine engine, const QDateTime &when = QDateTime::currentDateTime());

inline QString BackupText() { return QStringLiteral("正在进行数据备份操作,请稍候......"); }
inline QString RestoreText() { return QStringLiteral("正在进行数据还原操作,请稍候......"); }
// A restore whose file is damaged or incomplete.
inline QString RestoreIncompleteMessage() { return QStringLiteral("您的数据备份信息不完整,还原出错"); }

// Writes a backup of the database `cs` names to `path` (an existing file of
// that name is replaced only once the new one is complete and checked).
// False with the reason in *error; nothing is left at `path` then.
bool BackupDatabase(const ConnectionSettings &cs, const QString &path, const Progress &progress, QString *error);

// Checks that `file` is a whole backup of this system for the engine of `cs`
// (a truncated or damaged file, a file of another program or of the other
// engine is refused with a message saying which).
bool VerifyBackupFile(const ConnectionSettings &cs, const QString &file, QString *error);

struct RestoreOptions {
    Progress progress;
    // Called right before the live database is replaced: the caller closes
    // its connections to it and answers true, or false when it cannot (the
    // restore then stops, nothing changed). When the restore fails after a
    // release the caller opens its connections again.
    std::function<bool()> releaseLive;
};

// Replaces the database `cs` names with the backup in `file`. *safetyCopy
// receives the file (SQLite) or database (PostgreSQL) that keeps the data
// as it was before. False with the reason in *error; the live database is
// then unchanged.
bool RestoreDatabase(const ConnectionSettings &cs, const QString &file, const RestoreOptions &options,
                     QString *safetyCopy, QString *error);

} // namespace maintenance
