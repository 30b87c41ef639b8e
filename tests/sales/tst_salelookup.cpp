/*
 * Tests SaleLookup: SelectMember picks a member by number or card and checks status, debt and
 * password; SelectNoCardMember gives the walk-in member; LookupGoods and PickGoods find goods from
 * typed text or a pick-list value and append a priced line; CategoryRate reads the category
 * discount table. fill() stocks each fresh fixture, through init, with members in each status and
 * goods whose names hold quotes and brackets. Most checks compare the result's message, its focus
 * field and the receipt's lines, and assert that a look-up writes nothing.
 */
#include "SaleFixture.h"

class TstSaleLookup : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;

    // Member arguments run number, card, name, type, balance, points, remainder, introducer,
    // status, password; goods ones run number, name, bar code, price, minimum price, cost, stock,
    // category, then flags whose last marks the goods cancelled, then pinyin initials.
    void fill()
    {
        f->addMemberType(QStringLiteral("金卡"), 100, 999, 90);
        f->addMember(QStringLiteral("000100001"), QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("金卡"),
                     QStringLiteral("500.00"), 120.6, 0.5, QStringLiteral("000100002"));
        // Type 银卡 has no 会员类型 row here, and the balance is negative, for the debt case.
        f->addMember(QStringLiteral("000100002"), QStringLiteral("C0002"), QStringLiteral("李四"), QStringLiteral("银卡"),
                     QStringLiteral("-20.00"), 3);
        f->addMember(QStringLiteral("000100003"), QStringLiteral("C0003"), QStringLiteral("王五"), QStringLiteral("金卡"),
                     QStringLiteral("0"), 0, 0, QString(), QStringLiteral("已注销"));
        f->addMember(QStringLiteral("000100004"), QStringLiteral("C0004"), QStringLiteral("赵六"), QStringLiteral("金卡"),
                     QStringLiteral("0"), 0, 0, QString(), QStringLiteral("已挂失"));
        f->addMember(QStringLiteral("000100005"), QStringLiteral("C0005"), QStringLiteral("钱七"), QStringLiteral("金卡"),
                     QStringLiteral("0"), 0, 0, QString(), QStringLiteral("已到期"));
        // A password of blanks, which SelectMember treats as none.
        f->addMember(QStringLiteral("000100006"), QStringLiteral("C0006"), QStringLiteral("孙八"), QStringLiteral("金卡"),
                     QStringLiteral("10"), 0, 0, QString(), QStringLiteral("生效中"), QStringLiteral("  "));
        f->addMember(QStringLiteral("000100007"), QStringLiteral("C0007"), QStringLiteral("周九"), QStringLiteral("金卡"),
                     QStringLiteral("10"), 0, 0, QString(), QStringLiteral("生效中"), QStringLiteral("8888"));

        f->addGoods(QStringLiteral("0001000001"), QStringLiteral("可口可乐 330ml"), QStringLiteral("6901234567892"),
                    QStringLiteral("3.00"), QStringLiteral("2.50"), QStringLiteral("1.80"), 50, QStringLiteral("饮料"), true, true,
                    false, QStringLiteral("KKKL"));
        f->addGoods(QStringLiteral("0001000002"), QStringLiteral("百事可乐 330ml"), QStringLiteral("6901234567908"),
                    QStringLiteral("2.80"), QStringLiteral("0"), QStringLiteral("1.70"), 50, QStringLiteral("饮料"), true, true,
                    false, QStringLiteral("BSKL"));
        f->addGoods(QStringLiteral("0001000003"), QStringLiteral("Kellogg's 玉米片"), QStringLiteral("6901234567915"),
                    QStringLiteral("25.00"), QStringLiteral("0"), QStringLiteral("15.00"), 10, QStringLiteral("食品"), true, true,
                    false, QStringLiteral("KMP"));
        // Stock -3 and price 0.50, for the case where a sale beyond the stock is still accepted.
        f->addGoods(QStringLiteral("0001000004"), QStringLiteral("[特价] 面包(全麦)"), QStringLiteral("6901234567922"),
                    QStringLiteral("0.50"), QStringLiteral("0"), QStringLiteral("0.20"), -3, QStringLiteral("食品"), true, true,
                    false, QStringLiteral("TJMB"));
        // Stock exactly 0, which LookupGoods refuses.
        f->addGoods(QStringLiteral("0001000005"), QStringLiteral("缺货饼干"), QStringLiteral("6901234567939"),
                    QStringLiteral("5.00"), QStringLiteral("0"), QStringLiteral("2.00"), 0, QStringLiteral("食品"));
        f->addGoods(QStringLiteral("0001000006"), QStringLiteral("注销酸奶"), QStringLiteral("6901234567946"),
                    QStringLiteral("5.00"), QStringLiteral("0"), QStringLiteral("2.00"), 10, QStringLiteral("食品"), true, true,
                    true);
        // Category 饮料 at 80 %, read by CategoryRate and by promotions by category.
        f->db().exec(QStringLiteral("INSERT INTO \"销售分类打折信息\" (\"类型名称\",\"打折率\") VALUES (?,?)"),
                     {QStringLiteral("饮料"), 80});
    }

private slots:
    void init()
    {
        f = std::make_unique<SaleFixture>();
        fill();
    }
    void cleanup() { f.reset(); }

    void selectMember_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("debtNotice");
        QTest::addColumn<double>("rate");
        // Shared by empty, blank, unknown and SQL-looking text.
        const QString unknown = QStringLiteral("您输入的卡号或编号有误,请您重新输入");
        QTest::newRow("by number") << "000100001" << "" << "000100001" << false << "" << 90.0;
        // Blanks around the card are trimmed before it is matched.
        QTest::newRow("by card, trimmed") << "  C0001 " << "" << "000100001" << false << "" << 90.0;
        QTest::newRow("empty box") << "" << unknown << "" << false << "" << 100.0;
        QTest::newRow("blank box") << "   " << unknown << "" << false << "" << 100.0;
        QTest::newRow("unknown") << "C9999" << unknown << "" << false << "" << 100.0;
        // Quote text is matched as plain text and finds no member.
        QTest::newRow("quote") << "' or 1=1 --" << unknown << "" << false << "" << 100.0;
        QTest::newRow("cancelled") << "C0003" << "该会员处于注销状态，不能进行销售" << "" << false << "" << 100.0;
        QTest::newRow("lost") << "C0004" << "该会员处于挂失状态，不能进行销售" << "" << false << "" << 100.0;
        QTest::newRow("expired") << "C0005" << "该会员卡已经过期了，不能进行销售" << "" << false << "" << 100.0;
        // Without a type row the rate is 100; the debt notice quotes the negative balance, yet the
        // member is still chosen.
        QTest::newRow("in debt, type without row") << "C0002" << "" << "000100002" << false
                                                   << "【注意】该会员卡内已欠款金额达：￥-20.00 元" << 100.0;
        QTest::newRow("blank password asks nothing") << "C0006" << "" << "000100006" << false << "" << 90.0;
        // A non-blank stored password sets passwordRequired; the member is still returned.
        QTest::newRow("password asked") << "C0007" << "" << "000100007" << true << "" << 90.0;
    }
    // On success focus moves to the goods field, otherwise it stays on the member field; refused
    // rows leave the member number empty and the rate at 100.
    void selectMember()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        SaleReceipt receipt;
        receipt.NewReceipt(QStringLiteral("0001"), QStringLiteral("001"));
        const SaleLookup::MemberResult r = SaleLookup::SelectMember(f->db(), receipt, text);
        QCOMPARE(r.message, message);
        QCOMPARE(r.focus, message.isEmpty() ? SaleField::Goods : SaleField::Member);
        QTEST(r.member.编号, "number");
        QTEST(r.passwordRequired, "password");
        QTEST(r.debtNotice, "debtNotice");
        QTEST(r.member.rate, "rate");
    }

    void selectedMemberItems()
    {
        SaleReceipt receipt;
        const auto r = SaleLookup::SelectMember(f->db(), receipt, QStringLiteral("C0001"));
        QVERIFY(r.ok());
        QCOMPARE(r.member.卡号, QStringLiteral("C0001"));
        QCOMPARE(r.member.姓名, QStringLiteral("张三"));
        QCOMPARE(r.member.性别, QStringLiteral("男"));
        QCOMPARE(r.member.办卡时间, QStringLiteral("20250601"));
        QCOMPARE(r.member.卡内金额.toString(), QStringLiteral("500.00"));
        // pointsText rounds 120.6 to 121, while 积分余数 keeps its stored 0.5.
        QCOMPARE(r.member.pointsText(), QStringLiteral("121"));
        QCOMPARE(r.member.积分余数, 0.5);
        QCOMPARE(r.member.介绍人编号, QStringLiteral("000100002"));
        QVERIFY(SaleLookup::MemberPasswordMatches(QStringLiteral("8888"), QStringLiteral("8888")));
        // MemberPasswordMatches compares exactly: a trailing blank makes the typed password fail.
        QVERIFY(!SaleLookup::MemberPasswordMatches(QStringLiteral("8888"), QStringLiteral("8888 ")));
    }

    // Once a receipt holds a line, both selectors refuse a member change with the same message.
    void memberSwitchRefusedWithLines()
    {
        SaleReceipt receipt;
        receipt.AppendLine(ListLine(LoadGoods(f->db(), QStringLiteral("0001000001")), QStringLiteral("1")));
        QCOMPARE(SaleLookup::SelectMember(f->db(), receipt, QStringLiteral("C0001")).message, SaleLookup::MemberSwitchRefusal());
        QCOMPARE(SaleLookup::SelectNoCardMember(f->db(), receipt).message, SaleLookup::MemberSwitchRefusal());
    }

    void noCardMember()
    {
        SaleReceipt receipt;
        // The fixture has a walk-in member and its 无卡会员 type; the type's rate becomes the walk-in
        // rate, here 95.
        f->db().exec(QStringLiteral("UPDATE \"会员类型\" SET \"折扣率\"=95 WHERE \"类型名称\"=?"), {QStringLiteral("无卡会员")});
        auto r = SaleLookup::SelectNoCardMember(f->db(), receipt);
        QVERIFY(r.ok());
        QCOMPARE(r.member.编号, QStringLiteral("000000000"));
        QCOMPARE(r.member.姓名, QStringLiteral("无卡会员"));
        QCOMPARE(r.member.rate, 95.0);
        QCOMPARE(r.member.卡内金额.toString(), QStringLiteral("0.00"));
        QVERIFY(r.member.性别.isEmpty());
        QVERIFY(r.member.办卡时间.isEmpty());

        // Without the member record and the type: the placeholder at rate 100.
        f->db().exec(QStringLiteral("DELETE FROM \"会员档案\" WHERE \"姓名\"=?"), {QStringLiteral("无卡会员")});
        f->db().exec(QStringLiteral("DELETE FROM \"会员类型\" WHERE \"类型名称\"=?"), {QStringLiteral("无卡会员")});
        // Still ok, so a sale can go on with neither the record nor the type.
        r = SaleLookup::SelectNoCardMember(f->db(), receipt);
        QVERIFY(r.ok());
        QCOMPARE(r.member.编号, QStringLiteral("000000000"));
        QCOMPARE(r.member.卡号, QStringLiteral("000000000"));
        QCOMPARE(r.member.类型, QStringLiteral("无卡会员"));
        QCOMPARE(r.member.pointsText(), QStringLiteral("0"));
        QCOMPARE(r.member.rate, 100.0);
    }

    void lookupGoods_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("promotion");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("name");
        const int added = int(SaleLookup::GoodsResult::Kind::Added), refused = int(SaleLookup::GoodsResult::Kind::Refused),
                  several = int(SaleLookup::GoodsResult::Kind::Several);
        const QString none = QStringLiteral("该商品并不存在或是该商品已经被注销不能再销售,请您重新输入");
        // The member is 张三 (金卡, 90 %), type discount on.
        QTest::newRow("bar code") << "6901234567892" << false << added << "" << "2.70" << "可口可乐 330ml";
        // 2.80 at 90 % is 2.52.
        QTest::newRow("goods number") << "0001000002" << false << added << "" << "2.52" << "百事可乐 330ml";
        // 3.00 at the category's 80 % is 2.40, under the 2.50 minimum, so the line is priced 2.50.
        QTest::newRow("promotion 80 % raised to the minimum") << "6901234567892" << true << added << "" << "2.50" << "可口可乐 330ml";
        // 2.80 x 80 % = 2.24: with 促销打折_会员打折方式 at 0 the member's 90 % is not applied on top.
        QTest::newRow("promotion by category") << "6901234567908" << true << added << "" << "2.24" << "百事可乐 330ml";
        // Text is matched inside names: "Kellogg's" with its quote finds the cereal, 25.00 x 90 %
        // = 22.50.
        QTest::newRow("apostrophe in the name") << "Kellogg's" << false << added << "" << "22.50" << "Kellogg's 玉米片";
        // Brackets are taken as text: 0.50 x 90 % = 0.45.
        QTest::newRow("brackets in the name") << "[特价] 面包(全麦)" << false << added << "" << "0.45" << "[特价] 面包(全麦)";
        // Pinyin initials match whatever their case.
        QTest::newRow("pinyin initials") << "kmp" << false << added << "" << "22.50" << "Kellogg's 玉米片";
        // Two names hold the text, so no line is added and the result offers a choice list.
        QTest::newRow("several matches") << "可乐" << false << several << "" << "" << "";
        QTest::newRow("injection finds nothing") << "' or 1=1 --" << false << refused << none << "" << "";
        // A lone quote finds the one name that contains a quote.
        QTest::newRow("a lone quote finds only names holding one") << "'" << false << added << "" << "22.50" << "Kellogg's 玉米片";
        QTest::newRow("unknown") << "9999999999999" << false << refused << none << "" << "";
        // Cancelled goods get their own message rather than the not-found one.
        QTest::newRow("cancelled goods say so") << "6901234567946" << false << refused << "该商品已经被注销，不能再被销售" << "" << "";
        // Stock exactly 0 is refused, while a negative stock is accepted, as
        // lookupNeedsMemberAndQuantity shows.
        QTest::newRow("stock 0") << "6901234567939" << false << refused << "该商品的库存数量为0，不能再销售" << "" << "";
    }
    void lookupGoods()
    {
        QFETCH(QString, text);
        QFETCH(bool, promotion);
        QFETCH(int, kind);
        QFETCH(QString, message);
        f->dm.Param.会员是否享受按会员类型打折优惠 = true;
        f->dm.Param.当前是否促销 = promotion;
        f->dm.Param.促销打折方式 = 1;          // by category: 饮料 80 %
        f->dm.Param.促销打折_会员打折方式 = 0;
        SaleReceipt receipt;
        receipt.member = SaleLookup::SelectMember(f->db(), receipt, QStringLiteral("C0001")).member;
        // Taken before the look-up, so the comparison after it proves nothing was written.
        const QStringList before = f->snapshot();
        const auto r = SaleLookup::LookupGoods(f->dm, receipt, text, SaleLookup::GoodsEntry());
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.message, message);
        QCOMPARE(f->snapshot(), before);   // a look-up writes nothing
        if (kind == int(SaleLookup::GoodsResult::Kind::Added)) {
            QCOMPARE(receipt.lines.size(), 1);
            QTEST(receipt.lines[0].单价.toString(), "price");
            QTEST(receipt.lines[0].商品名称, "name");
            // Adding the line updates the receipt total at once.
            QCOMPARE(receipt.totalAmount, receipt.lines[0].合计金额);
        } else {
            QVERIFY(!receipt.hasLines());
        }
        if (kind == int(SaleLookup::GoodsResult::Kind::Several)) {
            // The selection list's statement finds both colas, by number.
            QSqlQuery q = f->db().exec(r.choices.sql, r.choices.params);
            QStringList numbers;
            while (q.next()) numbers << q.value(QStringLiteral("编号")).toString();
            QCOMPARE(numbers, (QStringList{QStringLiteral("0001000001"), QStringLiteral("0001000002")}));
        }
    }

    // A missing member is reported first, then a blank quantity, each with its own message and
    // focus.
    void lookupNeedsMemberAndQuantity()
    {
        SaleReceipt receipt;
        SaleLookup::GoodsEntry e;
        auto r = SaleLookup::LookupGoods(f->dm, receipt, QStringLiteral("6901234567892"), e);
        QCOMPARE(r.message, QStringLiteral("请输入会员信息再进行商品销售"));
        QCOMPARE(r.focus, SaleField::Member);
        receipt.member = SaleLookup::SelectNoCardMember(f->db(), receipt).member;
        e.quantity = QStringLiteral(" ");
        r = SaleLookup::LookupGoods(f->dm, receipt, QStringLiteral("6901234567892"), e);
        QCOMPARE(r.message, QStringLiteral("销售数量不能为空,请您重新输入"));
        QCOMPARE(r.focus, SaleField::Quantity);
        e.quantity = QStringLiteral("10");
        // A quantity above the stock and a negative stock are accepted.
        r = SaleLookup::LookupGoods(f->dm, receipt, QStringLiteral("6901234567922"), e);
        QCOMPARE(int(r.kind), int(SaleLookup::GoodsResult::Kind::Added));
        // At the walk-in rate of 100, 10 x 0.50 = 5.00, although the stock is -3.
        QCOMPARE(receipt.lines[0].合计金额.toString(), QStringLiteral("5.00"));
    }

    // With specifiedPrice or specifiedRate the look-up adds no line: it sets pending and waits for
    // RepriceLastLine or RerateLastLine to add it.
    void specifiedPriceAndRateWait()
    {
        SaleReceipt receipt;
        receipt.member = SaleLookup::SelectNoCardMember(f->db(), receipt).member;
        SaleLookup::GoodsEntry e;
        e.specifiedPrice = true;
        auto r = SaleLookup::LookupGoods(f->dm, receipt, QStringLiteral("6901234567915"), e);
        QCOMPARE(int(r.kind), int(SaleLookup::GoodsResult::Kind::AwaitPrice));
        // priceText carries the goods' list price.
        QCOMPARE(r.priceText, QStringLiteral("25.00"));
        QVERIFY(receipt.pending);
        QVERIFY(!receipt.hasLines());
        QVERIFY(receipt.RepriceLastLine(QStringLiteral("20"), QStringLiteral("2")).ok());
        // Repriced at 20 for quantity 2: 40.00, and the rate is derived as 20 / 25.00 = 80.
        QCOMPARE(receipt.lines[0].合计金额.toString(), QStringLiteral("40.00"));
        QCOMPARE(receipt.lines[0].打折率, 80.0);

        e.specifiedPrice = false;
        e.specifiedRate = true;
        // The last argument gives the rate to show: 0 yields "100", 85 yields "85".
        r = SaleLookup::LookupGoods(f->dm, receipt, QStringLiteral("6901234567915"), e, QStringLiteral("0"));
        QCOMPARE(int(r.kind), int(SaleLookup::GoodsResult::Kind::AwaitRate));
        QCOMPARE(r.rateText, QStringLiteral("100"));
        r = SaleLookup::LookupGoods(f->dm, receipt, QStringLiteral("6901234567915"), e, QStringLiteral("85"));
        QCOMPARE(r.rateText, QStringLiteral("85"));
        QVERIFY(receipt.RerateLastLine(QStringLiteral("85"), QStringLiteral("1")).ok());
        QCOMPARE(receipt.lines.size(), 2);
        // 25.00 at 85 % = 21.25 as a second line; the total is 40.00 + 21.25 = 61.25.
        QCOMPARE(receipt.lines[1].单价.toString(), QStringLiteral("21.25"));
        QCOMPARE(receipt.totalAmount.toString(), QStringLiteral("61.25"));
    }

    void giftFromTheGoodsBox()
    {
        SaleReceipt receipt;
        receipt.member = SaleLookup::SelectNoCardMember(f->db(), receipt).member;
        SaleLookup::GoodsEntry e;
        e.gift = true;
        e.quantity = QStringLiteral("2");
        const auto r = SaleLookup::LookupGoods(f->dm, receipt, QStringLiteral("6901234567915"), e);
        QCOMPARE(int(r.kind), int(SaleLookup::GoodsResult::Kind::Added));
        const SaleLine &l = receipt.lines[0];
        QVERIFY(l.是否赠送);
        // A gift of 2 at 25.00 costs nothing, puts the whole 50.00 into 折让金额, and its profit is
        // minus the cost, 2 x 15.00.
        QCOMPARE(l.合计金额.toString(), QStringLiteral("0.00"));
        QCOMPARE(l.折让金额.toString(), QStringLiteral("50.00"));
        QCOMPARE(l.利润.toString(), QStringLiteral("-30.00"));
    }

    void pickGoods()
    {
        SaleReceipt receipt;
        receipt.member = SaleLookup::SelectNoCardMember(f->db(), receipt).member;
        SaleLookup::GoodsEntry e;
        // "<NONE>" is refused with an empty message and adds nothing.
        auto r = SaleLookup::PickGoods(f->dm, receipt, QStringLiteral("<NONE>"), e);
        QCOMPARE(int(r.kind), int(SaleLookup::GoodsResult::Kind::Refused));
        QVERIFY(r.message.isEmpty());
        QVERIFY(!receipt.hasLines());
        // The goods is found by the number before the bar of a "number|name" pick-list value.
        r = SaleLookup::PickGoods(f->dm, receipt, QStringLiteral("0001000002|百事可乐 330ml"), e);
        QCOMPARE(int(r.kind), int(SaleLookup::GoodsResult::Kind::Added));
        QCOMPARE(receipt.lines[0].商品编号, QStringLiteral("0001000002"));
        // A bare number works as well; cancelled goods are refused without touching the line
        // already added.
        r = SaleLookup::PickGoods(f->dm, receipt, QStringLiteral("0001000006"), e);
        QCOMPARE(r.message, QStringLiteral("该商品已经被注销，不能再被销售"));
        QCOMPARE(receipt.lines.size(), 1);
    }

    void categoryRateFromTheTable()
    {
        // A rate row gives its rate, no row gives nullopt, and a row with a NULL rate gives 100.
        QCOMPARE(SaleLookup::CategoryRate(f->db(), QStringLiteral("饮料")), std::optional<double>(80.0));
        QVERIFY(!SaleLookup::CategoryRate(f->db(), QStringLiteral("食品")));
        f->db().exec(QStringLiteral("INSERT INTO \"销售分类打折信息\" (\"类型名称\",\"打折率\") VALUES (?,NULL)"),
                     {QStringLiteral("食品")});
        QCOMPARE(SaleLookup::CategoryRate(f->db(), QStringLiteral("食品")), std::optional<double>(100.0));
    }
};

QTEST_GUILESS_MAIN(TstSaleLookup)
#include "tst_salelookup.moc"
