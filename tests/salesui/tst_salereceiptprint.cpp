// The printed sale receipt on both routes: the exact GBK bytes on the port
// (a real file standing in for it), the failure message per copy, and the
// driver route rendered to a PDF and read back.
#include "lists/PdfText.h"
#include "devices/ui/QtPrinterDriver.h"
#include "sales/SalePricing.h"
#include "sales/SaleReceiptPrinter.h"
#include "support/MessageCapture.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

SaleReceiptLayout::Data receiptData()
{
    SaleReceiptLayout::Data d;
    d.title1 = QStringLiteral("泽沃超市");
    d.footer1 = QStringLiteral("欢迎再次光临");
    d.posNo = QStringLiteral("001");
    d.number = QStringLiteral("NO.0001001260504102030");
    d.now = QDateTime(QDate(2026, 5, 4), QTime(10, 20, 30));
    d.member.编号 = QStringLiteral("000100001");
    d.member.卡号 = QStringLiteral("C0001");
    d.member.姓名 = QStringLiteral("张三");
    d.member.类型 = QStringLiteral("金卡");
    d.member.卡内金额 = Money::fromString(QStringLiteral("300.50"));
    SaleGoods cola, crisps;
    cola.名称 = QStringLiteral("可口可乐");
    cola.零售价 = Money::fromString(QStringLiteral("10.00"));
    crisps.名称 = QStringLiteral("薯片");
    crisps.零售价 = Money::fromString(QStringLiteral("3.50"));
    d.lines << SalePricing::LineAtPrice(cola, cola.零售价, QStringLiteral("3"))
            << SalePricing::LineAtPrice(crisps, crisps.零售价, QStringLiteral("2"));
    d.totalQuantity = QStringLiteral("5");
    d.listTotal = Money::fromString(QStringLiteral("37.00"));
    d.card = Money::fromString(QStringLiteral("37.00"));
    d.remark = QStringLiteral("谢谢");
    return d;
}

// The type string picks the route: "POS小票机" for the port and "普通打印机" for the driver. feed sets
// 小票机走纸行数.
DeviceSettings printerOn(const QString &type, const QString &port, int feed)
{
    DeviceSettings s;
    s.是否有小票机 = true;
    s.小票机类型 = type;
    s.小票打印机端口 = port;
    s.小票机编号 = 0;
    s.小票机打印字体 = 10;
    s.小票机走纸行数 = feed;
    return s;
}

// Encodes expected text the way the port route writes it.
QByteArray gbk(const QString &s)
{
    QStringEncoder e("GBK");
    return e.encode(s);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Returns a marker instead of empty bytes, so a file that was never created cannot pass for
    // one left empty.
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Creates an empty file so the port path exists and can be opened for writing.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

class TstSaleReceiptPrint : public QObject {
    Q_OBJECT
private slots:
    void portRouteWritesTheBytes()
    {
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("lp0"));
        QVERIFY(touch(port));
        MessageCapture messages;
        QVERIFY(PrintSaleReceipt(receiptData(), printerOn(QStringLiteral("POS小票机"), port, 2), 1));
        QVERIFY(messages.entries.isEmpty());
        // The port layout is 32 characters wide, as the centred title and its padding show.
        const QString dashes(32, QLatin1Char('-'));
        const QStringList lines{
            QStringLiteral("            泽沃超市            "),
            QStringLiteral("            --------            "),
            QStringLiteral("编号:000100001    卡号:C0001"),
            QStringLiteral("姓名:张三         类型:金卡"),
            QStringLiteral("时间:2026-05-04 10:20:30 POS:001"),
            QStringLiteral("单号:NO.0001001260504102030"),
            dashes,
            QStringLiteral("品称               数量  单价  "),
            QStringLiteral("可口可乐            3   10.00  "),
            QStringLiteral("薯片                2    3.50  "),
            dashes,
            QStringLiteral("总数:5 合计:37.00 折扣:100%"),
            QStringLiteral("应付总额:37.00  现金实付:0.00"),
            QStringLiteral("卡内实付:37.00  找零金额:0.00"),
            dashes,
            QStringLiteral("卡内原余额:300.50   现余:263.50"),
            dashes,
            QStringLiteral("备注:谢谢"),
            dashes,
            QStringLiteral("          欢迎再次光临          "),
        };
        // The port output starts with a fixed escape sequence and CRLF, then each line in GBK
        // ending in CRLF. The feed of 2 adds two "\r\r\n".
        QByteArray expected("\x1b@\r\n");
        for (const QString &l : lines) expected += gbk(l) + "\r\n";
        expected += "\r\r\n\r\r\n";
        QCOMPARE(readAll(port), expected);
    }

    void portFailureIsShownPerCopy()
    {
        QTemporaryDir dir;
        MessageCapture messages;
        // Inside a folder that does not exist, so the port cannot be opened.
        const QString missing = dir.filePath(QStringLiteral("no-such-folder/lp0"));
        QVERIFY(!PrintSaleReceipt(receiptData(), printerOn(QStringLiteral("POS小票机"), missing, 0), 2));
        const QString text = QStringLiteral("找不到POS小票打印机,是否您没有打开电源或是端口设置错误");
        // With 2 copies the failure message is shown twice, once per copy, and the call returns
        // false.
        QCOMPARE(messages.texts(QStringLiteral("error")), (QStringList{text, text}));
    }

    // Cases that print nothing yet count as success: no receipt printer, or a copy count of 0 or
    // below.
    void nothingPrinted_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("copies");
        QTest::newRow("no receipt printer") << false << 1;
        QTest::newRow("no copies") << true << 0;
        QTest::newRow("negative copies") << true << -1;
    }
    void nothingPrinted()
    {
        QFETCH(bool, present);
        QFETCH(int, copies);
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("lp0"));
        QVERIFY(touch(port));
        DeviceSettings s = printerOn(QStringLiteral("POS小票机"), port, 0);
        s.是否有小票机 = present;
        MessageCapture messages;
        QVERIFY(PrintSaleReceipt(receiptData(), s, copies));
        // The port file stays empty and no message is shown.
        QCOMPARE(readAll(port), QByteArray());
        QVERIFY(messages.entries.isEmpty());
    }

    void driverRouteToPdf()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        QtPrinterDriver driver;
        driver.setPdfOutput(pdf);
        // SetPrinterDriver returns the driver it replaces. Restoring it before any check means a
        // failing check cannot leave this test driver installed.
        zv::PrinterDriver *previous = zv::SetPrinterDriver(&driver);
        MessageCapture messages;
        const bool printed = PrintSaleReceipt(receiptData(), printerOn(QStringLiteral("普通打印机"), QString(), 3), 1);
        zv::SetPrinterDriver(previous);
        QVERIFY(printed);
        QVERIFY(messages.entries.isEmpty());
        // The PDF's text is read back per page, and the whole receipt fits on one page.
        const QStringList pages = PdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        // The wider columns of the ordinary printer and its two-blank gaps.
        const QStringList expected{
            QStringLiteral("泽沃超市"), QStringLiteral("----------"),
            QStringLiteral("编号:000100001     卡号:C0001"),
            QStringLiteral("姓名:张三          类型:金卡"),
            QStringLiteral("时间:2026-05-04 10:20:30 POS:001"),
            QStringLiteral("单号:NO.0001001260504102030"),
            QString(32, QLatin1Char('-')),
            QStringLiteral("品称 数量 单价"),
            QStringLiteral("可口可乐 3 10.00"),
            QStringLiteral("薯片 2 3.50"),
            QString(32, QLatin1Char('-')),
            QStringLiteral("总数:5  合计:37.00  折扣:100%"),
            QStringLiteral("应付总额:37.00 现金实付:0.00"),
            QStringLiteral("卡内实付:37.00 找零金额:0.00"),
            QString(32, QLatin1Char('-')),
            QStringLiteral("卡内原余额:300.50 现余:263.50"),
            QString(32, QLatin1Char('-')),
            QStringLiteral("备注:谢谢"),
            QString(32, QLatin1Char('-')),
            QStringLiteral("欢迎再次光临"),
        };
        // pdftotext may merge two touching dashes of a separator into one,
        // so the text is compared without dashes and the separators are
        // counted as runs.
        const auto noDashes = [](QString t) { return Squeezed(t.remove(QLatin1Char('-'))); };
        QCOMPARE(noDashes(pages[0]), noDashes(expected.join(QString())));
        int separators = 0;
        // A run of 28 or more dashes still counts as one 32-dash separator after a few dashes
        // merge. The 10-dash title underline stays below that length. The layout has five
        // separators.
        for (auto it = QRegularExpression(QStringLiteral("-{28,}")).globalMatch(pages[0]); it.hasNext(); it.next()) ++separators;
        QCOMPARE(separators, 5);
        // The line text as laid out for the driver (not the port's narrower one).
        const QStringList laid = SaleReceiptLayout::Lines(receiptData(), true);
        QVERIFY(laid.contains(QStringLiteral("编号:000100001     卡号:C0001")));
    }

    void driverFailureIsShownOnce()
    {
        QTemporaryDir dir;
        // A driver whose only printer cannot be opened.
        struct Broken : zv::PrinterDriver {
            QStringList PrinterNames() override { return {QStringLiteral("坏打印机")}; }
            std::unique_ptr<QPagedPaintDevice> OpenPrinter(int, bool, QString *error) override
            {
                if (error) *error = QStringLiteral("offline");
                return nullptr;
            }
        } broken;
        zv::PrinterDriver *previous = zv::SetPrinterDriver(&broken);
        MessageCapture messages;
        // Three copies are asked for, but the driver route shows a single error, unlike the port
        // route's one per copy.
        const bool printed = PrintSaleReceipt(receiptData(), printerOn(QStringLiteral("普通打印机"), QString(), 0), 3);
        zv::SetPrinterDriver(previous);
        QVERIFY(!printed);
        QCOMPARE(messages.texts(QStringLiteral("error")).size(), 1);
    }
};

QTEST_MAIN(TstSaleReceiptPrint)
#include "tst_salereceiptprint.moc"
