#include "lists/ListRows.h"

#include <QSqlQuery>

namespace ListRows {

// Reads or deletes one row of a table by key, with table and key names quoted as identifiers and
// the key value bound as a parameter.
RowSet ReadById(Database &db, const QString &table, qint64 id, const QString &keyColumn)
{
    QStringList cols;
    for (const ColumnInfo &c : db.columns(table))
        if (c.type != ColType::Image) cols << Dialect::quoteIdent(c.name);
    // All columns being pictures, or none reported, falls back to selecting "*".
    const QString list = cols.isEmpty() ? QStringLiteral("*") : cols.join(QLatin1Char(','));
    return db.fetch(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(list, Dialect::quoteIdent(table), Dialect::quoteIdent(keyColumn)),
                    {id});
}

int DeleteById(Database &db, const QString &table, qint64 id, const QString &keyColumn)
{
    QSqlQuery q = db.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(Dialect::quoteIdent(table), Dialect::quoteIdent(keyColumn)),
                          {id});
    // The count comes from the driver; Qt gives -1 when it cannot tell.
    return q.numRowsAffected();
}

} // namespace ListRows
