#pragma once
// What the query dialog reads for a list that a command names by its table
// only (the main window's query-mode commands): lists whose rows come from
// a join give the statement of their rows, and every list may withhold
// columns the operator must not see (purchase prices and profit without
// "查看进货价及利润"). Lists register themselves when their windows do.
#include <QString>
#include <QStringList>
#include <functional>

struct ListQuerySource {
    // "select * from <source>" (empty: the table itself).
    QString statement;
    // Columns not offered, asked each time the dialog opens (rights change).
    std::function<QStringList()> excluded;
};

namespace QuerySources {
void Register(const QString &table, ListQuerySource source);
void Unregister(const QString &table);
// The registration of a table (compared without regard to case); null when none.
const ListQuerySource *Find(const QString &table);
} // namespace QuerySources
