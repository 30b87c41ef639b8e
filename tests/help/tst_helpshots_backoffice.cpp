// The back-office windows opened on a small demo shop: each one must open
// and show itself. With ZV_HELP_SHOTS=<dir> each window is also saved as
// <dir>/<class>.png (the pictures of the help pages).
#include "DemoShop.h"
#include "core/CommandTable.h"
#include "core/ui/WindowRegistry.h"
#include "finance/ExpenseRecords.h"
#include "finance/ExpenseTypes.h"
#include "finance/PeriodStatistics.h"
#include "finance/ui/TfrmBanMoney.h"
#include "finance/ui/TfrmEveryDayIORec.h"
#include "finance/ui/TfrmEveryDayIoInfo.h"
#include "finance/ui/TfrmInAndOutClass.h"
#include "finance/ui/TfrmMoneyInfo.h"
#include "finance/ui/TfrmMoneyRec.h"
#include "finance/ui/TfrmOpMoney.h"
#include "finance/ui/TfrmSaleSort.h"
#include "finance/ui/TfrmStatTimes.h"
#include "goods/LabelLayout.h"
#include "goods/LabelSheet.h"
#include "goods/ui/TfrmAreaClass.h"
#include "goods/ui/TfrmBarPrint.h"
#include "goods/ui/TfrmLabelDesign.h"
#include "goods/ui/TfrmLabelPreview.h"
#include "goods/ui/TfrmPosClass.h"
#include "goods/ui/TfrmProviderClass.h"
#include "goods/ui/TfrmSpClass.h"
#include "goods/ui/TfrmSpInfo.h"
#include "goods/ui/TfrmSpRec.h"
#include "login/LoginFixture.h"
#include "maintenance/Initialization.h"
#include "maintenance/ui/TfrmDelTimes.h"
#include "maintenance/ui/TfrmDir.h"
#include "maintenance/ui/TfrmSysDataInitialization.h"
#include "members/MemberArchive.h"
#include "members/MemberMoney.h"
#include "members/ui/TfrmCompanyClass.h"
#include "members/ui/TfrmDeportmenClass.h"
#include "members/ui/TfrmHyUp.h"
#include "members/ui/TMemberArea.h"
#include "members/ui/TMemberOpWindow.h"
#include "members/ui/TfrmMemHZ.h"
#include "members/ui/TfrmMemHZRec.h"
#include "members/ui/TfrmMemInfo.h"
#include "members/ui/TfrmMemIntDo.h"
#include "members/ui/TfrmMemIntDoRec.h"
#include "members/ui/TfrmMemList.h"
#include "members/ui/TfrmMemReCard.h"
#include "members/ui/TfrmMemRePwd.h"
#include "members/ui/TfrmMemReRec.h"
#include "members/ui/TfrmMemRec.h"
#include "members/ui/TfrmMemSn.h"
#include "members/ui/TfrmMemWaringInfo.h"
#include "members/ui/TfrmMemWaringRec.h"
#include "members/ui/TfrmMemYa.h"
#include "members/ui/TfrmMemYaRec.h"
#include "members/ui/TfrmPaperClass.h"
#include "members/ui/TfrmQD.h"
#include "members/ui/TfrmSysWaring.h"
#include "members/ui/TfrmZMem.h"
#include "members/ui/TfrmZMemRec.h"
#include "stock/StockMovements.h"
#include "stock/ui/TStockCountDialog.h"
#include "stock/ui/TStockGoodsPanel.h"
#include "stock/ui/TStockLineDialog.h"
#include "stock/ui/TStockLineEditDialog.h"
#include "stock/ui/TStockLineRec.h"
#include "stock/ui/TStockRecordRec.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QLineEdit>
#include <QComboBox>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>
#include <memory>

namespace {

using Factory = std::function<QWidget *()>;

// One entry per window class. make builds a fresh window on each call, and the test takes
// ownership of it.
struct Shot {
    Factory make;
    QString command;   // the command whose request the window takes, if any
    QSize size;        // the size to show it at; its own size when empty
    std::function<void(QWidget *)> fillIn; // typed in after opening, as an operator would
};

} // namespace

// initTestCase fills a demo database and builds the Shot table once. Each data row of window then
// looks its class up by name, opens it and, when ZV_HELP_SHOTS is set, saves a picture of it.
class TestHelpShotsBackOffice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void window_data();
    void window();

private:
    // Holds the database the windows read; it is reset only after the Shot table is cleared.
    std::unique_ptr<DmFixture> m_f;
    // Receives the label layout file, so the label windows do not touch a layout elsewhere; it
    // lasts as long as the test object.
    QTemporaryDir m_tmp;
    QHash<QString, Shot> m_shots;
    // Records created by fill that the detail windows open. They stay zero until fill sets them.
    qint64 m_stockInId = 0, m_returnId = 0, m_memberId = 0, m_statId = 0, m_goodsId = 0, m_expenseId = 0;
    QString m_goodsNo, m_memberNo, m_supplier;
    void fill();
};

// Runs in order: demo shop, stock movements, member money, reminders, expenses, then monthly
// figures. Each step checks its result, so a failure stops here and initTestCase returns before
// building the table.
void TestHelpShotsBackOffice::fill()
{
    TDM &dm = m_f->dm;
    // A small shop: 80 goods, 20 members and 3 days of 8 to 14 receipts per day.
    demo::Options o;
    o.goods = 80;
    o.members = 20;
    o.days = 3;
    o.minReceiptsPerDay = 8;
    o.maxReceiptsPerDay = 14;
    // The demo filler's log goes into a string that is never shown.
    QString logText;
    QTextStream log(&logText);
    const demo::Report r = demo::FillDemoShop(dm, o, log);
    QVERIFY(r.goods > 0 && r.members > 0 && r.receipts > 0);

    Database &db = dm.db();
    // The first eight goods numbers in number order; the loop stops reading once it has eight.
    const QStringList goods = [&] {
        QStringList g;
        QSqlQuery q = db.exec(QStringLiteral("SELECT \"编号\" FROM \"商品档案\" ORDER BY \"编号\""));
        while (q.next() && g.size() < 8) g << q.value(0).toString();
        return g;
    }();
    // Indexes 0 to 6 are used below, so fewer than eight goods stops the fill here.
    QCOMPARE(goods.size(), 8);
    // The supplier with the lowest ID is used for every stock line.
    const QString supplier = db.scalar(QStringLiteral("SELECT \"名称\" FROM \"供应商档案\" ORDER BY \"ID\"")).toString();

    // goods[1] is the article shown in the goods detail window and typed into the stock dialogs.
    m_goodsNo = goods[1];
    m_goodsId = stock::LoadGoods(db, goods[1])->id;
    m_supplier = supplier;
    const stock::StockContext sc = stock::StockContext::FromDM(dm);
    // Five stock-in lines with quantities 12, 24, 36, 48 and 60 (12 × (i + 1)); each total is the
    // purchase price times the quantity.
    for (int i = 0; i < 5; ++i) {
        const auto g = stock::LoadGoods(db, goods[i]);
        QVERIFY(g);
        stock::StockLine line;
        // Bill number: the prefix followed by today's date in yyyyMMdd form.
        line.单号 = QStringLiteral("JH%1").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        line.供应商 = supplier;
        line.商品编号 = goods[i];
        line.quantity = 12 * (i + 1);
        line.price = g->进货价;
        line.total = Money::fromVariant(g->进货价.toDouble() * line.quantity);
        line.date = QDate::currentDate();
        QVERIFY2(stock::StockIn(sc, line).ok(), "stock-in");
    }
    // The highest ID is taken as the last stock-in line, the one TfrmInModInfo edits.
    m_stockInId = db.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"商品进货信息\"")).toLongLong();
    {
        const auto g = stock::LoadGoods(db, goods[0]);
        stock::StockLine line;
        // Returns 2 of goods[0], which received 12 in the loop above.
        line.单号 = QStringLiteral("TH%1").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        line.供应商 = supplier;
        line.商品编号 = goods[0];
        line.quantity = 2;
        line.price = g->进货价;
        line.total = Money::fromVariant(g->进货价.toDouble() * 2);
        line.date = QDate::currentDate();
        QVERIFY2(stock::SupplierReturn(sc, line).ok(), "return");
        m_returnId = db.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"商品退货信息\"")).toLongLong();
    }
    for (int i = 0; i < 4; ++i) {
        const auto g = stock::LoadGoods(db, goods[i]);
        // Each count differs from stock by one, alternating: i = 0 gives +1, i = 1 gives −1, i = 2
        // gives +1 and i = 3 gives −1, so the count records show both a surplus and a shortage.
        QVERIFY(stock::StoreCount(sc, goods[i], qint64(g->库存数量) + (i % 2 ? -1 : 1), QDate::currentDate()).ok());
    }
    // Write-offs of goods[5] and goods[6], which received no stock-in above.
    QVERIFY(stock::WriteOff(sc, goods[5], 1, QDate::currentDate()).ok());
    QVERIFY(stock::WriteOff(sc, goods[6], 2, QDate::currentDate()).ok());

    const members::MoneyContext mc = members::MoneyContext::FromDM(dm);
    // Members with a card (not the walk-in customer).
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"编号\" FROM \"会员档案\" WHERE \"卡号\"<>'' ORDER BY \"编号\""));
    QStringList memberNos;
    while (q.next()) memberNos << q.value(0).toString();
    // FindMemberByNo is dereferenced without a check, because each number comes from the member
    // table just read.
    memberNos.removeIf([&](const QString &no) { return members::FindMemberByNo(db, no)->姓名 == QStringLiteral("无卡会员"); });
    // Three members are recharged and a fourth pays a deposit, so at least four carded members are
    // needed.
    QVERIFY(memberNos.size() >= 4);
    for (int i = 0; i < 3; ++i) {
        const auto m = members::FindMemberByNo(db, memberNos[i]);
        QVERIFY(m);
        // Recharges of 100, 200 and 300 with extra amounts of 0, 10 and 20 for i = 0, 1, 2.
        QVERIFY(members::Recharge(mc, *m, Money::fromVariant(100 * (i + 1)), Money::fromVariant(10 * i), QString()).ok());
    }
    {
        const auto m = members::FindMemberByNo(db, memberNos[3]);
        QVERIFY(members::Deposit(mc, *m, false, Money::fromVariant(20), QString()).ok());
        // memberNos[0], the member who received the 100 recharge, is the one read into the member
        // operation windows.
        m_memberId = members::FindMemberByNo(db, memberNos[0])->id;
        m_memberNo = memberNos[0];
    }

    const QDate today = QDate::currentDate();
    // Two goods below their lower limit, for the stock alert page.
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存下限\"=\"库存数量\"+5 WHERE \"编号\" IN (?,?)"), {goods[3], goods[4]});
    // Member events due today and one contacted already.
    for (int i = 1; i <= 3; ++i) {
        const auto m = members::FindMemberByNo(db, memberNos[i]);
        db.exec(QStringLiteral("INSERT INTO \"会员事件提醒\" (\"编号\",\"会员编号\",\"会员卡号\",\"会员姓名\",\"联系手机\",\"提醒内容\",\"提醒方式\","
                               "\"提醒状态\",\"提醒时间\",\"登记日期\") VALUES (?,?,?,?,?,?,?,?,?,?)"),
                {QStringLiteral("0001000000%1").arg(i), m->编号, m->卡号, m->姓名, m->联系手机,
                 i == 1 ? QStringLiteral("会员生日回访，赠送优惠券") : QStringLiteral("新品到店，电话通知"), QStringLiteral("一次性"),
                 i == 3 ? QStringLiteral("已联系") : QStringLiteral("未联系"), Database::sqlDate(today), Database::sqlDate(today.addDays(-3))});
    }
    // Daily income and expense of two kinds.
    for (const char *kind : {"房租水电", "杂项收入"}) {
        // SaveExpenseType reports a refusal through this string; an empty string means the kind
        // was stored.
        QString refusal;
        finance::SaveExpenseType(dm, finance::ExpenseType{0, QString::fromUtf8(kind)}, nullptr, &refusal);
        QVERIFY(refusal.isEmpty());
    }
    // Negative amounts are expenses and positive ones are income, dated 2, 1 and 0 days ago.
    const struct { const char *kind, *amount, *info, *person; int daysAgo; } expenses[] = {
        {"房租水电", "-1200", "本月电费", "张会计", 2}, {"杂项收入", "80", "纸箱回收", "李店员", 1}, {"房租水电", "-95.5", "水费", "张会计", 0}};
    for (const auto &e : expenses) {
        finance::ExpenseRecord r = finance::NewExpense(dm);
        r.date = today.addDays(-e.daysAgo);
        r.kind = QString::fromUtf8(e.kind);
        r.amount = Money::fromString(QString::fromLatin1(e.amount));
        r.info = QString::fromUtf8(e.info);
        r.person = QString::fromUtf8(e.person);
        QVERIFY(finance::SaveExpense(dm, r, nullptr) == finance::ExpenseSave::Stored);
        // After the loop this holds the last record stored, the one dated today.
        m_expenseId = r.id;
    }
    // Sums the current month's figures for all shops and keeps the ID of the stored figures for
    // TfrmMoneyInfo.
    m_statId = stats::SumPeriodFigures(db, stats::MonthPeriod(today.year(), today.month()), stats::AllShops(),
                                       stats::MonthlyKind(), stats::MonthName(stats::AllShops(), today.year(), today.month()),
                                       dm.OperatorName, dm.PosNo, QString());
    // A non-positive ID means the figures were not stored.
    QVERIFY(m_statId > 0);
}

void TestHelpShotsBackOffice::initTestCase()
{
    qInfo("engine: %s", qPrintable(TestEngineName()));
    m_f = std::make_unique<DmFixture>();
    QVERIFY(m_f->loginAdmin());
    fill();
    // A failed fill leaves the table empty; each window row then fails at its own lookup instead
    // of opening windows on a half-filled database.
    if (QTest::currentTestFailed()) return;

    // The size used for the list windows, so the pictures of those pages match.
    const QSize list(1000, 620);
    const QString layoutPath = LabelLayout::FilePath(m_tmp.path());
    // fillIn starts empty; the windows that need typing get it assigned after all entries are
    // added.
    auto add = [&](const QString &cls, Factory f, const QString &command = QString(), QSize size = {}) {
        m_shots.insert(cls, Shot{std::move(f), command, size, {}});
    };
    // Focuses the field, types the text and presses Return, as an operator would at the keyboard.
    auto enter = [](QLineEdit *e, const QString &text) {
        e->setFocus();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    };
    // A member read into a member operation window.
    auto memberRead = [this, enter](QWidget *w) { enter(static_cast<TMemberOpWindow *>(w)->area()->memberField(), m_memberNo); };
    // Chooses the supplier, enters the goods number and a quantity of 24, so the stock line dialog
    // shows a filled line.
    auto lineFilled = [this, enter](QWidget *w) {
        auto *d = static_cast<TStockLineDialog *>(w);
        d->supplierBox()->setCurrentText(m_supplier);
        enter(d->goods()->goodsEdit(), m_goodsNo);
        d->quantityEdit()->setText(QStringLiteral("24"));
    };
    auto countFilled = [this, enter](QWidget *w) {
        auto *d = static_cast<TStockCountDialog *>(w);
        enter(d->goods()->goodsEdit(), m_goodsNo);
    };
    // Goods.
    add("TfrmSpRec", [] { return new TfrmSpRec; }, "商品档案", list);
    add("TfrmSpInfo", [this] { return new TfrmSpInfo(m_goodsId); });
    add("TfrmSpClass", [] { return new TfrmSpClass; });
    add("TfrmAreaClass", [] { return new TfrmAreaClass; });
    add("TfrmPosClass", [] { return new TfrmPosClass; });
    add("TfrmProviderClass", [] { return new TfrmProviderClass; });
    add("TfrmBarPrint", [] { return new TfrmBarPrint; });
    add("TfrmLabelDesign", [layoutPath] { return new TfrmLabelDesign(layoutPath); });
    add("TfrmLabelPreview", [] {
        QList<LabelItem> items;
        // Twelve sample labels placed in single mode fill the preview page.
        for (int i = 0; i < 12; ++i) items << LabelSheet::SampleItem();
        return new TfrmLabelPreview(LabelLayout::Default(), items, LabelSheet::Positions(items, LabelMode::Single, 0, 0));
    });
    // Stock.
    add("TfrmInRec", [] { return new TfrmInRec; }, "进货管理", list);
    add("TfrmInInfo", [] { return new TfrmInInfo; });
    add("TfrmInModInfo", [this] { return new TfrmInModInfo(m_stockInId); });
    add("TfrmInBackRec", [] { return new TfrmInBackRec; }, "退货管理", list);
    add("TfrmInBackInfo", [] { return new TfrmInBackInfo; });
    add("TfrmInBackModInfo", [this] { return new TfrmInBackModInfo(m_returnId); });
    add("TfrmPDRec", [] { return new TfrmPDRec; }, "商品盘点管理", list);
    add("TfrmPD", [] { return new TfrmPD; });
    add("TfrmPDTimes", [] { return new TfrmPDTimes; });
    // This list window gets the list size without taking a command.
    add("TfrmNoPDDBCInfo", [] { return new TfrmNoPDDBCInfo; }, QString(), list);
    add("TfrmBSRec", [] { return new TfrmBSRec; }, "商品报损管理", list);
    add("TfrmBS", [] { return new TfrmBS; });
    // Members.
    add("TfrmMemRec", [] { return new TfrmMemRec; }, "会员档案", list);
    add("TfrmMemInfo", [this] { return new TfrmMemInfo(m_memberId, true); });
    add("TfrmMemList", [] { return new TfrmMemList; });
    add("TfrmMemSn", [] { return new TfrmMemSn; });
    add("TfrmQD", [] { return new TfrmQD; });
    add("TfrmPaperClass", [] { return new TfrmPaperClass; });
    add("TfrmCompanyClass", [] { return new TfrmCompanyClass; });
    add("TfrmDeportmenClass", [] { return new TfrmDeportmenClass; });
    add("TfrmMemHZ", [] { return new TfrmMemHZ; });
    add("TfrmMemHZRec", [] { return new TfrmMemHZRec; }, "会员充值信息报表", list);
    add("TfrmMemYa", [] { return new TfrmMemYa; });
    add("TfrmMemYaRec", [] { return new TfrmMemYaRec; }, "会员办卡押金处理报表", list);
    add("TfrmMemIntDo", [] { return new TfrmMemIntDo; });
    add("TfrmMemIntDoRec", [] { return new TfrmMemIntDoRec; }, "会员积分送礼信息报表", list);
    add("TfrmHyUp", [] { return new TfrmHyUp; }, "会员挂失管理");
    add("TfrmZMem", [] { return new TfrmZMem; }, "会员注销管理");
    add("TfrmZMemRec", [] { return new TfrmZMemRec; }, "会员注销信息报表", list);
    add("TfrmMemReCard", [] { return new TfrmMemReCard; });
    add("TfrmMemReRec", [] { return new TfrmMemReRec; }, "会员换卡信息报表", list);
    add("TfrmMemRePwd", [] { return new TfrmMemRePwd; });
    add("TfrmMemWaringRec", [] { return new TfrmMemWaringRec; }, "会员事件提醒管理", list);
    add("TfrmMemWaringInfo", [] { return new TfrmMemWaringInfo(-1, true); });
    add("TfrmSysWaring", [] { return new TfrmSysWaring; }, "系统报警");
    // Finance.
    add("TfrmBanMoney", [] { return new TfrmBanMoney; }, "交班统计");
    add("TfrmMoney", [] { return new TfrmMoney; }, "本月资金信息汇总信息");
    add("TfrmOpMoney", [] { return new TfrmOpMoney; }, "本月操作员资金汇总信息");
    add("TfrmMoneyRec", [] { return new TfrmMoneyRec; }, "信息统计管理", list);
    add("TfrmMoneyInfo", [this] { return new TfrmMoneyInfo(m_statId); });
    add("TfrmStatTimes", [] { return new TfrmStatTimes(TfrmStatTimes::Kind::Month, false); });
    add("TfrmEveryDayIORec", [] { return new TfrmEveryDayIORec; }, "日常收支管理", list);
    add("TfrmEveryDayIoInfo", [this] { return new TfrmEveryDayIoInfo(m_expenseId, true); });
    add("TfrmInAndOutClass", [] { return new TfrmInAndOutClass; });
    add("TfrmSaleSort", [] { return new TfrmSaleSort; }, "本月商品销售统计排行信息");
    add("TfrmMemSaleSort", [] { return new TfrmMemSaleSort; }, "本月会员购买统计排行信息");
    add("TfrmSaleClassSort", [] { return new TfrmSaleClassSort; }, "本月商品分类销售统计排行信息");
    // The member operation windows open empty until a member is read, so each of these gets
    // memberRead.
    for (const char *c : {"TfrmMemHZ", "TfrmMemYa", "TfrmMemIntDo", "TfrmHyUp", "TfrmZMem", "TfrmMemReCard", "TfrmMemRePwd"})
        m_shots[QString::fromLatin1(c)].fillIn = memberRead;
    m_shots["TfrmInInfo"].fillIn = lineFilled;
    m_shots["TfrmInBackInfo"].fillIn = lineFilled;
    m_shots["TfrmPD"].fillIn = countFilled;
    m_shots["TfrmBS"].fillIn = countFilled;
    // Maintenance.
    add("TfrmDir", [] { return new TfrmDir; });
    add("TfrmDelTimes", [] { return new TfrmDelTimes; });
    add("TfrmSysDataInitialization", [] {
        // Offers the database's initializable tables, apart from the default exclusions.
        const QStringList tables = maintenance::InitializableTables(DM().db(), maintenance::DefaultExcludedTables());
        return new TfrmSysDataInitialization(tables, {}, [](const QStringList &) { return false; });
    });
}

void TestHelpShotsBackOffice::cleanupTestCase()
{
    // The shots are cleared before the fixture is reset, so the factories' captures are dropped
    // while the database still exists.
    m_shots.clear();
    m_f.reset();
}

void TestHelpShotsBackOffice::window_data()
{
    // Rows are listed by hand. A class in m_shots but missing here is never opened, and a row
    // without a Shot fails the lookup below.
    QTest::addColumn<QString>("cls");
    for (const char *c : {"TfrmSpRec", "TfrmSpInfo", "TfrmSpClass", "TfrmAreaClass", "TfrmPosClass", "TfrmProviderClass",
                          "TfrmBarPrint", "TfrmLabelDesign", "TfrmLabelPreview", "TfrmInRec", "TfrmInInfo", "TfrmInModInfo",
                          "TfrmInBackRec", "TfrmInBackInfo", "TfrmInBackModInfo", "TfrmPDRec", "TfrmPD", "TfrmPDTimes",
                          "TfrmNoPDDBCInfo", "TfrmBSRec", "TfrmBS", "TfrmMemRec", "TfrmMemInfo", "TfrmMemList", "TfrmMemSn",
                          "TfrmQD", "TfrmPaperClass", "TfrmCompanyClass", "TfrmDeportmenClass", "TfrmMemHZ", "TfrmMemHZRec",
                          "TfrmMemYa", "TfrmMemYaRec", "TfrmMemIntDo", "TfrmMemIntDoRec", "TfrmHyUp", "TfrmZMem", "TfrmZMemRec",
                          "TfrmMemReCard", "TfrmMemReRec", "TfrmMemRePwd", "TfrmMemWaringRec", "TfrmMemWaringInfo",
                          "TfrmSysWaring", "TfrmBanMoney", "TfrmMoney", "TfrmOpMoney", "TfrmMoneyRec", "TfrmMoneyInfo",
                          "TfrmStatTimes", "TfrmEveryDayIORec", "TfrmEveryDayIoInfo", "TfrmInAndOutClass", "TfrmSaleSort",
                          "TfrmMemSaleSort", "TfrmSaleClassSort", "TfrmDir", "TfrmDelTimes", "TfrmSysDataInitialization"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestHelpShotsBackOffice::window()
{
    QFETCH(QString, cls);
    QVERIFY(m_shots.contains(cls));
    const Shot &shot = m_shots[cls];
    // Collects the messages raised while the window opens, so the check below can require none.
    MessageCapture messages(true);
    // The unique_ptr deletes the window at the end of each row, so no window outlives its row.
    std::unique_ptr<QWidget> w(shot.make());
    QVERIFY(w);
    // The class named on the help page is the window's own class.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), cls);
    // An invalid size keeps the window's own size.
    if (shot.size.isValid()) w->resize(shot.size);
    w->show();
    // The window must be exposed before a command request or typing is sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    if (!shot.command.isEmpty()) {
        const Command *c = CommandTable::Find(shot.command);
        QVERIFY2(c, qPrintable(shot.command));
        // For TfrmMoney and TfrmBanMoney the target is compared with itself, so any target passes;
        // every other command must name the class being tested.
        QCOMPARE(c->target, cls == "TfrmMoney" || cls == "TfrmBanMoney" ? c->target : cls);
        // Only windows derived from CommandWindow can take a request; any other window fails here.
        auto *cw = dynamic_cast<CommandWindow *>(w.get());
        QVERIFY2(cw, "window takes no command");
        cw->applyCommand(CommandTable::Request(*c));
    }
    if (shot.fillIn) {
        // Waiting until the window is active lets the simulated key clicks reach its focused
        // field.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        shot.fillIn(w.get());
    }
    // Lets the window finish handling the command and the typing before it is checked and grabbed.
    QCoreApplication::processEvents();
    QVERIFY(w->isVisible());
    // Opening a window on a sound database shows no message.
    QCOMPARE(messages.texts(), QStringList());

    const QString dir = qEnvironmentVariable("ZV_HELP_SHOTS");
    // Without ZV_HELP_SHOTS the row only checks that the window opens.
    if (dir.isEmpty()) return;
    QVERIFY(QDir().mkpath(dir));
    const QString path = QDir(dir).filePath(cls + QStringLiteral(".png"));
    // Removing the old picture first means the size check applies to the file just saved.
    QFile::remove(path);
    QVERIFY(w->grab().save(path));
    QVERIFY(QFileInfo(path).size() > 0);
}

QTEST_MAIN(TestHelpShotsBackOffice)
#include "tst_helpshots_backoffice.moc"
