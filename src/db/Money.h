#pragma once
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>

// A money amount held as whole fen. Every conversion from a decimal value
// rounds half away from zero to two decimals.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromFen(std::int64_t fen) { Money m; m.m_fen = fen; return m; }
    static Money fromDouble(double yuan);
    // Parses "12", "12.3", "-0.125" (rounded), "1,234.50"; ok=false on anything else.
    static Money fromString(const QString &text, bool *ok = nullptr);
    // Reads a database value (number, numeric text or NULL = 0).
    static Money fromVariant(const QVariant &v);

    constexpr std::int64_t fen() const { return m_fen; }
    double toDouble() const { return double(m_fen) / 100.0; }
    // Formatted "0.00".
    QString toString() const;
    // The value bound into SQL: decimal text, exact on both engines.
    QVariant toSql() const { return toString(); }
    // An SQL expression rounding `expr` to `decimals` places, on either
    // engine: a relative update of an amount, points or a remainder stores
    // the decimal figure (88.15), never the binary sum (88.1500000000002).
    // Money columns keep four decimals, points and remainders two.
    static QString SqlRounded(const QString &expr, int decimals = 4)
    {
        return QStringLiteral("ROUND(CAST(%1 AS NUMERIC),%2)").arg(expr).arg(decimals);
    }

    // Multiplies by a decimal factor (quantity, rate) and rounds to fen.
    Money times(double factor) const;
    // Applies a percentage rate (100 = unchanged) and rounds to fen.
    Money percent(double rate) const { return times(rate / 100.0); }

    constexpr Money operator+(Money o) const { return fromFen(m_fen + o.m_fen); }
    constexpr Money operator-(Money o) const { return fromFen(m_fen - o.m_fen); }
    constexpr Money operator-() const { return fromFen(-m_fen); }
    Money &operator+=(Money o) { m_fen += o.m_fen; return *this; }
    Money &operator-=(Money o) { m_fen -= o.m_fen; return *this; }
    constexpr auto operator<=>(const Money &) const = default;
    constexpr bool isZero() const { return m_fen == 0; }

private:
    std::int64_t m_fen = 0;
};
Q_DECLARE_METATYPE(Money)
