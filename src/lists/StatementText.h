#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>

// Reading list statements ("select <columns> from <source> [where <condition>]
// [order by <order>]") without disturbing what they say: keywords count only
// outside quoted texts, quoted and bracketed names and parentheses, and
// every part keeps its letter case.
namespace StatementText {

struct Parts {
    QString select, from, where, order;
    // Bound values ("?") of each part, in order.
    QVariantList selectParams, fromParams, whereParams, orderParams;
};

// Position of the first keyword (a whole word, any case) at the top level,
// or -1.
int FindKeyword(const QString &sql, const QString &keyword, int from = 0);
// Splits a statement; bound values are handed to the part that holds their
// "?". A statement without "select" gives empty parts.
Parts Split(const QString &sql, const QVariantList &params = {});
// Number of "?" placeholders outside quoted texts.
int CountPlaceholders(const QString &sql);
// "[name]" and "[t.name]" written as double-quoted names; quoted texts and
// names stay as they are.
QString QuoteBrackets(const QString &sql);
// A column name, qualified or not, as a quoted name: "t.ID" gives "t"."ID".
QString QuoteColumn(const QString &name);
// Items of a comma list at the top level ("a, f(b,c)" gives "a", "f(b,c)").
QStringList SplitList(const QString &list);

} // namespace StatementText
