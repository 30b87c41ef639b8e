#include "db/SearchIndex.h"

#include "db/Database.h"
#include "db/Dialect.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <memory>

namespace SearchIndex {

namespace {

const char *const kFts = "zv_goods_search";
const char *const kPgNameIndex = "zv_goods_search_name";
const char *const kPgPinyinIndex = "zv_goods_search_pinyin";
const char *const kFiguresIndex = "zv_goods_figures";

QString q(const QString &name) { return Dialect::quoteIdent(name); }
QString q(const char *name) { return Dialect::quoteIdent(QString::fromUtf8(name)); }

// ---- SQLite: the FTS5 document of a row ---------------------------------

// Space-separated tokens: the prefix and the hexadecimal UTF-8 of every
// character and every pair of adjacent characters of zv_fold(expr), the
// search form the look-up compares (Dialect::foldForSearch). A CTE inside a scalar
// subquery is accepted in trigger bodies (SQLite 3.40; the tests cover it).
QString sqliteGramsExpr(const QString &expr, const QString &prefix)
{
    const QString x = QStringLiteral("zv_fold(%1)").arg(expr);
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

// ---- PostgreSQL: GIN expression indexes ---------------------------------

QString pgFold(const QString &expr)
{
    static const std::unique_ptr<Dialect> pg = Dialect::create(Engine::PostgreSQL);
    return pg->searchFoldExpr(expr);
}

// New entries wait in a pending list that every search reads whole until it
// is merged; the server's default lets it grow to 4 MB, and a goods row
// written again (a sale changes its stock) adds all its grams: the list of
// the pinyin index alone made a bar code's look-up several milliseconds
// slower. A short list is merged more often, at the same cost in all.
const char *const kPgPendingOption = "gin_pending_list_limit=256";

QStringList pgIndexes()
{
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin ((%3)) WITH (%4)")
            .arg(QString::fromLatin1(kPgNameIndex), q("商品档案"), PgGramsExpr(QStringLiteral("名称")),
                 QString::fromLatin1(kPgPendingOption)),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin ((%3)) WITH (%4)")
            .arg(QString::fromLatin1(kPgPinyinIndex), q("商品档案"), PgGramsExpr(QStringLiteral("拼音简码")),
                 QString::fromLatin1(kPgPendingOption)),
    };
}


// An index made before the pending list was kept short gets the setting
// (no rebuild).
void pgEnsurePendingLimit(Database &db)
{
    for (const char *i : {kPgNameIndex, kPgPinyinIndex}) {
        const QVariant opts = db.scalar(QStringLiteral("SELECT array_to_string(c.reloptions, ',') FROM pg_class c "
                                                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                       "WHERE n.nspname = current_schema() AND c.relname = ?"),
                                        {QString::fromLatin1(i)});
        if (opts.toString().contains(QString::fromLatin1(kPgPendingOption))) continue;
        db.exec(QStringLiteral("ALTER INDEX %1 SET (%2)").arg(QString::fromLatin1(i), QString::fromLatin1(kPgPendingOption)));
        // The list grown under the old limit is merged now, not at the next
        // vacuum.
        db.tryExec(QStringLiteral("SELECT gin_clean_pending_list(CAST(? AS regclass))"), {QString::fromLatin1(i)});
    }
}

// ---- what is known per connection ----------------------------------------

struct Known {
    bool hasIndex = false;
    qint64 checkedMs = -1;
};

QMutex g_lock;
QHash<QString, Known> g_known;   // by connection name (never reused)
QElapsedTimer g_clock;
std::atomic<quint64> g_generation{0};

constexpr qint64 kKnownLifetimeMs = 5 * 60 * 1000;

void forget(Database &db)
{
    {
        QMutexLocker l(&g_lock);
        g_known.remove(db.connectionName());
    }
    ++g_generation;
}

// Whether the index is there in its present form (grams of the search form
// of the texts); an index of an older form counts as missing, and
// EnsureIndex builds it again.
bool probeIndex(Database &db)
{
    if (db.engine() == Engine::SQLite)
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN (?,?,?,?) "
                                        "AND (type = 'table' OR sql LIKE '%zv_fold(%')"),
                         {QString::fromLatin1(kFts), QStringLiteral("zv_goods_search_ai"), QStringLiteral("zv_goods_search_ad"),
                          QStringLiteral("zv_goods_search_au")})
                   .toInt()
            == 4;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() "
                                    "AND indexname IN (?,?) AND indexdef LIKE '%translate(%'"),
                     {QString::fromLatin1(kPgNameIndex), QString::fromLatin1(kPgPinyinIndex)})
               .toInt()
        == 2;
}

void ensureFiguresIndex(Database &db)
{
    if (db.engine() != Engine::SQLite) return;
    QStringList cols;
    for (const QString &c : FiguresColumns()) cols << q(c);
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(QString::fromLatin1(kFiguresIndex), q("商品档案"), cols.join(QLatin1Char(','))));
}

} // namespace

quint64 Generation() { return g_generation.load(); }

QStringList CodePoints(const QString &s)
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

QStringList QueryGrams(const QString &fragment, bool asciiOnly)
{
    QString t = fragment;
    if (asciiOnly)
        for (QChar &c : t)
            if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    const QStringList cps = CodePoints(t);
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

QString SqliteTable() { return QString::fromLatin1(kFts); }

QString SqliteMatch(const QString &text, bool name, bool pinyin)
{
    const QStringList grams = QueryGrams(Dialect::foldForSearch(text), false);
    QStringList groups;
    const auto group = [&](bool on, const QString &prefix) {
        if (!on) return;
        QStringList toks;
        for (const QString &g : grams) toks << QLatin1Char('"') + prefix + QString::fromLatin1(g.toUtf8().toHex()) + QLatin1Char('"');
        groups << QLatin1Char('(') + toks.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    };
    group(name, QStringLiteral("n"));
    group(pinyin, QStringLiteral("p"));
    return groups.join(QStringLiteral(" OR "));
}

// The grams of the search form of a column: string_to_array(s, NULL) gives every
// character; two passes of regexp_replace cut s into pairs from its first
// and from its second character, so every pair of adjacent characters is in
// one of them. chr(1) separates the pairs, so a pair holding chr(1) is lost:
// the look-up never uses the index for a text holding chr(1). Built-in calls
// only, a few microseconds per row; the query repeats the same expression,
// which is how the planner matches it to the index. Changing it requires new
// index names (and RebuildIndex).
QString PgGramsExpr(const QString &column)
{
    const QString s = pgFold(q(column));
    return QStringLiteral("array_remove(string_to_array(%1, NULL) "
                          "|| string_to_array(regexp_replace(%1, '(..)', E'\\\\1\\x01', 'g'), E'\\x01') "
                          "|| string_to_array(regexp_replace(substr(%1, 2), '(..)', E'\\\\1\\x01', 'g'), E'\\x01'), '')")
        .arg(s);
}

QString PgArrayLiteral(const QStringList &grams)
{
    QStringList elems;
    for (QString g : grams) {
        g.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        g.replace(QLatin1Char('"'), QLatin1String("\\\""));
        elems << QLatin1Char('"') + g + QLatin1Char('"');
    }
    return QLatin1Char('{') + elems.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The folding is the same here and in SQL, so the planner gets a constant.
QString PgGramsLiteral(const QString &text) { return PgArrayLiteral(QueryGrams(Dialect::foldForSearch(text), false)); }

QString FiguresIndexName() { return QString::fromLatin1(kFiguresIndex); }

const QStringList &FiguresColumns()
{
    static const QStringList c{QStringLiteral("ID"), QStringLiteral("库存数量"), QStringLiteral("进货价"),
                               QStringLiteral("零售价"), QStringLiteral("进货数量"), QStringLiteral("进货总额")};
    return c;
}

bool HasIndex(Database &db)
{
    // SQLite: asked on every look-up (a read of the file's schema, a few
    // microseconds): another connection may have dropped the index (before a
    // bulk load) or built it again. PostgreSQL keeps answering without the
    // index (the gram expressions are plain functions), only slower, so
    // there the answer is kept for a few minutes.
    if (db.engine() == Engine::SQLite) return probeIndex(db);
    const QString key = db.connectionName();
    {
        QMutexLocker l(&g_lock);
        if (!g_clock.isValid()) g_clock.start();
        const auto it = g_known.constFind(key);
        if (it != g_known.constEnd() && g_clock.elapsed() - it->checkedMs < kKnownLifetimeMs) return it->hasIndex;
    }
    const bool has = probeIndex(db);
    QMutexLocker l(&g_lock);
    Known &k = g_known[key];
    k.hasIndex = has;
    k.checkedMs = g_clock.elapsed();
    return has;
}

bool Recheck(Database &db)
{
    forget(db);
    return HasIndex(db);
}

void EnsureIndex(Database &db)
{
    forget(db);
    if (probeIndex(db)) {
        if (db.engine() == Engine::PostgreSQL) pgEnsurePendingLimit(db);
        ensureFiguresIndex(db);
        return;
    }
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
        db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(kFiguresIndex)));
    } else {
        for (const char *i : {kPgNameIndex, kPgPinyinIndex})
            db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(i)));
        // Left by an older form of the index.
        db.exec(QStringLiteral("DROP FUNCTION IF EXISTS zv_goods_query_grams(text)"));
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
        ensureFiguresIndex(db);
    } else {
        // Room for the GIN build; reverts at the end of the transaction.
        db.exec(QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
        for (const QString &s : pgIndexes()) db.exec(s);
    }
    tx.commit();
    db.invalidateCatalogue();
    if (db.engine() == Engine::PostgreSQL) db.exec(QStringLiteral("ANALYZE \"商品档案\""));
    forget(db);
}

} // namespace SearchIndex
