/*
 * Converts decimal text, database values and doubles into whole fen, and fen back to two-decimal
 * text. Text is parsed digit by digit without floating point, so only the third decimal decides
 * the rounding. Doubles and multiplications go through roundHalfAway on a long double instead.
 * fromVariant tries the exact text parse first and falls back to a double only when the text is
 * not a plain amount.
 */
#include "db/Money.h"

#include <cmath>

namespace {
std::int64_t roundHalfAway(long double v)
{
    // Values come from decimal text or binary doubles; a tiny bias keeps
    // 2.675 (stored as 2.67499999...) rounding the way a cashier expects.
    const long double eps = 1e-9L;
    // The sign is split off so both sides round away from zero: 2.5 gives 3 and -2.5 gives
    // -floor(3.0+eps) = -3.
    return v >= 0 ? std::int64_t(std::floor(v + 0.5L + eps)) : -std::int64_t(std::floor(-v + 0.5L + eps));
}
}

Money Money::fromDouble(double yuan)
{
    // Scaled to fen before rounding, so the bias acts on the fen figure: 12.345 yuan becomes
    // 1234.5 and rounds to 1235 fen.
    return fromFen(roundHalfAway((long double)yuan * 100.0L));
}

Money Money::fromString(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    if (ok) *ok = false;
    // Thousands separators only between groups of three digits of the whole
    // part ("1,234.50", "-12,345,678"): "1,5" or "12,34" is not an amount.
    if (t.contains(QLatin1Char(','))) {
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        const QString whole = dot < 0 ? t : t.left(dot);
        // A comma after the decimal point, as in "1.234,5", rejects the text.
        if (dot >= 0 && t.indexOf(QLatin1Char(','), dot) >= 0) return Money();
        const qsizetype sign = whole.startsWith(QLatin1Char('-')) || whole.startsWith(QLatin1Char('+')) ? 1 : 0;
        const QStringList groups = whole.mid(sign).split(QLatin1Char(','));
        // "12,345" passes. "1234,567" fails on the first group's length, ",123" on its emptiness
        // and "1,23" on a later group's length.
        if (groups.first().isEmpty() || groups.first().size() > 3) return Money();
        for (qsizetype g = 1; g < groups.size(); ++g)
            if (groups[g].size() != 3) return Money();
        t.remove(QLatin1Char(','));
    }
    if (t.isEmpty()) return Money();
    bool neg = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) { neg = t[0] == QLatin1Char('-'); i = 1; }
    std::int64_t whole = 0;
    int digits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i, ++digits) {
        whole = whole * 10 + t[i].digitValue();
        // The whole part is capped near 9e14 yuan, so whole*100 and the sums below stay far inside
        // 64 bits. A longer number fails.
        if (whole > 900000000000000LL) return Money();
    }
    std::int64_t frac = 0;   // in 1/1000 yuan for rounding
    int fracDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        for (; i < t.size() && t[i].isDigit(); ++i) {
            // Two decimals are kept, the third decides the rounding and later digits are skipped.
            // "1,234.567" gives whole 1234, frac 56 and a round-up, so 123457 fen.
            if (fracDigits < 2) { frac = frac * 10 + t[i].digitValue(); }
            else if (fracDigits == 2) { roundUp = t[i].digitValue() >= 5; }
            ++fracDigits;
        }
        // "12.3" means 30 fen, not 3.
        if (fracDigits == 1) frac *= 10;
    }
    // Trailing characters, a bare sign or a bare dot fail. ".5" alone passes as 50 fen.
    if (i != t.size() || (digits == 0 && fracDigits == 0)) return Money();
    // The round-up is added to the magnitude before the sign, so "-0.125" gives -13 fen.
    std::int64_t fen = whole * 100 + frac + (roundUp ? 1 : 0);
    if (ok) *ok = true;
    return fromFen(neg ? -fen : fen);
}

Money Money::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return Money();
    if (v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray) {
        bool ok = false;
        Money m = fromString(v.toString(), &ok);
        if (ok) return m;
        // Text that is not a plain amount is read as a double instead.
        return fromDouble(v.toDouble());
    }
    if (v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int)
        return fromFen(v.toLongLong() * 100);
    return fromDouble(v.toDouble());
}

QString Money::toString() const
{
    // The sign is written apart from the magnitude, so -5 fen prints as "-0.05", a sign that a/100
    // = 0 alone would lose.
    const std::int64_t a = m_fen < 0 ? -m_fen : m_fen;
    return QStringLiteral("%1%2.%3")
        .arg(m_fen < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

Money Money::times(double factor) const
{
    // 1999 fen times 0.85 is 1699.15, which rounds to 1699 fen.
    return fromFen(roundHalfAway((long double)m_fen * (long double)factor));
}
