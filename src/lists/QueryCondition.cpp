/*
 * Turns what an operator types into a query form into SQL condition text. ReadColumns finds the
 * columns a list can be queried on with their captions; Builder maps a typed caption to a column
 * and builds one condition from the single form or one per row of the multi form, checking
 * numbers, dates and operators and reporting the first problem in a Failure. The multi conditions
 * are joined by ExpandExpression, which reads an expression of [k], AND, OR and parentheses.
 * Answer then combines the result with the list's base condition.
 */
#include "lists/QueryCondition.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "db/ZvError.h"
#include "framework/FieldTypes.h"
#include "framework/TextHelpers.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

namespace QueryCondition {

// Texts placed in Failure::message; each names what the operator must correct.
QString MsgItemEmpty() { return QStringLiteral("[查询项目]不能为空,请您重新输入"); }
QString MsgItemUnknown() { return QStringLiteral("您所输入的[查询项目]并不存在,请您重新输入"); }
QString MsgNumberRange() { return QStringLiteral("请输入完整的数字区间"); }
QString MsgDateRange() { return QStringLiteral("请输入完整的日期区间"); }
QString MsgBadNumber() { return QStringLiteral("您所输入的数字有误,请您重新输入"); }
QString MsgBadDate() { return QStringLiteral("您所输入的日期有误,请您重新输入"); }
QString MsgBadOperator() { return QStringLiteral("您所选择的运算符有误,请您重新选择"); }
QString MsgBadExpression() { return QStringLiteral("您所输入的表达式有误,请您重新输入"); }

// Operators rowCondition turns into LIKE patterns; they are accepted only for text columns.
QStringList FuzzyOperators()
{
    return {QStringLiteral("包含"), QStringLiteral("不包含"), QStringLiteral("左等于"),
            QStringLiteral("右等于"), QStringLiteral("左不等于"), QStringLiteral("右不等于")};
}

// The only operators accepted for number and date columns; text columns accept them too.
QStringList CompareOperators()
{
    return {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"),
            QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<=")};
}

// Label and format pairs; rowCondition compares MultiRow::dateFormat against these exact format
// texts to choose how a date value is read.
const QVector<DateFormat> &DateFormats()
{
    static const QVector<DateFormat> formats = {
        {QStringLiteral("年月日 时间"), QStringLiteral("yyyy-MM-dd HH:mm:ss")},
        {QStringLiteral("年月日"), QStringLiteral("yyyy-MM-dd")},
        {QStringLiteral("年"), QStringLiteral("yyyy")},
        {QStringLiteral("月"), QStringLiteral("MM")},
        {QStringLiteral("日"), QStringLiteral("dd")},
        {QStringLiteral("年月"), QStringLiteral("yyyy-MM")},
        {QStringLiteral("月日"), QStringLiteral("MM-dd")},
        {QStringLiteral("年日"), QStringLiteral("yyyy-dd")},
    };
    return formats;
}

// ---------------------------------------------------------------- columns

QString TableOf(const QString &source, const QString &tableOverride)
{
    const QString b = QStringLiteral("[B_TABLE]"), e = QStringLiteral("[E_TABLE]");
    const QString o = tableOverride.trimmed();
    // An override wrapped in the markers names the table, e.g. "[B_TABLE] orders [E_TABLE]" gives
    // "orders"; markers with nothing between them fall back to source.
    if (o.startsWith(b, Qt::CaseInsensitive) && o.endsWith(e, Qt::CaseInsensitive) && o.size() > b.size() + e.size())
        return o.mid(b.size(), o.size() - b.size() - e.size()).trimmed();
    return source.trimmed();
}

namespace {

ColType typeOfResult(const QSqlField &f)
{
    // Unlisted meta types, including strings, become Text.
    switch (f.metaType().id()) {
    case QMetaType::Bool: return ColType::Boolean;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return ColType::Integer;
    case QMetaType::Double: case QMetaType::Float: return ColType::Real;
    case QMetaType::QDateTime: case QMetaType::QDate: case QMetaType::QTime: return ColType::DateTime;
    case QMetaType::QByteArray: return ColType::Image;
    default: return ColType::Text;
    }
}

// The SQLite driver reports only a few declared types; a result column that
// it calls text takes the kind of the business column of that name when all
// tables holding it agree.
ColType schemaTypeOf(const QString &name, ColType fallback)
{
    // Types are compared by their FieldTypeName, so two schema types with the same kind name count
    // as agreeing.
    bool found = false;
    ColType t = fallback;
    for (const auto &table : schema::Tables())
        for (const auto &c : table.columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                if (found && zv::FieldTypeName(c.type) != zv::FieldTypeName(t)) return fallback;
                t = c.type;
                found = true;
            }
    return t;
}

bool excluded(const QString &name, const QStringList &excludedColumns)
{
    // Only the excluded entries are trimmed; the column name is matched as given.
    for (const QString &x : excludedColumns)
        if (x.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

QVector<QueryColumn> ReadColumns(Database &db, const QString &source, bool sourceIsStatement,
                                 const QString &tableOverride, const QStringList &excludedColumns,
                                 const QStringList &captionNames, const QStringList &captionTexts)
{
    QVector<QPair<QString, ColType>> found;
    // A statement source is run wrapped as a derived table with a false WHERE, so only its column
    // list comes back and no rows are read; the statement must therefore be usable as a subquery.
    if (sourceIsStatement && tableOverride.trimmed().isEmpty()) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM (") + source + QStringLiteral(") zv_source WHERE 1=0"));
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            ColType t = typeOfResult(rec.field(i));
            // Only on SQLite, and only for results reported as text, the schema's type is used
            // instead.
            if (db.engine() == Engine::SQLite && t == ColType::Text) t = schemaTypeOf(rec.fieldName(i), t);
            found.push_back({rec.fieldName(i), t});
        }
    } else {
        const QString table = TableOf(source, tableOverride);
        for (const ColumnInfo &c : db.columns(table)) found.push_back({c.name, c.type});
        // A table with no reported columns is treated as not existing.
        if (found.isEmpty()) throw ZvError(QStringLiteral("数据表[%1]不存在").arg(table));
    }
    QVector<QueryColumn> r;
    for (const auto &[name, type] : found) {
        // Picture columns and excluded names are dropped before captions are looked up.
        if (type == ColType::Image || excluded(name, excludedColumns)) continue;
        QString caption = name;
        // Pairs beyond the shorter of the two lists are ignored; when several names match, the
        // last pair wins.
        for (int i = 0; i < captionNames.size() && i < captionTexts.size(); ++i)
            if (captionNames[i].trimmed().compare(name, Qt::CaseInsensitive) == 0) caption = captionTexts[i].trimmed();
        r.push_back({name, caption, type});
    }
    return r;
}

// ---------------------------------------------------------------- literals

Builder::Builder(const Dialect &dialect, QVector<QueryColumn> columns)
    : m_dialect(dialect), m_columns(std::move(columns))
{
}

// Matches the typed text against captions, not column names, case-insensitively; the first column
// with that caption wins.
const QueryColumn *Builder::findCaption(const QString &item) const
{
    const QString t = item.trimmed();
    if (t.isEmpty()) return nullptr;
    for (const QueryColumn &c : m_columns)
        if (c.caption.compare(t, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QString Builder::textLiteral(const QString &text) const
{
    // NUL characters are removed and single quotes doubled.
    QString e = text;
    e.remove(QChar(0));   // no engine keeps a NUL inside a text
    e.replace(QLatin1Char('\''), QLatin1String("''"));
    // On PostgreSQL a backslash switches to an E'' string with backslashes doubled, e.g. O'B\x
    // becomes E'O''B\\x'.
    if (m_dialect.engine() == Engine::PostgreSQL && e.contains(QLatin1Char('\\'))) {
        e.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        return QStringLiteral("E'") + e + QLatin1Char('\'');
    }
    return QLatin1Char('\'') + e + QLatin1Char('\'');
}

QString Builder::like(const QString &column, const QString &value, bool startAny, bool endAny, bool negate) const
{
    QString p = value;
    // "!" is the escape character, doubled first so the escapes added next are not doubled again;
    // "5%_a" becomes "5!%!_a", so the typed % and _ match themselves.
    p.replace(QLatin1Char('!'), QLatin1String("!!"));
    p.replace(QLatin1Char('%'), QLatin1String("!%"));
    p.replace(QLatin1Char('_'), QLatin1String("!_"));
    if (startAny) p.prepend(QLatin1Char('%'));
    if (endAny) p.append(QLatin1Char('%'));
    // The operator word comes from the dialect, so the case behaviour of the match is the
    // engine's.
    return column + (negate ? QStringLiteral(" NOT ") : QStringLiteral(" ")) + m_dialect.likeOperator()
        + QLatin1Char(' ') + textLiteral(p) + QStringLiteral(" ESCAPE '!'");
}

QString Builder::dateTimeLiteral(const QDateTime &dt) const
{
    const QString t = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // PostgreSQL gets a typed timestamp; other engines compare with the plain text.
    if (m_dialect.engine() == Engine::PostgreSQL) return QStringLiteral("TIMESTAMP '") + t + QLatin1Char('\'');
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString Builder::dateLiteral(const QDate &d) const
{
    // On SQLite dates are texts "yyyy-MM-dd[ hh:mm:ss]": the bare day sorts
    // before every time of that day.
    const QString t = d.toString(QStringLiteral("yyyy-MM-dd"));
    if (m_dialect.engine() == Engine::PostgreSQL) return QStringLiteral("DATE '") + t + QLatin1Char('\'');
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString Builder::numberLiteral(const QString &text)
{
    // Plain decimals only: an optional sign, digits with an optional fraction, no exponent or
    // separators, at most 40 characters.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    QString t = text.trimmed();
    // Empty means rejected; every caller treats an empty result as a bad number.
    if (!number.match(t).hasMatch() || t.size() > 40) return QString();
    if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    // Normalised so the engine reads it as a number: "+.5" becomes "0.5", "-.5" becomes "-0.5",
    // "7." becomes "7".
    if (t.startsWith(QLatin1Char('.'))) t.prepend(QLatin1Char('0'));
    else if (t.startsWith(QLatin1String("-."))) t.insert(1, QLatin1Char('0'));
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

QString Builder::column(const QueryColumn &c) const
{
    QString n = c.name;
    // Embedded double quotes are doubled so the name stays one identifier.
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString Builder::emptyText(const QString &c) const
{
    // A text counts as empty when NULL or ''.
    return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(c);
}

QString Builder::datePart(const QString &part, const QString &c) const
{
    // PostgreSQL uses EXTRACT; other engines get strftime, which SQLite provides, with any part
    // other than YEAR or MONTH read as the day.
    if (m_dialect.engine() == Engine::PostgreSQL)
        return QStringLiteral("CAST(EXTRACT(%1 FROM %2) AS INTEGER)").arg(part, c);
    const QString f = part == QLatin1String("YEAR") ? QStringLiteral("%Y")
        : part == QLatin1String("MONTH")            ? QStringLiteral("%m")
                                                    : QStringLiteral("%d");
    return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(f, c);
}

QString Builder::dateCompare(const QString &c, const QString &op, const QDateTime &at, bool wholeDay) const
{
    // Without wholeDay the column is compared with the exact timestamp.
    if (!wholeDay) return c + QLatin1Char(' ') + op + QLatin1Char(' ') + dateTimeLiteral(at);
    // A day is the half-open range [day, next day) of the raw column, which
    // an index on the column serves; a row without a date is on no day.
    const QString lo = dateLiteral(at.date()), hi = dateLiteral(at.date().addDays(1));
    if (op == QLatin1String("=")) return QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(c, lo, hi);
    if (op == QLatin1String("<>")) return QStringLiteral("(%1 < %2 OR %1 >= %3)").arg(c, lo, hi);
    // With day D, ">" means from D+1 on, ">=" from D, "<" before D and the final "<=" before D+1.
    if (op == QLatin1String(">")) return c + QStringLiteral(" >= ") + hi;
    if (op == QLatin1String(">=")) return c + QStringLiteral(" >= ") + lo;
    if (op == QLatin1String("<")) return c + QStringLiteral(" < ") + lo;
    return c + QStringLiteral(" < ") + hi;   // <=
}

// ---------------------------------------------------------------- single

QString Builder::single(const SingleInput &in, Failure *failure) const
{
    // fail records the message and field, copies them out when failure is given, and returns an
    // empty text; an empty result always means failure.
    Failure f;
    const auto fail = [&](const QString &m, Failure::Field field) {
        f.message = m;
        f.field = field;
        if (failure) *failure = f;
        return QString();
    };
    // Blank item and unknown caption are told apart so the operator sees which to fix.
    if (in.item.trimmed().isEmpty()) return fail(MsgItemEmpty(), Failure::Item);
    const QueryColumn *col = findCaption(in.item);
    if (!col) return fail(MsgItemUnknown(), Failure::Item);
    const QString c = column(*col);
    // The branch is chosen by the kind name of the column type; kinds other than the three named
    // ones are treated as text.
    const QString kind = zv::FieldTypeName(col->type);
    QString cond;
    if (kind == QStringLiteral("数字型")) {
        const QString a = in.from.trimmed(), b = in.to.trimmed();
        // Both bounds blank asks for rows without a value; only one blank is an incomplete range,
        // reported on the blank side.
        if (a.isEmpty() && b.isEmpty()) {
            cond = c + QStringLiteral(" IS NULL");
        } else {
            if (a.isEmpty()) return fail(MsgNumberRange(), Failure::From);
            if (b.isEmpty()) return fail(MsgNumberRange(), Failure::To);
            const QString n1 = numberLiteral(a), n2 = numberLiteral(b);
            if (n1.isEmpty()) return fail(MsgBadNumber(), Failure::From);
            if (n2.isEmpty()) return fail(MsgBadNumber(), Failure::To);
            // Inclusive on both ends.
            cond = QStringLiteral("%1 >= %2 AND %1 <= %3").arg(c, n1, n2);
        }
    } else if (kind == QStringLiteral("时间型")) {
        const bool a = in.dateFrom.isValid(), b = in.dateTo.isValid();
        if (!a && !b) {
            cond = c + QStringLiteral(" IS NULL");
        } else {
            if (!a) return fail(MsgDateRange(), Failure::From);
            if (!b) return fail(MsgDateRange(), Failure::To);
            // The upper bound is the day after dateTo, exclusive, so rows anywhere within the last
            // day are included.
            cond = QStringLiteral("%1 >= %2 AND %1 < %3")
                       .arg(c, dateLiteral(in.dateFrom), dateLiteral(in.dateTo.addDays(1)));
        }
    } else if (kind == QStringLiteral("布尔型")) {
        // Only the yes flag matters for boolean columns; nothing else is checked.
        cond = c + QStringLiteral(" = ") + (in.yes ? m_dialect.trueLiteral() : m_dialect.falseLiteral());
    } else if (in.text.isEmpty()) {
        cond = emptyText(c);
    } else if (in.fuzzy) {
        cond = like(c, in.text, true, true, false);
    } else {
        cond = c + QStringLiteral(" = ") + textLiteral(in.text);
    }
    return QLatin1Char('(') + cond + QLatin1Char(')');
}

// ---------------------------------------------------------------- multi

QString Builder::rowCondition(const MultiRow &row, Failure *failure) const
{
    // Every failure here has row -1; multi sets the row number.
    const auto fail = [&](const QString &m, Failure::Field field) {
        if (failure) *failure = Failure{m, field, -1};
        return QString();
    };
    const QueryColumn *col = findCaption(row.item);
    if (!col) return fail(row.item.trimmed().isEmpty() ? MsgItemEmpty() : MsgItemUnknown(), Failure::Item);
    const QString c = column(*col);
    const QString kind = zv::FieldTypeName(col->type);
    QString op = row.op.trimmed();
    // A blank operator means "=".
    if (op.isEmpty()) op = QStringLiteral("=");
    const bool compare = CompareOperators().contains(op);
    const bool fuzzy = FuzzyOperators().contains(op);
    QString cond;

    if (kind == QStringLiteral("布尔型")) {
        // The value list offers "是" and "否"; the operator is not used.
        const QString v = row.value.trimmed();
        // A blank value finds rows that are NULL or false; any value other than 是 compares with
        // false.
        if (v.isEmpty()) cond = QStringLiteral("%1 IS NULL OR %1 = %2").arg(c, m_dialect.falseLiteral());
        else cond = c + QStringLiteral(" = ")
            + (v == QStringLiteral("是") ? m_dialect.trueLiteral() : m_dialect.falseLiteral());
    } else if (kind == QStringLiteral("数字型")) {
        // Number rows accept only the comparison operators; a blank value ignores the operator and
        // finds NULL rows.
        if (!compare) return fail(MsgBadOperator(), Failure::Operator);
        if (row.value.trimmed().isEmpty()) {
            cond = c + QStringLiteral(" IS NULL");
        } else {
            const QString n = numberLiteral(row.value);
            if (n.isEmpty()) return fail(MsgBadNumber(), Failure::Value);
            cond = c + QLatin1Char(' ') + op + QLatin1Char(' ') + n;
        }
    } else if (kind == QStringLiteral("时间型")) {
        if (!compare) return fail(MsgBadOperator(), Failure::Operator);
        const QString v = row.value.trimmed();
        if (v.isEmpty()) {
            // No date: "<>" asks for rows that have one, anything else for rows without.
            cond = c + (op == QLatin1String("<>") ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        } else {
            // A row without a date format is read as a whole day.
            const QString fmt = row.dateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : row.dateFormat;
            static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
            // part accepts one to four digits and compares that part of the column with the row's
            // operator; toInt drops leading zeros, so "03" becomes 3.
            const auto part = [&](const QString &text, const char *name) -> QString {
                if (!digits.match(text).hasMatch()) return QString();
                return datePart(QString::fromLatin1(name), c) + QLatin1Char(' ') + op + QLatin1Char(' ')
                    + QString::number(text.toInt());
            };
            // A full timestamp is compared exactly; a plain day uses the whole-day range of
            // dateCompare.
            if (fmt == QLatin1String("yyyy-MM-dd HH:mm:ss")) {
                const QDateTime at = QDateTime::fromString(v, fmt);
                if (!at.isValid()) return fail(MsgBadDate(), Failure::Value);
                cond = dateCompare(c, op, at, false);
            } else if (fmt == QLatin1String("yyyy-MM-dd")) {
                const QDate d = QDate::fromString(v, fmt);
                if (!d.isValid()) return fail(MsgBadDate(), Failure::Value);
                cond = dateCompare(c, op, d.startOfDay(), true);
            } else if (fmt == QLatin1String("yyyy") || fmt == QLatin1String("MM") || fmt == QLatin1String("dd")) {
                cond = part(v, fmt == QLatin1String("yyyy") ? "YEAR" : fmt == QLatin1String("MM") ? "MONTH" : "DAY");
            } else if (fmt == QLatin1String("yyyy-MM") || fmt == QLatin1String("MM-dd") || fmt == QLatin1String("yyyy-dd")) {
                // Two-part values must be exactly two numbers split by "-"; the operator applies
                // to each part on its own, so ">" with MM-dd "3-7" needs month > 3 and day > 7.
                const QStringList p = v.split(QLatin1Char('-'));
                const char *first = fmt.startsWith(QLatin1String("yyyy")) ? "YEAR" : "MONTH";
                const char *second = fmt.endsWith(QLatin1String("MM")) ? "MONTH" : "DAY";
                if (p.size() == 2) {
                    const QString a = part(p[0], first), b = part(p[1], second);
                    if (!a.isEmpty() && !b.isEmpty()) cond = a + QStringLiteral(" AND ") + b;
                }
            } else {
                return fail(MsgBadDate(), Failure::Value);
            }
            // cond stays empty when a part is not one to four digits or the value has the wrong
            // number of parts.
            if (cond.isEmpty()) return fail(MsgBadDate(), Failure::Value);
        }
    } else {
        // Text rows accept both operator lists; the value is not trimmed, and a blank value finds
        // NULL or '' rows whatever the operator.
        if (!compare && !fuzzy) return fail(MsgBadOperator(), Failure::Operator);
        const QString &v = row.value;
        if (v.isEmpty()) cond = emptyText(c);
        else if (op == QStringLiteral("包含")) cond = like(c, v, true, true, false);
        else if (op == QStringLiteral("不包含")) cond = like(c, v, true, true, true);
        else if (op == QStringLiteral("左等于")) cond = like(c, v, false, true, false);
        else if (op == QStringLiteral("右等于")) cond = like(c, v, true, false, false);
        else if (op == QStringLiteral("左不等于")) cond = like(c, v, false, true, true);
        else if (op == QStringLiteral("右不等于")) cond = like(c, v, true, false, true);
        else cond = c + QLatin1Char(' ') + op + QLatin1Char(' ') + textLiteral(v);
    }
    return QLatin1Char('(') + cond + QLatin1Char(')');
}

QString Builder::multi(const QVector<MultiRow> &rows, const QString &expression, Failure *failure) const
{
    QStringList conds;
    // Rows with a blank item are skipped, so [k] in the expression names the k-th kept condition,
    // while Failure::row gives the index in rows.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].item.trimmed().isEmpty()) continue;
        Failure f;
        const QString c = rowCondition(rows[i], &f);
        if (c.isEmpty()) {
            f.row = i;
            if (failure) *failure = f;
            return QString();
        }
        conds << c;
    }
    // No usable row is reported as a blank item.
    if (conds.isEmpty()) {
        if (failure) *failure = Failure{MsgItemEmpty(), Failure::Item, -1};
        return QString();
    }
    const QString r = ExpandExpression(expression, conds);
    // An empty expansion means the expression could not be read.
    if (r.isEmpty() && failure) *failure = Failure{MsgBadExpression(), Failure::Expression, -1};
    return r;
}

// ---------------------------------------------------------------- expression

QString DefaultExpression(const QStringList &connectors)
{
    // connectors[i] joins item i to item i+1, so connectors[0] is never used and a blank connector
    // means AND; with three entries the result is "[1] x [2] y [3]".
    QString r;
    for (int i = 0; i < connectors.size(); ++i) {
        if (i > 0) r += QLatin1Char(' ') + (connectors[i].isEmpty() ? AndToken() : connectors[i]) + QLatin1Char(' ');
        r += QStringLiteral("[%1]").arg(i + 1);
    }
    return r;
}

namespace {

struct Token {
    // k holds the condition number of an Item token; next has already checked it is within the
    // list.
    enum Kind { Item, And, Or, Open, Close, End, Bad } kind;
    int k = 0;
};

// Recursive-descent reader over the expression text that keeps references to the text and
// conditions, so it must not outlive them; the constructor reads the first token. AND and OR are
// copied in order with no grouping of their own, so the engine's precedence applies to the result.
class ExpressionReader {
public:
    ExpressionReader(const QString &text, const QStringList &conds) : m_text(text), m_conds(conds) { next(); }

    // expression := term { (AND | OR) term }
    bool expression(QString *out, int depth)
    {
        // Nesting deeper than 64 parentheses fails the whole expression.
        if (depth > 64) return false;
        QString s;
        if (!term(&s, depth)) return false;
        while (m_tok.kind == Token::And || m_tok.kind == Token::Or) {
            s += m_tok.kind == Token::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
            next();
            QString t;
            if (!term(&t, depth)) return false;
            s += t;
        }
        *out = s;
        return true;
    }
    bool atEnd() const { return m_tok.kind == Token::End; }

private:
    // term := "[k]" | "(" expression ")"
    bool term(QString *out, int depth)
    {
        if (m_tok.kind == Token::Item) {
            *out = QLatin1Char('(') + m_conds[m_tok.k - 1] + QLatin1Char(')');
            next();
            return true;
        }
        if (m_tok.kind != Token::Open) return false;
        next();
        QString inner;
        // A missing closing parenthesis fails the term.
        if (!expression(&inner, depth + 1) || m_tok.kind != Token::Close) return false;
        next();
        *out = QLatin1Char('(') + inner + QLatin1Char(')');
        return true;
    }

    void next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace()) ++m_pos;
        if (m_pos >= m_text.size()) { m_tok = {Token::End}; return; }
        const QChar ch = m_text[m_pos];
        if (ch == QLatin1Char('(') || ch == QChar(0xFF08)) { ++m_pos; m_tok = {Token::Open}; return; }
        if (ch == QLatin1Char(')') || ch == QChar(0xFF09)) { ++m_pos; m_tok = {Token::Close}; return; }
        // AND and OR are recognised by comparing the next four characters with AndToken and
        // OrToken.
        if (m_text.mid(m_pos, 4) == AndToken()) { m_pos += 4; m_tok = {Token::And}; return; }
        if (m_text.mid(m_pos, 4) == OrToken()) { m_pos += 4; m_tok = {Token::Or}; return; }
        if (ch == QLatin1Char('[')) {
            int end = m_pos + 1;
            while (end < m_text.size() && end - m_pos <= 6 && m_text[end].isDigit() && m_text[end].unicode() < 128) ++end;
            if (end < m_text.size() && m_text[end] == QLatin1Char(']') && end > m_pos + 1) {
                const int k = m_text.mid(m_pos + 1, end - m_pos - 1).toInt();
                // A number outside 1..count falls through to Bad, which stops the parse.
                if (k >= 1 && k <= m_conds.size()) {
                    m_pos = end + 1;
                    m_tok = {Token::Item, k};
                    return;
                }
            }
        }
        m_tok = {Token::Bad};
    }

    const QString &m_text;
    const QStringList &m_conds;
    int m_pos = 0;
    Token m_tok{Token::End};
};

} // namespace

// The whole text must be read; with conditions A and B, "[1] OR ([2])" gives "((A) OR ((B)))", and
// any failure gives an empty text.
QString ExpandExpression(const QString &expression, const QStringList &conditions)
{
    ExpressionReader reader(expression, conditions);
    QString out;
    if (!reader.expression(&out, 0) || !reader.atEnd()) return QString();
    return QLatin1Char('(') + out + QLatin1Char(')');
}

QDate ReadDate(const QString &text)
{
    // After normalising, month and day may have one or two digits; an unreadable text gives an
    // invalid date.
    const QString t = zv::NormalizeDateText(text.trimmed());
    if (t.isEmpty()) return QDate();
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    return d;
}

QString Answer(const QString &condition, bool narrow, const QString &baseCondition)
{
    // An empty condition gives an empty answer.
    if (condition.isEmpty()) return QString();
    // Without a base condition the result is the condition prefixed by "Y:" when narrowing, else
    // by "N:".
    if (baseCondition.trimmed() == NoneMark() || baseCondition.trimmed().isEmpty())
        return (narrow ? QStringLiteral("Y:") : QStringLiteral("N:")) + condition;
    // Not narrowing replaces the base condition; narrowing ANDs the two, each in parentheses.
    if (!narrow) return condition;
    return QLatin1Char('(') + condition + QStringLiteral(") And (") + baseCondition + QLatin1Char(')');
}

} // namespace QueryCondition
