/*
 * Checks a text against the column definitions of the schema before it is written. CheckText first
 * rejects a NUL or an unpaired surrogate, then compares the text's character count, with a
 * surrogate pair counted once, to MaxLength of the column; it returns the matching message or an
 * empty string when the text can be stored.
 */
#include "db/FieldLimits.h"

#include "db/Schema.h"

namespace fieldlimits {

namespace {
// A text column declared without a width gets this width on both engines.
constexpr int kDefaultTextWidth = 255;
} // namespace

// The first column with exactly that name decides; an unknown table, an unknown column or any
// non-Text column gives 0, which callers read as no limit.
int MaxLength(const QString &table, const QString &column)
{
    const schema::Table *t = schema::FindTable(table);
    if (!t) return 0;
    for (const schema::Column &c : t->columns) {
        if (c.name != column) continue;
        if (c.type != ColType::Text) return 0;
        return c.length > 0 ? c.length : kDefaultTextWidth;
    }
    return 0;
}

// Example: "a" followed by an emoji is three UTF-16 units and counts 2; a lone high surrogate
// counts as one.
int CharacterCount(const QString &text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

// A high surrogate is fine only with a low surrogate right after it, which is then skipped; a low
// surrogate reached on its own is bad.
bool HasBadCharacter(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() == 0) return true;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

QString TooLongMessage(const QString &field, int maxLength)
{
    return QStringLiteral("[%1]最多只能输入%2个字符,请您重新输入").arg(field).arg(maxLength);
}

QString BadCharacterMessage(const QString &field)
{
    return QStringLiteral("[%1]含有不能保存的字符,请您重新输入").arg(field);
}

// Bad characters are checked first, so a text that is too long and holds a NUL gets the
// bad-character message.
QString CheckText(const QString &table, const QString &column, const QString &text, const QString &field)
{
    const QString name = field.isEmpty() ? column : field;
    if (HasBadCharacter(text)) return BadCharacterMessage(name);
    const int max = MaxLength(table, column);
    if (max > 0 && CharacterCount(text) > max) return TooLongMessage(name, max);
    return {};
}

} // namespace fieldlimits
