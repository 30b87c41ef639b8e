#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// Which rows of the tables a till reads while selling changed, and when: a
// workstation on a server keeps a local copy of them (LocalCopy) and brings
// only the changed rows over.
//
// One row per tracked row in "zv_row_changes" (table name, the row's "ID",
// its change number), written by triggers in the transaction that inserts,
// updates or deletes the row; a deleted row keeps its entry, so the copy
// learns of the deletion. The business tables themselves get no extra
// column: list windows and pickers that show every column of a table stay
// as they are, and a sale's stock update stays a heap-only update on the
// server (no index over a counter column).
//
//  * PostgreSQL: the change number is the writing transaction's id. A
//    reader takes Mark() (the oldest transaction still running) before it
//    reads; every transaction that commits later has an id at least that
//    large, so reading "change number >= the mark taken last time" misses
//    nothing, whatever order the transactions commit in.
//  * SQLite: writers take turns, so the number simply counts up; Mark() is
//    the next number to be given.
namespace RowChanges {

// The tracked tables, in the order a copy is filled.
const QStringList &Tables();

// Creates the change table, its index and the triggers when missing (a
// no-op when they are there). Called with the schema's indexes at start-up
// and when a database is created.
void Ensure(Database &db);
// Whether the database has them.
bool Present(Database &db);

// The mark described above, read before the changes are read.
qint64 Mark(Database &db);

} // namespace RowChanges
