// Condition texts of the query dialogs, run through the gateway on both
// engines over a small table that holds the hostile values themselves.
#include "db/Database.h"
#include "db/ZvError.h"
#include "framework/FieldTypes.h"
#include "core/TDM.h"
#include "lists/QueryCondition.h"
#include "lists/QueryConditionPickList.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QTest>

using namespace QueryCondition;

namespace {

const QString kTable = QStringLiteral("zv_query_probe");

// One row of the probe table, in insertion order; a null `name` QString is stored as NULL, while
// an empty but non-null one is stored as empty text.
struct Probe {
    QString name;
    QVariant amount;     // number or NULL
    QVariant when;       // "yyyy-MM-dd hh:mm:ss" or NULL
    QVariant flag;       // bool or NULL
};

// 10000 'x' characters plus one non-ASCII character, so a value only matches if it reaches the
// database and comes back without truncation at either end.
QString longText() { return QString(10000, QLatin1Char('x')) + QStringLiteral("尾"); }

// The position in this list fixes the key: probe index i is inserted as the (i+1)-th row, so
// `expected()` can turn a predicate over probes into the key list that `rowsOf()` must return.
QVector<Probe> probes()
{
    const auto P = [](const QString &n, QVariant a, QVariant w, QVariant f) { return Probe{n, a, w, f}; };
    // An invalid QVariant stands for NULL in the amount, time and flag columns.
    const QVariant none;
    // Probes "50%", "a_b" and "x!y" carry the LIKE wildcards and the '!' escape character that
    // fuzzy conditions use (see `fuzzyAnswerText`), so an unescaped pattern would match extra
    // rows.
    return {
        P(QStringLiteral("可乐"), 3, QStringLiteral("2024-05-01 00:00:00"), true),
        P(QStringLiteral("百事可乐"), 3.5, QStringLiteral("2024-05-31 23:59:59"), false),
        P(QStringLiteral("O'Brien"), 10, QStringLiteral("2024-06-01 00:00:00"), true),
        P(QStringLiteral("it''s"), -2, QStringLiteral("2023-12-31 12:00:00"), false),
        P(QStringLiteral("a\\b"), 0, QStringLiteral("2024-02-29 08:00:00"), true),
        P(QStringLiteral("a\\'b"), 1, none, none),
        P(QStringLiteral("[卡号]"), 7, QStringLiteral("2024-05-15 10:30:00"), true),
        P(QStringLiteral("<并且>"), 8, QStringLiteral("2024-05-15 10:30:01"), false),
        P(QStringLiteral("order by 1"), 9, QStringLiteral("2025-01-01 00:00:00"), true),
        P(QStringLiteral("order"), 11, QStringLiteral("2024-11-05 09:00:00"), false),
        P(QStringLiteral("50%"), 50, QStringLiteral("2024-05-02 00:00:00"), true),
        P(QStringLiteral("500"), 500, QStringLiteral("2024-05-03 00:00:00"), true),
        P(QStringLiteral("a_b"), 12, QStringLiteral("2024-05-04 00:00:00"), false),
        P(QStringLiteral("axb"), 13, QStringLiteral("2024-05-05 00:00:00"), true),
        P(QStringLiteral("x!y"), 14, QStringLiteral("2024-05-06 00:00:00"), true),
        P(QStringLiteral("'); DELETE FROM zv_query_probe; --"), 15, QStringLiteral("2024-05-07 00:00:00"), true),
        P(QStringLiteral("(1) OR (1=1)"), 16, QStringLiteral("2024-05-08 00:00:00"), false),
        P(longText(), 17, QStringLiteral("2024-05-09 00:00:00"), true),
        P(QString(), none, none, none),
        P(QStringLiteral(""), 18, QStringLiteral("2024-05-10 00:00:00"), false),
    };
}

// The third column's caption differs from its name, so tests can prove that items are looked up by
// caption: "开单时间" is accepted and "时间" is refused.
QVector<QueryColumn> probeColumns()
{
    return {{QStringLiteral("名称"), QStringLiteral("名称"), ColType::Memo},
            {QStringLiteral("数量"), QStringLiteral("数量"), ColType::Real},
            {QStringLiteral("时间"), QStringLiteral("开单时间"), ColType::DateTime},
            {QStringLiteral("标记"), QStringLiteral("是否"), ColType::Boolean}};
}

} // namespace

class TstQueryCondition : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Whole-table image taken once after the inserts; `cleanup()` compares against it after every
    // test function.
    QStringList m_snapshot;

    Database &db() { return m_db->db(); }
    // A fresh Builder for each condition, built from the engine's dialect and the four probe
    // columns, so no state carries over between calls.
    Builder builder() { return Builder(db().dialect(), probeColumns()); }

    // The keys (1-based insertion order) of the rows the condition selects.
    QList<int> rowsOf(const QString &condition)
    {
        QList<int> r;
        QSqlQuery q = db().exec(QStringLiteral("SELECT \"ID\" FROM \"%1\" WHERE %2 ORDER BY \"ID\"").arg(kTable, condition));
        while (q.next()) r << q.value(0).toInt();
        return r;
    }
    // Runs `pred` over the probes in list order and returns 1-based positions, e.g. a predicate
    // true only for "O'Brien" (index 2) gives {3}. The result matches `rowsOf()` only while keys
    // follow insertion order from 1.
    template <typename F> QList<int> expected(F pred)
    {
        QList<int> r;
        const auto all = probes();
        for (int i = 0; i < all.size(); ++i)
            if (pred(all[i])) r << i + 1;
        return r;
    }
    // Each row becomes "ID|name|amount|time|flag". The ID is included, so a deleted or reordered
    // row changes the list as well as an altered value.
    QStringList snapshot()
    {
        QStringList r;
        QSqlQuery q = db().exec(QStringLiteral("SELECT \"ID\",\"名称\",\"数量\",\"时间\",\"标记\" FROM \"%1\" ORDER BY \"ID\"").arg(kTable));
        while (q.next())
            r << QStringLiteral("%1|%2|%3|%4|%5").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                     q.value(3).toString(), q.value(4).toString());
        return r;
    }

private slots:
    void initTestCase()
    {
        // Logs the engine in use, because every test here runs unchanged against either engine.
        qInfo("engine: %s", qPrintable(TestEngineName()));
        m_db = std::make_unique<TestDb>(TestDb::Content::Schema);
        const Dialect &d = db().dialect();
        // The key definition and column types come from the dialect, so the same statement works
        // on both engines. IMAGE is never filled; it exists only so tests can show that picture
        // columns are never offered as items.
        db().exec(QStringLiteral("CREATE TABLE \"%1\" (%2, \"名称\" %3, \"数量\" %4, \"时间\" %5, \"标记\" %6, \"IMAGE\" %7)")
                      .arg(kTable, d.keyColumnDef(QStringLiteral("ID")), d.columnType(ColType::Memo),
                           d.columnType(ColType::Real), d.columnType(ColType::DateTime), d.columnType(ColType::Boolean),
                           d.columnType(ColType::Image)));
        for (const Probe &p : probes()) {
            // NULLs go in as invalid values (the gateway binds them as NULL on both engines).
            const QVariant name = p.name.isNull() ? QVariant() : QVariant(p.name);
            // Times are parsed from the probe text and handed over through
            // `Database::sqlDateTime`, not as raw strings, so both engines store a real date-time
            // value.
            const QVariant when = p.when.isNull() ? QVariant()
                                                  : Database::sqlDateTime(QDateTime::fromString(p.when.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            const QVariant amount = p.amount;
            const QVariant flag = p.flag;
            db().exec(QStringLiteral("INSERT INTO \"%1\" (\"名称\",\"数量\",\"时间\",\"标记\") VALUES (?,?,?,?)").arg(kTable),
                      {name, amount, when, flag});
        }
        m_snapshot = snapshot();
        // Confirms that all 20 probes were inserted before any condition is run against them.
        QCOMPARE(m_snapshot.size(), probes().size());
    }

    // Nothing any condition did may have changed the table.
    void cleanup() { QCOMPARE(snapshot(), m_snapshot); }

    // Rows 19 and 20 have empty names and are skipped. Row tags use the first 30 characters so the
    // 10001-character probe still gets a readable tag.
    void hostileTextExact_data()
    {
        QTest::addColumn<int>("probe");
        const auto all = probes();
        for (int i = 0; i < all.size(); ++i)
            if (!all[i].name.isEmpty()) QTest::newRow(qPrintable(all[i].name.left(30))) << i;
    }
    // Equality and "包含" with every stored value give exactly the rows that
    // hold it, on both engines.
    void hostileTextExact()
    {
        QFETCH(int, probe);
        const QString v = probes()[probe].name;
        Failure f;
        SingleInput exact{QStringLiteral("名称"), v};
        const QString eq = builder().single(exact, &f);
        QVERIFY2(!eq.isEmpty(), qPrintable(f.message));
        // NULL names never match, so the predicate excludes them explicitly instead of relying on
        // QString comparison of a null string.
        QCOMPARE(rowsOf(eq), expected([&](const Probe &p) { return !p.name.isNull() && p.name == v; }));

        SingleInput fuzzy = exact;
        fuzzy.fuzzy = true;
        const QString like = builder().single(fuzzy, &f);
        // The fuzzy form is expected to be a case-insensitive substring match with wildcards taken
        // literally: for v = "order" it selects rows 9 and 10, and for "50%" only row 11, not row
        // 12 "500".
        QCOMPARE(rowsOf(like), expected([&](const Probe &p) {
            return !p.name.isNull() && p.name.contains(v, Qt::CaseInsensitive);
        }));
        // The same through the multi dialog's text operators.
        const auto multiRows = [&](const QString &op) {
            // A multi row is {item, operator, value, format}; the expression "[1]" selects just
            // that one row.
            return rowsOf(builder().multi({{QStringLiteral("名称"), op, v, {}}}, QStringLiteral("[1]"), &f));
        };
        QCOMPARE(multiRows(QStringLiteral("左等于")), expected([&](const Probe &p) {
            return !p.name.isNull() && p.name.startsWith(v, Qt::CaseInsensitive);
        }));
        // The negative operators also leave out NULL names, as the `!p.name.isNull()` term shows.
        QCOMPARE(multiRows(QStringLiteral("右不等于")), expected([&](const Probe &p) {
            return !p.name.isNull() && !p.name.endsWith(v, Qt::CaseInsensitive);
        }));
        QCOMPARE(multiRows(QStringLiteral("<>")), expected([&](const Probe &p) { return !p.name.isNull() && p.name != v; }));
    }

    // A text with a backslash reads the same when the server takes
    // backslashes in plain literals as escapes.
    void backslashWithoutStandardStrings()
    {
        // Engine-specific: the session setting below exists only on PostgreSQL.
        if (db().engine() != Engine::PostgreSQL) QSKIP("PostgreSQL setting");
        // With this setting off, PostgreSQL reads a backslash inside a plain '...' literal as an
        // escape, so "a\b" would lose its backslash unless the builder's literal withstands that.
        db().exec(QStringLiteral("SET standard_conforming_strings = off"));
        // Silences the server warning that every backslash literal would otherwise raise under the
        // changed setting.
        db().exec(QStringLiteral("SET escape_string_warning = off"));
        for (const QString &v : {QStringLiteral("a\\b"), QStringLiteral("a\\'b")}) {
            const QString eq = builder().single({QStringLiteral("名称"), v}, nullptr);
            QCOMPARE(rowsOf(eq), expected([&](const Probe &p) { return p.name == v; }));
        }
        // Restores the setting after both comparisons so later tests on this connection see
        // standard strings again.
        db().exec(QStringLiteral("SET standard_conforming_strings = on"));
    }

    void emptyTextFindsNullAndEmpty()
    {
        const QString c = builder().single({QStringLiteral("名称"), QString()}, nullptr);
        // An empty text box selects both NULL and "" names, i.e. rows 19 and 20.
        QCOMPARE(rowsOf(c), expected([](const Probe &p) { return p.name.isEmpty(); }));
    }

    void numberRanges_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // Amounts 3, 3.5, 7, 8, 9 and 10 fall in the range, so rows 1, 2, 7, 8, 9 and 3 are
        // expected, in key order.
        QTest::newRow("whole") << "3" << "10" << 3.0 << 10.0;
        // Blanks and a leading '+' are accepted. The range runs from 3.5 down to -0.5, and no
        // amount is both ≥ 3.5 and ≤ -0.5, so a reversed range is not swapped and selects nothing.
        QTest::newRow("fraction, blanks, sign") << " +3.5 " << "-.5" << 3.5 << -0.5;
        // A leading point is accepted: ".5" gives 0.5, so amounts -2 and 0 (rows 4 and 5) match.
        QTest::newRow("negative") << "-2" << ".5" << -2.0 << 0.5;
        // "7." with a trailing point is read as 7.
        QTest::newRow("trailing point") << "7." << "14" << 7.0 << 14.0;
    }
    void numberRanges()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(double, lo);
        QFETCH(double, hi);
        SingleInput in{QStringLiteral("数量")};
        in.from = from;
        in.to = to;
        Failure f;
        const QString c = builder().single(in, &f);
        QVERIFY2(!c.isEmpty(), qPrintable(f.message));
        // Bounds are inclusive on both sides, and NULL amounts never fall in a range.
        QCOMPARE(rowsOf(c), expected([&](const Probe &p) {
            return !p.amount.isNull() && p.amount.toDouble() >= lo && p.amount.toDouble() <= hi;
        }));
    }

    void refusedNumbers_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        // With only one box filled, the failure names the box that is empty: From "1" with an
        // empty To gives `Failure::To`.
        QTest::newRow("one box") << "1" << "" << MsgNumberRange() << int(Failure::To);
        QTest::newRow("other box") << "" << "1" << MsgNumberRange() << int(Failure::From);
        QTest::newRow("statement") << "1 OR 1=1" << "2" << MsgBadNumber() << int(Failure::From);
        // Exponent notation is refused even though it would parse as a number.
        QTest::newRow("exponent") << "1" << "1e9" << MsgBadNumber() << int(Failure::To);
        QTest::newRow("quote") << "1'" << "2" << MsgBadNumber() << int(Failure::From);
        QTest::newRow("two points") << "1.2.3" << "4" << MsgBadNumber() << int(Failure::From);
        QTest::newRow("sign alone") << "-" << "4" << MsgBadNumber() << int(Failure::From);
    }
    void refusedNumbers()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        QFETCH(int, field);
        SingleInput in{QStringLiteral("数量")};
        in.from = from;
        in.to = to;
        Failure f;
        QVERIFY(builder().single(in, &f).isEmpty());
        QCOMPARE(f.message, message);
        QCOMPARE(int(f.field), field);
        // The multi dialog checks its value the same way.
        if (message == MsgBadNumber()) {
            // The multi check is fed the same offending text from whichever box the single dialog
            // blamed.
            const QString bad = field == int(Failure::From) ? from : to;
            QVERIFY(builder().multi({{QStringLiteral("数量"), QStringLiteral(">"), bad, {}}}, QStringLiteral("[1]"), &f).isEmpty());
            QCOMPARE(f.message, MsgBadNumber());
        }
    }

    void emptyNumbersFindNull()
    {
        // Both boxes empty selects the rows with a NULL amount, i.e. rows 6 and 19.
        const QString c = builder().single({QStringLiteral("数量")}, nullptr);
        QCOMPARE(rowsOf(c), expected([](const Probe &p) { return p.amount.isNull(); }));
    }

    // A date range holds every time of its last day and nothing of the next.
    void dateRanges_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Row 2's stored time is one second before midnight on the last day and must be included;
        // row 3's time at the next midnight must not be.
        QTest::newRow("May") << QDate(2024, 5, 1) << QDate(2024, 5, 31);
        QTest::newRow("one day") << QDate(2024, 5, 15) << QDate(2024, 5, 15);
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QDate(2024, 2, 29);
        // From is later than To; the predicate then selects nothing, so the reversed dates are not
        // swapped.
        QTest::newRow("reversed") << QDate(2024, 5, 31) << QDate(2024, 5, 1);
    }
    void dateRanges()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        SingleInput in{QStringLiteral("开单时间")};
        in.dateFrom = from;
        in.dateTo = to;
        const QString c = builder().single(in, nullptr);
        QCOMPARE(rowsOf(c), expected([&](const Probe &p) {
            if (p.when.isNull()) return false;
            // Only the date part of the stored text is compared, matching the rule that the last
            // day counts in full.
            const QDate d = QDate::fromString(p.when.toString().left(10), QStringLiteral("yyyy-MM-dd"));
            return d >= from && d <= to;
        }));
    }

    // Only the end date is set, so the failure points at the missing start box.
    void incompleteDateRange()
    {
        SingleInput in{QStringLiteral("开单时间")};
        in.dateTo = QDate(2024, 5, 31);
        Failure f;
        QVERIFY(builder().single(in, &f).isEmpty());
        QCOMPARE(f.message, MsgDateRange());
        QCOMPARE(f.field, Failure::From);
        in = SingleInput{QStringLiteral("开单时间")};
        // With neither date set, the condition selects the rows with no time (6 and 19), as empty
        // numbers do.
        QCOMPARE(rowsOf(builder().single(in, nullptr)), expected([](const Probe &p) { return p.when.isNull(); }));
    }

    void booleans()
    {
        SingleInput in{QStringLiteral("是否")};
        in.yes = true;
        // Yes selects rows 1, 3, 5, 7, 9, 11, 12, 14, 15, 16 and 18; NULL flags (rows 6 and 19)
        // match neither yes nor no in the single dialog.
        QCOMPARE(rowsOf(builder().single(in, nullptr)), expected([](const Probe &p) { return !p.flag.isNull() && p.flag.toBool(); }));
        in.yes = false;
        QCOMPARE(rowsOf(builder().single(in, nullptr)), expected([](const Probe &p) { return !p.flag.isNull() && !p.flag.toBool(); }));
        // A multi row on the boolean item with no operator and no value is expected to select the
        // false and the NULL flags together.
        QCOMPARE(rowsOf(builder().multi({{QStringLiteral("是否"), {}, {}, {}}}, QStringLiteral("[1]"), nullptr)),
                 expected([](const Probe &p) { return p.flag.isNull() || !p.flag.toBool(); }));
    }

    void itemChecks_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "  " << MsgItemEmpty();
        QTest::newRow("unknown") << "ID" << MsgItemUnknown();
        QTest::newRow("name, not caption") << "时间" << MsgItemUnknown();
        // The quote and the trailing text in the item make it an unknown caption; it is refused
        // rather than used as a column.
        QTest::newRow("injected") << "名称\" OR 1=1 --" << MsgItemUnknown();
        QTest::newRow("picture") << "IMAGE" << MsgItemUnknown();
    }
    void itemChecks()
    {
        QFETCH(QString, item);
        QFETCH(QString, message);
        Failure f;
        // The value "x" is valid text, so only the item can cause the refusal.
        QVERIFY(builder().single({item, QStringLiteral("x")}, &f).isEmpty());
        QCOMPARE(f.message, message);
        QCOMPARE(f.field, Failure::Item);
        // The multi dialog gets "?" in place of a blank item; only the failure field is compared
        // here, not the message.
        QVERIFY(builder().multi({{item.trimmed().isEmpty() ? QStringLiteral("?") : item, {}, QStringLiteral("x"), {}}},
                                QStringLiteral("[1]"), &f).isEmpty());
        QCOMPARE(f.field, Failure::Item);
    }

    void captionsWithoutRegardToCase()
    {
        // Name and caption differ, so the two checks below tell caption matching apart from name
        // matching.
        QVector<QueryColumn> cols{{QStringLiteral("名称"), QStringLiteral("Name"), ColType::Text}};
        Builder b(db().dialect(), cols);
        // Surrounding blanks and letter case are ignored when a caption is matched.
        QVERIFY(b.findCaption(QStringLiteral(" nAME ")));
        QVERIFY(!b.findCaption(QStringLiteral("名称")));
    }

    // The multi dialog: rows combined by the expression, with brackets read
    // as the operator wrote them.
    void expressions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QList<int>>("rows");
        // [1] 名称 包含 可乐: 1, 2; [2] 数量 >= 10: 3, 10-18, 20; [3] 是否 = 是: 1, 3, 5, 7, 9, 11, 12, 14-16, 18.
        // Without brackets AND binds before OR, as in SQL.
        const auto ids = [](std::initializer_list<int> l) { return QList<int>(l); };
        // The union of [1] {1, 2} and [2] {3, 10–18, 20}.
        QTest::newRow("or") << "[1] <或者> [2]" << ids({1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20});
        QTest::newRow("and") << "[1] <并且> [3]" << ids({1});
        // ([1] ∪ [2]) = {1, 2, 3, 10–18, 20}, intersected with [3] = {1, 3, 5, 7, 9, 11, 12,
        // 14–16, 18}, gives {1, 3, 11, 12, 14, 15, 16, 18}. Row 2 drops out because its flag is
        // false.
        QTest::newRow("brackets change the result") << "([1] <或者> [2]) <并且> [3]" << ids({1, 3, 11, 12, 14, 15, 16, 18});
        // Read as [1] <或者> ([2] <并且> [3]), giving {1, 2} ∪ {3, 11, 12, 14, 15, 16, 18}, so row 2
        // is back.
        QTest::newRow("without them") << "[1] <或者> [2] <并且> [3]" << ids({1, 2, 3, 11, 12, 14, 15, 16, 18});
        // Full-width brackets and missing blanks must give the same result as the ASCII form
        // above.
        QTest::newRow("full-width brackets, no blanks") << "（[1]<或者>[2]）<并且>[3]" << ids({1, 3, 11, 12, 14, 15, 16, 18});
    }
    void expressions()
    {
        QFETCH(QString, expression);
        QFETCH(QList<int>, rows);
        const QVector<MultiRow> r = {{QStringLiteral("名称"), QStringLiteral("包含"), QStringLiteral("可乐"), {}},
                                     {QStringLiteral("数量"), QStringLiteral(">="), QStringLiteral("10"), {}},
                                     {QStringLiteral("是否"), QStringLiteral("="), QStringLiteral("是"), {}}};
        Failure f;
        const QString c = builder().multi(r, expression, &f);
        QVERIFY2(!c.isEmpty(), qPrintable(f.message));
        // The whole condition comes back inside one pair of parentheses, so it can be joined with
        // other conditions without changing precedence.
        QVERIFY(c.startsWith(QLatin1Char('(')) && c.endsWith(QLatin1Char(')')));
        QCOMPARE(rowsOf(c), rows);
    }

    void refusedExpressions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("empty") << "";
        QTest::newRow("SQL operator") << "[1] OR [2]";
        QTest::newRow("statement") << "[1]; DELETE FROM zv_query_probe";
        QTest::newRow("comment") << "[1] -- x";
        // Only two rows are defined below, so [3] refers to no row.
        QTest::newRow("unknown item") << "[1] <并且> [3]";
        QTest::newRow("item zero") << "[0]";
        QTest::newRow("unbalanced") << "([1] <并且> [2]";
        QTest::newRow("closing only") << "[1] <并且> [2])";
        QTest::newRow("dangling connector") << "[1] <并且>";
        QTest::newRow("two items") << "[1] [2]";
        QTest::newRow("empty brackets") << "()";
        QTest::newRow("literal") << "[1] <或者> 1=1";
        QTest::newRow("sub-query") << "[1] <并且> (SELECT 1)";
        // 200 nested bracket pairs around a valid item must still be refused.
        QTest::newRow("deep nesting") << QString(200, QLatin1Char('(')) + "[1]" + QString(200, QLatin1Char(')'));
    }
    void refusedExpressions()
    {
        QFETCH(QString, expression);
        const QVector<MultiRow> r = {{QStringLiteral("名称"), QStringLiteral("="), QStringLiteral("可乐"), {}},
                                     {QStringLiteral("数量"), QStringLiteral("="), QStringLiteral("3"), {}}};
        Failure f;
        QVERIFY(builder().multi(r, expression, &f).isEmpty());
        QCOMPARE(f.message, MsgBadExpression());
        QCOMPARE(f.field, Failure::Expression);
    }

    void refusedOperators_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("op");
        QTest::newRow("text: SQL") << "名称" << "= '' OR 1=1 OR 名称 =";
        QTest::newRow("text: like") << "名称" << "LIKE";
        QTest::newRow("number: fuzzy") << "数量" << "包含";
        QTest::newRow("date: fuzzy") << "开单时间" << "左等于";
        QTest::newRow("number: is") << "数量" << "IS";
    }
    void refusedOperators()
    {
        QFETCH(QString, item);
        QFETCH(QString, op);
        Failure f;
        // The value and format are valid in their own right, so only the operator can cause the
        // refusal; `f.row` is the 0-based index of the offending multi row.
        QVERIFY(builder().multi({{item, op, QStringLiteral("1"), QStringLiteral("yyyy")}}, QStringLiteral("[1]"), &f).isEmpty());
        QCOMPARE(f.message, MsgBadOperator());
        QCOMPARE(f.field, Failure::Operator);
        QCOMPARE(f.row, 0);
    }

    void dateFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("rows");
        const auto ids = [](std::initializer_list<int> l) { return QList<int>(l); };
        // Comparison at day precision ignores the time, so both entries at row 7's and row 8's
        // times, one second apart on the same day, match.
        QTest::newRow("day =") << "yyyy-MM-dd" << "=" << "2024-05-15" << ids({7, 8});
        QTest::newRow("day <=") << "yyyy-MM-dd" << "<=" << "2024-02-29" << ids({4, 5});
        QTest::newRow("day >") << "yyyy-MM-dd" << ">" << "2024-05-31" << ids({3, 9, 10});
        QTest::newRow("day <>") << "yyyy-MM-dd" << "<>" << "2024-05-15"
                                << ids({1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20});
        // At second precision the one-second gap matters: row 8 is included and row 7 is not.
        QTest::newRow("moment >=") << "yyyy-MM-dd HH:mm:ss" << ">=" << "2024-05-15 10:30:01" << ids({2, 3, 8, 9, 10});
        QTest::newRow("moment =") << "yyyy-MM-dd HH:mm:ss" << "=" << "2024-05-15 10:30:00" << ids({7});
        QTest::newRow("year") << "yyyy" << "=" << "2023" << ids({4});
        QTest::newRow("month") << "MM" << "=" << "06" << ids({3});
        // Only the day-of-month part is compared, so rows 2 and 4, both on a 31st, match
        // regardless of month and year.
        QTest::newRow("day of month") << "dd" << "=" << "31" << ids({2, 4});
        QTest::newRow("year and month") << "yyyy-MM" << "=" << "2024-11" << ids({10});
        QTest::newRow("month and day") << "MM-dd" << "=" << "05-15" << ids({7, 8});
        QTest::newRow("year and day") << "yyyy-dd" << "=" << "2025-01" << ids({9});
        // An empty value with "=" selects the rows with no time (6 and 19); with "<>" it selects
        // every other row.
        QTest::newRow("no date") << "yyyy-MM-dd" << "=" << "" << ids({6, 19});
        QTest::newRow("has a date") << "yyyy-MM-dd" << "<>" << "" << ids({1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20});
    }
    void dateFormats()
    {
        QFETCH(QString, format);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QList<int>, rows);
        Failure f;
        const QString c = builder().multi({{QStringLiteral("开单时间"), op, value, format}}, QStringLiteral("[1]"), &f);
        QVERIFY2(!c.isEmpty(), qPrintable(f.message));
        QCOMPARE(rowsOf(c), rows);
    }

    void refusedDates_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("value");
        // The text has the right shape but names a day the calendar lacks, so it is refused as a
        // date.
        QTest::newRow("not a day") << "yyyy-MM-dd" << "2024-02-30";
        QTest::newRow("SQL in a day") << "yyyy-MM-dd" << "2024-05-01' OR '1'='1";
        QTest::newRow("year text") << "yyyy" << "20x4";
        QTest::newRow("year and month, one part") << "yyyy-MM" << "2024";
        QTest::newRow("moment without time") << "yyyy-MM-dd HH:mm:ss" << "2024-05-01";
        // A format outside the accepted set is refused even when the value fits it.
        QTest::newRow("unknown format") << "yyyy/MM" << "2024/05";
    }
    void refusedDates()
    {
        QFETCH(QString, format);
        QFETCH(QString, value);
        Failure f;
        QVERIFY(builder().multi({{QStringLiteral("开单时间"), QStringLiteral("="), value, format}}, QStringLiteral("[1]"), &f).isEmpty());
        QCOMPARE(f.message, MsgBadDate());
        QCOMPARE(f.field, Failure::Value);
    }

    void defaultExpression()
    {
        // The first row's connector is ignored; each later row n adds its connector and then
        // "[n]".
        QCOMPARE(DefaultExpression({QString(), QStringLiteral("<并且>"), QStringLiteral("<或者>")}),
                 QStringLiteral("[1] <并且> [2] <或者> [3]"));
        // An empty row list yields an empty string, not "[1]".
        QCOMPARE(DefaultExpression({}), QString());
    }

    void answers_data()
    {
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("answer");
        // Without a base condition the answer is the condition prefixed "N:" for a new search or
        // "Y:" for narrowing.
        QTest::newRow("new") << false << "<NONE>" << "N:(c)";
        QTest::newRow("narrow") << true << "<NONE>" << "Y:(c)";
        QTest::newRow("base, new") << false << "(b)" << "(c)";
        // With a base, narrowing wraps both conditions again and joins them with " And ", the new
        // condition first; a new search returns the condition alone.
        QTest::newRow("base, narrow") << true << "(b)" << "((c)) And ((b))";
    }
    void answers()
    {
        QFETCH(bool, narrow);
        QFETCH(QString, base);
        QFETCH(QString, answer);
        QCOMPARE(Answer(QStringLiteral("(c)"), narrow, base), answer);
        // An empty condition gives an empty answer whatever the mode and base.
        QCOMPARE(Answer(QString(), narrow, base), QString());
    }

    // The answer of the single dialog as list windows receive it.
    void fuzzyAnswerText()
    {
        QVector<QueryColumn> cols{{QStringLiteral("卡号"), QStringLiteral("卡号"), ColType::Text}};
        const QString c = Builder(db().dialect(), cols).single({QStringLiteral("卡号"), QStringLiteral("12"), true}, nullptr);
        // "%12" is read by `QString::arg` as a placeholder numbered 12, so only "%1" is filled
        // with the dialect's LIKE operator and the pattern '%12%' stays as written, with '!' as
        // its escape character.
        QCOMPARE(Answer(c, false, NoneMark()),
                 QStringLiteral("N:(\"卡号\" %1 '%12%' ESCAPE '!')").arg(db().dialect().likeOperator()));
    }

    void pickLists_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<bool>("statement");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("shownColumns");
        // Typed text filters the field's own values: "可乐" matches rows 1 and 2.
        QTest::newRow("own values") << "名称" << kTable << false << "可乐"
                                    << QStringList({QStringLiteral("可乐"), QStringLiteral("百事可乐")}) << 1;
        // "%" is taken literally, so "500" is not offered.
        QTest::newRow("wildcard typed") << "名称" << kTable << false << "50%" << QStringList{QStringLiteral("50%")} << 1;
        // Matching ignores case: "'b" finds "O'Brien" through its "'B" as well as "a\'b".
        QTest::newRow("quote typed") << "名称" << kTable << false << "'b"
                                     << QStringList({QStringLiteral("O'Brien"), QStringLiteral("a\\'b")}) << 1;
        // When `searched` is a statement, the list comes from its rows; only row 12 has an amount
        // over 100.
        QTest::newRow("statement") << "名称" << QStringLiteral("SELECT * FROM \"%1\" WHERE \"数量\" > 100").arg(kTable) << true << ""
                                   << QStringList{QStringLiteral("500")} << 1;
        // A look-up that returns another column: shown with its display columns.
        QTest::newRow("look-up") << "品名" << "elsewhere" << false << "order"
                                 << QStringList({QStringLiteral("order"), QStringLiteral("order by 1")}) << 2;
        // A look-up returning the field itself from another table is not used.
        QTest::newRow("look-up ignored") << "名称" << kTable << false << "order"
                                         << QStringList({QStringLiteral("order"), QStringLiteral("order by 1")}) << 1;
    }
    void pickLists()
    {
        QFETCH(QString, column);
        QFETCH(QString, searched);
        QFETCH(bool, statement);
        QFETCH(QString, typed);
        QFETCH(QStringList, values);
        QFETCH(int, shownColumns);
        // The first look-up lists a display column that does not exist; the "look-up" row expects
        // two shown columns, so that name is dropped.
        const QVector<LookupField> lookups = {
            {QStringLiteral("品名"), kTable, QStringLiteral("名称,数量,没有这列"), QStringLiteral("名称")},
            {QStringLiteral("名称"), QStringLiteral("商品档案"), QStringLiteral("编号,名称"), QStringLiteral("名称")},
        };
        const PickSource source = ChoosePickSource(db(), lookups, column, searched, statement);
        QCOMPARE(source.columns.size(), shownColumns);
        const SqlFragment sql = PickListSql(db().dialect(), source, {}, typed);
        QStringList got;
        QSqlQuery q = db().exec(sql.sql, sql.params);
        // The value may not be the first shown column, so it is read at its index in
        // `source.columns`.
        const int valueAt = int(source.columns.indexOf(source.value));
        while (q.next()) got << q.value(valueAt).toString();
        QCOMPARE(got, values);
    }

    // The data module's look-up list maps "类型" to the member types; the
    // goods archive's "类型" picks from the goods types instead.
    void pickListFollowsTheTable_data()
    {
        QTest::addColumn<QString>("searched");
        QTest::addColumn<bool>("statement");
        QTest::addColumn<QString>("table");
        QTest::newRow("goods") << "商品档案" << false << "商品类型";
        // A quoted table name resolves to the same look-up as the bare name.
        QTest::newRow("goods, quoted") << "\"商品档案\"" << false << "商品类型";
        QTest::newRow("members") << "会员档案" << false << "会员类型";
    }
    void pickListFollowsTheTable()
    {
        QFETCH(QString, searched);
        QFETCH(bool, statement);
        QFETCH(QString, table);
        // A separate database with the full schema; this test writes only to it, so the probe
        // table snapshot is untouched.
        TestDb full(TestDb::Content::Schema);
        TDM dm;
        const PickSource source = ChoosePickSource(full.db(), dm.LookupFields, QStringLiteral("类型"), searched, statement);
        QCOMPARE(source.table, table);
        QCOMPARE(source.value, QStringLiteral("类型名称"));
        // Adds a type under a fresh name to show that the pick list reads the chosen table itself.
        full.db().exec(QStringLiteral("INSERT INTO %1 (\"类型名称\") VALUES (?)").arg(Dialect::quoteIdent(table)),
                       {QStringLiteral("甲类")});
        const SqlFragment sql = PickListSql(full.db().dialect(), source, {}, QString());
        QSqlQuery q = full.db().exec(sql.sql, sql.params);
        QStringList got;
        while (q.next()) got << q.value(int(source.columns.indexOf(source.value))).toString();
        QVERIFY(got.contains(QStringLiteral("甲类")));
    }

    void columnsOfTable()
    {
        // The excluded key is given in lower case while the column is "ID", so the test expects it
        // to be dropped anyway. The last two lists rename 时间 to the caption 开单时间.
        const auto cols = ReadColumns(db(), kTable, false, QString(), {QStringLiteral("id")},
                                      {QStringLiteral("时间")}, {QStringLiteral("开单时间")});
        QStringList names, captions, kinds;
        for (const auto &c : cols) names << c.name, captions << c.caption, kinds << QString::number(int(c.type));
        QCOMPARE(names, QStringList({QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("时间"), QStringLiteral("标记")}));
        QCOMPARE(captions, QStringList({QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("开单时间"), QStringLiteral("标记")}));
        QCOMPARE(cols[2].type, ColType::DateTime);
        QCOMPARE(cols[3].type, ColType::Boolean);
        // A table given through the override.
        const auto viaOverride = ReadColumns(db(), QStringLiteral("nothing"), false,
                                             QStringLiteral("[B_TABLE]") + kTable + QStringLiteral("[E_TABLE]"), {});
        // The override carries no exclusions, so the key appears: ID plus the four probe columns
        // gives 5, with IMAGE left out.
        QCOMPARE(viaOverride.size(), 5);   // the key too, the picture never
        // An unknown table raises ZvError instead of returning an empty list.
        QVERIFY_THROWS_EXCEPTION(ZvError, ReadColumns(db(), QStringLiteral("no_such_table"), false, QString(), {}));
    }

    void columnsOfStatement()
    {
        // Columns come from a joined statement: 编号 is excluded, IMAGE is dropped as a picture
        // column, and the four remaining columns keep their statement order.
        const auto cols = ReadColumns(db(),
            QStringLiteral("SELECT m.\"编号\", m.\"登记日期\", m.\"卡内金额\", m.\"是否有期限限制\", m.\"IMAGE\", s.\"总金额\" "
                           "FROM \"会员档案\" m JOIN \"销售单\" s ON s.\"会员编号\"=m.\"编号\""),
            true, QString(), {QStringLiteral("编号")});
        QStringList names;
        for (const auto &c : cols) names << c.name;
        QCOMPARE(names, QStringList({QStringLiteral("登记日期"), QStringLiteral("卡内金额"), QStringLiteral("是否有期限限制"),
                                     QStringLiteral("总金额")}));
        QCOMPARE(zv::FieldTypeName(cols[0].type), QStringLiteral("时间型"));
        QCOMPARE(zv::FieldTypeName(cols[1].type), QStringLiteral("数字型"));
        QCOMPARE(zv::FieldTypeName(cols[2].type), QStringLiteral("布尔型"));
        QCOMPARE(zv::FieldTypeName(cols[3].type), QStringLiteral("数字型"));
    }
};

// Runs the tests with a non-GUI application object, since no widgets are needed.
QTEST_GUILESS_MAIN(TstQueryCondition)
#include "tst_querycondition.moc"
