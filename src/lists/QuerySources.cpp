/*
 * Keeps one process-wide registry of list query sources. Keys are trimmed and lower-cased, so
 * Register, Unregister and Find match whatever the case or surrounding blanks.
 */
#include "lists/QuerySources.h"

#include <QHash>

namespace {
QHash<QString, ListQuerySource> &Sources()
{
    static QHash<QString, ListQuerySource> s;
    return s;
}
} // namespace

namespace QuerySources {

void Register(const QString &table, ListQuerySource source) { Sources().insert(table.trimmed().toLower(), std::move(source)); }

void Unregister(const QString &table) { Sources().remove(table.trimmed().toLower()); }

const ListQuerySource *Find(const QString &table)
{
    const auto it = Sources().constFind(table.trimmed().toLower());
    // The pointer refers into the hash, so it lasts only until the hash is next changed.
    return it == Sources().constEnd() ? nullptr : &it.value();
}

} // namespace QuerySources
