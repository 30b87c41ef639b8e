// The stock rules on both engines: the average purchase price after a
// stock-in and after a return, count differences and their corrections,
// write-offs, the uncounted goods, and four workstations taking stock in,
// returning and selling the same goods at once.
#include "sales/SaleFixture.h"
#include "stock/StockMovements.h"

#include <QMutex>
#include <QThread>
#include <QTest>
#include <atomic>

using namespace stock;

namespace {
// G1 is the goods number most tests use. Its last two digits give the goods name 商品01, which the
// log and row checks expect.
const QString G1 = QStringLiteral("0001000001");
// A and B are two supplier names. The correction, return-price and workstation tests tell lines
// apart by them.
const QString A = QStringLiteral("甲供应商");
const QString B = QStringLiteral("乙供应商");
}

// Each test builds goods through the fixture and runs one stock operation. It then reads the goods
// row, the movement tables and the newest 操作日志 row back through SQL and compares them with figures
// worked out by hand.
class TstStockMovements : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;

    // Builds the stock context from the fixture's dm and pins today to one fixed day, so dates
    // written to movement rows can be compared with a constant.
    StockContext ctx()
    {
        StockContext c = StockContext::FromDM(f->dm);
        c.today = QDate(2026, 5, 10);
        return c;
    }
    // Adds a goods row with the given stock and purchase price. The name is 商品 plus the last two
    // digits of the number, so G1 becomes 商品01. The retail price defaults to 10.00.
    void goods(const QString &no, double stock, const QString &cost, const QString &retail = QStringLiteral("10.00"))
    {
        f->addGoods(no, QStringLiteral("商品") + no.right(2), QString(), retail, QStringLiteral("0"), cost, stock);
    }
    // Reads one money column of a goods row. The column name is quoted with Dialect::quoteIdent
    // and the goods number is bound as a parameter.
    Money goodsMoney(const QString &no, const QString &column)
    {
        return Money::fromVariant(f->value(QStringLiteral("SELECT %1 FROM \"商品档案\" WHERE \"编号\"=?").arg(Dialect::quoteIdent(column)), {no}));
    }
    // Builds a stock-in or return line. Every line carries the same 单号, which the delete log
    // checks include. The date defaults to the fixed day and the goods number to G1.
    StockLine line(const QString &supplier, qint64 quantity, const QString &price, const QString &total,
                   const QDate &date = QDate(2026, 5, 10), const QString &no = G1)
    {
        StockLine l;
        l.单号 = QStringLiteral("NO.20260510-00001");
        l.供应商 = supplier;
        l.商品编号 = no;
        l.quantity = quantity;
        l.price = Money::fromString(price);
        l.total = Money::fromString(total);
        l.date = date;
        return l;
    }
    // The newest log event is taken by the highest ID, so each check sees what the last operation
    // wrote.
    QString lastLog() { return f->value(QStringLiteral("SELECT \"事件\" FROM \"操作日志\" ORDER BY \"ID\" DESC LIMIT 1")).toString(); }
    // Returns the highest ID in a table. Called right after an insert, it gives the row just
    // written.
    qint64 lastId(const QString &table) { return f->value(QStringLiteral("SELECT MAX(\"ID\") FROM %1").arg(Dialect::quoteIdent(table))).toLongLong(); }

private slots:
    // A fresh fixture is built before each test function and each data row, so no row or counter
    // carries over.
    void init() { f = std::make_unique<SaleFixture>(); }
    void cleanup() { f.reset(); }

    // Quantities must be whole and not negative. Zero written with extra or decimal zeros is
    // accepted and surrounding spaces are dropped. Empty, negative, fractional and non-numeric
    // text is refused.
    void quantities_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("value");   // -1: refused
        QTest::newRow("0") << "0" << 0LL;
        QTest::newRow("00") << "00" << 0LL;
        QTest::newRow("0.0") << "0.0" << 0LL;
        QTest::newRow("12") << " 12 " << 12LL;
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("negative") << "-1" << -1LL;
        QTest::newRow("fraction") << "1.5" << -1LL;
        QTest::newRow("text") << "abc" << -1LL;
    }
    void quantities()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, value);
        const auto q = ParseQuantity(text);
        // A refused text must give no value, and an accepted one exactly the expected value.
        QCOMPARE(q.has_value(), value >= 0);
        if (q) QCOMPARE(*q, value);
    }

    // The rows trace the new price as (old stock × old price + line total) / (old stock +
    // quantity). Example "10 at 5.00 plus 10 for 70": (50 + 70) / 20 = 6.00. Example "half a fen
    // rounds up": (1.00 + 0.01) / 2 = 0.505, which is stored as 0.51.
    void stockInAverage_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("total");
        QTest::addColumn<double>("newStock");
        QTest::addColumn<QString>("newCost");
        QTest::newRow("10 at 5.00 plus 10 for 70") << 10.0 << "5.00" << qint64(10) << "70.00" << 20.0 << "6.00";
        QTest::newRow("empty stock") << 0.0 << "5.00" << qint64(4) << "10.00" << 4.0 << "2.50";
        // The stock of -3 counts as none in the average, so (0 + 10) / 4 = 2.50. The stock itself
        // still becomes -3 + 4 = 1.
        QTest::newRow("stock below zero counts as none") << -3.0 << "5.00" << qint64(4) << "10.00" << 1.0 << "2.50";
        QTest::newRow("a third") << 1.0 << "0.00" << qint64(2) << "1.00" << 3.0 << "0.33";
        QTest::newRow("two thirds") << 1.0 << "0.00" << qint64(2) << "2.00" << 3.0 << "0.67";
        QTest::newRow("half a fen rounds up") << 1.0 << "1.00" << qint64(1) << "0.01" << 2.0 << "0.51";
        // A free line lowers the average: (5 × 2.00 + 0) / 10 = 1.00.
        QTest::newRow("free goods") << 5.0 << "2.00" << qint64(5) << "0.00" << 10.0 << "1.00";
    }
    void stockInAverage()
    {
        QFETCH(double, stock);
        QFETCH(QString, cost);
        QFETCH(qint64, quantity);
        QFETCH(QString, total);
        QFETCH(double, newStock);
        QFETCH(QString, newCost);
        goods(G1, stock, cost);
        // Seeds the running purchase totals with 3 and 1.10. The expected prices ignore these
        // figures, so the average rests on stock and current price. The totals themselves must
        // still grow by the line's quantity and total.
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"进货数量\"=3,\"进货总额\"=1.10 WHERE \"编号\"=?"), {G1});
        // The unit price "1" never enters the expected figures; only the line total does.
        const OpResult r = StockIn(ctx(), line(A, quantity, QStringLiteral("1"), total));
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), newStock);
        QCOMPARE(goodsMoney(G1, QStringLiteral("进货价")).toString(), newCost);
        // Stored as the decimal figure.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("进货价")), newCost.toDouble());
        QCOMPARE(f->goodsReal(G1, QStringLiteral("进货数量")), 3.0 + double(quantity));
        // The running total is compared as Money, so 1.10 plus the line total must come out exact.
        QCOMPARE(goodsMoney(G1, QStringLiteral("进货总额")), Money::fromString(QStringLiteral("1.10")) + Money::fromString(total));
        const RowSet rs = f->db().fetch(QStringLiteral("SELECT * FROM \"商品进货信息\""));
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.value(0, QStringLiteral("供应商")).toString(), A);
        QCOMPARE(rs.value(0, QStringLiteral("商品名称")).toString(), QStringLiteral("商品01"));
        QCOMPARE(rs.value(0, QStringLiteral("进货数")).toDouble(), double(quantity));
        QCOMPARE(Money::fromVariant(rs.value(0, QStringLiteral("进货总额"))).toString(), total);
        QCOMPARE(Database::toDateTime(rs.value(0, QStringLiteral("进货日期"))).date(), QDate(2026, 5, 10));
        // The log records quantity and total exactly as the line gave them.
        QCOMPARE(lastLog(), QStringLiteral("添加新的[进货信息],;商品编号：%1;商品名称：商品01;进货数量：%2;进货总额：%3")
                                .arg(G1).arg(quantity).arg(total));
    }

    // A zero quantity is refused with its own message, and an unknown goods number is refused too.
    // Neither writes a purchase row or changes the stock.
    void stockInRefusals()
    {
        goods(G1, 10, QStringLiteral("5.00"));
        QCOMPARE(StockIn(ctx(), line(A, 0, QStringLiteral("5"), QStringLiteral("0"))).message,
                 QStringLiteral("进货的数量不能为空,或是为零"));
        QVERIFY(!StockIn(ctx(), line(A, 1, QStringLiteral("5"), QStringLiteral("5"), QDate(2026, 5, 10), QStringLiteral("nothing"))).ok());
        QCOMPARE(f->count(QStringLiteral("商品进货信息")), 0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 10.0);
    }

    // A till sells 3 between the moment the dialog read the goods and the
    // saving of the line: the sale is kept and the average is over the 7 left.
    void saleBetweenReadingAndSaving()
    {
        goods(G1, 10, QStringLiteral("5.00"));
        const auto shown = stock::LoadGoods(f->db(), G1);
        QVERIFY(shown);
        QCOMPARE(shown->库存数量, 10.0);
        // A second connection stands in for a till that posts its sale outside the stock dialog's
        // view.
        auto till = f->t.openAnother();
        SaleContext sc = f->context();
        sc.db = till.get();
        SaleReceipt sale;
        sale.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        sale.member = SaleLookup::SelectNoCardMember(*till, sale).member;
        sale.AppendLine(ListLine(::LoadGoods(*till, G1), QStringLiteral("3")));
        SalePayment pay;
        pay.cash = sale.sumAmount();
        QVERIFY(SalePosting::PostSale(sc, sale, pay).ok());
        // StockIn works from the stored stock of 7, not the 10 the dialog read, so the sale is not
        // undone.
        QVERIFY(StockIn(ctx(), line(A, 10, QStringLiteral("7"), QStringLiteral("70.00"))).ok());
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 17.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("销售数量")), 3.0);
        // (70 + 5 x 7) / 17 = 6.176...
        QCOMPARE(goodsMoney(G1, QStringLiteral("进货价")).toString(), QStringLiteral("6.18"));
    }

    void stockInCorrection_data()
    {
        QTest::addColumn<bool>("latest");
        QTest::newRow("latest line") << true;
        QTest::newRow("older line") << false;
    }
    // Two lines of 10 at 50.00 give stock 20, 进货数量 20 and 进货总额 100.00. Correcting either line to
    // 12 at 4.50 gives a line total of 54.00. The totals become 20 - 10 + 12 = 22 and 100 - 50 +
    // 54 = 104.00.
    void stockInCorrection()
    {
        QFETCH(bool, latest);
        goods(G1, 0, QStringLiteral("0"));
        // Two lines on the same day: the later ID is the latest.
        QVERIFY(StockIn(ctx(), line(A, 10, QStringLiteral("5"), QStringLiteral("50.00"))).ok());
        const qint64 first = lastId(QStringLiteral("商品进货信息"));
        QVERIFY(StockIn(ctx(), line(B, 10, QStringLiteral("5"), QStringLiteral("50.00"))).ok());
        const qint64 second = lastId(QStringLiteral("商品进货信息"));
        const Money cost = goodsMoney(G1, QStringLiteral("进货价"));
        const qint64 id = latest ? second : first;
        const OpResult r = CorrectStockIn(ctx(), id, 12, Money::fromString(QStringLiteral("4.50")), B, QDate(2026, 5, 10));
        QVERIFY2(r.ok(), qPrintable(r.message));
        // Only the latest line moves the stock: 20 + (12 - 10) = 22. Correcting the older line
        // leaves the stock at 20.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), latest ? 22.0 : 20.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("进货数量")), 22.0);
        QCOMPARE(goodsMoney(G1, QStringLiteral("进货总额")).toString(), QStringLiteral("104.00"));
        // The correction leaves the purchase price as the two stock-ins set it.
        QCOMPARE(goodsMoney(G1, QStringLiteral("进货价")), cost);
        const RowSet rs = f->db().fetch(QStringLiteral("SELECT * FROM \"商品进货信息\" WHERE \"ID\"=?"), {id});
        QCOMPARE(Money::fromVariant(rs.value(0, QStringLiteral("进货总额"))).toString(), QStringLiteral("54.00"));
        QCOMPARE(rs.value(0, QStringLiteral("供应商")).toString(), B);
        QCOMPARE(lastLog(), QStringLiteral("修改[进货信息],;商品编号：%1;商品名称：商品01").arg(G1));
        // Refusals of the correction write nothing.
        QCOMPARE(CorrectStockIn(ctx(), id, 0, Money::fromString(QStringLiteral("1")), B, {}).message,
                 QStringLiteral("进货数不能小于等于零,请您重新输入"));
        // A default Money price is refused with the price message, just as a zero quantity is
        // refused with its own. Neither changes the totals, which stay at 22.
        QCOMPARE(CorrectStockIn(ctx(), id, 1, Money(), B, {}).message, QStringLiteral("进货价不能小于等于零,请您重新输入"));
        QCOMPARE(f->goodsReal(G1, QStringLiteral("进货数量")), 22.0);
        // Deleting a line leaves the goods as they are.
        QVERIFY(DeleteStockIn(ctx(), id).ok());
        QCOMPARE(f->count(QStringLiteral("商品进货信息")), 1);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), latest ? 22.0 : 20.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("进货数量")), 22.0);
        QCOMPARE(lastLog(), QStringLiteral("删除[进货信息];单号:NO.20260510-00001;商品编号:%1;商品名称:商品01;进货数:12;进货总额:54.00").arg(G1));
    }

    // The start is stock 20 at price 6.00, with totals 20 and 120. When both the stock left and
    // the value left (120 less the line total) are above zero, the price becomes value over stock.
    // Otherwise it stays. "5 for 25": 95 / 15 = 6.333, shown as 6.33. "All of it" leaves no stock
    // and keeps 6.00. A value left of -10 or 0 also keeps 6.00.
    void supplierReturn_data()
    {
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("newStock");
        QTest::addColumn<QString>("newCost");
        // Stock 20 at 6.00.
        QTest::newRow("5 for 25") << qint64(5) << "25.00" << "" << 15.0 << "6.33";
        QTest::newRow("all of it") << qint64(20) << "120.00" << "" << 0.0 << "6.00";
        QTest::newRow("value left below zero") << qint64(10) << "130.00" << "" << 10.0 << "6.00";
        QTest::newRow("value left zero") << qint64(10) << "120.00" << "" << 10.0 << "6.00";
        QTest::newRow("more than the stock") << qint64(21) << "126.00" << "退货数量不能大于库存数量" << 20.0 << "6.00";
        QTest::newRow("none") << qint64(0) << "0" << "退货的数量不能为空,或是为零" << 20.0 << "6.00";
    }
    void supplierReturn()
    {
        QFETCH(qint64, quantity);
        QFETCH(QString, total);
        QFETCH(QString, message);
        QFETCH(double, newStock);
        QFETCH(QString, newCost);
        goods(G1, 20, QStringLiteral("6.00"));
        // Sets the purchase totals to match 20 at 6.00, so the expected totals after a return are
        // plain differences.
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"进货数量\"=20,\"进货总额\"=120 WHERE \"编号\"=?"), {G1});
        const OpResult r = SupplierReturn(ctx(), line(A, quantity, QStringLiteral("5"), total));
        // An empty message means success. A refusal must leave stock, price, 进货数量 and the return
        // table unchanged.
        QCOMPARE(r.message, message);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), newStock);
        QCOMPARE(goodsMoney(G1, QStringLiteral("进货价")).toString(), newCost);
        QCOMPARE(f->count(QStringLiteral("商品退货信息")), message.isEmpty() ? 1 : 0);
        if (!message.isEmpty()) {
            QCOMPARE(f->goodsReal(G1, QStringLiteral("进货数量")), 20.0);
            return;
        }
        QCOMPARE(f->goodsReal(G1, QStringLiteral("进货数量")), 20.0 - double(quantity));
        QCOMPARE(goodsMoney(G1, QStringLiteral("进货总额")), Money::fromString(QStringLiteral("120")) - Money::fromString(total));
        QCOMPARE(lastLog(), QStringLiteral("添加新的[退货信息],;商品编号：%1;商品名称：商品01;退货数量：%2;退货总额：%3")
                                .arg(G1).arg(quantity).arg(total));
    }

    // A sale meanwhile lowers the stock the return is checked against.
    void returnCheckedAgainstCurrentStock()
    {
        goods(G1, 5, QStringLiteral("6.00"));
        const auto shown = stock::LoadGoods(f->db(), G1);
        // The dialog's copy still says 5 while the row drops to 3. The return is checked against
        // the row, so 4 is refused and 3 empties the stock.
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-2 WHERE \"编号\"=?"), {G1});
        QCOMPARE(shown->库存数量, 5.0);
        QCOMPARE(SupplierReturn(ctx(), line(A, 4, QStringLiteral("6"), QStringLiteral("24.00"))).message,
                 QStringLiteral("退货数量不能大于库存数量"));
        QVERIFY(SupplierReturn(ctx(), line(A, 3, QStringLiteral("6"), QStringLiteral("18.00"))).ok());
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 0.0);
    }

    // Starting from zero purchase totals, two returns of 2 at 12.00 leave stock 16, 进货数量 -4 and
    // 进货总额 -24.00.
    void returnCorrection()
    {
        goods(G1, 20, QStringLiteral("6.00"));
        QVERIFY(SupplierReturn(ctx(), line(A, 2, QStringLiteral("6"), QStringLiteral("12.00"), QDate(2026, 5, 1))).ok());
        const qint64 older = lastId(QStringLiteral("商品退货信息"));
        QVERIFY(SupplierReturn(ctx(), line(A, 2, QStringLiteral("6"), QStringLiteral("12.00"), QDate(2026, 5, 2))).ok());
        const qint64 newer = lastId(QStringLiteral("商品退货信息"));
        // The older line: the purchase totals only.
        QVERIFY(CorrectSupplierReturn(ctx(), older, 5, Money::fromString(QStringLiteral("6")), A, QDate(2026, 5, 1)).ok());
        // Correcting the older line from 2 to 5 keeps the stock at 16. 进货数量 becomes -4 - 5 + 2 =
        // -7 and 进货总额 becomes -24 - 30 + 12 = -42.00.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 16.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("进货数量")), -7.0);
        QCOMPARE(goodsMoney(G1, QStringLiteral("进货总额")).toString(), QStringLiteral("-42.00"));
        // The latest line: the stock as well.
        QVERIFY(CorrectSupplierReturn(ctx(), newer, 1, Money::fromString(QStringLiteral("6")), A, QDate(2026, 5, 2)).ok());
        // Correcting the newer line from 2 to 1 moves the stock to 16 + 2 - 1 = 17. 进货数量 becomes
        // -7 + 2 - 1 = -6 and 进货总额 becomes -42 + 12 - 6 = -36.00.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 17.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("进货数量")), -6.0);
        QCOMPARE(goodsMoney(G1, QStringLiteral("进货总额")).toString(), QStringLiteral("-36.00"));
        QCOMPARE(lastLog(), QStringLiteral("修改[退货信息],;商品编号：%1;商品名称：商品01").arg(G1));
        // Deleting the return leaves the stock at 17.
        QVERIFY(DeleteSupplierReturn(ctx(), newer).ok());
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 17.0);
        QVERIFY(lastLog().startsWith(QStringLiteral("删除[退货信息];单号:NO.20260510-00001;")));
    }

    // The basis selects the offered return price. Basis 0 gives the goods' price, basis 1 the
    // supplier's latest line (on the same day, the higher ID) and basis 2 the supplier's highest
    // price. A supplier with no lines falls back to the goods' price.
    void returnPrice_data()
    {
        QTest::addColumn<int>("basis");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("price");
        // From A: 5.00 on the 1st, 4.00 twice on the 3rd (the second at
        // 3.80); from B 9.00. The goods' price is 2.22.
        QTest::newRow("0: the goods' price") << 0 << A << "2.22";
        QTest::newRow("1: latest from A") << 1 << A << "3.80";
        QTest::newRow("2: highest from A") << 2 << A << "5.00";
        QTest::newRow("1: latest from B") << 1 << B << "9.00";
        QTest::newRow("1: never bought there") << 1 << QStringLiteral("丙") << "2.22";
        QTest::newRow("2: never bought there") << 2 << QStringLiteral("丙") << "2.22";
    }
    void returnPrice()
    {
        QFETCH(int, basis);
        QFETCH(QString, supplier);
        QFETCH(QString, price);
        goods(G1, 0, QStringLiteral("1.00"));
        QVERIFY(StockIn(ctx(), line(A, 1, QStringLiteral("5.00"), QStringLiteral("5.00"), QDate(2026, 5, 1))).ok());
        QVERIFY(StockIn(ctx(), line(A, 1, QStringLiteral("4.00"), QStringLiteral("4.00"), QDate(2026, 5, 3))).ok());
        QVERIFY(StockIn(ctx(), line(A, 1, QStringLiteral("3.80"), QStringLiteral("3.80"), QDate(2026, 5, 3))).ok());
        QVERIFY(StockIn(ctx(), line(B, 1, QStringLiteral("9.00"), QStringLiteral("9.00"), QDate(2026, 5, 2))).ok());
        // Set after the stock-ins, because each StockIn rewrites the average price. The value 2.22
        // then differs from every line price.
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"进货价\"=2.22 WHERE \"编号\"=?"), {G1});
        QCOMPARE(OfferedReturnPrice(f->db(), basis, supplier, *stock::LoadGoods(f->db(), G1)).toString(), price);
    }

    // The stock is 10. A shortage is valued at the purchase price and a surplus at the retail
    // price. Short 2 is 2 × 3.50 = 7.00, over 3 is 3 × 5.00 = 15.00, and nothing left is 10 × 3.50
    // = 35.00.
    void counts_data()
    {
        QTest::addColumn<qint64>("counted");
        QTest::addColumn<double>("surplus");
        QTest::addColumn<QString>("surplusValue");
        QTest::addColumn<double>("shortage");
        QTest::addColumn<QString>("shortageValue");
        // Stock 10, purchase price 3.50, retail price 5.00.
        QTest::newRow("short 2") << qint64(8) << 0.0 << "0.00" << 2.0 << "7.00";
        QTest::newRow("over 3") << qint64(13) << 3.0 << "15.00" << 0.0 << "0.00";
        QTest::newRow("exact") << qint64(10) << 0.0 << "0.00" << 0.0 << "0.00";
        QTest::newRow("none left") << qint64(0) << 0.0 << "0.00" << 10.0 << "35.00";
    }
    void counts()
    {
        QFETCH(qint64, counted);
        QFETCH(double, surplus);
        QFETCH(QString, surplusValue);
        QFETCH(double, shortage);
        QFETCH(QString, shortageValue);
        goods(G1, 10, QStringLiteral("3.50"), QStringLiteral("5.00"));
        const CountResult r = StoreCount(ctx(), G1, counted, QDate(2026, 5, 10));
        QVERIFY2(r.ok(), qPrintable(r.message));
        // recorded is the stock before the count, whatever figure was counted.
        QCOMPARE(r.recorded, 10.0);
        // The counted figure becomes the new stock.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), double(counted));
        QCOMPARE(f->goodsReal(G1, QStringLiteral("盘盈数量")), surplus);
        QCOMPARE(goodsMoney(G1, QStringLiteral("盘盈总额")).toString(), surplusValue);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("盘亏数量")), shortage);
        QCOMPARE(goodsMoney(G1, QStringLiteral("盘亏总额")).toString(), shortageValue);
        const RowSet rs = f->db().fetch(QStringLiteral("SELECT * FROM \"商品盘点\""));
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.value(0, QStringLiteral("电脑记录库存数量")).toDouble(), 10.0);
        QCOMPARE(rs.value(0, QStringLiteral("实际盘点库存数量")).toDouble(), double(counted));
        QCOMPARE(Money::fromVariant(rs.value(0, QStringLiteral("盘亏金额"))).toString(), shortageValue);
        QCOMPARE(Money::fromVariant(rs.value(0, QStringLiteral("盘盈金额"))).toString(), surplusValue);
        // The log records both the recorded and the counted stock figure.
        QCOMPARE(lastLog(), QStringLiteral("添加新的[商品盘点信息],商品类型：食品;商品编号：%1;商品名称：商品01;商品条形码：;"
                                           "商品辅助条码：;电脑记录现存数：10;实际盘点现存数：%2")
                                .arg(G1)
                                .arg(counted));
    }

    void countCorrection_data()
    {
        QTest::addColumn<bool>("latest");
        QTest::newRow("latest count") << true;
        QTest::newRow("older count") << false;
    }
    // The first count turns 10 into 13, a surplus of 3 worth 15.00. Correcting it to 9 keeps the
    // recorded 10, so the row becomes a shortage of 1 worth 3.50. The goods' counters swap that
    // surplus for the shortage.
    void countCorrection()
    {
        QFETCH(bool, latest);
        goods(G1, 10, QStringLiteral("3.50"), QStringLiteral("5.00"));
        QVERIFY(StoreCount(ctx(), G1, 13, QDate(2026, 5, 1)).ok());
        const qint64 id = lastId(QStringLiteral("商品盘点"));
        // In the older case, a second count of 13 against 13 becomes the latest count and has no
        // difference.
        if (!latest) QVERIFY(StoreCount(ctx(), G1, 13, QDate(2026, 5, 2)).ok());
        const OpResult r = CorrectCount(ctx(), id, 9);
        QVERIFY2(r.ok(), qPrintable(r.message));
        const RowSet rs = f->db().fetch(QStringLiteral("SELECT * FROM \"商品盘点\" WHERE \"ID\"=?"), {id});
        QCOMPARE(rs.value(0, QStringLiteral("实际盘点库存数量")).toDouble(), 9.0);
        QCOMPARE(rs.value(0, QStringLiteral("盘盈数量")).toDouble(), 0.0);
        QCOMPARE(rs.value(0, QStringLiteral("盘亏数量")).toDouble(), 1.0);
        QCOMPARE(Money::fromVariant(rs.value(0, QStringLiteral("盘亏金额"))).toString(), QStringLiteral("3.50"));
        // Only the latest count sets the stock. Correcting an older one leaves the 13 of the later
        // count.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), latest ? 9.0 : 13.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("盘盈数量")), 0.0);
        QCOMPARE(goodsMoney(G1, QStringLiteral("盘盈总额")).toString(), QStringLiteral("0.00"));
        QCOMPARE(f->goodsReal(G1, QStringLiteral("盘亏数量")), 1.0);
        QCOMPARE(goodsMoney(G1, QStringLiteral("盘亏总额")).toString(), QStringLiteral("3.50"));
        QCOMPARE(lastLog(), QStringLiteral("修改[商品盘点信息],;商品编号：%1;商品名称：商品01;被修改的盘点表ID：%2").arg(G1).arg(id));
        // Back to 13: every counter returns.
        QVERIFY(CorrectCount(ctx(), id, 13).ok());
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 13.0);
        QCOMPARE(goodsMoney(G1, QStringLiteral("盘盈总额")).toString(), latest ? QStringLiteral("15.00") : QStringLiteral("15.00"));
        QCOMPARE(f->goodsReal(G1, QStringLiteral("盘亏数量")), 0.0);
        // Once the goods row is deleted, a correction is refused with its own message.
        f->db().exec(QStringLiteral("DELETE FROM \"商品档案\" WHERE \"编号\"=?"), {G1});
        QCOMPARE(CorrectCount(ctx(), id, 2).message,
                 QStringLiteral("从商品档案中已经找不到该商品信息，可以已经被删除了，所以也没法进行盘点信息的修改"));
    }

    // The stock is 4 at 2.50. Writing off more than the stock, or zero, is refused without a row.
    // Writing off all 4 empties the stock and is valued at the purchase price: 4 × 2.50 = 10.00.
    void writeOff()
    {
        goods(G1, 4, QStringLiteral("2.50"));
        QCOMPARE(WriteOff(ctx(), G1, 5, {}).message, QStringLiteral("报损的数量不能大于当前库存数量"));
        QCOMPARE(WriteOff(ctx(), G1, 0, {}).message, QStringLiteral("报损的数量不能为空,或是为零"));
        QCOMPARE(f->count(QStringLiteral("商品报损")), 0);
        QVERIFY(WriteOff(ctx(), G1, 4, {}).ok());
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 0.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("报损数量")), 4.0);
        QCOMPARE(goodsMoney(G1, QStringLiteral("报损总额")).toString(), QStringLiteral("10.00"));
        const RowSet rs = f->db().fetch(QStringLiteral("SELECT * FROM \"商品报损\""));
        QCOMPARE(Money::fromVariant(rs.value(0, QStringLiteral("损失金额"))).toString(), QStringLiteral("10.00"));
        QCOMPARE(Database::toDateTime(rs.value(0, QStringLiteral("报损日期"))).date(), QDate(2026, 5, 10));
        QCOMPARE(lastLog(), QStringLiteral("添加新的[商品报损信息],;商品编号：%1;商品名称：商品01;报损数量：4").arg(G1));
    }

    // Writing off 2 of 5 leaves 3. A correction is allowed while stock + old quantity - new
    // quantity stays at or above zero.
    void writeOffCorrection()
    {
        goods(G1, 5, QStringLiteral("2.50"));
        QVERIFY(WriteOff(ctx(), G1, 2, {}).ok());
        const qint64 id = lastId(QStringLiteral("商品报损"));
        // 3 left: 3 + 2 - 6 < 0.
        QCOMPARE(CorrectWriteOff(ctx(), id, 6).message, QStringLiteral("新的报损数量超过了当前该商品已有的库存数量，没法修改"));
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 3.0);
        // Correcting to 5 gives 3 + 2 - 5 = 0. The loss becomes 5 × 2.50 = 12.50 on both the row
        // and the goods.
        QVERIFY(CorrectWriteOff(ctx(), id, 5).ok());
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 0.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("报损数量")), 5.0);
        QCOMPARE(goodsMoney(G1, QStringLiteral("报损总额")).toString(), QStringLiteral("12.50"));
        QCOMPARE(Money::fromVariant(f->value(QStringLiteral("SELECT \"损失金额\" FROM \"商品报损\" WHERE \"ID\"=?"), {id})).toString(),
                 QStringLiteral("12.50"));
        // Correcting to 1 gives 0 + 5 - 1 = 4 back in stock, with a loss of 1 × 2.50 = 2.50.
        QVERIFY(CorrectWriteOff(ctx(), id, 1).ok());
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 4.0);
        QCOMPARE(goodsMoney(G1, QStringLiteral("报损总额")).toString(), QStringLiteral("2.50"));
        QCOMPARE(lastLog(), QStringLiteral("修改[商品报损信息],;商品编号：%1;商品名称：商品01;被修改的报损表ID：%2").arg(G1).arg(id));
        // A negative quantity has its own refusal.
        QCOMPARE(CorrectWriteOff(ctx(), id, -1).message, QStringLiteral("报损的数量不能小于0,报损修改失败!"));
    }

    // counted was counted inside the period and late was registered after it ends, so both drop
    // out. earlier was counted only before the period, and undated keeps the registration date
    // that addGoods gave it. Both stay in the list with G1.
    void uncounted()
    {
        const QString counted = QStringLiteral("0001000002"), late = QStringLiteral("0001000003"),
                      earlier = QStringLiteral("0001000004");
        const QString undated = QStringLiteral("0001000005");
        for (const QString &no : {G1, counted, late, earlier, undated}) goods(no, 1, QStringLiteral("1"));
        // Gives every goods except undated an early registration time.
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"登记日期\"=? WHERE \"编号\"<>?"), {Database::sqlDateTime(QDateTime(QDate(2026, 1, 1), QTime(9, 0))), undated});
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"登记日期\"=? WHERE \"编号\"=?"),
                     {Database::sqlDateTime(QDateTime(QDate(2026, 5, 11), QTime(0, 0))), late});
        QVERIFY(StoreCount(ctx(), counted, 1, QDate(2026, 5, 10)).ok());
        QVERIFY(StoreCount(ctx(), earlier, 1, QDate(2026, 4, 30)).ok());
        // A count row without a goods number must not empty the list.
        f->db().exec(QStringLiteral("INSERT INTO \"商品盘点\" (\"商品编号\",\"盘点日期\") VALUES (NULL,?)"),
                     {Database::sqlDateTime(QDateTime(QDate(2026, 5, 5), QTime(0, 0)))});
        // The fragment carries its own SQL and bound values. It is appended after WHERE and its
        // params are passed with it.
        const SqlFragment c = UncountedCondition(QDate(2026, 5, 1), QDate(2026, 5, 10));
        const RowSet rs = f->db().fetch(QStringLiteral("SELECT \"编号\" FROM \"商品档案\" WHERE ") + c.sql + QStringLiteral(" ORDER BY \"编号\""),
                                        c.params);
        QStringList found;
        for (const auto &row : rs.rows) found << row.value(0).toString();
        // The query orders by number, so the list compares in a fixed order.
        QCOMPARE(found, (QStringList{G1, earlier, undated}));
    }

    // Four workstations at once on the same goods: one takes stock in, one
    // returns to suppliers, two sell. Every goods ends at start + in - out.
    void fourWorkstations()
    {
        // Six goods and 25 rounds per station. (round + station) % 6 puts the stations on
        // different goods each round, so over the run they meet on all of them.
        constexpr int kGoods = 6, kRounds = 25;
        QStringList nos;
        for (int i = 1; i <= kGoods; ++i) {
            nos << QStringLiteral("00010000%1").arg(i, 2, 10, QLatin1Char('0'));
            goods(nos.last(), 100, QStringLiteral("5.00"), QStringLiteral("8.00"));
        }
        // Copied before the threads start. Each thread opens its own connection from these
        // settings and points copies of the contexts at it.
        const ConnectionSettings settings = f->t.settings();
        const StockContext base = ctx();
        const SaleContext saleBase = f->context();
        // Failures are counted atomically. The error texts and the per-goods tallies share the
        // mutex.
        std::atomic<int> failures{0};
        QMutex lock;
        QStringList errors;
        QMap<QString, qint64> in, out;
        QMap<QString, GoodsSold> sold;
        const auto fail = [&](const QString &e) {
            ++failures;
            QMutexLocker l(&lock);
            errors << e;
        };
        QList<QThread *> threads;
        for (int station = 0; station < 4; ++station) {
            // station is captured by value because the loop moves on. Everything else is captured
            // by reference; it outlives the threads because they are waited for before the
            // function returns.
            threads << QThread::create([&, station] {
                QString error;
                auto db = Database::open(settings, &error);
                if (!db) { fail(error); return; }
                UseIndexPlans(*db);
                StockContext c = base;
                c.db = db.get();
                SaleContext sc = saleBase;
                sc.db = db.get();
                for (int round = 0; round < kRounds; ++round) {
                    const QString no = nos[(round + station) % kGoods];
                    try {
                        if (station == 0) {
                            StockLine l;
                            // Station 0 takes 3 in for 12.00, three times 4.00.
                            l.供应商 = A; l.商品编号 = no; l.quantity = 3;
                            l.price = Money::fromString(QStringLiteral("4.00"));
                            l.total = Money::fromString(QStringLiteral("12.00"));
                            const OpResult r = StockIn(c, l);
                            if (!r.ok()) { fail(r.message); continue; }
                            QMutexLocker m(&lock);
                            in[no] += 3;
                        } else if (station == 1) {
                            StockLine l;
                            // Station 1 returns 2 for 10.00, twice 5.00.
                            l.供应商 = B; l.商品编号 = no; l.quantity = 2;
                            l.price = Money::fromString(QStringLiteral("5.00"));
                            l.total = Money::fromString(QStringLiteral("10.00"));
                            const OpResult r = SupplierReturn(c, l);
                            if (!r.ok()) { fail(r.message); continue; }
                            // A tally is added only after its operation succeeds, so a refused
                            // line leaves the expected figures unchanged.
                            QMutexLocker m(&lock);
                            out[no] += 2;
                        } else {
                            // A receipt of two goods.
                            SaleReceipt sale;
                            sale.NewReceipt(QStringLiteral("000%1").arg(station), QStringLiteral("00%1").arg(station));
                            sale.member = SaleLookup::SelectNoCardMember(*db, sale).member;
                            // The second goods is the next number round the list, so each receipt
                            // holds two different goods.
                            const QString other = nos[(round + station + 1) % kGoods];
                            sale.AppendLine(ListLine(::LoadGoods(*db, no), QStringLiteral("1")));
                            sale.AppendLine(ListLine(::LoadGoods(*db, other), QStringLiteral("1")));
                            SalePayment pay;
                            pay.cash = sale.sumAmount();
                            const auto r = SalePosting::PostSale(sc, sale, pay);
                            if (!r.ok()) { fail(r.message); continue; }
                            QMutexLocker m(&lock);
                            for (const QString &g : {no, other}) {
                                sold[g].quantity += 1;
                                sold[g].amount += Money::fromString(QStringLiteral("8.00"));
                            }
                        }
                    } catch (const ZvError &e) {
                        // An exception from any operation counts as a failure instead of ending
                        // the thread.
                        fail(e.message());
                    }
                }
            });
        }
        for (QThread *t : threads) t->start();
        // Each thread is waited for before it is deleted.
        for (QThread *t : threads) { t->wait(); delete t; }
        QVERIFY2(failures == 0, qPrintable(errors.join(QLatin1Char('\n'))));
        for (const QString &no : nos) {
            const QByteArray what = no.toUtf8();
            // Example: a goods with 4 stock-ins, 3 returns and 5 units sold must end at 100 + 12 -
            // 6 - 5 = 101.
            const double expected = 100.0 + double(in.value(no)) - double(out.value(no)) - sold.value(no).quantity;
            QVERIFY2(f->goodsReal(no, QStringLiteral("库存数量")) == expected, what.constData());
            QVERIFY2(f->goodsReal(no, QStringLiteral("进货数量")) == double(in.value(no) - out.value(no)), what.constData());
            // The purchase total must equal in × 4.00 - out × 5.00, because every stock-in was 3
            // for 12.00 and every return 2 for 10.00.
            QCOMPARE(goodsMoney(no, QStringLiteral("进货总额")),
                     Money::fromString(QStringLiteral("4.00")).times(double(in.value(no))) - Money::fromString(QStringLiteral("5.00")).times(double(out.value(no))));
            QVERIFY2(f->goodsReal(no, QStringLiteral("销售数量")) == sold.value(no).quantity, what.constData());
        }
        // One purchase row and one return row per round, 25 of each, since no operation failed.
        QCOMPARE(f->count(QStringLiteral("商品进货信息")), kRounds);
        QCOMPARE(f->count(QStringLiteral("商品退货信息")), kRounds);
    }
};

// QTEST_MAIN supplies main() for this class. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TstStockMovements)
#include "tst_stockmovements.moc"
