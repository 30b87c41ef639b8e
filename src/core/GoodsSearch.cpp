#include "GoodsSearch.h"

#include "Database.h"
#include "TDM.h"
#include "ZvError.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace GoodsSearch {

namespace {

// When a fragment is common, the plain conditions are cheaper for a caller
// that reads the first page in "编号" order: walking the 编号 index meets a
// page of matches soon, while the candidates would all be read and sorted.
// Reading c candidates costs about c rows; walking to 100 matches costs
// about 100 * rows / c index entries at a fifth of the price each, so the
// two meet near c = 4.5 * sqrt(rows): 4,500 at a million goods.
int candidateLimit(double rows)
{
    if (rows <= 0) return 200;
    return int(std::clamp(4.5 * std::sqrt(rows), 200.0, 20000.0));
}

const char *const kFts = "zv_goods_search";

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

// ---- SQLite: the FTS5 document of a row ---------------------------------

// Space-separated tokens: the prefix and the hexadecimal UTF-8 of every
// character and every pair of adjacent characters of lower(expr). SQLite's
// lower() folds ASCII letters only, as its LIKE does. A CTE inside a scalar
// subquery is accepted in trigger bodies (SQLite 3.40; the tests cover it).
QString sqliteGramsExpr(const QString &expr, const QString &prefix)
{
    const QString x = QStringLiteral("lower(%1)").arg(expr);
    return QStringLiteral("(WITH RECURSIVE zv_i(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM zv_i WHERE i < length(%1)) "
                          "SELECT group_concat('%2' || hex(substr(%1, i, 1)) || ' %2' || hex(substr(%1, i, 2)), ' ') FROM zv_i)")
        .arg(x, prefix);
}

QString sqliteDocExpr(const QString &row)
{
    const QString name = row + QLatin1Char('.') + q("名称");
    const QString pinyin = row + QLatin1Char('.') + q("拼音简码");
    return QStringLiteral("coalesce(%1, '') || ' ' || coalesce(%2, '')")
        .arg(sqliteGramsExpr(name, QStringLiteral("n")), sqliteGramsExpr(pinyin, QStringLiteral("p")));
}

QStringList sqliteTriggers()
{
    const QString g = q("商品档案");
    const QString fts = QString::fromLatin1(kFts);
    const QString ins = QStringLiteral("INSERT INTO %1(rowid, g) VALUES (NEW.\"ID\", %2);").arg(fts, sqliteDocExpr(QStringLiteral("NEW")));
    const QString del = QStringLiteral("INSERT INTO %1(%1, rowid, g) VALUES ('delete', OLD.\"ID\", %2);").arg(fts, sqliteDocExpr(QStringLiteral("OLD")));
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zv_goods_search_ai AFTER INSERT ON %1 BEGIN %2 END").arg(g, ins),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zv_goods_search_ad AFTER DELETE ON %1 BEGIN %2 END").arg(g, del),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zv_goods_search_au AFTER UPDATE OF \"ID\", %2, %3 ON %1 "
                       "WHEN OLD.\"ID\" IS NOT NEW.\"ID\" OR OLD.%2 IS NOT NEW.%2 OR OLD.%3 IS NOT NEW.%3 BEGIN %4 %5 END")
            .arg(g, q("名称"), q("拼音简码"), del, ins),
    };
}

QString sqliteCreateTable()
{
    return QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(g, content='', columnsize=0, detail=none, "
                          "tokenize='ascii')")
        .arg(QString::fromLatin1(kFts));
}

// ---- PostgreSQL: gram functions and GIN indexes --------------------------

// Both are single-expression SQL functions, so PostgreSQL inlines them: the
// index expression and the query's condition become the same built-in
// calls (string_to_array, regexp_replace), a few microseconds per row. The
// pairs come from two passes that cut the text into pairs from its first and
// from its second character; chr(1) separates them, so a pair holding chr(1)
// is lost: BuildSql never uses the index for a text holding chr(1).
// Changing a body requires rebuilding the indexes (RebuildIndex).
const char *const kPgPairs =
    "string_to_array(regexp_replace(s, '(..)', E'\\\\1\\x01', 'g'), E'\\x01') "
    "|| string_to_array(regexp_replace(substr(s, 2), '(..)', E'\\\\1\\x01', 'g'), E'\\x01')";
const char *const kPgQueryPairs =
    "string_to_array(regexp_replace(left(s, char_length(s) / 2 * 2), '(..)', E'\\\\1\\x01', 'g'), E'\\x01') "
    "|| string_to_array(regexp_replace(substr(s, 2, (char_length(s) - 1) / 2 * 2), '(..)', E'\\\\1\\x01', 'g'), "
    "E'\\x01')";

QStringList pgFunctions()
{
    return {
        // Every character and every pair of adjacent characters.
        QStringLiteral("CREATE OR REPLACE FUNCTION zv_goods_grams(s text) RETURNS text[] LANGUAGE sql IMMUTABLE "
                       "PARALLEL SAFE AS $$ SELECT array_remove(string_to_array(s, NULL) || %1, '') $$")
            .arg(QString::fromLatin1(kPgPairs)),
        // What a fragment needs: itself when one character, else its pairs
        // (the same two passes, each cut to an even length).
        QStringLiteral("CREATE OR REPLACE FUNCTION zv_goods_query_grams(s text) RETURNS text[] LANGUAGE sql IMMUTABLE "
                       "PARALLEL SAFE AS $$ SELECT CASE WHEN char_length(s) <= 1 THEN array_remove(ARRAY[s], '') "
                       "ELSE array_remove(%1, '') END $$")
            .arg(QString::fromLatin1(kPgQueryPairs)),
    };
}

QString pgGramsExpr(const char *column) { return QStringLiteral("zv_goods_grams(lower(%1))").arg(q(column)); }

QStringList pgIndexes()
{
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS zv_goods_name_grams ON %1 USING gin (%2)").arg(q("商品档案"), pgGramsExpr("名称")),
        QStringLiteral("CREATE INDEX IF NOT EXISTS zv_goods_pinyin_grams ON %1 USING gin (%2)").arg(q("商品档案"), pgGramsExpr("拼音简码")),
    };
}

// ---- what is known per connection ----------------------------------------

// PostgreSQL's statistics of the gram indexes: the most common grams with
// the share of rows holding each, and the share below which the others lie.
struct PgGramStats {
    QHash<QString, double> freq;
    double minFreq = 0;
    bool valid = false;
};

struct ConnectionState {
    bool knowsIndex = false, hasIndex = false;
    qint64 statsLoadedMs = -1;
    double rows = -1;             // size of "商品档案" (its largest key)
    PgGramStats name, pinyin;     // PostgreSQL only
};

QMutex g_lock;
QHash<QString, ConnectionState> g_state;   // by connection name (never reused)
QElapsedTimer g_clock;

constexpr qint64 kStatsLifetimeMs = 5 * 60 * 1000;

void forget(Database &db)
{
    QMutexLocker l(&g_lock);
    g_state.remove(db.qdb().connectionName());
}

bool probeIndex(Database &db)
{
    if (db.engine() == Engine::SQLite)
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN (?,?,?,?)"),
                         {QString::fromLatin1(kFts), QStringLiteral("zv_goods_search_ai"), QStringLiteral("zv_goods_search_ad"),
                          QStringLiteral("zv_goods_search_au")})
                   .toInt()
            == 4;
    return db.scalar(QStringLiteral("SELECT to_regprocedure('zv_goods_grams(text)') IS NOT NULL "
                                    "AND to_regprocedure('zv_goods_query_grams(text)') IS NOT NULL "
                                    "AND to_regclass('zv_goods_name_grams') IS NOT NULL "
                                    "AND to_regclass('zv_goods_pinyin_grams') IS NOT NULL"))
        .toBool();
}

// The characters of a text as code points (SQLite and PostgreSQL count
// characters, not UTF-16 units).
QStringList codePoints(const QString &s)
{
    QStringList r;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            r << s.mid(i, 2);
            ++i;
        } else {
            r << QString(s[i]);
        }
    }
    return r;
}

QString asciiLower(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return r;
}

} // namespace

QStringList QueryGrams(const QString &fragment, bool asciiOnly)
{
    const QStringList cps = codePoints(asciiOnly ? asciiLower(fragment) : fragment);
    if (cps.isEmpty()) return {};
    if (cps.size() == 1) return cps;
    QStringList r;
    QSet<QString> seen;
    for (int i = 0; i + 1 < cps.size(); ++i) {
        const QString g = cps[i] + cps[i + 1];
        if (!seen.contains(g)) {
            seen.insert(g);
            r << g;
        }
    }
    return r;
}

namespace {
// The spec's conditions as one bracketed OR group, and their values.
QString plainGroup(const Dialect &dialect, const QString &t, const GoodsFilter &f, QVariantList *params)
{
    const QString contains = QStringLiteral("%1 ") + dialect.likeOperator() + QStringLiteral(" ? ESCAPE '\\'");
    QStringList conds;
    const auto exact = [&](bool on, const char *col) {
        if (!on) return;
        conds << q(col) + QStringLiteral(" = ?");
        *params << t;
    };
    const auto fragment = [&](bool on, const char *col) {
        if (!on) return;
        conds << contains.arg(q(col));
        *params << likeContains(t);
    };
    exact(f.编号, "编号");
    exact(f.条形码, "条形码");
    exact(f.辅助条码, "辅助条码");
    fragment(f.名称, "名称");
    fragment(f.拼音简码, "拼音简码");
    return QLatin1Char('(') + conds.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

const QString kSelect = QStringLiteral("SELECT * FROM \"商品档案\" WHERE ");

// The FTS5 query: for each enabled column, all grams of the text (ASCII
// lower-cased like SQLite's lower()), as quoted tokens.
QString sqliteMatch(const QString &t, const GoodsFilter &f)
{
    const QStringList grams = QueryGrams(t, true);
    QStringList groups;
    const auto group = [&](bool on, const QString &prefix) {
        if (!on) return;
        QStringList toks;
        for (const QString &g : grams) toks << QLatin1Char('"') + prefix + QString::fromLatin1(g.toUtf8().toHex()) + QLatin1Char('"');
        groups << QLatin1Char('(') + toks.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    };
    group(f.名称, QStringLiteral("n"));
    group(f.拼音简码, QStringLiteral("p"));
    return groups.join(QStringLiteral(" OR "));
}

// The size of the goods table and, on PostgreSQL, the gram statistics;
// read again after a few minutes.
ConnectionState tableState(Database &db)
{
    const QString key = db.qdb().connectionName();
    {
        QMutexLocker l(&g_lock);
        if (!g_clock.isValid()) g_clock.start();
        const auto it = g_state.constFind(key);
        if (it != g_state.constEnd() && it->statsLoadedMs >= 0 && g_clock.elapsed() - it->statsLoadedMs < kStatsLifetimeMs)
            return *it;
    }
    ConnectionState fresh;
    fresh.rows = db.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"商品档案\"")).toDouble();
    if (db.engine() == Engine::PostgreSQL) {
        QSqlQuery s = db.exec(QStringLiteral(
            "SELECT s.tablename, u.e, u.f FROM pg_stats s CROSS JOIN LATERAL "
            "unnest(s.most_common_elems::text::text[], s.most_common_elem_freqs) WITH ORDINALITY AS u(e, f, n) "
            "WHERE s.schemaname = current_schema() AND s.tablename IN ('zv_goods_name_grams', 'zv_goods_pinyin_grams') "
            "ORDER BY s.tablename, u.n"));
        while (s.next()) {
            PgGramStats &st = s.value(0).toString() == QLatin1String("zv_goods_name_grams") ? fresh.name : fresh.pinyin;
            if (!s.value(1).isNull()) {
                st.freq.insert(s.value(1).toString(), s.value(2).toDouble());
            } else if (!st.valid) {
                // The first value after the elements' is their lowest share.
                st.minFreq = s.value(2).toDouble();
                st.valid = true;
            }
        }
    }
    QMutexLocker l(&g_lock);
    ConnectionState &st = g_state[key];
    st.statsLoadedMs = g_clock.elapsed();
    st.rows = fresh.rows;
    st.name = fresh.name;
    st.pinyin = fresh.pinyin;
    return st;
}

// About how many rows hold all the grams, by the rarest gram's share (a gram
// missing from the statistics is rarer than those listed); -1 when the
// statistics do not say.
double gramEstimate(const PgGramStats &st, const QStringList &grams, double rows)
{
    if (!st.valid || rows < 0 || grams.isEmpty()) return -1;
    double share = 1;
    for (const QString &g : grams) share = std::min(share, st.freq.value(g, st.minFreq / 2));
    return share * rows;
}
} // namespace

SqlFragment PlainSql(const Dialect &dialect, const QString &text, const GoodsFilter &filter)
{
    QVariantList params;
    const QString group = plainGroup(dialect, text.trimmed(), effective(filter), &params);
    return SqlFragment(kSelect + group, params);
}

SqlFragment BuildSql(Database &db, const QString &text, const GoodsFilter &filter)
{
    const GoodsFilter f = effective(filter);
    const QString t = text.trimmed();
    QVariantList params;
    const QString group = plainGroup(db.dialect(), t, f, &params);
    const SqlFragment plain(kSelect + group, params);
    // Exact codes alone are index look-ups already; an empty text matches
    // every named row, which no index narrows.
    if (t.isEmpty() || !(f.名称 || f.拼音简码) || !HasIndex(db)) return plain;
    // PostgreSQL cannot hold chr(0) in a text, and its pairs lose chr(1).
    if (db.engine() == Engine::PostgreSQL && (t.contains(QChar(0)) || t.contains(QChar(1)))) return plain;

    // The candidates: rows equal on an enabled code column, or whose
    // indexed grams hold every gram of the text. The spec's conditions then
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
    const int limit = candidateLimit(st.rows);
    if (db.engine() == Engine::SQLite) {
        const QString match = sqliteMatch(t, f);
        // Counting the candidates, up to the limit, costs a fraction of a
        // millisecond in FTS5.
        if (st.rows > limit) {
            const qint64 n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %1 MATCH ? LIMIT %2)")
                                           .arg(QString::fromLatin1(kFts))
                                           .arg(limit + 1),
                                       {match})
                                 .toLongLong();
            if (n > limit) return plain;
        }
        codes << QStringLiteral("\"ID\" IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)").arg(QString::fromLatin1(kFts));
        codeParams << match;
    } else {
        QStringList gramConds;
        const auto grams = [&](bool on, const char *col) {
            if (on) gramConds << pgGramsExpr(col) + QStringLiteral(" @> zv_goods_query_grams(lower(?))");
        };
        grams(f.名称, "名称");
        grams(f.拼音简码, "拼音简码");
        if (st.rows > limit) {
            // The statistics of the gram indexes tell how common a one- or
            // two-character fragment is (its single gram). A longer one is
            // at most as common as its rarest pair; when that is common
            // too, the candidates are counted, up to the limit.
            // (lower() here only guides the choice; the SQL lower-cases.)
            const QStringList qg = QueryGrams(t.toLower(), false);
            double estimate = 0;
            bool known = true;
            const auto add = [&](bool on, const PgGramStats &s) {
                if (!on) return;
                const double e = gramEstimate(s, qg, st.rows);
                if (e < 0) known = false;
                else estimate += e;
            };
            add(f.名称, st.name);
            add(f.拼音简码, st.pinyin);
            if (!known || estimate > limit) {
                if (known && qg.size() == 1) return plain;
                QVariantList probeParams;
                for (int i = 0; i < gramConds.size(); ++i) probeParams << t;
                const qint64 n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM \"商品档案\" WHERE %1 LIMIT %2) AS c")
                                               .arg(gramConds.join(QStringLiteral(" OR ")))
                                               .arg(limit + 1),
                                           probeParams)
                                     .toLongLong();
                if (n > limit) return plain;
            }
        }
        codes += gramConds;
        for (int i = 0; i < gramConds.size(); ++i) codeParams << t;
    }
    return SqlFragment(kSelect + QLatin1Char('(') + group + QStringLiteral(" AND (") + codes.join(QStringLiteral(" OR "))
                           + QStringLiteral("))"),
                       params + codeParams);
}

SqlFragment IndexCandidatesSql(Database &db, const QString &text, const GoodsFilter &filter)
{
    const GoodsFilter f = effective(filter);
    const QString t = text.trimmed();
    if (!(f.名称 || f.拼音简码)) return SqlFragment(QStringLiteral("SELECT \"ID\" FROM \"商品档案\" WHERE 1 = 0"));
    // Every row may hold the empty text.
    if (t.isEmpty()) return SqlFragment(QStringLiteral("SELECT \"ID\" FROM \"商品档案\""));
    if (db.engine() == Engine::SQLite)
        return SqlFragment(QStringLiteral("SELECT rowid AS \"ID\" FROM %1 WHERE %1 MATCH ?").arg(QString::fromLatin1(kFts)),
                           {sqliteMatch(t, f)});
    QStringList conds;
    QVariantList params;
    for (const auto &[on, col] : {std::pair{f.名称, "名称"}, std::pair{f.拼音简码, "拼音简码"}}) {
        if (!on) continue;
        conds << pgGramsExpr(col) + QStringLiteral(" @> zv_goods_query_grams(lower(?))");
        params << t;
    }
    if (conds.isEmpty()) conds << QStringLiteral("FALSE");
    return SqlFragment(QStringLiteral("SELECT \"ID\" FROM \"商品档案\" WHERE ") + conds.join(QStringLiteral(" OR ")), params);
}

QStringList CreateStatements(const Dialect &dialect)
{
    if (dialect.engine() == Engine::SQLite) return QStringList{sqliteCreateTable()} + sqliteTriggers();
    return pgFunctions() + pgIndexes();
}

bool HasIndex(Database &db)
{
    const QString key = db.qdb().connectionName();
    {
        QMutexLocker l(&g_lock);
        const auto it = g_state.constFind(key);
        if (it != g_state.constEnd() && it->knowsIndex) return it->hasIndex;
    }
    const bool has = probeIndex(db);
    QMutexLocker l(&g_lock);
    ConnectionState &st = g_state[key];
    st.knowsIndex = true;
    st.hasIndex = has;
    return has;
}

void EnsureIndex(Database &db)
{
    forget(db);
    if (probeIndex(db)) return;
    RebuildIndex(db);
}

void DropIndex(Database &db)
{
    forget(db);
    Transaction tx(db);
    if (db.engine() == Engine::SQLite) {
        for (const char *t : {"zv_goods_search_ai", "zv_goods_search_ad", "zv_goods_search_au"})
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QString::fromLatin1(t)));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QString::fromLatin1(kFts)));
    } else {
        db.exec(QStringLiteral("DROP INDEX IF EXISTS zv_goods_name_grams"));
        db.exec(QStringLiteral("DROP INDEX IF EXISTS zv_goods_pinyin_grams"));
    }
    tx.commit();
    db.invalidateCatalogue();
}

void RebuildIndex(Database &db)
{
    DropIndex(db);
    Transaction tx(db);
    if (db.engine() == Engine::SQLite) {
        db.exec(sqliteCreateTable());
        db.exec(QStringLiteral("INSERT INTO %1(rowid, g) SELECT \"ID\", %2 FROM \"商品档案\" AS r")
                    .arg(QString::fromLatin1(kFts), sqliteDocExpr(QStringLiteral("r"))));
        db.exec(QStringLiteral("INSERT INTO %1(%1) VALUES ('optimize')").arg(QString::fromLatin1(kFts)));
        for (const QString &s : sqliteTriggers()) db.exec(s);
    } else {
        for (const QString &s : pgFunctions()) db.exec(s);
        // Room for the GIN build; reverts at the end of the transaction.
        db.exec(QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
        for (const QString &s : pgIndexes()) db.exec(s);
    }
    tx.commit();
    db.invalidateCatalogue();
    if (db.engine() == Engine::PostgreSQL) db.exec(QStringLiteral("ANALYZE \"商品档案\""));
    forget(db);
}

} // namespace GoodsSearch
