/*
 * Parses and formats the cashier's numbers and prices sale lines. PriceGoodsLine chooses a unit
 * price and rate from the promotion, the member rate and the minimum price, and LineAtPrice takes
 * a typed price. Both end in RecomputeLine, which derives the line's amounts from its price and
 * quantity.
 */
#include "sales/SalePricing.h"

#include <QLocale>
#include <cmath>

namespace SalePricing {

bool ParseNumber(const QString &text, double *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // The filter refuses exponents ("1e3"), letters and inner blanks, and the C locale then always
    // reads '.' as the decimal point.
    for (const QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+'))) return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The value is written only on success, so SaleLine::quantity reads 0 for text that does not
    // parse.
    if (!ok || !std::isfinite(v)) return false;
    if (value) *value = v;
    return true;
}

QString FormatNumber(double value)
{
    // Six decimals hide the binary noise of sums such as 0.1 + 0.2.
    QString s = QString::number(std::round(value * 1e6) / 1e6, 'f', 6);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

double RoundRate(double rate)
{
    const long double v = (long double)rate * 100.0L;
    const long double eps = 1e-7L;
    // The epsilon lifts values stored just under a half: 12.345 times 100 is 1234.4999..., which
    // with 0.5 and eps floors to 1235, giving 12.35.
    const long double r = v >= 0 ? std::floor(v + 0.5L + eps) : -std::floor(-v + 0.5L + eps);
    return double(r / 100.0L);
}

double RateOf(Money amount, Money listAmount)
{
    if (listAmount.isZero()) return 0;
    return RoundRate(double((long double)amount.fen() * 100.0L / (long double)listAmount.fen()));
}

void RecomputeLine(SaleLine &line)
{
    const double n = line.quantity();
    line.合计金额 = line.单价.times(n);
    line.原合计金额 = line.原单价.times(n);
    // A gift priced 0 thus carries its whole list amount as discount and minus its purchase cost
    // as profit, and a quantity that does not parse zeroes every amount.
    line.折让金额 = line.原合计金额 - line.合计金额;
    line.利润 = line.合计金额 - line.进货价.times(n);
}

namespace {
SaleLine lineFromGoods(const SaleGoods &g, const QString &quantity)
{
    SaleLine l;
    l.商品编号 = g.编号;
    l.商品条形码 = g.条形码;
    l.商品辅助条码 = g.辅助条码;
    l.商品名称 = g.名称;
    l.商品类型 = g.类型;
    l.原单价 = g.零售价;
    l.进货价 = g.进货价;
    l.最低售价 = g.最低售价;
    l.参与积分 = g.是否参与积分;
    l.参与打折 = g.是否参与打折;
    l.数量 = quantity.trimmed();
    return l;
}
} // namespace

SaleLine LineAtPrice(const SaleGoods &goods, Money price, const QString &quantity, std::optional<double> rate)
{
    SaleLine l = lineFromGoods(goods, quantity);
    l.单价 = price;
    RecomputeLine(l);
    l.打折率 = rate ? *rate : RateOf(l.合计金额, l.原合计金额);
    l.是否赠送 = false;
    return l;
}

SaleLine PriceGoodsLine(const SaleGoods &g, const SaleMember &member, const SystemParameters &param,
                        std::optional<double> categoryRate, const LineInput &input)
{
    const Money L = g.零售价;
    const double M = member.rate;
    Money P;
    double R = 100;

    const bool promotion = param.当前是否促销 && g.是否参与打折;
    if (promotion) {
        const bool byCategory = param.促销打折方式 == 1;
        const bool categoryMissing = byCategory && !categoryRate;
        const double Q = byCategory ? (categoryRate ? *categoryRate : 100.0) : param.促销打折_全场打折率;
        // A sale tests the member type and a return tests the walk-in member; a no-card buyer gets
        // the promotion rate only.
        const bool noCard = input.direction == SaleDirection::Return ? member.isNoCardMember() : member.hasNoCardType();
        if (!noCard) {
            switch (param.促销打折_会员打折方式) {
            case 0: R = Q; break;
            case 1: R = M; break;
            // Promotion 90 with member 95 gives 85.5; without a category row the member rate alone
            // applies.
            default: R = categoryMissing ? M : Q * M / 100.0; break;   // discount on discount
            }
        } else {
            R = Q;
        }
        P = L.percent(R);
    } else if (g.是否参与打折) {
        if (!member.isNoCardMember()) {
            if (param.会员是否享受按会员类型打折优惠) { P = L.percent(M); R = M; }
            else { P = L; R = 100; }
        } else {
            P = L.percent(M);
            R = M;
        }
    } else {
        P = L;
        R = 100;
    }

    // Never below the minimum price.
    if (P < g.最低售价) {
        P = g.最低售价;
        // The rate follows the raised price: list 10.00 at rate 50 gives 5.00, and a minimum of
        // 6.00 lifts it to 6.00 and rate 60.
        R = RateOf(P, L);
    }

    SaleLine l = lineFromGoods(g, input.quantity);
    l.单价 = input.gift ? Money() : P;
    l.是否赠送 = input.gift;
    l.打折率 = R;
    RecomputeLine(l);
    return l;
}

} // namespace SalePricing

double SaleLine::quantity() const
{
    double v = 0;
    SalePricing::ParseNumber(数量, &v);
    return v;
}

QString SaleLine::rateText() const { return SalePricing::FormatNumber(打折率); }

QString SaleMember::pointsText() const
{
    if (积分为空) return QString();
    return QString::number(std::round(积分), 'f', 0);
}
