#pragma once
#include <QString>
#include <QVariantList>

// A piece of SQL with its bound values, for conditions and assignments that
// travel between callers. Values never appear in the text.
struct SqlFragment {
    QString sql;
    QVariantList params;

    SqlFragment() = default;
    SqlFragment(const QString &s, const QVariantList &p = {}) : sql(s), params(p) {}
    SqlFragment(const char *s) : sql(QString::fromUtf8(s)) {}
    bool isEmpty() const { return sql.trimmed().isEmpty(); }

    // "(a) AND (b)"; either side may be empty.
    static SqlFragment andOf(const SqlFragment &a, const SqlFragment &b)
    {
        if (a.isEmpty()) return b;
        if (b.isEmpty()) return a;
        SqlFragment r(QStringLiteral("(") + a.sql + QStringLiteral(") AND (") + b.sql + QStringLiteral(")"), a.params);
        r.params += b.params;
        return r;
    }
};
