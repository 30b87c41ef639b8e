/*
 * Reads list statements as text. Walk scans a string, skipping quoted texts and bracketed names
 * and tracking parenthesis depth; the other functions build on it. FindKeyword finds whole
 * top-level words, and Split uses it to cut a statement into its select, from, where and order
 * parts. Split then hands each part the bound values its "?" count claims, in order.
 */
#include "lists/StatementText.h"

#include "db/Dialect.h"

namespace StatementText {

namespace {

// Walks the text and calls f(position, depth) for each character that is
// outside quoted texts and names; returns early when f returns true.
template <typename F>
int Walk(const QString &s, int start, F &&f)
{
    // Depth is counted from position 0 even when start is later, so parentheses opened before
    // start still hide what follows them. Quote characters, brackets and parentheses themselves
    // are never passed to f.
    int depth = 0;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Doubled delimiters stay inside.
            for (++i; i < s.size(); ++i) {
                if (s[i] == c) {
                    // A doubled delimiter is skipped as a pair: in 'it''s' the middle two quotes
                    // stay inside and the text ends at the last one. An unclosed quote runs the
                    // scan to the end.
                    if (i + 1 < s.size() && s[i + 1] == c) { ++i; continue; }
                    break;
                }
            }
            continue;
        }
        if (c == QLatin1Char('[')) {
            while (i < s.size() && s[i] != QLatin1Char(']')) ++i;
            continue;
        }
        if (c == QLatin1Char('(')) { ++depth; continue; }
        if (c == QLatin1Char(')')) { if (depth > 0) --depth; continue; }
        if (i >= start && f(i, depth)) return i;
    }
    return -1;
}

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

int FindKeyword(const QString &sql, const QString &keyword, int from)
{
    const int n = int(keyword.size());
    return Walk(sql, from, [&](int i, int depth) {
        if (depth != 0) return false;
        // Both boundaries are checked. Searching "from" in "select fromage from t" skips
        // "fromage", because 'a' follows it, and matches the second word.
        if (i > 0 && IsWordChar(sql[i - 1])) return false;
        if (sql.mid(i, n).compare(keyword, Qt::CaseInsensitive) != 0) return false;
        return i + n >= sql.size() || !IsWordChar(sql[i + n]);
    });
}

int CountPlaceholders(const QString &sql)
{
    int count = 0;
    Walk(sql, 0, [&](int i, int) {
        if (sql[i] == QLatin1Char('?')) ++count;
        return false;
    });
    return count;
}

Parts Split(const QString &sql, const QVariantList &params)
{
    Parts p;
    // The 6, 4 and 5 below are the lengths of "select", "from" and "where", so each search starts
    // just after the keyword before it.
    const int sel = FindKeyword(sql, QStringLiteral("select"));
    if (sel < 0) return p;
    const int from = FindKeyword(sql, QStringLiteral("from"), sel + 6);
    if (from < 0) return p;
    const int where = FindKeyword(sql, QStringLiteral("where"), from + 4);
    int order = FindKeyword(sql, QStringLiteral("order"), where >= 0 ? where + 5 : from + 4);
    int orderBody = -1;
    if (order >= 0) {
        const int by = FindKeyword(sql, QStringLiteral("by"), order + 5);
        // "order" counts only when "by" follows with nothing but spaces between. Otherwise order
        // is reset to -1 and the word stays inside the where or from text.
        if (by >= 0 && sql.mid(order + 5, by - order - 5).trimmed().isEmpty()) orderBody = by + 2;
        else order = -1;
    }
    const int end = int(sql.size());
    p.select = sql.mid(sel + 6, from - sel - 6).trimmed();
    // The from part ends at where, else at order, else at the end of the text.
    const int fromEnd = where >= 0 ? where : (order >= 0 ? order : end);
    p.from = sql.mid(from + 4, fromEnd - from - 4).trimmed();
    if (where >= 0) p.where = sql.mid(where + 5, (order >= 0 ? order : end) - where - 5).trimmed();
    if (order >= 0) p.order = sql.mid(orderBody).trimmed();

    // Values are handed out in statement order: with params [1, 2] and "select ? from t where x =
    // ?", select takes 1 and where takes 2. Values beyond the last "?" go to no part.
    int next = 0;
    auto take = [&](const QString &part, QVariantList &into) {
        const int k = CountPlaceholders(part);
        for (int i = 0; i < k && next < params.size(); ++i) into << params[next++];
    };
    take(p.select, p.selectParams);
    take(p.from, p.fromParams);
    take(p.where, p.whereParams);
    take(p.order, p.orderParams);
    return p;
}

QString QuoteBrackets(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] == c) {
                    if (i + 1 < sql.size() && sql[i + 1] == c) { ++i; continue; }
                    break;
                }
            }
            // For an unclosed quote i has reached the size, so mid copies the rest of the text
            // unchanged.
            out += sql.mid(start, i - start + 1);
            continue;
        }
        if (c == QLatin1Char('[')) {
            const int close = int(sql.indexOf(QLatin1Char(']'), i + 1));
            // An unclosed bracket is copied as it stands, together with everything after it.
            if (close < 0) { out += sql.mid(i); break; }
            out += Dialect::quoteIdent(sql.mid(i, close - i + 1));
            i = close;
            continue;
        }
        out += c;
    }
    return out;
}

QString QuoteColumn(const QString &name)
{
    const QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('[')) || n.startsWith(QLatin1Char('"'))) return Dialect::quoteIdent(n);
    const int dot = int(n.indexOf(QLatin1Char('.')));
    // A qualified name is split at its first dot and the rest is handled again: "t.ID" becomes
    // quoteIdent("t") + "." + quoteIdent("ID").
    if (dot > 0) return Dialect::quoteIdent(n.left(dot)) + QLatin1Char('.') + QuoteColumn(n.mid(dot + 1));
    return Dialect::quoteIdent(n);
}

QStringList SplitList(const QString &list)
{
    QStringList items;
    int start = 0;
    Walk(list, 0, [&](int i, int depth) {
        if (depth == 0 && list[i] == QLatin1Char(',')) {
            items << list.mid(start, i - start).trimmed();
            start = i + 1;
        }
        return false;
    });
    const QString last = list.mid(start).trimmed();
    // An empty list gives no items. removeAll then drops empty items, so "a,,b" gives "a", "b".
    if (!last.isEmpty() || !items.isEmpty()) items << last;
    items.removeAll(QString());
    return items;
}

} // namespace StatementText
