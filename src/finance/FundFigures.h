#pragma once
// The money that moved through the shop in a period: sales and returns,
// stock-in and returns to suppliers, member cards, deposits and recharges,
// daily income and expense, stocktaking and loss write-off. Each figure is
// one aggregate statement over a half-open range of days on the raw date
// column; the per-operator figures run one grouped statement per table.
#include "db/Database.h"
#include "db/Money.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

namespace fund {

// A period of whole days, first and last day included; read as
// [first, last + 1) on every date column.
struct Period {
    QDate first;
    QDate last;
    bool isValid() const { return first.isValid() && last.isValid(); }
};

enum class Mode { Today, Week, Month, History };

// The days a mode covers up to `today`; weeks start on Sunday.
Period PeriodOf(Mode mode, const QDate &today);
// The window caption of a mode: the fund summary or the per-operator one.
QString Caption(Mode mode, bool perOperator);

// Which rows count: an operator (empty: every operator) and a shop number
// (empty: every shop).
struct Filter {
    QString operatorName;
    QString shopNo;
};

struct Figures {
    double salesCount = 0;
    Money salesTotal, salesProfit, cashPaid, cardPaid;
    double returnsCount = 0;
    Money returnsTotal, returnsProfit, cashRefunded, cardRefunded;
    double stockInCount = 0;
    Money stockInTotal;
    double supplierReturnCount = 0;
    Money supplierReturnTotal;
    qint64 newCards = 0;
    Money depositTotal;
    qint64 cancelledCards = 0;
    Money cancelRefund;
    qint64 restoredCards = 0;
    Money restoreTotal;
    Money rechargeTotal;
    Money dailyNet, dailyIncome;
    double gainCount = 0;
    Money gainTotal;
    double shortCount = 0;
    Money shortTotal;
    double lossCount = 0;
    Money lossTotal;

    // Derived figures.
    double netCount() const { return salesCount - returnsCount; }
    Money netTotal() const { return salesTotal - returnsTotal; }
    Money netCash() const { return cashPaid - cashRefunded; }
    Money netCard() const { return cardPaid - cardRefunded; }
    Money netProfit() const { return salesProfit - returnsProfit; }
    Money dailyExpense() const { return dailyIncome - dailyNet; }
    Money grandTotal() const
    {
        return netTotal() - stockInTotal + supplierReturnTotal + depositTotal - cancelRefund + restoreTotal
               + rechargeTotal + dailyNet;
    }
    Money grandCard() const { return netCard(); }
    Money grandCash() const { return grandTotal() - grandCard(); }
};

// "0" for counts (whole or with the decimals a quantity has), "0.00" for money.
QString CountText(double count);

// The figures of one filter. With `depositAdjustments` (the fund windows,
// not the handover) the deposit total loses the adjustments recorded after
// the period and gains those recorded within it.
Figures Compute(Database &db, const Period &period, const Filter &filter, bool depositAdjustments);

// The figures of every operator of one shop (empty: every shop), one
// grouped statement per table; operators without rows get zero figures.
QMap<QString, Figures> ComputeByOperator(Database &db, const Period &period, const QString &shopNo,
                                         const QStringList &operators);

// Whether long periods on the embedded engine are read in parts at once
// (on by default; the benchmark compares both ways).
void SetPartedReading(bool on);

// The operators' names in the order of their numbers.
QStringList OperatorNames(Database &db);

} // namespace fund
