// Reversible coding of legacy stored passwords.
#include "framework/TextHelpers.h"

#include <QSet>
#include <QtTest>

using namespace zv;

namespace {

bool isUpperHex(const QString &code)
{
    for (QChar c : code) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

bool hasHexLetter(const QString &code)
{
    for (QChar c : code) {
        if (c >= u'A' && c <= u'F')
            return true;
    }
    return false;
}

} // namespace

class TestTextPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void encodingVaries();
    void decodeKnownCodes_data();
    void decodeKnownCodes();
    void emptyResults_data();
    void emptyResults();
    void decodeRejectsGarbage_data();
    void decodeRejectsGarbage();
    void wrongKeyDoesNotGiveText();
};

void TestTextPassword::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("ascii, default key") << u"abc123"_qs << QString();
    QTest::newRow("blank and marks") << u"Pass word!~"_qs << QString();
    QTest::newRow("chinese and ascii") << u"a中文"_qs << QString();
    QTest::newRow("ascii after chinese") << u"管理员1"_qs << QString();
    QTest::newRow("full-width letter and digit") << u"Ａ1"_qs << QString();
    QTest::newRow("high bytes wrap around") << u"z~z~z~z~z~z~z~z~z~z~z~z~z~z~"_qs << QString();
    QTest::newRow("longer than the key") << u"0123456789abcdefghijklmnop"_qs << QString();
    QTest::newRow("own key") << u"secret"_qs << u"k3y"_qs;
    QTest::newRow("chinese key") << u"收银1号"_qs << u"泽沃"_qs;
}

void TestTextPassword::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    // Each encoding draws its own seed; all of them must decode.
    for (int round = 0; round < 64; ++round) {
        const QString code = CodePassword(text, key, true);
        QVERIFY2(isUpperHex(code), qPrintable(code));
        QVERIFY2(hasHexLetter(code), qPrintable(code));
        QCOMPARE(code.size(), 2 + 2 * GbkLength(text));
        QCOMPARE(CodePassword(code, key, false), text);
    }
}

void TestTextPassword::encodingVaries()
{
    QSet<QString> codes;
    for (int i = 0; i < 32; ++i)
        codes.insert(CodePassword(u"1234"_qs, QString(), true));
    // 32 draws of a seed out of 256 values all alike would be a broken generator.
    QVERIFY(codes.size() > 1);
}

void TestTextPassword::decodeKnownCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // Worked by hand with the key "QuarryBoxFern" (Q = 0x51): seed 0x10 and
    // "A" (0x41) give ((0x10 + 0x41) mod 255) xor 0x51 = 0x00. A code of
    // digits only is never produced by encoding but still decodes.
    QTest::newRow("seed 10, A") << u"1000"_qs << QString() << u"A"_qs;
    // Seed 0xF0 and "z" (0x7A): (0xF0 + 0x7A) mod 255 = 0x6B, xor 0x51 = 0x3A.
    QTest::newRow("sum wraps past 255") << u"F03A"_qs << QString() << u"z"_qs;
    // Seed 0xFF and "1" (0x31): (0xFF + 0x31) mod 255 = 0x31, xor 0x51 = 0x60.
    QTest::newRow("seed FF") << u"FF60"_qs << QString() << u"1"_qs;
    QTest::newRow("lower-case hex") << u"ff60"_qs << QString() << u"1"_qs;
    QTest::newRow("chinese bytes") << u"3CCCD6C6"_qs << QString() << u"a中"_qs;
    QTest::newRow("chinese with digits") << u"00921ABDDB7FC8B9"_qs << QString() << u"密码123"_qs;
    QTest::newRow("own key") << u"A56CE328FA5A"_qs << u"k3y"_qs << u"admin"_qs;
    QTest::newRow("named default key") << u"1000"_qs << QString::fromUtf16(kDefaultPasswordKey) << u"A"_qs;
    QTest::newRow("blank key means the default") << u"1000"_qs << u"  "_qs << u"A"_qs;
}

void TestTextPassword::decodeKnownCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(CodePassword(code, key, false), text);
}

void TestTextPassword::emptyResults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("encode");
    QTest::newRow("encode empty") << QString() << true;
    QTest::newRow("encode chinese only") << u"中文"_qs << true;
    QTest::newRow("encode chinese only, three") << u"管理员"_qs << true;
    QTest::newRow("encode full-width only") << u"ＡＢ"_qs << true;
    QTest::newRow("decode empty") << QString() << false;
    QTest::newRow("decode seed only") << u"AB"_qs << false;
}

void TestTextPassword::emptyResults()
{
    QFETCH(QString, text);
    QFETCH(bool, encode);
    QCOMPARE(CodePassword(text, QString(), encode), QString());
}

void TestTextPassword::decodeRejectsGarbage_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("not hex") << u"XYZW"_qs;
    QTest::newRow("hex then not hex") << u"3C4G"_qs;
    QTest::newRow("odd length") << u"3CC"_qs;
    QTest::newRow("single digit") << u"1"_qs;
    QTest::newRow("chinese") << u"中文"_qs;
    QTest::newRow("prefix") << u"0x3C"_qs;
    QTest::newRow("plain password") << u"pass12"_qs;
    // Seed 00 and a pair that decodes to 0xFF: no encoder output.
    QTest::newRow("impossible byte") << u"00AE"_qs;
}

void TestTextPassword::decodeRejectsGarbage()
{
    QFETCH(QString, code);
    QCOMPARE(CodePassword(code, QString(), false), QString());
}

void TestTextPassword::wrongKeyDoesNotGiveText()
{
    const QString text = u"secret"_qs;
    const QString code = CodePassword(text, u"k3y"_qs, true);
    QCOMPARE(CodePassword(code, u"k3y"_qs, false), text);
    QVERIFY(CodePassword(code, u"x3y"_qs, false) != text);
    QVERIFY(CodePassword(code, QString(), false) != text);
}

QTEST_APPLESS_MAIN(TestTextPassword)
#include "tst_textpassword.moc"
