// The report engine: a report of 120 rows written to PDF and read back with
// pdftotext (title, headings and print date on every page, "第N页" from the
// first page to the last, every row once, wrapped memo text whole, the
// totals line at the end), and the page-by-page layout of a 100,000-row
// report.
#include "lists/ReportRenderer.h"
#include "PdfText.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

ReportDefinition Sample(int rows)
{
    ReportDefinition d;
    d.title = QStringLiteral("操作日志信息");
    d.columns = {{QStringLiteral("操作时间"), 150}, {QStringLiteral("操作员"), 80}, {QStringLiteral("收银机"), 60},
                 {QStringLiteral("事件"), 400, true}};
    for (int i = 1; i <= rows; ++i) {
        // Every seventh row has a long event that must wrap, ending in a marker.
        QString event = QStringLiteral("行%1").arg(i, 4, 10, QLatin1Char('0'));
        if (i % 7 == 0) event += QStringLiteral("，") + QString(12, QChar(0x4E2D)).repeated(10) + QStringLiteral("尾%1").arg(i);
        d.rows << QStringList{QStringLiteral("2024-03-01 12:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                              QStringLiteral("管理员"), QStringLiteral("001"), event};
    }
    d.totals = QStringLiteral("合计  总记录数:%1").arg(rows);
    d.printDate = QDate(2024, 3, 5);
    return d;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void pdfOf120Rows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.pdf"));
        ReportRenderer r(Sample(120));
        QString error;
        QVERIFY2(r.writePdf(path, &error), qPrintable(error));
        const int pages = r.pageCount();
        QVERIFY(pages >= 3);
        if (const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !shots.isEmpty())
            r.pageImage(0, 1.5).save(shots + QStringLiteral("/report-page1.png"));
        const QStringList text = PdfPages(path);
        QCOMPARE(text.size(), pages);
        QString all;
        for (int i = 0; i < pages; ++i) {
            const QString page = Squeezed(text[i]);
            QVERIFY2(page.contains(QStringLiteral("操作日志信息")), qPrintable(QString::number(i)));
            for (const char *h : {"操作时间", "操作员", "收银机", "事件"}) QVERIFY(page.contains(QString::fromUtf8(h)));
            QVERIFY(page.contains(QStringLiteral("打印日期：2024-03-05")));
            QVERIFY2(page.contains(QStringLiteral("第%1页").arg(i + 1)), qPrintable(page.right(40)));
            all += page;
        }
        // Every row once, in order; long events whole.
        int last = -1;
        for (int i = 1; i <= 120; ++i) {
            const QString marker = QStringLiteral("行%1").arg(i, 4, 10, QLatin1Char('0'));
            QCOMPARE(all.count(marker), 1);
            const int at = int(all.indexOf(marker));
            QVERIFY(at > last);
            last = at;
            if (i % 7 == 0) QVERIFY2(all.contains(QStringLiteral("尾%1").arg(i)), qPrintable(marker));
        }
        QVERIFY(Squeezed(text.last()).contains(QStringLiteral("合计总记录数:120")));
        QVERIFY(!Squeezed(text.first()).contains(QStringLiteral("合计总记录数")) || pages == 1);
    }

    // Codes are printed whole: the goods report's columns (and a crowded
    // report of many columns, where the other columns give way) size to
    // their values, an empty column takes only what its heading needs, and
    // a heading wider than its column wraps instead of being cut.
    void keyValuesPrintedWhole_data()
    {
        QTest::addColumn<int>("extraColumns");
        QTest::newRow("goods report") << 0;
        QTest::newRow("crowded") << 6;
    }
    void keyValuesPrintedWhole()
    {
        QFETCH(int, extraColumns);
        ReportDefinition d;
        d.title = QStringLiteral("商品信息");
        d.columns = {{QStringLiteral("编号"), 110, false, false, true}, {QStringLiteral("名称"), 200},
                     {QStringLiteral("条形码"), 130, false, false, true}, {QStringLiteral("辅助条码"), 110, false, false, true},
                     {QStringLiteral("类型"), 80}, {QStringLiteral("零售价"), 70, false, true},
                     {QStringLiteral("最低售价"), 70, false, true}, {QStringLiteral("库存数量"), 70}};
        for (int i = 0; i < extraColumns; ++i) d.columns << ReportColumn{QStringLiteral("是否参与积分%1").arg(i), 80};
        for (int i = 1; i <= 40; ++i) {
            QStringList row{QStringLiteral("000100%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("可口可乐零度碳酸饮料%1").arg(i),
                            QStringLiteral("69244362%1").arg(41000 + i), QString(), QStringLiteral("饮料"),
                            QStringLiteral("3.50"), QStringLiteral("3.00"), QString::number(i * 7)};
            for (int c = 0; c < extraColumns; ++c) row << QStringLiteral("是");
            d.rows << row;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("goods.pdf"));
        ReportRenderer r(d);
        QVERIFY(r.writePdf(path));
        if (const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !shots.isEmpty())
            r.pageImage(0, 1.5).save(shots + QStringLiteral("/report-goods-%1.png").arg(extraColumns));
        const QString text = PdfPages(path).join(QString());
        for (int i = 1; i <= 40; ++i) {
            QVERIFY2(text.contains(QStringLiteral("000100%1").arg(i, 5, 10, QLatin1Char('0'))), qPrintable(QString::number(i)));
            QVERIFY2(text.contains(QStringLiteral("69244362%1").arg(41000 + i)), qPrintable(QString::number(i)));
        }
        if (extraColumns == 0) QVERIFY(!text.contains(QChar(0x2026)));   // nothing cut off with "…"
        // The empty column is no wider than its heading needs.
        if (extraColumns == 0) QVERIFY(r.columnWidthsForTest()[3] < r.columnWidthsForTest()[1]);
        else QVERIFY(text.contains(QStringLiteral("3.50")));
        const QString squeezed = Squeezed(text);
        if (extraColumns == 0)
            for (const char *h : {"编号", "条形码", "辅助条码", "最低售价", "库存数量"}) QVERIFY(squeezed.contains(QString::fromUtf8(h)));
    }

    // The log report puts the print date in the page footer, on the line of
    // "第1页"; other reports in the title band above the headings.
    void printDateInFooter()
    {
        ReportDefinition d = Sample(3);
        d.totals.clear();
        QTemporaryDir dir;
        const auto lineOf = [](const QString &path, const QString &what) { return PdfLineOf(PdfLayoutLines(path), what); };
        d.printDateInFooter = true;
        const QString footed = dir.filePath(QStringLiteral("footed.pdf"));
        QVERIFY(ReportRenderer(d).writePdf(footed));
        QCOMPARE(Squeezed(PdfPages(footed).value(0)).count(QStringLiteral("打印日期：2024-03-05")), 1);
        QVERIFY(lineOf(footed, QStringLiteral("行0003")) >= 0);
        QCOMPARE(lineOf(footed, QStringLiteral("打印日期：")), lineOf(footed, QStringLiteral("第1页")));
        d.printDateInFooter = false;
        const QString titled = dir.filePath(QStringLiteral("titled.pdf"));
        QVERIFY(ReportRenderer(d).writePdf(titled));
        QVERIFY(lineOf(titled, QStringLiteral("打印日期：")) < lineOf(titled, QStringLiteral("行0001")));
    }

    void emptyReportHasOnePage()
    {
        ReportRenderer r(Sample(0));
        QCOMPARE(r.pageCount(), 1);
        QVERIFY(!r.pageImage(0, 1.0).isNull());
    }

    void largeReportIsLaidOutAsShown()
    {
        ReportRenderer r(Sample(100000));
        QVERIFY(r.estimatedPages() > 1000);
        QVERIFY(r.ensurePage(0));
        QVERIFY(!r.complete());
        QVERIFY(r.knownPages() <= 2);
        const QImage first = r.pageImage(0, 1.0);
        QVERIFY(!first.isNull());
        QVERIFY(r.knownPages() <= 2);
        QVERIFY(r.ensurePage(10));
        QCOMPARE(r.knownPages(), 11);
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
