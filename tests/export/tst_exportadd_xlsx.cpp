// A list exported into an .xlsx workbook that exists: the workbook keeps
// every sheet, cell, format and name it had, and gains the list as its
// last sheet, which becomes the active one.
#include "ExportReadback.h"
#include "db/Database.h"
#include "db/ZvError.h"
#include "lists/Dataset.h"
#include "lists/Export.h"
#include "spreadsheets/XlsxWorkbook.h"
#include "spreadsheets/XlsxWriter.h"
#include "spreadsheets/XmlTags.h"
#include "spreadsheets/ZipReader.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Nine columns are selected, ID first, and ordered by ID so rows come back in the order fillLines
// inserts them. The exports set firstColumn to 1, and checkLines expects eight columns from these
// nine.
const QString kLines = QStringLiteral(
    "SELECT \"ID\",\"销售单号\",\"销售时间\",\"商品编号\",\"商品名称\",\"单价\",\"数量\",\"合计金额\",\"是否赠送\" "
    "FROM \"销售单信息\" ORDER BY \"ID\"");

// Two sale lines: a code with leading zeros, a date with and without a
// time, amounts, a fraction, a Boolean and a NULL.
void fillLines(Database &db)
{
    // ID is left out of the insert, so the database assigns it. The eight placeholders are bound
    // in the order of the value lists below.
    const QString sql = QStringLiteral(
        "INSERT INTO \"销售单信息\" (\"销售单号\",\"销售时间\",\"商品编号\",\"商品名称\",\"单价\",\"数量\",\"合计金额\","
        "\"是否赠送\") VALUES (?,?,?,?,?,?,?,?)");
    // First line: a date with a time of day, which checkLines expects back as a date cell in
    // yyyy-mm-dd hh:mm:ss. The code "00123" must stay text so its zeros survive. The price "3.50"
    // is given as text and comes back as the number 3.5 in 0.00. false is expected back as a text
    // cell.
    db.exec(sql, {QStringLiteral("NO.0010011"), Database::sqlDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))),
                  QStringLiteral("00123"), QStringLiteral("可口可乐 330ml"), QStringLiteral("3.50"), 2,
                  QStringLiteral("7.00"), false});
    // Second line: a midnight time, which is expected back with the date-only format yyyy-mm-dd.
    // The quantity 1.5 is a fraction in General. The NULL Boolean is expected as an error-type
    // cell whose value is not compared.
    db.exec(sql, {QStringLiteral("NO.0010012"), Database::sqlDateTime(QDateTime(QDate(2024, 3, 6), QTime(0, 0))),
                  QStringLiteral("00456"), QStringLiteral("雪碧"), QStringLiteral("12.35"), 1.5, QStringLiteral("18.52"),
                  QVariant()});
}

// Runs the readback interpreter and waits up to 120000 ms. *ok is true only when the process
// finished normally with exit code 0. On failure the arguments and stderr are logged, and stdout
// is still returned for the caller to discard.
QByteArray runPython(const QStringList &args, bool *ok)
{
    QProcess p;
    p.start(ReadbackPython(), args);
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok) qWarning("%s: %s", qPrintable(args.join(QLatin1Char(' '))), p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// Asks the ZV_XLSXBOOK helper to build a workbook of the given kind at path. Its output is
// ignored; only success counts.
bool makeBook(const QString &kind, const QString &path)
{
    bool ok = false;
    runPython({QStringLiteral(ZV_XLSXBOOK), QStringLiteral("make"), kind, path}, &ok);
    return ok;
}

// An empty object stands for any failure: the process failing, or output that is not a JSON object
// (fromJson then gives a null document). Callers test isEmpty().
QJsonObject dumpBook(const QString &path)
{
    bool ok = false;
    const QByteArray out = runPython({QStringLiteral(ZV_XLSXBOOK), QStringLiteral("dump"), path}, &ok);
    return ok ? QJsonDocument::fromJson(out).object() : QJsonObject();
}

// Reads one sheet back through the ZV_EXPORT_READBACK script, passing its arguments as they stand.
// It gives an empty object on failure, like dumpBook.
QJsonObject readSheet(const QString &path, const QString &sheet)
{
    bool ok = false;
    const QByteArray out = runPython({QStringLiteral(ZV_EXPORT_READBACK), QStringLiteral("xlsx"), path,
                                      QStringLiteral("1000"), sheet},
                                     &ok);
    return ok ? QJsonDocument::fromJson(out).object() : QJsonObject();
}

// A value that is not an array gives an empty list, and non-string elements become empty strings.
// Comparisons of sheet lists therefore fail rather than crash on odd output.
QStringList toStrings(const QJsonValue &v)
{
    QStringList r;
    for (const QJsonValue &x : v.toArray()) r << x.toString();
    return r;
}

// Used only to build failure messages. Objects and arrays print as one-line JSON, and other values
// go through QVariant's string conversion.
QString compact(const QJsonValue &v)
{
    if (v.isObject()) return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray()) return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return v.toVariant().toString();
}

// The sheet of the two sale lines as read back: types, number formats and
// the header's look.
void checkLines(const QJsonObject &r)
{
    // Three rows are the header plus the two sale lines. Eight columns are the nine selected minus
    // the one skipped by firstColumn.
    QCOMPARE(r["nrows"].toInt(), 3);
    QCOMPARE(r["ncols"].toInt(), 8);
    const QJsonArray rows = r["rows"].toArray();
    const QStringList header{QStringLiteral("销售单号"), QStringLiteral("销售时间"), QStringLiteral("商品编号"),
                             QStringLiteral("商品名称"), QStringLiteral("单价"),     QStringLiteral("数量"),
                             QStringLiteral("合计金额"), QStringLiteral("是否赠送")};
    // Each read-back cell is an array [type, value, number format]. Header cells must all be
    // strings equal to the column names.
    for (int c = 0; c < header.size(); ++c) {
        const QJsonArray cell = rows[0].toArray()[c].toArray();
        QCOMPARE(cell[0].toString(), QStringLiteral("s"));
        QCOMPARE(cell[1].toString(), header[c]);
    }
    // type, value, number format
    const QList<QStringList> expected{
        {"s", "NO.0010011", "General", "d", "2024-03-05 14:30:15", "yyyy-mm-dd hh:mm:ss", "s", "00123", "General", "s",
         "可口可乐 330ml", "General", "n", "3.5", "0.00", "n", "2", "General", "n", "7", "0.00", "s", "否", "General"},
        {"s", "NO.0010012", "General", "d", "2024-03-06 00:00:00", "yyyy-mm-dd", "s", "00456", "General", "s", "雪碧",
         "General", "n", "12.35", "0.00", "n", "1.5", "General", "n", "18.52", "0.00", "e", "", "General"},
    };
    // Row r0 of expected is sheet row r0 + 1, past the header. Column c uses entries 3c, 3c+1 and
    // 3c+2. For example, row 1 column 4 reads entries 12–14: "n", "3.5", "0.00".
    for (int r0 = 0; r0 < expected.size(); ++r0) {
        const QJsonArray row = rows[r0 + 1].toArray();
        for (int c = 0; c < 8; ++c) {
            const QJsonArray cell = row[c].toArray();
            // The message carries row, column and the whole cell, so a failure shows what was
            // actually read.
            const QString where = QStringLiteral("row %1 column %2: %3").arg(r0 + 1).arg(c).arg(compact(cell));
            QVERIFY2(cell[0].toString() == expected[r0][3 * c], qPrintable(where));
            // Numbers are compared within 1e-9 because they are read back as doubles. Error cells
            // have no value to compare. All other types, dates included, are compared as text.
            if (cell[0].toString() == QLatin1String("n"))
                QVERIFY2(qAbs(cell[1].toDouble() - expected[r0][3 * c + 1].toDouble()) < 1e-9, qPrintable(where));
            else if (cell[0].toString() != QLatin1String("e"))
                QVERIFY2(cell[1].toString() == expected[r0][3 * c + 1], qPrintable(where));
            // Format codes are compared without regard to case, since the reader may report them
            // in another case than written.
            QVERIFY2(cell[2].toString().compare(expected[r0][3 * c + 2], Qt::CaseInsensitive) == 0, qPrintable(where));
        }
    }
    // The header's look is read from the sheet as one object: bold, fill colour, font size, thin
    // border and centred both ways.
    const QJsonObject h = r["header"].toObject();
    QCOMPARE(h["bold"].toBool(), true);
    QCOMPARE(h["fill"].toString().toUpper(), QStringLiteral("A5CBF1"));
    QCOMPARE(h["size"].toDouble(), 10.0);
    QCOMPARE(h["border"].toString(), QStringLiteral("thin"));
    QCOMPARE(h["halign"].toString(), QStringLiteral("center"));
    QCOMPARE(h["valign"].toString(), QStringLiteral("center"));
}

// What a workbook gets from our own export of a small list, as a fixture.
void exportOwnBook(const QString &path, const QString &title)
{
    // A text column and a money column. "007" checks that leading zeros survive as text, and "-2"
    // gives a negative amount.
    MemoryDataset d({{QStringLiteral("编号"), ColType::Text}, {QStringLiteral("金额"), ColType::Money}});
    d.addRow({QStringLiteral("007"), QStringLiteral("1.50")});
    d.addRow({QStringLiteral("008"), QStringLiteral("-2")});
    ExportParams p;
    p.target = path;
    p.title = title;
    // The export goes into a new file, since existing is not set. A failing QCOMPARE here returns
    // only from this helper; addSheet then fails at its own checks.
    QCOMPARE(Export::ExportToSpreadsheet(d, p).status, ExportOutcome::Written);
}

// The parts and their [checksum, compressed size].
QJsonObject parts(const QJsonObject &dump) { return dump["parts"].toObject(); }

} // namespace

// Each test exports into an existing workbook, or tries to, and then compares the file and its
// dump from before and after. XlsxWorkbook's helpers are also called directly on hand-written XML.
class TstExportAddXlsx : public QObject {
    Q_OBJECT
private slots:
    // A QSKIP in initTestCase skips every test of the class. Nothing here can run without the
    // Python readback.
    void initTestCase()
    {
        qInfo("engine: %s", qPrintable(TestEngineName()));
        if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
    }

    // The sale lines go into workbooks of every kind; the old sheets come
    // back as they were, the parts that need no change are copied byte for
    // byte, and the list is the new, active and only selected sheet.
    void addSheet_data()
    {
        // kind selects how the existing book is produced: by the helper script, by our own export,
        // or by copying the LibreOffice fixture.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        // sheet is the name the new sheet is expected to get, which differs from title when the
        // book already holds a sheet of that name.
        QTest::addColumn<QString>("sheet");
        // Parts whose content changes, and parts that are new.
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("added");
        // The content types part changes in every row, because a new sheet part must be declared
        // in it.
        const QString ct = QStringLiteral("[Content_Types].xml");
        // Parts that change in every row whose workbook has the usual names: the workbook, its
        // relationships and the style sheet that receives the export's formats.
        const QStringList usual{ct, QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
                                QStringLiteral("xl/styles.xml")};
        // The list's title. In the openpyxl-style rows a sheet of this name already exists, so the
        // new one is expected to get the suffix "1".
        const QString lines = QStringLiteral("销售明细");
        // openpyxl: shared strings, fonts, fills, number formats, a merged
        // cell, a defined name, a hidden sheet, two sheets selected; one of
        // them is named as the list.
        QTest::newRow("openpyxl") << "openpyxl" << lines << lines + QStringLiteral("1")
                                  << usual + QStringList{QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml")}
                                  << QStringList{QStringLiteral("xl/worksheets/sheet4.xml")};
        // Same book as the openpyxl row but with prefixed element names. The result must not
        // differ: the same two selected sheets change, and the same sheet4.xml is added.
        QTest::newRow("elements with a prefix") << "prefixed" << lines << lines + QStringLiteral("1")
                                                << usual + QStringList{QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml")}
                                                << QStringList{QStringLiteral("xl/worksheets/sheet4.xml")};
        // Same content stored with data descriptors and a zip64 end record. The zip reader must
        // still find every part and copy the untouched ones unchanged.
        QTest::newRow("data descriptors, zip64 end") << "streamed" << lines << lines + QStringLiteral("1")
                                                     << usual + QStringList{QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml")}
                                                     << QStringList{QStringLiteral("xl/worksheets/sheet4.xml")};
        // No styles part; the workbook under another name; "sheet2.xml"
        // named by a relationship already.
        QTest::newRow("no styles, workbook named otherwise")
            << "handmade" << lines << lines
            << QStringList{ct, QStringLiteral("xl/book.xml"), QStringLiteral("xl/_rels/book.xml.rels"), QStringLiteral("xl/sheets/first.xml")}
            << QStringList{QStringLiteral("xl/styles.xml"), QStringLiteral("xl/worksheets/sheet3.xml")};
        // The LibreOffice fixture has no clash with the title, so the name is kept. Only its one
        // sheet part changes and sheet2.xml is added.
        QTest::newRow("saved by LibreOffice") << "libreoffice" << lines << lines
                                              << usual + QStringList{QStringLiteral("xl/worksheets/sheet1.xml")}
                                              << QStringList{QStringLiteral("xl/worksheets/sheet2.xml")};
        // Built by exportOwnBook with a different title, so the list's title is taken as it is.
        QTest::newRow("our own") << "ours" << lines << lines
                                 << usual + QStringList{QStringLiteral("xl/worksheets/sheet1.xml")}
                                 << QStringList{QStringLiteral("xl/worksheets/sheet2.xml")};
        // The title holds &, < and quotes. The dump must read the same name back, so it has to be
        // escaped wherever it is written.
        QTest::newRow("a name XML must escape") << "ours" << QStringLiteral("R&D <\"甲\">") << QStringLiteral("R&D <\"甲\">")
                                                << usual + QStringList{QStringLiteral("xl/worksheets/sheet1.xml")}
                                                << QStringList{QStringLiteral("xl/worksheets/sheet2.xml")};
    }
    void addSheet()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, sheet);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, added);
        // A database with the schema only; fillLines then adds exactly the two sale lines.
        TestDb t(TestDb::Content::Schema);
        fillLines(t.db());
        QTemporaryDir dir;
        // A non-ASCII file name, so the backup and temporary names built from it are tested too.
        const QString book = dir.filePath(QStringLiteral("账本.xlsx"));
        if (kind == QLatin1String("ours")) exportOwnBook(book, QStringLiteral("商品"));
        else if (kind == QLatin1String("libreoffice"))
            QVERIFY(QFile::copy(QStringLiteral(ZV_EXPORT_FIXTURES "/libreoffice-made.xlsx"), book));
        else QVERIFY(makeBook(kind, book));
        // makeBook may leave .src files next to the book. They are removed so the directory check
        // after the export sees only the book and its backup.
        for (const QString &f : filesIn(dir.path()))
            if (f.endsWith(QLatin1String(".src"))) QFile::remove(dir.filePath(f));
        // The original bytes are kept to compare against the .bak file the export leaves behind.
        const QByteArray original = readFile(book);
        const QJsonObject before = dumpBook(book);
        QVERIFY(!before.isEmpty());

        // No parameters; the last argument is the table name the query reads from.
        DatasetQuery data(t.db(), kLines, {}, QStringLiteral("销售单信息"));
        // Captures every message the export raises, so the test can prove that none was shown.
        MessageCapture messages;
        ExportParams p;
        p.target = book;
        p.existing = book;
        p.title = title;
        // Skips the first selected column, ID, so eight columns are written.
        p.firstColumn = 1;
        const ExportOutcome o = Export::ExportToSpreadsheet(data, p);
        QCOMPARE(o.status, ExportOutcome::Written);
        // rows counts data lines only: 2, not 3 with the header.
        QCOMPARE(o.rows, 2);
        // No question: the operator chose to add to this workbook.
        QVERIFY2(messages.entries.isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        // Exactly the book and its backup: no temporary file may be left after a successful write.
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("账本.xlsx"), QStringLiteral("账本.xlsx.bak")}));
        // The backup must be byte-identical to the book as it was before the export.
        QCOMPARE(readFile(book + QStringLiteral(".bak")), original);

        const QJsonObject after = dumpBook(book);
        QVERIFY(!after.isEmpty());
        const QStringList oldSheets = toStrings(before["sheets"]);
        // Old sheets keep their order, and the new one is appended last.
        QCOMPARE(toStrings(after["sheets"]), oldSheets + QStringList{sheet});
        QCOMPARE(after["active"].toString(), sheet);
        QCOMPARE(toStrings(after["selected"]), QStringList{sheet});
        // Cells, merged ranges and visibility state of every old sheet must be unchanged. Only the
        // selection flag may differ, and it is not in these dumps.
        for (const QString &s : oldSheets) {
            QVERIFY2(after["cells"][s] == before["cells"][s],
                     qPrintable(s + QLatin1Char('\n') + compact(before["cells"][s]) + QLatin1Char('\n') + compact(after["cells"][s])));
            QCOMPARE(after["merged"][s], before["merged"][s]);
            QCOMPARE(after["state"][s], before["state"][s]);
        }
        // Defined names must survive, even though they live in the workbook part that is
        // rewritten.
        QCOMPARE(after["names"], before["names"]);

        // Every part but those that had to change is copied as it was stored.
        const QJsonObject was = parts(before), is = parts(after);
        QStringList differ, fresh;
        // No old part may disappear. Parts whose entries differ in any way count as changed.
        for (auto it = was.begin(); it != was.end(); ++it) {
            QVERIFY2(is.contains(it.key()), qPrintable(it.key()));
            if (is[it.key()] != it.value()) differ << it.key();
        }
        // Parts only in the new dump are the added ones.
        for (auto it = is.begin(); it != is.end(); ++it)
            if (!was.contains(it.key())) fresh << it.key();
        // All four lists are sorted so they compare as sets; the expected lists in the data rows
        // are in no particular order.
        differ.sort();
        fresh.sort();
        changed.sort();
        added.sort();
        QCOMPARE(differ, changed);
        QCOMPARE(fresh, added);

        // The list itself, as in a new workbook.
        checkLines(readSheet(book, sheet));
    }

    // Two lists added one after the other: each its own name, formats and
    // cells; the last one is active.
    void addTwice()
    {
        // Fresh database for the two sale lines, used by both exports below.
        TestDb t(TestDb::Content::Schema);
        fillLines(t.db());
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("两次.xlsx"));
        // The openpyxl-style book holds a sheet named with the title used below, so both exports
        // clash with an existing name.
        QVERIFY(makeBook(QStringLiteral("openpyxl"), book));
        QFile::remove(book + QStringLiteral(".src"));
        const QJsonObject before = dumpBook(book);
        // A new DatasetQuery for each round, so the second export reads the rows from the start
        // again.
        for (int i = 0; i < 2; ++i) {
            DatasetQuery data(t.db(), kLines, {}, QStringLiteral("销售单信息"));
            MessageCapture messages;
            ExportParams p;
            p.target = book;
            p.existing = book;
            p.title = QStringLiteral("商品档案");
            p.firstColumn = 1;
            QCOMPARE(Export::ExportToSpreadsheet(data, p).status, ExportOutcome::Written);
        }
        const QJsonObject after = dumpBook(book);
        // The first export takes suffix 1. The second clashes with both the old sheet and the
        // first new one, so it takes suffix 2.
        const QStringList expected = toStrings(before["sheets"]) + QStringList{QStringLiteral("商品档案1"), QStringLiteral("商品档案2")};
        QCOMPARE(toStrings(after["sheets"]), expected);
        QCOMPARE(after["active"].toString(), QStringLiteral("商品档案2"));
        QCOMPARE(toStrings(after["selected"]), QStringList{QStringLiteral("商品档案2")});
        // The old sheet of the same base name keeps its cells through both additions.
        QCOMPARE(after["cells"][QStringLiteral("商品档案")], before["cells"][QStringLiteral("商品档案")]);
        checkLines(readSheet(book, QStringLiteral("商品档案1")));
        checkLines(readSheet(book, QStringLiteral("商品档案2")));
    }

    // Cancelled while the rows are written: the workbook stays as it was,
    // with no copy kept and no temporary file left.
    void cancelled()
    {
        // No database here; a memory dataset is enough to drive the export long enough to cancel
        // it.
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("账本.xlsx"));
        QVERIFY(makeBook(QStringLiteral("openpyxl"), book));
        QFile::remove(book + QStringLiteral(".src"));
        const QByteArray original = readFile(book);
        MemoryDataset d({{QStringLiteral("编号"), ColType::Text}, {QStringLiteral("数量"), ColType::Integer}});
        // 5000 rows, so cancelling at 1000 lands mid-write. Codes are padded to six digits; for
        // example, i = 42 gives "000042".
        for (int i = 0; i < 5000; ++i) d.addRow({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), i});
        MessageCapture messages;
        ExportParams p;
        p.target = book;
        p.existing = book;
        p.title = QStringLiteral("商品");
        bool sawTemporary = false;
        // The progress callback returns false once done reaches 1000, which cancels the export.
        // Seeing more than one file in the directory at any call shows a temporary file was in
        // use.
        const ExportOutcome o = Export::ExportToSpreadsheet(d, p, [&](qint64 done, qint64) {
            sawTemporary = sawTemporary || filesIn(dir.path()).size() > 1;
            return done < 1000;
        });
        // The status must be Cancelled, not Written or Refused.
        QCOMPARE(o.status, ExportOutcome::Cancelled);
        QVERIFY(sawTemporary);
        // Only the book remains: no backup and no temporary file after a cancel.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("账本.xlsx")});
        QCOMPARE(readFile(book), original);
    }

    // A workbook in the strict namespaces gets a sheet in those namespaces,
    // tied in by a relationship of the strict kind. (The reader of the
    // other tests does not read such workbooks: ours reads the result.)
    void strictWorkbook()
    {
        // Strict workbooks are built only by the helper script, and the result is read with
        // XlsxWorkbook rather than the Python readback.
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("严格.xlsx"));
        QVERIFY(makeBook(QStringLiteral("strict"), book));
        // A date-only value in a DateTime column, so the export needs its date formats in the
        // strict style sheet.
        MemoryDataset d({{QStringLiteral("编号"), ColType::Text}, {QStringLiteral("日期"), ColType::DateTime}});
        d.addRow({QStringLiteral("001"), QStringLiteral("2024-03-05")});
        MessageCapture messages;
        ExportParams p;
        p.target = book;
        p.existing = book;
        p.title = QStringLiteral("商品");
        QCOMPARE(Export::ExportToSpreadsheet(d, p).status, ExportOutcome::Written);

        XlsxWorkbook result;
        result.open(book);
        // The existing sheet, then the new one under the title as given, because there is no
        // clash.
        QCOMPARE(result.sheetNames(), (QStringList{QStringLiteral("第一页"), QStringLiteral("商品")}));
        QCOMPARE(result.mainNamespace(), QByteArray("http://purl.oclc.org/ooxml/spreadsheetml/main"));
        // Exactly one selected sheet, and the check after the zip lookup proves it is the new one.
        QCOMPARE(result.selectedSheets().size(), 1);
        ZipReader &zip = result.zip();
        // The new sheet is expected at sheet3.xml. selectedSheets holds zip entry indexes, so the
        // entry index found here is what it must contain.
        const int sheet = zip.find("xl/worksheets/sheet3.xml");
        QVERIFY(sheet >= 0);
        QVERIFY(result.selectedSheets().contains(sheet));
        // The first tag of the new sheet must be worksheet in the workbook's own strict main
        // namespace.
        XmlTags tags(zip.read(sheet));
        QVERIFY(tags.next());
        QCOMPARE(tags.tag().local, QByteArray("worksheet"));
        QCOMPARE(tags.tag().ns, result.mainNamespace());
        // This book's workbook part is named book.xml, so its relationships are read from that
        // part's rels file.
        const QByteArray rels = zip.read(zip.find("xl/_rels/book.xml.rels"));
        // The worksheet relationship must use the strict relationship type and point at the new
        // part.
        QVERIFY(rels.contains("Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet\" "
                              "Target=\"worksheets/sheet3.xml\""));
        // A styles relationship of the strict kind must exist, together with a style sheet in the
        // strict main namespace.
        QVERIFY(rels.contains("Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/styles\""));
        const QByteArray styles = zip.read(zip.find("xl/styles.xml"));
        QVERIFY(styles.contains("<styleSheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\">"));
    }

    // A file that is not a workbook that can be added to is refused with the
    // file's name; nothing is written and the file stays as it was.
    void refused_data()
    {
        // Every kind here must be refused before anything is written.
        QTest::addColumn<QString>("kind");
        QTest::newRow("a text file named .xlsx") << "text";
        QTest::newRow("a zip without a workbook") << "noworkbook";
        QTest::newRow("another kind of document") << "document";
        QTest::newRow("encrypted") << "encrypted";
        QTest::newRow("cut short") << "truncated";
        QTest::newRow("the workbook part damaged") << "damaged";
    }
    // Every refusal must behave the same way, whatever kind of bad file triggered it.
    void refused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("坏的.xlsx"));
        QVERIFY(makeBook(kind, book));
        // Removing the helper's .src file leaves the bad book alone, so the final listing can
        // prove nothing was added.
        QFile::remove(book + QStringLiteral(".src"));
        const QByteArray original = readFile(book);
        MemoryDataset d({{QStringLiteral("编号"), ColType::Text}});
        d.addRow({QStringLiteral("001")});
        MessageCapture messages(true);
        ExportParams p;
        p.target = book;
        p.existing = book;
        p.title = QStringLiteral("商品");
        const ExportOutcome o = Export::ExportToSpreadsheet(d, p);
        // Refused, not thrown: these faults are found while the book is opened.
        QCOMPARE(o.status, ExportOutcome::Refused);
        // The message is the fixed error text, a line break, then the full path of the book.
        QCOMPARE(o.message, QStringLiteral("您所打开的EXCEL文件有误,不能识别\n") + book);
        // Exactly one captured message: the error, equal to the outcome's message.
        QCOMPARE(messages.texts(QStringLiteral("error")), QStringList{o.message});
        QCOMPARE(messages.entries.size(), 1);
        // No backup, no temporary file: the directory holds the bad book alone, byte for byte as
        // before.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("坏的.xlsx")});
        QCOMPARE(readFile(book), original);
    }

    // Damage found only while the parts are copied (past the head of a
    // sheet that is rewritten) stops the export the same way: the error
    // names the file, and neither a new file nor a temporary one is left.
    void damagedWhileCopied()
    {
        // The damage here lies past the sheet head that is read first, so it surfaces only while
        // the parts are copied.
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("坏的.xlsx"));
        QVERIFY(makeBook(QStringLiteral("damagedsheet"), book));
        QFile::remove(book + QStringLiteral(".src"));
        const QByteArray original = readFile(book);
        MemoryDataset d({{QStringLiteral("编号"), ColType::Text}});
        d.addRow({QStringLiteral("001")});
        MessageCapture messages(true);
        ExportParams p;
        p.target = book;
        p.existing = book;
        p.title = QStringLiteral("商品");
        // The fault may come back as a refused outcome or as a thrown ZvError. Both are accepted,
        // provided the message is the same.
        QString error;
        try {
            const ExportOutcome o = Export::ExportToSpreadsheet(d, p);
            error = o.message;
            QCOMPARE(o.status, ExportOutcome::Refused);
        } catch (const ZvError &e) {
            error = e.message();
        }
        // Same text as in refused, naming the book.
        QCOMPARE(error, QStringLiteral("您所打开的EXCEL文件有误,不能识别\n") + book);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("坏的.xlsx")});
        QCOMPARE(readFile(book), original);
    }

    // Any byte of a workbook spoilt: the export either adds its sheet or
    // refuses with the file's name; it never crashes, hangs or leaves a
    // temporary file.
    void spoiltBytes()
    {
        // A clean source book is built once, and each round writes a spoilt copy of it under
        // another name.
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("原.xlsx"));
        QVERIFY(makeBook(QStringLiteral("openpyxl"), source));
        QFile::remove(source + QStringLiteral(".src"));
        const QByteArray original = readFile(source);
        const QString book = dir.filePath(QStringLiteral("坏.xlsx"));
        MemoryDataset d({{QStringLiteral("编号"), ColType::Text}});
        d.addRow({QStringLiteral("001")});
        MessageCapture messages(true);
        int written = 0, refused = 0;
        // Every fifth byte is spoilt in turn, one per round. For example, a 12-byte file would be
        // spoilt at 0, 5 and 10. The XOR mask is nonzero, so the byte always differs from the
        // original.
        for (qsizetype at = 0; at < original.size(); at += 5) {
            QByteArray spoilt = original;
            spoilt[at] = char(spoilt[at] ^ 0xA5);
            {
                // The inner scope closes the file, so every spoilt byte is on disk before the
                // export opens it.
                QFile f(book);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(spoilt);
            }
            // A backup from an earlier round that was written is removed, so each round starts
            // with the same files.
            QFile::remove(book + QStringLiteral(".bak"));
            ExportParams p;
            p.target = book;
            p.existing = book;
            p.title = QStringLiteral("商品");
            QString error;
            try {
                const ExportOutcome o = Export::ExportToSpreadsheet(d, p);
                // Any other status is treated as a refusal through its message.
                if (o.status == ExportOutcome::Written) ++written;
                else error = o.message;
            } catch (const ZvError &e) {
                error = e.message();
            }
            // Every refusal must name the book and leave the spoilt bytes exactly as they were
            // written.
            if (!error.isEmpty()) {
                ++refused;
                QCOMPARE(error, QStringLiteral("您所打开的EXCEL文件有误,不能识别\n") + book);
                QCOMPARE(readFile(book), spoilt);
            }
            // Apart from the source, the book and its backup, nothing may remain after any round.
            QStringList left = filesIn(dir.path());
            left.removeAll(QStringLiteral("原.xlsx"));
            left.removeAll(QStringLiteral("坏.xlsx"));
            left.removeAll(QStringLiteral("坏.xlsx.bak"));
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        }
        // Both happen: damage in the parts read is found, damage in the
        // parts copied as they are is passed on.
        QVERIFY(written > 0);
        // Both counts must be above zero, so the loop really reached both paths.
        QVERIFY(refused > 0);
    }

    // The export's formats appended to style sheets of every shape: counts
    // right, the indexes handed back point at the formats meant, and number
    // format ids above every id taken.
    void appendStyles_data()
    {
        // Each row is a style sheet that AppendStyles must extend. The checks in appendStyles hold
        // for all of them.
        QTest::addColumn<QByteArray>("xml");
        const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        // A custom number format with id 170 and two cell formats. The new formats must take ids
        // above 170 and keep the old xf at index 1.
        QTest::newRow("usual") << QByteArray(
            "<?xml version=\"1.0\"?><styleSheet " + ns
            + "><numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.0\"/></numFmts>"
              "<fonts count=\"1\"><font><sz val=\"11\"/></font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
              "<fill><patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border/></borders>"
              "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
              "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
              "<xf numFmtId=\"170\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
              "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>");
        // The fonts count says 9 but there are two fonts, fills has no count, and there is no
        // numFmts container. The output's counts must still match its children.
        QTest::newRow("counts wrong or missing, no number formats")
            << QByteArray("<styleSheet " + ns
                          + "><fonts count=\"9\"><font/><font><b/></font></fonts><fills><fill/></fills>"
                            "<borders count=\"1\"><border/></borders><cellXfs count=\"1\"><xf xfId=\"0\"/></cellXfs>"
                            "<dxfs count=\"0\"/></styleSheet>");
        // Containers present but empty. The appended entries must become their first children,
        // with counts to match.
        QTest::newRow("empty containers") << QByteArray("<styleSheet " + ns
                                                        + "><numFmts count=\"0\"/><fonts count=\"0\"/><fills/><borders count=\"0\"></borders>"
                                                          "<cellStyleXfs/><cellXfs count=\"0\"/></styleSheet>");
        // A bare root, so every container has to be created.
        QTest::newRow("nothing at all") << QByteArray("<styleSheet " + ns + "/>");
        // Prefixed names and an extLst at the end. Every added element must carry the workbook's
        // main namespace, which is checked tag by tag.
        QTest::newRow("prefixed") << QByteArray(
            "<x:styleSheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:numFmts count=\"1\">"
            "<x:numFmt numFmtId=\"300\" formatCode=\"@\"/></x:numFmts><x:fonts count=\"1\"><x:font/></x:fonts>"
            "<x:fills count=\"1\"><x:fill/></x:fills><x:borders count=\"1\"><x:border/></x:borders>"
            "<x:cellXfs count=\"1\"><x:xf/></x:cellXfs><x:extLst/></x:styleSheet>");
    }
    // AppendStyles returns the new style sheet and fills styles with the indexes and format ids
    // the writer will use.
    void appendStyles()
    {
        QFETCH(QByteArray, xml);
        const QByteArray mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        XlsxWorkbook::Styles styles;
        const QByteArray out = XlsxWorkbook::AppendStyles(xml, mainNs, &styles);

        // Read what came out: the children of each container.
        QHash<QByteArray, QVector<XmlTags::Tag>> children;
        QHash<QByteArray, int> counts;
        QHash<QByteArray, int> containers;
        QByteArray in;
        XmlTags tags(out);
        // Depth 1 opening tags are the containers, and in tracks the current one. Depth 2 opening
        // tags are recorded as its children.
        while (tags.next()) {
            const XmlTags::Tag &t = tags.tag();
            // Every tag, prefixed or not, must resolve to the main namespace.
            QCOMPARE(t.ns, mainNs);
            if (t.depth == 1 && !t.closing) {
                in = t.local;
                ++containers[t.local];
                if (t.attr("count")) counts[t.local] = t.value("count").toInt();
            }
            if (t.depth == 2 && !t.closing) children[in] << t;
        }
        // Each container exactly once, with a count attribute equal to its number of children.
        for (const char *c : {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs"}) {
            QVERIFY2(containers.value(c) == 1, c);
            QVERIFY2(counts.value(c) == children.value(c).size(), c);
        }
        // At least as many cell formats as the five styles looked up below.
        QVERIFY(children["cellXfs"].size() >= 5);
        int highest = 0;
        // Ids from dateFormat upward are left out, since dateTimeFormat is dateFormat + 1. For the
        // usual row, highest is 170, so dateFormat must be at least 171.
        for (const XmlTags::Tag &f : children["numFmts"])
            if (f.value("numFmtId").toInt() < styles.dateFormat) highest = std::max(highest, f.value("numFmtId").toInt());
        QVERIFY(styles.dateFormat > 163 && styles.dateFormat > highest);
        QCOMPARE(styles.dateTimeFormat, styles.dateFormat + 1);
        QHash<int, QString> formats;
        // No number format id may be defined twice, old or new.
        for (const XmlTags::Tag &f : children["numFmts"]) {
            QVERIFY2(!formats.contains(f.value("numFmtId").toInt()), "a number format id twice");
            formats[f.value("numFmtId").toInt()] = f.value("formatCode");
        }
        QCOMPARE(formats.value(styles.dateFormat), QStringLiteral("yyyy-mm-dd"));
        QCOMPARE(formats.value(styles.dateTimeFormat), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        // QVector::value gives a default tag for an index out of range, so a bad index fails the
        // comparisons rather than crashing.
        const auto xf = [&](int style) { return children["cellXfs"].value(styles.xf[style]); };
        // The default style must stay at cell format 0.
        QCOMPARE(styles.xf[XlsxWriter::StyleDefault], 0);
        // Money uses number format id 2, which needs no numFmt entry.
        QCOMPARE(xf(XlsxWriter::StyleMoney).value("numFmtId"), QStringLiteral("2"));
        QCOMPARE(xf(XlsxWriter::StyleDate).value("numFmtId").toInt(), styles.dateFormat);
        QCOMPARE(xf(XlsxWriter::StyleDateTime).value("numFmtId").toInt(), styles.dateTimeFormat);
        QCOMPARE(xf(XlsxWriter::StyleCell).value("numFmtId"), QStringLiteral("0"));
        // The header: its font bold, its fill the header's blue; the cells'
        // fill none; every index within its container.
        const XmlTags::Tag header = xf(XlsxWriter::StyleHeader);
        // The header's font, fill and border indexes must lie within their containers.
        const int font = header.value("fontId").toInt(), fill = header.value("fillId").toInt();
        QVERIFY(font < children["fonts"].size() && fill < children["fills"].size());
        QVERIFY(header.value("borderId").toInt() < children["borders"].size());
        QVERIFY(xf(XlsxWriter::StyleCell).value("fillId").toInt() < children["fills"].size());
        QVERIFY(xf(XlsxWriter::StyleCell).value("xfId").toInt() < children["cellStyleXfs"].size());
        // The text right after the font's opening tag must be a bold element, prefixed or not.
        const QByteArray headerFont = out.mid(children["fonts"][font].end, 12);
        QVERIFY2(headerFont.startsWith("<b/>") || headerFont.startsWith("<x:b/>"), headerFont.constData());
        const qsizetype fillAt = children["fills"][fill].begin;
        // The header's fill colour must appear within 200 bytes of the fill's start.
        QVERIFY(out.mid(fillAt, 200).contains("A5CBF1"));
        const qsizetype noneAt = children["fills"][xf(XlsxWriter::StyleCell).value("fillId").toInt()].begin;
        // The cells' fill must have pattern none.
        QVERIFY(out.mid(noneAt, 60).contains("patternType=\"none\""));
        // What was there keeps its place: the first old child is still first.
        if (xml.contains("numFmtId=\"170\" fontId")) QCOMPARE(children["cellXfs"][1].value("numFmtId"), QStringLiteral("170"));
    }

    // A sheet's selection is taken off in its head, whatever the prefix or
    // the spelling of the value; the head ends after the sheet views, or
    // where the rows begin.
    void sheetViews_data()
    {
        // Each row gives a sheet's start, where its head is expected to end, and how the head must
        // read once unselected.
        QTest::addColumn<QByteArray>("xml");
        // -2 means a head must be found, and its end is then checked through the unselected
        // result.
        QTest::addColumn<int>("headEnd");      // -1: more is needed
        QTest::addColumn<QByteArray>("unselected");   // empty: nothing to change
        const QByteArray ws = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        const QByteArray views = "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>";
        // The head ends right after </sheetViews>, at ws.size() + views.size(). sheetData is left
        // out of it.
        QTest::newRow("selected") << ws + views + "<sheetData><row r=\"1\"/>" << int(ws.size() + views.size())
                                  << ws + "<sheetViews><sheetView tabSelected=\"0\" workbookViewId=\"0\"/></sheetViews>";
        // Single quotes, spaces around = and the value true. Both views lose their selection, and
        // each keeps its quoting.
        QTest::newRow("true, quotes, two views")
            << ws + "<sheetViews><sheetView workbookViewId='0' tabSelected = 'true'><selection/></sheetView>"
                    "<sheetView tabSelected=\"1\" workbookViewId=\"1\"/></sheetViews><sheetData>"
            << -2
            << ws + "<sheetViews><sheetView workbookViewId='0' tabSelected = '0'><selection/></sheetView>"
                    "<sheetView tabSelected=\"0\" workbookViewId=\"1\"/></sheetViews>";
        QTest::newRow("prefixed")
            << QByteArray("<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetViews>"
                          "<x:sheetView tabSelected=\"1\"/></x:sheetViews><x:sheetData/>")
            << -2
            << QByteArray("<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetViews>"
                          "<x:sheetView tabSelected=\"0\"/></x:sheetViews>");
        // Nothing selected, so UnselectSheetViews must report no change.
        QTest::newRow("not selected") << ws + "<sheetViews><sheetView tabSelected=\"0\"/></sheetViews>" << -2 << QByteArray();
        // Without views the head ends where sheetData starts. The 10 is the length of
        // "<sheetPr/>".
        QTest::newRow("no views") << ws + "<sheetPr/><sheetData>" << int(ws.size() + 10) << QByteArray();
        // A tag cut short cannot end the head, so -1 asks for more input.
        QTest::newRow("views not complete") << ws + "<sheetViews><sheetView tabSel" << -1 << QByteArray();
        // The head is found, but the view is in another namespace, so it is not touched.
        QTest::newRow("another namespace")
            << QByteArray("<worksheet xmlns=\"urn:other\"><sheetViews><sheetView tabSelected=\"1\"/></sheetViews>") << -2
            << QByteArray();
    }
    void sheetViews()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, headEnd);
        QFETCH(QByteArray, unselected);
        // The head end is an offset into xml, or -1 when more bytes are needed.
        const qsizetype end = XlsxWorkbook::SheetHeadEnd(xml);
        if (headEnd == -2) QVERIFY(end > 0);   // found; the place is checked through the result
        else QCOMPARE(int(end), headEnd);
        // With no head there is nothing to unselect.
        if (end < 0) return;
        // Only the head is passed, and UnselectSheetViews rewrites it in place.
        QByteArray head = xml.left(end);
        const bool changed = XlsxWorkbook::UnselectSheetViews(head, "http://schemas.openxmlformats.org/spreadsheetml/2006/main");
        // The return value must say whether anything changed; the head itself must match
        // unselected only when it did.
        QCOMPARE(changed, !unselected.isEmpty());
        if (changed) QCOMPARE(head, unselected);
    }
};

// The tests need no GUI, so no GUI application object is created.
QTEST_GUILESS_MAIN(TstExportAddXlsx)
#include "tst_exportadd_xlsx.moc"
