/*
 * Generates the benchmark's business data: reference tables, goods, members and days of sales,
 * written through batched multi-row inserts inside one transaction per table group. Every row
 * draws from its own Rng, seeded from the run seed, a stream tag and the row number, so rows do
 * not depend on generation order. MakeGoods can therefore be called again for any goods number
 * while writing sale lines, and it yields the same name, bar codes and prices that were inserted.
 * Generate runs the phases in a fixed order, records each phase's seconds in a GenReport, and ends
 * by restoring the kept totals and refreshing planner statistics.
 */
#include "DataGen.h"

#include "Ean13.h"
#include "db/Schema.h"

#include "Vocabulary.h"
#include "db/SearchIndex.h"
#include "db/BatchInsert.h"
#include "db/ZvError.h"
#include "framework/Pinyin.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace bench {

namespace vocab = zvtools::vocab;
using zvtools::Ean13;

namespace {

// splitmix64: a small, fast, well-mixed generator; one stream per row.
class Rng {
public:
    // Mixing the seed with the stream and then with the index gives every (stream, row) pair its
    // own starting state, so one row's draws never shift another's.
    Rng(quint64 seed, quint64 stream, quint64 index)
        : m_state(mix(mix(seed ^ (stream * 0x9E3779B97F4A7C15ULL)) ^ (index + 0x632BE59BD9B4E019ULL))) {}
    quint64 next()
    {
        // Each call advances the state by a fixed step and returns a mixed copy, so the stream
        // depends only on its starting state and the number of calls made.
        m_state += 0x9E3779B97F4A7C15ULL;
        return mix(m_state);
    }
    // Uniform in [0, n).
    qint64 below(qint64 n) { return n <= 1 ? 0 : qint64(next() % quint64(n)); }
    // Keeps the top 53 bits, which a double holds exactly, and scales them to a value in [0, 1),
    // never reaching 1.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // A probability of 0 or less never succeeds and one of 1 or more always does, because unit()
    // stays below 1.
    bool chance(double p) { return unit() < p; }
    // Index in [0, n) with weight 1/(k+1)^s: the first entries are common.
    int zipf(int n, double s = 1.0);

private:
    // Shifts and multiplies so each output bit depends on every input bit; the constructor applies
    // it twice.
    static quint64 mix(quint64 z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The only state; copying an Rng copies its position in the stream.
    quint64 m_state;
};

// Builds the normalised cumulative weights for (n, s) once and caches them; for example n = 2, s =
// 1 gives weights 1 and 0.5, so the table holds about 0.667 and 1.0.
const std::vector<double> &zipfTable(int n, double s)
{
    // The mutex guards the shared map so concurrent first use of a table is not raced.
    static std::mutex lock;
    // s is keyed to thousandths, so exponents closer together than that share one table; map nodes
    // do not move, so returned references stay valid after later inserts.
    static std::map<std::pair<int, int>, std::vector<double>> tables;
    std::lock_guard<std::mutex> g(lock);
    auto &t = tables[{n, int(s * 1000)}];
    // An empty entry is one just created by operator[], so the table is filled only on first use.
    if (t.empty()) {
        double sum = 0;
        // Each entry holds the running sum of 1/(k+1)^s up to k.
        for (int k = 0; k < n; ++k) t.push_back(sum += 1.0 / std::pow(k + 1, s));
        // Dividing by the total makes the last entry 1, which unit() never reaches.
        for (double &v : t) v /= sum;
    }
    return t;
}

// Samples by inverse CDF: a uniform draw is located in the cumulative table.
int Rng::zipf(int n, double s)
{
    const auto &t = zipfTable(n, s);
    const double u = unit();
    // lower_bound finds the first cumulative weight not below u; with the table above, u = 0.5
    // gives 0 and u = 0.8 gives 1.
    const int k = int(std::lower_bound(t.begin(), t.end(), u) - t.begin());
    // Clamped so the result stays a valid index in [0, n).
    return std::min(k, n - 1);
}

// Separate tags keep goods number 5 and member number 5, for instance, on unrelated random
// sequences.
enum Stream : quint64 { GoodsStream = 1, MemberStream = 2, SaleStream = 3, ReceiptStream = 4, MemberNameStream = 5 };

const QDateTime &baseTime()
{
    // A fixed "today" keeps runs reproducible.
    static const QDateTime t(QDate(2024, 6, 1), QTime(0, 0));
    return t;
}

// Formats fen as a yuan string with two decimals: 1234 gives "12.34", 5 gives "0.05", -1234 gives
// "-12.34".
QString money(qint64 fen)
{
    // Works on the magnitude so the division and remainder stay non-negative and the sign is
    // written once in front.
    const qint64 a = fen < 0 ? -fen : fen;
    return QStringLiteral("%1%2.%3").arg(fen < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// Steps through origins fastest, then supplier words; once k reaches the number of pairs, k itself
// is appended to the name.
QString supplierName(int k)
{
    const QStringList &w = vocab::SupplierWords();
    const QStringList &o = vocab::Origins();
    return o[k % o.size()] + w[(k / o.size()) % w.size()] + (k >= o.size() * w.size() ? QString::number(k) : QString())
        + QStringLiteral("商贸有限公司");
}
// The reference phase inserts suppliers 0 to 199, and goods draw their supplier from the same
// range, so every supplier a goods row names exists.
constexpr int kSuppliers = 200;

// Splits a space-separated column list and drops empty pieces, so doubled spaces do no harm.
QStringList cols(const char *spaceSeparated)
{
    return QString::fromUtf8(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// low and high bound the points range of a member type; rate is its discount percentage.
struct MemberType {
    QString name;
    int low, high, rate;
};
const QVector<MemberType> &memberTypes()
{
    static const QVector<MemberType> t{{QStringLiteral("普通会员"), 0, 999, 100},
                                       {QStringLiteral("银卡会员"), 1000, 4999, 98},
                                       {QStringLiteral("金卡会员"), 5000, 19999, 95},
                                       {QStringLiteral("钻石会员"), 20000, 99999999, 90}};
    return t;
}

// Zero-padded to five digits after the shop prefix: i = 0 gives "000100001".
QString memberCode(qint64 i) { return QStringLiteral("0001%1").arg(i + 1, 5, 10, QLatin1Char('0')); }
QString memberCard(qint64 i)
{
    // A bijection of [0, 10^9): unique card numbers that do not look sequential.
    const qint64 n = (i * 387420489LL + 123456789LL) % 1000000000LL;
    // For i = 0, n is 123456789 and the card is "8123456789".
    return QStringLiteral("8%1").arg(n, 9, 10, QLatin1Char('0'));
}
// Uses its own stream, so the same name comes back when a sale reproduces the member from its
// number.
QString memberName(quint32 seed, qint64 i)
{
    Rng r(seed, MemberNameStream, quint64(i));
    const QStringList &s = vocab::Surnames();
    const QStringList &g = vocab::GivenChars();
    // Surnames are drawn with a Zipf skew, so the first entries in the list are the most common.
    QString n = s[r.zipf(int(s.size()), 0.8)] + g[r.below(g.size())];
    if (r.chance(0.6)) n += g[r.below(g.size())];
    return n;
}

} // namespace

// i = 0 gives "A10000001"; the code is one-based and padded to seven digits.
QString GoodsCode(qint64 i) { return QStringLiteral("A1%1").arg(i + 1, 7, 10, QLatin1Char('0')); }

// The draws happen in a fixed order, so adding or reordering any draw changes every later field
// for the same seed and row.
GoodsRow MakeGoods(quint32 seed, qint64 i)
{
    Rng r(seed, GoodsStream, quint64(i));
    GoodsRow g;
    g.code = GoodsCode(i);
    const auto &cats = vocab::Categories();
    const vocab::Category &c = cats[r.zipf(int(cats.size()), 0.6)];
    QString brand;
    // Roughly ten rows per 20000 get a rare brand; of the rest, 93 percent take a common brand and
    // the remainder have no brand, so the name starts with the product part.
    if (r.chance(10.0 / 20000.0)) {
        const QStringList &rb = vocab::RareBrands();
        brand = rb[r.below(rb.size())];
    } else if (r.chance(0.93)) {
        brand = vocab::Brands()[r.zipf(int(vocab::Brands().size()), 0.9)];
    }
    QString name = brand;
    if (r.chance(0.55)) name += vocab::Qualifiers()[r.zipf(int(vocab::Qualifiers().size()), 0.8)];
    name += c.products[r.zipf(int(c.products.size()), 0.9)];
    if (r.chance(0.9)) name += c.specs[r.below(c.specs.size())];
    g.name = name;
    // Bar codes: "69" + a bijection of the row number, then the check digit.
    const qint64 body = (i * 7919LL + 1234567LL) % 10000000000LL;
    // body is padded to ten digits, so the text passed to Ean13 is always twelve digits long.
    g.barcode = Ean13(QStringLiteral("69%1").arg(body, 10, 10, QLatin1Char('0')));
    // About one row in ten gets a second bar code; the others keep an empty string, which the
    // goods insert turns into NULL.
    if (r.chance(0.1)) {
        const qint64 b2 = (i * 104729LL + 7777LL) % 10000000000LL;
        g.barcode2 = Ean13(QStringLiteral("21%1").arg(b2, 10, 10, QLatin1Char('0')));
    }
    g.pinyin = zv::PinyinInitials(name);
    g.type = c.type;
    g.origin = vocab::Origins()[r.zipf(int(vocab::Origins().size()), 1.0)];
    g.supplier = supplierName(int(r.zipf(kSuppliers, 0.7)));
    g.shelf = vocab::Shelves()[r.below(vocab::Shelves().size())];
    // Cost lies in 50..20049 fen.
    g.costFen = 50 + r.below(20000);
    // Markup is 10 to 59 percent of cost: cost 1000 with a 25 percent draw gives 1250.
    g.priceFen = g.costFen + g.costFen * (10 + r.below(50)) / 100;
    // The price is cut down to whole tens of fen, then 30 percent of rows end in 9, so 1250 may
    // become 1259.
    g.priceFen = (g.priceFen / 10) * 10 + (r.chance(0.3) ? 9 : 0);
    // The minimum sale price equals cost, so the discount clamp in sales keeps every line at or
    // above cost.
    g.minFen = g.costFen;
    g.stock = r.chance(0.05) ? 0 : double(1 + r.below(500));
    g.stockMin = r.chance(0.3) ? 10 : 0;
    g.points = !r.chance(0.05);
    g.discount = !r.chance(0.1);
    g.cancelled = r.chance(0.02);
    // Registration falls within the three years before the fixed base time.
    g.registered = stamp(baseTime().addSecs(-r.below(3LL * 365 * 86400)));
    return g;
}

GenReport Generate(Database &db, const GenOptions &o, QTextStream &log)
{
    GenReport rep;
    QElapsedTimer total, phase;
    total.start();
    const QString op = QStringLiteral("管理员");

    // Refuses to run on a database that already holds goods, because codes and bar codes start at
    // row 0 every time.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toLongLong() > 0)
        throw ZvError(QStringLiteral("商品档案 already holds rows; generate into a new database"));
    // A page cache that holds the indexes being filled (this connection only).
    if (db.engine() == Engine::SQLite) db.exec(QStringLiteral("PRAGMA cache_size = -524288"));

    // Reference tables.
    phase.start();
    {
        // Every reference table is written in one transaction, so a failure leaves none of them
        // half filled.
        Transaction tx(db);
        for (const auto &c : vocab::Categories()) {
            db.exec(QStringLiteral("INSERT INTO \"商品类型\" (\"类型名称\") VALUES (?)"), {c.type});
            db.exec(QStringLiteral("INSERT INTO \"销售分类打折信息\" (\"类型名称\",\"打折率\") VALUES (?,?)"), {c.type, 100});
        }
        for (const QString &n : vocab::Origins()) db.exec(QStringLiteral("INSERT INTO \"产地类型\" (\"类型名称\") VALUES (?)"), {n});
        for (const QString &n : vocab::Shelves()) db.exec(QStringLiteral("INSERT INTO \"货位类型\" (\"类型名称\") VALUES (?)"), {n});
        for (int k = 0; k < kSuppliers; ++k)
            db.exec(QStringLiteral("INSERT INTO \"供应商档案\" (\"名称\",\"联系人\",\"联系电话\") VALUES (?,?,?)"),
                    {supplierName(k), QStringLiteral("联系人%1").arg(k + 1), QStringLiteral("0571-8%1").arg(k, 7, 10, QLatin1Char('0'))});
        for (const auto &t : memberTypes())
            db.exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") VALUES (?,?,?,?)"),
                    {t.name, t.low, t.high, t.rate});
        tx.commit();
    }
    rep.referenceSec = phase.elapsed() / 1000.0;

    // Goods.
    phase.start();
    // Bulk and None both drop the search index and kept totals before the load; Live keeps them,
    // so each insert pays for its maintenance.
    if (o.indexMode != GenOptions::IndexMode::Live) {
        SearchIndex::DropIndex(db);
        // The kept totals are counted once at the end, not row by row.
        schema::DropKeptTotals(db);
    }
    {
        Transaction tx(db);
        BatchInsert ins(db, QStringLiteral("商品档案"),
                          cols("编号 名称 条形码 辅助条码 拼音简码 类型 产地 供应商 货位 库存数量 库存下限 进货价 零售价 最低售价 "
                               "是否参与积分 是否参与打折 是否注销 登记日期 操作员"),
                          o.rowsPerStatement);
        // Rows go through in row-number order, so row i always receives GoodsCode(i) and
        // MakeGoods(seed, i).
        for (qint64 i = 0; i < o.goods; ++i) {
            const GoodsRow g = MakeGoods(o.seed, i);
            ins.add({g.code, g.name, g.barcode, g.barcode2.isEmpty() ? QVariant() : QVariant(g.barcode2), g.pinyin, g.type,
                     g.origin, g.supplier, g.shelf, g.stock, g.stockMin, money(g.costFen), money(g.priceFen), money(g.minFen),
                     g.points, g.discount, g.cancelled, g.registered, op});
            // Progress is logged every 200000 rows and flushed at once, so the log stays current
            // during long loads.
            if ((i + 1) % 200000 == 0) log << "  goods " << (i + 1) << " (" << phase.elapsed() / 1000.0 << " s)\n" << Qt::flush;
        }
        // finish runs before commit so the last batch is written inside the same transaction, and
        // count() is read afterwards.
        ins.finish();
        tx.commit();
        rep.goods = ins.count();
    }
    rep.goodsSec = phase.elapsed() / 1000.0;
    if (o.indexMode == GenOptions::IndexMode::Bulk) {
        phase.start();
        // Only Bulk rebuilds the index here; with None the goods table stays unindexed.
        SearchIndex::RebuildIndex(db);
        rep.indexSec = phase.elapsed() / 1000.0;
    }

    // Members.
    phase.start();
    {
        Transaction tx(db);
        BatchInsert ins(db, QStringLiteral("会员档案"),
                          cols("编号 卡号 姓名 性别 出生日期 类型 状态 店号 联系手机 住址 登记日期 操作员 卡内金额 积分 积分余数 "
                               "购买数量 购买总额 充值次数 充值总额 是否根据积分自动升级 是否有期限限制 到期日期"),
                          o.rowsPerStatement);
        const auto &types = memberTypes();
        for (qint64 i = 0; i < o.members; ++i) {
            Rng r(o.seed, MemberStream, quint64(i));
            // Points follow an exponential with a mean of 1500, floored and capped at 60000.
            const int points = int(std::min<double>(60000, std::floor(-std::log(1 - r.unit()) * 1500)));
            QString type = types.front().name;
            // The last range that contains the points wins; 3000 points falls in 1000..4999 and
            // takes the second type.
            for (const auto &t : types)
                if (points >= t.low && points <= t.high) type = t.name;
            const bool limited = r.chance(0.2);
            const QDateTime reg = baseTime().addSecs(-r.below(5LL * 365 * 86400));
            QString state = QStringLiteral("生效中");
            if (r.chance(0.01)) state = QStringLiteral("已挂失");
            else if (r.chance(0.02)) state = QStringLiteral("已注销");
            const QDateTime expiry = reg.addYears(2);
            // A limited card still in force becomes expired when two years after registration is
            // not later than the base time.
            if (limited && state == QStringLiteral("生效中") && expiry <= baseTime()) state = QStringLiteral("已到期");
            const qint64 bought = r.below(500000);
            ins.add({memberCode(i), memberCard(i), memberName(o.seed, i), r.chance(0.55) ? QStringLiteral("女") : QStringLiteral("男"),
                     QDate(1950 + int(r.below(56)), 1 + int(r.below(12)), 1 + int(r.below(28))).toString(QStringLiteral("yyyy-MM-dd")),
                     type, state, QStringLiteral("0001"), QStringLiteral("13%1").arg(r.below(1000000000), 9, 10, QLatin1Char('0')),
                     vocab::Cities()[r.below(vocab::Cities().size())] + QStringLiteral("市人民路%1号").arg(1 + r.below(999)),
                     stamp(reg), op, money(r.below(100000)), points, 0, double(r.below(2000)), money(bought),
                     int(r.below(20)), money(r.below(200000)), true, limited, limited ? QVariant(stamp(expiry)) : QVariant()});
        }
        ins.finish();
        tx.commit();
        rep.members = ins.count();
    }
    rep.membersSec = phase.elapsed() / 1000.0;

    // Sales: receipts spread over the opening hours of each day.
    phase.start();
    // Sales need goods because each line draws a goods number with below(o.goods); with no
    // members, every receipt is a walk-in sale.
    if (o.days > 0 && o.salesPerDay > 0 && o.goods > 0) {
        Transaction tx(db);
        BatchInsert head(db, QStringLiteral("销售单"),
                           cols("单号 开单时间 店号 操作员 付款方式 会员编号 会员卡号 会员姓名 原卡内金额 数量 总金额 原总金额 折让金额 "
                                "整单打折率 总利润 应收金额 现金支付 卡内支付 找零金额 现卡内余额"),
                           o.rowsPerStatement);
        BatchInsert line(db, QStringLiteral("销售单信息"),
                           cols("销售单号 销售时间 商品编号 商品条形码 商品辅助条码 商品名称 商品类型 单价 数量 合计金额 原零售价 "
                                "原合计金额 打折率 折让金额 进货单价 合计利润 是否赠送"),
                           o.rowsPerStatement);
        const int opening = 8 * 3600, hours = 14 * 3600;
        // One POS covers up to one sale per opening second; 200 sales per day gives a single POS.
        const int posCount = std::max(1, (o.salesPerDay + hours - 1) / hours);
        for (int d = o.days; d >= 1; --d) {
            const QDateTime day = baseTime().addDays(-d);
            Rng dr(o.seed, ReceiptStream, quint64(d));
            // Distinct seconds per POS: receipt numbers are operator + POS + second.
            std::vector<int> secs;
            secs.reserve(o.salesPerDay);
            // With one POS, perPos equals salesPerDay; duplicate seconds are removed, so a day may
            // hold fewer receipts than requested.
            const int perPos = (o.salesPerDay + posCount - 1) / posCount;
            for (int p = 0; p < posCount; ++p) {
                std::vector<int> s;
                for (int k = 0; k < perPos && int(secs.size()) < o.salesPerDay; ++k) s.push_back(int(dr.below(hours)));
                std::sort(s.begin(), s.end());
                s.erase(std::unique(s.begin(), s.end()), s.end());
                // Seconds are offset by p * hours, so dividing by hours later recovers the POS and
                // the remainder recovers the time of day.
                for (int v : s) secs.push_back(p * hours + v);
            }
            for (int sIdx = 0; sIdx < int(secs.size()); ++sIdx) {
                const int pos = secs[sIdx] / hours;
                const QDateTime t = day.addSecs(opening + secs[sIdx] % hours);
                // Each receipt has its own stream, keyed by day and receipt index, so its lines do
                // not depend on earlier receipts.
                Rng r(o.seed, SaleStream, quint64(d) * 1000003ULL + quint64(sIdx));
                const QString no = QStringLiteral("NO.0001%1%2").arg(pos + 1, 3, 10, QLatin1Char('0')).arg(t.toString(QStringLiteral("yyMMddhhmmss")));
                // About 35 percent of receipts name a member, and those get a 98 percent rate on
                // discountable goods.
                const bool member = o.members > 0 && r.chance(0.35);
                qint64 mi = member ? r.below(o.members) : -1;
                int rate = 100;
                QString mCode = QStringLiteral("000000000"), mCard = QStringLiteral("000000000"), mName = QStringLiteral("无卡会员");
                if (member) {
                    mCode = memberCode(mi);
                    mCard = memberCard(mi);
                    mName = memberName(o.seed, mi);
                    rate = 98;
                }
                const int lines = 1 + int(r.zipf(8, 1.2));
                double qtyTotal = 0;
                qint64 amount = 0, list = 0, profit = 0;
                for (int k = 0; k < lines; ++k) {
                    const qint64 gi = r.below(o.goods);
                    const GoodsRow g = MakeGoods(o.seed, gi);
                    const int qty = 1 + int(r.zipf(4, 1.5));
                    const int lineRate = g.discount ? rate : 100;
                    // Rounds half up: price 1259 at rate 98 gives 123382 + 50, so the unit is 1234
                    // fen.
                    qint64 unit = (g.priceFen * lineRate + 50) / 100;
                    if (unit < g.minFen) unit = g.minFen;
                    const qint64 lineAmount = unit * qty, lineList = g.priceFen * qty;
                    const qint64 lineProfit = lineAmount - g.costFen * qty;
                    line.add({no, stamp(t), g.code, g.barcode, g.barcode2.isEmpty() ? QVariant() : QVariant(g.barcode2), g.name,
                              g.type, money(unit), qty, money(lineAmount), money(g.priceFen), money(lineList), lineRate,
                              money(lineList - lineAmount), money(g.costFen), money(lineProfit), false});
                    qtyTotal += qty;
                    amount += lineAmount;
                    list += lineList;
                    profit += lineProfit;
                }
                const bool card = member && r.chance(0.3);
                const qint64 balance = card ? amount + r.below(50000) : 0;
                // Cash is the amount rounded up to a multiple of 1000 fen: 1234 becomes 2000,
                // leaving 766 change.
                const qint64 cash = card ? 0 : ((amount + 999) / 1000) * 1000;
                head.add({no, stamp(t), QStringLiteral("0001"), op, card ? QStringLiteral("卡内支付") : QStringLiteral("现金支付"),
                          mCode, mCard, mName, money(balance), qtyTotal, money(amount), money(list), money(list - amount),
                          list ? std::round(double(amount) * 10000.0 / double(list)) / 100.0 : 0.0, money(profit), money(amount),
                          money(cash), money(card ? amount : 0), money(card ? 0 : cash - amount), money(balance - (card ? amount : 0))});
            }
        }
        // Head and line rows are both flushed before the single commit, so receipts and their
        // lines land together.
        head.finish();
        line.finish();
        tx.commit();
        rep.receipts = head.count();
        rep.lines = line.count();
    }
    rep.salesSec = phase.elapsed() / 1000.0;

    phase.start();
    // Kept totals are restored in every index mode, including those dropped before the goods load.
    schema::EnsureKeptTotals(db);
    // Statistics are refreshed after all the data is written, so the planner sees the final table
    // sizes.
    db.exec(db.engine() == Engine::SQLite ? QStringLiteral("ANALYZE") : QStringLiteral("VACUUM ANALYZE"));
    rep.analyzeSec = phase.elapsed() / 1000.0;
    rep.totalSec = total.elapsed() / 1000.0;
    return rep;
}

} // namespace bench
