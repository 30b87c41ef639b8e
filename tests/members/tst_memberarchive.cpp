// The member archive's rules on both engines: numbering, the save checks,
// the introducer bonus and loop check, the identity cascade as one unit,
// passwords, the picker look-up, levels and the three name tables.
#include "db/PasswordHash.h"
#include "db/ZvError.h"
#include "login/LoginFixture.h"
#include "members/MemberArchive.h"
#include "members/MemberLookupTable.h"
#include "members/MemberTypes.h"

#include <QSqlQuery>
#include <QTest>
#include <tuple>

using namespace members;

namespace {

// A name holding an apostrophe, double quotes, square brackets and parentheses, used wherever a
// value passes through SQL text or LIKE patterns. Its "老王" and "'Brien" parts are the fragments
// the picker test looks for.
const QString kOdd = QStringLiteral("O'Brien \"老王\" [VIP] (甲)");

// Each test builds its own Fixture. It logs in as administrator, sets shop 0001 and adds three
// types with point bands 0–99, 100–499 and 500–100000 and discounts 100, 95 and 90. The level
// tests depend on these bands.
struct Fixture : DmFixture {
    Fixture()
    {
        loginAdmin();
        dm.ShopNo = QStringLiteral("0001");
        // Structured bindings over a braced list of tuples; the type name is converted from UTF-8
        // at insertion.
        for (const auto &[n, lo, hi, d] : {std::tuple{"普通会员", 0, 99, 100}, std::tuple{"银卡会员", 100, 499, 95}, std::tuple{"金卡会员", 500, 100000, 90}})
            dm.db().exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") "
                                        "VALUES (?,?,?,?)"),
                         {QString::fromUtf8(n), lo, hi, d});
    }

    // Builds a record from NewMember's defaults without saving it. With an introducer, the
    // introducer's card and name are copied from the stored row, or left empty when no member has
    // that number.
    MemberRecord member(const QString &no, const QString &card, const QString &name, const QString &introducer = {})
    {
        MemberRecord m = NewMember(dm);
        m.编号 = no;
        m.卡号 = card;
        m.姓名 = name;
        m.类型 = QStringLiteral("普通会员");
        if (!introducer.isEmpty()) {
            const auto r = FindMemberByNo(dm.db(), introducer);
            m.介绍人编号 = introducer;
            m.介绍人卡号 = r ? r->卡号 : QString();
            m.介绍人姓名 = r ? r->姓名 : QString();
        }
        return m;
    }

    // Saves as a new member (no original). A refusal ends the whole run with qFatal, because every
    // later check assumes these rows exist.
    MemberRecord add(const QString &no, const QString &card, const QString &name, const QString &introducer = {})
    {
        MemberRecord m = member(no, card, name, introducer);
        const CheckResult r = SaveMember(dm, m, nullptr);
        if (!r.ok()) qFatal("add failed: %s", qPrintable(r.message));
        return m;
    }

    double points(const QString &no)
    {
        return scalar(QStringLiteral("SELECT \"积分\" FROM \"会员档案\" WHERE \"编号\"=?"), {no}).toDouble();
    }
    qint64 count(const QString &sql, const QVariantList &p = {}) { return scalar(sql, p).toLongLong(); }
};

} // namespace

class TstMemberArchive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void numbering_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<bool>("prefix");
        QTest::addColumn<QString>("expected");
        // Numbers are the shop number 0001 followed by a five-digit sequence. After 000100007
        // comes 000100008, and a number of shop 0002 does not move the sequence.
        QTest::newRow("first with shop prefix") << QStringList{} << true << "000100001";
        QTest::newRow("after own shop's numbers") << QStringList{"000100001", "000100007"} << true << "000100008";
        QTest::newRow("other shop's numbers do not count") << QStringList{"000200050"} << true << "000100001";
        // Without the prefix, the plain sequence continues: "00003" is followed by "00004".
        QTest::newRow("no prefix after an empty number") << QStringList{"00003"} << false << "00004";
    }
    void numbering()
    {
        QFETCH(QStringList, existing);
        QFETCH(bool, prefix);
        QFETCH(QString, expected);
        Fixture f;
        int i = 0;
        // Each existing number is stored with an empty card and its own name, 会员1, 会员2 and so on.
        for (const QString &no : existing) f.add(no, QString(), QStringLiteral("会员%1").arg(++i));
        QCOMPARE(NextMemberNo(f.dm, prefix), expected);
        // NewMember proposes the same prefixed number that NextMemberNo gives.
        if (prefix) QCOMPARE(NewMember(f.dm).编号, expected);
    }

    void newMemberDefaults()
    {
        Fixture f;
        const MemberRecord m = NewMember(f.dm);
        QCOMPARE(m.状态, QStringLiteral("生效中"));
        QCOMPARE(m.店号, QStringLiteral("0001"));
        QCOMPARE(m.登记日期, QDate::currentDate());
        QCOMPARE(m.操作员, TestDb::adminName());
        QVERIFY(m.是否根据积分自动升级);
        QVERIFY(!m.是否有期限限制);
        QVERIFY(m.卡号.isEmpty() && m.介绍人编号.isEmpty());
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        // The field each refusal names, so the dialog can put focus there. 0 is the value expected
        // when the save succeeds.
        const int num = int(MemberField::Number), card = int(MemberField::CardNo);
        // The fixture below holds A1/C-A1, B1/C-B1 and E1 with an empty card. "two empty cards"
        // shows a second empty card is accepted, and "own card on edit" shows that B1 keeping its
        // own card is not a clash.
        QTest::newRow("empty number") << "" << "" << "普通会员" << false << false
                                      << "会员编号不能为空，系统将自己为你重新分配一个，你也可以自己修改" << num;
        QTest::newRow("empty type") << "N1" << "" << "" << false << false << "会员类型不能为空，请您重新输入"
                                    << int(MemberField::Type);
        QTest::newRow("limit without date") << "N1" << "" << "普通会员" << true << false
                                            << "会员卡到期日期不能为空，请您重新输入" << int(MemberField::Expiry);
        QTest::newRow("number taken") << "A1" << "" << "普通会员" << false << false << "该会员编号已经存在，请输入新的编号" << num;
        QTest::newRow("card taken") << "N1" << "C-A1" << "普通会员" << false << false << "该会员卡号已经存在，请输入新的卡号" << card;
        QTest::newRow("card taken on edit") << "B1" << "C-A1" << "普通会员" << false << true
                                            << "该会员卡号已经存在，请输入新的卡号" << card;
        QTest::newRow("number taken on edit") << "A1" << "C-B1" << "普通会员" << false << true
                                              << "该会员编号已经存在，请输入新的编号" << num;
        QTest::newRow("two empty cards") << "N1" << "" << "普通会员" << false << false << "" << 0;
        QTest::newRow("own card on edit") << "B1" << "C-B1" << "普通会员" << false << true << "" << 0;
        QTest::newRow("quotes and brackets") << "N'1]" << "C\"[1]" << "普通会员" << false << false << "" << 0;
    }
    void saveChecks()
    {
        QFETCH(QString, no);
        QFETCH(QString, card);
        QFETCH(QString, type);
        QFETCH(bool, limited);
        QFETCH(bool, editing);
        QFETCH(QString, message);
        QFETCH(int, field);
        Fixture f;
        f.add(QStringLiteral("A1"), QStringLiteral("C-A1"), QStringLiteral("甲"));
        MemberRecord b = f.add(QStringLiteral("B1"), QStringLiteral("C-B1"), QStringLiteral("乙"));
        f.add(QStringLiteral("E1"), QString(), QStringLiteral("丙"));
        const qint64 before = f.count(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\""));
        // Edit rows start from the stored B1. New rows start from a fresh record named kOdd.
        MemberRecord m = editing ? b : f.member(no, card, kOdd);
        m.编号 = no;
        m.卡号 = card;
        m.类型 = type;
        m.是否有期限限制 = limited;
        // The original is passed only when editing; nullptr means an insert.
        const CheckResult r = SaveMember(f.dm, m, editing ? &b : nullptr);
        QCOMPARE(r.message, message);
        QCOMPARE(int(r.field), field);
        const qint64 after = f.count(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\""));
        // The row count grows by one only for an accepted new member; an accepted edit leaves it
        // unchanged.
        QCOMPARE(after, before + (message.isEmpty() && !editing ? 1 : 0));
        if (message.isEmpty()) {
            // The insert fills m.id, which the stored row is read back by.
            const auto stored = LoadMember(f.dm.db(), m.id);
            QVERIFY(stored);
            QCOMPARE(stored->编号, no);
            QCOMPARE(stored->卡号, card);
            if (!editing) QCOMPARE(stored->姓名, kOdd);
        }
    }

    void proposedNumberTakenMeanwhile()
    {
        Fixture f;
        // The proposed number is 000100001. Another row then takes it before this record is saved.
        MemberRecord m = f.member(NextMemberNo(f.dm), QString(), QStringLiteral("甲"));
        // Another workstation stores the same number first.
        f.add(m.编号, QString(), QStringLiteral("乙"));
        MemberSaveExtras x;
        x.proposedNumber = true;
        // With proposedNumber set, the clash is not refused: the next free number is assigned and
        // written back into m.
        QVERIFY(SaveMember(f.dm, m, nullptr, x).ok());
        QCOMPARE(m.编号, QStringLiteral("000100002"));
        // A typed number is refused instead.
        MemberRecord typed = f.member(QStringLiteral("000100002"), QString(), QStringLiteral("丙"));
        // The same clash with a number the operator typed is refused with the duplicate-number
        // message.
        QCOMPARE(SaveMember(f.dm, typed, nullptr).message, QStringLiteral("该会员编号已经存在，请输入新的编号"));
    }

    void databaseRefusesDuplicateCard()
    {
        Fixture f;
        f.add(QStringLiteral("A1"), QStringLiteral("C1"), QStringLiteral("甲"));
        bool refused = false;
        try {
            // A duplicate card inserted directly must reach the code as a ZvError of kind
            // Duplicate, on both engines.
            f.dm.db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\") VALUES ('X9','C1')"));
        } catch (const ZvError &e) {
            refused = e.kind() == ZvError::Kind::Duplicate;
        }
        QVERIFY(refused);
        // Empty card numbers may repeat.
        f.dm.db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\") VALUES ('X8','')"));
        f.dm.db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\") VALUES ('X7','')"));
    }

    void introducerBonus_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("bonus");
        QTest::addColumn<QString>("card");
        QTest::addColumn<double>("expected");
        QTest::newRow("on") << true << 12.5 << "NEW" << 12.5;
        QTest::newRow("off") << false << 12.5 << "NEW" << 0.0;
        // "C-R" is the introducer's own card, so the new member's save is refused as a card clash
        // and no bonus is given.
        QTest::newRow("save refused: no bonus") << true << 12.5 << "C-R" << 0.0;
    }
    void introducerBonus()
    {
        QFETCH(bool, on);
        QFETCH(double, bonus);
        QFETCH(QString, card);
        QFETCH(double, expected);
        Fixture f;
        f.dm.Param.是否每推荐会员一名一次性奖励积分 = on;
        f.dm.Param.每推荐会员一名一次性奖励积分 = bonus;
        f.add(QStringLiteral("R1"), QStringLiteral("C-R"), kOdd);
        const int logsBefore = int(f.logLines().size());
        MemberRecord m = f.member(QStringLiteral("N1"), card, QStringLiteral("新人"), QStringLiteral("R1"));
        const bool stored = SaveMember(f.dm, m, nullptr).ok();
        QCOMPARE(f.points(QStringLiteral("R1")), expected);
        // A successful save writes exactly one log line; a refused one writes none.
        QCOMPARE(int(f.logLines().size()), logsBefore + (stored ? 1 : 0));
        if (!stored) return;
        QVERIFY(f.logLines().last().startsWith(QStringLiteral("添加新的[会员信息],编号：N1卡号：NEW;姓名：新人")));
        // Editing the member later gives nothing more.
        MemberRecord edited = m;
        edited.备注 = QStringLiteral("改");
        // An edit passes the original, so it is not treated as a new introduction and adds no
        // points.
        QVERIFY(SaveMember(f.dm, edited, &m).ok());
        QCOMPARE(f.points(QStringLiteral("R1")), expected);
    }

    void bonusUndoneWhenInsertFails()
    {
        // A failure of the insert itself (a column too long for the server,
        // a broken connection) leaves the introducer's points as they were.
        Fixture f;
        f.dm.Param.是否每推荐会员一名一次性奖励积分 = true;
        f.dm.Param.每推荐会员一名一次性奖励积分 = 5;
        f.add(QStringLiteral("R1"), QString(), QStringLiteral("介绍人"));
        // Each engine gets a trigger that aborts any update of the points column, so the bonus
        // step fails after the member insert. The checks below expect that insert to be undone
        // with it.
        if (f.dm.db().engine() == Engine::SQLite)
            f.dm.db().exec(QStringLiteral("CREATE TRIGGER zz_refuse AFTER UPDATE OF \"积分\" ON \"会员档案\" "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        else {
            f.dm.db().exec(QStringLiteral("CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                                          "LANGUAGE plpgsql"));
            f.dm.db().exec(QStringLiteral("CREATE TRIGGER zz_refuse AFTER UPDATE OF \"积分\" ON \"会员档案\" "
                                          "FOR EACH ROW EXECUTE FUNCTION zz_refuse()"));
        }
        MemberRecord m = f.member(QStringLiteral("N1"), QString(), QStringLiteral("新人"), QStringLiteral("R1"));
        // This failure escapes SaveMember as an exception, not as a CheckResult.
        QVERIFY_THROWS_EXCEPTION(ZvError, SaveMember(f.dm, m, nullptr));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\" WHERE \"编号\"='N1'")), 0);
        QCOMPARE(f.points(QStringLiteral("R1")), 0.0);
    }

    void introducerLoop_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("introducer");
        QTest::addColumn<bool>("loops");
        // Chain: C introduced by B, B introduced by A.
        QTest::newRow("A names C: A->C->B->A") << "A" << "C" << true;
        QTest::newRow("A names B: mutual") << "A" << "B" << true;
        // Naming oneself as introducer counts as a loop.
        QTest::newRow("own number") << "B" << "B" << true;
        QTest::newRow("C names A: no loop") << "C" << "A" << false;
        QTest::newRow("D names C: no loop") << "D" << "C" << false;
        // A number that matches no member is not a loop.
        QTest::newRow("unknown introducer") << "A" << "ZZ" << false;
    }
    void introducerLoop()
    {
        QFETCH(QString, member);
        QFETCH(QString, introducer);
        QFETCH(bool, loops);
        Fixture f;
        f.add(QStringLiteral("A"), QString(), QStringLiteral("甲"));
        f.add(QStringLiteral("B"), QString(), QStringLiteral("乙"), QStringLiteral("A"));
        f.add(QStringLiteral("C"), QString(), QStringLiteral("丙"), QStringLiteral("B"));
        f.add(QStringLiteral("D"), QString(), QStringLiteral("丁"));
        // The loop check is called with the member's number, an empty second argument and the
        // introducer.
        QCOMPARE(IntroducerLoops(f.dm.db(), member, QString(), introducer), loops);
        const auto orig = FindMemberByNo(f.dm.db(), member);
        MemberRecord m = *orig;
        m.介绍人编号 = introducer;
        // A looping introducer refuses the save with LoopMessage and leaves the stored introducer
        // as it was.
        const CheckResult r = SaveMember(f.dm, m, &*orig);
        QCOMPARE(r.message, loops ? LoopMessage() : QString());
        QCOMPARE(FindMemberByNo(f.dm.db(), member)->介绍人编号, loops ? orig->介绍人编号 : introducer);
    }

    void cascade_data()
    {
        QTest::addColumn<QString>("newNo");
        QTest::addColumn<QString>("newCard");
        QTest::addColumn<QString>("newName");
        QTest::newRow("number") << "0009" << "C1" << "甲";
        QTest::newRow("card") << "0001" << "C9" << "甲";
        QTest::newRow("name with quotes") << "0001" << "C1" << kOdd;
        QTest::newRow("all three") << "0009'" << "[C9]" << kOdd;
    }
    void cascade()
    {
        QFETCH(QString, newNo);
        QFETCH(QString, newCard);
        QFETCH(QString, newName);
        Fixture f;
        Database &db = f.dm.db();
        MemberRecord a = f.add(QStringLiteral("0001"), QStringLiteral("C1"), QStringLiteral("甲"));
        f.add(QStringLiteral("0002"), QString(), QStringLiteral("乙"), QStringLiteral("0001"));
        // Rows of the member and of a namesake with another number.
        for (const char *t : {"销售单", "会员充值", "会员换卡信息"}) {
            db.exec(QStringLiteral("INSERT INTO \"%1\" (\"会员编号\",\"会员卡号\",\"会员姓名\") VALUES ('0001','C1','甲')").arg(QString::fromUtf8(t)));
            db.exec(QStringLiteral("INSERT INTO \"%1\" (\"会员编号\",\"会员卡号\",\"会员姓名\") VALUES ('0003','C3','甲')").arg(QString::fromUtf8(t)));
        }
        MemberRecord m = a;
        m.编号 = newNo;
        m.卡号 = newCard;
        m.姓名 = newName;
        // The edit passes the original, which starts the cascade of number, card and name into the
        // copies.
        QVERIFY(SaveMember(f.dm, m, &a).ok());
        for (const char *t : {"销售单", "会员充值", "会员换卡信息"}) {
            const QString table = QString::fromUtf8(t);
            QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"会员编号\"=? AND \"会员卡号\"=? AND \"会员姓名\"=?").arg(table),
                             {newNo, newCard, newName}),
                     1);
            QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"会员编号\"='0003' AND \"会员卡号\"='C3'").arg(table)), 1);
        }
        const auto b = FindMemberByNo(db, QStringLiteral("0002"));
        // The introducer fields of member 0002 follow all three new values.
        QCOMPARE(b->介绍人编号, newNo);
        QCOMPARE(b->介绍人卡号, newCard);
        QCOMPARE(b->介绍人姓名, newName);
    }

    void cascadeIsOneUnit()
    {
        Fixture f;
        Database &db = f.dm.db();
        MemberRecord a = f.add(QStringLiteral("0001"), QStringLiteral("C1"), QStringLiteral("甲"));
        f.add(QStringLiteral("0002"), QString(), QStringLiteral("乙"), QStringLiteral("0001"));
        db.exec(QStringLiteral("INSERT INTO \"销售单\" (\"会员编号\",\"会员卡号\",\"会员姓名\") VALUES ('0001','C1','甲')"));
        // A table that refuses the new number.
        db.exec(QStringLiteral("CREATE TABLE \"zz_refuse\" (\"会员编号\" varchar(20) CHECK (\"会员编号\" <> '0009'), "
                               "\"会员卡号\" varchar(20), \"会员姓名\" varchar(20))"));
        db.invalidateCatalogue();
        db.exec(QStringLiteral("INSERT INTO \"zz_refuse\" VALUES ('0001','C1','甲')"));
        const int logs = int(f.logLines().size());
        MemberRecord m = a;
        m.编号 = QStringLiteral("0009");
        m.姓名 = QStringLiteral("新名");
        // The failure escapes as an exception. The checks below show that nothing was kept: the
        // name, the number, the sales row, the introducer link and the log.
        QVERIFY_THROWS_EXCEPTION(ZvError, SaveMember(f.dm, m, &a));
        QCOMPARE(FindMemberByNo(db, QStringLiteral("0001"))->姓名, QStringLiteral("甲"));
        QVERIFY(!FindMemberByNo(db, QStringLiteral("0009")));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"销售单\" WHERE \"会员编号\"='0001'")), 1);
        QCOMPARE(FindMemberByNo(db, QStringLiteral("0002"))->介绍人编号, QStringLiteral("0001"));
        QCOMPARE(int(f.logLines().size()), logs);
    }

    void newMemberNeverCascades()
    {
        Fixture f;
        // A sales row with number 0005 exists before member 0005 is added. Adding a member must
        // not rename it.
        f.dm.db().exec(QStringLiteral("INSERT INTO \"销售单\" (\"会员编号\",\"会员卡号\",\"会员姓名\") VALUES ('0005','','某')"));
        f.add(QStringLiteral("0005"), QStringLiteral("C5"), QStringLiteral("别人"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"销售单\" WHERE \"会员姓名\"='某'")), 1);
    }

    void passwords_data()
    {
        QTest::addColumn<QString>("stored");   // "hash:x" stores the hash of x
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("hash, right") << "hash:pa'ss[1]" << "pa'ss[1]" << true;
        QTest::newRow("hash, wrong") << "hash:pa'ss[1]" << "pass" << false;
        QTest::newRow("none, empty typed") << "" << "" << true;
        QTest::newRow("none, typed") << "" << "x" << false;
        QTest::newRow("legacy clear, right") << "1234" << "1234" << true;
        QTest::newRow("legacy clear, wrong") << "1234" << "123" << false;
    }
    void passwords()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Fixture f;
        f.add(QStringLiteral("P1"), QString(), QStringLiteral("甲"));
        // Rows marked "hash:" store the hash of the text after the 5-character prefix. Other rows
        // store the text as it is, including an empty string.
        const QString value = stored.startsWith(QLatin1String("hash:")) ? zv::HashPassword(stored.mid(5)) : stored;
        f.dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"密码\"=? WHERE \"编号\"='P1'"), {value});
        QCOMPARE(CheckMemberPassword(f.dm.db(), QStringLiteral("P1"), typed), accepted);
        const QString after = f.scalar(QStringLiteral("SELECT \"密码\" FROM \"会员档案\" WHERE \"编号\"='P1'")).toString();
        if (!stored.isEmpty() && accepted) QVERIFY(zv::IsPasswordHash(after));   // legacy text replaced by its hash
        // An unknown member number is refused whatever is typed.
        QVERIFY(!CheckMemberPassword(f.dm.db(), QStringLiteral("NOBODY"), typed));
    }

    void passwordStoredHashedBySave()
    {
        Fixture f;
        MemberRecord m = f.member(QStringLiteral("P2"), QString(), QStringLiteral("乙"));
        MemberSaveExtras x;
        x.password = QStringLiteral("secret");
        // The password is passed through the extras, not the record.
        QVERIFY(SaveMember(f.dm, m, nullptr, x).ok());
        const QString stored = f.scalar(QStringLiteral("SELECT \"密码\" FROM \"会员档案\" WHERE \"编号\"='P2'")).toString();
        QVERIFY(zv::IsPasswordHash(stored));
        QVERIFY(!stored.contains(QLatin1String("secret")));
        QVERIFY(CheckMemberPassword(f.dm.db(), QStringLiteral("P2"), QStringLiteral("secret")));
        // No log line may contain the clear password.
        for (const QString &line : f.logLines()) QVERIFY(!line.contains(QLatin1String("secret")));
        // The list columns leave out the password and the photo.
        QVERIFY(!ListColumns().contains(QStringLiteral("密码")) && !ListColumns().contains(QStringLiteral("IMAGE")));
    }

    void picker_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<bool>("introducersOnly");
        QTest::addColumn<QStringList>("numbers");
        // The database already holds member 000000000. It appears in the full list but not under
        // the introducer condition.
        QTest::newRow("all") << "" << false << QStringList{"000000000", "M001", "M002", "M003", "M004"};
        QTest::newRow("number fragment") << "002" << false << QStringList{"M002"};
        QTest::newRow("card fragment") << "88" << false << QStringList{"M003"};
        QTest::newRow("name fragment") << "老王" << false << QStringList{"M001"};
        QTest::newRow("quote and bracket") << "'Brien \"老王\" [V" << false << QStringList{"M001"};
        // "%" and "_" match only literally, so they find M004's name and nothing else.
        QTest::newRow("percent is literal") << "%" << false << QStringList{"M004"};
        QTest::newRow("underscore is literal") << "_" << false << QStringList{"M004"};
        // ASCII letters match regardless of case, so "o'brien" finds "O'Brien".
        QTest::newRow("ascii case") << "o'brien" << false << QStringList{"M001"};
        QTest::newRow("introducer condition") << "" << true << QStringList{"M001", "M002", "M003", "M004"};
    }
    void picker()
    {
        QFETCH(QString, fragment);
        QFETCH(bool, introducersOnly);
        QFETCH(QStringList, numbers);
        Fixture f;
        f.add(QStringLiteral("M001"), QStringLiteral("C1"), kOdd);
        f.add(QStringLiteral("M002"), QStringLiteral("C2"), QStringLiteral("张三"));
        f.add(QStringLiteral("M003"), QStringLiteral("C88"), QStringLiteral("李四"));
        f.add(QStringLiteral("M004"), QStringLiteral("C4"), QStringLiteral("百分%下划_"));
        const RowSet rs = PickerRows(f.dm.db(), introducersOnly ? IntroducerCondition() : SqlFragment(), fragment);
        QStringList got;
        for (int i = 0; i < rs.rows.size(); ++i) got << rs.value(i, QStringLiteral("编号")).toString();
        QCOMPARE(got, numbers);
        QVERIFY(rs.indexOf(QStringLiteral("IMAGE")) < 0 && rs.indexOf(QStringLiteral("密码")) < 0);
        // A fourth argument of 2 limits the result to two rows.
        QCOMPARE(PickerRows(f.dm.db(), {}, QString(), 2).rows.size(), 2);
    }

    void derivedStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("limited");
        // 999 stands for a missing expiry date; other values are days added to the fixed day used
        // below.
        QTest::addColumn<int>("expiryOffset");   // days from today; 999: no date
        QTest::addColumn<QString>("expected");
        QTest::newRow("yesterday") << "生效中" << true << -1 << "已到期";
        // A card whose expiry is today is still active; only a date before today makes it expired.
        QTest::newRow("today still active") << "生效中" << true << 0 << "生效中";
        QTest::newRow("moved on") << "已到期" << true << 5 << "生效中";
        QTest::newRow("limit off") << "已到期" << false << -5 << "生效中";
        QTest::newRow("no date") << "已到期" << true << 999 << "生效中";
        // A lost or cancelled state is never replaced by the derived one.
        QTest::newRow("lost stays") << "已挂失" << true << -1 << "已挂失";
        QTest::newRow("cancelled stays") << "已注销" << false << 0 << "已注销";
    }
    void derivedStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, limited);
        QFETCH(int, expiryOffset);
        QFETCH(QString, expected);
        const QDate today(2026, 3, 1);
        QCOMPARE(DerivedStatus(status, limited, expiryOffset == 999 ? QDate() : today.addDays(expiryOffset), today), expected);
    }

    void levelRefresh_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("auto_");
        QTest::addColumn<QString>("expected");
        QTest::newRow("band 0-99") << 50.0 << true << "普通会员";
        // Both band ends are inclusive: 499 is still silver, and 500 is already gold.
        QTest::newRow("upper bound inclusive") << 499.0 << true << "银卡会员";
        QTest::newRow("lower bound inclusive") << 500.0 << true << "金卡会员";
        // Negative points are clamped to 0, which falls in the ordinary band, and the check below
        // sees points of at least 0.
        QTest::newRow("negative clamped to 0") << -20.0 << true << "普通会员";
        // Points above every band leave the type as it was, like a member without automatic
        // upgrade.
        QTest::newRow("in no band keeps type") << 200000.0 << true << "银卡会员";
        QTest::newRow("no auto upgrade") << 600.0 << false << "银卡会员";
    }
    void levelRefresh()
    {
        QFETCH(double, points);
        QFETCH(bool, auto_);
        QFETCH(QString, expected);
        Fixture f;
        MemberRecord m = f.member(QStringLiteral("L1"), QString(), kOdd);
        m.类型 = QStringLiteral("银卡会员");
        m.是否根据积分自动升级 = auto_;
        QVERIFY(SaveMember(f.dm, m, nullptr).ok());
        // Points are set directly, so only RefreshMemberLevels can change the type.
        f.dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=? WHERE \"编号\"='L1'"), {points});
        f.dm.RefreshMemberLevels();
        const auto r = FindMemberByNo(f.dm.db(), QStringLiteral("L1"));
        QCOMPARE(r->类型, expected);
        QVERIFY(r->积分 >= 0);
        // The reserved member 000000000 keeps the type "无卡会员" after a refresh.
        QCOMPARE(FindMemberByNo(f.dm.db(), QStringLiteral("000000000"))->类型, QStringLiteral("无卡会员"));
    }

    void levelChecks_data()
    {
        QTest::addColumn<QStringList>("fields");   // name, lower, upper, discount
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << QStringList{"", "0", "1", "100"} << "类型名称不能为空";
        QTest::newRow("empty lower") << QStringList{"x", "", "1", "100"} << "积分区间(下限)不能为空";
        // A blank upper bound counts as empty.
        QTest::newRow("empty upper") << QStringList{"x", "0", " ", "100"} << "积分区间(上限)不能为空";
        QTest::newRow("empty discount") << QStringList{"x", "0", "1", ""} << "折扣率不能为空";
        QTest::newRow("upper below lower") << QStringList{"x", "100", "50", "100"} << "积分区间(上限)不能小于积分区间(下限)，请您重新输入";
        QTest::newRow("discount over 100") << QStringList{"x", "0", "1", "101"} << "折扣率不能大于100%或是小于零，请您重新输入";
        QTest::newRow("discount below 0") << QStringList{"x", "0", "1", "-1"} << "折扣率不能大于100%或是小于零，请您重新输入";
        // Bounds must be whole numbers; "1.5" is refused.
        QTest::newRow("not a number") << QStringList{"x", "1.5", "2", "90"} << "积分区间(下限)必须是整数，请您重新输入";
        // Equal bounds and a discount of 0 are both accepted.
        QTest::newRow("fine") << QStringList{"x", "100", "100", "0"} << "";
    }
    void levelChecks()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        MemberType t;
        QCOMPARE(CheckMemberType(fields[0], fields[1], fields[2], fields[3], &t).message, message);
        // On success the parsed lower bound is written into t.
        if (message.isEmpty()) QCOMPARE(t.lower, fields[1].toInt());
    }

    void levelSaveRenameDelete()
    {
        Fixture f;
        Database &db = f.dm.db();
        // With the three fixture bands this gives 100000.
        QCOMPARE(NextLowerBound(db), 100000);
        MemberRecord m = f.add(QStringLiteral("T1"), QString(), QStringLiteral("甲"));
        m.类型 = QStringLiteral("银卡会员");
        const auto orig = FindMemberByNo(db, QStringLiteral("T1"));
        QVERIFY(SaveMember(f.dm, m, &*orig).ok());
        QVector<MemberType> types = ListMemberTypes(db);
        MemberType silver;
        for (const auto &t : types) if (t.name == QStringLiteral("银卡会员")) silver = t;
        MemberType renamed = silver;
        renamed.name = kOdd;
        // Renaming a type carries the new name to the members of that type, and the log line
        // quotes the band and discount.
        SaveMemberType(f.dm, renamed, &silver);
        QCOMPARE(FindMemberByNo(db, QStringLiteral("T1"))->类型, kOdd);
        QVERIFY(f.logLines().last().startsWith(QStringLiteral("修改[积分兑打折率]信息,，积分下限：100；积分上限：499；打折率：95")));
        // The reserved type keeps its name and stays.
        MemberType noCard;
        for (const auto &t : ListMemberTypes(db)) if (t.name == NoCardType()) noCard = t;
        MemberType changed = noCard;
        changed.name = QStringLiteral("散客");
        changed.discount = 98;
        // The reserved no-card type is passed a new name and discount, but its name stays in the
        // list.
        SaveMemberType(f.dm, changed, &noCard);
        QVERIFY(MemberTypeNames(db).contains(NoCardType()));
        QCOMPARE(MemberTypeDeleteRefusal(noCard), QStringLiteral("无卡会员的类型不能被删除"));
        // Deleting the reserved type is a no-op; deleting an ordinary type removes it and logs its
        // lower bound.
        DeleteMemberType(f.dm, noCard);
        QVERIFY(MemberTypeNames(db).contains(NoCardType()));
        DeleteMemberType(f.dm, renamed);
        QVERIFY(!MemberTypeNames(db).contains(kOdd));
        QVERIFY(f.logLines().last().startsWith(QStringLiteral("删除该[会员类型]，积分区间(下限)：100")));
    }

    void lookups_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("units") << 0;
        QTest::newRow("departments") << 1;
        QTest::newRow("documents") << 2;
    }
    void lookups()
    {
        QFETCH(int, kind);
        const LookupKind &k = kind == 0 ? UnitKind() : kind == 1 ? DepartmentKind() : DocumentKind();
        Fixture f;
        Database &db = f.dm.db();
        MemberLookupTable table(k);
        // A name of spaces only counts as empty.
        QCOMPARE(table.check(db, QStringLiteral("  "), true), k.emptyMessage);
        // Id 0 and no original mean a new entry. The returned id is used for the edits below.
        const qint64 id = table.save(f.dm, {0, kOdd}, nullptr);
        QCOMPARE(f.logLines().last(), QStringLiteral("添加新的[") + k.classification + QStringLiteral("],类型名称：") + kOdd);
        // With true, an existing name is refused as a duplicate; with false, the same name is not
        // refused.
        QCOMPARE(table.check(db, kOdd, true), k.duplicateMessage);
        QCOMPARE(table.check(db, kOdd, false), QString());
        // K1 uses the entry's name and K2 another one. The rename below must change K1 and leave
        // K2 as it is.
        db.exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",%1) VALUES ('K1',?)").arg(Dialect::quoteIdent(k.column)), {kOdd});
        db.exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",%1) VALUES ('K2','别的')").arg(Dialect::quoteIdent(k.column)));
        const LookupEntry old{id, kOdd};
        table.save(f.dm, {id, QStringLiteral("新名")}, &old);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\" WHERE %1='新名'").arg(Dialect::quoteIdent(k.column))), 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\" WHERE %1='别的'").arg(Dialect::quoteIdent(k.column))), 1);
        QCOMPARE(table.names(db), QStringList{QStringLiteral("新名")});
        table.remove(f.dm, {id, QStringLiteral("新名")});
        QVERIFY(table.names(db).isEmpty());
        QCOMPARE(f.logLines().last(), QStringLiteral("删除[") + k.classification + QStringLiteral("]，类型名称：新名"));
    }

    void deleteMember()
    {
        Fixture f;
        MemberRecord m = f.add(QStringLiteral("D1"), QString(), kOdd);
        // The no-card member may not be deleted; an ordinary member has no refusal.
        QCOMPARE(DeleteRefusal(QStringLiteral("无卡会员")), QStringLiteral("无卡会员是用于处理零散顾客，信息不能被删除"));
        QVERIFY(DeleteRefusal(QStringLiteral("普通会员")).isEmpty());
        DeleteMember(f.dm, m.id);
        QVERIFY(!LoadMember(f.dm.db(), m.id));
        QCOMPARE(f.logLines().last(), QStringLiteral("删除[会员信息],编号：D1;姓名：") + kOdd);
    }

    // Workstation B opens member M1 in its dialog; before B saves, a till
    // takes a card payment with points, a recharge is posted and the card is
    // reported lost, all on another connection. B's save writes only what B
    // changed: balance, points, counters, totals and status stay as posted.
    void postingMeanwhileKept_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("phone") << "联系手机";
        QTest::newRow("name (carried to copies)") << "姓名";
        QTest::newRow("remark and birthday") << "备注";
        QTest::newRow("nothing") << "";
    }
    void postingMeanwhileKept()
    {
        QFETCH(QString, edit);
        Fixture f;
        MemberRecord m = f.member(QStringLiteral("M1"), QStringLiteral("C-1"), QStringLiteral("张三"));
        // A deposit of 20.00 is set at creation and must survive the later save.
        m.办卡押金 = Money::fromString(QStringLiteral("20"));
        QVERIFY(SaveMember(f.dm, m, nullptr).ok());
        // Starting values: balance 100.00, points 50, remainder 0.25, one recharge totalling
        // 100.00.
        f.dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=?,\"积分\"=?,\"积分余数\"=?,\"充值次数\"=?,"
                                      "\"充值总额\"=? WHERE \"ID\"=?"),
                       {QStringLiteral("100.00"), 50, 0.25, 1, QStringLiteral("100.00"), m.id});
        // A sales row carrying the member's name, to show that a name change reaches the copies.
        f.dm.db().exec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\",\"会员编号\",\"会员卡号\",\"会员姓名\") VALUES (?,?,?,?)"),
                       {QStringLiteral("NO.1"), QStringLiteral("M1"), QStringLiteral("C-1"), QStringLiteral("张三")});
        // read is what B's dialog loaded. Everything the other connection commits afterwards is
        // newer than it.
        const MemberRecord read = *LoadMember(f.dm.db(), m.id);
        auto other = f.db.openAnother();
        {
            Transaction tx(*other);
            // Card payment of 30.00 with 5 points; a recharge of 50.00; a loss report.
            other->exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=\"卡内金额\"-?,\"积分\"=\"积分\"+?,"
                                       "\"积分余数\"=?,\"购买数量\"=\"购买数量\"+?,\"购买总额\"=\"购买总额\"+? WHERE \"ID\"=?"),
                        {QStringLiteral("30.00"), 5, 0.5, 2, QStringLiteral("30.00"), m.id});
            other->exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=\"卡内金额\"+?,\"充值次数\"=\"充值次数\"+1,"
                                       "\"充值总额\"=\"充值总额\"+? WHERE \"ID\"=?"),
                        {QStringLiteral("50.00"), QStringLiteral("50.00"), m.id});
            other->exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"ID\"=?"), {QStringLiteral("已挂失"), m.id});
            tx.commit();
        }
        MemberRecord b = read;
        if (edit == QStringLiteral("联系手机")) b.联系手机 = QStringLiteral("13900000000");
        if (edit == QStringLiteral("姓名")) b.姓名 = QStringLiteral("张三丰");
        if (edit == QStringLiteral("备注")) {
            b.备注 = QStringLiteral("老顾客");
            b.出生日期 = QDate(1990, 2, 15);
        }
        const CheckResult r = SaveMember(f.dm, b, &read);
        QVERIFY2(r.ok(), qPrintable(r.message));
        const MemberRecord now = *LoadMember(f.dm.db(), m.id);
        QCOMPARE(now.卡内金额.toString(), QStringLiteral("120.00"));   // 100 - 30 + 50
        // The points are 50 + 5 = 55. The remainder is the 0.5 the payment set, not B's 0.25.
        QCOMPARE(now.积分, 55.0);
        QCOMPARE(now.积分余数, 0.5);
        QCOMPARE(now.购买数量, 2.0);
        QCOMPARE(now.购买总额.toString(), QStringLiteral("30.00"));
        // The recharge count is 1 + 1 = 2, and the total is 100.00 + 50.00 = 150.00.
        QCOMPARE(now.充值次数, 2);
        QCOMPARE(now.充值总额.toString(), QStringLiteral("150.00"));
        QCOMPARE(now.办卡押金.toString(), QStringLiteral("20.00"));
        QCOMPARE(now.状态, QStringLiteral("已挂失"));
        QCOMPARE(now.联系手机, b.联系手机);
        QCOMPARE(now.姓名, b.姓名);
        QCOMPARE(now.备注, b.备注);
        QCOMPARE(now.出生日期, b.出生日期);
        // The sales row carries B's name: the new name in the name row, and the unchanged 张三
        // otherwise.
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"会员姓名\" FROM \"销售单\"")).toString(), b.姓名);
    }

    // B and another workstation A edit the same member: a field both changed,
    // or the state B's dialog derived while A reported the card lost, is
    // refused to B with nothing stored; different fields are both kept.
    void editMeetsAnotherWorkstation_data()
    {
        QTest::addColumn<QString>("aEdit");
        QTest::addColumn<QString>("bEdit");
        QTest::addColumn<QString>("message");
        const QString changed = QStringLiteral("该会员信息已被修改,请重新读取");
        QTest::newRow("both phone") << "联系手机" << "联系手机" << changed;
        QTest::newRow("A phone, B address") << "联系手机" << "住址" << "";
        QTest::newRow("A loss report, B expiry makes it expired") << "状态" << "到期日期" << changed;
        QTest::newRow("A loss report, B phone") << "状态" << "联系手机" << "";
        QTest::newRow("both name") << "姓名" << "姓名" << changed;
        QTest::newRow("A deletes") << "删除" << "联系手机" << "该会员已经被删除";
    }
    void editMeetsAnotherWorkstation()
    {
        QFETCH(QString, aEdit);
        QFETCH(QString, bEdit);
        QFETCH(QString, message);
        Fixture f;
        const MemberRecord m = f.add(QStringLiteral("M1"), QStringLiteral("C-1"), QStringLiteral("张三"));
        const MemberRecord read = *LoadMember(f.dm.db(), m.id);
        auto other = f.db.openAnother();
        // A writes and B types different values for the same field: "联系手机A" and "联系手机B". The state
        // field is the exception: A sets it to "已挂失".
        const auto sideValue = [](const QString &field, const QString &side) {
            if (field == QStringLiteral("状态")) return QStringLiteral("已挂失");
            return field + side;
        };
        // A's change is made on another connection after B read the row, so B's save meets it.
        if (aEdit == QStringLiteral("删除"))
            other->exec(QStringLiteral("DELETE FROM \"会员档案\" WHERE \"ID\"=?"), {m.id});
        else
            other->exec(QStringLiteral("UPDATE \"会员档案\" SET %1=? WHERE \"ID\"=?").arg(Dialect::quoteIdent(aEdit)),
                        {sideValue(aEdit, QStringLiteral("A")), m.id});
        MemberRecord b = read;
        if (bEdit == QStringLiteral("联系手机")) b.联系手机 = sideValue(bEdit, QStringLiteral("B"));
        if (bEdit == QStringLiteral("住址")) b.住址 = sideValue(bEdit, QStringLiteral("B"));
        if (bEdit == QStringLiteral("姓名")) b.姓名 = sideValue(bEdit, QStringLiteral("B"));
        // B's expiry is yesterday, so the state B derives is "已到期". That conflicts with A's "已挂失"
        // in the state field, even though B never typed a state.
        if (bEdit == QStringLiteral("到期日期")) {
            b.是否有期限限制 = true;
            b.到期日期 = QDate::currentDate().addDays(-1);
            b.状态 = DerivedStatus(b.状态, true, b.到期日期, QDate::currentDate());
            QCOMPARE(b.状态, StatusExpired());
        }
        const int logBefore = int(f.logLines().size());
        const CheckResult r = SaveMember(f.dm, b, &read);
        QCOMPARE(r.message, message);
        // changedMeanwhile is set only for the changed-meanwhile refusal, and gone only when A
        // deleted the row.
        QCOMPARE(r.changedMeanwhile, message == QStringLiteral("该会员信息已被修改,请重新读取"));
        QCOMPARE(r.gone, aEdit == QStringLiteral("删除"));
        // One log line on success and none on any refusal.
        QCOMPARE(int(f.logLines().size()), logBefore + (message.isEmpty() ? 1 : 0));
        if (r.gone) return;
        const MemberRecord now = *LoadMember(f.dm.db(), m.id);
        // A's change is always there.
        const auto field = [&](const MemberRecord &x, const QString &col) {
            if (col == QStringLiteral("联系手机")) return x.联系手机;
            if (col == QStringLiteral("住址")) return x.住址;
            if (col == QStringLiteral("姓名")) return x.姓名;
            if (col == QStringLiteral("状态")) return x.状态;
            // Any other column is compared as the expiry date in ISO form.
            return x.到期日期.toString(Qt::ISODate);
        };
        QCOMPARE(field(now, aEdit), sideValue(aEdit, QStringLiteral("A")));
        if (message.isEmpty()) QCOMPARE(field(now, bEdit), field(b, bEdit));
        else QCOMPARE(now.是否有期限限制, read.是否有期限限制);   // nothing of B's
    }

    // The member area's lookup editors and the level window against another
    // workstation: a rename meets a rename, a deletion.
    void lookupEditsMeetAnotherWorkstation_data()
    {
        QTest::addColumn<int>("kind");         // 0..2 lookup tables, 3 levels
        QTest::addColumn<bool>("deleted");
        // Eight rows: each of the three lookup tables and the level table, once renamed and once
        // deleted by A.
        for (int k = 0; k < 4; ++k)
            for (bool d : {false, true})
                QTest::addRow("%s %s", k == 3 ? "levels" : k == 0 ? "units" : k == 1 ? "departments" : "documents",
                              d ? "deleted" : "renamed")
                    << k << d;
    }
    void lookupEditsMeetAnotherWorkstation()
    {
        QFETCH(int, kind);
        QFETCH(bool, deleted);
        Fixture f;
        Database &db = f.dm.db();
        auto other = f.db.openAnother();
        QString refusal;
        QString table, name;
        if (kind == 3) {
            MemberType silver;
            for (const auto &t : ListMemberTypes(db)) if (t.name == QStringLiteral("银卡会员")) silver = t;
            table = QStringLiteral("会员类型");
            if (deleted) other->exec(QStringLiteral("DELETE FROM \"会员类型\" WHERE \"ID\"=?"), {silver.id});
            else other->exec(QStringLiteral("UPDATE \"会员类型\" SET \"类型名称\"='A名' WHERE \"ID\"=?"), {silver.id});
            MemberType b = silver;
            b.name = QStringLiteral("B名");
            // The save returns 0 and sets the refusal text instead of writing.
            QCOMPARE(SaveMemberType(f.dm, b, &silver, &refusal), qint64(0));
        } else {
            const LookupKind &k = kind == 0 ? UnitKind() : kind == 1 ? DepartmentKind() : DocumentKind();
            MemberLookupTable t(k);
            const qint64 id = t.save(f.dm, {0, QStringLiteral("原名")}, nullptr);
            table = k.table;
            if (deleted) other->exec(QStringLiteral("DELETE FROM %1 WHERE \"ID\"=?").arg(Dialect::quoteIdent(k.table)), {id});
            else other->exec(QStringLiteral("UPDATE %1 SET \"类型名称\"='A名' WHERE \"ID\"=?").arg(Dialect::quoteIdent(k.table)), {id});
            const LookupEntry read{id, QStringLiteral("原名")};
            QCOMPARE(t.save(f.dm, {id, QStringLiteral("B名")}, &read, &refusal), qint64(0));
        }
        QCOMPARE(refusal, deleted ? QStringLiteral("该记录已经被删除，不能保存") : QStringLiteral("该记录已被其它工作站修改,请重新读取"));
        // B's name is never stored; A's rename is kept unless A deleted the row.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"类型名称\"='B名'").arg(Dialect::quoteIdent(table))), 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"类型名称\"='A名'").arg(Dialect::quoteIdent(table))),
                 deleted ? 0 : 1);
    }

    // Texts the columns cannot hold, and characters no column takes, are
    // refused before anything is written, naming the field.
    void textsFitTheirColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Limits count characters, not bytes: 100 characters fit the name, and 101 are refused
        // naming the field and its limit.
        QTest::newRow("name 101") << "姓名" << QString(101, QChar(u'张')) << "[姓名]最多只能输入100个字符,请您重新输入";
        QTest::newRow("name 100") << "姓名" << QString(100, QChar(u'张')) << "";
        QTest::newRow("phone 51") << "联系手机" << QString(51, QChar(u'1')) << "[联系手机]最多只能输入50个字符,请您重新输入";
        QTest::newRow("address 10000") << "住址" << QString(10000, QChar(u'路')) << "[住址]最多只能输入200个字符,请您重新输入";
        // An embedded NUL character in the card number is refused.
        QTest::newRow("card with NUL") << "卡号" << QStringLiteral("C") + QChar(0) + QStringLiteral("1")
                                       << "[卡号]含有不能保存的字符,请您重新输入";
        // A lone low surrogate (0xDC00) with no high surrogate before it is refused.
        QTest::newRow("remark lone surrogate") << "备注" << QStringLiteral("好") + QChar(0xDC00) << "[备注]含有不能保存的字符,请您重新输入";
        // The remark takes 5000 characters, so no small limit applies to it.
        QTest::newRow("remark long") << "备注" << QString(5000, QChar(u'注')) << "";
    }
    void textsFitTheirColumns()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        MemberRecord m = f.member(QStringLiteral("T1"), QString(), QStringLiteral("甲"));
        if (column == QStringLiteral("姓名")) m.姓名 = text;
        if (column == QStringLiteral("联系手机")) m.联系手机 = text;
        if (column == QStringLiteral("住址")) m.住址 = text;
        if (column == QStringLiteral("卡号")) m.卡号 = text;
        if (column == QStringLiteral("备注")) m.备注 = text;
        const CheckResult r = SaveMember(f.dm, m, nullptr);
        QCOMPARE(r.message, message);
        // The refusal names the column it is about.
        if (!message.isEmpty()) QCOMPARE(r.column, column);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\" WHERE \"编号\"='T1'")), message.isEmpty() ? 1 : 0);
        if (message.isEmpty()) QCOMPARE(f.scalar(QStringLiteral("SELECT %1 FROM \"会员档案\" WHERE \"编号\"='T1'")
                                                     .arg(Dialect::quoteIdent(column))).toString(), text);
    }

    void photoBytesOnlyOnRequest()
    {
        Fixture f;
        MemberRecord m = f.member(QStringLiteral("F1"), QString(), QStringLiteral("甲"));
        MemberSaveExtras x;
        x.photoChanged = true;
        // The 8-byte PNG signature plus "-bytes", 14 bytes given with an explicit length.
        x.photoBytes = QByteArray("\x89PNG\r\n\x1a\n-bytes", 14);
        m.照片 = QStringLiteral("/tmp/a.png");
        QVERIFY(SaveMember(f.dm, m, nullptr, x).ok());
        QCOMPARE(LoadPhotoBytes(f.dm.db(), m.id), x.photoBytes);
        // A save without a new photo keeps the bytes.
        MemberRecord e = m;
        e.备注 = QStringLiteral("x");
        // photoChanged is not set here, so the stored bytes stay as they were.
        QVERIFY(SaveMember(f.dm, e, &m).ok());
        QCOMPARE(LoadPhotoBytes(f.dm.db(), m.id), x.photoBytes);
        MemberSaveExtras clear;
        clear.photoChanged = true;
        const MemberRecord stored = e;   // the row as the dialog reads it now
        e.照片.clear();
        // photoChanged with an empty photo path clears the stored bytes.
        QVERIFY(SaveMember(f.dm, e, &stored, clear).ok());
        QVERIFY(LoadPhotoBytes(f.dm.db(), m.id).isEmpty());
    }
};

// QTEST_GUILESS_MAIN uses a QCoreApplication, since these tests open no windows.
QTEST_GUILESS_MAIN(TstMemberArchive)
#include "tst_memberarchive.moc"
