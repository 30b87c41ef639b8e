/*
 * Qt Test cases for list export. They cover column choice, file and sheet naming, the save
 * dialog's filters, the .xlsx, .xls and CSV writers, row limits, cancelling, overwrite
 * confirmation, failed statements and saved export templates. Sale lines go into a schema-only
 * TestDb through fillSaleLines and are read back with DatasetQuery, while MemoryDataset and
 * GeneratedDataset feed rows without SQL. Spreadsheets are checked through ReadBack, which needs
 * the python3 that ReadbackPython() finds, so those cases skip without it; CSV output is compared
 * byte by byte. MessageCapture collects the messages an export shows, and given a Boolean it
 * answers the overwrite question.
 */
#include "ExportReadback.h"
#include "db/BatchInsert.h"
#include "db/ZvError.h"
#include "spreadsheets/CsvWriter.h"
#include "lists/Dataset.h"
#include "lists/Export.h"
#include "spreadsheets/XlsxWriter.h"
#include "lists/ExportTemplates.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Nine sale-line columns plus ID, ordered by ID so rows come back in insertion order. The
// spreadsheet test drops ID with firstColumn = 1 and the CSV test with excluded = "ID".
const QString kSaleLines = QStringLiteral(
    "SELECT \"ID\",\"销售单号\",\"销售时间\",\"商品编号\",\"商品条形码\",\"商品名称\",\"单价\",\"数量\",\"合计金额\","
    "\"是否赠送\" FROM \"销售单信息\" ORDER BY \"ID\"");
// A name with a comma, double quotes and a newline, so CSV has to enclose it and double its
// quotes, as the expected text in csv() shows.
const QString kTrickyName = QStringLiteral("名称,带\"引号\"\n换行");

// Three sale lines: codes with leading zeros and a 13-digit bar code, a
// date with and without a time, amounts, a fraction, Booleans, NULLs and
// texts that look like formulas.
void fillSaleLines(Database &db)
{
    // Parameters bind in the order listed; ID is left out of the column list.
    const QString sql = QStringLiteral(
        "INSERT INTO \"销售单信息\" (\"销售单号\",\"销售时间\",\"商品编号\",\"商品条形码\",\"商品名称\",\"单价\",\"数量\","
        "\"合计金额\",\"是否赠送\") VALUES (?,?,?,?,?,?,?,?,?)");
    // A default QVariant, bound as SQL NULL for the third row's empty cells.
    const QVariant null;
    // Row one has a time of day, so the date keeps its time ("2024-03-05 14:30:15"), and an
    // integer quantity of 2.
    db.exec(sql, {QStringLiteral("NO.0010011"), Database::sqlDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))),
                  QStringLiteral("00123"), QStringLiteral("6901234567892"), QStringLiteral("可口可乐 330ml"),
                  QStringLiteral("3.50"), 2, QStringLiteral("7.00"), false});
    // Row two is at midnight, so spreadsheet and CSV show only the date. Its quantity of 1.5 is
    // fractional and it is marked as given away (true).
    db.exec(sql, {QStringLiteral("NO.0010012"), Database::sqlDateTime(QDateTime(QDate(2024, 3, 6), QTime(0, 0))),
                  QStringLiteral("00456"), QStringLiteral("6920000000017"), kTrickyName, QStringLiteral("12.35"), 1.5,
                  QStringLiteral("18.52"), true});
    // Row three has no time, price, quantity or flag. Its code, bar code and name ("=1+2", "-5",
    // "@home") look like a formula, a number and a formula; only the two formula-like ones get an
    // apostrophe in CSV.
    db.exec(sql, {QStringLiteral("NO.0010013"), null, QStringLiteral("=1+2"), QStringLiteral("-5"),
                  QStringLiteral("@home"), null, null, QStringLiteral("-3.00"), null});
}

// A text code padded to six digits and an integer per row; for rows = 2 the codes are "000000" and
// "000001", as overwrite() expects in the CSV.
MemoryDataset numbersDataset(int rows)
{
    MemoryDataset d({{QStringLiteral("编号"), ColType::Text}, {QStringLiteral("数量"), ColType::Integer}});
    for (int i = 0; i < rows; ++i) d.addRow({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), i});
    return d;
}

// n generated rows; rowCount() reports `reported` (-1: not known).
class GeneratedDataset : public Dataset {
public:
    // n is how many rows next() yields and reported is what rowCount() claims. The two can differ,
    // so a test can check a refusal based on the count separately from one made while streaming.
    GeneratedDataset(qint64 n, qint64 reported) : m_n(n), m_reported(reported) {}
    const QVector<DatasetColumn> &columns() const override { return m_columns; }
    qint64 rowCount() const override { return m_reported; }
    // Yields "0", "1", … as single text values; returns false after n rows.
    bool next(QVariantList &values) override
    {
        if (m_i >= m_n) return false;
        values = {QString::number(m_i++)};
        return true;
    }

private:
    // One text column, so each row is one string.
    QVector<DatasetColumn> m_columns{{QStringLiteral("编号"), ColType::Text}};
    // m_i counts the rows already returned by next().
    qint64 m_n, m_reported, m_i = 0;
};

} // namespace

class TstExport : public QObject {
    Q_OBJECT
private slots:
    // Logs which database engine the TestDb runs on, so failures can be matched to it.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // The columns written: the range, the excluded names (trimmed, any
    // case), and never a picture or a password.
    void exportedColumns_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<QList<int>>("expected");
        // Column 0 (ID) is out of the range. Columns 3 (IMAGE) and 4 (密码) never appear in any
        // case, which leaves 1, 2 and 5.
        QTest::newRow("skip the key column") << 1 << 5 << "" << QList<int>{1, 2, 5};
        // A negative first column is treated as 0.
        QTest::newRow("first below 1 means 0") << -3 << 5 << "" << QList<int>{0, 1, 2, 5};
        QTest::newRow("last beyond the end") << 0 << 99 << "" << QList<int>{0, 1, 2, 5};
        // last = 0 selects up to the last column.
        QTest::newRow("last below 1 means the end") << 0 << 0 << "" << QList<int>{0, 1, 2, 5};
        // " id " matches "ID" after trimming and ignoring case, and "卡号" removes column 1, leaving
        // 2 and 5.
        QTest::newRow("excluded, trimmed and any case") << 0 << 5 << " id ,卡号" << QList<int>{2, 5};
        // first = 9 falls back to 0 and last = 2 ends the range, giving 0–2; excluding ID leaves 1
        // and 2.
        QTest::newRow("first beyond the end means 0") << 9 << 2 << "ID" << QList<int>{1, 2};
    }
    void exportedColumns()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, excluded);
        QFETCH(QList<int>, expected);
        // Six columns: a key, texts, a column named IMAGE, a password column and money.
        const QVector<DatasetColumn> cols{{"ID", ColType::Key},      {"卡号", ColType::Text},  {"姓名", ColType::Text},
                                          {"IMAGE", ColType::Text},  {"密码", ColType::Text},  {"卡内金额", ColType::Money}};
        QCOMPARE(QList<int>(Export::ExportedColumns(cols, first, last, excluded)), expected);
        // A picture column under any name is never written.
        QVERIFY(Export::NeverExported({QStringLiteral("照片数据"), ColType::Image}));
        // A Text column whose name contains 密码 is also never exported.
        QVERIFY(Export::NeverExported({QStringLiteral("会员密码"), ColType::Text}));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        // A name with no extension gets the chosen one appended.
        QTest::newRow("no extension under CSV") << "/t/会员" << ".csv" << "/t/会员.csv";
        // .xls and .xlsx stand in for each other: the chosen extension replaces the other.
        QTest::newRow(".xls under xlsx") << "/t/a.xls" << ".xlsx" << "/t/a.xlsx";
        QTest::newRow(".xlsx under xls") << "/t/a.xlsx" << ".xls" << "/t/a.xls";
        // An unrelated extension is kept and the chosen one is added after it.
        QTest::newRow(".txt kept, .csv appended") << "/t/a.txt" << ".csv" << "/t/a.txt.csv";
        // .et is also replaced by the chosen spreadsheet extension.
        QTest::newRow(".et replaced") << "/t/a.et" << ".xls" << "/t/a.xls";
        // Matching is case-sensitive: ".XLS" is not recognised, so ".xls" is appended.
        QTest::newRow("upper case kept") << "/t/a.XLS" << ".xls" << "/t/a.XLS.xls";
    }
    void fileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(Export::ApplyExtension(chosen, extension), expected);
    }

    void titles()
    {
        // Each of '/', '*', '?' and '\' becomes '_', so the trailing "?\" becomes "__".
        QCOMPARE(Export::SanitiseTitle(QStringLiteral("销售/退货*明细?\\")), QStringLiteral("销售_退货_明细__"));
        // The sanitised title is followed by the date as (yyyy-MM-dd).
        QCOMPARE(Export::DefaultFileName(QStringLiteral("会员/档案"), QDate(2024, 3, 5)),
                 QStringLiteral("会员_档案(2024-03-05)"));
        // '[', ']' and ':' are replaced as well, one '_' each.
        QCOMPARE(Export::SheetName(QStringLiteral("a[1]:b")), QStringLiteral("a_1__b"));
        // An empty title becomes "Sheet1".
        QCOMPARE(Export::SheetName(QString()), QStringLiteral("Sheet1"));
        // Forty characters are cut to 31, the limit on a sheet name length.
        QCOMPARE(Export::SheetName(QString(40, QChar(0x4F1A))).size(), 31);
    }

    // A sheet added to a workbook is named apart from the sheets it has.
    void uniqueSheetNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        const QString l = QStringLiteral("商品档案");
        QTest::newRow("free") << l << QStringList{QStringLiteral("Sheet1")} << l;
        // A taken name gets the next free number as a suffix, starting at 1.
        QTest::newRow("taken") << l << QStringList{l} << l + QStringLiteral("1");
        QTest::newRow("taken twice") << l << QStringList{l, l + QStringLiteral("1")} << l + QStringLiteral("2");
        // Names are compared ignoring case, so "GOODS" blocks "Goods".
        QTest::newRow("letter case") << QStringLiteral("Goods") << QStringList{QStringLiteral("GOODS")}
                                     << QStringLiteral("Goods1");
        // The title is sanitised first ("a_b_1_") and then checked for clashes.
        QTest::newRow("sanitised") << QStringLiteral("a/b[1]") << QStringList{QStringLiteral("a_b_1_")}
                                   << QStringLiteral("a_b_1_1");
        // Untitled sheets are numbered Sheet1, Sheet2, … and the first free one is used.
        QTest::newRow("untitled") << QString() << QStringList{QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}
                                  << QStringLiteral("Sheet3");
        const QString longTitle(31, QChar(0x4F1A));
        // A 31-character title is cut to 30 to make room for "1", keeping the name at 31.
        QTest::newRow("long") << longTitle << QStringList{longTitle} << QString(30, QChar(0x4F1A)) + QStringLiteral("1");
        QStringList nine{longTitle};
        // The 31-character title plus its versions ending 1–9 are taken, so ten must be the
        // suffix.
        for (int n = 1; n <= 9; ++n) nine << QString(30, QChar(0x4F1A)) + QString::number(n);
        // A two-digit suffix needs two characters, so the title is cut to 29.
        QTest::newRow("long, ten") << longTitle << nine << QString(29, QChar(0x4F1A)) + QStringLiteral("10");
    }
    void uniqueSheetNames()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QCOMPARE(Export::UniqueSheetName(title, names), expected);
    }

    void filters()
    {
        // The dialog filters in order: xlsx, xls, CSV and CSV UTF-8.
        const auto f = Export::Filters(Export::ExcelVersion(), Export::WpsVersion());
        QStringList labels;
        for (const auto &x : f) labels << x.label;
        QCOMPARE(labels, (QStringList{QStringLiteral("Excel 工作簿(*.xlsx)"), QStringLiteral("Excel 97-2003 工作簿(*.xls)"),
                                      QStringLiteral("CSV 文件(以逗号分隔)(*.csv)"),
                                      QStringLiteral("CSV UTF-8 文件(以逗号分隔)(*.csv)")}));
        // A preference for "xls" or "csv" selects that filter's index; "WPS_xls", "et" and an
        // empty string fall back to 0, the .xlsx entry.
        QCOMPARE(Export::PreselectedFilter(f, QStringLiteral("xls")), 1);
        QCOMPARE(Export::PreselectedFilter(f, QStringLiteral("csv")), 2);
        QCOMPARE(Export::PreselectedFilter(f, QStringLiteral("WPS_xls")), 0);
        QCOMPARE(Export::PreselectedFilter(f, QStringLiteral("et")), 0);
        QCOMPARE(Export::PreselectedFilter(f, QString()), 0);
    }

    // The sale lines read back from the spreadsheet: types kept, texts that
    // look like numbers or formulas stay texts, header formatted.
    void spreadsheet_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("kind");
        // The format travels as an int because QFETCH needs a registered type; it is cast back to
        // ExportFormat below.
        QTest::newRow("xlsx") << int(ExportFormat::Xlsx) << "xlsx";
        QTest::newRow("xls") << int(ExportFormat::Xls) << "xls";
    }
    void spreadsheet()
    {
        QFETCH(int, format);
        QFETCH(QString, kind);
        // ReadBack needs python3, so without it the case is skipped rather than failed.
        if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
        // Only the schema is created, so the sale-line table starts empty.
        TestDb t(TestDb::Content::Schema);
        fillSaleLines(t.db());
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("销售明细.") + kind);
        DatasetQuery data(t.db(), kSaleLines, {}, QStringLiteral("销售单信息"));
        MessageCapture messages;
        ExportParams p;
        p.target = target;
        p.title = QStringLiteral("销售/明细");
        // Column 0 is ID, so starting at 1 leaves the nine sale-line columns.
        p.firstColumn = 1;
        p.format = ExportFormat(format);
        QList<qint64> seen;
        // The progress callback records each (done, total) pair; returning true lets the export go
        // on.
        const ExportOutcome o = Export::ExportToSpreadsheet(data, p, [&](qint64 done, qint64 total) {
            seen << done << total;
            return true;
        });
        QCOMPARE(o.status, ExportOutcome::Written);
        // Three data rows; the header is not counted.
        QCOMPARE(o.rows, 3);
        // With three rows the callback is called once, at the end, with done 3 of total 3.
        QCOMPARE(seen, (QList<qint64>{3, 3}));
        QVERIFY(messages.entries.isEmpty());
        // Only the target is left in the directory, with no temporary file beside it.
        QCOMPARE(filesIn(dir.path()), QStringList{QFileInfo(target).fileName()});

        const QJsonObject r = ReadBack(kind, target);
        QVERIFY(!r.isEmpty());
        // The title "销售/明细" turns into the sheet name "销售_明细" through the same sanitising.
        QCOMPARE(r["sheets"].toArray(), QJsonArray{QStringLiteral("销售_明细")});
        // Four rows: the header plus three sale lines.
        QCOMPARE(r["nrows"].toInt(), 4);
        QCOMPARE(r["ncols"].toInt(), 9);
        const QJsonArray rows = r["rows"].toArray();
        QList<QJsonArray> header;
        for (const char *h : {"销售单号", "销售时间", "商品编号", "商品条形码", "商品名称", "单价", "数量", "合计金额", "是否赠送"})
            header << cell("s", QString::fromUtf8(h));
        compareRow(rows[0].toArray(), header, 0);
        // Codes and bar codes stay text even though they look like numbers. Money uses "0.00",
        // quantities "General", and a date with a time uses "yyyy-mm-dd hh:mm:ss"; false reads
        // back as "否".
        compareRow(rows[1].toArray(),
                   {cell("s", "NO.0010011"), cell("d", "2024-03-05 14:30:15", "yyyy-mm-dd hh:mm:ss"), cell("s", "00123"),
                    cell("s", "6901234567892"), cell("s", QStringLiteral("可口可乐 330ml")), cell("n", 3.5, "0.00"),
                    cell("n", 2, "General"), cell("n", 7, "0.00"), cell("s", QStringLiteral("否"))},
                   1);
        // At midnight the date format drops the time; true reads back as "是". The tricky name
        // comes back unchanged, newline included.
        compareRow(rows[2].toArray(),
                   {cell("s", "NO.0010012"), cell("d", "2024-03-06 00:00:00", "yyyy-mm-dd"), cell("s", "00456"),
                    cell("s", "6920000000017"), cell("s", kTrickyName), cell("n", 12.35, "0.00"), cell("n", 1.5, "General"),
                    cell("n", 18.52, "0.00"), cell("s", QStringLiteral("是"))},
                   2);
        // NULLs come back as empty cells ("e"), formula-like texts stay strings, and the amount
        // "-3.00" is the number -3.
        compareRow(rows[3].toArray(),
                   {cell("s", "NO.0010013"), cell("e", QJsonValue::Null), cell("s", "=1+2"), cell("s", "-5"),
                    cell("s", "@home"), cell("e", QJsonValue::Null), cell("e", QJsonValue::Null),
                    cell("n", -3, "0.00"), cell("e", QJsonValue::Null)},
                   3);
        const QJsonObject h = r["header"].toObject();
        QCOMPARE(h["bold"].toBool(), true);
        // The fill colour is compared in upper case because the reader may return either case.
        QCOMPARE(h["fill"].toString().toUpper(), QStringLiteral("A5CBF1"));
        QCOMPARE(h["size"].toDouble(), 10.0);
        QCOMPARE(h["border"].toString(), QStringLiteral("thin"));
        QCOMPARE(h["halign"].toString(), QStringLiteral("center"));
        QCOMPARE(h["valign"].toString(), QStringLiteral("center"));
        // Columns are as wide as their longest value: the date with its time
        // (19 characters) needs more than the default 8.
        QVERIFY2(r["widths"].toArray()[1].toDouble() >= 19, qPrintable(QString::number(r["widths"].toArray()[1].toDouble())));
    }

    // Texts that XML treats specially come back from an .xlsx as they were
    // (the file stays readable), blanks at either end included; what XML
    // cannot carry at all is written in the spreadsheet's "_xHHHH_" form,
    // which this reader shows as it is.
    void xlsxTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The markup comes back literally, so the writer must escape '<', '&' and quotes in the
        // XML.
        QTest::newRow("markup") << "<b>&amp;</b> \"q\" 'a'" << "<b>&amp;</b> \"q\" 'a'";
        QTest::newRow("blanks at both ends") << "  两头空格  " << "  两头空格  ";
        QTest::newRow("carriage return and tab") << "a\r\nb\tc" << "a\r\nb\tc";
        QTest::newRow("outside the basic plane") << QStringLiteral("杯\U0001F600子") << QStringLiteral("杯\U0001F600子");
        // A lone surrogate cannot be encoded, so it comes back as U+FFFD.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << QStringLiteral("\uFFFDx");
        // U+0001 is not allowed in XML, so it is written as _x0001_ and the reader shows it in
        // that form.
        QTest::newRow("control character") << QStringLiteral("a\u0001b") << QStringLiteral("a_x0001_b");
        // A literal "_x0041_" would be read as an escape, so its leading underscore is written as
        // _x005F_. "_x12_" has only two hex digits, so it is left alone.
        QTest::newRow("looks escaped") << "_x0041_ _x12_" << "_x005F_x0041_ _x12_";
        // 40,000 characters are cut to 32,767, the most a cell holds.
        QTest::newRow("longer than a cell holds") << QString(40000, QLatin1Char('x')) << QString(32767, QLatin1Char('x'));
    }
    void xlsxTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
        MemoryDataset d({{QStringLiteral("文本"), ColType::Text}, {QStringLiteral("数量"), ColType::Integer}});
        d.addRow({text, 7});
        QTemporaryDir dir;
        ExportParams p;
        p.target = dir.filePath(QStringLiteral("t.xlsx"));
        // Default parameters; the file is written as .xlsx here, to match what ReadBack is asked
        // for.
        QCOMPARE(Export::ExportToSpreadsheet(d, p).status, ExportOutcome::Written);
        const QJsonObject r = ReadBack(QStringLiteral("xlsx"), p.target);
        QCOMPARE(r["nrows"].toInt(), 2);
        const QJsonArray row = r["rows"].toArray()[1].toArray();
        // Row 1 is the data row, and element [1] of a cell is its value.
        QCOMPARE(row[0].toArray()[1].toString(), expected);
        // The cell after it is in its place.
        QCOMPARE(row[1].toArray()[1].toInt(), 7);
    }

    // A disk that fills up while the sheet is compressed (by its own thread)
    // stops the export with an error that names the file; nothing hangs.
    void xlsxWriteFailure()
    {
        // Writes to /dev/full fail with "no space", which is used to force a write error; on
        // systems without it the case is skipped.
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) QSKIP("no /dev/full here");
        XlsxWriter w;
        w.begin(QStringLiteral("/dev/full"), QStringLiteral("满"), {QStringLiteral("编号"), QStringLiteral("名称")});
        QString error;
        try {
            // Enough rows that data has to be written out before finish(), so the failure can
            // surface from addRow or from finish.
            for (int i = 0; i < 200000; ++i)
                w.addRow({ExportCell{ExportCell::Number, double(i) * 7919, {}},
                          ExportCell{ExportCell::Text, 0, QString::number(i * 104729, 36)}});
            w.finish();
        } catch (const ZvError &e) {
            error = e.message();
        }
        // The ZvError thrown by the writer names the target path.
        QVERIFY(error.contains(QStringLiteral("/dev/full")));
        // abandon() is still called after the failure to close the writer.
        w.abandon();
    }

    // Numbers and dates as CSV writes them, formed from what the
    // spreadsheet cell keeps.
    void numberTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        // Money always has two decimals: "18.5" becomes "18.50".
        QTest::newRow("amount") << QVariant(QStringLiteral("18.5")) << int(ColType::Money) << "18.50";
        QTest::newRow("negative amount") << QVariant(-3) << int(ColType::Money) << "-3.00";
        QTest::newRow("large amount") << QVariant(QStringLiteral("123456789012.35")) << int(ColType::Money)
                                      << "123456789012.35";
        // A whole real is written without a decimal part.
        QTest::newRow("whole real") << QVariant(100.0) << int(ColType::Real) << "100";
        // A fraction shows 15 significant digits.
        QTest::newRow("fraction") << QVariant(1.0 / 3) << int(ColType::Real) << "0.333333333333333";
        // A very large real uses exponent form.
        QTest::newRow("huge real") << QVariant(1e20) << int(ColType::Real) << "1e+20";
        QTest::newRow("integer") << QVariant(qlonglong(-42)) << int(ColType::Integer) << "-42";
        // 2^60 is written out in full digits, not in exponent form.
        QTest::newRow("integer beyond a double") << QVariant(qlonglong(1) << 60) << int(ColType::Integer)
                                                 << "1152921504606846976";
        // A DateTime at midnight drops the time.
        QTest::newRow("date") << QVariant(QStringLiteral("2024-03-06 00:00:00")) << int(ColType::DateTime) << "2024-03-06";
        QTest::newRow("time") << QVariant(QStringLiteral("1999-12-31 23:59:59")) << int(ColType::DateTime)
                              << "1999-12-31 23:59:59";
        // 23:59:59.999 is cut to :59 rather than rounded up into 1 March.
        QTest::newRow("milliseconds cut, not rounded into the next day")
            << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999))) << int(ColType::DateTime)
            << "2024-02-29 23:59:59";
        // A date before the epoch of the spreadsheet serial still comes out as text.
        QTest::newRow("before the serial's epoch") << QVariant(QStringLiteral("1899-01-02 06:00:00"))
                                                   << int(ColType::DateTime) << "1899-01-02 06:00:00";
    }
    void numberTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        QFETCH(QString, expected);
        const ExportCell c = Export::Cell(value, ColType(type));
        // numberText writes into the caller's buffer of kNumberTextSize bytes and returns the
        // length used.
        char buf[ExportCell::kNumberTextSize];
        QCOMPARE(QString::fromLatin1(buf, c.numberText(buf)), expected);
    }

    // CSV bytes, both encodings: RFC 4180 quoting, formula guard (a signed
    // number keeps its text), amounts
    // "0.00", dates as the list shows them, CR LF.
    void csv_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("GB18030") << false;
        QTest::newRow("UTF-8 with BOM") << true;
    }
    void csv()
    {
        QFETCH(bool, utf8);
        TestDb t(TestDb::Content::Schema);
        fillSaleLines(t.db());
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("明细.csv"));
        DatasetQuery data(t.db(), kSaleLines, {}, QStringLiteral("销售单信息"));
        ExportParams p;
        p.target = target;
        // Excluding ID by name does the same here as firstColumn = 1 does in the spreadsheet test.
        p.excluded = QStringLiteral("ID");
        p.csvUtf8 = utf8;
        const ExportOutcome o = Export::ExportToCsv(data, p);
        QCOMPARE(o.status, ExportOutcome::Written);
        // Fields are separated by commas and rows end with CR LF. The field with a comma, quotes
        // and a newline is enclosed with its quotes doubled, "=1+2" and "@home" get an apostrophe
        // while "-5" keeps its text, NULLs are empty, and the midnight date has no time.
        const QString text = QStringLiteral(
            "销售单号,销售时间,商品编号,商品条形码,商品名称,单价,数量,合计金额,是否赠送\r\n"
            "NO.0010011,2024-03-05 14:30:15,00123,6901234567892,可口可乐 330ml,3.50,2,7.00,否\r\n"
            "NO.0010012,2024-03-06,00456,6920000000017,\"名称,带\"\"引号\"\"\n换行\",12.35,1.5,18.52,是\r\n"
            "NO.0010013,,'=1+2,-5,'@home,,,-3.00,\r\n");
        QByteArray expected;
        // UTF-8 output starts with the EF BB BF byte order mark.
        if (utf8) expected = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        else expected = QStringEncoder("GB18030").encode(text);
        QCOMPARE(readFile(target), expected);
    }

    // Rows a list window read already: kinds from the table's schema, else
    // from the values.
    void rowsDataset()
    {
        DatasetRows d({QStringLiteral("操作时间"), QStringLiteral("事件"), QStringLiteral("折算"), QStringLiteral("备用")},
                      {{QStringLiteral("2024-05-01 09:00:00"), QStringLiteral("[登录]"), QVariant(), QVariant()},
                       {QStringLiteral("2024-05-02"), QStringLiteral("a,b"), 2.5, QVariant()}},
                      QStringLiteral("[操作日志]"));
        // These kinds come from the table's schema or, failing that, from the values, as the case
        // comment says. A column holding only NULLs ends up as Text.
        QCOMPARE(d.columns()[0].type, ColType::DateTime);
        QCOMPARE(d.columns()[1].type, ColType::Memo);
        QCOMPARE(d.columns()[2].type, ColType::Real);
        QCOMPARE(d.columns()[3].type, ColType::Text);
        QTemporaryDir dir;
        ExportParams p;
        p.target = dir.filePath(QStringLiteral("a.csv"));
        p.csvUtf8 = true;
        QCOMPARE(Export::ExportToCsv(d, p).status, ExportOutcome::Written);
        // The memo column's values are always enclosed, "[登录]" included, and empty values stay
        // empty.
        QCOMPARE(readFile(p.target),
                 QByteArray("\xEF\xBB\xBF") + QStringLiteral("操作时间,事件,折算,备用\r\n2024-05-01 09:00:00,\"[登录]\",,\r\n2024-05-02,\"a,b\",2.5,\r\n").toUtf8());
    }

    // A memo column is always enclosed; the log's events are memos.
    void csvMemo()
    {
        // With the memo flag on, the value is trimmed and enclosed even though it has no special
        // character.
        QCOMPARE(CsvWriter::Field(QStringLiteral(" 登录 "), true, true), QStringLiteral("\"登录\""));
        // A quote inside forces enclosing, and the quote is doubled.
        QCOMPARE(CsvWriter::Field(QStringLiteral("a\"b"), true, false), QStringLiteral("\"a\"\"b\""));
        // With the text flag off, "-1" is written as it is.
        QCOMPARE(CsvWriter::Field(QStringLiteral("-1"), false, false), QStringLiteral("-1"));
    }

    // Only what a spreadsheet would run as a formula gets the apostrophe;
    // signed numbers and phone numbers keep their text; taking the guard
    // off gives back exactly the text written, apostrophes of its own too.
    void csvFormulaGuard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("phone") << "+86 138 0000 0000" << "+86 138 0000 0000";
        QTest::newRow("phone with hyphens") << "+86-10-1234" << "+86-10-1234";
        QTest::newRow("negative") << "-5" << "-5";
        QTest::newRow("negative decimal") << "-3.5" << "-3.5";
        QTest::newRow("sign alone") << "-" << "-";
        QTest::newRow("plain") << "可乐" << "可乐";
        QTest::newRow("hyphen inside") << "A-1" << "A-1";
        QTest::newRow("formula") << "=1+2" << "'=1+2";
        QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
        QTest::newRow("plus formula") << "+A1*2" << "'+A1*2";
        // A leading '-' followed by more than a number is guarded.
        QTest::newRow("minus command") << "-2+3+cmd|' /C calc'!A0" << "'-2+3+cmd|' /C calc'!A0";
        QTest::newRow("minus word") << "-abc" << "'-abc";
        // A sign followed by a blank does not count as a number, so it is guarded.
        QTest::newRow("sign then blank") << "- 5" << "'- 5";
        QTest::newRow("own apostrophe") << "'abc" << "'abc";
        // A text that begins with its own apostrophe and then looks like a formula gets one more
        // apostrophe. That lets RemoveFormulaGuard strip exactly one and give back "'=1".
        QTest::newRow("own apostrophe before formula") << "'=1" << "''=1";
        // "'-5" is not formula-like, so it gets no extra apostrophe.
        QTest::newRow("own apostrophe before number") << "'-5" << "'-5";
        QTest::newRow("apostrophes only") << "''" << "''";
    }
    void csvFormulaGuard()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        // The second argument marks a text column and the third a memo column.
        QCOMPARE(CsvWriter::Field(text, true, false), written);
        // Removing the guard must give back the original text in every row, which is why an
        // existing apostrophe is sometimes doubled.
        QCOMPARE(CsvWriter::RemoveFormulaGuard(written), text);
        // Numbers are never guarded.
        QCOMPARE(CsvWriter::Field(text, false, false), text);
    }

    // A list longer than a format holds is refused before anything is
    // written; the message names the format that holds it.
    void tooManyRows()
    {
        TestDb t(TestDb::Content::Schema);
        {
            // The transaction keeps the 70,000 inserts together; commit() runs only after finish()
            // has flushed the batch.
            Transaction tx(t.db());
            BatchInsert ins(t.db(), QStringLiteral("操作日志"),
                            {QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("收银机"), QStringLiteral("事件")});
            const QDateTime at(QDate(2024, 1, 1), QTime(8, 0));
            // One row per second from 08:00, so every row is distinct; 70,000 is more than the
            // 65,535 an .xls holds.
            for (int i = 0; i < 70000; ++i)
                ins.add({Database::sqlDateTime(at.addSecs(i)), QStringLiteral("管理员"), QStringLiteral("001"),
                         QStringLiteral("[登录],第%1次").arg(i)});
            ins.finish();
            tx.commit();
        }
        QTemporaryDir dir;
        MessageCapture messages;
        DatasetQuery data(t.db(), QStringLiteral("SELECT * FROM \"操作日志\" ORDER BY \"ID\""), {}, QStringLiteral("操作日志"));
        ExportParams p;
        p.target = dir.filePath(QStringLiteral("日志.xls"));
        p.format = ExportFormat::Xls;
        const ExportOutcome o = Export::ExportToSpreadsheet(data, p);
        // The count exceeds the .xls limit, so the export stops before writing.
        QCOMPARE(o.status, ExportOutcome::Refused);
        // Exactly one error message is shown, and it is the outcome's message.
        QCOMPARE(messages.texts(QStringLiteral("error")), QStringList{o.message});
        // The message gives the row count and the limit, and suggests .xlsx.
        QVERIFY(o.message.contains(QStringLiteral("70000")));
        QVERIFY(o.message.contains(QStringLiteral("65535")));
        QVERIFY(o.message.contains(QStringLiteral("Excel 工作簿(*.xlsx)")));
        QVERIFY(filesIn(dir.path()).isEmpty());
        // The connection is free again: the same list goes to .xlsx whole.
        p.target = dir.filePath(QStringLiteral("日志.xlsx"));
        p.format = ExportFormat::Xlsx;
        // A fresh DatasetQuery on the same database shows the refused query did not leave the
        // connection busy.
        DatasetQuery again(t.db(), QStringLiteral("SELECT * FROM \"操作日志\" ORDER BY \"ID\""), {}, QStringLiteral("操作日志"));
        const ExportOutcome o2 = Export::ExportToSpreadsheet(again, p);
        QCOMPARE(o2.status, ExportOutcome::Written);
        QCOMPARE(o2.rows, 70000);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("日志.xlsx")});
    }

    // The .xlsx limit is refused from the count; a dataset that cannot
    // count ahead is stopped at the row past the limit, leaving nothing.
    void limitsWithoutAList()
    {
        QTemporaryDir dir;
        MessageCapture messages;
        ExportParams p;
        p.target = dir.filePath(QStringLiteral("a.xlsx"));
        // Only three rows exist, but rowCount() claims 1,048,576, so the refusal is based on the
        // count alone.
        GeneratedDataset huge(3, 1048576);
        const ExportOutcome o = Export::ExportToSpreadsheet(huge, p);
        QCOMPARE(o.status, ExportOutcome::Refused);
        // The .xlsx limit is 1,048,575 data rows, and the message suggests CSV.
        QVERIFY(o.message.contains(QStringLiteral("1048575")));
        QVERIFY(o.message.contains(QStringLiteral("CSV 文件(以逗号分隔)(*.csv)")));
        QVERIFY(filesIn(dir.path()).isEmpty());

        p.target = dir.filePath(QStringLiteral("a.xls"));
        p.format = ExportFormat::Xls;
        // rowCount() returns -1, so the export has to stream and stop at row 65,536; the partial
        // file is removed.
        GeneratedDataset uncounted(65536, -1);
        QCOMPARE(Export::ExportToSpreadsheet(uncounted, p).status, ExportOutcome::Refused);
        QVERIFY(filesIn(dir.path()).isEmpty());
        // Exactly 65,535 rows fit in .xls even when they are not counted in advance.
        GeneratedDataset fits(65535, -1);
        QCOMPARE(Export::ExportToSpreadsheet(fits, p).status, ExportOutcome::Written);
        // Two refusals, one for the huge count and one for the uncounted overflow; the successful
        // export adds none.
        QCOMPARE(messages.texts(QStringLiteral("error")).size(), 2);
    }

    // The fullest .xls: 65,535 rows under the header, strings long enough to
    // split the shared string table over CONTINUE records (one string of
    // 9,000 characters crosses two of them) and a stream past the 109 FAT
    // sectors the container header lists.
    void xlsAtItsLimit()
    {
        if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
        // 9,001 characters, long enough to cross two CONTINUE records in the shared string table,
        // as the case comment describes.
        const QString longText = QString(9000, QChar(0x6C34)) + QStringLiteral("尾");
        MemoryDataset d({{QStringLiteral("编号"), ColType::Text},
                         {QStringLiteral("名称"), ColType::Text},
                         {QStringLiteral("金额"), ColType::Money},
                         {QStringLiteral("数量"), ColType::Real},
                         {QStringLiteral("时间"), ColType::DateTime},
                         {QStringLiteral("备注"), ColType::Memo}});
        // MaxRows for .xls is the number of data rows below the header.
        const int rows = int(Export::MaxRows(ExportFormat::Xls));
        QCOMPARE(rows, 65535);
        // Row i has a code padded to seven digits, an amount i.(i%100), a quantity i/4 and a time
        // i minutes after 2024-01-01; row 7 carries the long memo.
        for (int i = 0; i < rows; ++i)
            d.addRow({QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("商品名称第%1号").arg(i),
                      QStringLiteral("%1.%2").arg(i).arg(i % 100, 2, 10, QLatin1Char('0')), i / 4.0,
                      QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 60),
                      i == 7 ? longText : QStringLiteral("备注%1").arg(i % 50)});
        QTemporaryDir dir;
        ExportParams p;
        p.target = dir.filePath(QStringLiteral("满表.xls"));
        p.format = ExportFormat::Xls;
        p.title = QStringLiteral("满表");
        QCOMPARE(Export::ExportToSpreadsheet(d, p).status, ExportOutcome::Written);
        // Size above 109 × 128 × 512 = 7,143,424 bytes, the most that 109 FAT sectors of 128
        // entries each can map with 512-byte sectors.
        QVERIFY(QFileInfo(p.target).size() > 109 * 128 * 512);
        // ReadBack is called with an extra argument of 9 here, and the result includes "last" as
        // well as "rows".
        const QJsonObject r = ReadBack(QStringLiteral("xls"), p.target, 9);
        // 65,535 data rows plus the header.
        QCOMPARE(r["nrows"].toInt(), 65536);
        const QJsonArray first = r["rows"].toArray();
        // Index 8 is data row 7 (row 0 is the header): amount "7.07", 7/4 = 1.75, 00:07, and the
        // long text back in full.
        compareRow(first[8].toArray(),
                   {cell("s", "0000007"), cell("s", QStringLiteral("商品名称第7号")), cell("n", 7.07, "0.00"),
                    cell("n", 1.75), cell("d", "2024-01-01 00:07:00"), cell("s", longText)},
                   8);
        // Row 65,534: amount 65534.34, 65534/4 = 16383.5, and 65,534 minutes = 45 days 12 h 14 min
        // after 1 January, i.e. 2024-02-15 12:14. The memo is "备注34" because 65534 % 50 = 34.
        compareRow(r["last"].toArray(),
                   {cell("s", "0065534"), cell("s", QStringLiteral("商品名称第65534号")), cell("n", 65534.34, "0.00"),
                    cell("n", 16383.5), cell("d", "2024-02-15 12:14:00"), cell("s", QStringLiteral("备注34"))},
                   65535);
        // And one row more is refused.
        d.addRow({QStringLiteral("x"), QStringLiteral("x"), 0, 0, QVariant(), QVariant()});
        // The target already exists from the export above; the capture is built with true, as
        // overwrite() does to agree.
        MessageCapture messages(true);
        QCOMPARE(Export::ExportToSpreadsheet(d, p).status, ExportOutcome::Refused);
    }

    // Cancelling leaves neither the target nor the temporary file.
    void cancel_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << int(ExportFormat::Xlsx) << "a.xlsx";
        QTest::newRow("xls") << int(ExportFormat::Xls) << "a.xls";
        QTest::newRow("csv") << int(ExportFormat::Csv) << "a.csv";
    }
    void cancel()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        // 5,000 rows, so the callback is called several times before the end.
        MemoryDataset d = numbersDataset(5000);
        QTemporaryDir dir;
        ExportParams p;
        p.target = dir.filePath(name);
        p.format = ExportFormat(format);
        bool sawTemporary = false;
        // ExportToSpreadsheet also takes the CSV format here.
        const ExportOutcome o = Export::ExportToSpreadsheet(d, p, [&](qint64 done, qint64 total) {
            sawTemporary = sawTemporary || !filesIn(dir.path()).isEmpty();
            // Returning false cancels; this happens at the first call with at least 1,000 rows
            // done out of 5,000.
            return !(done >= 1000 && total == 5000);
        });
        QCOMPARE(o.status, ExportOutcome::Cancelled);
        // While rows were being written, a file already existed in the directory, so the data went
        // to a temporary file first.
        QVERIFY(sawTemporary);
        QVERIFY(!QFileInfo::exists(p.target));
        // After cancelling, the directory is empty: both the temporary file and the target are
        // gone.
        QCOMPARE(filesIn(dir.path()), QStringList{});
    }

    // An existing file is replaced only when the operator agrees, and kept
    // as ".bak".
    void overwrite()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a.csv"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        MemoryDataset d = numbersDataset(2);
        ExportParams p;
        p.target = target;
        {
            // A capture built with false answers no to the overwrite question.
            MessageCapture no(false);
            QCOMPARE(Export::ExportToCsv(d, p).status, ExportOutcome::Declined);
            // The question is asked exactly once, in these words.
            QCOMPARE(no.texts(QStringLiteral("question")), QStringList{QStringLiteral("该文件已经存在,您是否确定要覆盖原来的文件")});
            QCOMPARE(readFile(target), QByteArray("old"));
            QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.csv")});
        }
        // Built with true, it agrees to overwrite.
        MessageCapture yes(true);
        QCOMPARE(Export::ExportToCsv(d, p).status, ExportOutcome::Written);
        const QByteArray header = QStringEncoder("GB18030").encode(QStringLiteral("编号,数量"));
        // The default encoding is GB18030; the header is the only non-ASCII part, and the rows end
        // with CR LF.
        QCOMPARE(readFile(target), header + QByteArray("\r\n000000,0\r\n000001,1\r\n"));
        // The old content is kept beside the target with ".bak" appended to its name.
        QCOMPARE(readFile(target + QStringLiteral(".bak")), QByteArray("old"));
    }

    // A statement that fails is reported in the words of the export and
    // leaves nothing behind.
    void badStatement()
    {
        TestDb t(TestDb::Content::Schema);
        QTemporaryDir dir;
        // The table does not exist, so the statement fails when the export runs it.
        DatasetQuery data(t.db(), QStringLiteral("SELECT * FROM \"没有这个表\""));
        ExportParams p;
        p.target = dir.filePath(QStringLiteral("a.xlsx"));
        try {
            // The failure is thrown as a ZvError rather than returned as an outcome.
            Export::ExportToSpreadsheet(data, p);
            QFAIL("no error");
        } catch (const ZvError &e) {
            // Only the start is compared; the rest of the message may carry the database's own
            // text.
            QVERIFY(e.message().startsWith(QStringLiteral("数据参数有误,没法进行导出数据到EXCEL")));
        }
        QVERIFY(filesIn(dir.path()).isEmpty());
        // The connection still works.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\"")).toInt(), 0);
    }

    // Templates: created on first use, kept per list, replaced by name.
    void templates()
    {
        TestDb t(TestDb::Content::Schema);
        // Dropping the table lets the test see that ExportTemplates creates it.
        t.db().exec(QStringLiteral("DROP TABLE \"数据表导出模板\""));
        // The cached list of tables has to be reset so the dropped table is not still treated as
        // present.
        t.db().invalidateCatalogue();
        ExportTemplates tpl(t.db());
        QCOMPARE(tpl.Names(QStringLiteral("会员档案")), QStringList{});
        // Names() created the table on first use.
        QVERIFY(t.db().tableExists(QStringLiteral("数据表导出模板")));
        // The same template name under another list (商品档案) is kept separately.
        tpl.Save(QStringLiteral("会员档案"), QStringLiteral("会员档案"), QStringLiteral("简表"), {QStringLiteral("卡号"), QStringLiteral("姓名")});
        tpl.Save(QStringLiteral("会员档案"), QStringLiteral("会员档案"), QStringLiteral("全部"), {QStringLiteral("卡号")});
        tpl.Save(QStringLiteral("商品档案"), QStringLiteral("商品档案"), QStringLiteral("简表"), {QStringLiteral("名称")});
        // Only this list's templates are listed, 全部 before 简表.
        QCOMPARE(tpl.Names(QStringLiteral("会员档案")), (QStringList{QStringLiteral("全部"), QStringLiteral("简表")}));
        QStringList cols;
        QVERIFY(tpl.Load(QStringLiteral("会员档案"), QStringLiteral("简表"), &cols));
        QCOMPARE(cols, (QStringList{QStringLiteral("卡号"), QStringLiteral("姓名")}));
        // Saving an existing name replaces its columns instead of adding a row.
        tpl.Save(QStringLiteral("会员档案"), QStringLiteral("会员档案"), QStringLiteral("简表"), {QStringLiteral("积分")});
        QVERIFY(tpl.Load(QStringLiteral("会员档案"), QStringLiteral("简表"), &cols));
        QCOMPARE(cols, QStringList{QStringLiteral("积分")});
        // Three rows: 简表 and 全部 for 会员档案, and 简表 for 商品档案.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"数据表导出模板\"")).toInt(), 3);
        // Saving fills the 更新时间 column.
        QVERIFY(!t.db().scalar(QStringLiteral("SELECT \"更新时间\" FROM \"数据表导出模板\" WHERE \"导出模板名称\"=? AND \"数据表名称\"=?"),
                               {QStringLiteral("简表"), QStringLiteral("会员档案")}).isNull());
        // Remove deletes only this list's template of that name.
        tpl.Remove(QStringLiteral("会员档案"), QStringLiteral("简表"));
        QVERIFY(!tpl.Load(QStringLiteral("会员档案"), QStringLiteral("简表"), &cols));
        // The other list's template named 简表 is still there.
        QCOMPARE(tpl.Names(QStringLiteral("商品档案")), QStringList{QStringLiteral("简表")});
    }
};

// Runs the tests without creating a GUI application; the .moc include below is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstExport)
#include "tst_export.moc"
