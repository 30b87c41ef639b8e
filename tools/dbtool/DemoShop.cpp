/*
 * Fills a business database with a small demo shop, going through the same archive, category,
 * lookup, pricing, settlement and posting calls the program itself uses, so every row passes the
 * program's own checks. FillDemoShop works in a fixed order: parameters; goods types with their
 * promotion rates; origins, shelves and suppliers; goods; member levels; members; then past days
 * of sales, oldest first, each step using what the earlier steps stored. All random choices come
 * from one generator seeded from the options, so a given seed repeats them. The first failed check
 * or save throws ZvError naming the record, and rows stored before it stay stored.
 */
#include "DemoShop.h"

#include "Ean13.h"
#include "Vocabulary.h"
#include "core/ParameterStore.h"
#include "core/TDM.h"
#include "db/ZvError.h"
#include "framework/Pinyin.h"
#include "goods/GoodsArchive.h"
#include "goods/GoodsCategories.h"
#include "members/MemberArchive.h"
#include "members/MemberTypes.h"
#include "sales/SaleClassDiscounts.h"
#include "sales/SaleLookup.h"
#include "sales/SalePosting.h"
#include "sales/SalePricing.h"
#include "sales/SaleSettlement.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace demo {
namespace {

namespace vocab = zvtools::vocab;

// The goods types of the demo shop: the first of the word lists' categories,
// each with a price band in fen.
struct TypePlan {
    QString type;
    qint64 lowFen, highFen;
};
// Pairs the price bands with categories by position: band i goes to Categories()[i]. The result is
// as long as the shorter list, ten types here, and the note beside each band names the category
// expected at that position.
QVector<TypePlan> typePlans()
{
    const QVector<QPair<qint64, qint64>> bands{
        {250, 6800},    // 乳制品
        {150, 1200},    // 饮料
        {250, 3500},    // 方便食品
        {300, 4500},    // 休闲零食
        {500, 9900},    // 粮油调味
        {350, 49900},   // 酒类
        {450, 5900},    // 日化用品
        {390, 8900},    // 个人护理
        {200, 3900},    // 家居清洁
        {290, 5500},    // 纸品湿巾
    };
    QVector<TypePlan> r;
    const auto &cats = vocab::Categories();
    for (int i = 0; i < bands.size() && i < cats.size(); ++i) r.push_back({cats[i].type, bands[i].first, bands[i].second});
    return r;
}

// The brands of the word list a shelf of each demo goods type carries, so
// that names read like the goods of that type; types not named here take
// any brand.
QStringList brandsOf(const QString &type)
{
    static const QHash<QString, const char *> shelves{
        {QStringLiteral("乳制品"), "伊利 蒙牛 光明 君乐宝 三元"},
        {QStringLiteral("饮料"), "农夫山泉 娃哈哈 怡宝 可口可乐 百事 王老吉 元气森林 东鹏 脉动 北冰洋 统一 康师傅"},
        {QStringLiteral("方便食品"), "康师傅 统一 今麦郎 白象 五谷道场 华丰 金锣 双汇"},
        {QStringLiteral("休闲零食"), "三只松鼠 良品铺子 百草味 洽洽 旺旺 好丽友 达利园 乐事 上好佳 卫龙 盼盼 徐福记"},
        {QStringLiteral("粮油调味"), "金龙鱼 鲁花 福临门 海天 李锦记 老干妈 太太乐 恒顺 十月稻田 北大荒"},
        {QStringLiteral("酒类"), "青岛 雪花 燕京 百威 茅台 五粮液 泸州老窖 汾酒 张裕 长城"},
        {QStringLiteral("日化用品"), "蓝月亮 立白 奥妙 超能 雕牌"},
        {QStringLiteral("个人护理"), "舒肤佳 海飞丝 飘柔 潘婷 清扬 高露洁 佳洁士 云南白药 黑人 中华"},
        {QStringLiteral("家居清洁"), "蓝月亮 得宝 惠民 家家乐 自营"},
        {QStringLiteral("纸品湿巾"), "维达 清风 心相印 洁柔 得宝"},
    };
    QStringList r;
    const QStringList &all = vocab::Brands();
    // Only brands that also appear in the word list are kept, so a name here that is not in the
    // list is dropped. A type with none left, or a type missing from the table, gets the first 60
    // brands of the list instead.
    for (const QString &b : QString::fromUtf8(shelves.value(type, "")).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (all.contains(b)) r << b;
    return r.isEmpty() ? all.mid(0, 60) : r;
}

// The promotion by goods type: these types sell below their list price.
const QVector<QPair<QString, int>> &promotedTypes()
{
    // Rates are percentages of the list price: 90 means that goods of that type sell at 90% while
    // the promotion is on.
    static const QVector<QPair<QString, int>> t{
        {QStringLiteral("饮料"), 90}, {QStringLiteral("休闲零食"), 85}, {QStringLiteral("个人护理"), 95}};
    return t;
}

struct Level {
    QString name;
    int lower, upper, discount;
    // The three levels' shares add up to 10 (6+3+1), and the member loop compares i % 10 against
    // them.
    int share;   // members of this level among 10
};
const QVector<Level> &levels()
{
    // Inclusive point ranges with no gaps between them: 0–999, 1000–2999, and 3000 upwards.
    static const QVector<Level> l{{QStringLiteral("普通会员"), 0, 999, 98, 6},
                                  {QStringLiteral("银卡会员"), 1000, 2999, 95, 3},
                                  {QStringLiteral("金卡会员"), 3000, 99999999, 90, 1}};
    return l;
}

QString moneyText(qint64 fen) { return Money::fromFen(fen).toString(); }

// A shop price: whole yuan, or ending in .50 or .90 / .80.
qint64 shopPrice(QRandomGenerator &rng, qint64 low, qint64 high)
{
    // Example with low 250 and high 6800: p is drawn from 250–6800, say 3437. It is cut to 3400
    // and given an ending such as 90, making 3490 fen, i.e. 34.90. The cut can drop below low (250
    // becomes 200), so the only floor applied is 100 fen.
    qint64 p = low + qint64(rng.bounded(quint32(high - low + 1)));
    static const int endings[] = {0, 50, 80, 90};
    p = p / 100 * 100 + endings[rng.bounded(4)];
    return std::max<qint64>(p, 100);
}

void require(const QString &message, const QString &what)
{
    // An empty message means the check passed. Any text aborts the whole fill, with what naming
    // the record.
    if (!message.isEmpty()) throw ZvError(what + QStringLiteral(": ") + message);
}

// Saves the rows one by one and returns their name column values in row order. The first failed
// save throws, and the rows saved before it remain.
QStringList storeCategory(TDM &dm, GoodsCategory c, const QList<QHash<QString, QString>> &rows)
{
    QStringList names;
    for (const auto &values : rows) {
        CategoryRow row;
        row.values = values;
        require(GoodsCategories::Save(dm, c, row), GoodsCategories::Info(c).table);
        names << values.value(GoodsCategories::Info(c).nameColumn);
    }
    return names;
}

// The rate of a goods type during a promotion by type, stored and logged as
// the rate window does it.
void setTypeRate(TDM &dm, const QString &type, int rate)
{
    // Matches the stored goods types by name, so it only has an effect once the types have been
    // saved. A type that is not found is skipped without any error.
    for (const SaleClassDiscounts::Entry &e : SaleClassDiscounts::List(dm.db()))
        if (e.name == type) SaleClassDiscounts::SaveRate(dm, e.id, e.name, rate);
}

void setParameters(TDM &dm)
{
    // Starts from the stored parameters, so only the fields set below change. Prepare validates
    // the whole form, and a fault throws before anything is saved.
    ParameterForm f = ParameterForm::FromCurrent(dm);
    // Points on purchase, one point per yuan, the fraction carried to the
    // next sale; a tenth of a member's points to the introducer, and a
    // one-off 50 points for each member introduced.
    f.会员积分规则 = 1;
    f.会员积分方式 = 0;
    f.会员积分_金额 = QStringLiteral("1");
    f.会员积分剩余金额累计到下次积分 = true;
    f.是否给会员介绍人积分 = true;
    f.是否给会员介绍人积分_积分值 = QStringLiteral("10");
    f.是否每推荐会员一名一次性奖励积分 = true;
    f.每推荐会员一名一次性奖励积分 = QStringLiteral("50");
    f.会员是否享受按会员类型打折优惠 = true;
    // A promotion by goods type; members get their level's discount on top.
    f.当前是否促销 = true;
    f.促销打折方式 = 1;
    f.促销打折_会员打折方式 = 2;
    if (const auto fault = ParameterStore::Prepare(f)) throw ZvError(fault->field + QStringLiteral(": ") + fault->message);
    ParameterStore::Save(dm, f);
}

// Draws a surname plus one given character, with a second added about six times in ten, and
// redraws until the name is not yet in taken. The loop has no limit, so callers must not need more
// distinct names than the lists can form.
QString personName(QRandomGenerator &rng, QSet<QString> &taken)
{
    const QStringList &s = vocab::Surnames();
    const QStringList &g = vocab::GivenChars();
    for (;;) {
        QString n = s[rng.bounded(int(s.size()))] + g[rng.bounded(int(g.size()))];
        if (rng.bounded(10) < 6) n += g[rng.bounded(int(g.size()))];
        if (!taken.contains(n)) {
            taken.insert(n);
            return n;
        }
    }
}

// n random decimal digits, where leading zeros are allowed.
QString digits(QRandomGenerator &rng, int n)
{
    QString s;
    for (int i = 0; i < n; ++i) s += QChar('0' + rng.bounded(10));
    return s;
}

struct DemoGoods {
    SaleGoods goods;
    std::optional<double> categoryRate;
    // The weight is the relative chance of this goods item being picked for a sale line.
    int weight = 1;   // how often it is sold
};

} // namespace

Report FillDemoShop(TDM &dm, const Options &o, QTextStream &log)
{
    Report rep;
    QRandomGenerator rng(o.seed);
    // A valid o.now fixes the clock, so the dates can be repeated from one run to the next.
    const QDateTime now = o.now.isValid() ? o.now : QDateTime::currentDateTime();
    // The records are dated 16 days before the first day of sales. Members are registered at most
    // 9 days after this date, so every member and every goods item exists before the first sale.
    const QDate opened = now.date().addDays(-(o.days + 16));   // the day the shop's records were entered

    // Parameters first: the introducer bonus of a new member depends on them.
    setParameters(dm);
    log << "参数：消费时积分（每1元积1分，余数累计），分类促销，折上折\n";

    // Goods types, places of origin, shelves and suppliers.
    const QVector<TypePlan> plans = typePlans();
    {
        QList<QHash<QString, QString>> rows;
        for (const TypePlan &t : plans) rows << QHash<QString, QString>{{QStringLiteral("类型名称"), t.type}};
        // Counts the types that were actually stored, at most ten.
        rep.goodsTypes = int(storeCategory(dm, GoodsCategory::GoodsType, rows).size());
    }
    // Runs after the types are saved, so setTypeRate can find them.
    for (const auto &[type, rate] : promotedTypes()) setTypeRate(dm, type, rate);
    QStringList origins, shelves, suppliers;
    {
        QList<QHash<QString, QString>> rows;
        for (const QString &n : vocab::Origins()) rows << QHash<QString, QString>{{QStringLiteral("类型名称"), n}};
        origins = storeCategory(dm, GoodsCategory::Origin, rows);
        rows.clear();
        for (const QString &n : vocab::Shelves()) rows << QHash<QString, QString>{{QStringLiteral("类型名称"), n}};
        shelves = storeCategory(dm, GoodsCategory::Position, rows);
        rows.clear();
        QSet<QString> people;
        for (int i = 0; i < 6; ++i) {
            // Six suppliers, one from each of the first six cities. The word index i*3 mod 20
            // walks through 0, 3, 6, 9, 12 and 15, so each supplier gets a different word.
            const QString name = vocab::Cities()[i] + vocab::SupplierWords()[i * 3 % vocab::SupplierWords().size()]
                                 + QStringLiteral("商贸有限公司");
            rows << QHash<QString, QString>{{QStringLiteral("名称"), name},
                                            {QStringLiteral("地址"), vocab::Cities()[i] + QStringLiteral("市工业园区%1号").arg(10 + i * 7)},
                                            {QStringLiteral("联系人"), personName(rng, people)},
                                            {QStringLiteral("联系电话"), QStringLiteral("0%1-%2").arg(20 + i * 7).arg(digits(rng, 8))},
                                            {QStringLiteral("联系手机"), QStringLiteral("139") + digits(rng, 8)}};
        }
        suppliers = storeCategory(dm, GoodsCategory::Supplier, rows);
    }
    log << "商品类型 " << rep.goodsTypes << " 个，产地 " << origins.size() << " 个，供应商 " << suppliers.size() << " 个\n"
        << Qt::flush;

    // Goods.
    QSet<QString> names, barcodes;
    // The goods count divided by the number of types, rounded up. For example, 95 goods over 10
    // types gives 10 per type: goods 0–9 are the first type and 90–94 the tenth. With 0 goods the
    // max keeps it at 1, and the loop does not run.
    const int perType = std::max(1, (o.goods + int(plans.size()) - 1) / int(plans.size()));
    for (int i = 0; i < o.goods; ++i) {
        const TypePlan &plan = plans[i / perType % plans.size()];
        // The category uses the same index as the plan, which matches because typePlans paired
        // band i with category i.
        const vocab::Category &cat = vocab::Categories()[i / perType % plans.size()];
        const QStringList brands = brandsOf(plan.type);
        GoodsRecord g = GoodsArchive::NewRecord(dm);
        QString name;
        // Exactly one item, the eighth of the fourth type, gets a fixed name with an apostrophe.
        // This happens only when at least 3*perType+8 goods are made.
        if (i == 3 * perType + 7) {
            // A name with an apostrophe, as imported goods often have.
            name = QStringLiteral("Lucy's手工曲奇饼干 200g");
        } else {
            // Redraws until the name is new, so goods names are unique within this fill.
            do {
                name = brands[rng.bounded(int(brands.size()))];
                if (rng.bounded(10) < 4) name += vocab::Qualifiers()[rng.bounded(int(vocab::Qualifiers().size()))];
                name += cat.products[rng.bounded(int(cat.products.size()))];
                name += QLatin1Char(' ') + cat.specs[rng.bounded(int(cat.specs.size()))];
            } while (names.contains(name));
        }
        names.insert(name);
        QString barcode;
        // "69" plus ten random digits plus the check digit, redrawn whenever the code has been
        // used already.
        do barcode = zvtools::Ean13(QStringLiteral("69") + digits(rng, 10));
        while (barcodes.contains(barcode));
        barcodes.insert(barcode);
        const qint64 price = shopPrice(rng, plan.lowFen, plan.highFen);
        // The cost is 60–84% of the price, and the minimum price is the cost plus a quarter of the
        // margin. For example, a price of 1000 at 70% gives a cost of 700 and a minimum of 700 +
        // 75 = 775.
        const qint64 cost = price * (60 + rng.bounded(25)) / 100;
        const qint64 minimum = cost + (price - cost) / 4;
        g.名称 = name;
        g.条形码 = barcode;
        g.拼音简码 = zv::PinyinInitials(name);
        g.类型 = plan.type;
        g.产地 = origins[rng.bounded(int(origins.size()))];
        g.货位 = shelves[rng.bounded(int(shelves.size()))];
        g.供应商 = suppliers[rng.bounded(int(suppliers.size()))];
        g.库存数量 = QString::number(40 + rng.bounded(260));
        g.库存下限 = QString::number(10 + rng.bounded(4) * 5);
        g.进货价 = moneyText(cost);
        g.零售价 = moneyText(price);
        g.最低售价 = moneyText(minimum);
        // Special offers earn no points: about one goods item in twenty.
        g.是否参与积分 = rng.bounded(20) != 0;
        g.是否参与打折 = true;
        g.登记日期 = opened;
        // Checked before the save so the error names the goods item. The save's own check result
        // is tested as well.
        const GoodsCheck check = GoodsArchive::Check(dm, g);
        require(check.message, QStringLiteral("商品 ") + name);
        const GoodsArchive::SaveResult saved = GoodsArchive::Save(dm, g);
        require(saved.check.message, QStringLiteral("商品 ") + name);
        ++rep.goods;
    }
    log << "商品 " << rep.goods << " 种\n" << Qt::flush;

    // Member levels (the walk-in type is there from the initialisation).
    for (const Level &l : levels()) {
        members::MemberType t;
        const members::TypeCheck c = members::CheckMemberType(l.name, QString::number(l.lower), QString::number(l.upper),
                                                              QString::number(l.discount), &t);
        require(c.message, QStringLiteral("会员类型 ") + l.name);
        members::SaveMemberType(dm, t, nullptr);
        ++rep.memberTypes;
    }

    // Members: six in ten ordinary, three silver, one gold; points within
    // their level, a stored balance each.
    QSet<QString> people, cards;
    QStringList memberNos;
    QVector<int> memberWeights;
    for (int i = 0; i < o.members; ++i) {
        // With k = i % 10, values 0–5 are ordinary members, 6–8 silver and 9 gold, following the
        // shares.
        const int k = i % 10;
        const Level &l = k < levels()[0].share ? levels()[0] : k < levels()[0].share + levels()[1].share ? levels()[1] : levels()[2];
        members::MemberRecord m = members::NewMember(dm);
        QString card;
        do card = QStringLiteral("8") + digits(rng, 9);
        while (cards.contains(card));
        cards.insert(card);
        m.卡号 = card;
        m.姓名 = personName(rng, people);
        m.性别 = rng.bounded(2) ? QStringLiteral("男") : QStringLiteral("女");
        m.出生日期 = QDate(1960 + rng.bounded(45), 1 + rng.bounded(12), 1 + rng.bounded(28));
        m.类型 = l.name;
        m.联系手机 = QStringLiteral("13") + digits(rng, 9);
        m.住址 = vocab::Cities()[rng.bounded(int(vocab::Cities().size()))]
                 + QStringLiteral("市人民路%1号").arg(1 + rng.bounded(300));
        m.登记日期 = opened.addDays(rng.bounded(10));
        // bounded(190) gives 0–189, so the balance runs from 10×1000 to 199×1000 fen.
        const qint64 balance = (10 + rng.bounded(190)) * 1000;   // 100.00 .. 1990.00
        m.卡内金额 = Money::fromFen(balance);
        m.充值总额 = m.卡内金额;
        m.充值次数 = 1;
        // Points run from lower up to, but not including, lower + min(width, 2000): ordinary
        // 0–998, silver 1000–2998, gold 3000–4999.
        m.积分 = l.lower + rng.bounded(std::min(l.upper - l.lower, 2000));
        members::MemberSaveExtras extras;
        // Only the second member gets an introducer, and that introducer is the first member.
        if (i == 1 && !memberNos.isEmpty()) {
            // Introduced by the first member.
            const auto introducer = members::FindMemberByNo(dm.db(), memberNos.first());
            if (introducer) {
                m.介绍人编号 = introducer->编号;
                m.介绍人卡号 = introducer->卡号;
                m.介绍人姓名 = introducer->姓名;
            }
        }
        if (i == 2) {
            // A card with a password, asked for at the till; made up here
            // and printed once at the end.
            rep.memberPassword = digits(rng, 6);
            extras.password = rep.memberPassword;
        }
        // The member number is read from m only after this save, both for the report and for
        // memberNos.
        const members::CheckResult c = members::SaveMember(dm, m, nullptr, extras);
        require(c.message, QStringLiteral("会员 ") + m.姓名);
        if (i == 2) {
            rep.passwordMemberNo = m.编号;
            rep.passwordMemberName = m.姓名;
        }
        memberNos << m.编号;
        // Ordinary members weigh 1 and silver and gold members 3 in the weighted pick of card
        // members.
        memberWeights << (l.name == levels()[0].name ? 1 : 3);   // the better customers come more often
        ++rep.members;
    }
    log << "会员类型 " << rep.memberTypes << " 个，会员 " << rep.members << " 名\n" << Qt::flush;

    // The goods as the sale reads them, with their promotion rates.
    QVector<DemoGoods> goods;
    {
        // The goods are read back in ID order as SaleGoods, so the sales are priced from the
        // stored rows and not from the GoodsRecord values above.
        const RowSet rs = dm.db().fetch(QStringLiteral("SELECT * FROM \"商品档案\" ORDER BY \"ID\""));
        QHash<QString, std::optional<double>> rates;
        for (int i = 0; i < rs.rows.size(); ++i) {
            DemoGoods d;
            d.goods = SaleGoods::fromRow(rs, i);
            // The category rate is looked up once per goods type and cached in rates.
            if (!rates.contains(d.goods.类型)) rates.insert(d.goods.类型, SaleLookup::CategoryRate(dm.db(), d.goods.类型));
            d.categoryRate = rates.value(d.goods.类型);
            // Cheap everyday goods sell more often.
            d.weight = d.goods.零售价 < Money::fromFen(1000) ? 6 : d.goods.零售价 < Money::fromFen(3000) ? 3 : 1;
            goods << d;
        }
    }
    int goodsWeight = 0;
    for (const DemoGoods &d : goods) goodsWeight += d.weight;
    int memberWeight = 0;
    for (int w : memberWeights) memberWeight += w;
    // Weighted pick: x is drawn from 0 up to the total weight, and each item's weight is
    // subtracted until x falls inside one. For example, with weights 6, 3, 1 and x = 7, the first
    // item is passed (x becomes 1) and the second is picked.
    const auto pickGoods = [&]() -> const DemoGoods & {
        int x = rng.bounded(goodsWeight);
        for (const DemoGoods &d : goods) {
            if (x < d.weight) return d;
            x -= d.weight;
        }
        return goods.last();
    };
    const auto pickMember = [&]() {
        int x = rng.bounded(memberWeight);
        for (int i = 0; i < memberNos.size(); ++i) {
            if (x < memberWeights[i]) return memberNos[i];
            x -= memberWeights[i];
        }
        return memberNos.last();
    };

    // Past sales, day by day, posted as the till posts them.
    SaleContext ctx = SaleContext::FromDM(dm);
    const QTime dayStart(8, 30), dayEnd(21, 30);
    // From 8:30 to 21:30 is 780 minutes.
    const int dayMinutes = dayStart.secsTo(dayEnd) / 60;
    // Counts days down, so sales are posted in date order, oldest day first. Nothing is posted
    // when there are no goods.
    for (int day = o.days; day >= 1 && !goods.isEmpty(); --day) {
        const QDate date = now.date().addDays(-day);
        // A count drawn uniformly between the minimum and the maximum, both inclusive.
        const int count = o.minReceiptsPerDay + rng.bounded(o.maxReceiptsPerDay - o.minReceiptsPerDay + 1);
        // Minutes given to each receipt, at least 4. For example, 100 receipts give 780 / 100 = 7.
        const int slot = std::max(4, dayMinutes / count);
        for (int n = 0; n < count; ++n) {
            // Each receipt starts in the first half of its own slot, so start times rise through
            // the day.
            const int minute = n * slot + rng.bounded(slot / 2);
            const QDateTime start(date, dayStart.addSecs(minute * 60 + rng.bounded(60)));
            // Posted 30 to 119 seconds after the receipt was started.
            const QDateTime posted = start.addSecs(30 + rng.bounded(90));
            SaleReceipt r;
            r.NewReceipt(ctx.operatorNo, ctx.posNo, start);
            // About 40 in 100 receipts go to a card member.
            const bool cardMember = !memberNos.isEmpty() && rng.bounded(100) < 40;
            const SaleLookup::MemberResult m = cardMember ? SaleLookup::SelectMember(dm.db(), r, pickMember())
                                                          : SaleLookup::SelectNoCardMember(dm.db(), r);
            if (!m.ok()) throw ZvError(QStringLiteral("会员: ") + m.message);
            r.member = m.member;
            // Taking the smaller of two draws skews towards short receipts. The result is 1–6
            // lines, and 1 line is the most likely at 11 of 36.
            const int lineCount = 1 + std::min(rng.bounded(6), rng.bounded(6));
            QSet<QString> inReceipt;
            for (int k = 0; k < lineCount; ++k) {
                const DemoGoods &d = pickGoods();
                // A repeated goods item is skipped, not redrawn, so a receipt can have fewer lines
                // than lineCount.
                if (inReceipt.contains(d.goods.编号)) continue;
                inReceipt.insert(d.goods.编号);
                SalePricing::LineInput in;
                const int q = rng.bounded(10);
                // Quantity 1 seven times in ten, 2 twice in ten, and 3–6 once in ten.
                in.quantity = QString::number(q < 7 ? 1 : q < 9 ? 2 : 3 + rng.bounded(4));
                r.AppendLine(SalePricing::PriceGoodsLine(d.goods, r.member, ctx.param, d.categoryRate, in));
            }
            // The settlement dialog: a card member pays by card when the
            // balance covers the sale (most of the time), everyone else in
            // cash, often with a note that needs change.
            const Money due = r.sumAmount();
            SaleSettlement::Input pay;
            pay.due = due;
            pay.balance = r.member.卡内金额;
            pay.noCardMember = r.member.isNoCardMember();
            // Pays by card about 7 times in 10, but only when the member's balance covers the
            // amount due.
            if (!pay.noCardMember && r.member.卡内金额 >= due && rng.bounded(10) < 7) {
                pay.card = due.toString();
            } else {
                // Exact money, or the smallest note that covers the sale.
                static const qint64 notes[] = {1000, 2000, 5000, 10000};
                qint64 cash = due.fen();
                // Two times in three the customer pays with a note: the smallest of 10, 20, 50 or
                // 100 yuan that covers the amount. Above 100 yuan the amount is rounded up to the
                // next hundred. For example, 23.45 is paid with 50, and 123.45 with 200.
                if (rng.bounded(3) > 0) {
                    cash = (due.fen() + 9999) / 10000 * 10000;
                    for (qint64 note : notes)
                        if (note >= due.fen()) { cash = note; break; }
                }
                pay.cash = Money::fromFen(cash).toString();
            }
            // Confirm turns the entered amounts into the cash, card, change and remark that
            // PostSale stores.
            const SaleSettlement::Result settled = SaleSettlement::Confirm(pay, ctx.param);
            if (!settled.ok()) throw ZvError(QStringLiteral("结算: ") + settled.message);
            SalePosting::Options opt;
            opt.now = posted;
            const SalePosting::Result res =
                SalePosting::PostSale(ctx, r, SalePayment{settled.cash, settled.card, settled.change, settled.remark}, opt);
            if (!res.ok()) throw ZvError(QStringLiteral("销售单 ") + r.number + QStringLiteral(": ") + res.message);
            ++rep.receipts;
            rep.lines += int(r.lines.size());
            // Counts only receipts of card members, not walk-in customers.
            if (!pay.noCardMember) ++rep.memberReceipts;
        }
        log << date.toString(QStringLiteral("yyyy-MM-dd")) << " 销售 " << count << " 单\n" << Qt::flush;
    }
    return rep;
}

} // namespace demo
