#include "framework/Pinyin.h"

#include "framework/TextHelpers.h"

namespace zv {

namespace {

// kGbkInitials[lead - 0x81][trail - 0x40]: the initial of every double-byte
// GBK code position, '.' where there is no syllable.
#include "../../resources/pinyin/gbk_initials.inc"

// Single bytes that stand for themselves.
bool keptAscii(quint8 b)
{
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
        return true;
    switch (b) {
    case '!': case '"': case '#': case '$': case '%': case '&': case '(': case ')':
    case '*': case '+': case '-': case '.': case ':': case '<': case '>': case '?':
    case '@': case '[': case ']': case '^':
        return true;
    default:
        return false;
    }
}

// Row 0xA2: the numbered forms ⅰ-ⅹ, ⒈-⒛, ⑴-⒇, ①-⑩, ㈠-㈩ and Ⅰ-Ⅻ.
int numberOfRowA2(quint8 trail)
{
    struct Range { quint8 first, last; };
    static constexpr Range ranges[] = {
        {0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC},
    };
    for (const Range &r : ranges) {
        if (trail >= r.first && trail <= r.last)
            return trail - r.first + 1;
    }
    return 0;
}

// Row 0xA6: Α-Ω at 0xA1-0xB8 and α-ω at 0xC1-0xD8, by the first letter of
// their Latin transliteration (a, b, g, d, e, z, e, th, i, k, l, m, n, x, o,
// p, r, s, t, y, ph, ch, ps, o).
QChar greekInitial(quint8 trail)
{
    static constexpr char letters[] = "ABGDEZETIKLMNXOPRSTYPCPO";
    if (trail >= 0xA1 && trail <= 0xB8)
        return QChar(letters[trail - 0xA1]);
    if (trail >= 0xC1 && trail <= 0xD8)
        return QChar(letters[trail - 0xC1]);
    return {};
}

// Row 0xA3: full-width brackets, digits and letters give their ASCII form.
bool fullWidthKept(quint8 trail)
{
    return trail == 0xA8 || trail == 0xA9 || (trail >= 0xB0 && trail <= 0xB9)
        || (trail >= 0xC1 && trail <= 0xDB) || trail == 0xDD || (trail >= 0xE1 && trail <= 0xFA);
}

void appendDoubleByte(QString &out, quint8 lead, quint8 trail)
{
    if (lead == 0xA3 && fullWidthKept(trail)) {
        out += QChar(trail - 0x80);
        return;
    }
    if (lead == 0xA2) {
        if (const int n = numberOfRowA2(trail))
            out += QString::number(n).left(1);
        return;
    }
    if (lead == 0xA6) {
        if (const QChar c = greekInitial(trail); !c.isNull()) {
            out += c;
            return;
        }
    }
    if (lead < kGbkLeadFirst || lead > kGbkLeadLast || trail < kGbkTrailFirst || trail > kGbkTrailLast)
        return;
    const char letter = kGbkInitials[lead - kGbkLeadFirst][trail - kGbkTrailFirst];
    if (letter != '.')
        out += QChar(letter);
}

} // namespace

QString PinyinInitials(const QString &text)
{
    const QByteArray bytes = ToGbk(text);
    QString out;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const quint8 b = quint8(bytes.at(i));
        if (b >= 0x81 && i + 1 < n) {
            const quint8 next = quint8(bytes.at(i + 1));
            if (next >= 0x30 && next <= 0x39) {
                // A four-byte GB18030 sequence: a character outside GBK.
                i += 4;
                continue;
            }
            if (next >= 0x40) {
                appendDoubleByte(out, b, next);
                i += 2;
                continue;
            }
        }
        if (b < 0x80 && keptAscii(b))
            out += QChar(b);
        ++i;
    }
    return out.trimmed().toUpper();
}

} // namespace zv
