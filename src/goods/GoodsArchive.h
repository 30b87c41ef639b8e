#pragma once
#include "db/Money.h"
#include "db/SqlFragment.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Database;
class TDM;

// One row of "商品档案" as the goods dialog edits it. Stock, minimum stock
// and the three prices are kept as the texts the operator typed until the
// save checks have passed.
struct GoodsRecord {
    qint64 id = 0;               // 0 for a new row
    QString 编号, 名称, 条形码, 辅助条码, 拼音简码, 类型, 产地, 货位, 供应商;
    QString 库存数量 = QStringLiteral("0"), 库存下限 = QStringLiteral("0");
    QString 进货价 = QStringLiteral("0.00"), 零售价 = QStringLiteral("0.00"), 最低售价 = QStringLiteral("0.00");
    QString 简介;
    bool 是否参与积分 = true, 是否参与打折 = true, 是否注销 = false;
    QDate 登记日期;
    QString 操作员;
    // Running totals, read only here (other windows move them).
    double 进货数量 = 0, 销售数量 = 0, 报损数量 = 0, 盘盈数量 = 0, 盘亏数量 = 0;
    Money 进货总额, 销售总额, 报损总额, 盘盈总额, 盘亏总额;

    bool isNew() const { return id == 0; }
};

// What a goods row is known by in the rows copied from it (sale, stock
// and gift rows).
struct GoodsIdentity {
    QString 编号, 名称, 条形码, 辅助条码, 类型;
};

// A goods row picked in the list (cancel, restore, delete, log lines).
struct GoodsKey {
    qint64 id = 0;
    QString 编号, 名称;
};

// The field a failed save check points at.
enum class GoodsField {
    None, 编号, 名称, 类型, 库存数量, 进货价, 零售价, 最低售价, 库存下限, 条形码, 辅助条码, 拼音简码, 产地, 货位, 供应商, 简介
};

struct GoodsCheck {
    GoodsField field = GoodsField::None;
    QString message;             // empty: the check passed
    bool ok() const { return message.isEmpty(); }
};

// The goods archive: numbering, the save checks, storing with the cascade
// of a changed identity, deleting, cancelling and restoring.
namespace GoodsArchive {

inline QString Table() { return QStringLiteral("商品档案"); }

// The goods window's totals over its condition: the summed columns and
// expressions ("|" between them) and their captions in the status bar. The
// purchase price and what is computed from it only with `purchase`.
QString ListSums(bool purchase);
QStringList ListSumCaptions(bool purchase);

// The next free goods number: seven digits behind the shop number. Empty
// when the numbering fails.
QString NextGoodsNo(TDM &dm);
// The same without the shop prefix (offered when the number was left empty).
QString NextGoodsNoWithoutPrefix(TDM &dm);

// A new row with the defaults of a new article: a fresh number, today,
// the operator, points and discounts on, everything else 0.
GoodsRecord NewRecord(TDM &dm);
// The row with this key, or none.
std::optional<GoodsRecord> Load(Database &db, qint64 id);
GoodsIdentity IdentityOf(const GoodsRecord &r);

// The save checks in their order, up to the uniqueness of the number. An
// empty number gets a fresh number without prefix (put into r.编号) with
// its message; an empty minimum stock becomes "0". Numeric fields that are
// not numbers, negative prices, a type that is not one of "商品类型", and
// texts that their columns cannot hold are refused too.
GoodsCheck Check(TDM &dm, GoodsRecord &r);
// True when another row (not `exceptId`) has this number.
bool NumberExists(Database &db, const QString &number, qint64 exceptId = 0);

// Whether storing `now` over a row that held `old` changes what the copied
// rows hold.
bool IdentityChanged(const GoodsIdentity &old, const GoodsIdentity &now);
// Rewrites the five goods columns in every table that has "商品编号", for
// the rows that held the old number and the old name exactly. Raises on
// any failure (the caller's transaction then undoes everything).
void CascadeIdentity(Database &db, const GoodsIdentity &old, const GoodsIdentity &now);

// Stores the checked row with its log line, and for an edited row the
// cascade of a changed identity, all as one unit. Returns the row's key.
// A number taken meanwhile gives the duplicate check's failure (nothing
// stored); other failures raise and nothing is stored.
//
// An edited row is written only in the fields that differ from `original`
// (the row as the dialog read it; when null, the row as it is now), each on
// condition that it still holds what was read. The stock is written only
// when the operator changed it, as the difference between the typed figure
// and the figure shown, added to the stock as it is then: sales, stock-in
// and write-offs posted meanwhile stay counted. When another workstation
// changed one of the changed fields meanwhile, or deleted the row, nothing
// is stored and the result says so.
struct SaveResult {
    qint64 id = 0;
    GoodsCheck check;            // failed check (number taken, row changed or deleted meanwhile)
    bool changedMeanwhile = false;
    bool gone = false;
};
SaveResult Save(TDM &dm, GoodsRecord &r, const GoodsRecord *original = nullptr);

// Deletes a row with its log line.
void Delete(TDM &dm, const GoodsKey &key);
// Cancels or restores the rows in the given order: one log line each,
// then the flag; all as one unit.
void SetCancelled(TDM &dm, const QList<GoodsKey> &rows, bool cancelled);

// Messages of the save checks and the list window.
QString DuplicateNumberMessage();
QString ChangedMeanwhileMessage();
QString GoneMessage();
QString UnknownTypeMessage();
QString DeleteQuestion();
QString CancelQuestion();
QString RestoreQuestion();

} // namespace GoodsArchive
