#include "goods/GoodsSearch.h"

#include "db/Database.h"
#include "core/TDM.h"
#include "db/SearchIndex.h"
#include "db/ZvError.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace GoodsSearch {

namespace {

// When a fragment is common, the plain conditions are cheaper for a caller
// that reads the first rows in "编号" order: walking the 编号 index meets
// them soon, while the candidates would all be read and sorted. Reading c
// candidates costs about c rows; walking to w matches costs about
// w * rows / c index entries at a fifth of the price each, so the two meet
// near c = 0.45 * sqrt(w * rows): 4,500 at a million goods for a page of
// 100, 636 for the two rows the sale window reads.
int candidateLimit(double rows, int wanted)
{
    if (rows <= 0) return 200;
    const double w = std::clamp(wanted, 1, 1000);
    return int(std::clamp(0.45 * std::sqrt(w * rows), 200.0, 20000.0));
}

QString q(const char *name) { return Dialect::quoteIdent(QString::fromUtf8(name)); }

// Escapes LIKE wildcards so that a typed "%" or "_" matches itself.
QString likeContains(const QString &t)
{
    QString e = t;
    e.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    e.replace(QLatin1Char('%'), QLatin1String("\\%"));
    e.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + e + QLatin1Char('%');
}

GoodsFilter effective(const GoodsFilter &f)
{
    if (f.编号 || f.条形码 || f.辅助条码 || f.名称 || f.拼音简码) return f;
    return GoodsFilter{true, true, true, true, true};
}

// ---- what is known per connection ----------------------------------------

struct ConnectionState {
    qint64 loadedMs = -1;
    quint64 generation = 0;       // SearchIndex::Generation() when loaded
    double rows = -1;             // size of "商品档案" (its largest key)
    // PostgreSQL: a sample of the names and pinyin codes in search form, each
    // row ended by kSampleEnd, to tell how common a fragment is.
    QString sampleNames, samplePinyin;
    int sampleRows = 0;
};

QMutex g_lock;
QHash<QString, ConnectionState> g_state;   // by connection name (never reused)
QElapsedTimer g_clock;

constexpr qint64 kStateLifetimeMs = 5 * 60 * 1000;
constexpr int kSampleRows = 4000;
const QChar kSampleEnd(0x1F);

// The look-up's own conditions as one bracketed OR group, and their values. With
// `hidePatterns` the LIKE patterns are read through a sub-select, so that
// PostgreSQL's planner does not try them on its statistics (a few tenths of
// a millisecond per LIKE); for the candidate form, where they only check
// the rows the index found.
QString plainGroup(const Dialect &dialect, const QString &t, const GoodsFilter &f, QVariantList *params,
                   bool hidePatterns = false)
{
    // Names and pinyin codes are compared in their search form on both
    // engines (Dialect::foldForSearch): a full-width "ｋｌ" finds what "kl"
    // finds, and neither engine folds more than the other.
    const QString contains = QStringLiteral("%1 LIKE")
        + (hidePatterns ? QStringLiteral(" (SELECT CAST(? AS text)) ESCAPE '\\'") : QStringLiteral(" ? ESCAPE '\\'"));
    const QString folded = Dialect::foldForSearch(t);
    QStringList conds;
    const auto exact = [&](bool on, const char *col) {
        if (!on) return;
        conds << q(col) + QStringLiteral(" = ?");
        *params << t;
    };
    // Folding changes only letters and digits, each into one of 0-9 or a-z:
    // every other character of the text is in the stored name as it is. A
    // LIKE on the stored column with those characters (one "_" for each
    // 0-9 or a-z) is therefore met by every row that matches, and it is much
    // cheaper than folding every row read (PostgreSQL's translate(): a
    // fragment walking the 编号 index read thousands of rows at 15 µs each).
    QString raw;
    bool literal = false;
    for (const QChar ch : folded) {
        const char16_t u = ch.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')) {
            raw += QLatin1Char('_');
            continue;
        }
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_')) raw += QLatin1Char('\\');
        raw += ch;
        literal = true;
    }
    raw = QLatin1Char('%') + raw + QLatin1Char('%');
    const auto fragment = [&](bool on, const char *col) {
        if (!on) return;
        // (The check of the index's candidates reads few rows: folded only.)
        // A CASE, not an AND: the planner then keeps its estimate of the
        // rows that match (with an AND it thought them rarer and walked the
        // 编号 index in parallel workers, 10 ms to start them).
        if (literal && !hidePatterns) {
            conds << QStringLiteral("(CASE WHEN ") + contains.arg(q(col)) + QStringLiteral(" THEN ")
                         + contains.arg(dialect.searchFoldExpr(q(col))) + QStringLiteral(" ELSE FALSE END)");
            *params << raw << likeContains(folded);
            return;
        }
        conds << contains.arg(dialect.searchFoldExpr(q(col)));
        *params << likeContains(folded);
    };
    exact(f.编号, "编号");
    exact(f.条形码, "条形码");
    exact(f.辅助条码, "辅助条码");
    fragment(f.名称, "名称");
    fragment(f.拼音简码, "拼音简码");
    return QLatin1Char('(') + conds.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

const QString kSelect = QStringLiteral("SELECT * FROM \"商品档案\" WHERE ");

// The size of the goods table and, on PostgreSQL, the sample; read again
// after a few minutes.
ConnectionState tableState(Database &db)
{
    const QString key = db.connectionName();
    {
        QMutexLocker l(&g_lock);
        if (!g_clock.isValid()) g_clock.start();
        const auto it = g_state.constFind(key);
        if (it != g_state.constEnd() && it->loadedMs >= 0 && it->generation == SearchIndex::Generation()
            && g_clock.elapsed() - it->loadedMs < kStateLifetimeMs)
            return *it;
    }
    ConnectionState fresh;
    const quint64 generation = SearchIndex::Generation();
    fresh.rows = db.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"商品档案\"")).toDouble();
    if (db.engine() == Engine::PostgreSQL && fresh.rows > 0) {
        // Whole pages at random (cheap); rows entered together share a
        // page, which is good enough to tell common from rare.
        const double percent = std::min(100.0, 100.0 * kSampleRows / fresh.rows);
        QSqlQuery s = db.exec(QStringLiteral("SELECT %2, %3 FROM \"商品档案\" TABLESAMPLE SYSTEM (%1)")
                                  .arg(percent, 0, 'f', 6)
                                  .arg(db.dialect().searchFoldExpr(q("名称")), db.dialect().searchFoldExpr(q("拼音简码"))));
        while (s.next()) {
            fresh.sampleNames += s.value(0).toString() + kSampleEnd;
            fresh.samplePinyin += s.value(1).toString() + kSampleEnd;
            ++fresh.sampleRows;
        }
    }
    QMutexLocker l(&g_lock);
    ConnectionState &st = g_state[key];
    st.loadedMs = g_clock.elapsed();
    st.generation = generation;
    st.rows = fresh.rows;
    st.sampleNames = fresh.sampleNames;
    st.samplePinyin = fresh.samplePinyin;
    st.sampleRows = fresh.sampleRows;
    return st;
}

// How many sample rows hold the text.
int sampleHits(const QString &sample, const QString &t)
{
    int hits = 0;
    qsizetype from = 0;
    while ((from = sample.indexOf(t, from)) >= 0) {
        ++hits;
        from = sample.indexOf(kSampleEnd, from + t.size());
        if (from < 0) break;
    }
    return hits;
}

// sampleHits of a gram, remembered per sample (a sample is kept a few
// minutes; a bar code's twelve digit pairs would otherwise each read it).
// The counts only choose which grams the index is asked for: a count left
// from an older sample costs speed, never a row.
int gramHits(const QString &sample, const QString &gram)
{
    static QMutex lock;
    static QHash<const void *, QHash<QString, int>> bySample;
    QMutexLocker l(&lock);
    if (!bySample.contains(sample.constData()) && bySample.size() >= 8) bySample.clear();
    QHash<QString, int> &hits = bySample[sample.constData()];
    const auto it = hits.constFind(gram);
    if (it != hits.constEnd()) return *it;
    if (hits.size() > 20000) hits.clear();
    const int n = sampleHits(sample, gram);
    hits.insert(gram, n);
    return n;
}

// The rarest grams of a fragment by the sample (at most three): every row
// holding the fragment holds them, and the index reads only their short
// lists. All the grams of a bar code are digit pairs, most of them common
// in names ("500ml") and pinyin codes; reading every one of their lists
// took most of a bar code's look-up.
QStringList pgRareGrams(const QString &sample, const QString &t)
{
    const QStringList grams = SearchIndex::QueryGrams(Dialect::foldForSearch(t), false);
    if (grams.size() <= 3 || sample.isEmpty()) return grams;
    QVector<QPair<int, int>> byHits;   // hits, position
    for (int i = 0; i < grams.size(); ++i)
        byHits.append({grams[i].contains(kSampleEnd) ? 0 : gramHits(sample, grams[i]), i});
    std::stable_sort(byHits.begin(), byHits.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList r;
    for (int i = 0; i < 3; ++i) r << grams[byHits[i].second];
    return r;
}

} // namespace

SqlFragment PlainSql(const Dialect &dialect, const QString &text, const GoodsFilter &filter)
{
    QVariantList params;
    const QString group = plainGroup(dialect, text.trimmed(), effective(filter), &params);
    return SqlFragment(kSelect + group, params);
}

SqlFragment BuildSql(Database &db, const QString &text, const GoodsFilter &filter, int wanted)
{
    const GoodsFilter f = effective(filter);
    const QString t = text.trimmed();
    QVariantList params;
    const QString group = plainGroup(db.dialect(), t, f, &params);
    const SqlFragment plain(kSelect + group, params);
    // Exact codes alone are index look-ups already; an empty text matches
    // every named row, which no index narrows.
    if (t.isEmpty() || !(f.名称 || f.拼音简码) || !SearchIndex::HasIndex(db)) return plain;
    // PostgreSQL cannot hold chr(0) in a text, and its pairs lose chr(1).
    if (db.engine() == Engine::PostgreSQL && (t.contains(QChar(0)) || t.contains(QChar(1)))) return plain;

    // The candidates: rows equal on an enabled code column, or whose
    // indexed grams hold every gram of the text. The look-up's own conditions then
    // decide among them, so the rows are exactly the plain statement's.
    QStringList codes;
    QVariantList codeParams;
    const auto exact = [&](bool on, const char *col) {
        if (!on) return;
        codes << q(col) + QStringLiteral(" = ?");
        codeParams << t;
    };
    exact(f.编号, "编号");
    exact(f.条形码, "条形码");
    exact(f.辅助条码, "辅助条码");

    const ConnectionState st = tableState(db);
    const int limit = candidateLimit(st.rows, wanted);
    if (db.engine() == Engine::SQLite) {
        const QString match = SearchIndex::SqliteMatch(t, f.名称, f.拼音简码);
        // Counting the candidates, up to the limit, costs a fraction of a
        // millisecond in FTS5.
        if (st.rows > limit) {
            qint64 n = 0;
            try {
                n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %1 MATCH ? LIMIT %2)")
                                           .arg(SearchIndex::SqliteTable())
                                           .arg(limit + 1),
                                       {match})
                                 .toLongLong();
            } catch (const ZvError &) {
                // Dropped by another connection since it was looked for.
                if (!SearchIndex::Recheck(db)) return plain;
                throw;
            }
            if (n > limit) return plain;
        }
        codes << QStringLiteral("\"ID\" IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)").arg(SearchIndex::SqliteTable());
        codeParams << match;
    } else {
        if (st.rows > limit) {
            // How common the fragment is, from the sample.
            const QString lt = Dialect::foldForSearch(t);
            double hits = 0;
            if (!lt.contains(kSampleEnd)) {
                if (f.名称) hits += sampleHits(st.sampleNames, lt);
                if (f.拼音简码) hits += sampleHits(st.samplePinyin, lt);
            }
            if (st.sampleRows > 0 && hits * st.rows / st.sampleRows > limit) return plain;
        }
        if (f.名称) {
            codes << SearchIndex::PgGramsExpr(QStringLiteral("名称")) + QStringLiteral(" @> ?::text[]");
            codeParams << SearchIndex::PgArrayLiteral(pgRareGrams(st.sampleNames, t));
        }
        if (f.拼音简码) {
            codes << SearchIndex::PgGramsExpr(QStringLiteral("拼音简码")) + QStringLiteral(" @> ?::text[]");
            codeParams << SearchIndex::PgArrayLiteral(pgRareGrams(st.samplePinyin, t));
        }
    }
    // The look-up's own conditions check the candidates.
    QVariantList checkParams;
    const QString check = plainGroup(db.dialect(), t, f, &checkParams, db.engine() == Engine::PostgreSQL);
    if (db.engine() == Engine::PostgreSQL) {
        // The statement is kept prepared, and after a few runs PostgreSQL
        // may plan it once for any values: such a plan can walk the whole
        // 编号 index looking for the caller's "ORDER BY 编号 LIMIT n" (ten
        // seconds for a bar code that names one row). The candidates' keys
        // are therefore read first, as an array, and the rows fetched by
        // key: every plan of this form reads only the candidates.
        return SqlFragment(kSelect + QLatin1Char('(') + check + QStringLiteral(" AND \"ID\" = ANY (ARRAY(SELECT \"ID\" FROM \"商品档案\" WHERE ")
                               + codes.join(QStringLiteral(" OR ")) + QStringLiteral(")))"),
                           checkParams + codeParams);
    }
    return SqlFragment(kSelect + QLatin1Char('(') + check + QStringLiteral(" AND (") + codes.join(QStringLiteral(" OR "))
                           + QStringLiteral("))"),
                       checkParams + codeParams);
}

SqlFragment IndexCandidatesSql(Database &db, const QString &text, const GoodsFilter &filter)
{
    const GoodsFilter f = effective(filter);
    const QString t = text.trimmed();
    if (!(f.名称 || f.拼音简码)) return SqlFragment(QStringLiteral("SELECT \"ID\" FROM \"商品档案\" WHERE 1 = 0"));
    // Every row may hold the empty text.
    if (t.isEmpty()) return SqlFragment(QStringLiteral("SELECT \"ID\" FROM \"商品档案\""));
    if (db.engine() == Engine::SQLite)
        return SqlFragment(QStringLiteral("SELECT rowid AS \"ID\" FROM %1 WHERE %1 MATCH ?").arg(SearchIndex::SqliteTable()),
                           {SearchIndex::SqliteMatch(t, f.名称, f.拼音简码)});
    QStringList conds;
    QVariantList params;
    for (const auto &[on, col] : {std::pair{f.名称, "名称"}, std::pair{f.拼音简码, "拼音简码"}}) {
        if (!on) continue;
        conds << SearchIndex::PgGramsExpr(QString::fromUtf8(col)) + QStringLiteral(" @> ?::text[]");
        params << SearchIndex::PgGramsLiteral(t);
    }
    if (conds.isEmpty()) conds << QStringLiteral("FALSE");
    return SqlFragment(QStringLiteral("SELECT \"ID\" FROM \"商品档案\" WHERE ") + conds.join(QStringLiteral(" OR ")), params);
}

namespace {
// The text of `"名称" LIKE '%text%' ESCAPE '!'` (bracketed any number of
// times), with the column in *column; empty when the condition has any
// other form, or the pattern holds a wildcard other than the two ends.
QString containedText(const QString &condition, const QString &likeOperator, QString *column)
{
    QString c = condition.trimmed();
    // Outer brackets that enclose the whole condition.
    while (c.startsWith(QLatin1Char('(')) && c.endsWith(QLatin1Char(')'))) {
        int depth = 0;
        bool single = false, dbl = false, whole = true;
        for (int i = 0; i < c.size(); ++i) {
            const QChar ch = c[i];
            if (ch == QLatin1Char('\'') && !dbl) single = !single;
            else if (ch == QLatin1Char('"') && !single) dbl = !dbl;
            if (single || dbl) continue;
            if (ch == QLatin1Char('(')) ++depth;
            else if (ch == QLatin1Char(')') && --depth == 0 && i != c.size() - 1) { whole = false; break; }
        }
        if (!whole) break;
        c = c.mid(1, c.size() - 2).trimmed();
    }
    static const QRegularExpression form(
        QStringLiteral("^\"(名称|拼音简码)\"\\s+(I?LIKE)\\s+'((?:[^']|'')*)'\\s+ESCAPE\\s+'!'$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(c);
    if (!m.hasMatch() || m.captured(2).compare(likeOperator, Qt::CaseInsensitive) != 0) return QString();
    QString pattern = m.captured(3);
    pattern.replace(QStringLiteral("''"), QStringLiteral("'"));
    if (pattern.size() < 3 || !pattern.startsWith(QLatin1Char('%')) || !pattern.endsWith(QLatin1Char('%'))) return QString();
    pattern = pattern.mid(1, pattern.size() - 2);
    QString text;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern[i];
        if (ch == QLatin1Char('!')) {
            if (i + 1 >= pattern.size()) return QString();
            text += pattern[++i];
        } else if (ch == QLatin1Char('%') || ch == QLatin1Char('_')) {
            return QString();
        } else {
            text += ch;
        }
    }
    *column = m.captured(1);
    return text;
}
} // namespace

namespace {
// Whether the grams of text are the text itself and the index keeps it as
// it is, so that holding the gram and containing the text are the same.
bool standsForItself(const QString &text)
{
    if (SearchIndex::CodePoints(text).size() > 2) return false;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // ASCII and full-width letters and digits fold into one another;
        // letters with case compare in either case.
        if (u < 0x80 || (u >= 0xFF10 && u <= 0xFF5A)) return false;
        if (ch.isLetter() && (ch.toLower() != ch || ch.toUpper() != ch)) return false;
    }
    return Dialect::foldForSearch(text) == text;
}

SqlFragment narrow(Database &db, const QString &table, const QString &condition, bool *same, bool ranged,
                   qint64 fromKey, qint64 toKey)
{
    if (same) *same = false;
    if (Dialect::bareName(table) != QStringLiteral("商品档案")) return {};
    QString column;
    const QString text = containedText(condition, db.dialect().likeOperator(), &column);
    if (text.isEmpty()) return {};
    if (db.engine() == Engine::PostgreSQL) {
        // ILIKE folds the case of every letter that has one; the index folds
        // ASCII and full-width letters only: such texts are not narrowed.
        for (const QChar ch : text)
            if (ch.unicode() < 2 || (ch.isLetter() && (ch.toLower() != ch || ch.toUpper() != ch))) return {};
    }
    if (!SearchIndex::HasIndex(db)) return {};
    GoodsFilter f{false, false, false, column == QStringLiteral("名称"), column == QStringLiteral("拼音简码")};
    if (same) *same = standsForItself(text);
    if (db.engine() == Engine::SQLite) {
        // The rows' keys come out of the index in key order, so a page
        // ("ID" order, LIMIT n) stops early.
        if (ranged)
            return SqlFragment(QStringLiteral("\"ID\" IN (SELECT rowid FROM %1 WHERE %1 MATCH ? AND rowid BETWEEN ? AND ?)")
                                   .arg(SearchIndex::SqliteTable()),
                               {SearchIndex::SqliteMatch(text, f.名称, f.拼音简码), fromKey, toKey});
        return SqlFragment(QStringLiteral("\"ID\" IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)").arg(SearchIndex::SqliteTable()),
                           {SearchIndex::SqliteMatch(text, f.名称, f.拼音简码)});
    }
    SqlFragment r(SearchIndex::PgGramsExpr(column) + QStringLiteral(" @> ?::text[]"),
                  {SearchIndex::PgGramsLiteral(text)});
    if (ranged) {
        r.sql += QStringLiteral(" AND \"ID\" BETWEEN ? AND ?");
        r.params << fromKey << toKey;
    }
    return r;
}
} // namespace

SqlFragment NarrowCondition(Database &db, const QString &table, const QString &condition, bool *same)
{
    return narrow(db, table, condition, same, false, 0, 0);
}

SqlFragment NarrowCondition(Database &db, const QString &table, const QString &condition, bool *same, qint64 fromKey,
                            qint64 toKey)
{
    return narrow(db, table, condition, same, true, fromKey, toKey);
}

RowSet Find(Database &db, const QString &text, const GoodsFilter &filter, const QString &tail,
            const QVariantList &tailParams, int maxRows)
{
    const SqlFragment built = BuildSql(db, text, filter);
    try {
        return db.fetch(built.sql + tail, built.params + tailParams, maxRows);
    } catch (const ZvError &e) {
        // (On PostgreSQL a failed statement ends the caller's transaction.)
        if (e.kind() == ZvError::Kind::ConnectionLost || (db.engine() == Engine::PostgreSQL && db.transactionDepth() > 0))
            throw;
        // The index went away between the look-up's choice and its run (a
        // bulk load on another workstation): the plain statement finds the
        // same rows.
        if (SearchIndex::Recheck(db)) throw;
    }
    const SqlFragment plain = PlainSql(db.dialect(), text, filter);
    return db.fetch(plain.sql + tail, plain.params + tailParams, maxRows);
}

QString FiguresSource(Database &db, const QString &table, const QStringList &items)
{
    if (db.engine() != Engine::SQLite || Dialect::bareName(table.trimmed()) != QStringLiteral("商品档案")) return {};
    static const QRegularExpression operators(QStringLiteral("[*+\\-/()]"));
    for (const QString &item : items) {
        for (QString piece : item.split(operators, Qt::SkipEmptyParts)) {
            piece = piece.trimmed();
            if (piece.isEmpty()) continue;
            bool number = false;
            piece.toDouble(&number);
            if (number) continue;
            if (!SearchIndex::FiguresColumns().contains(Dialect::bareName(piece))) return {};
        }
    }
    const QVariant has = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                                   {SearchIndex::FiguresIndexName()});
    if (has.toInt() != 1) return {};
    return q("商品档案") + QStringLiteral(" INDEXED BY ") + SearchIndex::FiguresIndexName();
}

} // namespace GoodsSearch
