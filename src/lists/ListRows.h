#pragma once
#include "db/Database.h"

// Single rows of a list's table, by key: the record windows read them and
// the list windows delete them. Table names come from the windows' fixed
// names, never from typed text.
namespace ListRows {

// The row whose key is `id` (no rows when there is none); picture columns
// are left out.
RowSet ReadById(Database &db, const QString &table, qint64 id, const QString &keyColumn = QStringLiteral("ID"));
// Deletes the row whose key is `id`; the number of rows deleted.
int DeleteById(Database &db, const QString &table, qint64 id, const QString &keyColumn = QStringLiteral("ID"));

} // namespace ListRows
