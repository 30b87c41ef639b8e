#pragma once
#include "db/SqlFragment.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class TZelvorin;

// Data initialisation: the chosen tables emptied, their key numbering
// restarted above the largest key kept.
namespace maintenance {

// The main window's arguments: the tables never offered, the tables that
// keep some rows (the walk-in member "无卡会员" and its type) with their
// conditions of the rows to delete.
QStringList DefaultExcludedTables();
// Always excluded, whatever the caller passes.
QStringList FixedExcludedTables();
QHash<QString, SqlFragment> DefaultTableConditions();

// Every table of the database in the connection's order, except the
// excluded ones (compared without regard to case) and the system's own
// objects (search index, kept totals).
QStringList InitializableTables(Database &db, const QStringList &excluded);

inline QString InitializeText() { return QStringLiteral("正在进行数据初始化,请稍候......　　　"); }
inline QString EmptyListMessage() { return QStringLiteral("数据表信息为空,不能进行初始化"); }

// Empties the tables in the given order in one transaction (deleting only
// the rows a condition selects where the table has one), then restarts the
// key numbering of each and builds the goods search objects again from the
// goods rows. Raises ZvError; nothing is deleted then.
void InitializeTables(Database &db, TZelvorin &z, const QStringList &tables, const QHash<QString, SqlFragment> &conditions,
                      const std::function<void(int done, int total)> &progress = {});

} // namespace maintenance
