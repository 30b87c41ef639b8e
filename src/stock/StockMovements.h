#pragma once
// Stock movements other than sales: stock-in from a supplier, returns to a
// supplier, stocktaking and loss write-off, with their corrections.
//
// Each line is one transaction: its record row and the relative update of
// the goods row ("库存数量"="库存数量"+? ...), so that a sale posted on a till
// meanwhile is never overwritten. Averages are computed in the same UPDATE
// from the row's current values. Limits (a return or write-off larger than
// the stock) are re-checked in the updating statement. The log line follows
// the commit.
#include "core/TDM.h"
#include "db/Money.h"
#include "db/SqlFragment.h"

#include <QDate>
#include <optional>

namespace stock {

struct StockContext {
    Database *db = nullptr;
    QString shopNo = QStringLiteral("0001");
    QString operatorName;
    QString posNo = QStringLiteral("001");
    int returnPriceBasis = 0;            // "退货时退货价的依据"
    QDate today = QDate::currentDate();
    static StockContext FromDM(TDM &dm);
};

struct OpResult {
    QString message;                     // empty: done
    bool ok() const { return message.isEmpty(); }
};

// The goods row as a stock dialog shows it.
struct GoodsRow {
    qint64 id = 0;
    QString 编号, 条形码, 辅助条码, 名称, 类型;
    double 库存数量 = 0;
    Money 进货价, 零售价;
};
std::optional<GoodsRow> LoadGoods(Database &db, const QString &goodsNo);

// A whole, non-negative quantity typed as digits: "0", "00" and "0.0" are
// the same 0. nullopt for empty, negative, fractional or non-numeric text.
std::optional<qint64> ParseQuantity(const QString &text);
// The shortest decimal form of a number ("10", "2.5").
QString NumberText(double v);

// --- Stock-in -----------------------------------------------------------------
struct StockLine {
    QString 单号, 供应商, 商品编号;
    qint64 quantity = 0;
    Money price, total;
    QDate date;
};
// Records the line, raises the stock, re-averages "进货价" over the stock on
// hand (never below 0) and adds to "进货数量" and "进货总额".
OpResult StockIn(const StockContext &ctx, const StockLine &line);
// Changes quantity, price, supplier and date of a stock-in line; its total
// becomes quantity x price. The stock moves by the quantity difference only
// when the line is the goods' latest stock-in; the purchase totals always do.
OpResult CorrectStockIn(const StockContext &ctx, qint64 id, qint64 quantity, Money price, const QString &supplier,
                        const QDate &date);
// Deletes the line; the goods row keeps its stock and totals.
OpResult DeleteStockIn(const StockContext &ctx, qint64 id);

// --- Returns to supplier ------------------------------------------------------
// The price offered for a return under the basis: 0 the goods' "进货价";
// 1 the price of the latest stock-in from this supplier; 2 the highest price
// from this supplier; the goods' price when there is no such stock-in.
Money OfferedReturnPrice(Database &db, int basis, const QString &supplier, const GoodsRow &goods);
// Records the return line and lowers stock and purchase totals. "进货价"
// becomes (value - line total) / remaining stock when both are above 0 and
// stays otherwise. A quantity above the current stock is refused.
OpResult SupplierReturn(const StockContext &ctx, const StockLine &line);
OpResult CorrectSupplierReturn(const StockContext &ctx, qint64 id, qint64 quantity, Money price, const QString &supplier,
                               const QDate &date);
OpResult DeleteSupplierReturn(const StockContext &ctx, qint64 id);

// --- Stocktaking --------------------------------------------------------------
struct CountDifference {
    double surplus = 0, shortage = 0;    // quantities
    Money surplusValue, shortageValue;   // at retail price / purchase price
};
CountDifference Difference(double recorded, double counted, Money cost, Money retail);
struct CountResult : OpResult {
    double recorded = 0;
    CountDifference difference;
};
// Records the count and sets the stock to it, by the difference to the
// stock on record in the same statement (a sale meanwhile is counted as
// part of the record).
CountResult StoreCount(const StockContext &ctx, const QString &goodsNo, qint64 counted, const QDate &date);
// Changes the counted quantity of a record. The record and the goods'
// surplus and shortage totals always follow; the stock moves by the change
// only when the record is the goods' latest count.
OpResult CorrectCount(const StockContext &ctx, qint64 id, qint64 counted);
// The condition of goods registered until `end` and not counted in
// [start, end] (days).
SqlFragment UncountedCondition(const QDate &start, const QDate &end);

// --- Loss write-off -----------------------------------------------------------
OpResult WriteOff(const StockContext &ctx, const QString &goodsNo, qint64 quantity, const QDate &date);
OpResult CorrectWriteOff(const StockContext &ctx, qint64 id, qint64 quantity);

} // namespace stock
