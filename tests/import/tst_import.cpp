// The import of sheets into the goods, member and event tables: the four
// modes, numbering, identity values that are NULL or blank, hostile cell
// values, a sheet with a bad row, every file format, and a large sheet.
#include "db/Money.h"
#include "framework/TZelvorin.h"
#include "lists/SpreadsheetImport.h"
#include "spreadsheets/CsvWriter.h"
#include "spreadsheets/SheetReader.h"
#include "spreadsheets/XlsWriter.h"
#include "spreadsheets/XlsxWriter.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using Sheet = QVector<QStringList>;

// A sheet of text cells; "" is an empty cell.
QVector<SheetRow> sheetOf(const Sheet &lines)
{
    // Row numbers start at 1 for the header line, so lines[602] becomes row 603. The bad-row test
    // depends on this when it looks for "第 603 行".
    QVector<SheetRow> rows;
    for (int i = 0; i < lines.size(); ++i) {
        SheetRow r;
        r.number = i + 1;
        // An empty string becomes a default SheetCell rather than a text cell; a full-width or
        // ASCII space stays a text cell.
        for (const QString &t : lines[i]) r.cells << (t.isEmpty() ? SheetCell() : SheetCell::fromText(t));
        rows << r;
    }
    return rows;
}

// The Chinese literals in this file are UTF-8; s turns them into QString.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

class TestImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> m_test;
    // Lives for the whole test class; init points it at each new database, and cleanup detaches it
    // before that database is destroyed.
    TZelvorin m_z;
    Database &db() { return m_test->db(); }

    ImportOutcome run(const Sheet &lines, const ImportRequest &req, ImportMode mode, QStringList identity = {},
                      std::optional<QStringList> numbered = {})
    {
        SpreadsheetImport imp(db(), m_z);
        // When numbered is not given, the request's own autoNumbered list is used. Passing an
        // empty QStringList turns numbering off, which is different from passing nothing.
        return imp.ImportSheet(sheetOf(lines), req, identity, numbered.value_or(req.autoNumbered), mode);
    }
    int count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &params = {})
    {
        // The table name is quoted as an identifier; where is pasted in as raw SQL, and values go
        // through params.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(Dialect::quoteIdent(table), where), params).toInt();
    }
    QVariant memberValue(const QString &card, const QString &column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM \"会员档案\" WHERE \"卡号\"=?").arg(Dialect::quoteIdent(column)), {card});
    }

private slots:
    void init()
    {
        // Each test gets a new database holding only the schema.
        m_test = std::make_unique<TestDb>(TestDb::Content::Schema);
        m_z.setConnection(&db());
        m_z.setDatabaseClass(TestEngine() == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("pgsql"));
    }
    void cleanup()
    {
        // The connection is detached before the database it points to is released.
        m_z.setConnection(nullptr);
        m_test.reset();
    }

    // Mode 0 numbers every row afresh, after the numbers the table holds;
    // the sheet's own "编号" is not used while the column is auto-numbered.
    void insertAllNumbersRows()
    {
        // The table's highest number is 000100007, so K1, K2 and K3 get 000100008 to 000100010,
        // and X1 from the sheet is dropped.
        db().exec(s("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\") VALUES ('000100007','K0','旧')"));
        const ImportOutcome o = run({{s("编号"), s("卡号"), s("姓名"), s("卡内金额"), s("出生日期"), s("是否有期限限制")},
                                     {s("X1"), s("K1"), s("张三"), s("12.345"), s("1990年5月1日"), s("是")},
                                     {s(""), s("K2"), s("李四"), s("￥1,234.50元"), s("19900502"), s("0")},
                                     {s(""), s("K3"), s("王五"), s(""), s(""), s("")}},
                                    ImportRequest::Members(QStringLiteral("0001")), ImportMode::InsertAll);
        QCOMPARE(o.text, SpreadsheetImport::DoneText());
        QCOMPARE(o.inserted, 3);
        QVERIFY(o.rowError.isEmpty());
        QCOMPARE(memberValue(s("K1"), s("编号")).toString(), s("000100008"));
        QCOMPARE(memberValue(s("K2"), s("编号")).toString(), s("000100009"));
        QCOMPARE(memberValue(s("K3"), s("编号")).toString(), s("000100010"));
        // 12.345 rounds to 12.35; in K2's "￥1,234.50元" the currency sign, thousands separator and
        // unit are stripped to give 1234.50; an empty cell gives 0.00.
        QCOMPARE(Money::fromVariant(memberValue(s("K1"), s("卡内金额"))).toString(), s("12.35"));
        QCOMPARE(Money::fromVariant(memberValue(s("K2"), s("卡内金额"))).toString(), s("1234.50"));
        QCOMPARE(Money::fromVariant(memberValue(s("K3"), s("卡内金额"))).toString(), s("0.00"));
        // Both the written date and the eight-digit form are read as dates; an empty cell leaves
        // the date NULL.
        QCOMPARE(Database::toDateTime(memberValue(s("K1"), s("出生日期"))).date(), QDate(1990, 5, 1));
        QCOMPARE(Database::toDateTime(memberValue(s("K2"), s("出生日期"))).date(), QDate(1990, 5, 2));
        QVERIFY(memberValue(s("K3"), s("出生日期")).isNull());
        // 是 reads as true and 0 as false.
        QVERIFY(Database::toBool(memberValue(s("K1"), s("是否有期限限制"))));
        QVERIFY(!Database::toBool(memberValue(s("K2"), s("是否有期限限制"))));
        // A member brought in without a state is in force.
        QCOMPARE(memberValue(s("K1"), s("状态")).toString(), s("生效中"));
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("oldPhone");   // the existing 张三 row afterwards
        QTest::addColumn<bool>("newInserted");   // the new 李四 row
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("updated");
        // The stored row is 张三/111, and the sheet holds 张三/222 and 李四/333, matched on 姓名. Mode 0
        // inserts both sheet rows; 1 inserts only 李四; 2 only updates 张三; 3 does both.
        QTest::newRow("0 insert all") << 0 << s("111") << true << 2 << 0;
        QTest::newRow("1 only new") << 1 << s("111") << true << 1 << 0;
        QTest::newRow("2 only update") << 2 << s("222") << false << 0 << 1;
        QTest::newRow("3 update and insert") << 3 << s("222") << true << 1 << 1;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QString, oldPhone);
        QFETCH(bool, newInserted);
        QFETCH(int, inserted);
        QFETCH(int, updated);
        db().exec(s("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"联系手机\",\"卡内金额\") VALUES ('000100001','K1','张三','111',50)"));
        const ImportOutcome o = run({{s("姓名"), s("联系手机")}, {s("张三"), s("222")}, {s("李四"), s("333")}},
                                    ImportRequest::Members(QStringLiteral("0001")), ImportMode(mode), {s("姓名")});
        QVERIFY2(o.rowError.isEmpty(), qPrintable(o.rowError));
        QCOMPARE(o.inserted, inserted);
        QCOMPARE(o.updated, updated);
        QCOMPARE(o.text, SpreadsheetImport::DoneText());
        // The existing row: its phone as the mode says; its number, card and
        // balance (not in the sheet) as they were.
        QCOMPARE(count(s("会员档案"), s("\"编号\"='000100001' AND \"卡号\"='K1' AND \"联系手机\"=?"), {oldPhone}), 1);
        QCOMPARE(count(s("会员档案"), s("\"姓名\"=?"), {s("李四")}), newInserted ? 1 : 0);
        // Mode 0 adds a second 张三 beside the stored one.
        QCOMPARE(count(s("会员档案"), s("\"姓名\"=?"), {s("张三")}), mode == 0 ? 2 : 1);
        // The total stays 50.00 in every mode: the new rows bring no balance, and no update
        // touches it.
        QCOMPARE(Money::fromVariant(db().scalar(s("SELECT SUM(\"卡内金额\") FROM \"会员档案\""))).toString(), s("50.00"));
        // New rows are numbered on from the table's numbers.
        if (newInserted)
            QCOMPARE(db().scalar(s("SELECT \"编号\" FROM \"会员档案\" WHERE \"姓名\"=?"), {s("李四")}).toString(),
                     mode == 0 ? s("000100003") : s("000100002"));
    }

    // An update leaves the balance, points, state and stock of a row as they
    // are (sales and card operations change them after a sheet was made); a
    // new row takes them from the sheet.
    void updateLeavesMoneyAndStock()
    {
        // Stored as 已挂失 with balance 50 and 7 points; the sheet offers 生效中, 900 and 90.
        db().exec(s("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"状态\",\"卡内金额\",\"积分\") "
                    "VALUES ('000100001','K1','张三','已挂失',50,7)"));
        const ImportOutcome m = run({{s("卡号"), s("姓名"), s("状态"), s("卡内金额"), s("积分")},
                                     {s("K1"), s("张三丰"), s("生效中"), s("900"), s("90")},
                                     {s("K2"), s("李四"), s("生效中"), s("30"), s("3")}},
                                    ImportRequest::Members(QStringLiteral("0001")), ImportMode::UpdateOrInsert, {s("卡号")});
        QVERIFY2(m.rowError.isEmpty(), qPrintable(m.rowError));
        QCOMPARE(m.updated, 1);
        QCOMPARE(m.inserted, 1);
        // Only the name follows the sheet; the state, balance and points keep their stored values.
        QCOMPARE(memberValue(s("K1"), s("姓名")).toString(), s("张三丰"));
        QCOMPARE(memberValue(s("K1"), s("状态")).toString(), s("已挂失"));
        QCOMPARE(Money::fromVariant(memberValue(s("K1"), s("卡内金额"))).toString(), s("50.00"));
        QCOMPARE(memberValue(s("K1"), s("积分")).toDouble(), 7.0);
        // The new card K2 takes its balance and points from the sheet.
        QCOMPARE(Money::fromVariant(memberValue(s("K2"), s("卡内金额"))).toString(), s("30.00"));
        QCOMPARE(memberValue(s("K2"), s("积分")).toDouble(), 3.0);

        db().exec(s("INSERT INTO \"商品档案\" (\"编号\",\"条形码\",\"名称\",\"零售价\",\"库存数量\",\"销售数量\") "
                    "VALUES ('00010000001','6901','可乐',3,40,10)"));
        const ImportOutcome g = run({{s("条形码"), s("名称"), s("零售价"), s("库存数量"), s("销售数量")},
                                     {s("6901"), s("可乐"), s("3.5"), s("100"), s("0")},
                                     {s("6902"), s("雪碧"), s("3"), s("24"), s("0")}},
                                    ImportRequest::Goods(QStringLiteral("0001")), ImportMode::UpdateOrInsert, {s("条形码")});
        QVERIFY2(g.rowError.isEmpty(), qPrintable(g.rowError));
        QCOMPARE(g.updated, 1);
        QCOMPARE(g.inserted, 1);
        // col is pasted into the SQL text, so only the fixed column names below are passed to it.
        const auto goods = [&](const char *bar, const char *col) {
            return db().scalar(s("SELECT \"%1\" FROM \"商品档案\" WHERE \"条形码\"=?").arg(s(col)), {s(bar)});
        };
        // The price follows the sheet (3.50), while the stock and sales quantities stay at 40 and
        // 10.
        QCOMPARE(Money::fromVariant(goods("6901", "零售价")).toString(), s("3.50"));
        QCOMPARE(goods("6901", "库存数量").toDouble(), 40.0);
        QCOMPARE(goods("6901", "销售数量").toDouble(), 10.0);
        QCOMPARE(goods("6902", "库存数量").toDouble(), 24.0);
    }

    // Mode 1 into an empty table is mode 0 (the sheet's own repeats go in).
    void insertNewIntoEmptyTable()
    {
        // Both rows have 甲 in the identity column; with nothing stored to match, both are
        // inserted.
        const ImportOutcome o = run({{s("卡号"), s("姓名")}, {s("A"), s("甲")}, {s("B"), s("甲")}},
                                    ImportRequest::Members(QStringLiteral("0001")), ImportMode::InsertNew, {s("姓名")});
        QCOMPARE(o.inserted, 2);
    }

    // Identity values that are NULL match NULL; a blank text matches an
    // empty text and NULL alike.
    void nullAndBlankKeys()
    {
        // M1 has a NULL card and a NULL time; M2 has an empty card and a set time.
        db().exec(s("INSERT INTO \"会员事件提醒\" (\"会员编号\",\"会员卡号\",\"会员姓名\",\"提醒时间\",\"提醒内容\") VALUES ('M1',NULL,'甲',NULL,'旧')"));
        db().exec(s("INSERT INTO \"会员事件提醒\" (\"会员编号\",\"会员卡号\",\"会员姓名\",\"提醒时间\",\"提醒内容\") VALUES ('M2','','乙',?,'旧')"),
                  {Database::sqlDateTime(QDateTime(QDate(2024, 1, 2), QTime(0, 0)))});
        // M1's empty card and time match its NULLs. M2's full-width blank card counts as blank and
        // matches the empty card, and its date matches the stored time.
        const ImportOutcome o = run({{s("会员编号"), s("会员卡号"), s("提醒时间"), s("提醒内容")},
                                     {s("M1"), s(""), s(""), s("新一")},
                                     {s("M2"), s("　"), s("2024-01-02"), s("新二")},
                                     {s("M2"), s(""), s(""), s("新三")}},
                                    ImportRequest::MemberEvents(), ImportMode::UpdateOrInsert,
                                    {s("会员编号"), s("会员卡号"), s("提醒时间")});
        QVERIFY2(o.rowError.isEmpty(), qPrintable(o.rowError));
        QCOMPARE(o.updated, 2);
        QCOMPARE(o.inserted, 1);   // M2 with no time matches neither row
        QCOMPARE(count(s("会员事件提醒"), s("\"会员编号\"='M1' AND \"提醒内容\"=?"), {s("新一")}), 1);
        QCOMPARE(count(s("会员事件提醒"), s("\"会员编号\"='M2' AND \"提醒内容\"=?"), {s("新二")}), 1);
        QCOMPARE(count(s("会员事件提醒"), s("\"会员编号\"='M2' AND \"提醒时间\" IS NULL AND \"提醒内容\"=?"), {s("新三")}), 1);
        // Two updates plus one insert leave three rows.
        QCOMPARE(count(s("会员事件提醒")), 3);
    }

    // Texts go in as they are, whatever they look like; a text in a number
    // column counts as 0 and a date that is none as no date.
    void hostileValues()
    {
        // Quotes, SQL-looking text, formula-like text, a leading @, backslashes and LIKE
        // wildcards, and a 100-character text.
        const QStringList texts = {s("O'Brien \"大\" 店"), s("'); DELETE FROM \"会员档案\"; --"), s("=HYPERLINK(\"x\")"),
                                   s("@SUM(A1)"), s("\\\\ % _ ;"), QString(100, QChar(0x4E2D))};
        Sheet lines{{s("卡号"), s("姓名"), s("积分"), s("到期日期"), s("备注")}};
        for (int i = 0; i < texts.size(); ++i)
            lines << QStringList{QStringLiteral("H%1").arg(i), texts[i], s("很多"), s("明天"), QString(20000, QLatin1Char('x'))};
        const ImportOutcome o = run(lines, ImportRequest::Members(QStringLiteral("0001")), ImportMode::InsertAll);
        QVERIFY2(o.rowError.isEmpty(), qPrintable(o.rowError));
        QCOMPARE(o.inserted, int(texts.size()));
        for (int i = 0; i < texts.size(); ++i) {
            const QString card = QStringLiteral("H%1").arg(i);
            QCOMPARE(memberValue(card, s("姓名")).toString(), texts[i]);
            QCOMPARE(memberValue(card, s("积分")).toDouble(), 0.0);
            QVERIFY(memberValue(card, s("到期日期")).isNull());
            // The note keeps all 20000 characters.
            QCOMPARE(memberValue(card, s("备注")).toString().size(), 20000);
        }
    }

    // A bad row stops the import with a message naming it; the rows before
    // it stay, the rows after it are not written. Both paths: rows written
    // in groups (mode 0) and row by row (mode 3).
    void badRowStopsAndEarlierRowsStay_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("badKind");   // 0 too long a text, 1 a card number taken
        QTest::newRow("mode 0, too long") << 0 << 0;
        QTest::newRow("mode 0, taken card") << 0 << 1;
        QTest::newRow("mode 3, too long") << 3 << 0;
        QTest::newRow("mode 3, taken card") << 3 << 1;
    }
    void badRowStopsAndEarlierRowsStay()
    {
        QFETCH(int, mode);
        QFETCH(int, badKind);
        db().exec(s("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\") VALUES ('X','TAKEN','原有')"));
        Sheet lines{{s("卡号"), s("姓名")}};
        // 700 data rows, each with a distinct card and name.
        for (int i = 0; i < 700; ++i) lines << QStringList{QStringLiteral("C%1").arg(i), QStringLiteral("会员%1").arg(i)};
        // Sheet row 603 (the 602nd data row), in the second group of rows.
        if (badKind == 0) lines[602][1] = QString(300, QChar(0x540D));
        else lines[602][0] = s("TAKEN");
        // Since the names are all distinct, every row before the bad one is new, whichever mode
        // runs.
        const ImportOutcome o = run(lines, ImportRequest::Members(QStringLiteral("0001")), ImportMode(mode), {s("姓名")});
        QVERIFY(o.rowError.contains(s("第 603 行")));
        // Data rows 1 to 601 (C0 to C600) are written; together with the TAKEN row, the table
        // holds 602.
        QCOMPARE(o.inserted, 601);
        // The outcome text is still the done text; the failure shows only in rowError.
        QCOMPARE(o.text, SpreadsheetImport::DoneText());
        QCOMPARE(count(s("会员档案")), 602);
        QCOMPARE(count(s("会员档案"), s("\"卡号\"='C600'")), 1);
        QCOMPARE(count(s("会员档案"), s("\"卡号\"='C602'")), 0);
        // The numbers of the rows kept run on without a gap.
        QCOMPARE(count(s("会员档案"), s("\"编号\"='000100601'")), 1);
        // For a text that is too long, the message also names the column.
        if (badKind == 0) QVERIFY(o.rowError.contains(s("姓名")));
    }

    void sheetRefusals_data()
    {
        QTest::addColumn<QVector<QStringList>>("lines");
        QTest::addColumn<QStringList>("numbered");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("identity");
        QTest::addColumn<QString>("text");
        // A header with no data rows.
        QTest::newRow("empty") << QVector<QStringList>{{s("卡号")}} << QStringList() << 0 << QStringList()
                               << s("该 EXCEL - Sheet 是空表,不能导入");
        // A sheet that has none of the required key columns.
        QTest::newRow("no key column") << QVector<QStringList>{{s("性别")}, {s("男")}} << QStringList() << 0 << QStringList()
                                       << s("EXCEL表中缺少该数据表 [ 会员档案 ] 所必须有的关键项目字段 [ 编号,卡号,姓名 ]");
        // Numbering is asked for on a column the table does not have.
        QTest::newRow("numbered column missing") << QVector<QStringList>{{s("卡号")}, {s("A")}} << QStringList{s("号码")} << 0
                                                 << QStringList() << s("该数据自动编号字段 [ 号码 ] 并不存在于数据表 [ 会员档案 ]之中");
        // Mode 2 with no identity columns given.
        QTest::newRow("no identity") << QVector<QStringList>{{s("卡号")}, {s("A")}} << QStringList() << 2 << QStringList()
                                     << s("您没有选择任何标识项目字段,请先选择您要作为识别的项目字段");
        // Mode 3 with an identity column that the sheet lacks.
        QTest::newRow("identity not in sheet") << QVector<QStringList>{{s("卡号")}, {s("A")}} << QStringList() << 3
                                               << QStringList{s("姓名")} << s("您所选择的标识项目字段都不存在于EXCEL表之中,没法作区分识别");
        // Rows holding only a full-width space, an ASCII space or empty cells import nothing and
        // yield the failed text.
        QTest::newRow("only blank rows") << QVector<QStringList>{{s("卡号"), s("姓名")}, {s("　"), s(" ")}, {s(""), s("")}}
                                         << QStringList() << 0 << QStringList() << SpreadsheetImport::FailedText();
    }
    void sheetRefusals()
    {
        QFETCH(QVector<QStringList>, lines);
        QFETCH(QStringList, numbered);
        QFETCH(int, mode);
        QFETCH(QStringList, identity);
        QFETCH(QString, text);
        // One stored row; the final count proves that each refusal wrote nothing.
        db().exec(s("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\") VALUES ('X','B','乙')"));
        const ImportOutcome o = run(lines, ImportRequest::Members(QStringLiteral("0001")), ImportMode(mode), identity, numbered);
        QCOMPARE(o.text, text);
        QCOMPARE(count(s("会员档案")), 1);
    }

    // Rows without a value in any required key column the sheet has are
    // skipped; with no required keys every row that holds a value goes in.
    void requiredKeys()
    {
        // The first row has no 会员编号, which is a required key here, and is skipped, so one row is
        // inserted.
        ImportOutcome o = run({{s("会员编号"), s("提醒内容")}, {s(""), s("无主")}, {s("M1"), s("有主")}},
                              ImportRequest::MemberEvents(), ImportMode::InsertAll);
        QCOMPARE(o.inserted, 1);
        ImportRequest none = ImportRequest::MemberEvents();
        none.requiredKeys.clear();
        // With requiredKeys cleared, the 无主 row goes in and the all-empty row does not; 1 + 1
        // gives 2 rows in total.
        o = run({{s("提醒内容")}, {s("无主")}, {s("")}}, none, ImportMode::InsertAll);
        QCOMPARE(o.inserted, 1);
        QCOMPARE(count(s("会员事件提醒")), 2);
    }

    // Columns: matched without regard to case and blanks; "ID", excluded
    // columns and columns past the hundredth are never written.
    void columnPairing()
    {
        // " id " and " 名称 " match ID and 名称 after trimming and case folding; the sheet's 999 is
        // never written to ID.
        QStringList header{s(" id "), s(" 名称 "), s("条形码"), s("编号")};
        QStringList values{s("999"), s("可乐"), s("690001"), s("S-1")};
        for (int i = header.size(); i < 120; ++i) {
            header << QStringLiteral("多余%1").arg(i);
            values << s("x");
        }
        // Index 110 is past the hundredth column, so its 9.9 is dropped and the price stays at 0.
        header[110] = s("零售价");
        values[110] = s("9.9");
        const ImportOutcome o = run({header, values}, ImportRequest::Goods(QStringLiteral("0001")), ImportMode::InsertAll,
                                    {}, QStringList());   // numbering switched off: the sheet's own number
        QCOMPARE(o.inserted, 1);
        QCOMPARE(count(s("商品档案"), s("\"编号\"='S-1' AND \"名称\"=? AND \"条形码\"='690001' AND \"ID\"<>999"), {s("可乐")}), 1);
        QCOMPARE(Money::fromVariant(db().scalar(s("SELECT \"零售价\" FROM \"商品档案\""))).fen(), 0);
    }

    // Each file format through the reader into the table.
    void fileFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("xlsx") << s("xlsx");
        QTest::newRow("xls") << s("xls");
        QTest::newRow("csv") << s("csv");
    }
    void fileFormats()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString path = dir.filePath(s("goods.") + format);
        std::unique_ptr<ExportWriter> w;
        if (format == QLatin1String("xlsx")) w = std::make_unique<XlsxWriter>();
        else if (format == QLatin1String("xls")) w = std::make_unique<XlsWriter>();
        else w = std::make_unique<CsvWriter>();
        w->begin(path, s("商品信息"), {s("条形码"), s("名称"), s("零售价"), s("库存数量"), s("登记日期"), s("是否注销")});
        const auto cell = [](ExportCell::Kind k, double n, const QString &t = {}) {
            ExportCell c;
            c.kind = k;
            c.number = n;
            c.text = t;
            return c;
        };
        // 00690 must keep its leading zeros and =1+2 must stay text; the date cell 45356 must read
        // back as 2024-03-05 in every format.
        w->addRow({cell(ExportCell::Text, 0, s("00690")), cell(ExportCell::Text, 0, s("=1+2")), cell(ExportCell::Money, 3.5),
                   cell(ExportCell::Number, 12.25), cell(ExportCell::Date, 45356), cell(ExportCell::Text, 0, s("是"))});
        w->finish();
        SheetReader r;
        r.open(path);
        SpreadsheetImport imp(db(), m_z);
        // Reads the first sheet up to the import's column limit; with no identity and numbering on
        // 编号, the single row gets 00010000001.
        const ImportOutcome o = imp.ImportSheet(r.rows(0, SpreadsheetImport::kMaxColumns), ImportRequest::Goods(s("0001")), {},
                                                {s("编号")}, ImportMode::InsertAll);
        QCOMPARE(o.inserted, 1);
        const RowSet rows = db().fetch(s("SELECT * FROM \"商品档案\""));
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.value(0, s("编号")).toString(), s("00010000001"));
        QCOMPARE(rows.value(0, s("条形码")).toString(), s("00690"));
        QCOMPARE(rows.value(0, s("名称")).toString(), s("=1+2"));
        QCOMPARE(Money::fromVariant(rows.value(0, s("零售价"))).toString(), s("3.50"));
        QCOMPARE(rows.value(0, s("库存数量")).toDouble(), 12.25);
        QCOMPARE(Database::toDateTime(rows.value(0, s("登记日期"))).date(), QDate(2024, 3, 5));
        QVERIFY(Database::toBool(rows.value(0, s("是否注销"))));
    }

    // 100,000 members from a comma-separated file: read and imported in
    // one transaction with their numbers counted in memory. The times are
    // printed (speed goals are the benchmark's, not this test's).
    void largeSheet()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(s("members.csv"));
        CsvWriter w;
        w.begin(path, s("会员"), {s("卡号"), s("姓名"), s("性别"), s("联系手机"), s("卡内金额"), s("积分"), s("登记日期")});
        constexpr int kRows = 100000;
        for (int i = 0; i < kRows; ++i) {
            ExportCell card, name, sex, phone, money, points, date;
            card.kind = name.kind = sex.kind = phone.kind = ExportCell::Text;
            // Cards run from C0000000 to C0099999, padded to seven digits.
            card.text = QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0'));
            name.text = QStringLiteral("会员%1").arg(i);
            sex.text = i % 2 ? s("男") : s("女");
            phone.text = QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
            money.kind = ExportCell::Money;
            // Balances run 0.0 to 99.9 in steps of 0.1 in each block of 1000 rows; each block sums
            // to 49950, and 100 blocks give 4995000.00.
            money.number = (i % 1000) / 10.0;
            points.kind = ExportCell::Number;
            points.number = i % 500;
            date.kind = ExportCell::Date;
            date.number = 45000 + i % 300;
            w.addRow({card, name, sex, phone, money, points, date});
        }
        w.finish();
        QElapsedTimer t;
        t.start();
        SheetReader r;
        r.open(path);
        const QVector<SheetRow> rows = r.rows(0, SpreadsheetImport::kMaxColumns);
        // restart returns the time elapsed so far and starts the timer again for the import.
        const qint64 readMs = t.restart();
        SpreadsheetImport imp(db(), m_z);
        const ImportOutcome o = imp.ImportSheet(rows, ImportRequest::Members(s("0001")), {}, {s("编号")}, ImportMode::InsertAll);
        const qint64 importMs = t.elapsed();
        qInfo("100000 members on %s: read %lld ms, imported %lld ms", qPrintable(TestEngineName()), readMs, importMs);
        QCOMPARE(o.inserted, kRows);
        QCOMPARE(count(s("会员档案")), kRows);
        // Numbered from 000100001, the 100000th row carries 000100000 + 100000 = 000200000, with
        // card C0099999.
        QCOMPARE(count(s("会员档案"), s("\"编号\"='000200000' AND \"卡号\"='C0099999'")), 1);
        QCOMPARE(Money::fromVariant(db().scalar(s("SELECT SUM(\"卡内金额\") FROM \"会员档案\""))).toString(), s("4995000.00"));

        // Mode 3 over the same rows updates each of them.
        t.restart();
        // Matched on 卡号 over the same rows, every row finds its stored copy, so all 100000 are
        // updates and none is new.
        const ImportOutcome again = imp.ImportSheet(rows, ImportRequest::Members(s("0001")), {s("卡号")}, {s("编号")},
                                                    ImportMode::UpdateOrInsert);
        qInfo("100000 members updated on %s: %lld ms", qPrintable(TestEngineName()), t.elapsed());
        QCOMPARE(again.updated, kRows);
        QCOMPARE(count(s("会员档案")), kRows);
    }
};

// No widgets here, so a core application is enough.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
