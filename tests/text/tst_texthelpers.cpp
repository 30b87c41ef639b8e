// Splitting, padding, searching and the clean-up of spreadsheet cell texts.
#include "framework/TextHelpers.h"

#include <QStringEncoder>
#include <QtTest>

using namespace zv;

class TestTextHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gbkEncoderAvailable();
    void gbkLength_data();
    void gbkLength();
    void gbkLeft_data();
    void gbkLeft();

    void splitText_data();
    void splitText();
    void replaceText_data();
    void replaceText();

    void isNumberText_data();
    void isNumberText();
    void isDigitsOnly_data();
    void isDigitsOnly();
    void isEmailText_data();
    void isEmailText();

    void centerText_data();
    void centerText();
    void repeatText_data();
    void repeatText();

    void lastPosOf_data();
    void lastPosOf();
    void lastPosOfCutsConditionAfterLastWhere();

    void normalizeDateText_data();
    void normalizeDateText();
    void normalizeNumberText_data();
    void normalizeNumberText();
};

// The GBK byte counts and cuts checked below depend on this converter. One Chinese character must
// encode to a fixed byte pair, and a mixed byte string must decode back to two characters and an
// ASCII letter.
void TestTextHelpers::gbkEncoderAvailable()
{
    // Every byte count below depends on the GB18030 converter.
    QVERIFY(QStringEncoder("GB18030").isValid());
    QCOMPARE(ToGbk(u"中"_qs), QByteArray("\xD6\xD0"));
    QCOMPARE(FromGbk(QByteArray("\xD6\xD0\xCE\xC4" "a")), u"中文a"_qs);
}

// GbkLength counts encoded bytes: one per ASCII character, two per Chinese or full-width
// character, and four for a character outside GBK such as the emoji. Example: "a中b" gives 1 + 2 +
// 1 = 4.
void TestTextHelpers::gbkLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << u"abc 12"_qs << 6;
    QTest::newRow("chinese") << u"中文"_qs << 4;
    QTest::newRow("mixed") << u"a中b"_qs << 4;
    QTest::newRow("full-width letter") << u"Ａ"_qs << 2;
    QTest::newRow("outside GBK") << u"\U0001F600"_qs << 4;
}

void TestTextHelpers::gbkLength()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QCOMPARE(GbkLength(text), length);
}

// GbkLeft keeps the longest prefix of whole characters whose encoding fits within the byte budget.
void TestTextHelpers::gbkLeft_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii cut") << u"abcdef"_qs << 4 << u"abcd"_qs;
    QTest::newRow("fits whole") << u"abc"_qs << 10 << u"abc"_qs;
    QTest::newRow("zero") << u"abc"_qs << 0 << QString();
    QTest::newRow("whole characters") << u"中文abc"_qs << 4 << u"中文"_qs;
    // For "中文abc" with 3 bytes, 中 takes bytes 1 and 2 and 文 would need bytes 3 and 4, so only 中 is
    // kept.
    QTest::newRow("half a character is left out") << u"中文abc"_qs << 3 << u"中"_qs;
    QTest::newRow("ascii then chinese") << u"a中"_qs << 2 << u"a"_qs;
    // The emoji is a surrogate pair costing four bytes; with a budget of 3 only "a" fits, and no
    // lone surrogate is left behind.
    QTest::newRow("surrogate pair stays whole") << u"a\U0001F600b"_qs << 3 << u"a"_qs;
}

void TestTextHelpers::gbkLeft()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, expected);
    const QString cut = GbkLeft(text, bytes);
    QCOMPARE(cut, expected);
    // Checks the byte limit for every row; qMax makes a negative budget mean no bytes.
    QVERIFY(GbkLength(cut) <= qMax(bytes, 0));
}

// SplitText splits on characters, not bytes. It keeps empty pieces between, before and after
// delimiters, and keeps the blanks around pieces.
void TestTextHelpers::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("three pieces") << u"a,b,c"_qs << u","_qs << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    QTest::newRow("two delimiters in a row") << u"a,,b"_qs << u","_qs
                                             << QStringList{u"a"_qs, QString(), u"b"_qs};
    QTest::newRow("trailing delimiter") << u"a,b,"_qs << u","_qs
                                        << QStringList{u"a"_qs, u"b"_qs, QString()};
    QTest::newRow("leading delimiter") << u",a"_qs << u","_qs << QStringList{QString(), u"a"_qs};
    QTest::newRow("no delimiter") << u"abc"_qs << u","_qs << QStringList{u"abc"_qs};
    // Empty text gives no pieces at all, whereas a lone delimiter gives two empty pieces.
    QTest::newRow("empty text") << QString() << u","_qs << QStringList();
    QTest::newRow("delimiter only") << u","_qs << u","_qs << QStringList{QString(), QString()};
    // Splitting "a||b|c" by "||" leaves the single "|" inside the second piece.
    QTest::newRow("long delimiter") << u"a||b|c"_qs << u"||"_qs << QStringList{u"a"_qs, u"b|c"_qs};
    QTest::newRow("chinese delimiter") << u"苹果、香蕉、"_qs << u"、"_qs
                                       << QStringList{u"苹果"_qs, u"香蕉"_qs, QString()};
    // The second GBK byte of 東 is "|": it must not split the character.
    QTest::newRow("delimiter byte inside a character") << u"廣東|上海"_qs << u"|"_qs
                                                       << QStringList{u"廣東"_qs, u"上海"_qs};
    QTest::newRow("blanks are kept") << u" a , b "_qs << u","_qs << QStringList{u" a "_qs, u" b "_qs};
}

void TestTextHelpers::splitText()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitText(text, delimiter), pieces);
}

// ReplaceText replaces either the first occurrence or every occurrence, and the match is
// case-sensitive.
void TestTextHelpers::replaceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first only") << u"a-b-c"_qs << u"-"_qs << u"+"_qs << false << u"a+b-c"_qs;
    QTest::newRow("all") << u"a-b-c"_qs << u"-"_qs << u"+"_qs << true << u"a+b+c"_qs;
    // Replacing b by bb in "ab" ends at "abb": the scan resumes after the inserted text, so the
    // new b is not replaced again.
    QTest::newRow("longer replacement") << u"ab"_qs << u"b"_qs << u"bb"_qs << true << u"abb"_qs;
    QTest::newRow("not found") << u"abc"_qs << u"x"_qs << u"y"_qs << true << u"abc"_qs;
    QTest::newRow("same old and new") << u"aaa"_qs << u"a"_qs << u"a"_qs << true << u"aaa"_qs;
    // An empty old text leaves the text unchanged instead of inserting the new text between
    // characters.
    QTest::newRow("empty old") << u"abc"_qs << QString() << u"x"_qs << true << u"abc"_qs;
    QTest::newRow("case matters") << u"Where where"_qs << u"where"_qs << u"W"_qs << false << u"Where W"_qs;
    QTest::newRow("chinese") << u"商品档案商品"_qs << u"商品"_qs << u"货品"_qs << true << u"货品档案货品"_qs;
    QTest::newRow("removal") << u"1,234,567"_qs << u","_qs << QString() << true << u"1234567"_qs;
}

void TestTextHelpers::replaceText()
{
    QFETCH(QString, text);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(bool, all);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceText(text, oldText, newText, all), expected);
}

// IsNumberText trims the text, then accepts ASCII digits, dashes in any number and position, and
// at most one point that is neither first nor last.
void TestTextHelpers::isNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("integer") << u"123"_qs << true;
    QTest::newRow("decimal") << u"12.50"_qs << true;
    QTest::newRow("negative") << u"-12.5"_qs << true;
    QTest::newRow("trimmed") << u"  42 "_qs << true;
    QTest::newRow("dash inside") << u"1-2"_qs << true;
    // Dashes alone count as a number, so this is a check on characters, not a parse.
    QTest::newRow("dashes only") << u"--"_qs << true;
    QTest::newRow("trailing dash") << u"5-"_qs << true;
    QTest::newRow("dot first") << u".5"_qs << false;
    QTest::newRow("dot last") << u"5."_qs << false;
    QTest::newRow("dot first after trim") << u" .5"_qs << false;
    QTest::newRow("two dots") << u"1.2.3"_qs << false;
    QTest::newRow("letter") << u"12a"_qs << false;
    QTest::newRow("comma") << u"1,000"_qs << false;
    QTest::newRow("blank inside") << u"1 000"_qs << false;
    // Only ASCII digits count; full-width digits, commas, inner blanks and a plus sign all fail.
    QTest::newRow("full-width digits") << u"１２"_qs << false;
    QTest::newRow("plus sign") << u"+5"_qs << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks") << u"   "_qs << false;
}

void TestTextHelpers::isNumberText()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsNumberText(text), expected);
}

// IsDigitsOnly trims the text and requires at least one ASCII digit and nothing else; other
// Unicode digit sets fail.
void TestTextHelpers::isDigitsOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("leading zeros") << u"000123"_qs << true;
    QTest::newRow("trimmed") << u" 7 "_qs << true;
    QTest::newRow("decimal") << u"12.3"_qs << false;
    QTest::newRow("negative") << u"-1"_qs << false;
    QTest::newRow("letter") << u"1a"_qs << false;
    QTest::newRow("full-width digits") << u"１２"_qs << false;
    QTest::newRow("arabic-indic digits") << u"\u0661\u0662"_qs << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks") << u"  "_qs << false;
}

void TestTextHelpers::isDigitsOnly()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsDigitsOnly(text), expected);
}

// IsEmailText needs an at sign and a point; "a.b@c" passes, so the point need not come after the
// at sign.
void TestTextHelpers::isEmailText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("address") << u"shop@example.com"_qs << true;
    QTest::newRow("dot before at") << u"a.b@c"_qs << true;
    QTest::newRow("no dot") << u"shop@example"_qs << false;
    QTest::newRow("no at") << u"shop.example.com"_qs << false;
    QTest::newRow("empty") << QString() << false;
}

void TestTextHelpers::isEmailText()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsEmailText(text), expected);
}

// CenterText measures in GBK bytes and shares the spare width between both sides, putting the odd
// blank after the text.
void TestTextHelpers::centerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    // "abc" in a width of 8 leaves 5 spare: 2 blanks before and 3 after.
    QTest::newRow("odd rest goes behind") << u"abc"_qs << 8 << u"  abc   "_qs;
    QTest::newRow("even rest") << u"ab"_qs << 6 << u"  ab  "_qs;
    QTest::newRow("chinese counts two") << u"中文"_qs << 8 << u"  中文  "_qs;
    // 中 counts 2, so a width of 5 leaves 3 spare: 1 blank before and 2 after.
    QTest::newRow("chinese odd rest") << u"中"_qs << 5 << u" 中  "_qs;
    // Four Chinese characters take 8 of the 32 bytes, leaving 24 spare, 12 on each side.
    QTest::newRow("receipt title") << u"泽沃超市"_qs << 32
                                  << QString(QString(12, u' ') + u"泽沃超市"_qs + QString(12, u' '));
    QTest::newRow("exactly the width") << u"abcd"_qs << 4 << u"abcd"_qs;
    // Text as wide as or wider than the width is returned unchanged, never cut.
    QTest::newRow("longer than the width") << u"中文中文中"_qs << 8 << u"中文中文中"_qs;
    QTest::newRow("empty") << QString() << 3 << u"   "_qs;
}

void TestTextHelpers::centerText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(CenterText(text, width), expected);
}

// RepeatText trims the pattern and repeats it until the GBK length reaches at least the width, so
// the result may overshoot.
void TestTextHelpers::repeatText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dash line") << u"-"_qs << 32 << QString(32, u'-');
    // "ab" for width 5 grows through lengths 2, 4 and 6, stopping at 6 with three copies.
    QTest::newRow("at least the width") << u"ab"_qs << 5 << u"ababab"_qs;
    // 中 counts 2, so lengths 2, 4 and 6 again give three copies.
    QTest::newRow("chinese counts two") << u"中"_qs << 5 << u"中中中"_qs;
    QTest::newRow("text is trimmed") << u" = "_qs << 3 << u"==="_qs;
    QTest::newRow("zero width") << u"-"_qs << 0 << QString();
    // An empty or blank pattern gives an empty result whatever the width.
    QTest::newRow("empty text") << QString() << 5 << QString();
    QTest::newRow("blank text") << u"   "_qs << 5 << QString();
}

void TestTextHelpers::repeatText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(RepeatText(text, width), expected);
}

// LastPosOf returns the character index of the last case-insensitive match of the word, or -1 when
// there is none or either text is empty.
void TestTextHelpers::lastPosOf_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // "select * from t " is 16 characters long, so "where" starts at index 16.
    QTest::newRow("one occurrence") << u"where"_qs << u"select * from t where a=1"_qs << 16;
    QTest::newRow("case-insensitive") << u"where"_qs << u"select * from t WHERE a=1"_qs << 16;
    QTest::newRow("several occurrences")
        << u"WHERE"_qs << u"select * from t where a in (select b from u Where c=1) where d=2"_qs << 55;
    QTest::newRow("absent") << u"where"_qs << u"select * from t"_qs << -1;
    QTest::newRow("empty word") << QString() << u"abc"_qs << -1;
    QTest::newRow("empty text") << u"where"_qs << QString() << -1;
    // Matches are found left to right without overlap: "aa" is found at 0, the next search starts
    // at 2 and finds nothing, so the result is 0, not 1.
    QTest::newRow("occurrences do not overlap") << u"aa"_qs << u"aaa"_qs << 0;
    // The index counts characters, not GBK bytes: the second 会员 starts after eight characters.
    QTest::newRow("chinese") << u"会员"_qs << u"会员卡号,介绍人会员"_qs << 8;
}

void TestTextHelpers::lastPosOf()
{
    QFETCH(QString, word);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(LastPosOf(word, text), expected);
}

void TestTextHelpers::lastPosOfCutsConditionAfterLastWhere()
{
    // A list window takes its current condition from after the last "where".
    const QString sql = u"select * from 商品档案 where 编号 in (select 编号 from 库存 Where 数量>0) "
                        u"WHERE 类型='饮料'"_qs;
    const int at = LastPosOf(u"where"_qs, sql);
    QVERIFY(at >= 0);
    // Adding 5 skips the letters of the found word, leaving the outer condition; the inner "Where"
    // in parentheses comes earlier and is passed over.
    QCOMPARE(sql.mid(at + 5).trimmed(), u"类型='饮料'"_qs);
}

// NormalizeDateText rewrites loose date text with the separator its format shows. Blank or empty
// text gives an empty result.
void TestTextHelpers::normalizeDateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const QString dash = u"yyyy-MM-dd"_qs;
    QTest::newRow("empty") << QString() << dash << QString();
    QTest::newRow("blanks") << u"   "_qs << dash << QString();
    QTest::newRow("year month day in chinese") << u"2024年5月1日"_qs << dash << u"2024-5-1"_qs;
    QTest::newRow("day written 号") << u"2024年12月25号"_qs << dash << u"2024-12-25"_qs;
    QTest::newRow("full-width digits") << u"２０２４年５月１日"_qs << dash << u"2024-5-1"_qs;
    QTest::newRow("full-width blank removed") << u"2024年\u30005月1日"_qs << dash << u"2024-5-1"_qs;
    // Chinese numerals are not converted; only the year suffix is removed.
    QTest::newRow("year in chinese numerals") << u"二〇二四年"_qs << dash << u"二〇二四"_qs;
    // Year and month alone get day 01 appended, and the month keeps its written width.
    QTest::newRow("year and month") << u"2024年5月"_qs << dash << u"2024-5-01"_qs;
    QTest::newRow("year and two-digit month") << u"2024年05月份"_qs << dash << u"2024-05-01"_qs;
    QTest::newRow("year and month with dot") << u"2024.05"_qs << dash << u"2024-05-01"_qs;
    // A year alone becomes the first of January.
    QTest::newRow("year alone") << u"2024"_qs << dash << u"2024-01-01"_qs;
    QTest::newRow("year written 年度") << u"2024年度"_qs << dash << u"2024-01-01"_qs;
    QTest::newRow("eight digits") << u"20240501"_qs << dash << u"2024-05-01"_qs;
    // Seven digits where 31 is no month: the month is 3 and the day is 15.
    QTest::newRow("seven digits, one-digit month") << u"2024315"_qs << dash << u"2024-03-15"_qs;
    QTest::newRow("seven digits, one-digit day") << u"2024121"_qs << dash << u"2024-12-01"_qs;
    // Seven digits: a two-digit month when the fifth and sixth digits make
    // one, then the last digit is the day (never the first of the month).
    QTest::newRow("seven digits, December the fifth") << u"2024125"_qs << dash << u"2024-12-05"_qs;
    QTest::newRow("seven digits, November the ninth") << u"2024119"_qs << dash << u"2024-11-09"_qs;
    QTest::newRow("seven digits, ambiguous, month first") << u"2024111"_qs << dash << u"2024-11-01"_qs;
    QTest::newRow("seven digits, leading-zero month") << u"2024037"_qs << dash << u"2024-03-07"_qs;
    // 22 is no month, so the month is 2 and the last two digits, 29, are the day.
    QTest::newRow("seven digits, no such month, day of two") << u"2024229"_qs << dash << u"2024-02-29"_qs;
    // Six digits: 35 is no month, so they read as a one-digit month and day. In the next row 05 is
    // a month, so it reads as year and month with day 01.
    QTest::newRow("six digits, one-digit month and day") << u"202435"_qs << dash << u"2024-03-05"_qs;
    QTest::newRow("six digits, year and month") << u"202405"_qs << dash << u"2024-05-01"_qs;
    QTest::newRow("dots") << u"2024.5.1"_qs << dash << u"2024-5-1"_qs;
    QTest::newRow("slashes") << u"2024/05/01"_qs << dash << u"2024-05-01"_qs;
    QTest::newRow("backslashes") << u"2024\\5\\1"_qs << dash << u"2024-5-1"_qs;
    QTest::newRow("full-width separators") << u"2024－5．1"_qs << dash << u"2024-5-1"_qs;
    QTest::newRow("full-width slashes") << u"2024／5＼1"_qs << dash << u"2024-5-1"_qs;
    QTest::newRow("asterisks") << u"2024*5＊1"_qs << dash << u"2024-5-1"_qs;
    // Separators left at the end after conversion are dropped.
    QTest::newRow("ideographic full stop, trailing") << u"2024。5。1。"_qs << dash << u"2024-5-1"_qs;
    QTest::newRow("trailing dash") << u"2024-5-1-"_qs << dash << u"2024-5-1"_qs;
    // A time part after a blank is kept exactly as written.
    QTest::newRow("time kept") << u"2024/05/01 10:30:00.5"_qs << dash << u"2024-05-01 10:30:00.5"_qs;
    QTest::newRow("slash format") << u"2024年5月1日"_qs << u"yyyy/M/d"_qs << u"2024/5/1"_qs;
    QTest::newRow("slash format from dots") << u"2024.05.01"_qs << u"yyyy/MM/dd"_qs << u"2024/05/01"_qs;
    QTest::newRow("dot format") << u"2024-5-1"_qs << u"yyyy.MM.dd"_qs << u"2024.5.1"_qs;
    QTest::newRow("dot format, year alone") << u"2024"_qs << u"yyyy.MM.dd"_qs << u"2024.01.01"_qs;
    // A format without a separator leaves the text untouched.
    QTest::newRow("format without separator") << u"2024/5.1"_qs << u"yyyyMMdd"_qs << u"2024/5.1"_qs;
}

void TestTextHelpers::normalizeDateText()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(NormalizeDateText(text, format), expected);
}

// NormalizeNumberText first turns full-width digits and points into ASCII. It then keeps the first
// number, with its minus sign and one point, and gives "0" when no usable number is found.
void TestTextHelpers::normalizeNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("currency, thousands and unit") << u"￥1,234.50元"_qs << u"1234.50"_qs;
    QTest::newRow("plain") << u"12.5"_qs << u"12.5"_qs;
    QTest::newRow("negative") << u"-8"_qs << u"-8"_qs;
    QTest::newRow("label before a negative") << u"RMB -8.00"_qs << u"-8.00"_qs;
    QTest::newRow("trimmed") << u"  42  "_qs << u"42"_qs;
    QTest::newRow("full-width digits and point") << u"１２３．４５"_qs << u"123.45"_qs;
    QTest::newRow("ideographic full stop") << u"12。5"_qs << u"12.5"_qs;
    QTest::newRow("words around") << u"约12.5公斤"_qs << u"12.5"_qs;
    // A leading point gets a 0 in front of it, also after a minus sign.
    QTest::newRow("leading decimal point") << u".5"_qs << u"0.5"_qs;
    QTest::newRow("negative leading decimal point") << u"-.5"_qs << u"-0.5"_qs;
    QTest::newRow("trailing point") << u"5."_qs << u"5"_qs;
    // Only the first run of number characters is kept; "kg3" ends it.
    QTest::newRow("junk inside is cut") << u"12.5kg3"_qs << u"12.5"_qs;
    // Two points make the run unusable, so the result is "0" rather than a partial cut.
    QTest::newRow("two points") << u"1.2.3"_qs << u"0"_qs;
    QTest::newRow("letters only") << u"abc"_qs << u"0"_qs;
    QTest::newRow("empty") << QString() << u"0"_qs;
    QTest::newRow("blanks") << u"   "_qs << u"0"_qs;
}

void TestTextHelpers::normalizeNumberText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString result = NormalizeNumberText(text);
    QCOMPARE(result, expected);
    // Every result, including the fallback "0", must itself pass IsNumberText.
    QVERIFY(IsNumberText(result));
}

// No QApplication is created; the text helpers run without a GUI.
QTEST_APPLESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
