// The receipt engine: layout by byte width, the port route's bytes, and the
// driver route read back from its PDF.
#include "core/TDM.h"
#include "devices/Receipt.h"
#include "support/MessageCapture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zv;

namespace {
// Reads the whole file; a file that cannot be opened gives an empty array, so a port path that was
// never created compares as no bytes written.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Runs pdftotext with -layout so padded columns keep their spacing, and "-" sends the text to
// standard output; a run over 30 seconds gives an empty string, which then fails every text check.
// pdftotext ends each page with a form feed, which pageLinesBreakPages counts.
QString PdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
// Creates a zero-byte file and returns its path. The port route writes into it as if it were a
// printer device, so a test can read back exactly what was sent.
QString EmptyFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}
// Installs a printer driver for one scope. SetPrinterDriver returns the driver it replaces, and
// the destructor puts that one back, so a test's driver is removed even when a QVERIFY returns
// early.
struct DriverScope {
    explicit DriverScope(PrinterDriver *d) : old(SetPrinterDriver(d)) {}
    ~DriverScope() { SetPrinterDriver(old); }
    PrinterDriver *old;
};
} // namespace

class TstReceipt : public QObject {
    Q_OBJECT
private slots:
    // Widths count GBK bytes: each Chinese character takes two and ASCII takes one. Example: "可乐"
    // in 3 bytes keeps "可" (2 bytes); "乐" would need bytes 3 and 4, so it becomes one blank.
    void fitBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("padded") << "可乐" << 6 << "可乐  " << "  可乐";
        QTest::newRow("split character becomes a blank") << "可乐" << 3 << "可 " << "可 ";
        QTest::newRow("ascii cut") << "abcdef" << 4 << "abcd" << "abcd";
        QTest::newRow("mixed, split at the end") << "a可乐" << 4 << "a可 " << "a可 ";
        QTest::newRow("exact") << "数量" << 4 << "数量" << "数量";
        // The emoji has no GBK code and becomes one '?' byte, so "?1" uses two of the four bytes
        // and two blanks pad it.
        QTest::newRow("not in GBK prints ?") << QString::fromUtf8("\xF0\x9F\x98\x80" "1") << 4 << "?1  " << "  ?1";
        QTest::newRow("empty") << "" << 3 << "   " << "   ";
    }
    void fitBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QCOMPARE(FitBytes(text, width), left);
        QCOMPARE(FitBytesRight(text, width), right);
        // Whatever the text, the padded result must encode to exactly width bytes; the receipt
        // columns stay aligned only because of this.
        QCOMPARE(ReceiptBytes(FitBytes(text, width)).size(), width);
    }

    void gbkBytes()
    {
        // A Chinese character becomes its two-byte GBK code and ASCII stays one byte; a character
        // outside GBK, even one of two UTF-16 units, becomes a single '?'.
        QCOMPARE(ReceiptBytes(QStringLiteral("可A")), QByteArray("\xbf\xc9" "A"));
        QCOMPARE(ReceiptBytes(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    }

    // Each feed line is sent as "\r\r\n"; with zero feed lines nothing follows the last receipt
    // line.
    void portBytes_data()
    {
        QTest::addColumn<int>("feed");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("no feed") << 0 << QByteArray();
        QTest::newRow("three feed lines") << 3 << QByteArray("\r\r\n\r\r\n\r\r\n");
    }
    void portBytes()
    {
        QFETCH(int, feed);
        QFETCH(QByteArray, tail);
        // text() appends without ending the line and line() ends it, so the three column calls
        // build one row of 10 + 4 + 8 = 22 bytes.
        Receipt r;
        r.center(QStringLiteral("泽沃超市"));
        r.separator();
        r.text(FitBytes(QStringLiteral("可乐"), 10));
        r.text(FitBytesRight(QStringLiteral("2"), 4));
        r.line(FitBytesRight(QStringLiteral("6.00"), 8));
        // Each port receipt starts with ESC @, the ESC/POS printer reset, followed by a line end.
        QByteArray expected("\x1b@\r\n");
        // The centred title is four characters, 8 bytes; (32 − 8) / 2 = 12 blanks go on each side,
        // so the line fills the same 32-byte width as the separator.
        expected += QByteArray(12, ' ') + ToGbkTitle() + QByteArray(12, ' ') + "\r\n";
        expected += QByteArray(32, '-') + "\r\n";
        // The columns have no gap between them: "可乐" padded on the right to 10 bytes, "2"
        // right-aligned in 4, "6.00" right-aligned in 8.
        expected += QByteArray("\xbf\xc9\xc0\xd6      ") + "   2" + "    6.00" + "\r\n";
        expected += tail;
        QCOMPARE(PortReceiptBytes(r, feed), expected);
    }

    void portRouteIntoFile()
    {
        QTemporaryDir dir;
        const QString port = EmptyFile(dir, QStringLiteral("lp0"));
        ReceiptPrinterSettings s;
        s.present = true;
        s.type = QStringLiteral("POS小票机");
        s.port = port;
        s.feedLines = 1;
        Receipt r;
        r.line(QStringLiteral("合计:12.00"));
        MessageCapture mc;
        // Two copies are asked for, yet the file holds one receipt, so what remains is what the
        // last opening wrote; feedLines = 1 gives the single trailing "\r\r\n".
        QVERIFY(PrintReceipt(r, s, 2));
        // The port is opened anew for each copy.
        QCOMPARE(FileBytes(port), QByteArray("\x1b@\r\n") + ReceiptBytes(QStringLiteral("合计:12.00")) + "\r\n\r\r\n");
        // A successful print shows the user nothing.
        QVERIFY(mc.entries.isEmpty());
    }

    void deadPortShowsTheErrorPerCopy()
    {
        QTemporaryDir dir;
        ReceiptPrinterSettings s;
        s.present = true;
        s.type = QStringLiteral("POS");
        // A path that does not exist inside the temporary directory, so opening the port fails.
        s.port = dir.filePath(QStringLiteral("absent"));
        Receipt r;
        r.line(QStringLiteral("x"));
        MessageCapture mc;
        QVERIFY(!PrintReceipt(r, s, 2));
        // The error appears once per copy, two for two copies, and PrintReceipt reports failure.
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList(2, PortReceiptErrorMessage()));
        // The failed open must not create the port path.
        QVERIFY(!QFileInfo::exists(s.port));
        // With present false no printer is used: PrintReceipt reports success and shows nothing.
        s.present = false;
        mc.clear();
        QVERIFY(PrintReceipt(r, s, 2));
        QVERIFY(mc.entries.isEmpty());
    }

    // The driver route is taken when the type contains "普通" anywhere; every other type, the empty
    // one included, goes to the port.
    void routeChoice_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("driver");
        QTest::newRow("ordinary") << "普通打印机" << true;
        QTest::newRow("contains 普通") << "一台普通的" << true;
        QTest::newRow("pos") << "POS小票机" << false;
        QTest::newRow("empty") << "" << false;
    }
    void routeChoice()
    {
        QFETCH(QString, type);
        QFETCH(bool, driver);
        QTemporaryDir dir;
        const QString port = EmptyFile(dir, QStringLiteral("lp0"));
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        PdfPrinterDriver d(pdf);
        DriverScope scope(&d);
        ReceiptPrinterSettings s;
        s.present = true;
        s.type = type;
        s.port = port;
        Receipt r;
        r.line(QStringLiteral("ROUTE"));
        MessageCapture mc;
        QVERIFY(PrintReceipt(r, s, 1));
        // Exactly one route receives the receipt: the PDF exists only for the driver route, and
        // only then does the port file stay empty.
        QCOMPARE(QFileInfo::exists(pdf), driver);
        QCOMPARE(FileBytes(port).isEmpty(), driver);
    }

    // The driver route moves x by half a character width per GBK byte. With cw = 20: a receipt
    // starts at x = 10, "数量" (4 bytes) brings it to 10 + 40 = 50, and "12" (2 bytes) to 70.
    void driverAdvancesByBytes()
    {
        QTemporaryDir dir;
        PdfPrinterDriver d(dir.filePath(QStringLiteral("x.pdf")));
        ReceiptDriverRoute route(&d);
        route.BeginReceipt();
        const int cw = route.charWidth();
        QVERIFY(cw > 0);
        // A receipt begins half a character in from the left and one line height down.
        QCOMPARE(route.x(), cw / 2);
        QCOMPARE(route.y(), route.lineHeight());
        route.PrintText(QStringLiteral("数量"));
        QCOMPARE(route.x(), cw / 2 + 4 * cw / 2);
        route.PrintText(QStringLiteral("12"));
        QCOMPARE(route.x(), cw / 2 + 4 * cw / 2 + 2 * cw / 2);
        const int y = route.y();
        route.NewReceiptLine();
        // A new line adds a third of a line height of spacing on top of the line height, and x
        // returns to the left margin.
        QCOMPARE(route.y(), y + route.lineHeight() / 3 + route.lineHeight());
        QCOMPARE(route.x(), cw / 2);
        route.EndReceipt(false);
    }

    void driverRouteIntoPdf()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        PdfPrinterDriver d(pdf);
        DriverScope scope(&d);
        ReceiptPrinterSettings s;
        s.present = true;
        s.type = QStringLiteral("普通打印机");
        s.fontSize = 9;
        s.feedLines = 2;
        Receipt r;
        r.center(QStringLiteral("泽沃超市"));
        r.text(FitBytes(QStringLiteral("可乐"), 10));
        r.line(FitBytesRight(QStringLiteral("6.00"), 8));
        r.text(FitBytes(QStringLiteral("Cola 330ml"), 10));
        r.line(FitBytesRight(QStringLiteral("12.00"), 8));
        r.separator();
        r.line(QStringLiteral("谢谢惠顾"));
        MessageCapture mc;
        // The driver route goes through PrintReceipt to the PDF and is checked only through the
        // text read back from it.
        QVERIFY(PrintReceipt(r, s, 1));
        // When ZV_SCREENSHOT_DIR is set, the PDF is copied there to be looked at; the test passes
        // either way.
        if (const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !keep.isEmpty())
            QFile::copy(pdf, keep + QStringLiteral("/receipt-driver.pdf"));
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("泽沃超市")), qPrintable(text));
        // Any run of whitespace may separate name and price, because the padded columns come back
        // from -layout as spaces.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("可乐\\s+6\\.00"))), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("谢谢惠顾")));
        // Title before closing line shows the receipt lines keep their order on the page.
        QVERIFY(text.indexOf(QStringLiteral("泽沃超市")) < text.indexOf(QStringLiteral("谢谢惠顾")));
    }

    void pageLinesBreakPages()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("pages.pdf"));
        PdfPrinterDriver d(pdf);
        ReceiptDriverRoute route(&d);
        route.Prt_PageLines = 5;
        route.BeginReceipt();
        for (int i = 0; i < 9; ++i) route.PrintLine(QStringLiteral("LINE%1").arg(i));
        route.EndReceipt(false);
        const QString text = PdfText(pdf);
        // Three lines per page: the count plus one break line plus one reaches five.
        QCOMPARE(text.count(QLatin1Char('\f')), 3);
        QVERIFY(text.contains(QStringLiteral("LINE8")));
    }

    void testPrintPort()
    {
        QTemporaryDir dir;
        ReceiptPrinterSettings s;
        // The test print uses only type and port; present is left at its default.
        s.type = QStringLiteral("POS小票机");
        s.port = EmptyFile(dir, QStringLiteral("lp"));
        MessageCapture mc;
        QVERIFY(TestPrint(s));
        // The port test page is a reset, then blank lines sent as "\n\r\n", the heading, the test
        // text indented by four spaces, and four more blank lines.
        QByteArray expected("\x1b@\r\n\n\r\n");
        expected += ReceiptBytes(TestPrintHeading()) + "\r\n\n\r\n";
        expected += ReceiptBytes(QStringLiteral("    POS小票打印机打印测试")) + "\r\n";
        expected += "\n\r\n\n\r\n\n\r\n\n\r\n";
        QCOMPARE(FileBytes(s.port), expected);
        // A port that does not exist fails, and the test print error is shown once.
        s.port = dir.filePath(QStringLiteral("none"));
        QVERIFY(!TestPrint(s));
        QCOMPARE(mc.texts(), QStringList{TestPrintErrorMessage()});
    }

    void testPrintDriver()
    {
        QTemporaryDir dir;
        ReceiptPrinterSettings s;
        s.type = QStringLiteral("普通打印机");
        MessageCapture mc;
        {
            // With no driver installed the message adds a line saying that other printer types
            // need no driver.
            DriverScope none(nullptr);
            QVERIFY(!TestPrint(s));
            QCOMPARE(mc.texts(), QStringList{NoPrinterMessage() + QStringLiteral("\n选择其它类型的就不用安装驱动")});
        }
        const QString pdf = dir.filePath(QStringLiteral("test.pdf"));
        PdfPrinterDriver d(pdf);
        DriverScope scope(&d);
        mc.clear();
        QVERIFY(TestPrint(s));
        QVERIFY(mc.entries.isEmpty());
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("POS小票打印机打印测试")), qPrintable(text));
        // The heading is compared trimmed, because the PDF's text need not keep its leading and
        // trailing blanks.
        QVERIFY(text.contains(TestPrintHeading().trimmed()));
    }

    // ResolvePrinterIndex prefers the stored name. With A, B: name B found gives index 1 whatever
    // the old index; a missing or empty name keeps the stored index; a negative index with no name
    // falls back to 0.
    void printerChosenByName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("chosen");
        const QStringList two{QStringLiteral("A"), QStringLiteral("B")};
        QTest::newRow("name moved") << two << 0 << "B" << 1;
        QTest::newRow("name gone") << two << 1 << "C" << 1;
        QTest::newRow("no name") << two << 1 << "" << 1;
        QTest::newRow("negative index") << two << -1 << "" << 0;
    }
    void printerChosenByName()
    {
        QFETCH(QStringList, names);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(int, chosen);
        QCOMPARE(ResolvePrinterIndex(names, index, name), chosen);
    }

private:
    // The title's GBK bytes, 8 for four characters, used to build the expected port bytes.
    static QByteArray ToGbkTitle() { return ReceiptBytes(QStringLiteral("泽沃超市")); }
};

QTEST_MAIN(TstReceipt)
#include "tst_receipt.moc"
