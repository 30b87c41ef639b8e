// Reading spreadsheets back: every format the export writes, files made by
// another spreadsheet program, and text files in both encodings.
#include "db/ZvError.h"
#include "spreadsheets/CsvWriter.h"
#include "spreadsheets/SheetReader.h"
#include "spreadsheets/XlsWriter.h"
#include "spreadsheets/XlsxWriter.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Builds a text cell; only the kind and the text are set, and every other field keeps the
// ExportCell default.
ExportCell text(const QString &t) { ExportCell c; c.kind = ExportCell::Text; c.text = t; return c; }
// Builds a numeric cell; the kind is a plain number unless the caller passes Money, Date or
// DateTime for the other columns.
ExportCell number(double v, ExportCell::Kind k = ExportCell::Number) { ExportCell c; c.kind = k; c.number = v; return c; }

// Values a hostile or careless sheet holds.
QStringList hostileTexts()
{
    // Ten texts a writer must keep intact: quotes and Chinese, an SQL statement, leading "=", "-",
    // "@" and "+" that a spreadsheet would take for a formula, leading zeros, a comma with a line
    // break, a text of 32767 characters, and markup with an entity.
    return {QStringLiteral("O'Brien \"大\" 店"), QStringLiteral("'; DROP TABLE 会员档案; --"), QStringLiteral("=1+1"),
            QStringLiteral("-A1"), QStringLiteral("@SUM(A1)"), QStringLiteral("+86 138 0000 0000"),
            QStringLiteral("00123"), QStringLiteral("逗号,和\n换行"), QString(32767, QChar(0x4E2D)),
            QStringLiteral("<b>&amp;</b>")};
}

// Each cell goes through toText, so numbers and dates are compared in their text forms.
QStringList rowTexts(const SheetRow &row)
{
    QStringList l;
    for (const SheetCell &c : row.cells) l << c.toText();
    return l;
}

void writeFile(ExportWriter &w, const QString &path)
{
    // Writes one sheet named "会员信息" with five captions as its header row, then one data row per
    // hostile text; begin comes first, then the rows, and finish comes last.
    w.begin(path, QStringLiteral("会员信息"), {QStringLiteral("编号"), QStringLiteral("金额"), QStringLiteral("日期"),
                                               QStringLiteral("时间"), QStringLiteral("数量")});
    // Every data row carries the same money, date (serial 45356), date-time (45356.5, half a day
    // later) and negative count, so only the text column differs between rows.
    for (const QString &t : hostileTexts())
        w.addRow({text(t), number(12.35, ExportCell::Money), number(45356, ExportCell::Date),
                  number(45356.5, ExportCell::DateTime), number(-2)});
    // The file is complete only after finish, and the reader opens it only after this call.
    w.finish();
}

} // namespace

// Each case writes or places a file, opens it with SheetReader, and checks the kind the reader
// detects, the sheet names and the rows as cells.
class TestSheetReader : public QObject {
    Q_OBJECT
private slots:
    // One row per writer: xlsx, xls, and CSV in GB18030 or UTF-8.
    void exportedFilesReadBack_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
        QTest::newRow("xls") << QStringLiteral("xls");
        QTest::newRow("csv GB18030") << QStringLiteral("csv");
        QTest::newRow("csv UTF-8") << QStringLiteral("csv8");
    }
    void exportedFilesReadBack()
    {
        QFETCH(QString, format);
        // The directory and the file in it are removed when dir leaves scope at the end of the
        // test.
        QTemporaryDir dir;
        // The name says nothing of the kind: the bytes tell it.
        const QString path = dir.filePath(QStringLiteral("data.bin"));
        std::unique_ptr<ExportWriter> w;
        // "csv8" passes true to CsvWriter for the UTF-8 row; plain "csv" passes false for the
        // GB18030 row.
        if (format == QLatin1String("xlsx")) w = std::make_unique<XlsxWriter>();
        else if (format == QLatin1String("xls")) w = std::make_unique<XlsWriter>();
        else w = std::make_unique<CsvWriter>(format == QLatin1String("csv8"));
        writeFile(*w, path);

        SheetReader r;
        r.open(path);
        // This is the kind the bytes should show; both CSV rows expect Csv.
        const SheetReader::Kind kind = format == QLatin1String("xlsx") ? SheetReader::Kind::Xlsx
                                       : format == QLatin1String("xls") ? SheetReader::Kind::Xls
                                                                        : SheetReader::Kind::Csv;
        QCOMPARE(r.kind(), kind);
        QCOMPARE(r.sheetNames().size(), 1);
        // Only xlsx and xls carry a sheet name, so the CSV sheet's name is not compared.
        if (kind != SheetReader::Kind::Csv) QCOMPARE(r.sheetNames().first(), QStringLiteral("会员信息"));
        const QVector<SheetRow> rows = r.rows(0);
        const QStringList texts = hostileTexts();
        // The header row plus one row per hostile text.
        QCOMPARE(rows.size(), texts.size() + 1);
        QCOMPARE(rowTexts(rows[0]), (QStringList{QStringLiteral("编号"), QStringLiteral("金额"), QStringLiteral("日期"),
                                                 QStringLiteral("时间"), QStringLiteral("数量")}));
        for (int i = 0; i < texts.size(); ++i) {
            const SheetRow &row = rows[i + 1];
            // Rows count from 1 and the header is row 1, so the i-th data row has number i + 2.
            QCOMPARE(row.number, i + 2);
            QCOMPARE(row.cells.size(), 5);
            QCOMPARE(row.cells[0].kind, SheetCell::Text);
            // Formula guards and quoting come off; the text is what was written.
            QCOMPARE(row.cells[0].text, texts[i]);
            // Money 12.35 reads back as "12.35" and -2 as "-2" in every format.
            QCOMPARE(row.cells[1].toText(), QStringLiteral("12.35"));
            // Serial 45356 reads back as 2024-03-05, and 45356.5 adds half a day, which gives
            // 12:00:00 on the same date.
            QCOMPARE(row.cells[2].toText(), QStringLiteral("2024-03-05"));
            QCOMPARE(row.cells[3].toText(), QStringLiteral("2024-03-05 12:00:00"));
            QCOMPARE(row.cells[4].toText(), QStringLiteral("-2"));
            // CSV keeps only text, so cell kinds and QDateTime values are checked only for the
            // binary formats; the DateTime column reads back with kind Date.
            if (kind != SheetReader::Kind::Csv) {
                QCOMPARE(row.cells[1].kind, SheetCell::Number);
                QCOMPARE(row.cells[2].kind, SheetCell::Date);
                QCOMPARE(row.cells[3].kind, SheetCell::Date);
                QCOMPARE(row.cells[2].toDateTime().date(), QDate(2024, 3, 5));
                QCOMPARE(row.cells[3].toDateTime().time(), QTime(12, 0));
            }
        }
    }

    // Fixture files made by another spreadsheet program, each listed with its sheet names and the
    // texts of the first sheet's second row.
    void otherProgramsFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("sheets");
        QTest::addColumn<QStringList>("second");   // the first sheet's second row
        QTest::newRow("xlsx") << QStringLiteral("libreoffice-made.xlsx") << QStringList{QStringLiteral("门店商品")}
                              << QStringList{QStringLiteral("123"), QStringLiteral("可口可乐"), QStringLiteral("3.5"),
                                             QStringLiteral("2024-03-05")};
        // The xls fixture has two sheets, and its "00123" stays text with the leading zeros kept.
        QTest::newRow("xls") << QStringLiteral("libreoffice.xls") << QStringList{QStringLiteral("库存"), QStringLiteral("备注")}
                             << QStringList{QStringLiteral("00123"), QStringLiteral("普通加粗文字"),
                                            QStringLiteral("2024-03-05"), QStringLiteral("1234.5")};
        // A text file has a single sheet, named from the file as "libreoffice-made#csv"; its
        // "3.50" stays as written, while the xlsx fixture's number reads back as "3.5".
        QTest::newRow("csv") << QStringLiteral("libreoffice-made.csv") << QStringList{QStringLiteral("libreoffice-made#csv")}
                             << QStringList{QStringLiteral("00123"), QStringLiteral("可口可乐"), QStringLiteral("3.50"),
                                            QStringLiteral("2024-03-05")};
    }
    void otherProgramsFiles()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, sheets);
        QFETCH(QStringList, second);
        SheetReader r;
        // ZV_EXPORT_FIXTURES is a string macro naming the fixture directory; the file name is
        // appended to it.
        r.open(QStringLiteral(ZV_EXPORT_FIXTURES "/") + file);
        QCOMPARE(r.sheetNames(), sheets);
        const QVector<SheetRow> rows = r.rows(0);
        // Each fixture holds three rows on its first sheet.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rowTexts(rows[1]), second);
    }

    void textEncodingsAndQuoting_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Lines end in CRLF. After the header come a quoted field with a blank and a quoted field
        // holding doubled quotes, a comma and a bare line feed; then two fields that start with an
        // apostrophe; then a row of empty fields only.
        const QString text = QStringLiteral("编号,名称\r\n\"00 1\",\"可口\"\"可乐\"\" 330ml,\n第二行\"\r\n'=A1,  '-x\r\n,\r\n");
        // The same text is given as GB18030 bytes, as UTF-8, and as UTF-8 after a byte order mark;
        // the reader must give the same rows for each.
        QStringEncoder gb("GB18030");
        QTest::newRow("GB18030") << QByteArray(gb(text));
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
    }
    void textEncodingsAndQuoting()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("会员.xlsx"));   // a text file whatever its name says
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        SheetReader r;
        r.open(path);
        // The kind is detected from the content, so the .xlsx name still gives Csv.
        QCOMPARE(r.kind(), SheetReader::Kind::Csv);
        const QVector<SheetRow> rows = r.rows(0);
        QCOMPARE(rows.size(), 3);   // the row of empty fields holds nothing
        QCOMPARE(rowTexts(rows[0]), (QStringList{QStringLiteral("编号"), QStringLiteral("名称")}));
        // The quotes around a field come off and a doubled quote reads as one; the comma and the
        // line break inside the quotes stay in the field.
        QCOMPARE(rowTexts(rows[1]), (QStringList{QStringLiteral("00 1"), QStringLiteral("可口\"可乐\" 330ml,\n第二行")}));
        // An apostrophe at the start of a field is dropped, so "'=A1" gives "=A1"; one that comes
        // after blanks stays, so "  '-x" is kept as written.
        QCOMPARE(rowTexts(rows[2]), (QStringList{QStringLiteral("=A1"), QStringLiteral("  '-x")}));
    }

    // Each row starts like the kind of file its name gives and then holds nothing that kind can be
    // read from.
    void refusesWhatIsNoSpreadsheet_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length 10 is passed so the zero bytes inside the literal are kept.
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
        QTest::newRow("broken zip") << QByteArray("PK\x03\x04garbage-not-a-zip");
        // A compound-file header followed by 600 filler bytes.
        QTest::newRow("broken compound file") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + QByteArray(600, '\x01'));
    }
    void refusesWhatIsNoSpreadsheet()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        // The .xls name makes no difference: every row must be refused.
        const QString path = dir.filePath(QStringLiteral("x.xls"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        SheetReader r;
        // The refusal may come from open or from rows; either one must throw ZvError, and reaching
        // QFAIL means neither did.
        try {
            r.open(path);
            r.rows(0);
            QFAIL("no refusal");
        } catch (const ZvError &e) {
            // Only the opening of the message is compared; it says the Excel file is faulty and
            // cannot be recognised.
            QVERIFY(e.message().startsWith(QStringLiteral("您所打开的EXCEL文件有误,不能识别")));
        }
    }

    // A sheet far wider than the import reads is cut at the columns asked for.
    void columnsAreCut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.xlsx"));
        XlsxWriter w;
        QStringList captions;
        // 120 captions, "列0" to "列119", and no data rows, so the sheet holds only the header row.
        for (int i = 0; i < 120; ++i) captions << QStringLiteral("列%1").arg(i);
        w.begin(path, QStringLiteral("Sheet1"), captions);
        w.finish();
        SheetReader r;
        r.open(path);
        // The second argument limits the columns read to 100, so the row ends at "列99".
        const QVector<SheetRow> rows = r.rows(0, 100);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].cells.size(), 100);
        QCOMPARE(rows[0].cells[99].text, QStringLiteral("列99"));
    }
};

// A test main without a GUI; no test here creates widgets.
QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
