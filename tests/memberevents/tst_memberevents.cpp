// Member events due on a given day and the pages of the alert window, on
// the test's engine, with "today" handed in.
#include "login/LoginFixture.h"
#include "members/MemberEvents.h"
#include "members/SystemAlerts.h"
#include "support/MessageCapture.h"

#include <QTest>

using namespace SystemAlerts;

namespace {
// Turns a UTF-8 literal into a QString, so the Chinese table and column names in this source reach
// Qt intact.
QString S(const char *t) { return QString::fromUtf8(t); }
// Parses only the yyyy-MM-dd form; any other text yields an invalid QDate, so each date here is
// written in that form.
QDate D(const char *t) { return QDate::fromString(QString::fromUtf8(t), QStringLiteral("yyyy-MM-dd")); }

// Logs in as the administrator on construction, so every helper and every test that builds a
// Fixture works on a logged-in dm.
struct Fixture : DmFixture {
    Fixture() { loginAdmin(); }
    // Adds one event through MemberEvents::Store with true, the new-record path; the edit test
    // passes false with an ID and the values read. The member number is "M" plus the event number,
    // and the state defaults to not yet contacted.
    void event(const char *no, const char *repetition, const QVariantMap &extra, const char *state = "未联系")
    {
        QVariantMap v = MemberEvents::NewEvent(dm, D("2024-01-01"));
        v[S("编号")] = S(no);
        v[S("会员编号")] = S("M") + S(no);
        v[S("会员姓名")] = S("张三");
        v[S("提醒方式")] = S(repetition);
        v[S("提醒状态")] = S(state);
        // Applied after the fixed fields, so a key in extra overrides any of them, as E10 does
        // with its extra monthly day.
        for (auto it = extra.begin(); it != extra.end(); ++it) v[it.key()] = it.value();
        MemberEvents::Store(dm.db(), v, true);
    }
    // Inserts a member with number, card "C"+no, name "会员"+no and state 生效中 unless values says
    // otherwise; for member("A", {{卡内金额, 0}}) the columns are 编号, 卡号, 姓名, 状态, 卡内金额 and the bound
    // values are A, CA, 会员A, 生效中, 0.
    void member(const char *no, const QVariantMap &values)
    {
        QStringList cols{S("\"编号\""), S("\"卡号\""), S("\"姓名\""), S("\"状态\"")};
        QVariantList params{S(no), S("C") + S(no), S("会员") + S(no), S("生效中")};
        for (auto it = values.begin(); it != values.end(); ++it) {
            // 状态 is already the fourth column, so its value replaces params[3] instead of naming
            // the column a second time.
            if (it.key() == S("状态")) {
                params[3] = it.value();
                continue;
            }
            // Other keys are quoted as identifiers, and their values are bound as parameters,
            // never spliced into the SQL.
            cols << Dialect::quoteIdent(it.key());
            params << it.value();
        }
        // One placeholder per bound value keeps the column and value counts equal.
        QStringList marks;
        for (int i = 0; i < params.size(); ++i) marks << S("?");
        dm.db().exec(S("INSERT INTO \"会员档案\" (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), params);
    }
    // Returns the 编号 of each fetched row in the order Fetch gives them, so callers that don't sort
    // also check that order.
    QStringList numbers(Page page, const Settings &s, const QDate &today)
    {
        const RowSet rows = Fetch(dm.db(), page, s, today);
        QStringList r;
        const int c = rows.indexOf(S("编号"));
        for (const auto &row : rows.rows) r << row[c].toString();
        return r;
    }
};
} // namespace

// The shared fixture f holds the ten events from initTestCase and serves dueToday,
// eventPageColumns and saveChecks; the other tests build a Fixture of their own for their rows.
class TstMemberEvents : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void initTestCase()
    {
        qInfo() << "engine:" << TestEngineName();
        f = std::make_unique<Fixture>();
        // One event of every repetition kind, across month and year ends.
        f->event("E01", "一次性", {{S("提醒时间"), S("2024-03-31 15:30:00")}});       // a time of day kept with the date
        // E02 asks for day 31, so it is due only in months that have one: 30 April lists nothing,
        // and 28 February of 2023 does not take its place.
        f->event("E02", "每月", {{S("每月提醒日期"), 31}});
        f->event("E03", "每月", {{S("每月提醒日期"), 1}});
        // A yearly 29 February is due on 2024-02-29 but not on 2023-02-28, per dueToday_data.
        f->event("E04", "每年", {{S("每年提醒月份"), 2}, {S("每年提醒日期"), 29}});
        f->event("E05", "每年", {{S("每年提醒月份"), 12}, {S("每年提醒日期"), 31}});
        f->event("E06", "每周", {{S("星期一"), true}, {S("星期四"), true}});
        f->event("E07", "每周", {{S("星期日"), true}});
        f->event("E08", "每月", {{S("每月提醒日期"), 31}}, "已联系");              // contacted: never due again
        // E09 appears in no row of dueToday_data, so an event repeating 每天 is never fetched as
        // due.
        f->event("E09", "每天", {});                                               // brought in by an import
        f->event("E10", "一次性", {{S("提醒时间"), D("2024-12-31")}, {S("每月提醒日期"), 31}}); // other fields ignored
    }
    void cleanupTestCase() { f.reset(); }

    // Traced on 2024-03-31, a Sunday: E01 matches its date despite 15:30, E02 matches day 31, E07
    // matches Sunday, and E08 has day 31 too but is contacted. E10 is due on 2024-12-31 only, not
    // on 2025-01-31 like E02.
    void dueToday_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("due");
        QTest::newRow("31 March, Sunday") << D("2024-03-31") << QStringList{"E01", "E02", "E07"};
        QTest::newRow("1 April, Monday: yesterday's one-time event is gone") << D("2024-04-01") << QStringList{"E03", "E06"};
        QTest::newRow("30 April: no day 31") << D("2024-04-30") << QStringList{};
        QTest::newRow("29 February of a leap year, Thursday") << D("2024-02-29") << QStringList{"E04", "E06"};
        QTest::newRow("28 February of a common year, Tuesday") << D("2023-02-28") << QStringList{};
        QTest::newRow("1 March of a common year, Wednesday") << D("2023-03-01") << QStringList{"E03"};
        QTest::newRow("31 December, Tuesday") << D("2024-12-31") << QStringList{"E02", "E05", "E10"};
        QTest::newRow("1 January, Wednesday") << D("2025-01-01") << QStringList{"E03"};
        QTest::newRow("2 January, Thursday") << D("2025-01-02") << QStringList{"E06"};
        QTest::newRow("31 January, Friday") << D("2025-01-31") << QStringList{"E02"};
    }
    void dueToday()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, due);
        // Fetch's order is not asserted for this page, so the numbers are sorted to match the
        // sorted expected lists.
        QStringList got = f->numbers(Page::Events, {}, today);
        got.sort();
        QCOMPARE(got, due);
    }

    void eventPageColumns()
    {
        // On 31 March row 0 is one of E01, E02 or E07, all created by event() with the member name
        // 张三.
        const RowSet rows = Fetch(f->dm.db(), Page::Events, {}, D("2024-03-31"));
        for (const QString &c : Info(Page::Events).columns) QVERIFY2(rows.indexOf(c) >= 0, qPrintable(c));
        QCOMPARE(rows.value(0, S("会员姓名")).toString(), S("张三"));
    }

    // Rows are fetched as the grid shows them: a page of rows after another,
    // in a stable order.
    void fetchInParts()
    {
        // Seven members 100 to 106 with balances -1 to -7, all listed on the debtors page.
        Fixture g;
        for (int i = 0; i < 7; ++i)
            g.member(QString::number(100 + i).toUtf8().constData(), {{S("卡内金额"), -1 - i}});
        Settings s;
        QStringList all = g.numbers(Page::Debtors, s, D("2024-01-01"));
        QCOMPARE(all.size(), 7);
        QStringList parts;
        // Offsets 0, 3 and 6 with a count of 3 return 3, 3 and 1 rows; joined they must equal the
        // unpaged list, which holds only if the order is stable between fetches.
        for (int offset = 0; offset < 7; offset += 3) {
            const RowSet r = Fetch(g.dm.db(), Page::Debtors, s, D("2024-01-01"), offset, 3);
            for (const auto &row : r.rows) parts << row[r.indexOf(S("编号"))].toString();
        }
        QCOMPARE(parts, all);
        // Sorted by a column of the page, descending.
        const RowSet sorted = Fetch(g.dm.db(), Page::Debtors, s, D("2024-01-01"), 0, -1, S("卡内金额"), true);
        // A count of -1 returns every row, as row 6 is read; descending by balance puts member 100
        // (-1) first and -7.00 last.
        QCOMPARE(sorted.value(0, S("编号")).toString(), S("100"));
        QCOMPARE(Money::fromVariant(sorted.value(6, S("卡内金额"))).toString(), S("-7.00"));
    }

    void goodsPage()
    {
        Fixture g;
        // Every item gets the same purchase price 3.5, which must not surface as a page column.
        const auto goods = [&](const char *no, double stock, double minimum, bool cancelled) {
            g.dm.db().exec(S("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"库存数量\",\"库存下限\",\"是否注销\",\"进货价\") VALUES (?,?,?,?,?,?)"),
                           {S(no), S("商品") + S(no), stock, minimum, cancelled, 3.5});
        };
        goods("G1", 4, 5, false);
        goods("G2", 5, 5, false);   // equal to the minimum: not listed
        goods("G3", 1, 5, true);    // cancelled: never listed
        goods("G4", -2, 0, false);
        // Listed only when stock is strictly below the minimum and the item is not cancelled: G1
        // 4<5 and G4 -2<0, while G2 is equal and G3 is cancelled.
        QCOMPARE(g.numbers(Page::Goods, {}, D("2024-01-01")), (QStringList{"G1", "G4"}));
        const RowSet rows = Fetch(g.dm.db(), Page::Goods, {}, D("2024-01-01"));
        // 进货价 is stored but not shown, nor is ID, and the columns equal Info(Page::Goods).columns
        // exactly.
        QVERIFY(rows.indexOf(S("进货价")) < 0);
        QVERIFY(rows.indexOf(S("ID")) < 0);
        QCOMPARE(rows.columns, Info(Page::Goods).columns);
    }

    void memberMoneyPages()
    {
        // Balances around zero and around the limit of 10, plus one cancelled and one lost member
        // without a card.
        Fixture g;
        g.member("A", {{S("卡内金额"), 0}});
        g.member("B", {{S("卡内金额"), -0.01}});
        g.member("C", {{S("卡内金额"), 9.99}});
        g.member("D", {{S("卡内金额"), 10}});
        g.member("E", {{S("卡内金额"), -50}, {S("状态"), S("已注销")}});
        g.member("F", {{S("卡内金额"), 3}, {S("状态"), S("已挂失")}, {S("类型"), S("无卡会员")}});
        // Only a negative balance is a debt: B at -0.01 is listed, A at 0 is not, and E at -50 is
        // cancelled.
        QCOMPARE(g.numbers(Page::Debtors, {}, D("2024-01-01")), (QStringList{"B"}));
        Settings s;
        s.lowBalanceLimit = Money::fromString(S("10"));
        // The reserved walk-in member (balance 0) is not left out either.
        const QString walkIn = g.scalar(S("SELECT \"编号\" FROM \"会员档案\" WHERE \"类型\"='无卡会员' AND \"编号\"<>'F'")).toString();
        QVERIFY(!walkIn.isEmpty());
        // Below 10 and not cancelled: walk-in 0, A 0, B -0.01, C 9.99 and lost F 3; D at exactly
        // 10 and cancelled E are left out. The list is sorted and compared with the unsorted
        // fetch, so the page comes back in this order.
        QStringList low{walkIn, "A", "B", "C", "F"};
        low.sort();
        QCOMPARE(g.numbers(Page::LowBalance, s, D("2024-01-01")), low);
        const RowSet rows = Fetch(g.dm.db(), Page::LowBalance, s, D("2024-01-01"));
        // The balance is the leading column and appears once; secret or internal columns such as
        // 密码 and ID never appear.
        QCOMPARE(rows.columns.first(), S("卡内金额"));
        QCOMPARE(rows.columns.count(S("卡内金额")), 1);
        for (const char *never : {"ID", "积分余数", "照片", "IMAGE", "密码"}) QVERIFY(rows.indexOf(S(never)) < 0);
    }

    void expiringPage_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("0 days: today's cards, with a time of day") << 0 << QStringList{"P", "Q", "T"};
        QTest::newRow("1 day: tomorrow's too") << 1 << QStringList{"P", "Q", "T", "U"};
    }
    // On 2024-02-29: P past and Q lost are listed, R has no limit, S is cancelled, T expires today
    // at 18:00 and counts as today, and U on 1 March is reached only with one day ahead.
    void expiringPage()
    {
        QFETCH(int, days);
        QFETCH(QStringList, listed);
        Fixture g;
        g.member("P", {{S("是否有期限限制"), true}, {S("到期日期"), S("2023-06-01")}});                     // past
        g.member("Q", {{S("是否有期限限制"), true}, {S("到期日期"), S("2023-06-01")}, {S("状态"), S("已挂失")}});
        g.member("R", {{S("是否有期限限制"), false}, {S("到期日期"), S("2023-06-01")}});                    // no limit
        g.member("S", {{S("是否有期限限制"), true}, {S("到期日期"), S("2023-06-01")}, {S("状态"), S("已注销")}});
        g.member("T", {{S("是否有期限限制"), true}, {S("到期日期"), S("2024-02-29 18:00:00")}});
        g.member("U", {{S("是否有期限限制"), true}, {S("到期日期"), S("2024-03-01")}});
        Settings s;
        s.expiryDays = days;
        QCOMPARE(g.numbers(Page::Expiring, s, D("2024-02-29")), listed);
        // The expiry date leads the page's columns.
        QCOMPARE(Fetch(g.dm.db(), Page::Expiring, s, D("2024-02-29")).columns.first(), S("到期日期"));
    }

    // In the first row B6 is cancelled yet listed, while B2 on 2 February is not, though it is
    // within 7 days of 28 January. B4 has no birth date and never appears.
    void birthdayPage_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("listedSqlite");
        QTest::addColumn<QStringList>("listedServer");
        // B1 2000-01-30, B2 2000-02-02, B3 1990-01-05, B4 no birth date,
        // B5 2000-03-10 (six 29 Februaries up to 2024), B6 cancelled 2000-01-29.
        QTest::newRow("28 January 2024, 7 days") << D("2024-01-28") << 7 << QStringList{"B1", "B6"} << QStringList{"B1", "B6"};
        QTest::newRow("December never reaches January") << D("2023-12-30") << 10 << QStringList{} << QStringList{};
        // The engines differ here: only PostgreSQL lists B5 on 10 March itself; on SQLite B5 comes
        // on 4 March with 0 days, as the next row shows on both.
        QTest::newRow("today's birthday after the drift") << D("2024-03-10") << 3 << QStringList{} << QStringList{"B5"};
        QTest::newRow("the drifted window") << D("2024-03-04") << 0 << QStringList{"B5"} << QStringList{"B5"};
    }
    void birthdayPage()
    {
        QFETCH(QDate, today);
        QFETCH(int, days);
        QFETCH(QStringList, listedSqlite);
        QFETCH(QStringList, listedServer);
        Fixture g;
        g.member("B1", {{S("出生日期"), S("2000-01-30")}});
        g.member("B2", {{S("出生日期"), S("2000-02-02")}});
        g.member("B3", {{S("出生日期"), S("1990-01-05")}});
        g.member("B4", {});
        g.member("B5", {{S("出生日期"), S("2000-03-10 08:00:00")}});
        g.member("B6", {{S("出生日期"), S("2000-01-29")}, {S("状态"), S("已注销")}});
        Settings s;
        s.birthdayDays = days;
        QCOMPARE(g.numbers(Page::Birthdays, s, today), TestEngine() == Engine::SQLite ? listedSqlite : listedServer);
    }

    // The choices for a month count its days, February offering 29, and month 0 gives an empty
    // list.
    void yearlyDays_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("last");
        QTest::newRow("January") << 1 << 31;
        QTest::newRow("February") << 2 << 29;
        QTest::newRow("April") << 4 << 30;
        QTest::newRow("December") << 12 << 31;
        QTest::newRow("none") << 0 << 0;
    }
    void yearlyDays()
    {
        QFETCH(int, month);
        QFETCH(int, last);
        const QStringList days = MemberEvents::YearlyDayChoices(month);
        QCOMPARE(days.size(), last);
        // The last choice is the number of the last day as text, such as "31" for December.
        if (last) QCOMPARE(days.last(), QString::number(last));
    }

    // Each row changes one field of a valid monthly event on day 5, so the message and the focus
    // field come from that field alone.
    void saveChecks_data()
    {
        QTest::addColumn<QVariantMap>("change");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        const QVariantMap none;
        QTest::newRow("no member") << QVariantMap{{S("会员编号"), S("")}} << true << S("您还没有输入或是选择要进行事件提醒的会员") << S("会员编号");
        QTest::newRow("no number") << QVariantMap{{S("编号"), S(" ")}} << true << S("事件编号不能为空") << S("编号");
        QTest::newRow("number taken") << QVariantMap{{S("编号"), S("E01")}} << true << S("该事件编号在记录库中已经存在,请输入新的编号") << S("编号");
        // E01 exists in f from initTestCase; the same number passes when editing.
        QTest::newRow("number kept when editing") << QVariantMap{{S("编号"), S("E01")}} << false << S("") << S("");
        QTest::newRow("no repetition") << QVariantMap{{S("提醒方式"), S("")}} << true << S("提醒方式不能为空,请您重新选择") << S("提醒方式");
        QTest::newRow("one-time without date") << QVariantMap{{S("提醒方式"), S("一次性")}} << true
                                               << S("\"一次性提醒\"所对应的\"提醒时间\"不能为空,请您重新输入") << S("提醒时间");
        // With no weekday chosen, the focus goes to 星期一.
        QTest::newRow("weekly without weekday") << QVariantMap{{S("提醒方式"), S("每周")}} << true
                                                << S("\"每周提醒\"所对应的\"提醒星期\"不能都不选,请您重新输入") << S("星期一");
        QTest::newRow("monthly without day") << QVariantMap{{S("提醒方式"), S("每月")}, {S("每月提醒日期"), QVariant()}} << true
                                             << S("\"每月提醒\"所对应的\"每月提醒日期\"不能为空,请您重新输入") << S("每月提醒日期");
        QTest::newRow("yearly with month only") << QVariantMap{{S("提醒方式"), S("每年")}, {S("每年提醒月份"), 2}} << true
                                                << S("\"每年提醒\"所对应的\"每年月份和日期\"不能为空,请您重新输入") << S("每年提醒月份");
        // Validate accepts 每天, although dueToday_data never lists such an event.
        QTest::newRow("another repetition is stored") << QVariantMap{{S("提醒方式"), S("每天")}} << true << S("") << S("");
        QTest::newRow("weekly with Sunday") << QVariantMap{{S("提醒方式"), S("每周")}, {S("星期日"), true}} << true << S("") << S("");
    }
    void saveChecks()
    {
        QFETCH(QVariantMap, change);
        QFETCH(bool, adding);
        QFETCH(QString, message);
        QFETCH(QString, field);
        QVariantMap v = MemberEvents::NewEvent(f->dm, D("2024-01-01"));
        v[S("编号")] = S("X900");
        v[S("会员编号")] = S("M1");
        v[S("提醒方式")] = S("每月");
        v[S("每月提醒日期")] = 5;
        v[S("提醒状态")] = S("");
        for (auto it = change.begin(); it != change.end(); ++it) v[it.key()] = it.value();
        // Validate may change v: on success an empty 提醒状态 becomes 未联系, and after the empty-number
        // message 编号 is no longer blank.
        const MemberEvents::Check c = MemberEvents::Validate(f->dm, f->dm.db(), v, adding);
        QCOMPARE(c.message, message);
        QCOMPARE(c.field, field);
        if (message.isEmpty()) QCOMPARE(v.value(S("提醒状态")).toString(), S("未联系"));
        if (field == S("编号") && message == S("事件编号不能为空")) QVERIFY(!v.value(S("编号")).toString().trimmed().isEmpty());
    }

    // A new event's number comes from the numbering, 7 digits after the shop.
    void newEventNumber()
    {
        Fixture g;
        const QVariantMap v = MemberEvents::NewEvent(g.dm, D("2024-05-06"));
        // On a fresh fixture the first number is the shop number followed by 0000001.
        QCOMPARE(v.value(S("编号")).toString(), g.dm.ShopNo + S("0000001"));
        QCOMPARE(v.value(S("登记日期")).toDate(), D("2024-05-06"));
        QCOMPARE(v.value(S("提醒状态")).toString(), S("未联系"));
    }

    // An edit writes only the fields changed, and nothing when another
    // workstation changed one of them meanwhile.
    void editWritesChangesOnly()
    {
        // read is the snapshot the operator began from; the update at 725 stands for another
        // workstation changing the phone from 111 to 222.
        Fixture g;
        g.event("K1", "每月", {{S("每月提醒日期"), 5}, {S("联系电话"), S("111")}});
        const qint64 id = g.scalar(S("SELECT \"ID\" FROM \"会员事件提醒\" WHERE \"编号\"='K1'")).toLongLong();
        const QVariantMap read = MemberEvents::Read(g.dm.db(), id);
        // Another workstation changes the phone meanwhile.
        g.dm.db().exec(S("UPDATE \"会员事件提醒\" SET \"联系电话\"='222' WHERE \"ID\"=?"), {id});
        QVariantMap v = read;
        v[S("提醒状态")] = S("已联系");
        v[S("联系结果")] = S("已电话联系");
        // Only the state and the contact result differ from read, so the phone stays 222 and is
        // not written back as 111.
        MemberEvents::Store(g.dm.db(), v, false, id, read);
        QCOMPARE(g.scalar(S("SELECT \"提醒状态\" FROM \"会员事件提醒\" WHERE \"ID\"=?"), {id}).toString(), S("已联系"));
        QCOMPARE(g.scalar(S("SELECT \"联系电话\" FROM \"会员事件提醒\" WHERE \"ID\"=?"), {id}).toString(), S("222"));
        // Now the operator changes the phone that was changed elsewhere.
        v = read;
        v[S("联系电话")] = S("333");
        v[S("每月提醒日期")] = 6;
        // The phone now differs from both read and the stored 222, so Store throws ZvError and
        // writes nothing, not even the monthly day that also changed from 5 to 6.
        QVERIFY_THROWS_EXCEPTION(ZvError, MemberEvents::Store(g.dm.db(), v, false, id, read));
        QCOMPARE(g.scalar(S("SELECT \"每月提醒日期\" FROM \"会员事件提醒\" WHERE \"ID\"=?"), {id}).toInt(), 5);
        QCOMPARE(g.scalar(S("SELECT \"联系电话\" FROM \"会员事件提醒\" WHERE \"ID\"=?"), {id}).toString(), S("222"));
    }

    void memberLookup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Surrounding spaces are trimmed; a card number finds the member as well as the member
        // number does.
        QTest::newRow("by number") << S(" L1 ") << S("");
        QTest::newRow("by card") << S("CL1") << S("");
        QTest::newRow("expired accepted") << S("L4") << S("");
        QTest::newRow("unknown") << S("L9") << S("您输入的卡号或编号有误,请您重新输入");
        QTest::newRow("cancelled") << S("L2") << S("该会员处于注销状态，不能进行该操作");
        QTest::newRow("lost") << S("L3") << S("该会员处于挂失状态，不能进行该操作");
        // The quote is taken as part of the text, which matches no member, so only the
        // unknown-number message comes back.
        QTest::newRow("quote in text") << S("L1' OR '1'='1") << S("您输入的卡号或编号有误,请您重新输入");
    }
    void memberLookup()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture g;
        g.member("L1", {{S("联系电话"), S("5550")}});
        g.member("L2", {{S("状态"), S("已注销")}});
        g.member("L3", {{S("状态"), S("已挂失")}});
        g.member("L4", {{S("状态"), S("已到期")}});
        const MemberEvents::MemberLookup r = MemberEvents::LookUpMember(g.dm.db(), text);
        QCOMPARE(r.message, message);
        if (message.isEmpty()) {
            QVERIFY(r.member.value(S("会员编号")).toString().startsWith(S("L")));
            // An empty mailbox column comes back as empty text in the copied member.
            QCOMPARE(r.member.value(S("联系邮箱")).toString(), S(""));   // NULL copied as empty text
        }
        if (text.contains(S("L1")) && message.isEmpty()) QCOMPARE(r.member.value(S("联系电话")).toString(), S("5550"));
    }
};

// QTEST_MAIN provides main() and the Qt application object the tests run under.
QTEST_MAIN(TstMemberEvents)
#include "tst_memberevents.moc"
