#pragma once
#include "db/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

// The local copy a workstation on a server keeps of what its sale window
// reads (goods with prices and stock, goods types and their sale rates,
// member types, members with their card state, balance and points, the
// parameters, the rights types and the workstation's own operators), in a
// SQLite file of the program home with owner-only permissions. The copy's
// tables have the server tables' names and columns, so a look-up reads the
// copy with the same statements as the server; a member's picture is not
// copied, and of the operators only those who work at this workstation are
// (no other operator's password hash leaves the server).
//
// Refresh brings over the rows changed since the last refresh (see
// RowChanges); the first one reads every row.
namespace LocalCopy {

// "<home>/Database/zvpos-copy.db".
QString DefaultPath(const QString &home);

// Opens the copy file, creating it (readable and writable by its owner
// only) with its tables when missing. Null and *error on failure.
std::unique_ptr<Database> Open(const QString &path, QString *error);

struct RefreshResult {
    int rowsChanged = 0;     // rows written or deleted in the copy
    bool full = false;       // some table was read whole
};
// Brings the copy up to date from the server: the changed rows of every
// tracked table, in one transaction of the copy. `operators` are the
// operator numbers of this workstation (their rows are copied, no other).
// Raises ZvError when the server or the copy fails (the copy is left as
// it was).
RefreshResult Refresh(Database &server, Database &copy, const QStringList &operators);

// The server a copy was made from ("host:port/database"); a copy refreshed
// from another server is read whole again.
QString ServerIdentity(const ConnectionSettings &server);
// The server the copy was last refreshed from (empty: none yet).
QString CopiedFrom(Database &copy);

// When the copy was last brought up to date (invalid: never).
QDateTime LastRefresh(Database &copy);
// Whether the copy holds a complete first read of every table.
bool Complete(Database &copy);

} // namespace LocalCopy
