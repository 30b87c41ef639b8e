// The chain exchange between two shops, each with its own database: the
// dated workbook (read back by our reader and by openpyxl), the import of
// the other shop's workbook (sales appear, nothing doubled the second time,
// the receiving shop's stock kept), hostile cell values, refused rows, the
// mail password sealed with the workstation's key, and the mail of the
// workbook to a local mail server.
#include "db/Database.h"
#include "db/Money.h"
#include "db/SettingsDb.h"
#include "exchange/SmtpSink.h"
#include "maintenance/ChainExchange.h"
#include "maintenance/ChainShops.h"
#include "maintenance/ExchangeMail.h"
#include "maintenance/ExchangeSheets.h"
#include "maintenance/MailSecret.h"
#include "spreadsheets/XlsxWriter.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"
#include "support/TestHome.h"
#include "framework/TZelvorin.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace exchange;

namespace {

// Quotes a table or column name in the database's own way; every name used here is a Chinese
// identifier.
QString q(const QString &n) { return Dialect::quoteIdent(n); }

// Builds an INSERT with one ? per value, so the values travel as bound parameters. Columns and
// parameters come from the same pass over the map, so their order matches.
void insertRow(Database &db, const QString &table, const QVariantMap &values)
{
    QStringList cols, marks;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << q(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(table), cols.join(','), marks.join(',')), params);
}

// Parses "yyyy-MM-dd hh:mm:ss"; a string in any other form gives an invalid QDateTime.
QDateTime at(const char *s) { return QDateTime::fromString(QString::fromLatin1(s), QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// Adds one receipt and one line for it with the same number and time. The quantity 2.5, the
// two-line remark and the goods number with leading zeros let the import tests check that
// fractions, newlines and zeros survive.
void addSale(Database &db, const QString &no, const QDateTime &when, const QString &shop, const QString &amount)
{
    insertRow(db, QStringLiteral("销售单"),
              {{QStringLiteral("单号"), no}, {QStringLiteral("开单时间"), when}, {QStringLiteral("店号"), shop},
               {QStringLiteral("操作员"), QStringLiteral("收银员")}, {QStringLiteral("付款方式"), QStringLiteral("现金")},
               {QStringLiteral("数量"), 2.5}, {QStringLiteral("总金额"), QVariant::fromValue(Money::fromString(amount))},
               {QStringLiteral("备注"), QStringLiteral("第一行\n第二行")}});
    insertRow(db, QStringLiteral("销售单信息"),
              {{QStringLiteral("销售单号"), no}, {QStringLiteral("销售时间"), when},
               {QStringLiteral("商品编号"), QStringLiteral("0000123")}, {QStringLiteral("商品名称"), QStringLiteral("可乐")},
               {QStringLiteral("单价"), QVariant::fromValue(Money::fromString(QStringLiteral("3.10")))},
               {QStringLiteral("数量"), 2.5}, {QStringLiteral("合计金额"), QVariant::fromValue(Money::fromString(amount))},
               {QStringLiteral("是否赠送"), true}});
}

// Returns the first column of every row, as text.
QStringList column(Database &db, const QString &sql, const QVariantList &params = {})
{
    QStringList r;
    for (const auto &row : db.fetch(sql, params).rows) r << row[0].toString();
    return r;
}

const ExchangeSheet *sheet(const QVector<ExchangeSheet> &book, const QString &name)
{
    for (const ExchangeSheet &s : book)
        if (s.name == name) return &s;
    return nullptr;
}

// Looks the name up in the first row, the header, and returns -1 when it is absent; the sheet must
// have at least one row.
int columnIndex(const ExchangeSheet &s, const QString &name)
{
    for (int i = 0; i < s.rows.first().size(); ++i)
        if (s.rows.first()[i].text == name) return i;
    return -1;
}

// Null when the import gave no outcome for that sheet; the tests dereference it only for sheets
// they know were written.
const SheetOutcome *outcome(const QVector<SheetOutcome> &o, const QString &sheetName)
{
    for (const SheetOutcome &s : o)
        if (s.sheet == sheetName) return &s;
    return nullptr;
}

// Every exchanged table in Tables() order; exporting them all gives one sheet per table in that
// same order, as importAnotherShopsDay checks.
QStringList allTables()
{
    QStringList r;
    for (const ExchangeTable &t : Tables()) r << t.table;
    return r;
}

// A workbook of one sheet written by the spreadsheet writer itself.
void writeSheet(const QString &path, const QString &sheetName, const QStringList &header,
                const QVector<QVector<ExportCell>> &rows)
{
    // begin sets the header row, addRow appends data rows below it, and finish writes the file;
    // the sheet name decides which table the import uses.
    XlsxWriter w;
    w.begin(path, sheetName, header);
    for (const auto &r : rows) w.addRow(r);
    w.finish();
}

ExportCell textCell(const QString &t)
{
    ExportCell c;
    c.kind = ExportCell::Text;
    c.text = t;
    return c;
}

ExportCell numberCell(double d)
{
    ExportCell c;
    c.kind = ExportCell::Number;
    c.number = d;
    return c;
}

} // namespace

class TestChainExchange : public QObject {
    Q_OBJECT

private slots:
    // TableForSheet ignores a trailing $, surrounding single quotes and trailing digits. A longer
    // name such as "销售单信息" is not taken for its prefix "销售单", and an unknown name gives no table.
    void sheetBelongsToTable_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("table");
        QTest::newRow("receipt lines with $") << "销售单信息$" << "销售单信息";
        QTest::newRow("receipts") << "销售单" << "销售单";
        QTest::newRow("receipts numbered") << "销售单1" << "销售单";
        QTest::newRow("return lines") << "退货单信息" << "退货单信息";
        QTest::newRow("returns quoted") << "'退货单$'" << "退货单";
        QTest::newRow("goods") << "商品档案" << "商品档案";
        QTest::newRow("member cancellations") << "会员注销信息" << "会员注销信息";
        QTest::newRow("other") << "Sheet1" << "";
    }
    void sheetBelongsToTable()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, table);
        const int i = TableForSheet(sheet);
        // -1 means no table and is compared as an empty name.
        QCOMPARE(i < 0 ? QString() : Tables()[i].table, table);
    }

    void fileNameByDate()
    {
        // The date becomes yyyyMMdd followed by "数据.xlsx"; a trailing slash on the folder does not
        // double the separator.
        QCOMPARE(FileName(QStringLiteral("/tmp/x"), QDate(2024, 5, 1)), QStringLiteral("/tmp/x/20240501数据.xlsx"));
        QCOMPARE(FileName(QStringLiteral("/tmp/x/"), QDate(2024, 5, 1)), QStringLiteral("/tmp/x/20240501数据.xlsx"));
    }

    // Only the receipts of the days asked for, both ends included; the
    // cancellation restored inside the period goes too.
    void exportSelectsDays()
    {
        TestDb db;
        // Receipts one second either side of each end of May; only NO.first and NO.last fall
        // within 2024-05-01 00:00:00 to 2024-05-31 23:59:59.
        addSale(db.db(), QStringLiteral("NO.before"), at("2024-04-30 23:59:59"), QStringLiteral("0002"), QStringLiteral("1.00"));
        addSale(db.db(), QStringLiteral("NO.first"), at("2024-05-01 00:00:00"), QStringLiteral("0002"), QStringLiteral("2.00"));
        addSale(db.db(), QStringLiteral("NO.last"), at("2024-05-31 23:59:59"), QStringLiteral("0002"), QStringLiteral("3.00"));
        addSale(db.db(), QStringLiteral("NO.after"), at("2024-06-01 00:00:00"), QStringLiteral("0002"), QStringLiteral("4.00"));
        // M1 was cancelled in April but restored on May 10, inside the period; M2 was cancelled in
        // April and never restored, so it stays out.
        insertRow(db.db(), QStringLiteral("会员注销信息"),
                  {{QStringLiteral("会员编号"), QStringLiteral("M1")}, {QStringLiteral("注销日期"), at("2024-04-01 10:00:00")},
                   {QStringLiteral("恢复日期"), at("2024-05-10 10:00:00")}, {QStringLiteral("是否恢复"), true}});
        insertRow(db.db(), QStringLiteral("会员注销信息"),
                  {{QStringLiteral("会员编号"), QStringLiteral("M2")}, {QStringLiteral("注销日期"), at("2024-04-01 10:00:00")}});
        QTemporaryDir dir;
        MessageCapture messages;
        // The first two dates bound the period; the last one names the file.
        const QString path = ExportWorkbook(db.db(), dir.path(), QDate(2024, 5, 1), QDate(2024, 5, 31),
                                            {QStringLiteral("销售单"), QStringLiteral("会员注销信息")}, QDate(2024, 5, 1));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("20240501数据.xlsx"));
        QVERIFY(messages.entries.isEmpty());
        const QVector<ExchangeSheet> book = ReadWorkbook(path);
        // One sheet for each table asked for, in the order asked.
        QCOMPARE(book.size(), 2);
        QCOMPARE(book[0].name, QStringLiteral("销售单"));
        QCOMPARE(book[1].name, QStringLiteral("会员注销信息"));
        const ExchangeSheet &s = book[0];
        QCOMPARE(columnIndex(s, QStringLiteral("ID")), -1);   // the key stays home
        const int no = columnIndex(s, QStringLiteral("单号"));
        QVERIFY(no >= 0);
        // Three rows: the header and the two May receipts.
        QCOMPARE(s.rows.size(), 3);
        QCOMPARE(s.rows[1][no].text, QStringLiteral("NO.first"));
        QCOMPARE(s.rows[2][no].text, QStringLiteral("NO.last"));
        const int member = columnIndex(book[1], QStringLiteral("会员编号"));
        // The header and M1 only.
        QCOMPARE(book[1].rows.size(), 2);
        QCOMPARE(book[1].rows[1][member].text, QStringLiteral("M1"));

        // Another program reads the same workbook.
        QProcess py;
        // The script prints the sheet names joined by '|', max_row (3, header included) and cell
        // A2. A2 holding the receipt number shows that 单号 is the first exported column.
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n"
                                 "print('|'.join(wb.sheetnames))\nws = wb['销售单']\n"
                                 "print(ws.max_row)\nprint(ws['A2'].value)\n"),
                  path});
        QVERIFY(py.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("销售单|会员注销信息"));
        QCOMPARE(lines.value(1), QStringLiteral("3"));
        QCOMPARE(lines.value(2), QStringLiteral("NO.first"));
        // A first export leaves no backup.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));

        // A second export of the same day keeps the first as ".bak".
        ExportWorkbook(db.db(), dir.path(), QDate(2024, 5, 1), QDate(2024, 5, 31), {QStringLiteral("销售单")}, QDate(2024, 5, 1));
        // The second export replaces the file and keeps the old one as .bak; its single sheet
        // shows the file holds the new export.
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".bak")));
        QCOMPARE(WorkbookSheetNames(path), QStringList{QStringLiteral("销售单")});
        // Exactly the workbook and its .bak, hidden files included, so any temporary work file
        // would be counted as a third.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no work file left
    }

    // Shop 0002 sends a day's records; shop 0001 takes them in, sees the
    // sales, keeps its own stock, and a second import doubles nothing.
    void importAnotherShopsDay()
    {
        TestDb shopA, shopB;
        // Both shops know goods 0000123, with different stock: 40 at shop 0001 and 7 at shop 0002.
        for (Database *d : {&shopA.db(), &shopB.db()})
            insertRow(*d, QStringLiteral("商品档案"),
                      {{QStringLiteral("编号"), QStringLiteral("0000123")}, {QStringLiteral("名称"), QStringLiteral("可乐")},
                       {QStringLiteral("拼音简码"), QStringLiteral("kl")},
                       {QStringLiteral("零售价"), QVariant::fromValue(Money::fromString(QStringLiteral("3.00")))},
                       {QStringLiteral("库存数量"), d == &shopA.db() ? 40 : 7},
                       {QStringLiteral("登记日期"), at("2024-05-01 08:00:00")}});
        // Shop 0002 then raises the price to 3.10; the import must carry this change across.
        shopB.db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"零售价\"=? WHERE \"编号\"=?"), {QStringLiteral("3.10"), QStringLiteral("0000123")});
        // 0000777 exists only at shop 0002, with stock 9 and no discount.
        insertRow(shopB.db(), QStringLiteral("商品档案"),
                  {{QStringLiteral("编号"), QStringLiteral("0000777")}, {QStringLiteral("名称"), QStringLiteral("雪碧")},
                   {QStringLiteral("拼音简码"), QStringLiteral("xb")}, {QStringLiteral("库存数量"), 9},
                   {QStringLiteral("是否参与打折"), false}, {QStringLiteral("登记日期"), at("2024-05-01 09:00:00")}});
        // The password column holds a value that the import must not copy; this is checked for
        // 0002M2 below.
        insertRow(shopB.db(), QStringLiteral("会员档案"),
                  {{QStringLiteral("编号"), QStringLiteral("0002M1")}, {QStringLiteral("姓名"), QStringLiteral("王五")},
                   {QStringLiteral("卡号"), QStringLiteral("0099")}, {QStringLiteral("密码"), QStringLiteral("secret-hash")},
                   {QStringLiteral("登记日期"), at("2024-05-01 10:00:00")}});   // no shop number: NULL
        // 0002M2 exists only at shop 0002, with a balance of 30.00.
        insertRow(shopB.db(), QStringLiteral("会员档案"),
                  {{QStringLiteral("编号"), QStringLiteral("0002M2")}, {QStringLiteral("姓名"), QStringLiteral("赵六")},
                   {QStringLiteral("店号"), QStringLiteral("0002")}, {QStringLiteral("密码"), QStringLiteral("secret-hash")},
                   {QStringLiteral("卡内金额"), QVariant::fromValue(Money::fromString(QStringLiteral("30.00")))},
                   {QStringLiteral("登记日期"), at("2024-05-01 10:30:00")}});
        // Shop 0001 has the member already (an earlier exchange), with its own balance.
        insertRow(shopA.db(), QStringLiteral("会员档案"),
                  {{QStringLiteral("编号"), QStringLiteral("0002M1")}, {QStringLiteral("姓名"), QStringLiteral("王五")},
                   {QStringLiteral("卡内金额"), QVariant::fromValue(Money::fromString(QStringLiteral("50.00")))},
                   {QStringLiteral("积分"), 80}, {QStringLiteral("登记日期"), at("2024-05-01 10:00:00")}});
        // Shop 0002's balance and points for 0002M1 differ from shop 0001's, and it adds a phone
        // number; only the phone may arrive.
        shopB.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=?,\"积分\"=?,\"联系电话\"=? WHERE \"编号\"=?"),
                        {QStringLiteral("20.00"), 5, QStringLiteral("13900000000"), QStringLiteral("0002M1")});
        // Two sales of 7.75 and 0.10, which sum to 7.85.
        addSale(shopB.db(), QStringLiteral("NO.0001001240501101500"), at("2024-05-01 10:15:00"), QStringLiteral("0002"), QStringLiteral("7.75"));
        addSale(shopB.db(), QStringLiteral("NO.0001001240501111500"), at("2024-05-01 11:15:00"), QStringLiteral("0002"), QStringLiteral("0.10"));
        QTemporaryDir dir;
        MessageCapture messages;
        const QString path = ExportWorkbook(shopB.db(), dir.path(), QDate(2024, 5, 1), QDate(2024, 5, 1), allTables(), QDate(2024, 5, 1));
        QCOMPARE(WorkbookSheetNames(path), allTables());

        // Counts shop 0002's receipts and sums their totals rounded to two places in SQL, so 7.75
        // + 0.10 compares as exactly 7.85.
        const QString saleSums = QStringLiteral("SELECT COUNT(*), %1 FROM \"销售单\" WHERE \"店号\"=?")
                                     .arg(Money::SqlRounded(QStringLiteral("SUM(\"总金额\")"), 2));
        const QVector<SheetOutcome> first = ImportWorkbook(shopA.db(), path);
        // If the receipts sheet refused rows, the outcome of every sheet is printed.
        QVERIFY2(outcome(first, QStringLiteral("销售单"))->refused.isEmpty(), qPrintable(OutcomeText(first)));
        QCOMPARE(outcome(first, QStringLiteral("销售单"))->inserted, 2);
        QCOMPARE(outcome(first, QStringLiteral("销售单信息"))->inserted, 2);
        // 0000123 was already there and is updated; 0000777 is inserted.
        QCOMPARE(outcome(first, QStringLiteral("商品档案"))->updated, 1);
        QCOMPARE(outcome(first, QStringLiteral("商品档案"))->inserted, 1);
        QCOMPARE(outcome(first, QStringLiteral("会员档案"))->updated, 1);   // NULL shop number matched as NULL
        // 0002M2 is new to shop 0001.
        QCOMPARE(outcome(first, QStringLiteral("会员档案"))->inserted, 1);
        RowSet sums = shopA.db().fetch(saleSums, {QStringLiteral("0002")});
        QCOMPARE(sums.rows[0][0].toInt(), 2);
        QCOMPARE(Money::fromVariant(sums.rows[0][1]).toString(), QStringLiteral("7.85"));
        // The values as shop 0002 keeps them.
        const RowSet sale = shopA.db().fetch(QStringLiteral("SELECT \"开单时间\",\"数量\",\"备注\",\"操作员\" FROM \"销售单\" WHERE \"单号\"=?"),
                                             {QStringLiteral("NO.0001001240501101500")});
        // The time, the fractional quantity and the two-line remark arrive unchanged.
        QCOMPARE(Database::toDateTime(sale.rows[0][0]), at("2024-05-01 10:15:00"));
        QCOMPARE(sale.rows[0][1].toDouble(), 2.5);
        QCOMPARE(sale.rows[0][2].toString(), QStringLiteral("第一行\n第二行"));
        const RowSet line = shopA.db().fetch(QStringLiteral("SELECT \"商品编号\",\"单价\",\"是否赠送\" FROM \"销售单信息\" WHERE \"销售单号\"=?"),
                                             {QStringLiteral("NO.0001001240501101500")});
        QCOMPARE(line.rows[0][0].toString(), QStringLiteral("0000123"));   // leading zeros kept
        QCOMPARE(Money::fromVariant(line.rows[0][1]).toString(), QStringLiteral("3.10"));
        QVERIFY(Database::toBool(line.rows[0][2]));
        // The goods: the price follows shop 0002, the stock stays shop 0001's.
        const RowSet goods = shopA.db().fetch(QStringLiteral("SELECT \"零售价\",\"库存数量\" FROM \"商品档案\" WHERE \"编号\"=?"),
                                              {QStringLiteral("0000123")});
        QCOMPARE(Money::fromVariant(goods.rows[0][0]).toString(), QStringLiteral("3.10"));
        QCOMPARE(goods.rows[0][1].toDouble(), 40.0);
        const RowSet added = shopA.db().fetch(QStringLiteral("SELECT \"库存数量\",\"是否参与打折\" FROM \"商品档案\" WHERE \"编号\"=?"),
                                              {QStringLiteral("0000777")});
        // A goods row new to shop 0001 starts with stock 0 rather than shop 0002's 9, and keeps
        // its discount flag false.
        QCOMPARE(added.rows[0][0].toDouble(), 0.0);
        QVERIFY(!Database::toBool(added.rows[0][1]));
        // The member: the phone follows shop 0002, balance and points stay shop 0001's.
        const RowSet member = shopA.db().fetch(QStringLiteral("SELECT \"卡内金额\",\"积分\",\"联系电话\" FROM \"会员档案\" WHERE \"编号\"=?"),
                                               {QStringLiteral("0002M1")});
        QCOMPARE(Money::fromVariant(member.rows[0][0]).toString(), QStringLiteral("50.00"));
        QCOMPARE(member.rows[0][1].toDouble(), 80.0);
        QCOMPARE(member.rows[0][2].toString(), QStringLiteral("13900000000"));
        // A member new to shop 0001 comes with the card's balance, without the password.
        QCOMPARE(column(shopA.db(), QStringLiteral("SELECT COALESCE(\"密码\",'') FROM \"会员档案\" WHERE \"编号\"=?"), {QStringLiteral("0002M2")}),
                 QStringList{QString()});
        QCOMPARE(Money::fromVariant(shopA.db().scalar(QStringLiteral("SELECT \"卡内金额\" FROM \"会员档案\" WHERE \"编号\"=?"),
                                                      {QStringLiteral("0002M2")})).toString(),
                 QStringLiteral("30.00"));

        // The same workbook again: nothing doubled.
        const QVector<SheetOutcome> second = ImportWorkbook(shopA.db(), path);
        // Receipts and lines already present count as unchanged, not inserted.
        QCOMPARE(outcome(second, QStringLiteral("销售单"))->inserted, 0);
        QCOMPARE(outcome(second, QStringLiteral("销售单"))->unchanged, 2);
        QCOMPARE(outcome(second, QStringLiteral("销售单信息"))->unchanged, 2);
        QCOMPARE(outcome(second, QStringLiteral("会员档案"))->inserted, 0);
        // Both members are matched again and count as updated, although nothing in them changed.
        QCOMPARE(outcome(second, QStringLiteral("会员档案"))->updated, 2);
        sums = shopA.db().fetch(saleSums, {QStringLiteral("0002")});
        QCOMPARE(sums.rows[0][0].toInt(), 2);
        // Still only the two lines and the two goods, and member 0002M1 is still a single row.
        QCOMPARE(shopA.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\"")).toInt(), 2);
        QCOMPARE(shopA.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toInt(), 2);
        QCOMPARE(shopA.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\" WHERE \"编号\"=?"), {QStringLiteral("0002M1")}).toInt(), 1);
        QVERIFY(messages.entries.isEmpty());
    }

    // Cell values that try to be SQL, formulas, markup or escapes are
    // stored as the texts they are; names that are no columns are left out.
    void hostileCellValues()
    {
        TestDb db;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
        // Each string looks like something other than text: SQL, a spreadsheet formula, workbook
        // XML, the _xHHHH_ escape used in spreadsheet text, control characters, and a character
        // outside the basic plane with quotes and a backslash.
        const QStringList hostile = {
            QStringLiteral("x'); DROP TABLE \"销售单\"; --"),
            QStringLiteral("=cmd|' /C calc'!A0"),
            QStringLiteral("<c t=\"s\"><v>0</v></c>&amp;"),
            QStringLiteral("_x0041_ 与 _x005F_"),
            QStringLiteral("tab\tcr\rend"),
            QStringLiteral("😀 \"quoted\" \\ back"),
        };
        QVector<QVector<ExportCell>> rows;
        // Each row has key H0 to H5, the string both in the remark column and under the false
        // column name, and quantity 1.
        for (int i = 0; i < hostile.size(); ++i)
            rows << QVector<ExportCell>{textCell(QStringLiteral("H%1").arg(i)), textCell(hostile[i]), textCell(hostile[i]),
                                        numberCell(1)};
        // The sheet name starts with a table name and goes on with SQL; the import still takes it
        // for 销售单, as checked below. The third header is not a column name.
        writeSheet(path, QStringLiteral("销售单\"; DROP TABLE x; --"),
                   {QStringLiteral("单号"), QStringLiteral("备注"), QStringLiteral("操作员\"; DELETE FROM \"销售单\"; --"),
                    QStringLiteral("数量")},
                   rows);
        const QVector<SheetOutcome> o = ImportWorkbook(db.db(), path);
        QCOMPARE(o.size(), 1);
        QCOMPARE(o[0].table, QStringLiteral("销售单"));
        QVERIFY2(o[0].refused.isEmpty(), qPrintable(OutcomeText(o)));
        QCOMPARE(o[0].inserted, hostile.size());
        for (int i = 0; i < hostile.size(); ++i) {
            const QString expected = hostile[i];
            // The stored remark equals the cell text trimmed, which changes none of these strings,
            // so inner tabs, returns, quotes and escapes are kept as written.
            QCOMPARE(column(db.db(), QStringLiteral("SELECT \"备注\" FROM \"销售单\" WHERE \"单号\"=?"), {QStringLiteral("H%1").arg(i)}),
                     QStringList{expected.trimmed()});
        }
        // The column that is no column wrote nothing anywhere.
        QCOMPARE(db.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\" WHERE \"操作员\" IS NOT NULL")).toInt(), 0);
    }

    // A refused row (no number where a number belongs, a text too long for
    // its column, a receipt number taken by another receipt, a date that is
    // none) leaves the rows before and after it written.
    void sheetWithBadRows()
    {
        TestDb db;
        // A receipt numbered TAKEN already exists, with quantity 2.5.
        addSale(db.db(), QStringLiteral("TAKEN"), at("2024-05-01 08:00:00"), QStringLiteral("0001"), QStringLiteral("1.00"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.xlsx"));
        // Spreadsheet dates count days from 1899-12-30; the extra 0.5 is noon, so OK1 reads back
        // as 2024-05-01 12:00:00.
        const double may1 = double(QDate(1899, 12, 30).daysTo(QDate(2024, 5, 1))) + 0.5;
        // Sheet rows are numbered with the header as row 1: OK1 is row 2, the refused rows are 3
        // to 6, the blank row is 7 and OK2 is row 8.
        writeSheet(path, QStringLiteral("销售单"), {QStringLiteral("单号"), QStringLiteral("数量"), QStringLiteral("开单时间")},
                   {{textCell(QStringLiteral("OK1")), numberCell(1), numberCell(may1)},
                    {textCell(QStringLiteral("BAD-NUMBER")), textCell(QStringLiteral("abc")), numberCell(may1)},
                    {textCell(QString(51, QLatin1Char('L'))), numberCell(1), numberCell(may1)},
                    {textCell(QStringLiteral("TAKEN")), numberCell(9), numberCell(may1)},
                    {textCell(QStringLiteral("BAD-DATE")), numberCell(1), textCell(QStringLiteral("明天"))},
                    {textCell(QStringLiteral("　")), ExportCell(), ExportCell()},
                    {textCell(QStringLiteral("OK2")), textCell(QStringLiteral("1,250.5")), textCell(QStringLiteral("2024-05-02 13:14:15"))}});
        const QVector<SheetOutcome> o = ImportWorkbook(db.db(), path);
        QCOMPARE(o.size(), 1);
        QCOMPARE(o[0].inserted, 2);
        QCOMPARE(o[0].blank, 1);
        QCOMPARE(o[0].refused.size(), 4);
        QVERIFY(o[0].refused[0].startsWith(QStringLiteral("第3行：[数量]不是数字：abc")));
        QVERIFY(o[0].refused[1].startsWith(QStringLiteral("第4行：[单号]的内容超过50个字符")));
        // The taken number is refused; the wording after the row number is not checked.
        QVERIFY(o[0].refused[2].startsWith(QStringLiteral("第5行：")));
        QVERIFY(o[0].refused[3].startsWith(QStringLiteral("第6行：[开单时间]不是日期：明天")));
        // Ordered by ID: the row that was already there, then OK1 and OK2 in sheet order; no
        // refused row was written.
        QCOMPARE(column(db.db(), QStringLiteral("SELECT \"单号\" FROM \"销售单\" ORDER BY \"ID\"")),
                 (QStringList{QStringLiteral("TAKEN"), QStringLiteral("OK1"), QStringLiteral("OK2")}));
        const RowSet ok2 = db.db().fetch(QStringLiteral("SELECT \"数量\",\"开单时间\" FROM \"销售单\" WHERE \"单号\"=?"), {QStringLiteral("OK2")});
        QCOMPARE(ok2.rows[0][0].toDouble(), 1250.5);
        QCOMPARE(Database::toDateTime(ok2.rows[0][1]), at("2024-05-02 13:14:15"));
        QCOMPARE(Database::toDateTime(db.db().scalar(QStringLiteral("SELECT \"开单时间\" FROM \"销售单\" WHERE \"单号\"=?"), {QStringLiteral("OK1")})),
                 at("2024-05-01 12:00:00"));
        // The taken number still holds its own receipt.
        QCOMPARE(db.db().scalar(QStringLiteral("SELECT \"数量\" FROM \"销售单\" WHERE \"单号\"=?"), {QStringLiteral("TAKEN")}).toDouble(), 2.5);
    }

    // Two equal lines of one receipt are two lines: both arrive, and a
    // second import adds neither; a third line equal to them arrives.
    void equalLinesCounted()
    {
        TestDb db;
        QTemporaryDir dir;
        // The extra 0.25 is 06:00 on May 1.
        const double may1 = double(QDate(1899, 12, 30).daysTo(QDate(2024, 5, 1))) + 0.25;
        const QVector<ExportCell> line{textCell(QStringLiteral("NO.7")), numberCell(may1), textCell(QStringLiteral("0000123")), numberCell(1)};
        const QStringList header{QStringLiteral("销售单号"), QStringLiteral("销售时间"), QStringLiteral("商品编号"), QStringLiteral("数量")};
        const QString two = dir.filePath(QStringLiteral("two.xlsx")), three = dir.filePath(QStringLiteral("three.xlsx"));
        writeSheet(two, QStringLiteral("销售单信息"), header, {line, line});
        writeSheet(three, QStringLiteral("销售单信息"), header, {line, line, line});
        // Equal lines are matched by count. Two in the sheet and none stored adds two; the same
        // two again adds none; three against the two stored adds one, which makes three.
        QCOMPARE(ImportWorkbook(db.db(), two)[0].inserted, 2);
        const QVector<SheetOutcome> again = ImportWorkbook(db.db(), two);
        QCOMPARE(again[0].inserted, 0);
        QCOMPARE(again[0].unchanged, 2);
        QCOMPARE(ImportWorkbook(db.db(), three)[0].inserted, 1);
        QCOMPARE(db.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\" WHERE \"销售单号\"=?"), {QStringLiteral("NO.7")}).toInt(), 3);
    }

    void notAWorkbook()
    {
        TestDb db;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("20240501数据.xlsx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file begins with the bytes a zip file begins with, yet is not one.
        f.write("PK\x03\x04 not really a zip");
        f.close();
        // The import must throw ZvError with the unrecognised-file message; returning normally
        // fails the test.
        try {
            ImportWorkbook(db.db(), path);
            QFAIL("a damaged file was read");
        } catch (const ZvError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("您所打开的EXCEL文件有误,不能识别")));
        }
    }

    // The password is sealed with this workstation's key: the database
    // never holds it in the clear, and without the key it is not read.
    void mailPasswordSealed()
    {
        TestDb db;
        // TestHome gives this workstation a settings file; the sealing key is kept there.
        TestHome home(&db);
        const QString password = QStringLiteral("pässwörd-邮箱-123");
        Settings read = LoadSettings(db.db());
        Settings now = read;
        now.senderAddress = QStringLiteral("shop2@example.com");
        now.account = QStringLiteral("shop2");
        now.storedPassword = SealPassword(home.settingsPath(), password);
        // SaveSettings gets the settings both as read and as changed.
        SaveSettings(db.db(), read, now);
        const QString stored = db.db().scalar(QStringLiteral("SELECT \"邮箱登录密码\" FROM \"数据导入导出\"")).toString();
        QVERIFY(IsSealed(stored));
        QVERIFY(!stored.contains(password));
        QVERIFY(!stored.contains(QStringLiteral("pässwörd")));
        // The part after the first six characters is decoded as Base64, and even the decoded bytes
        // must not contain the password's UTF-8.
        QVERIFY(!QByteArray::fromBase64(stored.mid(6).toLatin1()).contains(password.toUtf8()));
        // Two seals of the same password differ (a fresh nonce each time).
        QVERIFY(SealPassword(home.settingsPath(), password) != stored);
        // The settings file holding the key is its owner's only.
        const QFile::Permissions p = QFile::permissions(home.settingsPath());
        // No read or write bit for group or others.
        QVERIFY(!(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));

        QString back, error;
        // On success OpenPassword returns the clear password through back and leaves error empty.
        QVERIFY(OpenPassword(home.settingsPath(), LoadSettings(db.db()).storedPassword, &back, &error));
        QCOMPARE(back, password);
        QVERIFY(error.isEmpty());

        // Another workstation's key does not open it.
        TestHome other(&db);
        SealPassword(other.settingsPath(), QStringLiteral("x"));   // makes that workstation's key
        // It fails, clears back, and says the key of this workstation cannot open it.
        QVERIFY(!OpenPassword(other.settingsPath(), stored, &back, &error));
        QVERIFY(back.isEmpty());
        QVERIFY2(error.contains(QStringLiteral("不能用本工作站的密钥解开")), qPrintable(error));
        // A workstation without a key says so.
        TestHome bare(&db);
        // bare never sealed anything, so it has no key.
        QVERIFY(!OpenPassword(bare.settingsPath(), stored, &back, &error));
        QVERIFY2(error.contains(QStringLiteral("没有邮箱登录密码的密钥")), qPrintable(error));
        // A changed value is refused, not read as something else.
        QString tampered = stored;
        const qsizetype middle = tampered.size() / 2;   // inside the box, away from the padding
        // The character is changed to 'A', or to 'B' if it already was 'A', so the value really
        // changes.
        tampered[middle] = tampered[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        // It must fail with an error rather than give back some other password.
        QVERIFY(!OpenPassword(home.settingsPath(), tampered, &back, &error));
        QVERIFY(!error.isEmpty());
    }

    // The workbook mailed to seven recipients through a local server: two
    // connections (five and two), one message each, the attachment intact;
    // an address that is none is reported, not sent.
    void mailToRecipients()
    {
        SmtpSink sink;
        // The sink must be running; the message names the Python package it needs.
        QVERIFY2(sink.ready(), "the local mail server did not start (python3-aiosmtpd)");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("20240501数据.xlsx"));
        {
            // The exported file outlives this database, whose scope ends at the closing brace.
            TestDb db;
            addSale(db.db(), QStringLiteral("NO.1"), at("2024-05-01 10:00:00"), QStringLiteral("0002"), QStringLiteral("1.00"));
            MessageCapture messages;
            QCOMPARE(ExportWorkbook(db.db(), dir.path(), QDate(2024, 5, 1), QDate(2024, 5, 1), allTables(), QDate(2024, 5, 1)), file);
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();

        // Blanks around the server text are accepted, and the port after ':' is parsed.
        MailServer server = ParseServer(QStringLiteral(" 127.0.0.1:%1 ").arg(sink.port()));
        QCOMPARE(server.port, sink.port());
        server.account = SmtpSink::user();
        server.password = SmtpSink::password();
        server.senderAddress = QStringLiteral("shop2@example.com");
        // Seven recipients; the third is not a mail address.
        const QStringList to = {QStringLiteral("a1@example.com"), QStringLiteral("a2@example.com"), QStringLiteral("no-address"),
                                QStringLiteral("a4@example.com"), QStringLiteral("a5@example.com"), QStringLiteral("a6@example.com"),
                                QStringLiteral("a7@example.com")};
        const QString subject = QStringLiteral("店号:0002　日期:2024-05-01 - 2024-05-01");
        int steps = 0, pauses = 0;
        // The callbacks count progress steps and pauses; here steps ends equal to the two
        // connections and pauses to the one gap between them.
        const MailOutcome o = SendWorkbook(server, to, subject, QStringLiteral("今天的数据,请查收。"), file, [&] { ++steps; }, [&] { ++pauses; });
        QVERIFY2(o.connected, qPrintable(o.connectError));
        QCOMPARE(o.lines.size(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(o.lines[i], (i == 2 ? QStringLiteral("发送失败　") : QStringLiteral("发送成功　")) + to[i]);
        QCOMPARE(o.connections, 2);
        QCOMPARE(steps, 2);
        QCOMPARE(pauses, 1);
        // Six messages, one for each valid address.
        const QList<QJsonObject> got = sink.messages(6);
        QCOMPARE(got.size(), 6);
        QSet<int> peers;
        for (int i = 0; i < got.size(); ++i) {
            const QJsonObject m = got[i];
            // peer is [host, port]; each connection has its own client port, so two distinct ports
            // mean two connections.
            peers.insert(m.value(QStringLiteral("peer")).toArray().at(1).toInt());
            QCOMPARE(m.value(QStringLiteral("rcpt")).toArray().size(), 1);
            QCOMPARE(m.value(QStringLiteral("subject")).toString(), subject);
            QCOMPARE(m.value(QStringLiteral("from")).toString(), QStringLiteral("shop2@example.com"));
            QVERIFY(m.value(QStringLiteral("sender")).toString().startsWith(SmtpSink::user()));
            QCOMPARE(m.value(QStringLiteral("body")).toString().trimmed(), QStringLiteral("今天的数据,请查收。"));
            QCOMPARE(m.value(QStringLiteral("attachments")).toArray().at(0).toString(), QStringLiteral("20240501数据.xlsx"));
            // The first attachment of message i + 1 must equal the workbook's bytes.
            QCOMPARE(sink.attachment(i + 1), bytes);
        }
        // The first message goes to the first recipient.
        QCOMPARE(got[0].value(QStringLiteral("rcpt")).toArray().at(0).toString(), QStringLiteral("a1@example.com"));
        QCOMPARE(peers.size(), 2);

        // A wrong password: the login fails and nothing more is tried.
        MailServer wrong = server;
        // Only the password differs from the working server.
        wrong.password = QStringLiteral("wrong");
        const MailOutcome w = SendWorkbook(wrong, to, subject, QString(), file);
        QVERIFY(!w.connected);
        QVERIFY(!w.connectError.isEmpty());
        QString error;
        bool connectFailed = true;
        // With the right login the test connection succeeds. With the wrong one it fails, but
        // connectFailed becomes false: the server was reached and only the login failed.
        QVERIFY(TestMailConnection(server, &error, &connectFailed));
        QVERIFY(!TestMailConnection(wrong, &error, &connectFailed));
        QVERIFY(!connectFailed);
        // A wait of 0 ms still finds six messages, so the failed attempts sent nothing.
        QCOMPARE(sink.messages(6, 0).size(), 6);
    }

    // A server that offers STARTTLS gets the mail over TLS, and only when
    // its certificate is trusted and names the server: an unknown
    // certificate stops the connection instead of falling back to plain text.
    void mailOverStartTls()
    {
        QTemporaryDir certs;
        const QString cert = certs.filePath(QStringLiteral("server.pem")), key = certs.filePath(QStringLiteral("server.key"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        // With certificate and key the sink requires STARTTLS.
        SmtpSink sink(cert, key);
        QVERIFY2(sink.ready(), "the local mail server did not start (python3-aiosmtpd)");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("20240501数据.xlsx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The bytes include a zero and 0xFF; sizeof − 1 drops only the literal's terminating zero
        // and keeps the inner one.
        static const char raw[] = "PK\x03\x04 bytes of the workbook \x00\xff";
        const QByteArray content(raw, sizeof raw - 1);   // with its zero and high bytes
        f.write(content);
        f.close();
        MailServer server = ParseServer(QStringLiteral("127.0.0.1:%1").arg(sink.port()));
        server.account = SmtpSink::user();
        server.password = SmtpSink::password();
        server.senderAddress = QStringLiteral("shop2@example.com");
        // A ten-second limit bounds the handshake that fails.
        server.timeoutSeconds = 10;

        // The certificate is not trusted: nothing is sent, in the clear or otherwise.
        MailOutcome o = SendWorkbook(server, {QStringLiteral("a@example.com")}, QStringLiteral("s"), QStringLiteral("b"), file);
        QVERIFY(!o.connected);
        QVERIFY(!o.connectError.isEmpty());
        QString error;
        bool connectFailed = false;
        // connectFailed is true: the failure happens while connecting, before any login.
        QVERIFY(!TestMailConnection(server, &error, &connectFailed));
        QVERIFY(connectFailed);
        // Waiting 500 ms for a first message finds none.
        QCOMPARE(sink.messages(1, 500).size(), 0);

        // Trusted: the mail goes over TLS.
        server.caFile = cert;
        // With the certificate given as the trusted authority, the same send succeeds.
        o = SendWorkbook(server, {QStringLiteral("a@example.com")}, QStringLiteral("s"), QStringLiteral("b"), file);
        QVERIFY2(o.connected, qPrintable(o.connectError));
        QCOMPARE(o.lines, QStringList{QStringLiteral("发送成功　a@example.com")});
        QCOMPARE(sink.messages(1).size(), 1);
        // The attachment arrives byte for byte, its zero and high byte included.
        QCOMPARE(sink.attachment(1), content);
    }

    void mailServerUnreachable()
    {
        // A port that nothing listens on at that moment, so the connection is refused.
        const int port = FreeLocalPort();
        MailServer s = ParseServer(QStringLiteral("127.0.0.1:%1").arg(port));
        s.senderAddress = QStringLiteral("a@example.com");
        s.timeoutSeconds = 5;
        QTemporaryDir dir;
        // The attachment path does not exist either; with no connection no recipient line is
        // produced.
        const MailOutcome o = SendWorkbook(s, {QStringLiteral("b@example.com")}, QStringLiteral("x"), QString(), dir.filePath(QStringLiteral("none")));
        QVERIFY(!o.connected);
        QVERIFY(o.lines.isEmpty());
        QString error;
        bool connectFailed = false;
        QVERIFY(!TestMailConnection(s, &error, &connectFailed));
        // Not reaching the server counts as a connect failure.
        QVERIFY(connectFailed);
    }

    // Shops are numbered from "0001", four digits.
    void shopNumbers()
    {
        TestDb db;
        // NextNumber reads through a TZelvorin bound to the test database.
        TZelvorin z;
        z.setConnection(&db.db());
        // With no shop stored the first number is 0001; after that shop is saved the next is 0002.
        QCOMPARE(chainshops::NextNumber(z), QStringLiteral("0001"));
        chainshops::Shop s;
        s.number = chainshops::NextNumber(z);
        s.name = QStringLiteral("一店");
        // Save returns an empty string on success and the message to show on refusal; its second
        // argument is the shop as read, empty for a shop not yet stored.
        QVERIFY(chainshops::Save(db.db(), {}, s).isEmpty());
        QCOMPARE(chainshops::NextNumber(z), QStringLiteral("0002"));
        chainshops::Shop dup;
        dup.number = QStringLiteral("0002");
        // The name with blanks around it still clashes with 一店, so names are compared trimmed.
        dup.name = QStringLiteral(" 一店 ");
        QCOMPARE(chainshops::Save(db.db(), {}, dup), QStringLiteral("该连锁店名称已经存在，请你重新输入"));
        // An empty name is refused with its own message.
        dup.name.clear();
        QCOMPARE(chainshops::Save(db.db(), {}, dup), QStringLiteral("连锁店名称不能为空，请你重新输入"));
        // Changing a shop writes what changed; its own name is no clash.
        chainshops::Shop read = chainshops::Load(db.db()).first();
        chainshops::Shop edit = read;
        edit.phone = QStringLiteral("010-1234");
        // Saving the shop as read, with only the phone changed, is accepted even though the name
        // matches the stored one.
        QVERIFY(chainshops::Save(db.db(), read, edit).isEmpty());
        QCOMPARE(chainshops::Load(db.db()).first().phone, QStringLiteral("010-1234"));
    }
};

QTEST_MAIN(TestChainExchange)
#include "tst_chainexchange.moc"
