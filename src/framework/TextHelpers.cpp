#include "framework/TextHelpers.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

namespace zv {

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Full-width digits "０"-"９" become "0"-"9".
void narrowDigits(QString &s)
{
    for (QChar &c : s) {
        if (c >= u'\uFF10' && c <= u'\uFF19')
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    }
}

bool allAsciiDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

} // namespace

QByteArray ToGbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QString FromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

int GbkLength(const QString &text)
{
    return int(ToGbk(text).size());
}

QString GbkLeft(const QString &text, int bytes)
{
    if (bytes <= 0)
        return {};
    QStringEncoder encoder("GB18030");
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // One code point at a time, so a surrogate pair stays whole.
        const qsizetype step = (text.at(i).isHighSurrogate() && i + 1 < text.size()
                                && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QByteArray piece = encoder.encode(QStringView(text).mid(i, step));
        const int len = int(piece.size());
        if (used + len > bytes)
            break;
        used += len;
        i += step;
    }
    return text.left(i);
}

QStringList SplitText(const QString &text, const QString &delimiter)
{
    if (text.isEmpty())
        return {};
    if (delimiter.isEmpty())
        return {text};
    return text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString ReplaceText(const QString &text, const QString &oldText, const QString &newText, bool all)
{
    if (oldText.isEmpty() || oldText == newText)
        return text;
    QString result = text;
    if (all)
        return result.replace(oldText, newText, Qt::CaseSensitive);
    const qsizetype at = result.indexOf(oldText, 0, Qt::CaseSensitive);
    if (at >= 0)
        result.replace(at, oldText.size(), newText);
    return result;
}

bool IsNumberText(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    int dots = 0;
    for (QChar c : s) {
        if (c == u'.')
            ++dots;
        else if (!isAsciiDigit(c) && c != u'-')
            return false;
    }
    if (dots > 1)
        return false;
    return !s.startsWith(u'.') && !s.endsWith(u'.');
}

bool IsDigitsOnly(const QString &text)
{
    return allAsciiDigits(text.trimmed());
}

bool IsEmailText(const QString &text)
{
    const QString s = text.trimmed();
    return !s.isEmpty() && s.contains(u'@') && s.contains(u'.');
}

QString CenterText(const QString &text, int width)
{
    const int length = GbkLength(text);
    if (length >= width)
        return text;
    const int front = (width - length) / 2;
    const int back = width - length - front;
    return QString(front, u' ') + text + QString(back, u' ');
}

QString RepeatText(const QString &text, int width)
{
    const QString unit = text.trimmed();
    const int unitLength = GbkLength(unit);
    if (unitLength == 0 || width <= 0)
        return {};
    const int times = (width + unitLength - 1) / unitLength;
    return unit.repeated(times);
}

int LastPosOf(const QString &word, const QString &text)
{
    if (word.isEmpty())
        return -1;
    qsizetype last = -1;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        last = at;
        from = at + word.size();
    }
    return int(last);
}

QString NormalizeDateText(const QString &text, const QString &shortDateFormat)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return {};

    narrowDigits(s);
    for (const char16_t *word : {u"年份", u"年度", u"年", u"月份", u"月"})
        s.replace(QString::fromUtf16(word), QStringLiteral("-"));
    for (const char16_t *word : {u"日", u"号", u"\u3000"})
        s.remove(QString::fromUtf16(word));
    s.replace(u'－', u'-');
    s.replace(u'．', u'.');
    s.replace(u'／', u'/');
    s.replace(u'＼', u'/');
    s.replace(u'\\', u'/');
    s.replace(u'＊', u'-');
    s.replace(u'*', u'-');
    s.replace(u'。', u'.');
    s = s.trimmed();
    for (QChar tail : {u'-', u'.', u'/', u'\\'}) {
        if (s.endsWith(tail))
            s.chop(1);
    }

    if (allAsciiDigits(s)) {
        const int monthPair = s.size() >= 6 ? s.mid(4, 2).toInt() : 0;
        if (s.size() == 8) {
            s = s.left(4) + u'-' + s.mid(4, 2) + u'-' + s.mid(6, 2);
        } else if (s.size() == 7) {
            // Seven digits are either yyyyMMd or yyyyMdd ("2024111" could be
            // 11 January or 1 November). The rule: when the fifth and sixth
            // digits make a month (01-12) they are the month and the last
            // digit is the day ("2024125" is 2024-12-05, "2024111" is
            // 2024-11-01); otherwise the fifth digit is the month and the
            // last two the day ("2024315" is 2024-03-15). No digit typed is
            // ever dropped.
            if (monthPair > 12)          // yyyyMdd
                s = s.left(4) + QStringLiteral("-0") + s.mid(4, 1) + u'-' + s.mid(5, 2);
            else if (monthPair >= 1)     // yyyyMMd
                s = s.left(4) + u'-' + s.mid(4, 2) + QStringLiteral("-0") + s.mid(6, 1);
        } else if (s.size() == 6) {
            if (monthPair > 12)          // yyyymd
                s = s.left(4) + QStringLiteral("-0") + s.mid(4, 1) + QStringLiteral("-0") + s.mid(5, 1);
            else if (monthPair >= 1)     // yyyymm: the first of that month
                s = s.left(4) + u'-' + s.mid(4, 2);
        }
    }

    // A year alone means its first of January, a year and month the first of
    // that month.
    static const auto isYearMonth = [](const QString &t) {
        if (t.size() != 6 && t.size() != 7)
            return false;
        if (!allAsciiDigits(t.left(4)))
            return false;
        const QChar sep = t.at(4);
        if (sep != u'-' && sep != u'.' && sep != u'/')
            return false;
        return allAsciiDigits(t.mid(5));
    };
    if (s.size() == 4 && allAsciiDigits(s))
        s += QStringLiteral("-01-01");
    else if (isYearMonth(s))
        s += QStringLiteral("-01");

    // Separators of the date follow the short date format; a time after the
    // date (after the first blank) keeps its own.
    qsizetype dateEnd = s.indexOf(u' ');
    if (dateEnd < 0)
        dateEnd = s.size();
    QString date = s.left(dateEnd);
    if (shortDateFormat.contains(u'-')) {
        date.replace(u'.', u'-').replace(u'/', u'-');
    } else if (shortDateFormat.contains(u'.')) {
        date.replace(u'-', u'.').replace(u'/', u'.');
    } else if (shortDateFormat.contains(u'/')) {
        date.replace(u'-', u'/').replace(u'.', u'/');
    }
    return date + s.mid(dateEnd);
}

QString NormalizeNumberText(const QString &text)
{
    QString s = text.toUpper().trimmed();
    if (s.isEmpty())
        return QStringLiteral("0");

    narrowDigits(s);
    s.replace(u'。', u'.');
    s.replace(u'．', u'.');
    s.remove(u',');

    // Drop what stands before the number: a currency sign, a label. A decimal
    // point directly before a digit belongs to the number (".5" is 0.5).
    qsizetype start = 0;
    while (start < s.size()) {
        const QChar c = s.at(start);
        if (c == u'-' || isAsciiDigit(c))
            break;
        if (c == u'.' && start + 1 < s.size() && isAsciiDigit(s.at(start + 1)))
            break;
        ++start;
    }
    qsizetype end = s.size();
    while (end > start && !isAsciiDigit(s.at(end - 1)))
        --end;
    s = s.mid(start, end - start);
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    else if (s.startsWith(QStringLiteral("-.")))
        s.insert(1, u'0');

    if (!IsNumberText(s)) {
        qsizetype run = 0;
        while (run < s.size() && (isAsciiDigit(s.at(run)) || s.at(run) == u'.'))
            ++run;
        s.truncate(run);
    }
    if (s.isEmpty() || !IsNumberText(s))
        return QStringLiteral("0");
    return s;
}

namespace {

// Text made only of double-byte characters: an even number of bytes and
// every lead byte (first, third, ...) at or above 0x80.
bool onlyDoubleByte(const QByteArray &bytes)
{
    if (bytes.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        if (quint8(bytes.at(i)) < 0x80)
            return false;
    }
    return true;
}

QString encodePassword(const QByteArray &plain, const QByteArray &key)
{
    for (;;) {
        int s = int(QRandomGenerator::global()->bounded(256));
        QByteArray out;
        out.reserve(2 + plain.size() * 2);
        out += QByteArray::number(s, 16).rightJustified(2, '0');
        for (qsizetype i = 0; i < plain.size(); ++i) {
            const int b = quint8(plain.at(i));
            const int k = quint8(key.at(i % key.size()));
            s = ((s + b) % 255) ^ k;
            out += QByteArray::number(s, 16).rightJustified(2, '0');
        }
        out = out.toUpper();
        // A code of decimal digits only could be taken for a number; draw a
        // new seed until it holds a hex letter.
        for (char c : std::as_const(out)) {
            if (c >= 'A' && c <= 'F')
                return QString::fromLatin1(out);
        }
    }
}

QString decodePassword(const QString &code, const QByteArray &key)
{
    const QByteArray hex = code.toLatin1();
    if (code.size() % 2 != 0 || hex.size() < 2)
        return {};
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    auto pair = [&](qsizetype at, int &value) {
        const int hi = nibble(hex.at(at));
        const int lo = nibble(hex.at(at + 1));
        value = hi * 16 + lo;
        return hi >= 0 && lo >= 0;
    };
    int s = 0;
    if (!pair(0, s))
        return {};
    QByteArray plain;
    plain.reserve(hex.size() / 2);
    for (qsizetype at = 2, i = 0; at < hex.size(); at += 2, ++i) {
        int c = 0;
        if (!pair(at, c))
            return {};
        const int k = quint8(key.at(i % key.size()));
        const int d = c ^ k;
        const int b = s < d ? d - s : d - s + 255;
        // Encoding never yields 0 or 255 here; such a byte means the text
        // was not made by the encoder.
        if (b <= 0 || b >= 255)
            return {};
        plain += char(b);
        s = c;
    }
    QStringDecoder decoder("GB18030");
    const QString text = decoder.decode(plain);
    if (decoder.hasError())
        return {};
    return text;
}

} // namespace

QString CodePassword(const QString &text, const QString &key, bool encode)
{
    QByteArray keyBytes = ToGbk(key.trimmed());
    if (keyBytes.isEmpty())
        keyBytes = ToGbk(QString::fromUtf16(kDefaultPasswordKey));
    if (encode) {
        const QByteArray plain = ToGbk(text);
        if (plain.isEmpty() || onlyDoubleByte(plain))
            return {};
        return encodePassword(plain, keyBytes);
    }
    const QString code = text.trimmed();
    if (code.isEmpty())
        return {};
    // A code is ASCII hex; anything else is not one.
    for (QChar c : code) {
        if (c.unicode() >= 0x80)
            return {};
    }
    return decodePassword(code, keyBytes);
}

} // namespace zv
