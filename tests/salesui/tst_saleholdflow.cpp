// Holding and recalling a receipt through Ctrl+U and Ctrl+G's flows: the
// questions, the picker "销售挂单信息" driven by keys, yesterday's holds left
// out and voided, and a hold another till took first.
#include "SaleUiFixture.h"

#include "sales/ui/SaleFlows.h"
#include "sales/ui/TfrmSaleUp.h"

#include <QPushButton>
#include <QTableWidget>

namespace {
// Member number used by addMember in init. G1 and G2 are the goods codes added there with barcodes
// 6901 and 6902, which the lookups below use.
const QString A = QStringLiteral("000100001");
const QString G1 = QStringLiteral("0001000001"), G2 = QStringLiteral("0001000002");
// Exact question texts. texts("question") returns the questions asked, in order.
const QString kHoldQuestion = QStringLiteral("您是否确定要把该单子挂起(Y/N)");
const QString kRecallQuestion = QStringLiteral("当前正处于销售状态，是不是清除当前单子并从挂单中提取信息(Y/N)");

// Cells with no item read as empty strings, so a row always yields one entry per column.
QStringList rowTexts(QTableWidget *g, int row)
{
    QStringList r;
    for (int c = 0; c < g->columnCount(); ++c) r << (g->item(row, c) ? g->item(row, c)->text() : QString());
    return r;
}

// Flattens a receipt into comparable strings. The first is a header with member number, name,
// total quantity and total amount. Then comes one string per line with code, name, price,
// quantity, total, rate text and a gift mark. The receipt number is not included, so tests compare
// it separately where it matters.
QStringList describe(const SaleReceipt &r)
{
    QStringList out{r.member.编号 + QLatin1Char('|') + r.member.姓名 + QLatin1Char('|') + r.totalQuantityText() + QLatin1Char('|')
                    + r.totalAmount.toString()};
    for (const SaleLine &l : r.lines)
        out << QStringList{l.商品编号, l.商品名称, l.单价.toString(), l.数量, l.合计金额.toString(), l.rateText(),
                           l.是否赠送 ? QStringLiteral("赠") : QString()}
                   .join(QLatin1Char('|'));
    return out;
}
} // namespace

class TstSaleHoldFlow : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleUiFixture> f;

    // Builds a two-line receipt: `quantity` colas and one crisps, for the member (the walk-in
    // member when empty). entry.gift is set only after the cola is added, so only the crisps can
    // be a gift. Any setup failure aborts the run through qFatal. For member A at the type rate
    // 90, three colas come to 3 × 9.00 = 27.00 and a gift crisps adds nothing: 4 items for 27.00.
    SaleReceipt receiptOf(const QString &member, const QString &quantity, bool gift = false)
    {
        SaleReceipt r;
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        const auto m = member.isEmpty() ? SaleLookup::SelectNoCardMember(f->db(), r) : SaleLookup::SelectMember(f->db(), r, member);
        if (!m.ok()) qFatal("member: %s", qPrintable(m.message));
        r.member = m.member;
        SaleLookup::GoodsEntry entry;
        entry.quantity = quantity;
        if (SaleLookup::LookupGoods(f->dm, r, QStringLiteral("6901"), entry).kind != SaleLookup::GoodsResult::Kind::Added)
            qFatal("cola not added");
        entry.quantity = QStringLiteral("1");
        entry.gift = gift;
        if (SaleLookup::LookupGoods(f->dm, r, QStringLiteral("6902"), entry).kind != SaleLookup::GoodsResult::Kind::Added)
            qFatal("crisps not added");
        return r;
    }

    // A receipt with no lines for the walk-in member, standing for the new receipt a caller
    // starts.
    SaleReceipt emptyReceipt()
    {
        SaleReceipt r;
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        r.member = SaleLookup::SelectNoCardMember(f->db(), r).member;
        return r;
    }

    // Reads the hold's 是否失效 flag by its number.
    bool voided(const QString &number)
    {
        return Database::toBool(f->value(QStringLiteral("SELECT \"是否失效\" FROM \"销售挂单\" WHERE \"单号\"=?"), {number}));
    }

private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // Each test gets a new fixture. Member-type discounts are switched on so member A's lines are
    // priced at the type's rate 90.
    void init()
    {
        f = std::make_unique<SaleUiFixture>();
        f->addMemberType(QStringLiteral("金卡"), 0, 999, 90);
        f->dm.Param.会员是否享受按会员类型打折优惠 = true;
        f->addMember(A, QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("金卡"), QStringLiteral("300.50"), 20);
        f->addGoods(G1, QStringLiteral("可口可乐"), QStringLiteral("6901"), QStringLiteral("10.00"), QStringLiteral("0"),
                    QStringLiteral("6.00"));
        f->addGoods(G2, QStringLiteral("薯片"), QStringLiteral("6902"), QStringLiteral("3.50"), QStringLiteral("0"),
                    QStringLiteral("2.00"));
    }
    // Dropping the fixture keeps database rows and captured messages from reaching the next test.
    void cleanup() { f.reset(); }

    void holdAndRecallRoundTrip()
    {
        SaleReceipt r = receiptOf(A, QStringLiteral("3"), true);
        const QStringList held = describe(r);
        // With no answer queued the hold goes ahead: the question is asked once and one hold row
        // is written.
        QVERIFY(SaleFlows::HoldReceipt(nullptr, f->context(), r));
        QCOMPARE(f->messages.texts(QStringLiteral("question")), QStringList{kHoldQuestion});
        QCOMPARE(f->count(QStringLiteral("销售挂单")), 1LL);
        const QString number = f->value(QStringLiteral("SELECT \"单号\" FROM \"销售挂单\"")).toString();
        // Only the prefix of the number is checked.
        QVERIFY(number.startsWith(QStringLiteral("NO.0001001")));

        // The caller starts a new receipt; with no lines nothing is asked.
        SaleReceipt next = emptyReceipt();
        // Cleared so the check after the recall proves that the recall itself asked nothing.
        f->messages.clear();
        bool seen = false;
        // The handler runs when the picker opens and answers it with keys; seen proves it opened.
        Answer<TfrmSaleUp>([&](TfrmSaleUp *d) {
            seen = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("销售挂单信息"));
            QTableWidget *holds = d->holdGrid();
            QCOMPARE(holds->rowCount(), 1);
            QStringList headers;
            for (int c = 0; c < holds->columnCount(); ++c) headers << holds->horizontalHeaderItem(c)->text();
            QCOMPARE(headers, TfrmSaleUp::HoldColumns());
            const QStringList row = rowTexts(holds, 0);
            QCOMPARE(row[0], number);
            QCOMPARE(row[2], QStringLiteral("管理员"));
            // Columns 3 to 6 carry the member's number, card, name and type.
            QCOMPARE(row.mid(3, 4), (QStringList{A, QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("金卡")}));
            QCOMPARE(row[9], QStringLiteral("300.50"));
            QCOMPARE(row[10], QStringLiteral("20"));
            QCOMPARE(row[11], QStringLiteral("90"));
            // The held totals: 3 colas at 9.00 and one gift crisps give 4 items for 27.00.
            QCOMPARE(row[12], QStringLiteral("4"));
            QCOMPARE(row[13], QStringLiteral("27.00"));
            QTableWidget *lines = d->lineGrid();
            QCOMPARE(lines->rowCount(), 2);
            QCOMPARE(lines->columnCount(), 13);
            // The cola line: 9.00 is the 10.00 list price at rate 90 and 27.00 is three of them.
            // Beside them are the list price 10.00 and the list total 30.00.
            QCOMPARE(rowTexts(lines, 0), (QStringList{G1, QStringLiteral("6901"), QString(), QStringLiteral("可口可乐"),
                                                      QStringLiteral("食品"), QStringLiteral("9.00"), QStringLiteral("3"),
                                                      QStringLiteral("27.00"), QStringLiteral("10.00"), QStringLiteral("30.00"),
                                                      QStringLiteral("90"), QStringLiteral("3.00"), QStringLiteral("0.00")}));
            // The gift crisps line is priced 0.00.
            QCOMPARE(rowTexts(lines, 1)[5], QStringLiteral("0.00"));
            QVERIFY(d->okButton()->isEnabled());
            SaveShot(d, QStringLiteral("TfrmSaleUp"));
            // Enter on the hold grid chooses the current row and closes the picker.
            QTest::keyClick(holds, Qt::Key_Return);
        });
        QVERIFY(SaleFlows::RecallReceipt(nullptr, f->context(), next));
        QVERIFY(seen);
        QVERIFY(f->messages.entries.isEmpty());
        // The recalled receipt reproduces the held one line for line, and the hold is voided so it
        // cannot be recalled again.
        QCOMPARE(describe(next), held);
        QVERIFY(voided(number));
    }

    void holdAnsweredNo()
    {
        SaleReceipt r = receiptOf(A, QStringLiteral("2"));
        const QStringList before = describe(r);
        // The queued false answers the hold question no, so nothing is written and the receipt
        // keeps its lines.
        f->messages.answers.enqueue(false);
        QVERIFY(!SaleFlows::HoldReceipt(nullptr, f->context(), r));
        QCOMPARE(f->messages.texts(QStringLiteral("question")), QStringList{kHoldQuestion});
        QCOMPARE(f->count(QStringLiteral("销售挂单")), 0LL);
        QCOMPARE(describe(r), before);
    }

    void emptyReceiptIsNotHeld()
    {
        SaleReceipt r = emptyReceipt();
        // A receipt without lines is refused before any question.
        QVERIFY(!SaleFlows::HoldReceipt(nullptr, f->context(), r));
        QVERIFY(f->messages.entries.isEmpty());
        QCOMPARE(f->count(QStringLiteral("销售挂单")), 0LL);
    }

    void yesterdaysHoldIsNotOffered()
    {
        // Held with a timestamp one day back, so it counts as yesterday's hold.
        const QString old = SaleHolds::HoldReceipt(f->context(), receiptOf(A, QStringLiteral("1")),
                                                   QDateTime::currentDateTime().addDays(-1));
        const QString today = SaleHolds::HoldReceipt(f->context(), receiptOf(QString(), QStringLiteral("5")));
        // Holding alone does not void it. Opening the picker does, and leaves it out of the list,
        // which shows only today's hold.
        QVERIFY(!voided(old));
        SaleReceipt r = emptyReceipt();
        const QStringList before = describe(r);
        bool seen = false;
        Answer<TfrmSaleUp>([&](TfrmSaleUp *d) {
            seen = true;
            QCOMPARE(d->holdGrid()->rowCount(), 1);
            QCOMPARE(d->holdGrid()->item(0, 0)->text(), today);
            // Esc cancels, so the recall returns false and the empty receipt is untouched.
            QTest::keyClick(d->holdGrid(), Qt::Key_Escape);
        });
        QVERIFY(!SaleFlows::RecallReceipt(nullptr, f->context(), r));
        QVERIFY(seen);
        QVERIFY(voided(old));
        QVERIFY(!voided(today));
        QCOMPARE(describe(r), before);
    }

    void recallAnsweredNoKeepsTheReceipt()
    {
        SaleHolds::HoldReceipt(f->context(), receiptOf(QString(), QStringLiteral("5")));
        SaleReceipt r = receiptOf(A, QStringLiteral("2"));
        const QStringList before = describe(r);
        const QString number = r.number;
        // The receipt has lines, so recalling asks kRecallQuestion first. The queued no stops the
        // flow before the picker opens.
        f->messages.answers.enqueue(false);
        bool seen = false;
        Answer<TfrmSaleUp>([&](TfrmSaleUp *d) {
            seen = true;
            QTest::keyClick(d->holdGrid(), Qt::Key_Escape);
        });
        QVERIFY(!SaleFlows::RecallReceipt(nullptr, f->context(), r));
        // Gives a picker opened through the event loop time to show, so seen staying false means
        // it never opened.
        QTest::qWait(20);
        QVERIFY(!seen);
        QCOMPARE(f->messages.texts(QStringLiteral("question")), QStringList{kRecallQuestion});
        QCOMPARE(describe(r), before);
        QCOMPARE(r.number, number);
        // The held receipt is still open.
        QCOMPARE(SaleHolds::OpenHolds(f->db()).rows.size(), 1);
    }

    void recallOverOpenReceiptPicksTheSecond()
    {
        // Held 60 seconds before the second. It is the first row when the picker opens, whose line
        // grid starts with quantity 5.
        const QString first = SaleHolds::HoldReceipt(f->context(), receiptOf(QString(), QStringLiteral("5")),
                                                     QDateTime::currentDateTime().addSecs(-60));
        SaleReceipt second = receiptOf(A, QStringLiteral("2"));
        const QStringList wanted = describe(second);
        const QString secondNumber = SaleHolds::HoldReceipt(f->context(), second);
        // An open receipt with lines, so the recall question is asked (and answered yes) before
        // the picker opens.
        SaleReceipt r = receiptOf(QString(), QStringLiteral("9"));
        bool seen = false;
        Answer<TfrmSaleUp>([&](TfrmSaleUp *d) {
            seen = true;
            QCOMPARE(d->holdGrid()->rowCount(), 2);
            QCOMPARE(d->lineGrid()->item(0, 6)->text(), QStringLiteral("5"));
            QTest::keyClick(d->holdGrid(), Qt::Key_Down);
            // Moving to the row shows its lines.
            QCOMPARE(d->lineGrid()->item(0, 6)->text(), QStringLiteral("2"));
            // The OK button confirms the row moved to. Only the second hold is voided, and the
            // open receipt is replaced by it.
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QVERIFY(SaleFlows::RecallReceipt(nullptr, f->context(), r));
        QVERIFY(seen);
        QCOMPARE(f->messages.texts(QStringLiteral("question")), QStringList{kRecallQuestion});
        QCOMPARE(describe(r), wanted);
        QVERIFY(voided(secondNumber));
        QVERIFY(!voided(first));
    }

    void doubleClickChooses()
    {
        const QString number = SaleHolds::HoldReceipt(f->context(), receiptOf(A, QStringLiteral("4")));
        SaleReceipt r = emptyReceipt();
        Answer<TfrmSaleUp>([&](TfrmSaleUp *d) {
            QTableWidget *g = d->holdGrid();
            // The single click selects the row before the double click on the same point confirms
            // it.
            const QPoint at = g->visualItemRect(g->item(0, 1)).center();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        });
        QVERIFY(SaleFlows::RecallReceipt(nullptr, f->context(), r));
        QCOMPARE(r.lines.size(), 2);
        QCOMPARE(r.lines[0].数量, QStringLiteral("4"));
        QVERIFY(voided(number));
    }

    void takenByAnotherTillFirst()
    {
        const QString number = SaleHolds::HoldReceipt(f->context(), receiptOf(A, QStringLiteral("4")));
        SaleReceipt r = emptyReceipt();
        const QStringList before = describe(r);
        // A second database connection, used through a copy of the context so the other till works
        // on the same data.
        auto other = f->t.openAnother();
        SaleContext there = f->context();
        there.db = other.get();
        Answer<TfrmSaleUp>([&](TfrmSaleUp *d) {
            // The other till recalls it while this picker shows it.
            SaleReceipt theirs;
            // The other till's recall succeeds with an empty error string while this picker still
            // lists the hold.
            QCOMPARE(SaleHolds::RecallReceipt(there, number, theirs), QString());
            QTest::keyClick(d->holdGrid(), Qt::Key_Return);
        });
        // Choosing the taken hold fails with one error and leaves this receipt as it was.
        QVERIFY(!SaleFlows::RecallReceipt(nullptr, f->context(), r));
        QCOMPARE(f->shown(), QStringList{QStringLiteral("error:该挂单已经被取出,不能再次取单")});
        QCOMPARE(describe(r), before);
    }

    void emptyPickerCannotConfirm()
    {
        // Built directly on the database with no holds, so the grid is empty and OK starts
        // disabled.
        TfrmSaleUp d(f->db());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.holdGrid()->rowCount(), 0);
        QVERIFY(!d.okButton()->isEnabled());
        // Enter cannot confirm an empty list. Esc rejects it, and no number is chosen.
        QTest::keyClick(&d, Qt::Key_Return);
        QVERIFY(d.isVisible());
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.chosenNumber().isEmpty());
    }
};

QTEST_MAIN(TstSaleHoldFlow)
#include "tst_saleholdflow.moc"
