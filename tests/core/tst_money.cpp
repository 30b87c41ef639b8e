/*
 * Data-driven QtTest cases fix how Money turns text into an integer count of hundredths and back.
 * parse_data and parse cover rounding at a third decimal and strict comma grouping. format_data
 * and format cover two-decimal output. The last slots cover exact sums, multiplying, percentages
 * and reading database QVariants. Each _data slot feeds rows to the slot of the same name, which
 * reads its columns through QFETCH.
 */
#include "db/Money.h"

#include <QTest>

class TstMoney : public QObject {
    Q_OBJECT
private slots:
    // The rows show that commas are accepted only between groups of exactly three digits before
    // any point, so "1,5", "12,34" and "1.234,5" are refused rather than read as decimals.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qlonglong>("fen");
        QTest::newRow("whole") << "12" << true << 1200LL;
        QTest::newRow("one decimal") << "12.3" << true << 1230LL;
        QTest::newRow("two decimals") << "0.05" << true << 5LL;
        // A third decimal of 5 rounds up: 2.675 is 267.5 hundredths, stored as 268, while 2.674
        // stays 267.
        QTest::newRow("third decimal rounds up") << "2.675" << true << 268LL;
        QTest::newRow("third decimal rounds down") << "2.674" << true << 267LL;
        // The half rounds away from zero for negatives too: -0.125 is -12.5 hundredths, stored as
        // -13 and not -12.
        QTest::newRow("negative rounds away from zero") << "-0.125" << true << -13LL;
        QTest::newRow("thousands separator") << "1,234.50" << true << 123450LL;
        QTest::newRow("separators in every group") << "12,345,678.9" << true << 1234567890LL;
        QTest::newRow("separator with sign") << "-1,000" << true << -100000LL;
        QTest::newRow("decimal comma is not a number") << "1,5" << false << 0LL;
        QTest::newRow("group of two") << "12,34" << false << 0LL;
        QTest::newRow("group of four") << "1,2345" << false << 0LL;
        QTest::newRow("leading group of four") << "1234,567" << false << 0LL;
        QTest::newRow("separator first") << ",123" << false << 0LL;
        QTest::newRow("separator last") << "123," << false << 0LL;
        QTest::newRow("two separators together") << "1,,234" << false << 0LL;
        QTest::newRow("separator in the decimals") << "1.234,5" << false << 0LL;
        QTest::newRow("separator before the point") << "1,234,.5" << false << 0LL;
        QTest::newRow("leading point") << ".5" << true << 50LL;
        QTest::newRow("blank around") << "  7.00 " << true << 700LL;
        QTest::newRow("letters") << "12a" << false << 0LL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("sign only") << "-" << false << 0LL;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qlonglong, fen);
        // parsed starts as the opposite of the expected flag, so the comparison passes only if
        // fromString really writes the flag on every row, success or failure.
        bool parsed = !ok;
        const Money m = Money::fromString(text, &parsed);
        QCOMPARE(parsed, ok);
        // Refused text must still give a zero amount, not a partial parse such as 12 from "12a".
        QCOMPARE(qlonglong(m.fen()), fen);
    }

    void format_data()
    {
        QTest::addColumn<qlonglong>("fen");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0LL << "0.00";
        QTest::newRow("cents") << 5LL << "0.05";
        QTest::newRow("negative cents") << -5LL << "-0.05";
        QTest::newRow("large") << 123456789LL << "1234567.89";
    }
    void format()
    {
        QFETCH(qlonglong, fen);
        QFETCH(QString, text);
        QCOMPARE(Money::fromFen(fen).toString(), text);
    }

    void arithmeticIsExact()
    {
        // Ten sales of 0.10 add up to exactly 1.00, unlike binary floating point.
        Money sum;
        for (int i = 0; i < 10; ++i) sum += Money::fromString(QStringLiteral("0.10"));
        QCOMPARE(sum.toString(), QStringLiteral("1.00"));
        // 1.15 times 3 gives exactly 3.45, where doubles would give 3.4499999...
        QCOMPARE(Money::fromString(QStringLiteral("1.15")).times(3).toString(), QStringLiteral("3.45"));
        // 9.99 at 85 % is 8.4915, rounded to 8.49; 0.05 at 50 % is 0.025 -> 0.03.
        QCOMPARE(Money::fromString(QStringLiteral("9.99")).percent(85).toString(), QStringLiteral("8.49"));
        QCOMPARE(Money::fromString(QStringLiteral("0.05")).percent(50).toString(), QStringLiteral("0.03"));
    }

    void fromDatabaseValues()
    {
        // A null QVariant gives zero. A string with four decimals is read as text, so "12.3400" is
        // 1234. A double 12.345 rounds to 1235. A whole qlonglong counts whole units, so 7 becomes
        // 700.
        QCOMPARE(Money::fromVariant(QVariant()).fen(), 0);
        QCOMPARE(Money::fromVariant(QStringLiteral("12.3400")).fen(), 1234);
        QCOMPARE(Money::fromVariant(12.345).fen(), 1235);
        QCOMPARE(Money::fromVariant(qlonglong(7)).fen(), 700);
    }
};

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
