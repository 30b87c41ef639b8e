// The sale window through a server outage, driven by key presses: the
// server is made unreachable (new connections refused, the till's session
// ended), the window says so once and sells from the local copy into the
// journal; the server comes back and the worker sends the sales.
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "db/LocalCopy.h"
#include "login/LoginFixture.h"
#include "mainwindow/MainFixture.h"
#include "sales/OfflineJournal.h"
#include "sales/OfflineTill.h"
#include "sales/ui/SaleLineModel.h"
#include "sales/ui/TfrmSale.h"
#include "sales/ui/TfrmOfflineRefused.h"
#include "sales/ui/TfrmSaleJZ.h"
#include <QTableWidget>
#include "support/MessageCapture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One test's world: the main-window fixture, captured messages and the main window once opened;
// tests create it on the stack so the destructor tidies up whatever state the test reached.
struct Fixture {
    MainFixture fx;
    MessageCapture messages{false};
    std::unique_ptr<TfrmMain> main;

    Fixture()
    {
        // A fixture that failed to start aborts the run, since no test could proceed.
        if (!fx.started()) qFatal("start-up failed");
        // Only the sale and member top-up rights are granted.
        fx.grantOnly({QStringLiteral("销售及退货管理_读写"), QStringLiteral("会员充值管理_读写")});
        fx.dm.Filter = GoodsFilter{true, true, true, true, true};
        fx.dm.Param.当前是否促销 = false;
        fx.dm.Param.会员积分规则 = 1;
        // The member type every addMember row refers to.
        db().exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") VALUES (?,?,?,?)"),
                  {QStringLiteral("普通卡"), 0, 0, 100});
    }
    // When a main window was opened, a fresh receipt is started before all sub-windows close and
    // pending events settle; the offline till is stopped in every case, also when none was
    // started.
    ~Fixture()
    {
        if (main) {
            if (TfrmSale *w = sale()) w->NewReceipt();
            main->clientArea()->closeAllSubWindows();
            settle();
        }
        OfflineTill::Stop();
    }
    Database &db() { return fx.dm.db(); }
    void addGoods(const QString &no, const QString &bar, const QString &price, double stock)
    {
        // Rows go straight into 商品档案 with the price converted through Money, not cancelled and
        // taking part in points and discounts.
        db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\",\"类型\",\"零售价\",\"库存数量\",\"是否参与积分\","
                                 "\"是否参与打折\",\"是否注销\") VALUES (?,?,?,?,?,?,?,?,?)"),
                  {no, QStringLiteral("商品") + no, bar, QStringLiteral("食品"), Money::fromString(price).toSql(), stock, true, true,
                   false});
    }
    void addMember(const QString &no, const QString &card, const QString &balance)
    {
        // The member is of type 普通卡, which the constructor inserted, with status 生效中 and the given
        // balance.
        db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"性别\",\"类型\",\"状态\",\"登记日期\",\"卡内金额\","
                                 "\"积分\",\"积分余数\") VALUES (?,?,?,?,?,?,?,?,?,?)"),
                  {no, card, QStringLiteral("会员") + no, QStringLiteral("女"), QStringLiteral("普通卡"), QStringLiteral("生效中"),
                   QDateTime(QDate(2024, 3, 5), QTime(9, 0)), Money::fromString(balance).toSql(), 0, 0});
    }
    TfrmSale *open()
    {
        // Returns nullptr at the first step that fails: the window not exposed, the 销售管理 command
        // refused, or the goods box never gaining focus; callers QVERIFY the result.
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 860);
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get())) return nullptr;
        if (!main->RunCommand(QStringLiteral("销售管理"))) return nullptr;
        TfrmSale *w = sale();
        settle();
        if (w && !QTest::qWaitFor([w] { return w->goodsBox()->hasFocus(); })) return nullptr;
        return w;
    }
    // Null when no main window exists or the registry holds no TfrmSale.
    TfrmSale *sale() const { return main ? qobject_cast<TfrmSale *>(main->registry().window(QStringLiteral("TfrmSale"))) : nullptr; }

    // The server stops answering this database: new connections are
    // refused and the open sessions are ended (as a server gone away).
    void serverDown(bool down, qint64 sparedPid = 0)
    {
        // Runs on a separate administrative connection, so the till's own session can be ended;
        // failing to connect aborts the run.
        QString error;
        auto admin = Database::open(TestPgAdminSettings(), &error);
        if (!admin) qFatal("admin: %s", qPrintable(error));
        const QString name = fx.dm.db().settings().database;
        // The database name is quoted as an identifier since ALTER DATABASE takes no bound
        // parameter for it. Going down refuses new connections; coming back only allows them
        // again.
        admin->exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(Dialect::quoteIdent(name), down ? QStringLiteral("false") : QStringLiteral("true")));
        // Every session on this database is ended except the admin one itself and sparedPid; the
        // default 0 matches no backend, so then no session is spared.
        if (down)
            admin->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname=? AND pid<>pg_backend_pid() "
                                       "AND pid<>?"),
                        {name, sparedPid});
    }
};

void enter(QLineEdit *box, const QString &text)
{
    // Select-all then typing replaces the field, and Return submits it the way a scanner would.
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    TypeText(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// F10, then the settlement dialog paid with `cash` and `card`.
void settleWith(TfrmSale *w, const QString &cash, const QString &card)
{
    // The handler is registered before F10 so it fills the modal settlement dialog once shown; the
    // card amount is typed only when the card field is enabled.
    WhenShown<TfrmSaleJZ>([&](TfrmSaleJZ *d) {
        d->cashEdit()->selectAll();
        TypeText(d->cashEdit(), cash);
        if (d->cardEdit()->isEnabled()) {
            d->cardEdit()->selectAll();
            TypeText(d->cardEdit(), card);
        }
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::keyClick(w->goodsBox(), Qt::Key_F10);
}

} // namespace

class TstOfflineWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // On the embedded database the window keeps no copy: nothing to fall
    // back to, no status line, the sale posts as always.
    void embeddedKeepsNoCopy()
    {
        if (TestEngine() != Engine::SQLite) QSKIP("the embedded database only");
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("901"), QStringLiteral("1.25"), 10);
        TfrmSale *w = f.open();
        QVERIFY(w);
        // No till was started here, so there is no instance.
        QVERIFY(!OfflineTill::Instance());
        QVERIFY(w->statusLine()->isHidden());
        enter(w->goodsBox(), QStringLiteral("901"));
        settleWith(w, QStringLiteral("5"), QStringLiteral("0"));
        // The sale went straight to the server.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\"")).toInt(), 1);
        // No copy file appears under the fixture home.
        QVERIFY(!QFileInfo::exists(LocalCopy::DefaultPath(f.fx.home.path())));
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(f.messages.texts().join('\n')));
    }

    void sellsThroughAnOutage()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server outage needs the server engine");
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("901"), QStringLiteral("1.25"), 10);
        f.addGoods(QStringLiteral("B"), QStringLiteral("902"), QStringLiteral("30.00"), 10);
        f.addMember(QStringLiteral("M1"), QStringLiteral("K1"), QStringLiteral("100.00"));
        QTemporaryDir dir;
        // The till keeps its copy in a temporary directory; the test waits up to 10 s for the
        // first copy before opening the window.
        OfflineTill *till = OfflineTill::Start(f.fx.dm, dir.filePath(QStringLiteral("copy.db")), 150);
        QVERIFY(till);
        QTRY_VERIFY_WITH_TIMEOUT(till->copyReady(), 10000);
        TfrmSale *w = f.open();
        QVERIFY(w);
        QVERIFY(w->statusLine()->isVisible());
        QTRY_VERIFY(w->statusLine()->text().contains(QStringLiteral("本地副本更新于")));
        QVERIFY(w->statusLine()->text().contains(QStringLiteral("待上传脱机销售：0 笔")));

        // A price changed on the server reaches the copy.
        f.db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"零售价\"=? WHERE \"编号\"=?"),
                    {Money::fromString(QStringLiteral("1.50")).toSql(), QStringLiteral("A")});
        // The worker refreshes the copy while online: the new price shows there within 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(Money::fromVariant(till->copy().scalar(QStringLiteral("SELECT \"零售价\" FROM \"商品档案\" WHERE \"编号\"='A'"))).toString(),
                                  QStringLiteral("1.50"), 10000);

        // Another till keeps its session through the outage.
        QString error;
        auto otherTill = Database::open(f.db().settings(), &error);
        QVERIFY2(otherTill, qPrintable(error));
        // Its backend pid is taken so serverDown can spare this session.
        const qint64 otherPid = otherTill->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();

        f.serverDown(true, otherPid);
        enter(w->goodsBox(), QStringLiteral("901"));
        // The first scan after the outage brings exactly one offline notice and switches the till
        // offline; the line is priced at 1.50 from the copy.
        QCOMPARE(f.messages.texts(), QStringList{OfflineTill::OfflineNotice()});
        QVERIFY(till->isOffline());
        QCOMPARE(w->lineModel()->rowCount(), 1);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("1.50"));
        enter(w->goodsBox(), QStringLiteral("902"));
        QCOMPARE(w->lineModel()->rowCount(), 2);
        QCOMPARE(f.messages.entries.size(), 1);   // said once
        // Called directly rather than waiting for the timed refresh.
        w->refreshStatusLine();
        QVERIFY(w->statusLine()->text().contains(QStringLiteral("脱机销售中")));

        // Returns, holds and the back office need the server.
        f.messages.clear();
        // Each of the three server-only commands gives the same message, and the two lines stay.
        QTest::keyClick(w->goodsBox(), Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(w->goodsBox(), Qt::Key_U, Qt::ControlModifier);
        QTest::keyClick(w->goodsBox(), Qt::Key_F3, Qt::ControlModifier);
        QCOMPARE(f.messages.texts(), QStringList(3, OfflineTill::ServerOnlyMessage()));
        // The return command's label is disabled while F10 stays enabled.
        QVERIFY(!w->commandLabel(QStringLiteral("Ctrl+E"))->isEnabled());
        QVERIFY(w->commandLabel(QStringLiteral("F10"))->isEnabled());
        QCOMPARE(w->lineModel()->rowCount(), 2);
        // The return window opened from the main window says so and closes.
        f.messages.clear();
        f.main->RunCommand(QStringLiteral("销售退货"));
        // The return window closes itself after its message.
        QTRY_VERIFY(!f.main->registry().window(QStringLiteral("TfrmSaleBack")));
        QCOMPARE(f.messages.texts(), QStringList{OfflineTill::ServerOnlyMessage()});
        if (qEnvironmentVariableIsSet("ZV_SAVE_WINDOWS"))
            w->window()->grab().save(qEnvironmentVariable("ZV_SAVE_WINDOWS") + QStringLiteral("/offline-sale.png"));
        f.messages.clear();

        // Cash: into the journal, then a new receipt.
        const QString first = w->receipt().number;
        settleWith(w, QStringLiteral("40"), QStringLiteral("0"));
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(f.messages.texts().join('\n')));
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(OfflineJournal::Waiting(till->copy()), 1);
        // The journal's detail table holds both lines under the receipt number.
        QCOMPARE(till->copy().scalar(QStringLiteral("SELECT COUNT(*) FROM \"脱机销售单信息\" WHERE \"销售单号\"=?"), {first}).toInt(), 2);
        // Cash 40 against 1.50 + 30.00 = 31.50 leaves 8.50 change.
        QCOMPARE(w->shownValue(QStringLiteral("上一售单找零：￥")), QStringLiteral("8.50"));
        QTRY_VERIFY(w->statusLine()->text().contains(QStringLiteral("待上传脱机销售：1 笔")));

        // A card member from the copy: 100.00 on the card, 60.00 paid by card.
        enter(w->memberBox(), QStringLiteral("K1"));
        QCOMPARE(w->shownValue(QStringLiteral("卡内金额：")), QStringLiteral("100.00"));
        // Quantity 2 of B at 30.00 makes the 60.00 paid by card.
        enter(w->quantityBox(), QStringLiteral("2"));
        enter(w->goodsBox(), QStringLiteral("902"));
        settleWith(w, QStringLiteral("0"), QStringLiteral("60"));
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(f.messages.texts().join('\n')));
        QCOMPARE(OfflineJournal::Waiting(till->copy()), 2);
        // The card now has 40.00 for this till.
        enter(w->memberBox(), QStringLiteral("K1"));
        QCOMPARE(w->shownValue(QStringLiteral("卡内金额：")), QStringLiteral("40.00"));
        w->NewReceipt();
        // The status line counts both journaled sales.
        QTRY_VERIFY(w->statusLine()->text().contains(QStringLiteral("待上传脱机销售：2 笔")));
        QVERIFY(!f.db().settings().database.isEmpty());

        // Meanwhile the other till took 70.00 from the same card.
        otherTill->exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=\"卡内金额\"-70 WHERE \"编号\"='M1'"));

        // The server answers again: the worker sends both sales, the window
        // turns back to the server, the commands come back.
        f.serverDown(false);
        // Meanwhile the spared session left the server balance at 100.00 - 70.00 = 30.00; the
        // worker has up to 15 s to empty the journal, then the till must leave offline mode.
        QTRY_COMPARE_WITH_TIMEOUT(OfflineJournal::Waiting(till->copy()), 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!till->isOffline(), 10000);
        QTRY_VERIFY(w->statusLine()->text().contains(QStringLiteral("待上传脱机销售：0 笔")));
        QVERIFY(w->commandLabel(QStringLiteral("Ctrl+E"))->isEnabled());
        Database &db = f.db();
        // Both journaled sales are posted, the first one exactly once.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\"")).toInt(), 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\" WHERE \"单号\"=?"), {first}).toInt(), 1);
        // Stock of B is 10 - 1 - 2 = 7 and of A 10 - 1 = 9, the quantities sold offline.
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='B'")).toDouble(), 7.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='A'")).toDouble(), 9.0);
        // The card sale is posted as the money was taken, and listed.
        QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT \"卡内金额\" FROM \"会员档案\" WHERE \"编号\"='M1'"))).toString(),
                 QStringLiteral("-30.00"));
        // The server balance then reads 30.00 - 60.00 = -30.00, and the card sale is counted as
        // one exception in the status line.
        QTRY_VERIFY(w->statusLine()->text().contains(QStringLiteral("脱机销售异常：1 笔")));
        int listed = -1;
        QString reason;
        // The list dialog is inspected when shown: its row count and the text in column 5, headed
        // 原因, then it is closed with Escape.
        WhenShown<TfrmOfflineRefused>([&](TfrmOfflineRefused *d) {
            listed = d->grid()->rowCount();
            reason = d->grid()->item(0, 5)->text();
            QCOMPARE(d->grid()->horizontalHeaderItem(5)->text(), QStringLiteral("原因"));
            if (qEnvironmentVariableIsSet("ZV_SAVE_WINDOWS"))
                d->grab().save(qEnvironmentVariable("ZV_SAVE_WINDOWS") + QStringLiteral("/offline-refused.png"));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        // Emits the status line's linkActivated signal with refused, as a click on that link
        // would, which opens the list.
        QMetaObject::invokeMethod(w->statusLine(), "linkActivated", Q_ARG(QString, QStringLiteral("refused")));
        QCOMPARE(listed, 1);
        // The refused sale's reason is the card-balance message.
        QCOMPARE(reason, QStringLiteral("卡内支付金额不能超过该会员卡内剩余金额"));
        // Selling online again.
        enter(w->goodsBox(), QStringLiteral("901"));
        // A sale after reconnecting: 1.50 paid with 2 reaches the server as the third 销售单 row and
        // never enters the journal.
        settleWith(w, QStringLiteral("2"), QStringLiteral("0"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\"")).toInt(), 3);
        QCOMPARE(OfflineJournal::Waiting(till->copy()), 0);
    }
};

QTEST_MAIN(TstOfflineWindow)
#include "tst_offlinewindow.moc"
