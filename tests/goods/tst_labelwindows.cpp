// The label dialog, the label preview and the layout editor, driven with
// key presses; the whole label print of a goods list on both engines.
#include "GoodsFixture.h"
#include "goods/ui/TfrmBarPrint.h"
#include "goods/ui/TfrmLabelDesign.h"
#include "goods/ui/TfrmLabelPreview.h"
#include "support/MessageCapture.h"

#include <QScreen>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Clears with Ctrl+A and Backspace, then types key by key, so the edits' input filtering applies
// to each character.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Waits up to a minute and returns whatever pdftotext printed, which is empty if it did not run.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestLabelWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void barPrintDialog_data();
    void barPrintDialog();
    void fixedChoiceFocusesCount();
    void escapeCancels();
    void previewAndPdf();
    void layoutEditor();
    void printLabelsOfAList();
    void tooManyLabelsRefused();
};

// Mode, count and skip are read back as strings. Mode is "0" for single, "1" for by stock, "2" for
// fixed, and "-1" when the dialog was not accepted. A count typed outside the fixed choice comes
// back as "0". In the letters row the edits drop non-digits: x2y gives 2 and a1- gives 1. Eleven
// digits are refused as a format error.
void TestLabelWindows::barPrintDialog_data()
{
    QTest::addColumn<QString>("choice");   // single, stock, fixed
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("resultCount");
    QTest::addColumn<QString>("resultSkip");
    QTest::newRow("single") << "single" << "" << "0" << "" << "0" << "0" << "0";
    QTest::newRow("stock, skip 5") << "stock" << "7" << "5" << "" << "1" << "0" << "5";
    QTest::newRow("fixed 2 skip 3") << "fixed" << "2" << "3" << "" << "2" << "2" << "3";
    QTest::newRow("letters are not typed") << "fixed" << "x2y" << "a1-" << "" << "2" << "2" << "1";
    QTest::newRow("fixed empty") << "fixed" << "" << "0" << "[指定打印数量]不能为空,请您重新输入" << "-1" << "0" << "0";
    QTest::newRow("fixed zero") << "fixed" << "0" << "0" << "[指定打印数量]不能小于或是等于0,请您重新输入" << "-1" << "0"
                                << "0";
    QTest::newRow("fixed too long") << "fixed" << "99999999999" << "0"
                                    << "[指定打印数量]输入的格式有误,必须为数字型,请您重新输入" << "-1" << "0" << "0";
    QTest::newRow("skip empty") << "single" << "" << "" << "[跳过位数]不能为空,请您重新输入" << "-1" << "0" << "0";
    QTest::newRow("skip too long") << "stock" << "" << "99999999999"
                                   << "[跳过位数]输入的格式有误,必须为数字型,请您重新输入" << "-1" << "0" << "0";
}

void TestLabelWindows::barPrintDialog()
{
    QFETCH(QString, choice);
    QFETCH(QString, count);
    QFETCH(QString, skip);
    QFETCH(QString, message);
    QFETCH(QString, mode);
    QFETCH(QString, resultCount);
    QFETCH(QString, resultSkip);
    MessageCapture mc;
    TfrmBarPrint d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.windowTitle(), QStringLiteral("标签打印"));
    QVERIFY(d.singleButton()->isChecked());
    QCOMPARE(d.countEdit()->text(), QStringLiteral("0"));
    QCOMPARE(d.skipEdit()->text(), QStringLiteral("0"));
    // Clicked on the round button itself.
    const QPoint onIndicator(8, d.byStockButton()->height() / 2);
    if (choice == QLatin1String("stock")) QTest::mouseClick(d.byStockButton(), Qt::LeftButton, {}, onIndicator);
    if (choice == QLatin1String("fixed")) QTest::mouseClick(d.fixedButton(), Qt::LeftButton, {}, onIndicator);
    // The count edit is typed only when the row has a count or the choice is fixed; fixed with an
    // empty count clears the default 0.
    if (!count.isEmpty() || choice == QLatin1String("fixed")) retype(d.countEdit(), count);
    retype(d.skipEdit(), skip);
    QTest::keyClick(d.skipEdit(), Qt::Key_Return);   // the default button "确定(&O)"
    if (message.isEmpty()) {
        QCOMPARE(mc.texts(), QStringList());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{message});
        QVERIFY(d.isVisible());
        // Focus goes to the field named in the message, with its whole text selected.
        QLineEdit *e = message.contains(QStringLiteral("跳过")) ? d.skipEdit() : d.countEdit();
        QVERIFY(e->hasFocus());
        QCOMPARE(e->selectedText(), e->text());
    }
    QCOMPARE(d.printMode(), mode);
    QCOMPARE(d.fixedCount(), resultCount);
    QCOMPARE(d.skipCount(), resultSkip);
}

// Choosing fixed with the keyboard moves focus to the count edit with its 0 selected, ready to be
// overtyped.
void TestLabelWindows::fixedChoiceFocusesCount()
{
    TfrmBarPrint d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.fixedButton()->setFocus();
    QTest::keyClick(d.fixedButton(), Qt::Key_Space);
    QVERIFY(d.fixedButton()->isChecked());
    QVERIFY(d.countEdit()->hasFocus());
    QCOMPARE(d.countEdit()->selectedText(), QStringLiteral("0"));
}

void TestLabelWindows::escapeCancels()
{
    TfrmBarPrint d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QTest::keyClick(d.skipEdit(), Qt::Key_5);
    QTest::keyClick(d.skipEdit(), Qt::Key_Escape);
    // Escape rejects the dialog and the mode reads "-1", even though a digit was typed first.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.printMode(), QStringLiteral("-1"));
}

void TestLabelWindows::previewAndPdf()
{
    MessageCapture mc;
    QList<LabelItem> items;
    for (int i = 0; i < 40; ++i) {
        LabelItem it = LabelSheet::SampleItem();
        it.名称 = QStringLiteral("商品%1").arg(i);
        items << it;
    }
    // 40 items after 2 skips give 42 positions; at 36 per sheet that is two pages. The first page
    // holds the 2 skips and items 0 to 33, the second items 34 to 39.
    TfrmLabelPreview p(LabelLayout::Default(), items, LabelSheet::Positions(items, LabelMode::Single, 0, 2));
    p.show();
    QVERIFY(QTest::qWaitForWindowActive(&p));
    // The preview fits the screen.
    QVERIFY(p.screen()->availableGeometry().contains(p.frameGeometry()));
    QCOMPARE(p.pageCount(), 2);   // 42 positions, 36 a sheet
    QCOMPARE(p.pageLabel()->text(), QStringLiteral("第1页/共2页"));
    SaveScreenshot(&p, QStringLiteral("TfrmLabelPreview"));
    QTest::keyClick(&p, Qt::Key_Tab);
    p.showPage(1);
    QCOMPARE(p.pageLabel()->text(), QStringLiteral("第2页/共2页"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l.pdf"));
    QVERIFY(p.exportPdf(path));
    const QStringList pages = pdfText(path).split(QLatin1Char('\f'));
    QVERIFY(pages.size() >= 2);
    QVERIFY(pages[0].contains(QStringLiteral("商品0")) && pages[0].contains(QStringLiteral("商品33")));
    QVERIFY(!pages[0].contains(QStringLiteral("商品34")));
    QVERIFY(pages[1].contains(QStringLiteral("商品34")) && pages[1].contains(QStringLiteral("商品39")));
    QVERIFY(pages[0].contains(QStringLiteral("￥2.50")));
    QCOMPARE(mc.texts(), QStringList());

    TfrmLabelPreview empty(LabelLayout::Default(), {}, {});
    QCOMPARE(empty.pageCount(), 0);
    // With no positions there are no pages, and printing and PDF export are disabled.
    QVERIFY(!empty.printButton()->isEnabled() && !empty.pdfButton()->isEnabled());
}

void TestLabelWindows::layoutEditor()
{
    QTemporaryDir dir;
    const QString path = LabelLayout::FilePath(dir.path());
    TfrmLabelDesign d(path);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.spin(QStringLiteral("标签宽"))->value(), 40.0);
    QVERIFY(d.sheetInfo()->text().contains(QStringLiteral("共 36 个标签")));
    const QSize before = d.sample()->pixmap().size();
    // Selects all, types, then tabs away so the spin box commits the value.
    auto type = [](QDoubleSpinBox *s, const QString &text) {
        s->setFocus();
        QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(s, text);
        QTest::keyClick(s, Qt::Key_Tab);
    };
    type(d.spin(QStringLiteral("标签宽")), QStringLiteral("50"));
    type(d.spin(QStringLiteral("名称/字号")), QStringLiteral("12"));
    type(d.spin(QStringLiteral("零售价/上")), QStringLiteral("22"));
    QVERIFY(d.visibleBox(QStringLiteral("编号")));
    QTest::mouseClick(d.visibleBox(QStringLiteral("编号")), Qt::LeftButton);
    QVERIFY(d.sample()->pixmap().width() > before.width());
    // At 50 wide only 3 labels fit across instead of 4, so a sheet holds 3 × 9 = 27.
    QVERIFY(d.sheetInfo()->text().contains(QStringLiteral("共 27 个标签")));   // 3 across, 9 down
    SaveScreenshot(&d, QStringLiteral("TfrmLabelDesign"));
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const LabelLayout back = LabelLayout::Load(path);
    QCOMPARE(back.label, QSizeF(50, 30));
    QCOMPARE(back.field(QStringLiteral("名称"))->fontPt, 12.0);
    // "零售价/上" sets the top of the price field, stored as its rect's y.
    QCOMPARE(back.field(QStringLiteral("零售价"))->rect.y(), 22.0);
    QVERIFY(back.field(QStringLiteral("编号"))->visible);

    // "默认格式(&D)" brings the default back.
    TfrmLabelDesign again(path);
    // A new editor reads the saved file; the default button resets the controls to 40 wide.
    QCOMPARE(again.spin(QStringLiteral("标签宽"))->value(), 50.0);
    QTest::mouseClick(again.defaultButton(), Qt::LeftButton);
    QCOMPARE(again.spin(QStringLiteral("标签宽"))->value(), 40.0);
}

void TestLabelWindows::printLabelsOfAList()
{
    GoodsFixture f;
    f.addGoods(QStringLiteral("G1"), QStringLiteral("矿泉水"), QStringLiteral("饮料"), QStringLiteral("6901234567892"), 3,
               QStringLiteral("2.5"));
    f.addGoods(QStringLiteral("G2"), QStringLiteral("面包"), QStringLiteral("食品"), QStringLiteral("96385074"), 1,
               QStringLiteral("6"));
    f.addGoods(QStringLiteral("G3"), QStringLiteral("汽水"), QStringLiteral("饮料"), QString(), 5, QStringLiteral("3"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    int pages = -1;
    bool previewShown = false;
    // The preview opens from within the OK click, so the preview handler is armed inside the
    // dialog handler before OK is clicked.
    WhenShown<TfrmBarPrint>([&](TfrmBarPrint *d) {
        QTest::mouseClick(d->fixedButton(), Qt::LeftButton);
        retype(d->countEdit(), QStringLiteral("2"));
        retype(d->skipEdit(), QStringLiteral("3"));
        WhenShown<TfrmLabelPreview>([&](TfrmLabelPreview *p) {
            previewShown = true;
            pages = p->pageCount();
            p->exportPdf(pdf);
            p->accept();
        });
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    // The goods of type "饮料" only, in the list's order.
    TfrmBarPrint::PrintLabels(nullptr, SqlFragment(QStringLiteral("\"类型\"=?"), {QStringLiteral("饮料")}),
                              QStringLiteral("\"编号\" DESC"));
    QVERIFY(previewShown);
    QCOMPARE(pages, 1);
    const QString text = pdfText(pdf);
    QCOMPARE(text.count(QStringLiteral("汽水")), 2);
    QCOMPARE(text.count(QStringLiteral("矿泉水")), 2);
    QVERIFY(!text.contains(QStringLiteral("面包")));
    QVERIFY(text.indexOf(QStringLiteral("汽水")) < text.indexOf(QStringLiteral("矿泉水")));
}

void TestLabelWindows::tooManyLabelsRefused()
{
    GoodsFixture f;
    // A stock of 2,500,000 with the by-stock choice asks for that many labels.
    f.addGoods(QStringLiteral("G1"), QStringLiteral("矿泉水"), QStringLiteral("饮料"), QString(), 2500000);
    MessageCapture mc;
    bool previewShown = false;
    WhenShown<TfrmBarPrint>([&](TfrmBarPrint *d) {
        QTest::mouseClick(d->byStockButton(), Qt::LeftButton, {}, QPoint(8, d->byStockButton()->height() / 2));
        WhenShown<TfrmLabelPreview>([&](TfrmLabelPreview *p) {
            previewShown = true;
            p->accept();
        });
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    TfrmBarPrint::PrintLabels(nullptr, SqlFragment(), QString());
    QVERIFY(!previewShown);
    // PrintLabels refuses before any preview, and the message names the label count.
    QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("标签数量太多(2500000个)，请缩小查询范围后再打印")});
}

QTEST_MAIN(TestLabelWindows)
#include "tst_labelwindows.moc"
