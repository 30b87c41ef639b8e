// Pinyin initials, the goods short code.
#include "framework/Pinyin.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtTest>

using namespace zv;

// Checks PinyinInitials against fixed samples, against every printable ASCII character, against
// all 6763 common GB18030 characters, and against the generator script's own check of the
// committed table.
class TestTextPinyin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initials_data();
    void initials();
    void asciiBytes();
    void everyCommonCharacterHasAnInitial();
    void tableMatchesGenerator();
};

void TestTextPinyin::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Each row maps a text to its expected code: one capital letter per Chinese character, with
    // ASCII letters raised to upper case.
    QTest::newRow("member") << u"中国会员"_qs << u"ZGHY"_qs;
    QTest::newRow("full-width letter, digit, paper") << u"Ａ4纸"_qs << u"A4Z"_qs;
    QTest::newRow("cola") << u"可口可乐"_qs << u"KKKL"_qs;
    QTest::newRow("mineral water") << u"矿泉水"_qs << u"KQS"_qs;
    QTest::newRow("milk") << u"牛奶"_qs << u"NN"_qs;
    QTest::newRow("bread") << u"面包"_qs << u"MB"_qs;
    QTest::newRow("noodles") << u"康师傅红烧牛肉面"_qs << u"KSFHSNRM"_qs;
    QTest::newRow("vowel initials") << u"爱儿欧"_qs << u"AEO"_qs;
    QTest::newRow("traditional characters") << u"國樂"_qs << u"GL"_qs;
    QTest::newRow("first and last common characters") << u"啊齄"_qs << u"AZ"_qs;
    QTest::newRow("extended GBK") << u"丂侢"_qs << u"KD"_qs;
    QTest::newRow("compatibility ideograph") << u"\uF92C"_qs << u"L"_qs;

    QTest::newRow("name with size") << u"可乐 500ml"_qs << u"KL500ML"_qs;
    QTest::newRow("lower case is raised") << u"iPhone手机"_qs << u"IPHONESJ"_qs;
    QTest::newRow("blank, comma, apostrophe dropped") << u"a b,c'd"_qs << u"ABCD"_qs;
    // Full-width brackets, digits and letters fold to their ASCII forms. Full-width marks such as
    // ＾ and ＼ give nothing (row below), although ASCII ^ is kept.
    QTest::newRow("full-width brackets and digits") << u"（１２）"_qs << u"(12)"_qs;
    QTest::newRow("full-width square brackets") << u"［Ｘ］"_qs << u"[X]"_qs;
    QTest::newRow("full-width lower case") << u"ａｂｃ"_qs << u"ABC"_qs;
    QTest::newRow("other full-width marks give nothing") << u"￥！，＼＾"_qs << QString();
    QTest::newRow("chinese punctuation gives nothing") << u"、。《》“”"_qs << QString();

    // Enumerated signs give only their first digit. ⑩ gives "1", ⒓ (twelve) gives "1", ⒛ gives
    // "2", and ㈩ gives "1".
    QTest::newRow("circled digits") << u"①⑤⑩"_qs << u"151"_qs;
    QTest::newRow("digits with full stop") << u"⒈⒓⒛"_qs << u"112"_qs;
    QTest::newRow("parenthesized digits") << u"⑴⑿⒇"_qs << u"112"_qs;
    QTest::newRow("parenthesized ideographs") << u"㈠㈦㈩"_qs << u"171"_qs;
    QTest::newRow("roman numerals") << u"ⅠⅣⅫ"_qs << u"141"_qs;
    QTest::newRow("small roman numerals") << u"ⅰⅸⅹ"_qs << u"191"_qs;
    QTest::newRow("euro in the numbers row") << u"€"_qs << QString();

    // Greek letters map to Latin ones, Η to E, Θ to T, Ξ to X, Υ to Y, Φ and Ψ to P, Χ to C and Ω
    // to O.
    QTest::newRow("greek upper case") << u"ΑΒΓΔΕΖΗΘ"_qs << u"ABGDEZET"_qs;
    QTest::newRow("greek lower case") << u"ικλμνξοπ"_qs << u"IKLMNXOP"_qs;
    QTest::newRow("greek last letters") << u"ρστυφχψω"_qs << u"RSTYPCPO"_qs;
    QTest::newRow("vertical forms in the greek row") << u"︵︶"_qs << QString();

    // Characters outside GBK are skipped whole, including both halves of a surrogate pair, and the
    // letters on either side are kept.
    QTest::newRow("outside GBK: emoji") << u"可\U0001F600乐"_qs << u"KL"_qs;
    QTest::newRow("outside GBK: rare ideograph") << u"\U00020000水"_qs << u"S"_qs;
    QTest::newRow("outside GBK: hangul") << u"한a"_qs << u"A"_qs;
    QTest::newRow("empty") << QString() << QString();
}

void TestTextPinyin::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PinyinInitials(text), expected);
}

void TestTextPinyin::asciiBytes()
{
    // Every printable ASCII character: the kept ones stand for themselves.
    const QString kept = u"!\"#$%&()*+-.0123456789:<>?@"
                         u"ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^abcdefghijklmnopqrstuvwxyz"_qs;
    const QString dropped = u" ',/;=_\\{|}~`\t\r\n\x01"_qs;
    QCOMPARE(PinyinInitials(kept), kept.toUpper());
    QCOMPARE(PinyinInitials(dropped), QString());
    // Dropped characters around the kept ones change nothing, so dropping is per character and
    // does not depend on position.
    QCOMPARE(PinyinInitials(dropped + kept + dropped), kept.toUpper());
}

void TestTextPinyin::everyCommonCharacterHasAnInitial()
{
    // The 6763 characters of rows 0xB0-0xF7 (trail bytes 0xA1-0xFE) are the
    // everyday ones; each must give exactly one letter, and never I, U or V,
    // which begin no syllable.
    int checked = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            // 0xD7FA–0xD7FE are the only gaps, so 72 rows × 94 trail bytes − 5 = 6763.
            if (lead == 0xD7 && trail >= 0xFA)
                continue; // unassigned
            // A new decoder for each pair keeps hasError() about this pair alone, so no state from
            // earlier bytes carries over.
            QStringDecoder decoder("GB18030");
            const char bytes[2] = {char(lead), char(trail)};
            const QString ch = decoder.decode(QByteArray(bytes, 2));
            QVERIFY(!decoder.hasError());
            const QString initial = PinyinInitials(ch);
            // Exactly one capital letter other than I, U or V; the message names the character and
            // its two bytes in hex.
            QVERIFY2(initial.size() == 1 && initial.at(0) >= u'A' && initial.at(0) <= u'Z'
                         && !QStringLiteral("IUV").contains(initial),
                     qPrintable(QStringLiteral("%1 (%2%3) gives \"%4\"")
                                    .arg(ch).arg(lead, 2, 16).arg(trail, 2, 16).arg(initial)));
            ++checked;
        }
    }
    QCOMPARE(checked, 6763);
}

void TestTextPinyin::tableMatchesGenerator()
{
    // The committed table is what the generator makes from the Unihan data.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString unihan = QStringLiteral("/usr/share/unicode/Unihan_Readings.txt.bz2");
    // Skips rather than fails on machines without python3 or the Unihan readings file.
    if (python.isEmpty() || !QFileInfo::exists(unihan))
        QSKIP("python3 or the unicode-data package is not installed");
    QProcess gen;
    // With --check the script only compares; a mismatch is reported through a nonzero exit code
    // and its standard error, which becomes the failure text.
    gen.start(python, {QStringLiteral(ZV_SOURCE_DIR "/tools/gen-pinyin/gen_pinyin.py"),
                       QStringLiteral("--check"), QStringLiteral("--unihan"), unihan});
    // A timeout of -1 waits as long as the generator needs.
    QVERIFY(gen.waitForFinished(-1));
    QVERIFY2(gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0,
             gen.readAllStandardError().constData());
}

// The tests need no QCoreApplication, so none is made.
QTEST_APPLESS_MAIN(TestTextPinyin)
#include "tst_textpinyin.moc"
