/*
 * Builds one conditional UPDATE for a single row. change() adds a SET for a changed column plus a
 * WHERE check that the column still holds what was read. set() and add() add SETs without checks,
 * and run() issues the statement keyed on the row's key. When no row is updated, a count on the
 * key tells a deleted row from a failed check. The checks follow each column's schema type, so
 * NULLs and stored rounding compare the way sameValue does.
 */
#include "db/RowEdit.h"

#include "db/Database.h"
#include "db/Money.h"
#include "db/Schema.h"

#include <cmath>

namespace {

QString q(const QString &name) { return Dialect::quoteIdent(name); }

QDate dateOf(const QVariant &v)
{
    // NULL gives an invalid date, which the DateTime check turns into IS NULL.
    if (!v.isValid() || v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    // Any other value goes through Database::toDateTime, and only the day is kept.
    return Database::toDateTime(v).date();
}

double numberOf(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toDouble() : 0.0; }

} // namespace

RowEdit::RowEdit(QString table, QString keyColumn, QVariant key)
    : m_table(std::move(table)), m_keyColumn(std::move(keyColumn)), m_key(std::move(key))
{
}

ColType RowEdit::columnType(const QString &table, const QString &column)
{
    if (const schema::Table *t = schema::FindTable(table))
        for (const schema::Column &c : t->columns)
            if (c.name == column) return c.type;
    // An unknown table or column compares as text.
    return ColType::Text;
}

bool RowEdit::sameValue(ColType type, const QVariant &a, const QVariant &b)
{
    switch (type) {
    case ColType::Text:
    case ColType::Memo:
        return a.toString() == b.toString();
    case ColType::Money:
        return Money::fromVariant(a) == Money::fromVariant(b);
    case ColType::Real:
        // The tolerance absorbs binary residue in stored reals.
        return std::abs(numberOf(a) - numberOf(b)) < 1e-9;
    case ColType::Integer:
    case ColType::Key:
        // NULL reads as 0 here, matching the COALESCE(col,0) check below.
        return a.toLongLong() == b.toLongLong();
    case ColType::Boolean:
        return Database::toBool(a) == Database::toBool(b);
    case ColType::DateTime:
        return dateOf(a) == dateOf(b);
    case ColType::Image:
        return a.toByteArray() == b.toByteArray();
    }
    return false;
}

void RowEdit::change(const QString &column, const QVariant &read, const QVariant &value)
{
    const ColType type = columnType(m_table, column);
    // An unchanged value adds neither a SET nor a check, so an untouched field never blocks the
    // save.
    if (sameValue(type, read, value)) return;
    set(column, value);
    const QString c = q(column);
    switch (type) {
    case ColType::Text:
    case ColType::Memo:
    {
        // An empty text read from NULL is bound as an empty text, not as NULL.
        const QString text = read.toString();
        // COALESCE lets a stored NULL and a stored empty text both match a read empty text.
        m_checks << QStringLiteral("COALESCE(%1,'')=?").arg(c);
        m_checkParams << (text.isNull() ? QStringLiteral("") : text);
    }
        break;
    case ColType::Money:
        // Stored money may carry binary residue on the embedded engine.
        m_checks << QStringLiteral("ABS(COALESCE(%1,0)-?)<0.005").arg(c);
        m_checkParams << Money::fromVariant(read).toSql();
        break;
    case ColType::Real:
        m_checks << QStringLiteral("ABS(COALESCE(%1,0)-?)<0.000001").arg(c);
        m_checkParams << numberOf(read);
        break;
    case ColType::Integer:
    case ColType::Key:
        m_checks << QStringLiteral("COALESCE(%1,0)=?").arg(c);
        m_checkParams << read.toLongLong();
        break;
    case ColType::Boolean:
        // A stored NULL counts as false. Reading false accepts NULL or false, while reading true
        // demands true.
        if (Database::toBool(read)) {
            m_checks << QStringLiteral("%1=?").arg(c);
            m_checkParams << true;
        } else {
            m_checks << QStringLiteral("(%1 IS NULL OR %1=?)").arg(c);
            m_checkParams << false;
        }
        break;
    case ColType::DateTime: {
        const QDate d = dateOf(read);
        if (!d.isValid()) {
            m_checks << QStringLiteral("%1 IS NULL").arg(c);
        } else {
            // The day as a half-open range on the raw column.
            m_checks << QStringLiteral("%1>=? AND %1<?").arg(c);
            // A read day d matches any stored time from d's midnight up to, but not including, the
            // next day's.
            m_checkParams << Database::sqlDate(d) << Database::sqlDate(d.addDays(1));
        }
        break;
    }
    case ColType::Image:
        // Images get no check: a differing picture is written unconditionally.
        break;
    }
}

void RowEdit::set(const QString &column, const QVariant &value)
{
    m_columns << column;
    m_sets << q(column) + QStringLiteral("=?");
    m_setParams << value;
}

void RowEdit::add(const QString &column, double delta)
{
    // A zero delta adds nothing, so isEmpty stays true.
    if (delta == 0) return;
    m_columns << column;
    // Relative, so amounts other workstations added meanwhile are kept, not overwritten.
    m_sets << QStringLiteral("%1=COALESCE(%1,0)+?").arg(q(column));
    m_setParams << delta;
}

RowEdit::Outcome RowEdit::run(Database &db) const
{
    const QString key = q(m_keyColumn);
    // With nothing to write, only whether the row still exists is reported.
    if (m_sets.isEmpty()) {
        const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(q(m_table), key), {m_key});
        return n.toLongLong() > 0 ? Outcome::Stored : Outcome::Gone;
    }
    QStringList where{key + QStringLiteral("=?")};
    where += m_checks;
    // Parameters follow the SQL text: the SET values, then the key, then the check values.
    QVariantList params = m_setParams;
    params << m_key;
    params += m_checkParams;
    QSqlQuery query = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                  .arg(q(m_table), m_sets.join(QLatin1Char(',')), where.join(QStringLiteral(" AND "))),
                              params);
    if (query.numRowsAffected() > 0) return Outcome::Stored;
    // No row updated means a check failed or the row is gone. The count tells the two apart.
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(q(m_table), key), {m_key});
    return n.toLongLong() > 0 ? Outcome::ChangedMeanwhile : Outcome::Gone;
}
