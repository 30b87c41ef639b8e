/*
 * Maps column types, given as field class names, schema words or ColType values, to a small set of
 * type words and answers yes-or-no type questions. All the string overloads go through inList
 * against fixed '/'-delimited lists, while the ColType overloads are plain switches. FieldTypeName
 * tests the lists in a fixed order and falls back to the text word.
 */
#include "framework/FieldTypes.h"

#include <QList>

namespace zv {

namespace {

// A name matches a list when it is one of its "/"-separated entries,
// compared trimmed and in lower case. Comparing whole entries keeps a name
// that itself contains "/" from matching across two entries.
bool inList(const QString &name, QStringView list)
{
    // Only the name is trimmed; list entries are only lowered, so a list entry must hold no
    // spaces. An empty name never matches.
    const QString key = name.trimmed().toLower();
    if (key.isEmpty())
        return false;
    // SkipEmptyParts drops the empty pieces produced by the leading and trailing '/'.
    for (QStringView entry : list.split(u'/', Qt::SkipEmptyParts)) {
        if (entry.toString().toLower() == key)
            return true;
    }
    return false;
}

// The number list also holds the schema words 整数型 and 浮点型, so that every
// type word of the schema classes as what it stores.
constexpr QStringView kNumberList =
    u"/TIntegerField/TBCDField/TAutoIncField/TLargeintField/TFloatField/TSmallintField/货币型/数字型/"
    u"整数型/浮点型/";
constexpr QStringView kDateTimeList = u"/TDateTimeField/时间型/日期型/";
constexpr QStringView kBooleanList = u"/TBooleanField/布尔型/是否型/";
constexpr QStringView kOleList = u"/TBlobField/OLE型/";
constexpr QStringView kTextList =
    u"/TWideStringField/TMemoField/TStringField/TBytesField/TVarBytesField/文本型/";
// 数字型 is in the number list but in neither the float nor the integer list, so IsFloatType("数字型")
// is false even though FieldTypeName gives it 数字型.
constexpr QStringView kFloatList = u"/TBCDField/TFloatField/货币型/浮点型/";
constexpr QStringView kIntegerList = u"/TIntegerField/TAutoIncField/TLargeintField/TSmallintField/整数型/";
constexpr QStringView kMemoList = u"/TMemoField/备注型/";

} // namespace

// The lists are tried as number, date-time, boolean, OLE; everything else, including memo words,
// unknown names and empty input, gives 文本型. Example: " tfloatfield " is trimmed, lowered and found
// in the number list.
QString FieldTypeName(const QString &name)
{
    if (inList(name, kNumberList))
        return QStringLiteral("数字型");
    if (inList(name, kDateTimeList))
        return QStringLiteral("时间型");
    if (inList(name, kBooleanList))
        return QStringLiteral("布尔型");
    if (inList(name, kOleList))
        return QStringLiteral("OLE型");
    return QStringLiteral("文本型");
}

// Text and Memo break out to the shared fallback, which any value outside the listed cases also
// reaches.
QString FieldTypeName(ColType type)
{
    switch (type) {
    case ColType::Key:
    case ColType::Integer:
    case ColType::Real:
    case ColType::Money:
        return QStringLiteral("数字型");
    case ColType::DateTime:
        return QStringLiteral("时间型");
    case ColType::Boolean:
        return QStringLiteral("布尔型");
    case ColType::Image:
        return QStringLiteral("OLE型");
    case ColType::Text:
    case ColType::Memo:
        break;
    }
    return QStringLiteral("文本型");
}

// This vocabulary differs from FieldTypeName: Real gives 数字型, DateTime 日期型 and Text 字符型. Passed
// back through FieldTypeName, 字符型 and 备注型 both become 文本型.
QString SchemaTypeWord(ColType type)
{
    switch (type) {
    case ColType::Key:
    case ColType::Integer:
        return QStringLiteral("整数型");
    case ColType::Real:
        return QStringLiteral("数字型");
    case ColType::Money:
        return QStringLiteral("货币型");
    case ColType::DateTime:
        return QStringLiteral("日期型");
    case ColType::Boolean:
        return QStringLiteral("布尔型");
    case ColType::Image:
        return QStringLiteral("OLE型");
    case ColType::Memo:
        return QStringLiteral("备注型");
    case ColType::Text:
        break;
    }
    return QStringLiteral("字符型");
}

bool IsBooleanType(const QString &name) { return inList(name, kBooleanList); }
bool IsDateTimeType(const QString &name) { return inList(name, kDateTimeList); }
bool IsFloatType(const QString &name) { return inList(name, kFloatList); }
bool IsIntegerType(const QString &name) { return inList(name, kIntegerList); }
bool IsTextType(const QString &name) { return inList(name, kTextList); }
bool IsMemoType(const QString &name) { return inList(name, kMemoList); }

bool IsBooleanType(ColType type) { return type == ColType::Boolean; }
bool IsDateTimeType(ColType type) { return type == ColType::DateTime; }
bool IsFloatType(ColType type) { return type == ColType::Real || type == ColType::Money; }
bool IsIntegerType(ColType type) { return type == ColType::Key || type == ColType::Integer; }
bool IsTextType(ColType type) { return type == ColType::Text || type == ColType::Memo; }
bool IsMemoType(ColType type) { return type == ColType::Memo; }

} // namespace zv
