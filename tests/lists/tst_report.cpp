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
