// The goods look-up (BuildGoodsSearchSql) through the goods search index:
// for every input and filter it finds exactly the rows of the plain
// statement, on both engines, and the index follows every change of the
// goods table. No timing is asserted anywhere.
#include "db/SearchIndex.h"
#include "goods/GoodsSearch.h"
#include "db/Schema.h"
#include "lists/QueryCondition.h"
#include "lists/TPageShow.h"
#include "core/TDM.h"
#include "db/ZvError.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

struct Goods {
    const char *code, *name, *bar, *bar2, *pinyin;
    bool cancelled;
};

// Rows chosen for the edge cases: codes that are also name or pinyin
// fragments, a second bar code equal to another row's bar code, ASCII in
// mixed case, LIKE wildcards and FTS syntax characters in names, spaces,
// NULL names and pinyin, characters outside the BMP, non-ASCII letters with
// case, full-width letters, a cancelled row.
const Goods kGoods[] = {
    {"G001", "可口可乐500ml", "6901111111111", "2100000000001", "KKKL500ml", false},
    {"G002", "百事可乐", "6902222222222", nullptr, "BSKL", false},
    {"G003", "可比克薯片", "6903333333333", nullptr, "KBKSP", false},
    {"G004", "乐事薯片", "6904444444444", nullptr, "LSSP", false},
    {"G005", "农夫山泉", "6905555555555", "6901111111111", "NFSQ", false},
    {"G006", "Coca-Cola 零度", "6906666666666", nullptr, "Coca-ColaLD", false},
    {"G007", "折扣100%商品", "6907777777777", nullptr, "ZK100%SP", false},
    {"G008", "下划线_测试", "6908888888888", nullptr, "XHX_CS", false},
    {"G009", "反斜杠\\测试", "6909999999999", nullptr, "FXG\\CS", false},
    {"G010", "可 乐 空格", "6900000000010", nullptr, "KLKG", false},
    {"G011", nullptr, "6900000000011", nullptr, "ABC", false},
    {"G012", "\xF0\xA0\x80\x80\xF0\xA0\x80\x81字", "6900000000012", nullptr, nullptr, false},
    {"G013", "Éclair 法式", "6900000000013", nullptr, "ECLAIRFS", false},
    {"G014", "ｃｏｋｅ全角", "6900000000014", nullptr, "COKEQJ", false},
    {"G015", "测试编号", "KL", nullptr, "CSBH", false},
    {"G016", "可乐糖", "6900000000016", nullptr, "KLT", true},
    {"G017", "可", "6900000000017", nullptr, "K", false},
    {"G018", "乐可", "6900000000018", nullptr, "LK", false},
    {"G019", "AbCdE", "6900000000019", nullptr, "abcde", false},
    {"G020", "xyzKL", "6900000000020", nullptr, nullptr, false},
    {"G021", "大写KKKL", "6900000000021", nullptr, "DXKKKL", false},
    {"G022", "\"引号\" AND OR NEAR * ( ) : ^ - '单'", "6900000000022", nullptr, "YH", false},
    {"G023", "éclair 小写", "6900000000023", nullptr, "eclairxx", false},
    {"KL", "编号就是KL", "6900000000024", nullptr, "BHJSKL", false},
};

// Enough rows holding "茶" that it is a common fragment, so the look-up takes
// its plain form for it, while the rare ones take the indexed form.
constexpr int kCommonRows = 260;

void addGoods(Database &db, const QString &code, const QVariant &name, const QVariant &bar, const QVariant &bar2,
              const QVariant &pinyin, bool cancelled = false)
{
    db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\",\"辅助条码\",\"拼音简码\",\"类型\",\"是否注销\") "
                           "VALUES (?,?,?,?,?,?,?)"),
            {code, name, bar, bar2, pinyin, QStringLiteral("饮料"), cancelled});
}

QVariant text(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }

void fill(Database &db)
{
    Transaction tx(db);
    for (const Goods &g : kGoods)
        addGoods(db, QString::fromUtf8(g.code), text(g.name), text(g.bar), text(g.bar2), text(g.pinyin), g.cancelled);
    for (int i = 0; i < kCommonRows; ++i)
        addGoods(db, QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("常见茶饮%1号").arg(i),
                 QStringLiteral("69100000%1").arg(i, 5, 10, QLatin1Char('0')), QVariant(), QStringLiteral("CJCY%1H").arg(i), i % 7 == 0);
    tx.commit();
}

// The codes ("编号") of the rows a statement finds, sorted; `extra` is
// appended as a caller would.
QStringList codes(Database &db, const SqlFragment &f, const QString &extra = {}, const QVariantList &extraParams = {})
{
    QSqlQuery q = db.exec(f.sql + extra, f.params + extraParams);
    QStringList r;
    while (q.next()) r << q.value(QStringLiteral("编号")).toString();
    r.sort();
    return r;
}

QSet<qint64> keys(Database &db, const SqlFragment &f)
{
    QSet<qint64> r;
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"ID\" FROM (%1) AS x").arg(f.sql), f.params);
    while (q.next()) r.insert(q.value(0).toLongLong());
    return r;
}

// The indexed form names the FTS5 table (SQLite) or tests the gram arrays (PostgreSQL).
bool indexed(const SqlFragment &f) { return f.sql.contains(QLatin1String("zv_goods")) || f.sql.contains(QLatin1String("@>")); }

GoodsFilter filterOf(int mask)
{
    GoodsFilter f;
    f.编号 = mask & 1;
    f.条形码 = mask & 2;
    f.辅助条码 = mask & 4;
    f.名称 = mask & 8;
    f.拼音简码 = mask & 16;
    return f;
}

// Each flag alone, all five, and none (which means all five).
const int kMasks[] = {1, 2, 4, 8, 16, 31, 0, 8 | 16, 1 | 8};

QString maskName(int m)
{
    if (m == 0) return QStringLiteral("none");
    QStringList r;
    const char *names[] = {"编号", "条形码", "辅助条码", "名称", "拼音简码"};
    for (int i = 0; i < 5; ++i)
        if (m & (1 << i)) r << QString::fromUtf8(names[i]);
    return r.join(QLatin1Char('+'));
}

} // namespace

class TstGoodsSearch : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> m_t;

private slots:
    void initTestCase()
    {
        qInfo("engine: %s", qPrintable(TestEngineName()));
        m_t = std::make_unique<TestDb>();
        QVERIFY(SearchIndex::HasIndex(m_t->db()));
        fill(m_t->db());
    }
    void cleanupTestCase() { m_t.reset(); }

    void queryGrams()
    {
        QCOMPARE(SearchIndex::QueryGrams(QStringLiteral("可"), true), QStringList{QStringLiteral("可")});
        QCOMPARE(SearchIndex::QueryGrams(QStringLiteral("可乐"), true), QStringList{QStringLiteral("可乐")});
        QCOMPARE(SearchIndex::QueryGrams(QStringLiteral("可口可乐"), true),
                 (QStringList{QStringLiteral("可口"), QStringLiteral("口可"), QStringLiteral("可乐")}));
        QCOMPARE(SearchIndex::QueryGrams(QStringLiteral("KkÉ"), true), (QStringList{QStringLiteral("kk"), QStringLiteral("kÉ")}));
        QCOMPARE(SearchIndex::QueryGrams(QString::fromUtf8("\xF0\xA0\x80\x80\xF0\xA0\x80\x81"), true),
                 QStringList{QString::fromUtf8("\xF0\xA0\x80\x80\xF0\xA0\x80\x81")});
        QCOMPARE(SearchIndex::QueryGrams(QString(), true), QStringList());
    }

    // The heart of it: the same rows as the plain statement, for every input
    // and filter.
    void sameRowsAsPlain_data()
    {
        QTest::addColumn<QString>("input");
        const char *inputs[] = {
            // exact codes, bar codes, second bar codes
            "G001", "g001", "6901111111111", "2100000000001", "KL", "6999999999999",
            // Chinese fragments of one, two and three or more characters
            "可", "乐", "薯", "可乐", "薯片", "乐可", "可口可", "可口可乐500", "常见茶饮1", "不存在的",
            // common fragments (plain form)
            "茶", "常见", "茶饮", "常见茶饮",
            // pinyin in every case
            "kk", "KK", "Kk", "kkkl", "KKKL", "kKkL", "sp", "SP", "cjcy", "CJCY1",
            // ASCII names in mixed case
            "coca", "COCA", "Cola", "a-c", "abcde", "ABCDE", "xyzkl", "ml", "500ML",
            // LIKE wildcards and the escape character typed literally
            "%", "100%", "%商", "_", "线_测", "x_h", "\\", "斜杠\\", "%%", "__",
            // FTS query syntax typed literally
            "\"", "\"引号\"", "AND", "and", "OR", "NEAR", "*", "(", ")", ":", "^", "-", "'", "'单'",
            // spaces: trimmed around, kept inside
            "", "   ", "  可乐  ", "\t可乐\n", "可 乐", " 可 ", "a b",
            // outside the BMP
            "\xF0\xA0\x80\x80", "\xF0\xA0\x80\x80\xF0\xA0\x80\x81", "\xF0\xA0\x80\x81字",
            // non-ASCII letters with case, full-width letters
            "é", "É", "éclair", "ÉCLAIR", "Éclair", "ｃｏｋｅ", "ＣＯＫＥ", "coke", "ｃ",
            // digits
            "500", "1", "00", "69", "0000",
        };
        for (const char *i : inputs) QTest::newRow(i[0] ? i : "(empty)") << QString::fromUtf8(i);
    }
    void sameRowsAsPlain()
    {
        QFETCH(QString, input);
        Database &db = m_t->db();
        for (int m : kMasks) {
            const GoodsFilter f = filterOf(m);
            const QStringList want = codes(db, GoodsSearch::PlainSql(db.dialect(), input, f));
            const SqlFragment built = GoodsSearch::BuildSql(db, input, f);
            QCOMPARE(codes(db, built), want);
            // Ordered and limited as the sale window reads it.
            const auto page = [&](const SqlFragment &s) {
                // Read to the end before the next statement (PostgreSQL's
                // forward-only results are not buffered).
                QSqlQuery q = db.exec(s.sql + QStringLiteral(" AND \"是否注销\" = ? ORDER BY \"编号\" LIMIT 100"),
                                      s.params + QVariantList{false});
                QStringList r;
                while (q.next()) r << q.value(QStringLiteral("编号")).toString();
                return r;
            };
            QVERIFY2(page(built) == page(GoodsSearch::PlainSql(db.dialect(), input, f)), qPrintable(maskName(m)));
        }
    }

    // The oracle itself finds what the plain statement must, and the short fragments
    // (one and two characters, where an FTS5 trigram table finds nothing) are
    // answered through the index.
    void knownRows_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("viaIndex");
        const auto row = [](const char *name, const char *in, int mask, const QStringList &exp, bool viaIndex) {
            QTest::newRow(name) << QString::fromUtf8(in) << mask << exp << viaIndex;
        };
        row("1 char", "薯", 31, {"G003", "G004"}, true);
        row("2 chars", "可乐", 31, {"G001", "G002", "G016"}, true);
        row("2 chars name only", "可乐", 8, {"G001", "G002", "G016"}, true);
        row("3 chars", "可口可", 31, {"G001"}, true);
        row("pinyin lower", "kkkl", 16, {"G001", "G021"}, true);
        row("pinyin upper", "KKKL", 16, {"G001", "G021"}, true);
        row("pinyin 2", "sp", 16, {"G003", "G004", "G007"}, true);
        row("code also a fragment", "KL", 31,
            {"G001", "G002", "G010", "G015", "G016", "G020", "G021", "KL"}, true);
        row("code only", "KL", 1, {"KL"}, false);
        row("bar code only", "KL", 2, {"G015"}, false);
        row("second bar code", "6901111111111", 4, {"G005"}, false);
        row("bar code and second", "6901111111111", 6, {"G001", "G005"}, false);
        row("percent literal", "%", 31, {"G007"}, true);
        row("underscore literal", "_", 31, {"G008"}, true);
        row("backslash literal", "\\", 31, {"G009"}, true);
        row("inner space", "可 乐", 31, {"G010"}, true);
        row("trimmed", "  薯片 ", 31, {"G003", "G004"}, true);
        row("non-BMP", "\xF0\xA0\x80\x81字", 8, {"G012"}, true);
        row("ascii case", "COCA", 8, {"G006"}, true);
        row("fts syntax", "AND OR", 8, {"G022"}, true);
    }
    void knownRows()
    {
        QFETCH(QString, input);
        QFETCH(int, mask);
        QFETCH(QStringList, expected);
        QFETCH(bool, viaIndex);
        Database &db = m_t->db();
        const SqlFragment built = GoodsSearch::BuildSql(db, input, filterOf(mask));
        QCOMPARE(codes(db, built), expected);
        QCOMPARE(indexed(built), viaIndex);
    }

    // A fragment held by more rows than a page of the picker is cheaper to
    // read in 编号 order with the plain conditions; the rows are the same.
    void commonFragmentsTakeThePlainForm()
    {
        Database &db = m_t->db();
        const GoodsFilter all = filterOf(31);
        QVERIFY(!indexed(GoodsSearch::BuildSql(db, QStringLiteral("茶"), all)));
        QVERIFY(!indexed(GoodsSearch::BuildSql(db, QStringLiteral("常见茶饮"), all)));
        QVERIFY(indexed(GoodsSearch::BuildSql(db, QStringLiteral("常见茶饮12"), all)));
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("茶"), all)).size(), kCommonRows);
    }

    // The indexed form really reaches the index: the query's gram expression
    // is the index expression (PostgreSQL), the FTS5 table is searched
    // (SQLite). Sequential scans are switched off so that the small test
    // table cannot hide a mismatch.
    void indexedFormUsesTheIndex_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("mask");
        QTest::newRow("1 char") << QStringLiteral("薯") << 31;
        QTest::newRow("2 chars") << QStringLiteral("可乐") << 31;
        QTest::newRow("3 chars, name") << QStringLiteral("可口可") << 8;
        QTest::newRow("pinyin") << QStringLiteral("kkkl") << 16;
        QTest::newRow("bar code") << QStringLiteral("6901111111111") << 31;
        QTest::newRow("letters with case") << QStringLiteral("Éclair") << 31;
    }
    void indexedFormUsesTheIndex()
    {
        QFETCH(QString, input);
        QFETCH(int, mask);
        Database &db = m_t->db();
        const SqlFragment f = GoodsSearch::BuildSql(db, input, filterOf(mask));
        QVERIFY(indexed(f));
        QString plan;
        if (db.engine() == Engine::SQLite) {
            QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + f.sql, f.params);
            while (q.next()) plan += q.value(3).toString() + QLatin1Char('\n');
            QVERIFY2(plan.contains(QLatin1String("VIRTUAL TABLE")), qPrintable(plan));
            return;
        }
        // PREPARE cannot be bound through the driver: number the markers and
        // pass the values as literals.
        QString sql = f.sql;
        int n = 0;
        for (qsizetype i = sql.indexOf(QLatin1Char('?')); i >= 0; i = sql.indexOf(QLatin1Char('?'), i)) {
            const QString mark = QStringLiteral("$%1").arg(++n);
            sql.replace(i, 1, mark);
            i += mark.size();
        }
        QStringList values;
        for (const QVariant &v : f.params) values << Dialect::textLiteral(v.toString());
        db.exec(QStringLiteral("SET enable_seqscan = off"));
        db.exec(QStringLiteral("SET enable_indexscan = off"));
        db.exec(QStringLiteral("PREPARE zv_plan AS ") + sql);
        QSqlQuery q = db.exec(QStringLiteral("EXPLAIN EXECUTE zv_plan (%1)").arg(values.join(QLatin1Char(','))));
        while (q.next()) plan += q.value(0).toString() + QLatin1Char('\n');
        db.exec(QStringLiteral("DEALLOCATE zv_plan"));
        db.exec(QStringLiteral("RESET enable_seqscan"));
        db.exec(QStringLiteral("RESET enable_indexscan"));
        if (mask & 8) QVERIFY2(plan.contains(QLatin1String("zv_goods_search_name")), qPrintable(plan));
        if (mask & 16) QVERIFY2(plan.contains(QLatin1String("zv_goods_search_pinyin")), qPrintable(plan));
        QVERIFY2(!plan.contains(QLatin1String("Seq Scan")), qPrintable(plan));
    }

    // The sale window's statement is kept prepared; a plan made once for
    // any values (PostgreSQL, after a few runs) finds the same rows as the
    // plan for the values at hand, bar codes and fragments mixed.
    void keptPreparedStatementFindsTheSameRows()
    {
        Database &db = m_t->db();
        if (db.engine() == Engine::PostgreSQL) db.exec(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
        const GoodsFilter all = filterOf(31);
        for (int round = 0; round < 2; ++round) {
            for (const char *in : {"6901111111111", "可乐", "G001", "薯片", "2100000000001", "乐可", "KL", "kk", "6999999999999", "常见茶饮1"}) {
                const QString input = QString::fromUtf8(in);
                const SqlFragment built = GoodsSearch::BuildSql(db, input, all, 2);
                const QString tail = QStringLiteral(" AND \"是否注销\" = ? ORDER BY \"编号\" LIMIT 2");
                const RowSet got = db.fetch(built.sql + tail, built.params + QVariantList{false});
                const SqlFragment plain = GoodsSearch::PlainSql(db.dialect(), input, all);
                const RowSet want = db.fetch(plain.sql + tail, plain.params + QVariantList{false});
                QCOMPARE(got.rows, want.rows);
            }
        }
        if (db.engine() == Engine::PostgreSQL) db.exec(QStringLiteral("RESET plan_cache_mode"));
    }

    // Results do not depend on the planner's statistics (PostgreSQL reads the
    // gram statistics once ANALYZE has run).
    void sameRowsAfterAnalyze()
    {
        TestDb t;
        fill(t.db());
        t.db().exec(QStringLiteral("ANALYZE"));
        for (const char *in : {"茶", "常见茶饮", "常见茶饮12", "可乐", "可口可", "kk", "CJCY1", "%", "6901111111111"}) {
            const QString input = QString::fromUtf8(in);
            for (int m : kMasks) {
                const GoodsFilter f = filterOf(m);
                QVERIFY2(codes(t.db(), GoodsSearch::BuildSql(t.db(), input, f))
                             == codes(t.db(), GoodsSearch::PlainSql(t.db().dialect(), input, f)),
                         qPrintable(input + QLatin1Char(' ') + maskName(m)));
            }
        }
    }

    // The caller's " AND ..." applies to the whole group, not to its last
    // condition.
    void appendedConditionAppliesToAll_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("name") << QStringLiteral("可乐") << 31 << QStringList{"G001", "G002"};
        QTest::newRow("code of a cancelled row") << QStringLiteral("G016") << 31 << QStringList{};
        QTest::newRow("bar code of a cancelled row") << QStringLiteral("6900000000016") << 31 << QStringList{};
        QTest::newRow("pinyin") << QStringLiteral("klt") << 16 << QStringList{};
        QTest::newRow("common") << QStringLiteral("常见茶饮1") << 31
                                << QStringList{"T0001", "T0010", "T0011", "T0012", "T0013", "T0015", "T0016", "T0017",
                                               "T0018", "T0019", "T0100", "T0101", "T0102", "T0103", "T0104", "T0106",
                                               "T0107", "T0108", "T0109", "T0110", "T0111", "T0113", "T0114", "T0115",
                                               "T0116", "T0117", "T0118", "T0120", "T0121", "T0122", "T0123", "T0124",
                                               "T0125", "T0127", "T0128", "T0129", "T0130", "T0131", "T0132", "T0134",
                                               "T0135", "T0136", "T0137", "T0138", "T0139", "T0141", "T0142", "T0143",
                                               "T0144", "T0145", "T0146", "T0148", "T0149", "T0150", "T0151", "T0152",
                                               "T0153", "T0155", "T0156", "T0157", "T0158", "T0159", "T0160", "T0162",
                                               "T0163", "T0164", "T0165", "T0166", "T0167", "T0169", "T0170", "T0171",
                                               "T0172", "T0173", "T0174", "T0176", "T0177", "T0178", "T0179", "T0180",
                                               "T0181", "T0183", "T0184", "T0185", "T0186", "T0187", "T0188", "T0190",
                                               "T0191", "T0192", "T0193", "T0194", "T0195", "T0197", "T0198", "T0199"};
        QTest::newRow("common, filter all") << QStringLiteral("茶") << 8 << QStringList{};
    }
    void appendedConditionAppliesToAll()
    {
        QFETCH(QString, input);
        QFETCH(int, mask);
        QFETCH(QStringList, expected);
        Database &db = m_t->db();
        const GoodsFilter f = filterOf(mask);
        QString extra = QStringLiteral(" AND \"是否注销\" = ?");
        QVariantList extraParams{false};
        if (QTest::currentDataTag() == QByteArray("common, filter all")) {
            extra += QStringLiteral(" AND \"编号\" = ?");
            extraParams << QStringLiteral("none");
        }
        const QStringList got = codes(db, GoodsSearch::BuildSql(db, input, f), extra, extraParams);
        QCOMPARE(got, codes(db, GoodsSearch::PlainSql(db.dialect(), input, f), extra, extraParams));
        QCOMPARE(got, expected);
    }

    // The data module's look-up uses the INI filter and the connection.
    void dataModuleUsesTheSearch()
    {
        TestDb t;
        fill(t.db());
        TDM dm;
        dm.setConnection(t.takeConnection());
        dm.Filter = GoodsFilter{};
        dm.Filter.名称 = true;
        SqlFragment f = dm.BuildGoodsSearchSql(QStringLiteral(" 可乐 "));
        QVERIFY(indexed(f));
        QCOMPARE(codes(dm.db(), f), (QStringList{"G001", "G002", "G016"}));
        dm.Filter = GoodsFilter{};   // none: all five
        f = dm.BuildGoodsSearchSql(QStringLiteral("KL"));
        QCOMPARE(codes(dm.db(), f), (QStringList{"G001", "G002", "G010", "G015", "G016", "G020", "G021", "KL"}));
        // Without a connection the statement is the plain one.
        TDM bare;
        bare.Filter.编号 = true;
        const SqlFragment p = bare.BuildGoodsSearchSql(QStringLiteral("x"));
        QCOMPARE(p.sql, QStringLiteral("SELECT * FROM \"商品档案\" WHERE (\"编号\" = ?)"));
        QCOMPARE(p.params, QVariantList{QStringLiteral("x")});
    }

    // Every change of "商品档案" reaches the index: nothing is missed (the
    // candidates hold every row the LIKE finds) and nothing stale is left
    // (a row no longer holding a fragment is no longer a candidate for it).
    void indexFollowsChanges()
    {
        TestDb t;
        Database &db = t.db();
        const GoodsFilter all = filterOf(31);
        const auto check = [&](const QStringList &probes) {
            for (const QString &p : probes) {
                const QSet<qint64> plainKeys = keys(db, GoodsSearch::PlainSql(db.dialect(), p, filterOf(8 | 16)));
                const QSet<qint64> candidates = keys(db, GoodsSearch::IndexCandidatesSql(db, p, all));
                if (!candidates.contains(plainKeys)) return QStringLiteral("missing in the index: ") + p;
                if (candidates != plainKeys && p.size() <= 2) return QStringLiteral("stale in the index: ") + p;
                const SqlFragment built = GoodsSearch::BuildSql(db, p, all);
                if (!indexed(built)) return QStringLiteral("not through the index: ") + p;
                if (codes(db, built) != codes(db, GoodsSearch::PlainSql(db.dialect(), p, all)))
                    return QStringLiteral("different rows: ") + p;
            }
            return QString();
        };
        const QStringList probes{QStringLiteral("旧"), QStringLiteral("旧名"), QStringLiteral("新"), QStringLiteral("新名"),
                                 QStringLiteral("jm"), QStringLiteral("xm"), QStringLiteral("JMC"), QStringLiteral("名"),
                                 QStringLiteral("另"), QStringLiteral("ly")};

        addGoods(db, QStringLiteral("A1"), QStringLiteral("旧名称"), QStringLiteral("111"), QVariant(), QStringLiteral("JMC"));
        addGoods(db, QStringLiteral("A2"), QStringLiteral("另一个"), QStringLiteral("222"), QVariant(), QStringLiteral("LYG"));
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("旧名"), all)), QStringList{"A1"});

        // Rename.
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"名称\" = ? WHERE \"编号\" = ?"), {QStringLiteral("新名称"), QStringLiteral("A1")});
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("旧名"), all)), QStringList{});
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("新名"), all)), QStringList{"A1"});
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("jm"), all)), QStringList{"A1"});

        // New pinyin only.
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"拼音简码\" = ? WHERE \"编号\" = ?"), {QStringLiteral("XMC"), QStringLiteral("A1")});
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("jm"), all)), QStringList{});
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("xm"), all)), QStringList{"A1"});

        // Other columns leave it alone.
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\" = \"库存数量\" - 1, \"零售价\" = ?"), {QStringLiteral("3.50")});
        QCOMPARE(check(probes), QString());

        // To NULL and back.
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"名称\" = NULL, \"拼音简码\" = NULL WHERE \"编号\" = ?"), {QStringLiteral("A1")});
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("新"), all)), QStringList{});
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"名称\" = ?, \"拼音简码\" = ? WHERE \"编号\" = ?"),
                {QStringLiteral("旧名称"), QStringLiteral("JMC"), QStringLiteral("A1")});
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("旧名"), all)), QStringList{"A1"});

        // A new key.
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"ID\" = \"ID\" + 1000 WHERE \"编号\" = ?"), {QStringLiteral("A1")});
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("旧名"), all)), QStringList{"A1"});

        // Several rows in one statement, then deletes.
        db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"拼音简码\",\"类型\") "
                               "SELECT \"编号\" || 'x', \"名称\" || '新', \"拼音简码\", \"类型\" FROM \"商品档案\""));
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("称新"), all)), (QStringList{"A1x"}));
        db.exec(QStringLiteral("DELETE FROM \"商品档案\" WHERE \"编号\" = ?"), {QStringLiteral("A1")});
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("旧名"), all)), QStringList{"A1x"});
        db.exec(QStringLiteral("DELETE FROM \"商品档案\""));
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("名"), all)), QStringList{});

        // A rolled-back change leaves the index as it was.
        addGoods(db, QStringLiteral("B1"), QStringLiteral("旧名"), QStringLiteral("1"), QVariant(), QStringLiteral("JM"));
        {
            Transaction tx(db);
            db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"名称\" = ? WHERE \"编号\" = ?"), {QStringLiteral("另外"), QStringLiteral("B1")});
        }
        QCOMPARE(check(probes), QString());
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("旧名"), all)), QStringList{"B1"});
    }

    // A database without the index (an older one, or during a bulk load)
    // gets the plain statement; schema::CreateAll adds the index and fills it
    // from the goods already there.
    void createAllAddsAndFillsTheIndex()
    {
        TestDb t;
        Database &db = t.db();
        SearchIndex::DropIndex(db);
        QVERIFY(!SearchIndex::HasIndex(db));
        fill(db);
        const GoodsFilter all = filterOf(31);
        const SqlFragment before = GoodsSearch::BuildSql(db, QStringLiteral("可乐"), all);
        QVERIFY(!indexed(before));
        const QStringList want = codes(db, before);
        QCOMPARE(want, (QStringList{"G001", "G002", "G016"}));

        schema::CreateAll(db);
        QVERIFY(SearchIndex::HasIndex(db));
        const SqlFragment after = GoodsSearch::BuildSql(db, QStringLiteral("可乐"), all);
        QVERIFY(indexed(after));
        QCOMPARE(codes(db, after), want);
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("薯"), all)), (QStringList{"G003", "G004"}));
        // Idempotent.
        schema::CreateAll(db);
        SearchIndex::EnsureIndex(db);
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("可乐"), all)), want);

        // A rebuild gives the same.
        SearchIndex::RebuildIndex(db);
        QVERIFY(indexed(GoodsSearch::BuildSql(db, QStringLiteral("可乐"), all)));
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("可乐"), all)), want);
    }

    // Full-width letters and digits are their ASCII forms to the look-up,
    // on both engines alike, through the index and without it; other
    // letters are compared as they are on both (no engine folds "É" to "é").
    void fullWidthFindsWhatAsciiFinds_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("expected");
        const QStringList kl{"F1", "F2", "F3", "F4", "F7"};
        QTest::newRow("kl") << QStringLiteral("kl") << kl;
        QTest::newRow("KL") << QStringLiteral("KL") << kl;
        QTest::newRow("full-width kl") << QStringLiteral("ｋｌ") << kl;
        QTest::newRow("full-width KL") << QStringLiteral("ＫＬ") << kl;
        QTest::newRow("full-width mixed") << QStringLiteral("Ｋｌ") << kl;
        QTest::newRow("half and full") << QStringLiteral("kｌ") << kl;
        QTest::newRow("kl and a name") << QStringLiteral("ｋｌ可") << QStringList{"F1", "F2"};
        QTest::newRow("digits") << QStringLiteral("123") << QStringList{"F6"};
        QTest::newRow("full-width digits") << QStringLiteral("１２３") << QStringList{"F6"};
        QTest::newRow("one full-width letter") << QStringLiteral("ｋ") << QStringList{"F1", "F2", "F3", "F4", "F5", "F6", "F7"};
        QTest::newRow("accented lower") << QStringLiteral("é") << QStringList{"F9"};
        QTest::newRow("accented upper") << QStringLiteral("É") << QStringList{"F8"};
        QTest::newRow("pinyin full-width") << QStringLiteral("ＢＧ") << QStringList{"F4"};
        // A name character beside a letter or digit that folding changes.
        QTest::newRow("name and digit") << QStringLiteral("乐5") << QStringList{"F10"};
        QTest::newRow("name and full-width digit") << QStringLiteral("乐５") << QStringList{"F10"};
        QTest::newRow("name, digits, letter") << QStringLiteral("乐500m") << QStringList{"F10"};
        QTest::newRow("digits and letter") << QStringLiteral("0m") << QStringList{"F10"};
        QTest::newRow("letter, name, letter") << QStringLiteral("l可乐") << QStringList{"F1", "F2"};
        QTest::newRow("wildcards beside a digit") << QStringLiteral("%5_") << QStringList{"F11"};
    }
    void fullWidthFindsWhatAsciiFinds()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, expected);
        static std::unique_ptr<TestDb> t;
        if (!t) {
            t = std::make_unique<TestDb>();
            Database &db = t->db();
            Transaction tx(db);
            addGoods(db, QStringLiteral("F1"), QStringLiteral("ＫＬ可乐"), QStringLiteral("1"), QVariant(), QStringLiteral("KL"));
            addGoods(db, QStringLiteral("F2"), QStringLiteral("kl可乐"), QStringLiteral("2"), QVariant(), QVariant());
            addGoods(db, QStringLiteral("F3"), QStringLiteral("Kl糖"), QStringLiteral("3"), QVariant(), QStringLiteral("T"));
            addGoods(db, QStringLiteral("F4"), QStringLiteral("饼干"), QStringLiteral("4"), QVariant(), QStringLiteral("ｋｌｂｇ"));
            addGoods(db, QStringLiteral("F5"), QStringLiteral("可乐"), QStringLiteral("5"), QVariant(), QStringLiteral("KE"));
            addGoods(db, QStringLiteral("F6"), QStringLiteral("Ｋ１２３"), QStringLiteral("6"), QVariant(), QVariant());
            addGoods(db, QStringLiteral("F7"), QStringLiteral("ｋＬ"), QStringLiteral("7"), QVariant(), QVariant());
            addGoods(db, QStringLiteral("F8"), QStringLiteral("ÉCLAIR"), QStringLiteral("8"), QVariant(), QVariant());
            addGoods(db, QStringLiteral("F9"), QStringLiteral("éclair"), QStringLiteral("9"), QVariant(), QVariant());
            addGoods(db, QStringLiteral("F10"), QStringLiteral("可乐５００ML"), QStringLiteral("10"), QVariant(), QVariant());
            addGoods(db, QStringLiteral("F11"), QStringLiteral("折扣%５_装"), QStringLiteral("11"), QVariant(), QVariant());
            addGoods(db, QStringLiteral("F12"), QStringLiteral("折扣%5x装"), QStringLiteral("12"), QVariant(), QVariant());
            tx.commit();
        }
        Database &db = t->db();
        const GoodsFilter names = filterOf(8 | 16);
        const SqlFragment built = GoodsSearch::BuildSql(db, input, names);
        QVERIFY(indexed(built));
        QCOMPARE(codes(db, built), expected);
        QCOMPARE(codes(db, GoodsSearch::PlainSql(db.dialect(), input, names)), expected);
        QVERIFY(keys(db, GoodsSearch::IndexCandidatesSql(db, input, names))
                    .contains(keys(db, GoodsSearch::PlainSql(db.dialect(), input, names))));
        if (QTest::currentDataTag() == QByteArray("wildcards beside a digit")) t.reset();
    }

    // Another workstation drops the index (before a bulk load) and builds it
    // again: this connection's look-ups neither fail nor miss a row.
    void indexDroppedByAnotherConnection()
    {
        TestDb t;
        Database &a = t.db();
        fill(a);
        const GoodsFilter all = filterOf(31);
        const QStringList want{"G001", "G002", "G016"};
        QVERIFY(indexed(GoodsSearch::BuildSql(a, QStringLiteral("可乐"), all)));
        QCOMPARE(GoodsSearch::Find(a, QStringLiteral("可乐"), all).rows.size(), 3);
        auto b = t.openAnother();
        SearchIndex::DropIndex(*b);
        const SqlFragment without = GoodsSearch::BuildSql(a, QStringLiteral("可乐"), all);
        QCOMPARE(codes(a, without), want);
        if (a.engine() == Engine::SQLite) QVERIFY(!indexed(without));
        const RowSet found = GoodsSearch::Find(a, QStringLiteral("可乐"), all, QStringLiteral(" ORDER BY \"编号\""));
        QCOMPARE(found.rows.size(), 3);
        QCOMPARE(found.value(0, QStringLiteral("编号")).toString(), QStringLiteral("G001"));
        // A page of a common fragment, as the sale window reads it.
        QCOMPARE(GoodsSearch::Find(a, QStringLiteral("茶"), all, QStringLiteral(" ORDER BY \"编号\" LIMIT 5")).rows.size(), 5);
        SearchIndex::RebuildIndex(*b);
        if (a.engine() == Engine::SQLite) QVERIFY(indexed(GoodsSearch::BuildSql(a, QStringLiteral("可乐"), all)));
        QCOMPARE(codes(a, GoodsSearch::BuildSql(a, QStringLiteral("可乐"), all)), want);
        QCOMPARE(GoodsSearch::Find(a, QStringLiteral("可乐"), all).rows.size(), 3);
    }

    // An index of the older form (lower-cased grams) is found out of date
    // and built again.
    void olderIndexIsBuiltAgain()
    {
        TestDb t;
        Database &db = t.db();
        fill(db);
        SearchIndex::DropIndex(db);
        if (db.engine() == Engine::SQLite) {
            db.exec(QStringLiteral("CREATE VIRTUAL TABLE zv_goods_search USING fts5(g, content='', columnsize=0, detail=none, "
                                   "tokenize='ascii')"));
            for (const char *n : {"ai", "ad", "au"})
                db.exec(QStringLiteral("CREATE TRIGGER zv_goods_search_%1 AFTER INSERT ON \"商品档案\" BEGIN SELECT lower(NEW.\"名称\"); END")
                            .arg(QString::fromLatin1(n)));
        } else {
            db.exec(QStringLiteral("CREATE INDEX zv_goods_search_name ON \"商品档案\" (lower(\"名称\"))"));
            db.exec(QStringLiteral("CREATE INDEX zv_goods_search_pinyin ON \"商品档案\" (lower(\"拼音简码\"))"));
        }
        QVERIFY(!SearchIndex::HasIndex(db));
        SearchIndex::EnsureIndex(db);
        QVERIFY(SearchIndex::HasIndex(db));
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("ｋｋ"), filterOf(16))), (QStringList{"G001", "G021"}));
    }

    // PostgreSQL: the search index keeps its list of pending entries short
    // (every search reads it whole); an index made before gets the setting
    // at start-up, without being built again.
    void pendingListKeptShort()
    {
        TestDb t;
        Database &db = t.db();
        if (db.engine() != Engine::PostgreSQL) QSKIP("PostgreSQL's GIN indexes only");
        const QString opts = QStringLiteral("SELECT count(*) FROM pg_class WHERE relname IN ('zv_goods_search_name','zv_goods_search_pinyin') "
                                            "AND array_to_string(reloptions, ',') LIKE '%gin_pending_list_limit=256%'");
        QCOMPARE(db.scalar(opts).toInt(), 2);
        db.exec(QStringLiteral("ALTER INDEX zv_goods_search_pinyin RESET (gin_pending_list_limit)"));
        QCOMPARE(db.scalar(opts).toInt(), 1);
        const qint64 oid = db.scalar(QStringLiteral("SELECT oid FROM pg_class WHERE relname = 'zv_goods_search_pinyin'")).toLongLong();
        SearchIndex::EnsureIndex(db);
        QCOMPARE(db.scalar(opts).toInt(), 2);
        // The same index, not a new one.
        QCOMPARE(db.scalar(QStringLiteral("SELECT oid FROM pg_class WHERE relname = 'zv_goods_search_pinyin'")).toLongLong(), oid);
    }

    // The look-up may run inside a caller's transaction (a posting window);
    // it neither fails nor disturbs it.
    void insideATransaction()
    {
        TestDb t;
        Database &db = t.db();
        fill(db);
        Transaction tx(db);
        addGoods(db, QStringLiteral("N1"), QStringLiteral("新可乐"), QStringLiteral("9"), QVariant(), QStringLiteral("XKL"));
        const GoodsFilter all = filterOf(31);
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("新可"), all)), QStringList{"N1"});
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("茶"), all)).size(), kCommonRows);
        tx.commit();
        QCOMPARE(codes(db, GoodsSearch::BuildSql(db, QStringLiteral("新可"), all)), QStringList{"N1"});
    }

    // The goods window's query "名称 包含 text" (and 拼音简码) pages and counts
    // through the search index: exactly the rows, count and sums of the
    // condition alone, the whole list read page by page.
    void listConditionNarrowedByTheIndex_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("narrowed");   // on this engine
        // The index alone finds the rows (one or two characters that the
        // index keeps as they are), so it stands for the condition.
        QTest::addColumn<bool>("same");
        const bool sqlite = m_t->db().engine() == Engine::SQLite;
        const auto row = [](const char *col, const char *in, bool n) {
            static const QList<QByteArray> same{"可乐", "可", "乐可", "薯片", "茶", "\xF0\xA0\x80\x80"};
            QTest::newRow(QByteArray(col).append(' ').append(in).constData())
                << QString::fromUtf8(col) << QString::fromUtf8(in) << n << (n && same.contains(QByteArray(in)));
        };
        for (const char *in : {"可乐", "可", "乐可", "薯片", "常见茶饮1", "茶", "不存在的", "500", "%", "100%", "_", "线_测", "'单'",
                               "\"引号\"", "可 乐", "\xF0\xA0\x80\x80", ")", "!"})
            row("名称", in, true);
        // PostgreSQL writes a backslash in an E'' text, a form not narrowed.
        row("名称", "\\", sqlite);
        // Letters with case: SQLite's LIKE folds ASCII only, as the index
        // does; PostgreSQL's ILIKE folds every letter, so it is not narrowed.
        for (const char *in : {"coca", "COCA", "ｃｏｋｅ", "coke", "ml", "a b", "é", "É", "éclair", "ÉCLAIR"})
            row("名称", in, sqlite);
        for (const char *in : {"kk", "KKKL", "cjcy1", "100%"}) row("拼音简码", in, sqlite || QByteArray(in) == "100%");
    }
    void listConditionNarrowedByTheIndex()
    {
        QFETCH(QString, column);
        QFETCH(QString, input);
        QFETCH(bool, narrowed);
        QFETCH(bool, same);
        Database &db = m_t->db();
        QueryCondition::Builder b(db.dialect(), QueryCondition::ReadColumns(db, QStringLiteral("商品档案"), false, QString(), {}));
        QueryCondition::SingleInput in;
        in.item = column;
        in.text = input;
        in.fuzzy = true;
        QueryCondition::Failure failure;
        const QString cond = b.single(in, &failure);
        QVERIFY2(!cond.isEmpty(), qPrintable(failure.message));
        bool stands = !same;
        QCOMPARE(!GoodsSearch::NarrowCondition(db, QStringLiteral("商品档案"), cond, &stands).isEmpty(), narrowed);
        QCOMPARE(stands, same);
        // Other tables and other forms are never narrowed.
        QVERIFY(GoodsSearch::NarrowCondition(db, QStringLiteral("销售单信息"), cond).isEmpty());
        QVERIFY(GoodsSearch::NarrowCondition(db, QStringLiteral("商品档案"), cond + QStringLiteral(" OR 1=1")).isEmpty());

        const QString sums = QStringLiteral("库存数量|库存数量*零售价");
        const RowSet want = db.fetch(QStringLiteral("SELECT \"ID\" FROM \"商品档案\" WHERE %1 ORDER BY \"ID\"").arg(cond));
        const RowSet wantSums = db.fetch(
            QStringLiteral("SELECT count(*), sum(\"库存数量\"), sum(\"库存数量\"*\"零售价\") FROM \"商品档案\" WHERE %1").arg(cond));
        TPageShow p;
        p.AdoConnection = &db;
        p.setPageSize(7);
        p.AntSqlStr = QStringLiteral("select * from 商品档案 where %1 order by \"编号\"").arg(cond);
        const QStringList got = p.CountWithSums(sums);
        QCOMPARE(p.AllCount, wantSums.rows[0][0].toLongLong());
        if (p.AllCount == 0) QCOMPARE(got, (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
        else QCOMPARE(got, (QStringList{TPageShow::FormatSum(wantSums.rows[0][1], false), TPageShow::FormatSum(wantSums.rows[0][2], true)}));
        // Read in key ranges at once (the embedded engine), the same figures.
        {
            const qint64 threshold = TPageShow::PartedCountMinSpan;
            TPageShow::PartedCountMinSpan = 1;
            TPageShow parted;
            parted.AdoConnection = &db;
            parted.AntSqlStr = p.AntSqlStr;
            const QStringList partedSums = parted.CountWithSums(sums);
            TPageShow::PartedCountMinSpan = threshold;
            QCOMPARE(partedSums, got);
            QCOMPARE(parted.AllCount, p.AllCount);
            QCOMPARE(parted.MinKey, p.MinKey);
            QCOMPARE(parted.MaxKey, p.MaxKey);
            if (narrowed && db.engine() == Engine::SQLite && QThread::idealThreadCount() >= 2) QVERIFY(parted.LastCountParts > 1);
        }
        QList<qint64> keys;
        p.ShowFirstPage();
        for (int guard = 0; guard < 100; ++guard) {
            for (int r = 0; r < p.Page.rows.size(); ++r) keys << p.keyOf(r);
            if (!p.NextEnabled) break;
            p.ShowNextPage();
        }
        std::sort(keys.begin(), keys.end());
        QList<qint64> expected;
        for (const auto &r : want.rows) expected << r[0].toLongLong();
        QCOMPARE(keys, expected);
        if (!expected.isEmpty()) {
            p.ShowLastPage();
            QCOMPARE(p.keyOf(p.Page.rows.size() - 1) == expected.last() || p.rowOfKey(expected.last()) >= 0, true);
        }
    }

    // The goods figures index (embedded engine) serves sums of its columns
    // only, and goes with the search index before a bulk load.
    void figuresSource_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("served");
        QTest::newRow("window sums") << QStringList{QStringLiteral("库存数量"), QStringLiteral("库存数量*进货价"),
                                                    QStringLiteral("库存数量*零售价"), QStringLiteral("进货数量"),
                                                    QStringLiteral("进货总额")}
                                     << true;
        QTest::newRow("bracketed, a number") << QStringList{QStringLiteral("[库存数量]*[零售价]/100")} << true;
        QTest::newRow("count only") << QStringList{} << true;
        QTest::newRow("another column") << QStringList{QStringLiteral("库存数量*会员价")} << false;
        QTest::newRow("a function") << QStringList{QStringLiteral("abs(库存数量)")} << false;
    }
    void figuresSource()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, served);
        TestDb t;
        Database &db = t.db();
        const bool sqlite = db.engine() == Engine::SQLite;
        QCOMPARE(!GoodsSearch::FiguresSource(db, QStringLiteral("商品档案"), items).isEmpty(), served && sqlite);
        QVERIFY(GoodsSearch::FiguresSource(db, QStringLiteral("会员档案"), items).isEmpty());
        SearchIndex::DropIndex(db);
        QVERIFY(GoodsSearch::FiguresSource(db, QStringLiteral("商品档案"), items).isEmpty());
        SearchIndex::EnsureIndex(db);
        QCOMPARE(!GoodsSearch::FiguresSource(db, QStringLiteral("商品档案"), items).isEmpty(), served && sqlite);
    }

    // The search index dropped by another workstation while a narrowed list
    // is open: the list keeps working with the condition alone.
    void narrowedListSurvivesADroppedIndex()
    {
        TestDb t;
        Database &db = t.db();
        fill(db);
        TPageShow p;
        p.AdoConnection = &db;
        p.setPageSize(5);
        p.AntSqlStr = QStringLiteral("select * from 商品档案 where (\"名称\" %1 '%可乐%' ESCAPE '!') order by \"编号\"")
                          .arg(db.dialect().likeOperator());
        p.CountRecords();
        const qint64 before = p.AllCount;
        QVERIFY(before > 0);
        SearchIndex::DropIndex(db);
        p.CountRecords();
        QCOMPARE(p.AllCount, before);
        p.ShowFirstPage();
        QCOMPARE(p.Page.rows.size(), int(std::min<qint64>(before, 5)));
    }
};

QTEST_GUILESS_MAIN(TstGoodsSearch)
#include "tst_goodssearch.moc"
