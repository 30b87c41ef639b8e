#pragma once
#include "core/TDM.h"
#include "sales/SaleGoods.h"
#include "sales/SaleLine.h"
#include "sales/SaleMember.h"
#include "sales/SaleReceipt.h"

#include <optional>

// The pricing of a sale line: promotion (store-wide or by goods category),
// member-type rate, their combination, the minimum price and gifts. A pure
// function of its inputs; every money figure is rounded to the fen, half
// away from zero, at each step.
namespace SalePricing {

// A decimal number typed by the cashier ("2", "1.5", " 3 "); false for blank
// or anything else.
bool ParseNumber(const QString &text, double *value);
// The shortest decimal form of a quantity or rate ("85.5", "100", "0.25").
QString FormatNumber(double value);
// A rate rounded half away from zero to two decimals.
double RoundRate(double rate);
// amount / listAmount * 100 rounded to two decimals; 0 when the list amount is 0.
double RateOf(Money amount, Money listAmount);

// What the cashier chose for the line besides the goods.
struct LineInput {
    bool gift = false;
    QString quantity = QStringLiteral("1");   // the quantity box
    // A return recognises the walk-in member by its name in every rule
    // (a sale looks at the member type for the promotion).
    SaleDirection direction = SaleDirection::Sale;
};

// The goods line for `goods` sold to `member` under `param`.
// `categoryRate` is "打折率" of the goods category in "销售分类打折信息"
// (empty when the category has no row); it is read only for a promotion by
// category. The quantity must be a number (see ParseNumber).
SaleLine PriceGoodsLine(const SaleGoods &goods, const SaleMember &member, const SystemParameters &param,
                        std::optional<double> categoryRate, const LineInput &input);

// A line for `goods` at the unit price `price` (a typed price or a price
// from a typed rate): amount, list amount, discount and profit for the
// quantity, rate = amount / list amount * 100 unless `rate` is given.
SaleLine LineAtPrice(const SaleGoods &goods, Money price, const QString &quantity, std::optional<double> rate = {});

// Recomputes amount, list amount, discount, profit of a line from its price
// and quantity.
void RecomputeLine(SaleLine &line);

} // namespace SalePricing
