/*
 * Database tests for TZelvorin's helpers, each run against a fresh TestDb on whichever engine the
 * build selects, which is logged at the start. Every test wires a TZelvorin to the connection with
 * setConnection before calling it, then checks the effects with plain SQL. The areas covered are
 * record numbering in NextRecordNo, dialect expressions and literals, schema probing and upkeep,
 * and identity reset. Propagation of a changed value across tables and upkeep of the mail and
 * message parameter tables are covered too. Seed rows go in through Database::exec, mostly with
 * bound parameters.
 */
#include "core/AppHome.h"
#include "db/Database.h"
#include "db/ZvError.h"
#include "framework/TZelvorin.h"
#include "support/TestDb.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Each number is stored as both key and name under a fixed type, enough for NextRecordNo to scan
// the key column.
void insertGoods(Database &db, const QStringList &numbers)
{
    for (const QString &n : numbers)
        db.exec("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"类型\") VALUES (?,?,?)", {n, n, QStringLiteral("t")});
}
} // namespace

class TstZelvorin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void nextRecordNo_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");   // "D" stands for today's yyyyMMdd
        // With no rows the number is the unit code followed by the start: A1 plus 0000001.
        QTest::newRow("empty table") << QStringList{} << "0000001" << 7 << "" << "" << "A10000001";
        QTest::newRow("after the largest") << QStringList{"A10000001", "A10000009", "A10000003"} << "0000001" << 7 << "" << ""
                                            << "A10000010";
        // The number is read from the tail after the stem: 00099 is 99, plus one is 100, padded
        // back to 00100.
        QTest::newRow("99 carries to 100") << QStringList{"A100099"} << "00001" << 5 << "" << "" << "A100100";
        // 99999 plus one no longer fits five digits and is written unpadded as 100000; the
        // following rows show such a longer tail is still counted when looking for the largest.
        QTest::newRow("outgrows the width") << QStringList{"A199999"} << "00001" << 5 << "" << "" << "A1100000";
        QTest::newRow("outgrown number counts")
            << QStringList{"A199999", "A1100000"} << "00001" << 5 << "" << "" << "A1100001";
        QTest::newRow("outgrown twice") << QStringList{"A199998", "A1100000", "A1100009", "A199999"} << "00001" << 5 << ""
                                        << "" << "A1100010";
        QTest::newRow("outgrown with a prefix") << QStringList{"0001A199999", "0001A1100000"} << "00001" << 5 << "0001" << ""
                                                << "0001A1100001";
        // A1000099 also has a longer tail but it starts with a zero, A10000X is not numeric and
        // B100050 has another stem; none of them count, so 7 is followed by 8.
        QTest::newRow("longer and non-numeric ignored")
            << QStringList{"A100007", "A1000099", "A10000X", "B100050"} << "00001" << 5 << "" << "" << "A100008";
        // Upper-case NO forces five digits starting at 1 whatever start and width say, even width
        // 0; lower-case no keeps start 0001 and width 4, giving A1 plus 0001.
        QTest::newRow("NO forces start and width") << QStringList{} << "0001" << 4 << "" << "NO" << "A100001";
        QTest::newRow("NO with zero width") << QStringList{} << "" << 0 << "" << "NO" << "A100001";
        QTest::newRow("lower-case no keeps start") << QStringList{} << "0001" << 4 << "" << "no" << "A10001";
        // With a bracketed date format the result is prefix, machine code, today's date, then the
        // number: NO. + A101 + D + 00001.
        QTest::newRow("date format with prefix") << QStringList{} << "00001" << 5 << "NO." << "[yyyyMMdd]" << "NO.A101D00001";
        QTest::newRow("date format after stored") << QStringList{"NO.A101D00007"} << "00001" << 5 << "NO." << "[yyyyMMdd]"
                                                  << "NO.A101D00008";
        // Width 0 gives back the stem alone and ignores the stored A10000005.
        QTest::newRow("width zero returns the stem") << QStringList{"A10000005"} << "0000001" << 0 << "" << "" << "A1";
        // Other format text, such as xyz here, switches the stem from the unit code A1 to the
        // machine code A101.
        QTest::newRow("unknown format: machine code only") << QStringList{} << "001" << 3 << "" << "xyz" << "A101001";
        QTest::newRow("empty start gives 1") << QStringList{} << "" << 3 << "" << "" << "A1001";
        // Only the part before the dash is read, so A100012-2 counts as 12, and the next number 13
        // is padded to the requested width 7, not the stored width 5.
        QTest::newRow("dash number counts its head") << QStringList{"A100012-2"} << "00001" << 7 << "" << "" << "A10000013";
    }
    void nextRecordNo()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, start);
        QFETCH(int, width);
        QFETCH(QString, prefix);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        TestDb t;
        // replaceInStrings changes every D, and no stored or expected number here has a D other
        // than the date marker.
        insertGoods(t.db(), QStringList(stored).replaceInStrings(QStringLiteral("D"), QDate::currentDate().toString("yyyyMMdd")));
        TZelvorin z;
        z.setConnection(&t.db());
        // NextRecordNo builds its stems from these two codes; every expectation above assumes A1
        // and A101.
        z.UnitCode = QStringLiteral("A1");
        z.MachineCode = QStringLiteral("A101");
        // The empty SqlFragment means no extra condition; the last argument names the column that
        // holds the numbers.
        const QString result = z.NextRecordNo(QStringLiteral("商品档案"), start, width, prefix, format, {}, QStringLiteral("编号"));
        QCOMPARE(result, QString(expected).replace(QStringLiteral("D"), QDate::currentDate().toString("yyyyMMdd")));
    }

    void nextRecordNoWithExtraCondition()
    {
        TestDb t;
        t.db().exec("INSERT INTO \"商品进货信息\" (\"店号\",\"单号\") VALUES ('01','A100005')");
        t.db().exec("INSERT INTO \"商品进货信息\" (\"店号\",\"单号\") VALUES ('02','A100009')");
        TZelvorin z;
        z.setConnection(&t.db());
        z.UnitCode = QStringLiteral("A1");
        // The extra condition limits the scan to store 01, so A100009 of store 02 is ignored and
        // A100005 is followed by A100006.
        QCOMPARE(z.NextRecordNo("商品进货信息", "00001", 5, "", "", SqlFragment("\"店号\" = ?", {"01"}), "单号"),
                 QStringLiteral("A100006"));
    }

    void nextRecordNoReportsABadTable()
    {
        TestDb t;
        TZelvorin z;
        z.setConnection(&t.db());
        try {
            // A table that does not exist must surface as a ZvError whose message quotes the
            // failing SQL between a fixed lead-in and tail.
            z.NextRecordNo("没有这个表", "1", 3, "", "", {}, "编号");
            QFAIL("must raise");
        } catch (const ZvError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("SQL内容:\"")), qPrintable(e.message()));
            QVERIFY(e.message().endsWith(QStringLiteral("\"参数有误")));
        }
    }

    void dialectExpressionsRun()
    {
        TestDb t;
        TZelvorin z;
        z.setConnection(&t.db());
        // The first row has a full timestamp, the second leaves time and operator null, so each
        // expression is tried on a value and on a null.
        t.db().exec("INSERT INTO \"操作日志\" (\"操作时间\",\"事件\") VALUES (?,?)",
                    {QDateTime(QDate(2024, 5, 1), QTime(13, 14, 15)), QStringLiteral("a")});
        t.db().exec("INSERT INTO \"操作日志\" (\"事件\") VALUES ('b')");
        QSqlQuery q = t.db().exec(QStringLiteral("SELECT %1, %2, %3, %4 FROM \"操作日志\" ORDER BY \"ID\"")
                                      .arg(z.DateOnlyExpr("操作时间"), z.DateTextExpr("操作时间"),
                                           z.NullSafeExpr("操作员", "string"), z.NullSafeExpr("[操作时间]", "date")));
        QVERIFY(q.next());
        // The date-only and text forms both drop the time 13:14:15.
        QCOMPARE(q.value(0).toString(), QStringLiteral("2024-05-01"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("2024-05-01"));
        QCOMPARE(q.value(2).toString(), QString());
        QVERIFY(q.next());
        // On a null time the date-only form gives 1901-01-01 while the text form stays null; the
        // null-safe date form, given the column name in brackets, yields the same 1901-01-01.
        QCOMPARE(q.value(0).toString(), QStringLiteral("1901-01-01"));
        QVERIFY(q.value(1).isNull());
        QCOMPARE(Database::toDateTime(q.value(3)).date(), QDate(1901, 1, 1));
        // A null-safe SUM gives 0 on an empty table instead of null, and an unknown kind yields an
        // empty expression.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT %1 FROM \"商品档案\"").arg(z.NullSafeExpr("零售价", "SUM"))).toInt(), 0);
        QCOMPARE(z.NullSafeExpr("x", "bogus"), QString());
        // A date-only value compares with a date literal.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE %1 = ?").arg(z.DateOnlyExpr("操作时间")),
                               {QStringLiteral("2024-05-01")}).toInt(), 1);
    }

    void tokens()
    {
        TestDb t;
        TZelvorin z;
        z.setConnection(&t.db());
        QCOMPARE(z.TextQuote(), QStringLiteral("'"));
        // The letter depends only on the engine: A for SQLite, S for any other.
        QCOMPARE(z.DatabaseLetter(), t.db().engine() == Engine::SQLite ? QStringLiteral("A") : QStringLiteral("S"));
        // The truth literal works in a statement on this engine.
        t.db().exec("INSERT INTO \"商品档案\" (\"编号\",\"是否注销\") VALUES ('1', ?)", {true});
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"是否注销\"=%1").arg(z.TrueLiteral())).toInt(), 1);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"是否注销\"=%1").arg(z.FalseLiteral())).toInt(), 0);
    }

    void schemaHelpers()
    {
        TestDb t;
        TZelvorin z;
        z.setConnection(&t.db());
        QVERIFY(z.TableExists("商品档案"));
        // Names may come in square brackets, including one with a dot and parentheses inside.
        QVERIFY(z.ColumnExists("商品档案", "[名称]"));
        QVERIFY(z.ColumnExists("会员类型", "[会员类型.积分区间(下限)]"));
        QVERIFY(!z.ColumnExists("商品档案", "没有"));
        // Return codes seen here: CreateTableIfMissing gives 1 when the table exists and 0 after
        // creating it; AddColumnIfMissing gives 1 for a missing table, 0 when it adds the column,
        // 2 when the column is already there and 3 for an unknown type name.
        QCOMPARE(z.CreateTableIfMissing("商品档案", true), 1);
        QCOMPARE(z.CreateTableIfMissing("新表", true), 0);
        QVERIFY(z.TableExists("新表"));
        QCOMPARE(z.AddColumnIfMissing("没有的表", "a", "字符型", "", 10, ""), 1);
        // A row inserted before the columns are added shows whether existing rows receive the
        // defaults.
        t.db().exec("INSERT INTO \"新表\" DEFAULT VALUES");
        QCOMPARE(z.AddColumnIfMissing("新表", "名称", "字符型", "无名", 20, ""), 0);
        QCOMPARE(z.AddColumnIfMissing("新表", "名称", "字符型", "x", 20, ""), 2);
        // The default abc is not a number; the row check below expects 0 in this column.
        QCOMPARE(z.AddColumnIfMissing("新表", "数量", "整数型", "abc", 0, ""), 0);
        QCOMPARE(z.AddColumnIfMissing("新表", "金额", "货币型", "2.5", 0, ""), 0);
        QCOMPARE(z.AddColumnIfMissing("新表", "有效", "布尔型", "TRUE", 0, ""), 0);
        // A NULL default leaves the date column null rather than filling it.
        QCOMPARE(z.AddColumnIfMissing("新表", "日期", "日期型", "NULL", 0, ""), 0);
        // One OLE-type column becomes two, the name with PATH and with OLE appended; asking again
        // reports 2.
        QCOMPARE(z.AddColumnIfMissing("新表", "照片", "OLE型", "", 0, ""), 0);
        QCOMPARE(z.AddColumnIfMissing("新表", "照片", "OLE型", "", 0, ""), 2);
        QCOMPARE(z.AddColumnIfMissing("新表", "怪", "不存在型", "", 0, ""), 3);
        QVERIFY(z.ColumnExists("新表", "照片PATH"));
        QVERIFY(z.ColumnExists("新表", "照片OLE"));
        // Existing rows took the defaults; a bad numeric default became 0.
        QSqlQuery q = t.db().exec("SELECT \"名称\",\"数量\",\"金额\",\"有效\",\"日期\",\"照片PATH\" FROM \"新表\"");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("无名"));
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toDouble(), 2.5);
        QCOMPARE(Database::toBool(q.value(3)), true);
        QVERIFY(q.value(4).isNull());
        QCOMPARE(q.value(5).toString(), QString());
        // A new row gets them too.
        t.db().exec("INSERT INTO \"新表\" DEFAULT VALUES");
        // Both the earlier row and the one just inserted carry the text and money defaults, hence
        // 2.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"新表\" WHERE \"名称\"='无名' AND \"金额\"=2.5").toInt(), 2);
        // Type names read back from the schema are not always the ones used to add the columns:
        // 货币型 is reported as 数字型 and 日期型 as 时间型.
        QCOMPARE(z.ColumnTypeName("新表", "金额"), QStringLiteral("数字型"));
        QCOMPARE(z.ColumnTypeName("新表", "有效"), QStringLiteral("布尔型"));
        QCOMPARE(z.ColumnTypeName("新表", "日期"), QStringLiteral("时间型"));
        QCOMPARE(z.ColumnTypeName("新表", "照片OLE"), QStringLiteral("OLE型"));
        QCOMPARE(z.ColumnTypeName("商品档案", "简介"), QStringLiteral("文本型"));
    }

    void resetIdentityRestartsAboveTheLargestKey()
    {
        TestDb t;
        TZelvorin z;
        z.setConnection(&t.db());
        for (int i = 0; i < 5; ++i) t.db().exec("INSERT INTO \"商品类型\" (\"类型名称\") VALUES (?)", {QString::number(i)});
        // Keys 1 to 5 were used; after deleting 3 to 5 the reset makes the next key 3, one above
        // the largest left, and on an emptied table the next key is 1.
        t.db().exec("DELETE FROM \"商品类型\" WHERE \"ID\" > 2");
        z.ResetIdentity("商品类型");
        const qint64 id = t.db().insert("INSERT INTO \"商品类型\" (\"类型名称\") VALUES ('x')");
        QCOMPARE(id, 3);
        t.db().exec("DELETE FROM \"商品类型\"");
        z.ResetIdentity("商品类型");
        QCOMPARE(t.db().insert("INSERT INTO \"商品类型\" (\"类型名称\") VALUES ('y')"), 1);
    }

    void tablesWithColumnAndPropagation()
    {
        TestDb t;
        TZelvorin z;
        z.setConnection(&t.db());
        // TablesWithColumn returns table names joined by commas, and an empty string when no table
        // has the column.
        const QStringList withCard = z.TablesWithColumn("会员卡号").split(',');
        for (const char *name : {"销售单", "退货单", "会员充值", "会员换卡信息", "会员事件提醒"})
            QVERIFY2(withCard.contains(QString::fromUtf8(name)), name);
        QVERIFY(!withCard.contains(QStringLiteral("会员档案")));
        QCOMPARE(z.TablesWithColumn("没有这个列"), QString());

        t.db().exec("INSERT INTO \"销售单\" (\"单号\",\"会员卡号\") VALUES ('s1','C1')");
        t.db().exec("INSERT INTO \"会员充值\" (\"会员卡号\") VALUES ('C1')");
        t.db().exec("INSERT INTO \"会员充值\" (\"会员卡号\") VALUES ('C2')");
        t.db().exec("INSERT INTO \"退货单\" (\"单号\",\"会员卡号\") VALUES ('r1','C1')");
        // Everywhere but the return receipts; a quote in the new value stays a value.
        z.PropagateRename("会员卡号", "C1", "N'1", QString(), "退货单");
        QCOMPARE(t.db().scalar("SELECT \"会员卡号\" FROM \"销售单\"").toString(), QStringLiteral("N'1"));
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"会员充值\" WHERE \"会员卡号\"='N''1'").toInt(), 1);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"会员充值\" WHERE \"会员卡号\"='C2'").toInt(), 1);
        QCOMPARE(t.db().scalar("SELECT \"会员卡号\" FROM \"退货单\"").toString(), QStringLiteral("C1"));

        // Only one table, with a condition for it.
        t.db().exec("INSERT INTO \"销售单\" (\"单号\",\"会员卡号\") VALUES ('s2','N''1')");
        // Both 销售单 rows match the fragment's own WHERE on N'1, yet only s2 changes, so the extra
        // condition narrows the update; 会员充值 keeps its N'1 row.
        z.PropagateValue("会员卡号", SqlFragment("\"会员卡号\" = ? WHERE \"会员卡号\" = ?", {"Z", "N'1"}), "销售单", "", "销售单",
                         {SqlFragment("\"单号\" = ?", {"s2"})});
        QCOMPARE(t.db().scalar("SELECT \"会员卡号\" FROM \"销售单\" WHERE \"单号\"='s1'").toString(), QStringLiteral("N'1"));
        QCOMPARE(t.db().scalar("SELECT \"会员卡号\" FROM \"销售单\" WHERE \"单号\"='s2'").toString(), QStringLiteral("Z"));
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"会员充值\" WHERE \"会员卡号\"='N''1'").toInt(), 1);
    }

    void oneFailingTableDoesNotStopTheOthers()
    {
        TestDb t;
        TZelvorin z;
        z.setConnection(&t.db());
        t.db().exec("INSERT INTO \"销售单\" (\"单号\") VALUES ('s1')");
        t.db().exec("INSERT INTO \"退货单\" (\"单号\") VALUES ('r1')");
        Transaction tx(t.db());
        // The list starts with a missing table; the update still reaches 销售单 and 退货单, and the
        // surrounding transaction still commits.
        z.UpdateTables("没有这个表,销售单,退货单", SqlFragment("\"备注\" = ?", {"ok"}));
        tx.commit();
        QCOMPARE(t.db().scalar("SELECT \"备注\" FROM \"销售单\"").toString(), QStringLiteral("ok"));
        QCOMPARE(t.db().scalar("SELECT \"备注\" FROM \"退货单\"").toString(), QStringLiteral("ok"));
    }

    // The table upkeep of the INI reading runs once per connection.
    void upkeepOncePerConnection()
    {
        TestDb t;
        QTemporaryDir dir;
        const QString home = dir.path() + '/';
        QVERIFY(AppHome::EnsureIniFile(home));
        TZelvorin z;
        z.setAppPath(home);
        z.setIniFilePath(AppHome::IniPath(home));
        z.setConnection(&t.db());
        // The first read of the INI settings creates 邮件参数 on this connection.
        z.GetDefineIniValues();
        QVERIFY(z.TableExists("邮件参数"));
        t.db().exec("DROP TABLE \"邮件参数\"");
        // The catalogue is invalidated after the drop so TableExists sees it; the second read must
        // not recreate the table, showing the upkeep ran once for this connection.
        t.db().invalidateCatalogue();
        z.GetDefineIniValues();
        QVERIFY(!z.TableExists("邮件参数"));
        // Another connection gets its upkeep.
        auto other = t.openAnother();
        // A second connection to the same database gets the upkeep again.
        z.setConnection(other.get());
        z.GetDefineIniValues();
        QVERIFY(z.TableExists("邮件参数"));
        // other was declared after z and is destroyed first, so z is detached before it would hold
        // a pointer to a destroyed connection.
        z.setConnection(nullptr);
    }

    void mailAndMessageTables()
    {
        TestDb t;
        TZelvorin z;
        z.setConnection(&t.db());
        z.UpkeepMailAndSmsTables();
        QVERIFY(z.TableExists("邮件参数"));
        QVERIFY(z.TableExists("短信参数"));
        // Exactly one parameter row is seeded in 邮件参数.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"邮件参数\"").toInt(), 1);
        // Nobody's sender, host or password is seeded.
        QCOMPARE(z.MailParameters.sender, QString());
        QCOMPARE(z.MailParameters.smtpHost, QString());
        QCOMPARE(z.MailParameters.password, QString());
        QCOMPARE(z.MailParameters.displayName, QStringLiteral("泽沃时代"));
        // The mail port defaults to the number 25, while the message proxy port is kept as the
        // text 1080.
        QCOMPARE(z.MailParameters.port, 25);
        QCOMPARE(z.SmsParameters.proxyMode, QStringLiteral("不使用代理"));
        QCOMPARE(z.SmsParameters.gateway, QString());
        QCOMPARE(z.SmsParameters.proxyPort, QStringLiteral("1080"));
        // Running it again changes nothing.
        z.UpkeepMailAndSmsTables();
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"邮件参数\"").toInt(), 1);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"短信参数\"").toInt(), 1);
    }

    void oldMailTableIsExtended()
    {
        TestDb t;
        TZelvorin z;
        z.setConnection(&t.db());
        // An older layout of 邮件参数 with only five text columns and one filled row; the upkeep must
        // add what is missing and keep the row.
        z.CreateTableIfMissing("邮件参数", true);
        for (const char *c : {"发件电子邮箱", "邮箱帐户名称", "邮箱登录密码", "邮件中采用的名称", "SMTP服务器"})
            z.AddColumnIfMissing("邮件参数", QString::fromUtf8(c), "字符型", "", 255, "");
        t.db().exec("INSERT INTO \"邮件参数\" (\"发件电子邮箱\") VALUES ('shop@example.org')");
        z.UpkeepMailAndSmsTables();
        // The stored sender survives, and the columns the upkeep added come back with their
        // defaults: port 25 and the login flag false.
        QCOMPARE(z.MailParameters.sender, QStringLiteral("shop@example.org"));
        QCOMPARE(z.MailParameters.displayName, QStringLiteral("泽沃时代"));
        QCOMPARE(z.MailParameters.port, 25);
        QCOMPARE(z.MailParameters.needLogin, false);
    }
};

QTEST_GUILESS_MAIN(TstZelvorin)
#include "tst_zelvorin.moc"
