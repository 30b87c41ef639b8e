/*
 * Exercises the TDM data module against a freshly set-up test database. All tests but the
 * lookup-field one build a Fixture, which points the module's Zelvorin1 member at the test home's
 * directory and INI file and then hands it the database connection. Each test seeds rows with
 * plain SQL and checks what LoadParameters, BuildGoodsSearchSql, WriteLog, RefreshMemberExpiry,
 * RefreshMemberLevels and the rights query on ADOQuery1 leave in the module, the tables or the INI
 * file. Data-driven slots pair a _data function with the slot of the same name, and QTEST compares
 * against the named column of the current row.
 */
#include "core/AppHome.h"
#include "framework/IniFile.h"
#include "core/TDM.h"
#include "db/ZvError.h"
#include "support/TestDb.h"
#include "support/TestHome.h"

#include <QSqlQuery>
#include <QTest>

namespace {
// A data module on a fresh database with the home's INI file.
struct Fixture {
    // Members are built in declaration order, so t must come before home, whose initialiser takes
    // &t; dm is default-constructed last.
    TestDb t;
    TestHome home;
    TDM dm;
    // Both paths are set on Zelvorin1 before the connection from t is passed to the module.
    explicit Fixture(TestDb::Content c = TestDb::Content::Initialised) : t(c), home(&t)
    {
        dm.Zelvorin1.setAppPath(home.path());
        dm.Zelvorin1.setIniFilePath(home.iniPath());
        dm.setConnection(t.takeConnection());
    }
    Database &db() { return dm.db(); }
    // Saves one INI key, then sets the INI path on Zelvorin1 again, as trackAndPosRules also does
    // after saving; a failed QVERIFY here returns from this helper only, not from the calling
    // test.
    void setIni(const QString &section, const QString &key, const QString &value)
    {
        IniFile ini(home.iniPath());
        ini.setValue(section, key, value);
        QVERIFY(ini.save());
        dm.Zelvorin1.setIniFilePath(home.iniPath());
    }
    // Opens the INI file anew on each call, so it reports what is on disk rather than what the
    // module holds.
    QString ini(const QString &section, const QString &key) { return IniFile(home.iniPath()).value(section, key); }
    // The search text reaches the database only through f.params, never spliced into the SQL;
    // extra is appended before the ORDER BY, so it must begin with a conjunction such as " AND
    // ...". Returns the matching 编号 values in ascending order.
    QStringList search(const QString &text, const QString &extra = QString())
    {
        SqlFragment f = dm.BuildGoodsSearchSql(text);
        QSqlQuery q = db().exec(f.sql + extra + QStringLiteral(" ORDER BY \"编号\""), f.params);
        QStringList r;
        while (q.next()) r << q.value(QStringLiteral("编号")).toString();
        return r;
    }
    // Every row gets the type 饮料; cancelled fills 是否注销.
    void addGoods(const QString &no, const QString &name, const QString &bar, const QString &bar2, const QString &py,
                  bool cancelled = false)
    {
        db().exec("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\",\"辅助条码\",\"拼音简码\",\"类型\",\"是否注销\") "
                  "VALUES (?,?,?,?,?,?,?)",
                  {no, name, bar, bar2, py, QStringLiteral("饮料"), cancelled});
    }
    // The member number doubles as its card number, and the state defaults to 生效中.
    void addMember(const QString &no, const QString &name, const QString &type, double points, bool autoLevel,
                   const QString &state = QStringLiteral("生效中"))
    {
        db().exec("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"类型\",\"积分\",\"是否根据积分自动升级\",\"状态\") "
                  "VALUES (?,?,?,?,?,?,?)",
                  {no, no, name, type, points, autoLevel, state});
    }
    // The column name is formatted into the SQL, so it goes through Dialect::quoteIdent; the
    // member number is bound.
    QString memberValue(const QString &no, const QString &column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM \"会员档案\" WHERE \"编号\"=?").arg(Dialect::quoteIdent(column)), {no})
            .toString();
    }
};
} // namespace

class TstDataModule : public QObject {
    Q_OBJECT
private slots:
    // Logs which database engine this run uses, so a failure can be tied to its backend.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void loadParametersReadsTheRow()
    {
        Fixture f;
        // Padding around the shop number and name checks trimming; 小票标题1 is set NULL to check that
        // it comes back as a null string.
        f.db().exec("UPDATE \"系统参数\" SET \"店铺编号\"=?, \"店铺名称\"=?, \"会员积分_金额\"=?, \"促销打折_全场打折率\"=?, "
                    "\"当前是否促销\"=?, \"Pagesize\"=?, \"小票标题1\"=NULL, \"小票脚注1\"=?",
                    {QStringLiteral(" 0007 "), QStringLiteral(" 河西店 "), QStringLiteral("2.50"), 88.5, true, 30,
                     QStringLiteral("  谢谢 ")});
        f.dm.LoadParameters();
        QVERIFY(f.dm.ParametersLoaded);
        QCOMPARE(f.dm.ShopNo, QStringLiteral("0007"));
        QCOMPARE(f.dm.ShopName, QStringLiteral("河西店"));
        // The money value is compared as text, so "2.50" must keep its trailing zero.
        QCOMPARE(f.dm.Param.会员积分_金额.toString(), QStringLiteral("2.50"));
        QCOMPARE(f.dm.Param.促销打折_全场打折率, 88.5);
        QCOMPARE(f.dm.Param.当前是否促销, true);
        QCOMPARE(f.dm.Param.Pagesize, 30);
        QCOMPARE(f.dm.Param.小票标题1, QString());
        QCOMPARE(f.dm.Param.小票脚注1, QStringLiteral("  谢谢 "));   // receipt texts are not trimmed
        // This test leaves the 收银台 section alone, and the register number comes out as "001".
        QCOMPARE(f.dm.PosNo, QStringLiteral("001"));
    }

    void shopNumberFallsBack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("null") << QVariant();
        QTest::newRow("spaces") << QVariant(QStringLiteral("   "));
    }
    void shopNumberFallsBack()
    {
        QFETCH(QVariant, stored);
        Fixture f;
        f.db().exec("UPDATE \"系统参数\" SET \"店铺编号\"=?, \"店铺名称\"=NULL", {stored.isValid() ? stored : QVariant()});
        f.dm.LoadParameters();
        // A NULL and an all-space shop number both fall back to "0001", while a NULL shop name
        // gives a null string.
        QCOMPARE(f.dm.ShopNo, QStringLiteral("0001"));
        QCOMPARE(f.dm.ShopName, QString());
    }

    void loadParametersFails_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("no row") << "DELETE FROM \"系统参数\"";
        QTest::newRow("null integer") << "UPDATE \"系统参数\" SET \"Pagesize\"=NULL";
        QTest::newRow("null Boolean") << "UPDATE \"系统参数\" SET \"当前是否促销\"=NULL";
        QTest::newRow("null money") << "UPDATE \"系统参数\" SET \"余额提醒限值\"=NULL";
        QTest::newRow("null rate") << "UPDATE \"系统参数\" SET \"促销打折_全场打折率\"=NULL";
    }
    // Each data row breaks the parameter row differently, and each must throw the same ZvError
    // message and leave ParametersLoaded false.
    void loadParametersFails()
    {
        QFETCH(QString, damage);
        Fixture f;
        f.db().exec(damage);
        try {
            f.dm.LoadParameters();
            // Reached only if LoadParameters returns without throwing.
            QFAIL("must fail");
        } catch (const ZvError &e) {
            QCOMPARE(e.message(), QStringLiteral("系统参数有误,没法正常运行"));
        }
        QVERIFY(!f.dm.ParametersLoaded);
    }

    void trackAndPosRules_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<int>("expTrack");
        QTest::addColumn<QString>("expTrackIni");
        QTest::addColumn<QString>("expPos");
        // Track "0" becomes 2 and is written back as "2"; a blank register number becomes "001";
        // an empty track stays -1 and the INI key stays empty.
        QTest::newRow("track 0, blank pos") << "0" << "  " << 2 << "2" << "001";
        QTest::newRow("track 3, pos 005") << "3" << "005" << 3 << "3" << "005";
        QTest::newRow("missing track stays -1") << "" << "002" << -1 << "" << "002";
    }
    void trackAndPosRules()
    {
        QFETCH(QString, track);
        QFETCH(QString, pos);
        Fixture f;
        {
            IniFile ini(f.home.iniPath());
            ini.setValue("收银台", "编号", pos);
            ini.setValue("PARAM", "磁卡读写器磁道", track);
            QVERIFY(ini.save());
        }
        f.dm.Zelvorin1.setIniFilePath(f.home.iniPath());
        f.dm.LoadParameters();
        QTEST(f.dm.Device.磁卡读写器磁道, "expTrack");
        QTEST(f.dm.PosNo, "expPos");
        // These two checks read the file on disk, so they show what LoadParameters wrote back.
        QTEST(f.ini("PARAM", "磁卡读写器磁道"), "expTrackIni");
        QTEST(f.ini("收银台", "编号"), "expPos");
    }

    void goodsSearch_data()
    {
        QTest::addColumn<QString>("filters");   // which of 编号,条形码,辅助条码,名称,拼音简码 are on
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // A fragment anywhere in the name matches: 可乐 is the tail of both G1 and G2.
        QTest::newRow("name only, fragment anywhere") << "名称" << "可乐" << QStringList{"G1", "G2"};
        // Every bar code starts with 6901, yet none matches when only the name is searched.
        QTest::newRow("name only ignores codes") << "名称" << "6901" << QStringList{};
        QTest::newRow("all off means all five: number") << "" << "G3" << QStringList{"G3"};
        QTest::newRow("all off means all five: bar code") << "" << "6901000000002" << QStringList{"G2"};
        QTest::newRow("all off means all five: second bar code") << "" << "B-3" << QStringList{"G3"};
        // KKK is the start of G1's pinyin KKKL.
        QTest::newRow("all off means all five: pinyin") << "" << "KKK" << QStringList{"G1"};
        QTest::newRow("pinyin lower case") << "拼音简码" << "kl" << QStringList{"G1", "G2"};
        // G is the start of every number but matches none, because numbers must match in full.
        QTest::newRow("number is exact") << "编号" << "G" << QStringList{};
        QTest::newRow("trimmed") << "编号" << "  G2 " << QStringList{"G2"};
        // Only G4's name holds a literal %, so % is not a wildcard; likewise no name holds _, so
        // the next row finds nothing.
        QTest::newRow("percent is literal") << "名称" << "%" << QStringList{"G4"};
        QTest::newRow("underscore is literal") << "名称" << "_" << QStringList{};
        // Bound as a value, this text is just a name fragment that no goods name contains.
        QTest::newRow("quote is a value") << "名称" << "' OR 1=1 --" << QStringList{};
        QTest::newRow("one character") << "名称" << "水" << QStringList{"G3"};
    }
    void goodsSearch()
    {
        QFETCH(QString, filters);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Fixture f;
        f.addGoods("G1", "可口可乐", "6901000000001", "", "KKKL");
        f.addGoods("G2", "百事可乐", "6901000000002", "", "BSKL");
        f.addGoods("G3", "矿泉水", "6901000000003", "B-3", "KQS");
        f.addGoods("G4", "100%果汁", "6901000000004", "", "100%GZ");
        // SkipEmptyParts turns an empty filter string into an empty list, so all five flags are
        // false.
        const QStringList on = filters.split(',', Qt::SkipEmptyParts);
        // The flags are passed by position in the order 编号, 条形码, 辅助条码, 名称, 拼音简码.
        f.dm.Filter = GoodsFilter{on.contains("编号"), on.contains("条形码"), on.contains("辅助条码"), on.contains("名称"),
                                  on.contains("拼音简码")};
        QCOMPARE(f.search(text), found);
    }

    void goodsSearchConditionCanBeNarrowed()
    {
        Fixture f;
        f.addGoods("G1", "可口可乐", "1", "", "KKKL");
        // G2 is added as cancelled.
        f.addGoods("G2", "百事可乐", "2", "", "BSKL", true);
        f.dm.Filter = GoodsFilter{true, true, true, true, true};
        // The appended condition applies to every alternative of the search.
        QCOMPARE(f.search("可乐", " AND \"是否注销\" = " + f.db().dialect().falseLiteral()), QStringList{"G1"});
        // "2" hits G2 only through its bar code, and the cancelled condition still removes it.
        QCOMPARE(f.search("2", " AND \"是否注销\" = " + f.db().dialect().falseLiteral()), QStringList{});
    }

    void writeLogAppendsARow()
    {
        Fixture f;
        f.dm.OperatorName = QStringLiteral(" 张三 ");
        // Both values carry spaces that WriteLog is expected to trim.
        f.dm.PosNo = QStringLiteral("002 ");
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        f.dm.WriteLog(QStringLiteral("修改[系统参数]"));
        QSqlQuery q = f.db().exec("SELECT \"操作时间\",\"操作员\",\"收银机\",\"事件\" FROM \"操作日志\"");
        QVERIFY(q.next());
        // Milliseconds are dropped from the lower bound so a time stored to the second still
        // passes: 10:00:04.730 becomes 10:00:04.000.
        QVERIFY(Database::toDateTime(q.value(0)) >= before.addMSecs(-before.time().msec()));
        QCOMPARE(q.value(1).toString(), QStringLiteral("张三"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("002"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("修改[系统参数]"));
    }

    void aFailedLogWriteDoesNotUndoTheOperation()
    {
        Fixture f;
        // With the log table gone, WriteLog must fail in the middle of an open transaction.
        f.db().exec("DROP TABLE \"操作日志\"");
        f.db().invalidateCatalogue();
        Transaction tx(f.db());
        f.db().exec("INSERT INTO \"商品类型\" (\"类型名称\") VALUES ('食品')");
        f.dm.WriteLog(QStringLiteral("添加新的[商品类型],类型名称：食品"));
        f.db().exec("INSERT INTO \"商品类型\" (\"类型名称\") VALUES ('日用')");
        tx.commit();
        // Both inserts survive the commit, so the failed log write neither threw out of the test
        // nor rolled back the insert before it.
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM \"商品类型\"").toInt(), 2);
    }

    void memberExpiry_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<int>("daysToExpiry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("active, passed") << "生效中" << true << -3 << "已到期";
        QTest::newRow("active, expires today") << "生效中" << true << 0 << "已到期";
        QTest::newRow("active, future") << "生效中" << true << 1 << "生效中";
        QTest::newRow("expired, renewed") << "已到期" << true << 30 << "生效中";
        QTest::newRow("no limit, passed") << "生效中" << false << -3 << "生效中";
        QTest::newRow("cancelled, future") << "已注销" << true << 30 << "已注销";
        QTest::newRow("cancelled, passed") << "已注销" << true << -30 << "已注销";
        QTest::newRow("lost, passed") << "已挂失" << true << -30 << "已挂失";
    }
    void memberExpiry()
    {
        QFETCH(QString, state);
        QFETCH(bool, limited);
        QFETCH(int, daysToExpiry);
        Fixture f;
        // A fixed day is passed to RefreshMemberExpiry, so results do not depend on the clock.
        const QDate today(2024, 6, 15);
        f.db().exec("INSERT INTO \"会员档案\" (\"编号\",\"状态\",\"是否有期限限制\",\"到期日期\") VALUES ('M1',?,?,?)",
                    {state, limited, QDateTime(today.addDays(daysToExpiry), QTime(0, 0))});
        f.dm.RefreshMemberExpiry(today);
        QTEST(f.memberValue("M1", "状态"), "expected");
    }

    void memberLevels()
    {
        Fixture f;
        // 重叠 overlaps 银卡 from 400 to 499 and 金卡 from 500 to 600.
        f.db().exec("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") VALUES "
                    "('普通',0,99,100),('银卡',100,499,95),('金卡',500,100000,90),('重叠',400,600,85)");
        // The walk-in type's band covers everything; it must never be assigned.
        f.db().exec("UPDATE \"会员类型\" SET \"积分区间(上限)\"=1000000 WHERE \"类型名称\"='无卡会员'");
        f.addMember("M1", "甲", "普通", 150, true);        // into 银卡
        f.addMember("M2", "乙", "普通", 550, true);        // 金卡 and 重叠 hold it: higher lower bound wins
        f.addMember("M3", "丙", "普通", 450, true);        // 银卡 and 重叠: 重叠 (lower bound 400)
        f.addMember("M4", "丁", "普通", 150, false);       // no automatic upgrade
        f.addMember("M5", "戊", "自定", 200000, true);     // in no band: keeps its type
        f.addMember("M6", "己", "普通", -5, true);         // clamped to 0, stays 普通
        f.addMember("M7", "庚", "无卡会员", 150, true);    // a walk-in typed member keeps its type
        f.addMember("M8", "辛", "银卡", -5, true);         // the band is taken from the points as clamped: 普通
        // The existing member named 无卡会员 is made eligible for automatic upgrade with 150 points, a
        // count inside 银卡's band; the check at the end expects its type unchanged.
        f.db().exec("UPDATE \"会员档案\" SET \"是否根据积分自动升级\"=?, \"积分\"=? WHERE \"姓名\"='无卡会员'", {true, 150});
        f.db().exec("UPDATE \"会员档案\" SET \"购买数量\"=-2, \"购买总额\"=10 WHERE \"编号\"='M4'");
        f.db().exec("UPDATE \"会员档案\" SET \"购买数量\"=3, \"购买总额\"=-10 WHERE \"编号\"='M5'");
        f.dm.RefreshMemberLevels();
        QCOMPARE(f.memberValue("M1", "类型"), QStringLiteral("银卡"));
        QCOMPARE(f.memberValue("M2", "类型"), QStringLiteral("金卡"));
        QCOMPARE(f.memberValue("M3", "类型"), QStringLiteral("重叠"));
        QCOMPARE(f.memberValue("M4", "类型"), QStringLiteral("普通"));
        QCOMPARE(f.memberValue("M5", "类型"), QStringLiteral("自定"));
        QCOMPARE(f.memberValue("M6", "类型"), QStringLiteral("普通"));
        QCOMPARE(f.memberValue("M6", "积分").toDouble(), 0.0);
        QCOMPARE(f.memberValue("M7", "类型"), QStringLiteral("无卡会员"));
        QCOMPARE(f.memberValue("M8", "类型"), QStringLiteral("普通"));
        QCOMPARE(f.memberValue("M8", "积分").toDouble(), 0.0);
        QCOMPARE(f.db().scalar("SELECT \"类型\" FROM \"会员档案\" WHERE \"姓名\"='无卡会员'").toString(), QStringLiteral("无卡会员"));
        // Negative purchase counts clear both figures; a negative total clears the total only.
        QCOMPARE(f.memberValue("M4", "购买数量").toDouble(), 0.0);
        QCOMPARE(f.memberValue("M4", "购买总额").toDouble(), 0.0);
        QCOMPARE(f.memberValue("M5", "购买数量").toDouble(), 3.0);
        QCOMPARE(f.memberValue("M5", "购买总额").toDouble(), 0.0);
    }

    // Builds a bare TDM with no database, so the lookup table is filled without a connection.
    void lookupFieldsTakeTheFirstRow()
    {
        TDM dm;
        QCOMPARE(dm.LookupFields.size(), 25);
        // Returns the earliest entry for a field in list order, or an empty LookupField when there
        // is none.
        const auto first = [&](const QString &field) {
            for (const auto &l : dm.LookupFields)
                if (l.field == field) return l;
            return LookupField{};
        };
        QCOMPARE(first("编号").table, QStringLiteral("会员档案"));
        QCOMPARE(first("名称").table, QStringLiteral("商品档案"));
        QCOMPARE(first("供应商").display, QStringLiteral("名称,地址,联系人,联系电话,联系传真,联系手机,联系邮箱"));
        QCOMPARE(first("类型").display, QStringLiteral("类型名称,积分区间(下限),积分区间(上限)"));
        QCOMPARE(first("会员卡号").result, QStringLiteral("卡号"));
    }

    void rightsRecord()
    {
        Fixture f;
        // An unknown type name makes open fail and leaves the query closed.
        QVERIFY(!f.dm.ADOQuery1.open(f.db(), QStringLiteral("没有的类型")));
        QVERIFY(!f.dm.ADOQuery1.isOpen());
        // Only 商品档案_浏览 is set true for 收银员; the other rights below must read as false.
        f.db().exec("INSERT INTO \"操作权限\" (\"类型名称\",\"商品档案_浏览\") VALUES ('收银员',?)", {true});
        QVERIFY(f.dm.ADOQuery1.open(f.db(), QStringLiteral("收银员")));
        QVERIFY(f.dm.HasRight("商品档案_浏览"));
        QVERIFY(!f.dm.HasRight("商品档案_读写"));
        // eitherRight is true when at least one of the two rights is granted.
        QVERIFY(f.dm.ADOQuery1.eitherRight("商品档案_读写", "商品档案_浏览"));
        QVERIFY(!f.dm.ADOQuery1.eitherRight("会员档案_读写", "会员档案_浏览"));
        QVERIFY(!f.dm.HasRight("没有这个权限"));
    }
};

// No QApplication is needed here because these tests open no windows.
QTEST_GUILESS_MAIN(TstDataModule)
#include "tst_datamodule.moc"
