// Field-type words.
#include "framework/FieldTypes.h"

#include <QtTest>

using namespace zv;

// Registers ColType with the meta-type system, so QTest::addColumn<ColType> and QFETCH can carry
// it in data rows.
Q_DECLARE_METATYPE(ColType)

class TestTextFieldTypes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldTypeName_data();
    void fieldTypeName();
    void singleKindTests_data();
    void singleKindTests();
    void columnKinds_data();
    void columnKinds();
};

// FieldTypeName maps legacy field class names and Chinese type words to one of five result words.
// Names are trimmed and compared without case, but only whole entries match.
void TestTextFieldTypes::fieldTypeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("word");

    const QString number = u"数字型"_qs, time = u"时间型"_qs, boolean = u"布尔型"_qs;
    const QString ole = u"OLE型"_qs, text = u"文本型"_qs;
    // All integer, decimal and float field classes share the number word.
    for (const char *cls : {"TIntegerField", "TBCDField", "TAutoIncField", "TLargeintField",
                            "TFloatField", "TSmallintField"})
        QTest::newRow(cls) << QString::fromLatin1(cls) << number;
    QTest::newRow("货币型") << u"货币型"_qs << number;
    QTest::newRow("数字型") << u"数字型"_qs << number;
    QTest::newRow("整数型") << u"整数型"_qs << number;
    QTest::newRow("浮点型") << u"浮点型"_qs << number;
    QTest::newRow("TDateTimeField") << u"TDateTimeField"_qs << time;
    QTest::newRow("时间型") << u"时间型"_qs << time;
    QTest::newRow("日期型") << u"日期型"_qs << time;
    QTest::newRow("TBooleanField") << u"TBooleanField"_qs << boolean;
    QTest::newRow("布尔型") << u"布尔型"_qs << boolean;
    QTest::newRow("是否型") << u"是否型"_qs << boolean;
    QTest::newRow("TBlobField") << u"TBlobField"_qs << ole;
    QTest::newRow("OLE型") << u"OLE型"_qs << ole;
    // The case-insensitive match also covers the Latin letters inside a Chinese type word.
    QTest::newRow("ole型 in lower case") << u"ole型"_qs << ole;
    for (const char *cls : {"TWideStringField", "TMemoField", "TStringField", "TBytesField", "TVarBytesField"})
        QTest::newRow(cls) << QString::fromLatin1(cls) << text;
    QTest::newRow("文本型") << u"文本型"_qs << text;
    QTest::newRow("字符型") << u"字符型"_qs << text;
    QTest::newRow("备注型") << u"备注型"_qs << text;
    // A name in no list falls back to the text word rather than failing; so do the partial name,
    // the joined entries and the empty string below.
    QTest::newRow("in no list") << u"TCurrencyField"_qs << text;
    // Leading and trailing blanks and mixed case still match TIntegerField.
    QTest::newRow("case and blanks ignored") << u"  tintegerFIELD "_qs << number;
    QTest::newRow("part of a name") << u"TInteger"_qs << text;
    // Two valid names joined by a slash form one unknown entry, not two matches.
    QTest::newRow("two entries joined") << u"TIntegerField/TBCDField"_qs << text;
    QTest::newRow("empty") << QString() << text;
}

void TestTextFieldTypes::fieldTypeName()
{
    QFETCH(QString, name);
    QFETCH(QString, word);
    QCOMPARE(FieldTypeName(name), word);
}

// Each row checks all six single-kind predicates at once, so a name accepted by one extra
// predicate fails as well.
void TestTextFieldTypes::singleKindTests_data()
{
    // Expected flags in the order Boolean, DateTime, Float, Integer, Text, Memo.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("flags");
    QTest::newRow("TBooleanField") << u"TBooleanField"_qs << u"100000"_qs;
    QTest::newRow("布尔型") << u"布尔型"_qs << u"100000"_qs;
    QTest::newRow("是否型") << u"是否型"_qs << u"100000"_qs;
    QTest::newRow("TDateTimeField") << u"TDateTimeField"_qs << u"010000"_qs;
    QTest::newRow("时间型") << u"时间型"_qs << u"010000"_qs;
    QTest::newRow("日期型") << u"日期型"_qs << u"010000"_qs;
    QTest::newRow("TBCDField") << u"TBCDField"_qs << u"001000"_qs;
    QTest::newRow("TFloatField") << u"TFloatField"_qs << u"001000"_qs;
    QTest::newRow("货币型") << u"货币型"_qs << u"001000"_qs;
    QTest::newRow("浮点型") << u"浮点型"_qs << u"001000"_qs;
    QTest::newRow("TIntegerField") << u"TIntegerField"_qs << u"000100"_qs;
    QTest::newRow("TAutoIncField") << u"TAutoIncField"_qs << u"000100"_qs;
    QTest::newRow("TLargeintField") << u"TLargeintField"_qs << u"000100"_qs;
    QTest::newRow("TSmallintField") << u"TSmallintField"_qs << u"000100"_qs;
    QTest::newRow("整数型") << u"整数型"_qs << u"000100"_qs;
    QTest::newRow("TWideStringField") << u"TWideStringField"_qs << u"000010"_qs;
    QTest::newRow("TStringField") << u"TStringField"_qs << u"000010"_qs;
    QTest::newRow("TBytesField") << u"TBytesField"_qs << u"000010"_qs;
    QTest::newRow("TVarBytesField") << u"TVarBytesField"_qs << u"000010"_qs;
    QTest::newRow("文本型") << u"文本型"_qs << u"000010"_qs;
    // TMemoField counts as both text and memo, while the Chinese memo word below is memo only.
    QTest::newRow("TMemoField is text and memo") << u"TMemoField"_qs << u"000011"_qs;
    QTest::newRow("备注型") << u"备注型"_qs << u"000001"_qs;
    QTest::newRow("trimmed, any case") << u" tmemofield "_qs << u"000011"_qs;
    // The general number word maps to the number word in FieldTypeName, yet none of the six
    // predicates accepts it.
    QTest::newRow("数字型 is in no single list") << u"数字型"_qs << u"000000"_qs;
    // Blob fields belong to no single kind, just as they map to the OLE word rather than to a data
    // word.
    QTest::newRow("TBlobField") << u"TBlobField"_qs << u"000000"_qs;
    QTest::newRow("unknown") << u"TCurrencyField"_qs << u"000000"_qs;
    QTest::newRow("empty") << QString() << u"000000"_qs;
}

void TestTextFieldTypes::singleKindTests()
{
    QFETCH(QString, name);
    QFETCH(QString, flags);
    // QString::number on a bool promotes it to int, giving "1" or "0"; the six digits are joined
    // in the same order as the expected flags.
    const QString actual = QString::number(IsBooleanType(name)) + QString::number(IsDateTimeType(name))
        + QString::number(IsFloatType(name)) + QString::number(IsIntegerType(name))
        + QString::number(IsTextType(name)) + QString::number(IsMemoType(name));
    QCOMPARE(actual, flags);
}

// Each ColType has a display word, a schema word and single-kind flags. Key is expected to behave
// exactly like Integer. Real and Money share the number display word and the float flag but differ
// in schema word.
void TestTextFieldTypes::columnKinds_data()
{
    QTest::addColumn<ColType>("type");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("schemaWord");
    QTest::addColumn<QString>("flags"); // Boolean, DateTime, Float, Integer, Text, Memo
    QTest::newRow("Key") << ColType::Key << u"数字型"_qs << u"整数型"_qs << u"000100"_qs;
    QTest::newRow("Integer") << ColType::Integer << u"数字型"_qs << u"整数型"_qs << u"000100"_qs;
    QTest::newRow("Real") << ColType::Real << u"数字型"_qs << u"数字型"_qs << u"001000"_qs;
    QTest::newRow("Money") << ColType::Money << u"数字型"_qs << u"货币型"_qs << u"001000"_qs;
    QTest::newRow("DateTime") << ColType::DateTime << u"时间型"_qs << u"日期型"_qs << u"010000"_qs;
    QTest::newRow("Boolean") << ColType::Boolean << u"布尔型"_qs << u"布尔型"_qs << u"100000"_qs;
    QTest::newRow("Image") << ColType::Image << u"OLE型"_qs << u"OLE型"_qs << u"000000"_qs;
    QTest::newRow("Text") << ColType::Text << u"文本型"_qs << u"字符型"_qs << u"000010"_qs;
    QTest::newRow("Memo") << ColType::Memo << u"文本型"_qs << u"备注型"_qs << u"000011"_qs;
}

void TestTextFieldTypes::columnKinds()
{
    QFETCH(ColType, type);
    QFETCH(QString, word);
    QFETCH(QString, schemaWord);
    QFETCH(QString, flags);
    // The ColType overloads of FieldTypeName and of the Is*Type predicates are checked alongside
    // the string ones.
    QCOMPARE(FieldTypeName(type), word);
    QCOMPARE(SchemaTypeWord(type), schemaWord);
    // The schema word classes as the same result word as the kind itself.
    QCOMPARE(FieldTypeName(SchemaTypeWord(type)), word);
    const QString actual = QString::number(IsBooleanType(type)) + QString::number(IsDateTimeType(type))
        + QString::number(IsFloatType(type)) + QString::number(IsIntegerType(type))
        + QString::number(IsTextType(type)) + QString::number(IsMemoType(type));
    QCOMPARE(actual, flags);
}

// No QApplication is created: these checks need no event loop or GUI.
QTEST_APPLESS_MAIN(TestTextFieldTypes)
#include "tst_textfieldtypes.moc"
