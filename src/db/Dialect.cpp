/*
 * Implements the two engine dialects behind Dialect::create and the static name and text helpers
 * they share. Each dialect method that takes a column name passes it through q, that is columnRef
 * and then quoteIdent, so every identifier reaches SQL in double quotes with its inner quotes
 * doubled; methods that take an expression paste it as given. SqliteDialect and PgDialect return
 * fixed SQL per engine, and create picks PgDialect only for PostgreSQL, SqliteDialect for every
 * other engine. foldForSearch (in C++) and PgDialect::searchFoldExpr (in SQL) map the same
 * character ranges, so text folded on either side compares equal.
 */
#include "db/Dialect.h"

namespace {

// Turns a code-written reference into quoted SQL: "[t.a]" gives "t"."a", "a" gives "a".
QString q(const QString &column) { return Dialect::columnRef(column); }

class SqliteDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::SQLite; }
    QString databaseClass() const override { return QStringLiteral("sqlite"); }
    QString databaseLetter() const override { return QStringLiteral("A"); }
    QString trueLiteral() const override { return QStringLiteral("1"); }
    QString falseLiteral() const override { return QStringLiteral("0"); }
    // Takes the first ten characters of the stored text, so '2024-03-05 10:00:00' gives
    // '2024-03-05'; a NULL column gives '1901-01-01'.
    QString dateOnlyExpr(const QString &c) const override
    {
        return QStringLiteral("COALESCE(substr(%1,1,10),'1901-01-01')").arg(q(c));
    }
    QString dateTextExpr(const QString &c) const override
    {
        return QStringLiteral("substr(%1,1,10)").arg(q(c));
    }
    // The kind is trimmed and lower-cased first, so " Sum " matches sum; only sum wraps an
    // aggregate, and an unknown kind gives an empty string that the caller must not paste into
    // SQL.
    QString nullSafeExpr(const QString &c, const QString &kind) const override
    {
        const QString k = kind.trimmed().toLower();
        if (k == QLatin1String("sum")) return QStringLiteral("COALESCE(sum(%1),0)").arg(q(c));
        if (k == QLatin1String("string")) return QStringLiteral("COALESCE(%1,'')").arg(q(c));
        if (k == QLatin1String("number")) return QStringLiteral("COALESCE(%1,0)").arg(q(c));
        if (k == QLatin1String("date")) return QStringLiteral("COALESCE(%1,'1901-01-01')").arg(q(c));
        if (k == QLatin1String("datetime")) return QStringLiteral("COALESCE(%1,'1901-01-01 08:08:08')").arg(q(c));
        return QString();
    }
    // The expression is pasted as given (not through q), so callers pass an already quoted column
    // or a parameter marker.
    QString searchFoldExpr(const QString &x) const override { return QStringLiteral("zv_fold(%1)").arg(x); }
    QString likeOperator() const override { return QStringLiteral("LIKE"); }
    // Traced: x = -2.5: CAST gives -2 (truncation), -2.5 < -2 is 1, so -2 - 1 = -3; x = 2.5: CAST
    // gives 2, 2.5 < 2 is 0, so 2. The expression appears four times, so it is evaluated that
    // often.
    QString integerPartExpr(const QString &x) const override
    {
        // Rounds toward minus infinity like floor().
        return QStringLiteral("(CAST((%1) AS INTEGER) - ((%1) < CAST((%1) AS INTEGER)))").arg(x);
    }
    QString currentDateExpr() const override { return QStringLiteral("date('now','localtime')"); }
    QString lengthExpr(const QString &x) const override { return QStringLiteral("length(%1)").arg(x); }
    // A Text column of length 0 or less becomes VARCHAR(255); the final return only runs for a
    // value outside the enumerators.
    QString columnType(ColType t, int length) const override
    {
        switch (t) {
        case ColType::Key: return QStringLiteral("INTEGER");
        case ColType::Text: return QStringLiteral("VARCHAR(%1)").arg(length > 0 ? length : 255);
        case ColType::Memo: return QStringLiteral("TEXT");
        case ColType::Integer: return QStringLiteral("INTEGER");
        case ColType::Real: return QStringLiteral("DOUBLE");
        case ColType::Money: return QStringLiteral("NUMERIC(19,4)");
        case ColType::Boolean: return QStringLiteral("BOOLEAN");
        case ColType::DateTime: return QStringLiteral("DATETIME");
        case ColType::Image: return QStringLiteral("BLOB");
        }
        return QString();
    }
    // INTEGER PRIMARY KEY makes the column SQLite's rowid, and AUTOINCREMENT keeps ids of deleted
    // rows from being handed out again.
    QString keyColumnDef(const QString &c) const override
    {
        return q(c) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    QString booleanDefault(bool v) const override { return v ? QStringLiteral("1") : QStringLiteral("0"); }
};

class PgDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    QString databaseClass() const override { return QStringLiteral("postgresql"); }
    QString databaseLetter() const override { return QStringLiteral("S"); }
    QString trueLiteral() const override { return QStringLiteral("TRUE"); }
    QString falseLiteral() const override { return QStringLiteral("FALSE"); }
    // to_char formats a timestamp column as text, so both engines yield the same 'yyyy-MM-dd' text
    // shape.
    QString dateOnlyExpr(const QString &c) const override
    {
        return QStringLiteral("COALESCE(to_char(%1,'YYYY-MM-DD'),'1901-01-01')").arg(q(c));
    }
    QString dateTextExpr(const QString &c) const override
    {
        return QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(q(c));
    }
    QString nullSafeExpr(const QString &c, const QString &kind) const override
    {
        const QString k = kind.trimmed().toLower();
        if (k == QLatin1String("sum")) return QStringLiteral("COALESCE(sum(%1),0)").arg(q(c));
        if (k == QLatin1String("string")) return QStringLiteral("COALESCE(%1,'')").arg(q(c));
        if (k == QLatin1String("number")) return QStringLiteral("COALESCE(%1,0)").arg(q(c));
        // The defaults are typed TIMESTAMP so that COALESCE has one type with a timestamp column.
        if (k == QLatin1String("date")) return QStringLiteral("COALESCE(%1,TIMESTAMP '1901-01-01')").arg(q(c));
        if (k == QLatin1String("datetime")) return QStringLiteral("COALESCE(%1,TIMESTAMP '1901-01-01 08:08:08')").arg(q(c));
        return QString();
    }
    // Both tables are built once. from holds 10 full-width digits, 26 full-width capitals, 26
    // full-width small letters and 26 ASCII capitals (88 characters); to holds 10 digits and the
    // alphabet three times (88). translate maps by position, so U+FF21 at index 10 becomes 'a' and
    // 'Z' at index 87 becomes 'z'; characters not in from stay.
    QString searchFoldExpr(const QString &x) const override
    {
        static const QString from = [] {
            QString f;
            for (char16_t c = 0xFF10; c <= 0xFF19; ++c) f += QChar(c);
            for (char16_t c = 0xFF21; c <= 0xFF3A; ++c) f += QChar(c);
            for (char16_t c = 0xFF41; c <= 0xFF5A; ++c) f += QChar(c);
            for (char16_t c = 'A'; c <= 'Z'; ++c) f += QChar(c);
            return f;
        }();
        // Must stay exactly as long as from and in the same order, or translate maps letters to
        // the wrong characters or drops them.
        static const QString to = QStringLiteral("0123456789") + QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(3);
        // The three-argument arg substitutes in one pass, so a '%2' inside x is not replaced
        // again; neither table holds a single quote, so both sit inside the literals as they are.
        return QStringLiteral("translate(%1, '%2', '%3')").arg(x, from, to);
    }
    QString likeOperator() const override { return QStringLiteral("ILIKE"); }
    QString integerPartExpr(const QString &x) const override { return QStringLiteral("floor(%1)").arg(x); }
    QString currentDateExpr() const override { return QStringLiteral("CURRENT_DATE"); }
    // char_length counts characters, not bytes.
    QString lengthExpr(const QString &x) const override { return QStringLiteral("char_length(%1)").arg(x); }
    QString columnType(ColType t, int length) const override
    {
        switch (t) {
        case ColType::Key: return QStringLiteral("BIGINT");
        case ColType::Text: return QStringLiteral("VARCHAR(%1)").arg(length > 0 ? length : 255);
        case ColType::Memo: return QStringLiteral("TEXT");
        case ColType::Integer: return QStringLiteral("INTEGER");
        case ColType::Real: return QStringLiteral("DOUBLE PRECISION");
        case ColType::Money: return QStringLiteral("NUMERIC(19,4)");
        case ColType::Boolean: return QStringLiteral("BOOLEAN");
        // TIMESTAMP(0) keeps whole seconds only.
        case ColType::DateTime: return QStringLiteral("TIMESTAMP(0)");
        case ColType::Image: return QStringLiteral("BYTEA");
        }
        return QString();
    }
    QString keyColumnDef(const QString &c) const override
    {
        // BY DEFAULT (not ALWAYS) lets an INSERT give its own ID value while still generating one
        // when the column is left out.
        return q(c) + QStringLiteral(" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    QString booleanDefault(bool v) const override { return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
};

} // namespace

// Any engine other than PostgreSQL, including future values, gets the SQLite dialect.
std::unique_ptr<Dialect> Dialect::create(Engine engine)
{
    if (engine == Engine::PostgreSQL) return std::make_unique<PgDialect>();
    return std::make_unique<SqliteDialect>();
}

// Traced: "[t.a]" loses its brackets to "t.a", the dot (1) has no parenthesis, so "a" remains;
// "sum(t.a)" has its dot (5) after the parenthesis (3) and stays whole. Doubled quotes inside the
// name become single ones.
QString Dialect::bareName(const QString &name)
{
    QString n = name.trimmed();
    if (n.size() >= 2 && ((n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
                          || (n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))))
        n = n.mid(1, n.size() - 2);
    // "t.a" is an alias and a column; a dot inside a parenthesis belongs to the name.
    const int dot = n.indexOf(QLatin1Char('.'));
    const int paren = n.indexOf(QLatin1Char('('));
    if (dot >= 0 && (paren < 0 || dot < paren)) n = n.mid(dot + 1);
    n.replace(QLatin1String("\"\""), QLatin1String("\""));
    return n.trimmed();
}

// Example: a"b becomes "a""b".
QString Dialect::quoteIdent(const QString &name)
{
    // Every name is quoted whole, whatever it already looks like: a name
    // that arrives as "a" OR 1=1 --" stays one (odd) identifier.
    QString e = name;
    e.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + e + QLatin1Char('"');
}

// Only the bracket form is split, and only at the first dot when it is not the first character and
// comes before any parenthesis: "[t.a]" gives "t"."a", "[.a]" gives ".a" as one name, and a plain
// t.a is quoted whole as "t.a".
QString Dialect::columnRef(const QString &name)
{
    const QString n = name.trimmed();
    if (n.size() >= 2 && n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']'))) {
        const QString inner = n.mid(1, n.size() - 2);
        const int dot = inner.indexOf(QLatin1Char('.'));
        const int paren = inner.indexOf(QLatin1Char('('));
        if (dot > 0 && (paren < 0 || dot < paren))
            return quoteIdent(inner.left(dot)) + QLatin1Char('.') + quoteIdent(inner.mid(dot + 1));
        return quoteIdent(inner);
    }
    return quoteIdent(n);
}

// Works per UTF-16 unit; all mapped ranges lie in the basic plane, so surrogate pairs pass
// through, and every mapping is one unit for one, so the length never changes. Example: "ＡＢ１x"
// gives "ab1x".
QString Dialect::foldForSearch(const QString &text)
{
    QString r = text;
    for (QChar &c : r) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z') c = QChar(char16_t(u + 32));
        else if (u >= 0xFF10 && u <= 0xFF19) c = QChar(char16_t('0' + (u - 0xFF10)));
        else if (u >= 0xFF21 && u <= 0xFF3A) c = QChar(char16_t('a' + (u - 0xFF21)));
        else if (u >= 0xFF41 && u <= 0xFF5A) c = QChar(char16_t('a' + (u - 0xFF41)));
    }
    return r;
}

// Example: O'Neil becomes 'O''Neil'.
QString Dialect::textLiteral(const QString &text)
{
    QString e = text;
    e.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + e + QLatin1Char('\'');
}
