// Goods labels: the symbology a code gets, the label positions of each
// print mode, the layout file, and a sheet written to PDF and read back
// (text with pdftotext, bar codes with zbarimg).
#include "goods/BarcodeSymbol.h"
#include "goods/LabelLayout.h"
#include "goods/LabelSheet.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using BarcodeSymbol::Symbology;
// Registering the enum lets Symbology be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Symbology)

namespace {

// Waits up to two minutes. On a timeout, or a program that does not start, it returns an empty
// string and leaves exitCode untouched, so callers that preset it to -1 see a failure.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) return QString();
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds a label item whose price is given in fen, so 250 prints as ￥2.50 and 1050 as ￥10.50. The
// number is "N-" plus the name.
LabelItem item(const QString &name, const QString &code, qint64 fen, double stock = 1)
{
    LabelItem it;
    it.编号 = QStringLiteral("N-") + name;
    it.名称 = name;
    it.条形码 = code;
    it.零售价 = Money::fromFen(fen);
    it.库存数量 = stock;
    return it;
}

} // namespace

class TestLabels : public QObject {
    Q_OBJECT
private slots:
    void symbology_data();
    void symbology();
    void positions_data();
    void positions();
    void defaultLayoutAndFile();
    void sheetToPdfDecodes();
};

// chosen is what Choose picks from the text; encoded is what Encode can actually draw. Blanks
// around the code are trimmed. An EAN-13 or EAN-8 with a wrong check digit, a letter, or twelve
// digits falls back to Code128. Empty or blank text gives none.
void TestLabels::symbology_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<Symbology>("chosen");
    QTest::addColumn<Symbology>("encoded");
    QTest::newRow("EAN-13") << "6901234567892" << Symbology::EAN13 << Symbology::EAN13;
    QTest::newRow("EAN-13 with blanks") << " 6901234567892 " << Symbology::EAN13 << Symbology::EAN13;
    QTest::newRow("EAN-13 wrong check") << "6901234567891" << Symbology::Code128 << Symbology::Code128;
    QTest::newRow("EAN-13 length with letter") << "69012345678A2" << Symbology::Code128 << Symbology::Code128;
    QTest::newRow("EAN-8") << "96385074" << Symbology::EAN8 << Symbology::EAN8;
    QTest::newRow("EAN-8 wrong check") << "96385075" << Symbology::Code128 << Symbology::Code128;
    QTest::newRow("twelve digits") << "690123456789" << Symbology::Code128 << Symbology::Code128;
    QTest::newRow("letters") << "ABC-123" << Symbology::Code128 << Symbology::Code128;
    QTest::newRow("empty") << "" << Symbology::None << Symbology::None;
    QTest::newRow("blank") << "   " << Symbology::None << Symbology::None;
    // Code 128 holds Latin-1 only: Chinese characters give no bar code.
    QTest::newRow("chinese") << "可乐01" << Symbology::Code128 << Symbology::None;
}

void TestLabels::symbology()
{
    QFETCH(QString, code);
    QFETCH(Symbology, chosen);
    QFETCH(Symbology, encoded);
    QCOMPARE(BarcodeSymbol::Choose(code), chosen);
    const BarcodeSymbol::Drawing d = BarcodeSymbol::Encode(code);
    QCOMPARE(d.symbology, encoded);
    QCOMPARE(d.isEmpty(), encoded == Symbology::None);
    // The drawing carries the trimmed text, not the text as typed.
    if (!d.isEmpty()) QCOMPARE(d.text, code.trimmed());
}

// Positions lists, for each label slot, the index of the item printed there; -1 marks a skipped
// slot, and skips come first. Mode 0 gives one label per item whatever its stock. Mode 2 gives
// count labels each. Mode 1 gives one per whole unit of stock: 2.7 gives 2; 0, −3 and 0.9 give
// none. Mode -1 gives nothing, not even the skips.
void TestLabels::positions_data()
{
    QTest::addColumn<QList<double>>("stocks");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("skip");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("single") << QList<double>{5, 0} << 0 << 0 << 0 << QList<int>{0, 1};
    QTest::newRow("skip 3, two each") << QList<double>{1, 1} << 2 << 2 << 3 << QList<int>{-1, -1, -1, 0, 0, 1, 1};
    QTest::newRow("by stock") << QList<double>{2.7, 0, -3, 1, 0.9} << 1 << 0 << 1 << QList<int>{-1, 0, 0, 3};
    QTest::newRow("cancelled") << QList<double>{1} << -1 << 0 << 2 << QList<int>{};
    QTest::newRow("nothing but skips") << QList<double>{} << 0 << 0 << 2 << QList<int>{-1, -1};
}

void TestLabels::positions()
{
    QFETCH(QList<double>, stocks);
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(int, skip);
    QFETCH(QList<int>, expected);
    QList<LabelItem> items;
    for (double s : stocks) items << item(QStringLiteral("x"), QString(), 0, s);
    QCOMPARE(LabelSheet::Positions(items, LabelMode(mode), count, skip), expected);
    // The count must equal the length of the list, for each mode.
    QCOMPARE(LabelSheet::PositionCount(items, LabelMode(mode), count, skip), qint64(expected.size()));
}

void TestLabels::defaultLayoutAndFile()
{
    const LabelLayout d = LabelLayout::Default();
    QCOMPARE(d.label, QSizeF(40, 30));
    QCOMPARE(d.columns(), 4);
    QCOMPARE(d.rows(), 9);
    // Default labels are 40 by 30, 4 across and 9 down. Position 5 is row 1, column 1, so its
    // origin is the margin of 5 plus a pitch of 42 by 32.
    QCOMPARE(d.positionOrigin(5), QPointF(5 + 42, 5 + 32));
    // With 36 positions per sheet, position 36 wraps to the first position of the next sheet.
    QCOMPARE(d.positionOrigin(36), QPointF(5, 5));   // first of the next sheet
    for (const char *k : {"名称", "条形码", "零售价"}) QVERIFY(d.field(QString::fromUtf8(k))->visible);

    QTemporaryDir dir;
    const QString path = LabelLayout::FilePath(dir.path());
    QVERIFY(path.endsWith(QStringLiteral("/Param/label-layout.json")));
    QString error;
    // A missing file yields the default layout without an error text; unreadable JSON yields the
    // default with one.
    QCOMPARE(LabelLayout::Load(path, &error).label, QSizeF(40, 30));   // missing file: default
    QVERIFY(error.isEmpty());
    LabelLayout l = d;
    l.label = QSizeF(50, 25);
    // The sheet equals the label and has no margins or gaps, so exactly one label fits per sheet.
    l.sheet = QSizeF(50, 25);
    l.marginLeft = l.marginTop = l.gapX = l.gapY = 0;
    l.field(QStringLiteral("名称"))->fontPt = 12;
    l.field(QStringLiteral("编号"))->visible = true;
    QVERIFY(l.save(path, &error));
    const LabelLayout back = LabelLayout::Load(path, &error);
    QVERIFY(error.isEmpty());
    QCOMPARE(back.label, QSizeF(50, 25));
    QCOMPARE(back.perSheet(), 1);
    QCOMPARE(back.field(QStringLiteral("名称"))->fontPt, 12.0);
    QVERIFY(back.field(QStringLiteral("编号"))->visible);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    f.close();
    QCOMPARE(LabelLayout::Load(path, &error).label, QSizeF(40, 30));
    QVERIFY(!error.isEmpty());
}

void TestLabels::sheetToPdfDecodes()
{
    QTemporaryDir dir;
    const QList<LabelItem> items{item(QStringLiteral("矿泉水"), QStringLiteral("6901234567892"), 250),
                                 item(QStringLiteral("口香糖"), QStringLiteral("96385074"), 1050),
                                 item(QStringLiteral("自制面包"), QStringLiteral("ABC-123"), 800),
                                 item(QStringLiteral("散装糖"), QStringLiteral("6901234567891"), 1200),
                                 item(QStringLiteral("无码货"), QString(), 100)};
    LabelLayout layout = LabelLayout::Default();
    // One label per page, so that each page holds one bar code.
    layout.sheet = layout.label;
    layout.marginLeft = layout.marginTop = 0;
    // Skip 1 plus five items gives six positions, and with one label per sheet six pages. The
    // first page is the blank skipped slot.
    const QList<int> positions = LabelSheet::Positions(items, LabelMode::Single, 0, 1);
    LabelSheet::Renderer r(layout, items, positions);
    QCOMPARE(r.pageCount(), 6);
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    QString error;
    QVERIFY2(r.writePdf(pdf, &error), qPrintable(error));

    // pdftotext separates pages with a form feed, so the split index is the page index.
    const QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    QVERIFY(pages.size() >= 6);
    QVERIFY(pages[0].trimmed().isEmpty());   // the skipped position
    QVERIFY(pages[1].contains(QStringLiteral("矿泉水")));
    // 250 fen prints as ￥2.50.
    QVERIFY(pages[1].contains(QStringLiteral("￥2.50")));
    QVERIFY(pages[2].contains(QStringLiteral("口香糖")) && pages[2].contains(QStringLiteral("￥10.50")));
    QVERIFY(pages[5].contains(QStringLiteral("无码货")));

    // Every page as a picture; zbarimg reads the bar codes back.
    int code = -1;
    // pdftoppm numbers its PNG files from 1, so page-2 holds the first item. Pages are rendered at
    // 600 dpi in grayscale before zbarimg reads them.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"),
                                     QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))},
        &code);
    QCOMPARE(code, 0);
    const struct { int page; const char *expected; } pagesWithCodes[] = {
        {2, "EAN-13:6901234567892"}, {3, "EAN-8:96385074"}, {4, "CODE-128:ABC-123"}, {5, "CODE-128:6901234567891"}};
    for (const auto &p : pagesWithCodes) {
        const QString png = dir.filePath(QStringLiteral("page-%1.png").arg(p.page));
        QVERIFY2(QFile::exists(png), qPrintable(png));
        const QString out = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}).trimmed();
        QCOMPARE(out, QString::fromUtf8(p.expected));
    }
    // The sixth page holds the item without a code, so zbarimg finds nothing on it.
    const QString none = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir.filePath(QStringLiteral("page-6.png"))});
    QVERIFY(none.trimmed().isEmpty());
}

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
