/*
 * Checks the schema built on the engine that TestEngine selects, SQLite or PostgreSQL: tables,
 * column kinds, unique and date indexes, and the initial operator, rights and parameters. It also
 * checks the repairs schema::EnsureIndexes makes at start-up to older databases: missing or wider
 * indexes, plain indexes that should be unique, goods fillfactor and kept totals. Kept totals from
 * schema::ReadKeptTotals are compared against sums of the rows. Database behaviour is covered too:
 * transactions, nested statements, prepared fetches and dates. Each slot builds its own TestDb, so
 * slots share no state. Content::Schema gives empty tables, while the default also holds the
 * initial content.
 */
#include "db/Database.h"
#include "db/PasswordHash.h"
#include "db/Schema.h"
#include "db/ZvError.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <memory>

class TstSchema : public QObject {
    Q_OBJECT
private slots:
    // The engine name is logged first, so a failure report shows which engine the run used.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void everyBusinessTableExists()
    {
        TestDb t(TestDb::Content::Schema);
        const QStringList expected{
            "管理员档案", "操作权限", "系统参数", "操作日志", "商品类型", "产地类型", "货位类型", "证件类型",
            "会员单位类型", "会员部门类型", "日常收支类型", "会员类型", "销售分类打折信息", "店面信息", "供应商档案",
            "商品档案", "会员档案", "销售单", "销售单信息", "退货单", "退货单信息", "销售挂单", "销售挂单信息",
            "退货挂单", "退货挂单信息", "商品进货信息", "商品退货信息", "商品报损", "商品盘点", "会员充值",
            "会员办卡押金处理", "会员积分送礼信息", "会员换卡信息", "会员注销信息", "会员事件提醒", "日常收支信息",
            "信息统计", "数据表导出模板", "数据导入导出", "收件邮箱"};
        // The QVERIFY2 message names the first table that is missing.
        for (const QString &name : expected) QVERIFY2(t.db().tableExists(name), qPrintable(name));
    }

    void columnTypes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        // Each row is named "table.column", so a failing row is identified in the output. The
        // ColType is carried as an int and compared as an int.
        const auto row = [](const char *t, const char *c, ColType type) {
            QTest::newRow((QByteArray(t) + "." + c).constData()) << QString::fromUtf8(t) << QString::fromUtf8(c) << int(type);
        };
        row("商品档案", "ID", ColType::Key);
        row("商品档案", "编号", ColType::Text);
        row("商品档案", "库存数量", ColType::Real);
        row("商品档案", "零售价", ColType::Money);
        row("商品档案", "是否参与积分", ColType::Boolean);
        row("商品档案", "登记日期", ColType::DateTime);
        row("商品档案", "简介", ColType::Memo);
        row("会员档案", "IMAGE", ColType::Image);
        row("会员档案", "卡内金额", ColType::Money);
        row("会员档案", "充值次数", ColType::Integer);
        row("会员类型", "积分区间(下限)", ColType::Integer);
        row("销售单", "找零金额", ColType::Money);
        row("销售单信息", "是否赠送", ColType::Boolean);
        row("退货单", "退回卡内", ColType::Money);
        row("销售挂单", "是否失效", ColType::Boolean);
        row("会员事件提醒", "每年提醒月份", ColType::Integer);
        row("会员事件提醒", "星期日", ColType::Boolean);
        row("信息统计", "(销售信息)销售总数", ColType::Real);
        row("信息统计", "(会员信息)充值总额", ColType::Money);
        row("信息统计", "合计卡付总额", ColType::Money);
        row("操作权限", "系统参数设置", ColType::Boolean);
        row("操作日志", "事件", ColType::Memo);
        row("系统参数", "会员积分_金额", ColType::Money);
        row("系统参数", "Pagesize", ColType::Integer);
        row("数据表导出模板", "模板项目信息", ColType::Memo);
    }
    void columnTypes()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, type);
        TestDb t(TestDb::Content::Schema);
        bool found = false;
        // The found flag tells a missing column apart from a column with the wrong type. The loop
        // alone would pass silently if the name never matched.
        for (const auto &c : t.db().columns(table)) {
            if (c.name != column) continue;
            found = true;
            QCOMPARE(int(c.type), type);
        }
        QVERIFY2(found, qPrintable(table + "." + column));
    }

    void rightsTableHasAllFiftyFourRights()
    {
        TestDb t(TestDb::Content::Schema);
        int booleans = 0;
        for (const auto &c : t.db().columns(QStringLiteral("操作权限")))
            if (c.type == ColType::Boolean) ++booleans;
        // The count of boolean columns and the size of RightColumns must both be 54. Adding a
        // right means changing the schema, the list and this number together.
        QCOMPARE(booleans, 54);
        QCOMPARE(schema::RightColumns().size(), 54);
        QVERIFY(schema::RightColumns().contains(QStringLiteral("分店调拨管理_浏览")));
    }

    void initialContent()
    {
        TestDb t;
        Database &db = t.db();
        // The initial content holds one member type and one member of that type, both with the
        // same name.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM \"会员类型\" WHERE \"类型名称\"='无卡会员'").toInt(), 1);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM \"会员档案\" WHERE \"姓名\"='无卡会员' AND \"类型\"='无卡会员'").toInt(), 1);
        QSqlQuery p = db.exec("SELECT \"Pagesize\",\"会员积分_金额\",\"小票打印份数\",\"启动显示库存报警信息\","
                              "\"启动显示会员生日提醒\",\"店铺名称\" FROM \"系统参数\"");
        QVERIFY(p.next());
        QCOMPARE(p.value(0).toInt(), 100);
        // 会员积分_金额 is a Money column read back as the double 1.0.
        QCOMPARE(p.value(1).toDouble(), 1.0);
        QCOMPARE(p.value(2).toInt(), 1);
        QCOMPARE(Database::toBool(p.value(3)), false);
        QCOMPARE(Database::toBool(p.value(4)), false);
        QCOMPARE(p.value(5).toString(), QStringLiteral("测试店"));
        QVERIFY(!p.next());

        // The one rights type grants every right.
        QSqlQuery r = db.exec("SELECT * FROM \"操作权限\"");
        QVERIFY(r.next());
        // The single rights row has every column in RightColumns set true. Its type name is kept
        // to check the operator's rights type below.
        for (const QString &c : schema::RightColumns()) QVERIFY2(Database::toBool(r.value(c)), qPrintable(c));
        const QString typeName = r.value(QStringLiteral("类型名称")).toString();
        QVERIFY(!r.next());

        // The operator's password is stored as a hash that verifies.
        QSqlQuery o = db.exec("SELECT \"编号\",\"姓名\",\"密码\",\"权限类型\" FROM \"管理员档案\"");
        QVERIFY(o.next());
        QCOMPARE(o.value(0).toString(), QStringLiteral("0001"));
        QCOMPARE(o.value(1).toString(), TestDb::adminName());
        // The stored password differs from the plain one, yet zv::VerifyPassword accepts the right
        // password and rejects a wrong one.
        QVERIFY(o.value(2).toString() != TestDb::adminPassword());
        QVERIFY(zv::VerifyPassword(TestDb::adminPassword(), o.value(2).toString()));
        QVERIFY(!zv::VerifyPassword(QStringLiteral("wrong"), o.value(2).toString()));
        // The operator points at the one rights row by its type name.
        QCOMPARE(o.value(3).toString(), typeName);
    }

    void initialiseRefusesADatabaseWithOperators()
    {
        TestDb t;
        schema::InitialContent c;
        c.adminName = QStringLiteral("另一个");
        // Initialise throws on a database that already has an operator. The counts after it show
        // nothing was added, not even a second parameters row.
        QVERIFY_THROWS_EXCEPTION(ZvError, schema::Initialise(t.db(), c));
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"管理员档案\"").toInt(), 1);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"系统参数\"").toInt(), 1);
    }

    void uniqueColumns_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("duplicateAllowed");
        // Each insert runs twice, with a1 and then a2 in place of %1. Rows without %1 repeat
        // exactly. Here 编号 '0009' is fixed while the name changes, so the refusal proves the
        // number is unique.
        QTest::newRow("operator number") << "INSERT INTO \"管理员档案\" (\"编号\",\"姓名\") VALUES ('0009', '%1')" << false;
        QTest::newRow("goods number") << "INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\") VALUES ('G1','%1','690')" << false;
        QTest::newRow("member card") << "INSERT INTO \"会员档案\" (\"编号\",\"卡号\") VALUES ('%1','C1')" << false;
        // An empty card number and a NULL card may each repeat, and so may a bar code. Only a
        // filled card number is unique.
        QTest::newRow("member without card") << "INSERT INTO \"会员档案\" (\"编号\",\"卡号\") VALUES ('%1','')" << true;
        QTest::newRow("member card null") << "INSERT INTO \"会员档案\" (\"编号\") VALUES ('%1')" << true;
        QTest::newRow("goods bar code") << "INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\") VALUES ('%1','x','690')" << true;
        // The goods type and supplier inserts have no %1 and repeat whole, so their names must be
        // unique.
        QTest::newRow("goods type") << "INSERT INTO \"商品类型\" (\"类型名称\") VALUES ('饮料')" << false;
        QTest::newRow("supplier") << "INSERT INTO \"供应商档案\" (\"名称\") VALUES ('甲')" << false;
        QTest::newRow("chain shop name") << "INSERT INTO \"店面信息\" (\"编号\",\"名称\") VALUES ('%1','总店')" << false;
    }
    void uniqueColumns()
    {
        QFETCH(QString, insert);
        QFETCH(bool, duplicateAllowed);
        TestDb t;
        // QString(insert) copies the pattern before replace, because replace changes the string it
        // is called on. The first insert must succeed.
        t.db().exec(QString(insert).replace(QStringLiteral("%1"), QStringLiteral("a1")));
        QString error;
        // tryExec returns false and fills the error instead of throwing, so the result compares
        // directly with duplicateAllowed.
        QCOMPARE(t.db().tryExec(QString(insert).replace(QStringLiteral("%1"), QStringLiteral("a2")), {}, &error),
                 duplicateAllowed);
    }

    void datesAreIndexed_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("sales") << "销售单" << "开单时间";
        QTest::newRow("sale lines") << "销售单信息" << "销售时间";
        QTest::newRow("returns") << "退货单" << "开单时间";
        QTest::newRow("stock-in") << "商品进货信息" << "进货日期";
        QTest::newRow("log") << "操作日志" << "操作时间";
        QTest::newRow("recharge") << "会员充值" << "充值日期";
        QTest::newRow("income") << "日常收支信息" << "收支日期";
        QTest::newRow("goods bar code") << "商品档案" << "条形码";
        QTest::newRow("member card") << "会员档案" << "卡号";
    }
    void datesAreIndexed()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        TestDb t(TestDb::Content::Schema);
        // Both queries count indexes whose first column is the given one (seqno 0 or indkey[0]).
        // An index that leads with the column counts, but one holding it only later does not.
        const QString sql = t.db().engine() == Engine::SQLite
            ? QStringLiteral("SELECT COUNT(*) FROM pragma_index_list(?) l, pragma_index_info(l.name) i WHERE i.seqno=0 AND i.name=?")
            : QStringLiteral("SELECT COUNT(*) FROM pg_index x JOIN pg_class c ON c.oid=x.indrelid "
                             "JOIN pg_attribute a ON a.attrelid=c.oid AND a.attnum=x.indkey[0] WHERE c.relname=? AND a.attname=?");
        QVERIFY(t.db().scalar(sql, {table, column}).toInt() >= 1);
    }

    // A database made before an index was added gets it at start-up, and
    // only once.
    void missingIndexIsAddedToAnExistingDatabase()
    {
        TestDb t(TestDb::Content::Schema);
        Database &db = t.db();
        const QString name = QStringLiteral("ix_商品档案_9");
        const QString exists = db.engine() == Engine::SQLite
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name=?")
            : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname=current_schema() AND indexname=?");
        // A fresh schema has the index. It is dropped, and one EnsureIndexes call must bring it
        // back.
        QCOMPARE(db.scalar(exists, {name}).toInt(), 1);
        db.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
        QCOMPARE(db.scalar(exists, {name}).toInt(), 0);
        schema::EnsureIndexes(db);
        QCOMPARE(db.scalar(exists, {name}).toInt(), 1);
        schema::EnsureIndexes(db);   // nothing missing: nothing done, no failure
        QCOMPARE(db.scalar(exists, {name}).toInt(), 1);
    }

    // Every sale rewrites its goods rows' stock and counters. On the
    // server such an update stays on its page, without new entries in the
    // goods indexes, only when the page has room: goods pages are filled to
    // 80 %, on a new database and on an older one at start-up.
    void goodsUpdatesStayOnTheirPage()
    {
        TestDb t(TestDb::Content::Schema);
        Database &db = t.db();
        if (db.engine() != Engine::PostgreSQL) QSKIP("page room is the server's storage matter");
        // COALESCE turns a table with no options into '', so it compares equal to an empty
        // QString. to_regnamespace limits the lookup to the current schema.
        const QString options = QStringLiteral("SELECT COALESCE(array_to_string(reloptions, ','), '') FROM pg_class "
                                               "WHERE relname = ? AND relnamespace = to_regnamespace(current_schema())::oid");
        QCOMPARE(db.scalar(options, {QStringLiteral("商品档案")}).toString(), QStringLiteral("fillfactor=80"));

        // An older database: no room kept; start-up gives it back.
        db.exec(QStringLiteral("ALTER TABLE \"商品档案\" RESET (fillfactor)"));
        QCOMPARE(db.scalar(options, {QStringLiteral("商品档案")}).toString(), QString());
        schema::EnsureIndexes(db);
        QCOMPARE(db.scalar(options, {QStringLiteral("商品档案")}).toString(), QStringLiteral("fillfactor=80"));

        // Goods written as a bulk load writes them, then sales of every
        // tenth goods (a few rows of each page): the changes stay on their
        // pages.
        {
            Transaction tx(db);
            // 400 goods go in one committed transaction. Codes are zero-padded to 11 digits, for
            // example i = 7 gives "00000000007".
            for (int i = 0; i < 400; ++i)
                db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"类型\",\"库存数量\",\"销售数量\") VALUES (?,?,?,?,?)"),
                        {QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')), QStringLiteral("测试商品%1号").arg(i),
                         QStringLiteral("饮料"), 100, 0});
            tx.commit();
        }
        // This transaction is never committed, so the 40 updates roll back at the end.
        // pg_stat_xact_user_tables counts what the current transaction did so far.
        Transaction tx(db);
        for (int i = 0; i < 400; i += 10)
            db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-1,\"销售数量\"=\"销售数量\"+1 WHERE \"编号\"=?"),
                    {QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0'))});
        // Stepping by 10 over 400 rows gives 40 updates. n_tup_hot_upd equal to n_tup_upd means
        // every update stayed on its page without new index entries.
        const RowSet st = db.fetch(QStringLiteral("SELECT n_tup_upd, n_tup_hot_upd FROM pg_stat_xact_user_tables WHERE relname = ?"),
                                   {QStringLiteral("商品档案")});
        QCOMPARE(st.value(0, QStringLiteral("n_tup_upd")).toInt(), 40);
        QCOMPARE(st.value(0, QStringLiteral("n_tup_hot_upd")).toInt(), 40);
    }

    // An older version kept the goods' stock columns in the index by type;
    // start-up rebuilds it with the type and the key only (a stock change
    // then writes no goods index), once, and the rows stay as they were.
    void widerOlderIndexIsRebuilt()
    {
        TestDb t(TestDb::Content::Schema);
        Database &db = t.db();
        const QString name = QStringLiteral("ix_商品档案_9");
        const QString def = db.engine() == Engine::SQLite
            ? QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND name=?")
            : QStringLiteral("SELECT indexdef FROM pg_indexes WHERE schemaname=current_schema() AND indexname=?");
        // The expected index is narrow: the type column and the key only.
        const QStringList narrow{QStringLiteral("类型"), QStringLiteral("ID")};
        QCOMPARE(schema::IndexColumnsOf(db.scalar(def, {name}).toString()), narrow);
        db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"类型\",\"库存数量\") VALUES (?,?,?)"),
                {QStringLiteral("G1"), QStringLiteral("饮料"), 3});
        db.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
        // The index is rebuilt with five stock and price columns added, giving seven columns in
        // all, as an older database had it. A row is inserted first to show that rebuilding keeps
        // it.
        db.exec(QStringLiteral("CREATE INDEX \"%1\" ON \"商品档案\" (\"类型\", \"ID\", \"库存数量\", \"进货价\", "
                               "\"零售价\", \"进货数量\", \"进货总额\")").arg(name));
        QCOMPARE(schema::IndexColumnsOf(db.scalar(def, {name}).toString()).size(), 7);

        // EnsureIndexes compares the stored column list, not only the index name, so the
        // seven-column index is replaced by the narrow one.
        schema::EnsureIndexes(db);
        QCOMPARE(schema::IndexColumnsOf(db.scalar(def, {name}).toString()), narrow);
        const QString before = db.scalar(def, {name}).toString();
        // The definition text must stay the same, which shows the index was neither dropped nor
        // recreated.
        schema::EnsureIndexes(db);   // already narrow: left alone
        QCOMPARE(db.scalar(def, {name}).toString(), before);
        QCOMPARE(db.scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"=?"), {QStringLiteral("G1")}).toDouble(), 3.0);
    }

    void indexColumnsOfDefinitions_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QStringList>("columns");
        // IndexColumnsOf takes the column list between the first parenthesis and its match. Quotes
        // are stripped from the names.
        QTest::newRow("ours") << QStringLiteral("CREATE INDEX \"ix_a_1\" ON \"商品档案\" (\"类型\", \"ID\")")
                              << QStringList{"类型", "ID"};
        // Catalogue text from PostgreSQL, with a schema prefix, USING btree and unquoted names,
        // gives the same list.
        QTest::newRow("catalogue") << QStringLiteral("CREATE UNIQUE INDEX \"ix_销售单_1\" ON public.\"销售单\" USING btree (单号)")
                                   << QStringList{"单号"};
        QTest::newRow("partial") << QStringLiteral("CREATE INDEX x ON t USING btree (a, \"B\") WHERE (c IS NOT NULL)")
                                 << QStringList{"a", "B"};
        // A parenthesis inside a quoted name does not end the list, and a WHERE clause after it is
        // ignored.
        QTest::newRow("bracket in a name") << QStringLiteral("CREATE INDEX x ON t (\"积分区间(下限)\", b)")
                                           << QStringList{"积分区间(下限)", "b"};
        // An unclosed list or empty text gives an empty list rather than a partial one.
        QTest::newRow("not understood") << QStringLiteral("CREATE INDEX x ON t (a, b") << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void indexColumnsOfDefinitions()
    {
        QFETCH(QString, definition);
        QFETCH(QStringList, columns);
        QCOMPARE(schema::IndexColumnsOf(definition), columns);
    }

    // An older database keeps a plain index where the unique one belongs
    // (the receipt number of "销售单"): start-up makes it unique when the
    // stored receipts allow it, and otherwise leaves it plain and says so.
    void plainIndexBecomesUniqueWhenTheRowsAllow_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<bool>("unique");
        QTest::newRow("distinct numbers") << QStringList{"A1", "A2", "A3"} << true;
        QTest::newRow("no receipts") << QStringList{} << true;
        QTest::newRow("empty numbers repeat") << QStringList{"A1", QString(), QString()} << true;
        QTest::newRow("a number twice") << QStringList{"A1", "A2", "A1"} << false;
    }
    void plainIndexBecomesUniqueWhenTheRowsAllow()
    {
        QFETCH(QStringList, numbers);
        QFETCH(bool, unique);
        TestDb t(TestDb::Content::Schema);
        Database &db = t.db();
        const QString name = QStringLiteral("ix_销售单_1");
        const QString def = db.engine() == Engine::SQLite
            ? QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND name=?")
            : QStringLiteral("SELECT indexdef FROM pg_indexes WHERE schemaname=current_schema() AND indexname=?");
        // A fresh schema has the unique index. It is swapped for a plain one before any rows go
        // in, so duplicates can be stored.
        QVERIFY(db.scalar(def, {name}).toString().contains(QStringLiteral("UNIQUE")));
        db.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
        db.exec(QStringLiteral("CREATE INDEX \"%1\" ON \"销售单\" (\"单号\")").arg(name));
        for (const QString &n : numbers)
            db.exec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\") VALUES (?)"), {n.isNull() ? QVariant() : QVariant(n)});
        QVERIFY(!db.scalar(def, {name}).toString().contains(QStringLiteral("UNIQUE")));

        // EnsureIndexes returns the names of the indexes it had to leave plain.
        const QStringList kept = schema::EnsureIndexes(db);
        QCOMPARE(db.scalar(def, {name}).toString().contains(QStringLiteral("UNIQUE")), unique);
        // The list is empty when the index became unique, and holds just this name when duplicates
        // blocked it.
        QCOMPARE(kept, unique ? QStringList() : QStringList{name});
        // The rows are never touched.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\"")).toInt(), int(numbers.size()));
        if (unique) {
            const QString insert = QStringLiteral("INSERT INTO \"销售单\" (\"单号\") VALUES (?)");
            db.exec(insert, {QStringLiteral("Z9")});
            QVERIFY_THROWS_EXCEPTION(ZvError, db.exec(insert, {QStringLiteral("Z9")}));
        } else {
            // Still there and still plain: the next start-up tries again.
            QCOMPARE(db.scalar(def, {name}).toString().isEmpty(), false);
            // A blocked upgrade is retried and reported again on every call.
            QCOMPARE(schema::EnsureIndexes(db), QStringList{name});
        }
    }

    // ---- kept totals ------------------------------------------------------

    // The kept figures of a table against the sums of its rows.
    static void compareKept(Database &db, const QString &table)
    {
        // FindKeptTotals returns null for a table whose totals are not kept.
        const schema::KeptTotals *k = schema::FindKeptTotals(table);
        QVERIFY(k);
        schema::KeptFigures f;
        QVERIFY2(schema::ReadKeptTotals(db, table, k->items, &f), qPrintable(table));
        // One SELECT builds count, max ID and min ID, then a sum per kept item. An item such as
        // "库存数量*零售价" is split on '*' and each part quoted, giving sum("库存数量"*"零售价").
        QStringList sel{QStringLiteral("count(*)"), QStringLiteral("max(\"ID\")"), QStringLiteral("min(\"ID\")")};
        for (const QString &item : k->items) {
            QStringList cols;
            for (const QString &c : item.split(QLatin1Char('*'))) cols << Dialect::quoteIdent(c);
            sel << QStringLiteral("sum(%1)").arg(cols.join(QLatin1Char('*')));
        }
        const RowSet r = db.fetch(QStringLiteral("SELECT %1 FROM %2").arg(sel.join(QLatin1Char(',')), Dialect::quoteIdent(table)));
        QCOMPARE(f.count, r.rows[0][0].toLongLong());
        // On an empty table the kept keys are -1 where max and min would give NULL, so only a
        // non-empty table is compared with the query.
        QCOMPARE(f.maxKey, f.count ? r.rows[0][1].toLongLong() : -1);
        QCOMPARE(f.minKey, f.count ? r.rows[0][2].toLongLong() : -1);
        QCOMPARE(f.sums.size(), k->items.size());
        for (int i = 0; i < k->items.size(); ++i) {
            const double want = r.rows[0][3 + i].toDouble();
            // Kept sums come as strings and the row sums as doubles, so they are compared within
            // 1e-6.
            QVERIFY2(std::abs(f.sums[i].toDouble() - want) < 1e-6,
                     qPrintable(QStringLiteral("%1 %2: kept %3, rows %4").arg(table, k->items[i], f.sums[i]).arg(want, 0, 'f', 8)));
        }
    }

    static void addGoods(Database &db, const QString &code, const QVariant &stock, const QVariant &cost, const QVariant &price,
                         const QVariant &bought, const QVariant &boughtSum)
    {
        db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"库存数量\",\"进货价\",\"零售价\",\"进货数量\",\"进货总额\") "
                               "VALUES (?,?,?,?,?,?,?)"),
                {code, code, stock, cost, price, bought, boughtSum});
    }
    static void addLine(Database &db, const QString &receipt, const QVariant &qty, const QVariant &amount, const QVariant &profit)
    {
        db.exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售单号\",\"数量\",\"合计金额\",\"合计利润\") VALUES (?,?,?,?)"),
                {receipt, qty, amount, profit});
    }

    // Every kind of change, committed or rolled back, keeps the figures equal
    // to the rows' sums; cents that a sum of binary fractions would lose are
    // kept exactly.
    void keptTotalsFollowEveryChange()
    {
        TestDb t(TestDb::Content::Schema);
        Database &db = t.db();
        compareKept(db, QStringLiteral("商品档案"));
        compareKept(db, QStringLiteral("销售单信息"));
        for (int i = 0; i < 30; ++i)
            addGoods(db, QStringLiteral("G%1").arg(i), 0.1 * (i % 7), QStringLiteral("0.35"), 1.15 + i, i, QStringLiteral("0.10"));
        addGoods(db, QStringLiteral("N"), QVariant(), QVariant(), QStringLiteral("3.3"), QVariant(), QVariant());
        // 99999.9999 puts four decimals into the price.
        addGoods(db, QStringLiteral("NEG"), -2.5, QStringLiteral("12.3456"), QStringLiteral("99999.9999"), -1, QStringLiteral("-7.77"));
        // Forty lines spread over receipts R0 to R9, four each, since i/4 gives the receipt
        // number. Quantities cycle 1, 2, 3.
        for (int i = 0; i < 40; ++i) addLine(db, QStringLiteral("R%1").arg(i / 4), 1 + i % 3, QStringLiteral("10.01"), QStringLiteral("0.33"));
        compareKept(db, QStringLiteral("商品档案"));
        compareKept(db, QStringLiteral("销售单信息"));

        // LIKE 'G1%' matches G1 and G10 to G19, 11 rows. Stock and price change at once, which
        // moves the product item of each row.
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\" = \"库存数量\" - 1, \"零售价\" = 2.05 WHERE \"编号\" LIKE 'G1%'"));
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"名称\" = 'renamed' WHERE \"编号\" = 'G2'"));
        db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"进货价\" = NULL WHERE \"编号\" = 'G3'"));
        // Deleting N removes a row whose kept columns are NULL.
        db.exec(QStringLiteral("DELETE FROM \"商品档案\" WHERE \"编号\" IN ('G4','G5','N')"));
        db.exec(QStringLiteral("DELETE FROM \"销售单信息\" WHERE \"销售单号\" = 'R2'"));
        db.exec(QStringLiteral("UPDATE \"销售单信息\" SET \"数量\" = -\"数量\", \"合计金额\" = -\"合计金额\" WHERE \"销售单号\" = 'R3'"));
        compareKept(db, QStringLiteral("商品档案"));
        compareKept(db, QStringLiteral("销售单信息"));

        {
            // Without commit() the Transaction's destructor rolls back all three changes, one of
            // which deletes every sale line.
            Transaction tx(db);
            addGoods(db, QStringLiteral("X"), 1000, QStringLiteral("1.11"), QStringLiteral("2.22"), 1, QStringLiteral("1"));
            db.exec(QStringLiteral("DELETE FROM \"销售单信息\""));
            db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\" = 5"));
            // Not committed: the figures stay those of the rows.
        }
        compareKept(db, QStringLiteral("商品档案"));
        compareKept(db, QStringLiteral("销售单信息"));
        {
            Transaction tx(db);
            // G2% matches G2 and G20 to G29. Two updates to the same rows and a delete of one of
            // them are committed together.
            db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\" = \"库存数量\" + 0.1 WHERE \"编号\" LIKE 'G2%'"));
            db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\" = \"库存数量\" + 0.2 WHERE \"编号\" LIKE 'G2%'"));
            db.exec(QStringLiteral("DELETE FROM \"商品档案\" WHERE \"编号\" = 'G21'"));
            tx.commit();
        }
        compareKept(db, QStringLiteral("商品档案"));

        // Ten tenths of a unit at 0.35 are 0.35 exactly, where summing
        // binary fractions gives 0.349999...
        TestDb u(TestDb::Content::Schema);
        for (int i = 0; i < 10; ++i)
            addGoods(u.db(), QStringLiteral("T%1").arg(i), 0.1, QStringLiteral("0.35"), QStringLiteral("0.35"), 0.1, QStringLiteral("0.035"));
        schema::KeptFigures f;
        QVERIFY(schema::ReadKeptTotals(u.db(), QStringLiteral("商品档案"), {QStringLiteral("库存数量"), QStringLiteral("库存数量*零售价")}, &f));
        QCOMPARE(f.sums[0].toDouble(), 1.0);
        QCOMPARE(f.sums[1].toDouble(), 0.35);
        // The sum's text is checked as well, not only its double.
        QVERIFY(f.sums[1].startsWith(QStringLiteral("0.35")));
        // An item that is not kept, another table: the caller sums the rows.
        QVERIFY(!schema::ReadKeptTotals(u.db(), QStringLiteral("商品档案"), {QStringLiteral("销售数量")}, &f));
        QVERIFY(!schema::ReadKeptTotals(u.db(), QStringLiteral("会员档案"), {}, &f));
    }

    // Two workstations writing at once: each sees the figures of what is
    // committed; a rolled-back writer leaves nothing behind.
    void keptTotalsWithTwoWriters()
    {
        TestDb t(TestDb::Content::Schema);
        Database &a = t.db();
        std::unique_ptr<Database> b = t.openAnother();
        for (int i = 0; i < 5; ++i) addGoods(a, QStringLiteral("A%1").arg(i), 10, QStringLiteral("1.5"), QStringLiteral("2.5"), 1, QStringLiteral("1.5"));
        // On SQLite only b writes, inside its own transaction. On PostgreSQL both connections hold
        // open transactions and write to both kept tables at once.
        if (a.engine() == Engine::SQLite) {
            // One writer at a time on a file: the second waits its turn.
            Transaction tb(*b);
            addGoods(*b, QStringLiteral("B0"), 3, QStringLiteral("1"), QStringLiteral("2"), 1, QStringLiteral("1"));
            tb.commit();
        } else {
            Transaction ta(a);
            Transaction tb(*b);
            addGoods(a, QStringLiteral("A9"), 7, QStringLiteral("1.25"), QStringLiteral("3"), 2, QStringLiteral("2.5"));
            addGoods(*b, QStringLiteral("B0"), 3, QStringLiteral("1"), QStringLiteral("2"), 1, QStringLiteral("1"));
            addLine(*b, QStringLiteral("RB"), 2, QStringLiteral("4"), QStringLiteral("1"));
            addLine(a, QStringLiteral("RA"), 1, QStringLiteral("2"), QStringLiteral("0.5"));
            tb.commit();
            // Inside its own transaction a writer's changes reach the figures
            // only at its commit: it sums the rows instead.
            schema::KeptFigures f;
            // a still has uncommitted rows here, so ReadKeptTotals returns false instead of
            // figures that would leave them out.
            QVERIFY(!schema::ReadKeptTotals(a, QStringLiteral("商品档案"), {QStringLiteral("库存数量")}, &f));
            ta.commit();
            // tb2's changes to every goods row and every line are never committed.
            Transaction tb2(*b);
            b->exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\" = 0"));
            b->exec(QStringLiteral("DELETE FROM \"销售单信息\""));
            // tb2 rolls back at the end of the block.
        }
        // Both connections read figures that match their rows once everything has committed or
        // rolled back.
        compareKept(a, QStringLiteral("商品档案"));
        compareKept(a, QStringLiteral("销售单信息"));
        compareKept(*b, QStringLiteral("商品档案"));
    }

    // A database made before the totals were kept, or whose figures were
    // dropped for a bulk load, gets them counted at start-up; a value with
    // more decimals than kept (SQLite) makes readers sum the rows until
    // the figures are counted again.
    void keptTotalsCountedAgain()
    {
        TestDb t(TestDb::Content::Schema);
        Database &db = t.db();
        addGoods(db, QStringLiteral("A"), 4, QStringLiteral("1.5"), QStringLiteral("2.5"), 1, QStringLiteral("1.5"));
        // After DropKeptTotals, reads return false. Row B is added while no figures exist, so the
        // later count must include it: two rows, stock 4 + 6 = 10.
        schema::DropKeptTotals(db);
        schema::KeptFigures f;
        QVERIFY(!schema::ReadKeptTotals(db, QStringLiteral("商品档案"), {QStringLiteral("库存数量")}, &f));
        addGoods(db, QStringLiteral("B"), 6, QStringLiteral("1"), QStringLiteral("2"), 1, QStringLiteral("1"));
        schema::EnsureIndexes(db);
        compareKept(db, QStringLiteral("商品档案"));
        QVERIFY(schema::ReadKeptTotals(db, QStringLiteral("商品档案"), {QStringLiteral("库存数量")}, &f));
        QCOMPARE(f.count, 2);
        QCOMPARE(f.sums[0].toDouble(), 10.0);

        // Stock 0.123456 has more decimals than the figures keep. On SQLite the figures stay
        // unusable even after that row is deleted, until EnsureKeptTotals counts them again.
        addGoods(db, QStringLiteral("C"), 0.123456, QStringLiteral("1"), QStringLiteral("2"), 1, QStringLiteral("1"));
        if (db.engine() == Engine::SQLite) {
            QVERIFY(!schema::ReadKeptTotals(db, QStringLiteral("商品档案"), {QStringLiteral("库存数量")}, &f));
            db.exec(QStringLiteral("DELETE FROM \"商品档案\" WHERE \"编号\" = 'C'"));
            QVERIFY(!schema::ReadKeptTotals(db, QStringLiteral("商品档案"), {QStringLiteral("库存数量")}, &f));
            schema::EnsureKeptTotals(db);
        }
        compareKept(db, QStringLiteral("商品档案"));
        if (db.engine() == Engine::PostgreSQL) {
            // On PostgreSQL a TRUNCATE, followed by a new row, still leaves the figures equal to
            // the rows.
            db.exec(QStringLiteral("TRUNCATE \"商品档案\""));
            compareKept(db, QStringLiteral("商品档案"));
            addGoods(db, QStringLiteral("D"), 2, QStringLiteral("1"), QStringLiteral("2"), 1, QStringLiteral("1"));
            compareKept(db, QStringLiteral("商品档案"));
        }
    }

    void parenthesisedNamesWorkQuoted()
    {
        TestDb t;
        // Column names containing parentheses work when quoted, both in INSERT and in UPDATE.
        t.db().exec("INSERT INTO \"信息统计\" (\"统计名称\",\"(销售信息)销售总额\") VALUES (?,?)", {QStringLiteral("日"), 12.5});
        QCOMPARE(t.db().scalar("SELECT \"(销售信息)销售总额\" FROM \"信息统计\"").toDouble(), 12.5);
        // The member type row comes from the initial content, so the update hits one row.
        t.db().exec("UPDATE \"会员类型\" SET \"积分区间(上限)\"=? WHERE \"类型名称\"=?", {5, QStringLiteral("无卡会员")});
        QCOMPARE(t.db().scalar("SELECT \"积分区间(上限)\" FROM \"会员类型\"").toInt(), 5);
    }

    void transactionRollsBackEverything()
    {
        TestDb t;
        try {
            // The failing statement throws, and the unwinding destroys tx without commit(), which
            // rolls back the first insert.
            Transaction tx(t.db());
            t.db().exec("INSERT INTO \"商品类型\" (\"类型名称\") VALUES ('食品')");
            t.db().exec("INSERT INTO \"没有这个表\" VALUES (1)");
            tx.commit();
            QFAIL("the second statement must fail");
        } catch (const ZvError &) {
        }
        // A count of 0 shows the first insert is gone too, not only the failing one.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"商品类型\"").toInt(), 0);
        // The connection is usable afterwards.
        t.db().exec("INSERT INTO \"商品类型\" (\"类型名称\") VALUES ('食品')");
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"商品类型\"").toInt(), 1);
    }

    void statementsMayRunWhileAResultIsRead()
    {
        TestDb t;
        for (int i = 0; i < 5; ++i) t.db().exec("INSERT INTO \"商品类型\" (\"类型名称\") VALUES (?)", {QString::number(i)});
        // q is still being read while scalar runs another statement on the same connection.
        QSqlQuery q = t.db().exec("SELECT \"类型名称\" FROM \"商品类型\" ORDER BY \"ID\"");
        QStringList seen;
        while (q.next()) {
            seen << q.value(0).toString();
            // A look-up per row, as list windows do.
            t.db().scalar("SELECT COUNT(*) FROM \"商品类型\" WHERE \"类型名称\"=?", {seen.last()});
        }
        QCOMPARE(seen, (QStringList{"0", "1", "2", "3", "4"}));
        // A streamed result is read to its end before the next statement.
        QSqlQuery s = t.db().stream("SELECT \"类型名称\" FROM \"商品类型\" ORDER BY \"ID\"");
        int n = 0;
        while (s.next()) ++n;
        QCOMPARE(n, 5);
    }

    void fetchKeepsItsStatementPrepared()
    {
        TestDb t;
        for (int i = 0; i < 5; ++i) t.db().exec("INSERT INTO \"商品类型\" (\"类型名称\") VALUES (?)", {QString::number(i)});
        const QString sql = QStringLiteral("SELECT \"类型名称\",\"ID\" FROM \"商品类型\" WHERE \"ID\" >= ? ORDER BY \"ID\"");
        // The lambda counts server-side prepared statements whose text contains "ID" >= $1. On
        // SQLite it always returns 1, so those comparisons check nothing there.
        const auto prepared = [&] {
            return t.db().engine() == Engine::PostgreSQL
                ? t.db().scalar("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE ?",
                                {QStringLiteral("%\"ID\" >= $1%")}).toInt()
                : 1;
        };
        // The 商品类型 table starts empty, so IDs 1 to 5 hold "0" to "4". ID >= 2 gives four rows, the
        // first named "1".
        RowSet a = t.db().fetch(sql, {2});
        QCOMPARE(a.columns, (QStringList{"类型名称", "ID"}));
        QCOMPARE(a.rows.size(), 4);
        QCOMPARE(a.value(0, "类型名称").toString(), QStringLiteral("1"));
        QCOMPARE(prepared(), 1);
        for (int i = 1; i <= 5; ++i) {
            // The third argument caps the rows. For i = 4 the cap is qMin(2, 2) = 2, and for i = 5
            // it is qMin(2, 1) = 1.
            RowSet r = t.db().fetch(sql, {i}, 2);
            QCOMPARE(r.rows.size(), qMin(2, 6 - i));
            QCOMPARE(r.value(0, "ID").toInt(), i);
            // Other statements run between look-ups as they like.
            QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"商品类型\"").toInt(), 5);
        }
        // The same statement served every call: nothing new was prepared on the server.
        QCOMPARE(prepared(), 1);
        // A failing fetch throws ZvError, and the same prepared fetch still works afterwards.
        QVERIFY_THROWS_EXCEPTION(ZvError, t.db().fetch("SELECT * FROM \"没有这个表\""));
        // The connection is fine afterwards.
        QCOMPARE(t.db().fetch(sql, {5}).rows.size(), 1);
    }

    void datesRoundTrip()
    {
        TestDb t;
        // The time is written and read back to the second.
        const QDateTime when(QDate(2024, 5, 1), QTime(23, 59, 58));
        t.db().exec("INSERT INTO \"操作日志\" (\"操作时间\",\"事件\") VALUES (?,?)", {when, QStringLiteral("x")});
        QCOMPARE(Database::toDateTime(t.db().scalar("SELECT \"操作时间\" FROM \"操作日志\"")), when);
        // A half-open day range finds it on both engines.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"操作日志\" WHERE \"操作时间\" >= ? AND \"操作时间\" < ?",
                               {QDate(2024, 5, 1), QDate(2024, 5, 2)}).toInt(), 1);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM \"操作日志\" WHERE \"操作时间\" >= ? AND \"操作时间\" < ?",
                               {QDate(2024, 5, 2), QDate(2024, 5, 3)}).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
