#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class TDM;

// The lookup tables of the goods archive: goods types, places of origin,
// storage positions and suppliers. A renamed entry is carried to every
// column that holds it; goods types keep their rows of "销售分类打折信息"
// in step (created with rate 100, renamed and deleted with the type).
enum class GoodsCategory { GoodsType, Origin, Position, Supplier };

struct CategoryRow {
    qint64 id = 0;
    QHash<QString, QString> values;   // column -> text
};

struct CategoryInfo {
    QString table;                    // "商品类型", ...
    QString nameColumn;               // "类型名称" or "名称"
    QStringList columns;              // edited columns, name first
    QString referringColumn;          // "商品类型", "产地", "货位", "供应商"
    QString emptyMessage, duplicateMessage;
    QString addLog, editLog, deleteLog;   // each followed by the name
};

namespace GoodsCategories {

const CategoryInfo &Info(GoodsCategory c);

// The rows in key order.
QList<CategoryRow> List(Database &db, GoodsCategory c);
// The names in key order (the pick lists of the goods dialog).
QStringList Names(Database &db, GoodsCategory c);
// True when another row (not exceptId) has the name.
bool NameExists(Database &db, GoodsCategory c, const QString &name, qint64 exceptId = 0);

// Stores a new (row.id == 0) or edited row. Returns the failed check's
// message (empty name, name taken, a text its column cannot hold) or an
// empty text; on success row.id is the key. A rename is carried to the
// referring columns in the same unit; any failure raises and nothing
// changes. An edited row is written only in the columns that differ from
// `original` (the row as the window read it; when null, as it is now), on
// condition that they still hold what was read: when another workstation
// changed one of them meanwhile, or deleted the row, nothing is stored and
// ChangedMeanwhileMessage() or GoneMessage() comes back.
QString Save(TDM &dm, GoodsCategory c, CategoryRow &row, const CategoryRow *original = nullptr);
QString ChangedMeanwhileMessage();
QString GoneMessage();
// Deletes a row with its log line (goods types: with their discount rows).
void Delete(TDM &dm, GoodsCategory c, const CategoryRow &row);

} // namespace GoodsCategories
