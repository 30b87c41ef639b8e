#pragma once
#include "Database.h"
#include "SqlFragment.h"

#include <QVector>

// One aggregate statement run in parts at once: the embedded engine reads a
// statement on one core, so counting and summing a large table under a
// condition that no index serves takes as long as one core needs to read
// the whole table. Split by key ranges, each range is read by a connection
// of its own on a thread of its own, and the parts' figures are combined.
namespace PartedAggregate {

// What each column of the statements' one row is, to combine the parts.
enum class Op { Count, Max, Min, Sum };

// How many parts the machine reads at once (its cores, at most 4); below 2
// running in parts gains nothing.
int Parts();

// Runs statements[0] on db in this thread and every other statement on one
// of db's readers (Database::readers), all at once; each
// gives one row whose columns are combined by ops. Only for the embedded
// engine outside a transaction (the other connections would not see the
// transaction's changes). Returns false, with nothing in *row, when a part
// could not be run (a connection that does not open, a statement that
// fails, a sum that outgrows 64 bits): the caller then runs the statement
// whole, which reports what is wrong.
bool Run(Database &db, const QVector<SqlFragment> &statements, const QVector<Op> &ops, QVector<QVariant> *row);

} // namespace PartedAggregate
