#pragma once
// Field-type words. Windows, export templates and the schema upkeep name the
// type of a column with a small vocabulary of Chinese words; a column is
// described either by a data-access field class name ("TIntegerField"), by
// such a word ("货币型"), or by our own column kind.
#include "db/Dialect.h"

#include <QString>

namespace zv {

// One of "数字型", "时间型", "布尔型", "OLE型" or "文本型" (also for every name
// that is in no list). Names are compared trimmed and without regard to case.
// The schema words 整数型 and 浮点型 give "数字型".
QString FieldTypeName(const QString &name);
// The same five words for a column kind: Key, Integer, Real and Money are
// "数字型", DateTime "时间型", Boolean "布尔型", Image "OLE型", Text and Memo
// "文本型".
QString FieldTypeName(ColType type);
// The schema word of a column kind: "整数型" (Key, Integer), "数字型" (Real),
// "货币型", "日期型", "布尔型", "OLE型", "字符型" (Text), "备注型" (Memo).
QString SchemaTypeWord(ColType type);

bool IsBooleanType(const QString &name);   // TBooleanField, 布尔型, 是否型
bool IsDateTimeType(const QString &name);  // TDateTimeField, 时间型, 日期型
bool IsFloatType(const QString &name);     // TBCDField, TFloatField, 货币型, 浮点型
bool IsIntegerType(const QString &name);   // TIntegerField, TAutoIncField, TLargeintField, TSmallintField, 整数型
bool IsTextType(const QString &name);      // TWideStringField, TMemoField, TStringField, TBytesField, TVarBytesField, 文本型
bool IsMemoType(const QString &name);      // TMemoField, 备注型

bool IsBooleanType(ColType type);   // Boolean
bool IsDateTimeType(ColType type);  // DateTime
bool IsFloatType(ColType type);     // Real, Money
bool IsIntegerType(ColType type);   // Key, Integer
bool IsTextType(ColType type);      // Text, Memo
bool IsMemoType(ColType type);      // Memo

} // namespace zv
