// The shop-wide level pass: every member whose type follows its points gets
// the type whose band holds them, after a band changes in "会员级别" and once
// a day at start-up.
#include "core/Startup.h"
#include "login/LoginFixture.h"
#include "members/MemberLevels.h"
#include "members/ui/TfrmQD.h"
#include "support/MessageCapture.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

namespace {
// Logs in as admin, then inserts three member types whose bands are 1–9, 10–99 and 100–999, all at
// discount 100. The bands leave gaps below 1, between 9 and 10, between 99 and 100 and above 999,
// and the data rows below use those gaps. messages collects the message boxes raised while the
// fixture lives, read back through texts().
struct Fixture : DmFixture {
    MessageCapture messages{true};
    Fixture()
    {
        loginAdmin();
        // Structured bindings over an initializer list of tuples give each band its name, lower
        // bound and upper bound. fromUtf8 turns the literal name into a QString for the bound
        // parameter.
        for (const auto &[n, lo, hi] : {std::tuple{"普通卡", 1, 9}, std::tuple{"银卡", 10, 99}, std::tuple{"金卡", 100, 999}})
            dm.db().exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") "
                                        "VALUES (?,?,?,100)"),
                         {QString::fromUtf8(n), lo, hi});
    }
    // Inserts the member row with raw SQL, so no save rule runs and the stored type may disagree
    // with the points, which is the situation the pass must repair. The card number is "K"
    // followed by the number, the status is 生效中, and automatic fills 是否根据积分自动升级.
    void member(const QString &no, const QString &type, double points, double bought = 0, double quantity = 0,
                bool automatic = true, const QString &name = QStringLiteral("会员"))
    {
        dm.db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"类型\",\"状态\",\"积分\",\"购买总额\",\"购买数量\","
                                    "\"是否根据积分自动升级\") VALUES (?,?,?,?,?,?,?,?,?)"),
                     {no, QStringLiteral("K") + no, name, type, QStringLiteral("生效中"), points, bought, quantity, automatic});
    }
    // Reads back the stored type of one member, looked up by its number.
    QString type(const QString &no)
    {
        return dm.db().scalar(QStringLiteral("SELECT \"类型\" FROM \"会员档案\" WHERE \"编号\"=?"), {no}).toString();
    }
    // Returns one numeric column of a member. The column name is spliced into the SQL text through
    // Dialect::quoteIdent, so names such as 积分 or 购买总额 go in as quoted identifiers and not as raw
    // text.
    double real(const QString &no, const QString &column)
    {
        return dm.db().scalar(QStringLiteral("SELECT %1 FROM \"会员档案\" WHERE \"编号\"=?").arg(Dialect::quoteIdent(column)), {no}).toDouble();
    }
};
} // namespace

class TstMemberLevels : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the stored type, the points, the automatic flag and the type expected after
    // the pass. Points that no band holds keep the stored type. For example, 99.5 is above 银卡's
    // upper bound of 99 and below 金卡's lower bound of 100, so 普通卡 stays.
    void everyMemberGetsTheTypeOfItsBand_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative points: 0, under every band") << "银卡" << -5.0 << true << "银卡";
        QTest::newRow("0, under every band") << "金卡" << 0.0 << true << "金卡";
        QTest::newRow("lowest of 普通卡") << "金卡" << 1.0 << true << "普通卡";
        QTest::newRow("top of 普通卡") << "银卡" << 9.0 << true << "普通卡";
        QTest::newRow("lowest of 银卡") << "普通卡" << 10.0 << true << "银卡";
        QTest::newRow("inside 银卡") << "金卡" << 55.5 << true << "银卡";
        QTest::newRow("between bands 99 and 100") << "普通卡" << 99.5 << true << "普通卡";
        QTest::newRow("lowest of 金卡") << "普通卡" << 100.0 << true << "金卡";
        QTest::newRow("top of 金卡") << "银卡" << 999.0 << true << "金卡";
        QTest::newRow("above every band") << "普通卡" << 5000.0 << true << "普通卡";
        QTest::newRow("type kept by hand") << "普通卡" << 500.0 << false << "普通卡";
    }
    void everyMemberGetsTheTypeOfItsBand()
    {
        QFETCH(QString, stored);
        QFETCH(double, points);
        QFETCH(bool, automatic);
        QFETCH(QString, expected);
        Fixture f;
        // Every row also stores a purchase total of -12.5 and a quantity of -3, so the clamping of
        // totals is checked on each row.
        f.member(QStringLiteral("M1"), stored, points, -12.5, -3, automatic);
        // Runs the pass over the whole member table at once.
        MemberLevels::RefreshAll(f.dm);
        QCOMPARE(f.type(QStringLiteral("M1")), expected);
        // Points are written back clamped at zero. For example, -5 is stored as 0, and 55.5 stays
        // 55.5.
        QCOMPARE(f.real(QStringLiteral("M1"), QStringLiteral("积分")), std::max(points, 0.0));
        // Negative purchase totals are set to 0.
        QCOMPARE(f.real(QStringLiteral("M1"), QStringLiteral("购买数量")), 0.0);
        QCOMPARE(f.real(QStringLiteral("M1"), QStringLiteral("购买总额")), 0.0);
    }

    // The walk-in member and its type are left alone, even when a band
    // holds the walk-in type or the walk-in's points.
    void walkInTypeNeverGiven()
    {
        Fixture f;
        // Widens the walk-in type's band to 0–100000, so it holds both 50 and 5000 points; the
        // pass must still not hand it out.
        f.dm.db().exec(QStringLiteral("UPDATE \"会员类型\" SET \"积分区间(下限)\"=0,\"积分区间(上限)\"=100000 WHERE \"类型名称\"=?"),
                       {QStringLiteral("无卡会员")});
        f.member(QStringLiteral("M1"), QStringLiteral("银卡"), 50);
        // 5000 points lies above every ordinary band, so this member keeps 普通卡.
        f.member(QStringLiteral("M2"), QStringLiteral("普通卡"), 5000);
        MemberLevels::RefreshAll(f.dm);
        QCOMPARE(f.type(QStringLiteral("M1")), QStringLiteral("银卡"));
        QCOMPARE(f.type(QStringLiteral("M2")), QStringLiteral("普通卡"));
        // The name test leaves out the walk-in record itself, named 无卡会员. No other member may end
        // up with the walk-in type.
        QCOMPARE(f.dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\" WHERE \"类型\"=? AND \"姓名\"<>?"),
                                  {QStringLiteral("无卡会员"), QStringLiteral("无卡会员")}).toInt(), 0);
    }

    // Saving a band in "会员级别" re-types the members outside it at once.
    void savingABandInTheLevelWindow()
    {
        Fixture f;
        f.member(QStringLiteral("M1"), QStringLiteral("银卡"), 50);
        f.member(QStringLiteral("M2"), QStringLiteral("普通卡"), 150);
        TfrmQD w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The row is looked up by its type name, because the test does not rely on the grid's row
        // order.
        int row = -1;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            if (w.grid()->item(r, 0)->text() == QStringLiteral("金卡")) row = r;
        QVERIFY(row >= 0);
        // Clicking the cell selects the 金卡 row, and the toolbar's edit action then opens that row
        // for editing.
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.grid()->visualItemRect(w.grid()->item(row, 0)).center());
        QTest::mouseClick(w.toolBar()->widgetForAction(w.editAction()), Qt::LeftButton);
        // 金卡 from 40 points: M1 (50) moves up; M2 (150) now above every band stays.
        w.lowerEdit()->selectAll();
        QTest::keyClicks(w.lowerEdit(), QStringLiteral("40"));
        QTest::mouseClick(w.toolBar()->widgetForAction(w.saveAction()), Qt::LeftButton);
        // Saving with a lower bound of 40 raises no error, even though 金卡 (40–999) now overlaps 银卡
        // (10–99).
        QCOMPARE(f.messages.texts(QStringLiteral("error")), QStringList());
        // At 50 points M1 lies inside both 银卡 and 金卡, and the test expects 金卡.
        QCOMPARE(f.type(QStringLiteral("M1")), QStringLiteral("金卡"));
        QCOMPARE(f.type(QStringLiteral("M2")), QStringLiteral("金卡"));
        // 银卡 up to 30 only, 金卡 from 40: 35 points fit no band; 200 fits 金卡.
        f.member(QStringLiteral("M3"), QStringLiteral("普通卡"), 200);
        // The same steps are repeated on 银卡, this time lowering its upper bound to 30.
        row = -1;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            if (w.grid()->item(r, 0)->text() == QStringLiteral("银卡")) row = r;
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.grid()->visualItemRect(w.grid()->item(row, 0)).center());
        QTest::mouseClick(w.toolBar()->widgetForAction(w.editAction()), Qt::LeftButton);
        w.upperEdit()->selectAll();
        QTest::keyClicks(w.upperEdit(), QStringLiteral("30"));
        QTest::mouseClick(w.toolBar()->widgetForAction(w.saveAction()), Qt::LeftButton);
        // After this save the bands are 银卡 10–30 and 金卡 40–999, and M3's 200 points fall inside
        // 金卡, so the save re-types M3 from 普通卡 to 金卡.
        QCOMPARE(f.type(QStringLiteral("M3")), QStringLiteral("金卡"));
    }

    // At start-up the pass runs once a day: a band changed behind the
    // program's back is applied at the first start of the next day.
    void onceADayAtStartUp()
    {
        Fixture f;
        f.member(QStringLiteral("M1"), QStringLiteral("普通卡"), 50);
        // A fixed date keeps the test independent of the clock; only the change of day matters.
        const QDate today(2026, 5, 4);
        // The call returns true when the pass ran; M1's 50 points move it into 银卡.
        QVERIFY(MemberLevels::RefreshOncePerDay(f.dm, today));
        QCOMPARE(f.type(QStringLiteral("M1")), QStringLiteral("银卡"));
        // Sets the type back directly, as a change made behind the program's back would.
        f.dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"类型\"=? WHERE \"编号\"=?"), {QStringLiteral("普通卡"), QStringLiteral("M1")});
        // A second call on the same day returns false and leaves the reverted type in place.
        QVERIFY(!MemberLevels::RefreshOncePerDay(f.dm, today));
        QCOMPARE(f.type(QStringLiteral("M1")), QStringLiteral("普通卡"));
        // The first call on the next day runs the pass again and restores 银卡.
        QVERIFY(MemberLevels::RefreshOncePerDay(f.dm, today.addDays(1)));
        QCOMPARE(f.type(QStringLiteral("M1")), QStringLiteral("银卡"));
    }
};

// QTEST_MAIN provides main(). The .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstMemberLevels)
#include "tst_memberlevels.moc"
