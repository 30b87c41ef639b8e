/*
 * Turns what the cashier types on the sale screen into a member or goods lines. Member selection
 * reads the member file, checks the member's state and balance, and fills a MemberResult. Goods
 * lookup checks the entry, then searches the goods file (or, for a return, a sold receipt) and
 * passes a single match to sell. sell either appends a priced line or parks the goods in
 * receipt.pending until a price or rate is typed. Every result carries a message and the field
 * that should take focus next.
 */
#include "sales/SaleLookup.h"

#include "db/PasswordHash.h"
#include "goods/GoodsSearch.h"
#include "sales/SalePricing.h"

#include <QHash>
#include <QSet>

namespace SaleLookup {
namespace {
const QString kMemberUnknown = QStringLiteral("您输入的卡号或编号有误,请您重新输入");

MemberResult refuse(const QString &m, SaleField f)
{
    MemberResult r;
    r.message = m;
    r.focus = f;
    return r;
}

// Always reads row 0, so callers use it only after checking that the set is not empty.
QString text(const RowSet &rs, const char *column)
{
    return rs.value(0, QString::fromUtf8(column)).toString().trimmed();
}
} // namespace

QString MemberSwitchRefusal(SaleDirection direction)
{
    if (direction == SaleDirection::Return)
        return QStringLiteral("当前的退售还没有结束，不能进行会员的切换,如果需切换,请先单击【Del】,取消当前退售单");
    return QStringLiteral("当前的销售还没有结束，不能进行会员的切换,如果需切换,请先单击【Del】,取消当前销售单");
}

double MemberTypeRate(Database &db, const QString &typeName)
{
    const RowSet rs = db.fetch(QStringLiteral("SELECT \"折扣率\" FROM \"会员类型\" WHERE \"类型名称\"=?"), {typeName}, 1);
    // A missing type row and a null rate both mean full price, 100.
    if (rs.rows.isEmpty() || rs.rows[0][0].isNull()) return 100;
    return rs.rows[0][0].toDouble();
}

std::optional<double> CategoryRate(Database &db, const QString &category)
{
    const RowSet rs = db.fetch(QStringLiteral("SELECT \"打折率\" FROM \"销售分类打折信息\" WHERE \"类型名称\"=? ORDER BY \"ID\""),
                               {category}, 1);
    // nullopt means the category has no row at all. This lets the caller tell an unlisted category
    // from one listed with a blank rate, which counts as 100.
    if (rs.rows.isEmpty()) return std::nullopt;
    const QVariant v = rs.rows[0][0];
    if (v.isNull() || v.toString().trimmed().isEmpty()) return 100.0;
    return v.toDouble();
}

MemberResult SelectMember(Database &db, const SaleReceipt &receipt, const QString &input)
{
    // Refuses before any lookup once the receipt has lines, and sends focus back to the goods
    // field.
    if (receipt.hasLines()) return refuse(MemberSwitchRefusal(receipt.direction), SaleField::Goods);
    const QString t = input.trimmed();
    if (t.isEmpty()) return refuse(kMemberUnknown, SaleField::Member);
    // One input matches either the member number or the card number; when several rows match, the
    // lowest ID wins.
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM \"会员档案\" WHERE \"编号\"=? OR \"卡号\"=? ORDER BY \"ID\""),
                               {t, t}, 1);
    if (rs.rows.isEmpty()) return refuse(kMemberUnknown, SaleField::Member);
    // On a return the state is left empty, so cancelled, lost or expired cards can still take
    // goods back.
    const QString state = receipt.isReturn() ? QString() : text(rs, "状态");
    if (state == QStringLiteral("已注销")) return refuse(QStringLiteral("该会员处于注销状态，不能进行销售"), SaleField::Member);
    if (state == QStringLiteral("已挂失")) return refuse(QStringLiteral("该会员处于挂失状态，不能进行销售"), SaleField::Member);
    if (state == QStringLiteral("已到期")) return refuse(QStringLiteral("该会员卡已经过期了，不能进行销售"), SaleField::Member);

    MemberResult r;
    r.focus = SaleField::Goods;
    const QVariant pw = rs.value(0, QStringLiteral("密码"));
    r.storedPassword = pw.isNull() ? QString() : pw.toString();
    // A password is asked for only when a non-blank one is stored; the raw stored text is later
    // checked by MemberPasswordMatches.
    r.passwordRequired = !r.storedPassword.trimmed().isEmpty();
    SaleMember &m = r.member;
    m.编号 = text(rs, "编号");
    m.卡号 = text(rs, "卡号");
    m.姓名 = text(rs, "姓名");
    m.类型 = text(rs, "类型");
    m.性别 = text(rs, "性别");
    const QDateTime reg = Database::toDateTime(rs.value(0, QStringLiteral("登记日期")));
    // The registration date is kept as yyyyMMdd text, and is empty when the date is invalid.
    m.办卡时间 = reg.isValid() ? reg.toString(QStringLiteral("yyyyMMdd")) : QString();
    m.卡内金额 = Money::fromVariant(rs.value(0, QStringLiteral("卡内金额")));
    m.积分 = rs.value(0, QStringLiteral("积分")).toDouble();
    m.积分为空 = false;
    m.积分余数 = rs.value(0, QStringLiteral("积分余数")).toDouble();
    m.介绍人编号 = text(rs, "介绍人编号");
    // The member's rate comes from the member's type, not from the member row.
    m.rate = MemberTypeRate(db, m.类型);
    // Only card members get the debt notice, and only when the balance is below zero; the
    // selection itself still succeeds.
    if (!m.isNoCardMember() && m.卡内金额 < Money())
        r.debtNotice = QStringLiteral("【注意】该会员卡内已欠款金额达：￥") + m.卡内金额.toString() + QStringLiteral(" 元");
    return r;
}

MemberResult SelectNoCardMember(Database &db, const SaleReceipt &receipt)
{
    if (receipt.hasLines()) return refuse(MemberSwitchRefusal(), SaleField::Goods);
    MemberResult r;
    r.focus = SaleField::Goods;
    SaleMember &m = r.member;
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM \"会员档案\" WHERE \"姓名\"=? ORDER BY \"ID\""),
                               {SaleMember::NoCardName()}, 1);
    // The member row with the no-card name is used when it exists; otherwise the fixed numbers
    // 000000000 and the no-card name fill the member.
    if (!rs.rows.isEmpty()) {
        m.编号 = text(rs, "编号");
        m.卡号 = text(rs, "卡号");
        m.姓名 = text(rs, "姓名");
        m.类型 = text(rs, "类型");
        const QVariant points = rs.value(0, QStringLiteral("积分"));
        m.积分为空 = points.isNull();
        m.积分 = points.toDouble();
    } else {
        m.编号 = m.卡号 = QStringLiteral("000000000");
        m.姓名 = m.类型 = SaleMember::NoCardName();
        m.积分 = 0;
        m.积分为空 = false;
    }
    // The no-card member never carries a card balance, whatever the row holds.
    m.卡内金额 = Money();
    m.rate = MemberTypeRate(db, SaleMember::NoCardName());
    return r;
}

bool MemberPasswordMatches(const QString &stored, const QString &typed)
{
    // A stored value in the hash format is verified against the typed text; anything else is
    // compared as plain text.
    if (zv::IsPasswordHash(stored)) return zv::VerifyPassword(typed, stored);
    return stored == typed;
}

namespace {
GoodsResult refuseGoods(const QString &m, SaleField f)
{
    GoodsResult r;
    r.kind = GoodsResult::Kind::Refused;
    r.message = m;
    r.focus = f;
    return r;
}

// Decides the fate of one matched goods row: refuse it, park it until a price or rate is typed, or
// price it and append a line.
GoodsResult sell(TDM &dm, Database &db, SaleReceipt &receipt, const SaleGoods &g, const GoodsEntry &entry, const QString &rateBox)
{
    // Cancelled goods and stock play no part in a return.
    if (!receipt.isReturn()) {
        if (g.是否注销) return refuseGoods(QStringLiteral("该商品已经被注销，不能再被销售"), SaleField::Goods);
        // Only a stock of exactly 0 is refused here.
        if (g.库存数量 == 0) return refuseGoods(QStringLiteral("该商品的库存数量为0，不能再销售"), SaleField::Goods);
    }
    GoodsResult r;
    r.goods = g;
    if (entry.specifiedPrice) {
        // The goods wait in receipt.pending until the price is typed; no line is added yet.
        receipt.pending = g;
        r.kind = GoodsResult::Kind::AwaitPrice;
        r.priceText = g.零售价.toString();
        r.focus = SaleField::Price;
        return r;
    }
    if (entry.specifiedRate) {
        receipt.pending = g;
        r.kind = GoodsResult::Kind::AwaitRate;
        r.priceText = g.零售价.toString();
        const QString rate = rateBox.trimmed();
        // The rate is prefilled with 100 on a return or when the box is blank or "0"; otherwise
        // the box text is kept as typed, untrimmed.
        r.rateText = receipt.isReturn() || rate.isEmpty() || rate == QLatin1String("0") ? QStringLiteral("100") : rateBox;
        r.focus = SaleField::Rate;
        return r;
    }
    const SystemParameters &p = dm.Param;
    std::optional<double> category;
    // A category rate is looked up only when a promotion is on, the goods take part in discounts
    // and the promotion mode is 1; otherwise PriceGoodsLine gets no category rate.
    if (p.当前是否促销 && g.是否参与打折 && p.促销打折方式 == 1) category = CategoryRate(db, g.类型);
    SalePricing::LineInput in;
    // Returns never add gift lines.
    in.gift = entry.gift && !receipt.isReturn();
    in.quantity = entry.quantity;
    in.direction = receipt.direction;
    receipt.AppendLine(SalePricing::PriceGoodsLine(g, receipt.member, p, category, in));
    r.kind = GoodsResult::Kind::Added;
    r.focus = SaleField::Goods;
    return r;
}

GoodsResult checkEntry(const SaleReceipt &receipt, const GoodsEntry &entry, bool *ok)
{
    *ok = false;
    const bool back = receipt.isReturn();
    // The checks run in order (member chosen, quantity present, quantity parseable), and the first
    // failure is returned.
    if (!receipt.member.isChosen())
        return refuseGoods(back ? QStringLiteral("请输入会员信息再进行商品退售") : QStringLiteral("请输入会员信息再进行商品销售"),
                           SaleField::Member);
    if (entry.quantity.trimmed().isEmpty())
        return refuseGoods(back ? QStringLiteral("退货数量不能为空,请您重新输入") : QStringLiteral("销售数量不能为空,请您重新输入"),
                           SaleField::Quantity);
    if (!SalePricing::ParseNumber(entry.quantity, nullptr))
        return refuseGoods(back ? QStringLiteral("退售数量的数字格式有误,请您重新输入")
                                : QStringLiteral("销售数量的数字格式有误,请您重新输入"),
                           SaleField::Quantity);
    *ok = true;
    return {};
}

// The goods search on `db`: the data module's own statement on its
// connection, the same conditions for another connection's engine.
SqlFragment searchSql(TDM &dm, Database &db, const QString &text)
{
    // The data module's builder is used only when it is connected and db is its own connection,
    // which is compared by address.
    if (dm.isConnected() && &db == &dm.db()) return dm.BuildGoodsSearchSql(text, 2);
    return GoodsSearch::BuildSql(db, text, dm.Filter, 2);
}

const QString kNoGoods = QStringLiteral("该商品并不存在或是该商品已经被注销不能再销售,请您重新输入");
const QString kCancelledGoods = QStringLiteral("该商品已经被注销，不能再被销售");
const QString kNoReturnGoods = QStringLiteral("该商品并不存在,请您重新输入");

// A return: a sale receipt's lines, or goods found as a sale finds them
// (cancelled goods included).
GoodsResult lookupReturn(TDM &dm, Database &db, SaleReceipt &receipt, const QString &t, const GoodsEntry &entry, const QString &rateBox)
{
    if (!receipt.member.isChosen()) return refuseGoods(QStringLiteral("请输入会员信息再进行商品退售"), SaleField::Member);
    // The input is first tried as a sale receipt number; if lines are found, all of them are
    // appended and no goods search runs.
    const QVector<SaleLine> sold = SaleReceiptLines(db, t);
    if (!sold.isEmpty()) {
        for (const SaleLine &l : sold) receipt.AppendLine(l);
        GoodsResult r;
        r.kind = GoodsResult::Kind::ReceiptAdded;
        r.focus = SaleField::Goods;
        r.linesAdded = int(sold.size());
        // Counts earlier returns of these lines so the caller can ask ReturnedBeforeQuestion.
        r.returnedBefore = ReturnedBefore(db, t, sold);
        return r;
    }
    bool ok = false;
    // Entry checks apply only to the goods path, not to a whole-receipt return.
    GoodsResult early = checkEntry(receipt, entry, &ok);
    if (!ok) return early;
    SqlFragment f = searchSql(dm, db, t);
    // This search has no cancelled filter, so cancelled goods can be returned.
    f.sql += QStringLiteral(" ORDER BY \"编号\"");
    const RowSet rs = db.fetch(f.sql + QStringLiteral(" LIMIT 2"), f.params);
    if (rs.rows.isEmpty()) return refuseGoods(kNoReturnGoods, SaleField::Goods);
    // With two rows, the fragment without LIMIT is handed back for the selection list.
    if (rs.rows.size() > 1) {
        GoodsResult r;
        r.kind = GoodsResult::Kind::Several;
        r.choices = f;
        r.focus = SaleField::Goods;
        return r;
    }
    return sell(dm, db, receipt, SaleGoods::fromRow(rs, 0), entry, rateBox);
}
} // namespace

QString ReturnedBeforeQuestion()
{
    return QStringLiteral("该销售单中的商品已经有过退货记录,您是否确定还要继续退货？(Y/N)");
}

int ReturnedBefore(Database &db, const QString &input, const QVector<SaleLine> &lines)
{
    const QString t = input.trimmed();
    // Blank input or no lines leaves nothing to compare, so the count is 0.
    if (t.isEmpty() || lines.isEmpty()) return 0;
    // Finds the sale head under either number spelling; only its member and its sale time are
    // needed.
    const RowSet head = db.fetch(QStringLiteral("SELECT \"会员编号\",\"开单时间\" FROM \"销售单\" WHERE \"单号\" IN (?,?) ORDER BY \"ID\""),
                                 {t, QStringLiteral("NO.") + t}, 1);
    if (head.rows.isEmpty()) return 0;
    const QString member = head.value(0, QStringLiteral("会员编号")).toString().trimmed();
    const QDateTime sold = Database::toDateTime(head.value(0, QStringLiteral("开单时间")));
    QSet<QString> keys;     // goods number and unit price of the receipt's lines
    QStringList goods;
    for (const SaleLine &l : lines) {
        keys.insert(l.商品编号 + QLatin1Char('|') + l.单价.toString());
        if (!goods.contains(l.商品编号)) goods << l.商品编号;
    }
    QString marks;
    // Parameters follow the placeholder order: member, sale time, then one per distinct goods
    // number.
    QVariantList params{member, Database::sqlDateTime(sold)};
    for (const QString &g : goods) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        params << g;
    }
    const RowSet rs = db.fetch(QStringLiteral("SELECT r.\"商品编号\",r.\"单价\" FROM \"退货单信息\" r JOIN \"退货单\" h ON h.\"单号\"=r.\"退货单号\" "
                                              "WHERE h.\"会员编号\"=? AND r.\"退货时间\">=? AND r.\"商品编号\" IN (%1)")
                                   .arg(marks),
                               params);
    int n = 0;
    // A return line counts once when its goods number and unit price match a sold line. For
    // example, sold A at 5.00 and B at 3.00, with returns of A at 5.00 and A at 4.00, gives 1.
    for (int i = 0; i < rs.rows.size(); ++i)
        n += keys.contains(rs.rows[i][0].toString().trimmed() + QLatin1Char('|') + Money::fromVariant(rs.rows[i][1]).toString());
    return n;
}

QVector<SaleLine> SaleReceiptLines(Database &db, const QString &input)
{
    QVector<SaleLine> out;
    const QString t = input.trimmed();
    if (t.isEmpty()) return out;
    // Both spellings by the receipt number index.
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM \"销售单信息\" WHERE \"销售单号\" IN (?,?) ORDER BY \"ID\""),
                               {t, QStringLiteral("NO.") + t});
    if (rs.rows.isEmpty()) return out;
    QStringList numbers;
    for (int i = 0; i < rs.rows.size(); ++i) {
        const QString no = rs.value(i, QStringLiteral("商品编号")).toString().trimmed();
        // Keeping only distinct goods numbers makes one placeholder per goods in the IN list.
        if (!numbers.contains(no)) numbers << no;
    }
    // The flags of the goods as they are now, one statement for all.
    QHash<QString, QPair<bool, bool>> flags;
    QString marks;
    QVariantList params;
    for (const QString &n : numbers) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        params << n;
    }
    const RowSet gs = db.fetch(QStringLiteral("SELECT \"编号\",\"是否参与积分\",\"是否参与打折\" FROM \"商品档案\" WHERE \"编号\" IN (%1)")
                                   .arg(marks),
                               params);
    for (int i = 0; i < gs.rows.size(); ++i)
        flags.insert(gs.value(i, QStringLiteral("编号")).toString().trimmed(),
                     {Database::toBool(gs.value(i, QStringLiteral("是否参与积分"))),
                      Database::toBool(gs.value(i, QStringLiteral("是否参与打折")))});
    const auto text = [&](int row, const char *c) { return rs.value(row, QString::fromUtf8(c)).toString().trimmed(); };
    const auto cash = [&](int row, const char *c) { return Money::fromVariant(rs.value(row, QString::fromUtf8(c))); };
    for (int i = 0; i < rs.rows.size(); ++i) {
        SaleLine l;
        l.商品编号 = text(i, "商品编号");
        l.商品条形码 = text(i, "商品条形码");
        l.商品辅助条码 = text(i, "商品辅助条码");
        l.商品名称 = text(i, "商品名称");
        l.商品类型 = text(i, "商品类型");
        l.单价 = cash(i, "单价");
        l.数量 = SalePricing::FormatNumber(rs.value(i, QStringLiteral("数量")).toDouble());
        l.合计金额 = cash(i, "合计金额");
        // Sale lines store the original retail price, purchase unit price and total profit under
        // their own column names, which map onto these SaleLine fields.
        l.原单价 = cash(i, "原零售价");
        l.原合计金额 = cash(i, "原合计金额");
        l.进货价 = cash(i, "进货单价");
        l.利润 = cash(i, "合计利润");
        // The discount amount is not read from the row; it is the original total minus the total.
        l.折让金额 = l.原合计金额 - l.合计金额;
        l.打折率 = rs.value(i, QStringLiteral("打折率")).toDouble();
        // A goods record gone since the sale earns no points back.
        const auto f = flags.value(l.商品编号, {false, false});
        l.参与积分 = f.first;
        l.参与打折 = f.second;
        out.push_back(l);
    }
    return out;
}

GoodsResult LookupGoods(TDM &dm, SaleReceipt &receipt, const QString &input, const GoodsEntry &entry, const QString &rateBox)
{
    // Runs on the data module's own connection.
    return LookupGoodsOn(dm, dm.db(), receipt, input, entry, rateBox);
}

GoodsResult LookupGoodsOn(TDM &dm, Database &db, SaleReceipt &receipt, const QString &input, const GoodsEntry &entry,
                          const QString &rateBox)
{
    const QString t = input.trimmed();
    // Returns take their own path, and a blank return input is refused before any member check.
    if (receipt.isReturn()) {
        if (t.isEmpty()) return refuseGoods(kNoReturnGoods, SaleField::Goods);
        return lookupReturn(dm, db, receipt, t, entry, rateBox);
    }
    bool ok = false;
    GoodsResult early = checkEntry(receipt, entry, &ok);
    if (!ok) return early;
    // For a sale the entry is checked before the input, so a missing member is reported even when
    // the input is blank.
    if (t.isEmpty()) return refuseGoods(kNoGoods, SaleField::Goods);
    SqlFragment f = searchSql(dm, db, t);
    // A sale matches only goods that are not cancelled.
    f.sql += QStringLiteral(" AND \"是否注销\"=? ORDER BY \"编号\"");
    f.params << false;
    // Two rows tell one match from several; the selection list runs the
    // statement itself.
    const RowSet rs = db.fetch(f.sql + QStringLiteral(" LIMIT 2"), f.params);
    if (rs.rows.isEmpty()) {
        // The only goods the code finds are cancelled: say so.
        SqlFragment c = searchSql(dm, db, t);
        c.sql += QStringLiteral(" AND \"是否注销\"=? ORDER BY \"编号\" LIMIT 2");
        c.params << true;
        // Exactly one cancelled match gives the cancelled message; none or several give the
        // not-found message.
        if (db.fetch(c.sql, c.params).rows.size() == 1) return refuseGoods(kCancelledGoods, SaleField::Goods);
        return refuseGoods(kNoGoods, SaleField::Goods);
    }
    if (rs.rows.size() > 1) {
        GoodsResult r;
        r.kind = GoodsResult::Kind::Several;
        // f has no LIMIT appended, so the selection list sees every match.
        r.choices = f;
        r.focus = SaleField::Goods;
        return r;
    }
    return sell(dm, db, receipt, SaleGoods::fromRow(rs, 0), entry, rateBox);
}

GoodsResult PickGoods(TDM &dm, SaleReceipt &receipt, const QString &picked, const GoodsEntry &entry, const QString &rateBox)
{
    // Runs on the data module's own connection.
    return PickGoodsOn(dm, dm.db(), receipt, picked, entry, rateBox);
}

GoodsResult PickGoodsOn(TDM &dm, Database &db, SaleReceipt &receipt, const QString &picked, const GoodsEntry &entry,
                        const QString &rateBox)
{
    QString number = picked;
    // The "<NONE>" pick is refused with an empty message.
    if (number == QLatin1String("<NONE>")) return refuseGoods(QString(), SaleField::Goods);
    const int bar = number.indexOf(QLatin1Char('|'));
    // Only the text before the first bar is the goods number; for example "A001|x" gives "A001".
    if (bar >= 0) number = number.left(bar);
    bool ok = false;
    GoodsResult early = checkEntry(receipt, entry, &ok);
    if (!ok) return early;
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM \"商品档案\" WHERE \"编号\"=?"), {number}, 1);
    // Cancelled goods are not filtered here; on a sale, sell refuses them.
    if (rs.rows.isEmpty()) return refuseGoods(receipt.isReturn() ? kNoReturnGoods : kNoGoods, SaleField::Goods);
    return sell(dm, db, receipt, SaleGoods::fromRow(rs, 0), entry, rateBox);
}

} // namespace SaleLookup
