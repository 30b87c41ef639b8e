/*
 * Edits the open receipt as the cashier types, without database access. Each method validates the
 * typed text and either refuses with the direction's message and the box to return to, or turns
 * the pending goods item into a new line or edits the last line. Either change adjusts
 * totalQuantity and totalAmount by the difference. The sum methods recompute the same figures from
 * the lines.
 */
#include "sales/SaleReceipt.h"

#include "sales/SalePricing.h"

namespace {
// The cashier's texts: a sale's, or a return's ("退售").
QString say(SaleDirection d, const char *sale, const char *ret)
{
    return QString::fromUtf8(d == SaleDirection::Return ? ret : sale);
}

QString minimumMessage(Money minimum)
{
    return QStringLiteral("该商品的最低售价为:") + minimum.toString() + QStringLiteral("元,不能低于最低售价销售");
}

SaleResult checkQuantity(const QString &text, SaleDirection d)
{
    // A blank box and a non-number get separate refusals; an accepted quantity gives an empty,
    // unchanged result.
    if (text.trimmed().isEmpty())
        return SaleResult::refuse(say(d, "销售数量不能为空,请您重新输入", "退售数量不能为空,请您重新输入"), SaleField::Quantity);
    if (!SalePricing::ParseNumber(text, nullptr))
        return SaleResult::refuse(say(d, "销售数量的数字格式有误,请您重新输入", "退售数量的数字格式有误,请您重新输入"),
                                  SaleField::Quantity);
    return {};
}
} // namespace

QString SaleReceipt::ReceiptNumber(const QString &operatorNo, const QString &posNo, const QDateTime &time)
{
    // The time has one-second resolution, so two receipts begun in the same second by the same
    // operator on the same till get the same number.
    return QStringLiteral("NO.") + operatorNo.trimmed() + posNo.trimmed() + time.toString(QStringLiteral("yyMMddhhmmss"));
}

void SaleReceipt::NewReceipt(const QString &operatorNo, const QString &posNo, const QDateTime &now)
{
    // The direction is left alone, so a return window's new receipts stay returns.
    member = SaleMember();
    lines.clear();
    totalQuantity = 0;
    totalAmount = Money();
    pending.reset();
    reservedNumber.clear();
    startTime = now;
    number = ReceiptNumber(operatorNo, posNo, now);
}

void SaleReceipt::AppendLine(const SaleLine &line)
{
    lines.push_back(line);
    // From here on the totals are kept by difference; code that edits lines without these methods
    // must adjust them, or totalQuantityText disagrees with sumQuantity.
    totalQuantity += line.quantity();
    totalAmount += line.合计金额;
}

SaleResult SaleReceipt::ChangeLastQuantity(const QString &quantityText)
{
    // With no lines the quantity is not even checked, and nothing is reported changed.
    if (lines.isEmpty()) return {};
    const SaleResult check = checkQuantity(quantityText, direction);
    if (!check.ok()) return check;
    SaleLine &l = lines.last();
    const double oldQ = l.quantity();
    const Money oldA = l.合计金额;
    l.数量 = quantityText.trimmed();
    SalePricing::RecomputeLine(l);
    // The rate is not recomputed; only the quantity and the amounts it drives change.
    totalQuantity += l.quantity() - oldQ;
    totalAmount += l.合计金额 - oldA;
    return {QString(), SaleField::Goods, true};
}

SaleResult SaleReceipt::RepriceLastLine(const QString &priceText, const QString &quantityText)
{
    const QString t = priceText.trimmed();
    const SaleDirection d = direction;
    if (t.isEmpty()) return SaleResult::refuse(say(d, "单价不能为空,请重新输入", "退售单价不能为空,请重新输入"), SaleField::Price);
    bool ok = false;
    // The text must parse both as money and by ParseNumber, so only plain decimals pass.
    const Money price = Money::fromString(t, &ok);
    // A return never pays back less than nothing (no minimum price guards it).
    if (!ok || !SalePricing::ParseNumber(t, nullptr) || (isReturn() && price < Money()))
        return SaleResult::refuse(say(d, "销售单价的金额格式有误,请您重新输入", "退售单价的金额格式有误,请您重新输入"),
                                  SaleField::Price);

    if (pending) {
        // The goods item waits for its price: the refusals keep it waiting,
        // so a corrected price still goes to it and not to the last line.
        if (!isReturn() && price < pending->最低售价)
            return SaleResult::refuse(minimumMessage(pending->最低售价), SaleField::Price);
        const SaleResult q = checkQuantity(quantityText, direction);
        if (!q.ok()) return q;
        const SaleLine line = SalePricing::LineAtPrice(*pending, price, quantityText);
        pending.reset();
        AppendLine(line);
        return {QString(), SaleField::Goods, true};
    }
    if (lines.isEmpty()) return {QString(), SaleField::Goods, false};
    SaleLine &l = lines.last();
    // Returns skip the minimum price; only the negative-price check above limits them.
    if (!isReturn() && l.最低售价 > price) return SaleResult::refuse(minimumMessage(l.最低售价), SaleField::Price);
    // The line keeps its own quantity.
    const Money oldA = l.合计金额;
    l.单价 = price;
    SalePricing::RecomputeLine(l);
    // A typed price sets the rate from the new amounts, and totalQuantity stays because the line
    // keeps its quantity.
    l.打折率 = SalePricing::RateOf(l.合计金额, l.原合计金额);
    totalAmount += l.合计金额 - oldA;
    return {QString(), SaleField::Goods, true};
}

SaleResult SaleReceipt::RerateLastLine(const QString &rateText, const QString &quantityText)
{
    const QString t = rateText.trimmed();
    const SaleDirection d = direction;
    if (t.isEmpty()) return SaleResult::refuse(say(d, "销售折率不能为空,请重新输入", "退售折率不能为空,请重新输入"), SaleField::Rate);
    double rate = 0;
    if (!SalePricing::ParseNumber(t, &rate))
        return SaleResult::refuse(say(d, "销售折率的数字格式有误,请您重新输入", "退售折率的数字格式有误,请您重新输入"),
                                  SaleField::Rate);
    if (rate > 100 || rate < 0)
        return SaleResult::refuse(say(d, "销售折率不能大于100或是小于0,请重新输入", "退售折率不能大于100或是小于0,请重新输入"),
                                  SaleField::Rate);

    if (pending) {
        // The price is the list price at the rate, to the fen: list 0.10 at rate 33 gives 0.03.
        const Money price = pending->零售价.percent(rate);
        if (!isReturn() && price < pending->最低售价) return SaleResult::refuse(minimumMessage(pending->最低售价), SaleField::Rate);
        const SaleResult q = checkQuantity(quantityText, direction);
        if (!q.ok()) return q;
        // The typed rate is passed on and kept although the rounded price implies another: that
        // 0.03 line keeps 33, not the 30 its amounts give.
        const SaleLine line = SalePricing::LineAtPrice(*pending, price, quantityText, rate);
        pending.reset();
        AppendLine(line);
        return {QString(), SaleField::Goods, true};
    }
    if (lines.isEmpty()) return {QString(), SaleField::Goods, false};
    SaleLine &l = lines.last();
    // The price comes from the line's list unit price, not its current price, so successive rates
    // do not compound.
    const Money price = l.原单价.percent(rate);
    if (!isReturn() && price < l.最低售价) return SaleResult::refuse(minimumMessage(l.最低售价), SaleField::Rate);
    const Money oldA = l.合计金额;
    l.单价 = price;
    l.打折率 = rate;
    SalePricing::RecomputeLine(l);
    totalAmount += l.合计金额 - oldA;
    return {QString(), SaleField::Goods, true};
}

bool SaleReceipt::RemoveSelectedLine(int index)
{
    if (index < 0 || index >= lines.size()) return false;
    totalQuantity -= lines[index].quantity();
    totalAmount -= lines[index].合计金额;
    lines.removeAt(index);
    return true;
}

// Formats the running total, not sumQuantity.
QString SaleReceipt::totalQuantityText() const { return SalePricing::FormatNumber(totalQuantity); }

// Recomputed from the lines on each call; the running totals are not read.
double SaleReceipt::sumQuantity() const
{
    double s = 0;
    for (const auto &l : lines) s += l.quantity();
    return s;
}

Money SaleReceipt::sumAmount() const
{
    Money s;
    for (const auto &l : lines) s += l.合计金额;
    return s;
}

Money SaleReceipt::listTotal() const
{
    Money s;
    for (const auto &l : lines) s += l.原合计金额;
    return s;
}

Money SaleReceipt::discountTotal() const
{
    Money s;
    for (const auto &l : lines) s += l.折让金额;
    return s;
}

Money SaleReceipt::profitTotal() const
{
    Money s;
    for (const auto &l : lines) s += l.利润;
    return s;
}
