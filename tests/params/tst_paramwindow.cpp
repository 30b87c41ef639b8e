// The parameter, shop and printer list windows driven with key presses on
// both engines: what is saved to the row and the INI file, what the next
// LoadParameters sees, and every device test of the device page.
#include "login/LoginFixture.h"
#include "framework/IniFile.h"
#include "core/ui/TfrmParam.h"
#include "core/ui/TfrmPrinterList.h"
#include "core/ui/TfrmShopInfo.h"
#include "core/ui/WindowRegistry.h"
#include "devices/MagCardReader.h"
#include "devices/MsrSimulator.h"
#include "devices/PseudoTerminal.h"
#include "devices/Receipt.h"
#include "devices/ui/QtPrinterDriver.h"
#include "devices/ui/SwipePromptDialog.h"
#include "support/MessageCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zv;

namespace {
// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one compare equal.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QString PdfText(const QString &path)
{
    QProcess p;
    // Extracts the PDF's text with the external pdftotext tool, keeping layout and writing to
    // standard output; waits up to 30 s. Without the tool the result is empty and the caller's
    // contains check fails, printing that text.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
// Replaces the text of a field by typing.
void Retype(QLineEdit *e, const QString &text)
{
    // Ctrl+A selects all and Delete clears before typing, so the field is changed by key events as
    // a user would change it.
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    TypeText(e, text);
}
// Goes through the combo's line edit, which exists only for an editable combo.
void Retype(QComboBox *c, const QString &text) { Retype(c->lineEdit(), text); }
void Click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
// Toggles a check box from the keyboard.
void Toggle(QCheckBox *c)
{
    // Space on the focused check box toggles it.
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Space);
}
QStringList Got(const MessageCapture &mc)
{
    QStringList r;
    // Each entry as kind:text, e.g. information:系统参数保存完毕, so tests compare kind and text together.
    for (const auto &e : mc.entries) r << e.kind + QLatin1Char(':') + e.text;
    return r;
}
QString Ini(const DmFixture &f, const QString &section, const QString &key)
{
    // Reads the INI file from disk on every call, so it shows what was written rather than values
    // held in memory.
    IniFile ini(f.home.iniPath());
    return ini.value(section, key);
}
struct DriverScope {
    // Installs a printer driver for one scope and puts the previous one back on destruction, also
    // when a failed QVERIFY or QCOMPARE returns from the test early.
    explicit DriverScope(PrinterDriver *d) : old(SetPrinterDriver(d)) {}
    ~DriverScope() { SetPrinterDriver(old); }
    PrinterDriver *old;
};
class TwoPrinters : public PrinterDriver {
public:
    // Two named printers; OpenPrinter returns null so nothing is printed.
    QStringList PrinterNames() override { return {QStringLiteral("前台"), QStringLiteral("后台")}; }
    std::unique_ptr<QPagedPaintDevice> OpenPrinter(int, bool, QString *) override { return nullptr; }
};
} // namespace

class TstParamWindow : public QObject {
    Q_OBJECT
private:
    TfrmParam *openWindow()
    {
        // A top-level window that each test deletes itself; if it does not become active only a
        // warning is logged.
        auto *w = new TfrmParam;
        w->resize(1100, 720);
        w->show();
        if (!QTest::qWaitForWindowActive(w)) qWarning("window not active");
        return w;
    }

private slots:
    void initTestCase()
    {
        qInfo("engine: %s", qPrintable(TestEngineName()));
        // A short swipe timeout so the card tests' timeout paths end quickly; escCancelsTheSwipe
        // raises it and sets it back to 600.
        SetDefaultSwipeTimeoutMs(600);
    }

    void showsTheValuesOfTheRun()
    {
        DmFixture f;
        // Values are written into the row and the INI file directly, then LoadParameters reads
        // them into dm before the window opens, so the window must show what the run loaded.
        f.dm.db().exec(QStringLiteral("UPDATE \"系统参数\" SET \"促销打折_会员打折方式\"=2, \"会员积分方式\"=1, "
                                      "\"小票标题1\"='  欢迎光临  ', \"退货时退货价的依据\"=2"));
        f.dm.Zelvorin1.IniWriteInteger(QStringLiteral("PARAM"), QStringLiteral("磁卡读写器磁道"), 3);
        f.dm.Zelvorin1.IniWriteString(QStringLiteral("收银台"), QStringLiteral("编号"), QStringLiteral("007"));
        f.dm.Zelvorin1.IniWriteString(QStringLiteral("PARAM"), QStringLiteral("小票机类型"), QStringLiteral("普通打印机"));
        f.dm.LoadParameters();
        MessageCapture mc;
        TfrmParam *w = openWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("系统参数"));
        QCOMPARE(w->pages()->tabText(0), QStringLiteral("||>>基本参数<<||"));
        QCOMPARE(w->pages()->tabText(1), QStringLiteral("||>>外设参数<<||"));
        // Track 3 in the INI shows as 第三磁道.
        QCOMPARE(w->combo(QStringLiteral("磁卡读写器磁道"))->currentText(), QStringLiteral("第三磁道"));
        QCOMPARE(w->combo(QStringLiteral("小票机类型"))->currentText(), QStringLiteral("普通打印机"));
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("促销打折_会员打折方式2"))->isChecked());
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("会员积分方式1"))->isChecked());
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("退货时退货价的依据2"))->isChecked());
        // The title stored with surrounding spaces is shown trimmed.
        QCOMPARE(w->edit(QStringLiteral("小票标题1"))->text(), QStringLiteral("欢迎光临"));
        QCOMPARE(w->edit(QStringLiteral("PosNo"))->text(), QStringLiteral("007"));
        // The test content field starts as 123456789.
        QCOMPARE(w->edit(QStringLiteral("测试内容"))->text(), QStringLiteral("123456789"));
        SaveScreenshot(w, QStringLiteral("TfrmParam-basic"));
        // The device page is index 1.
        w->pages()->setCurrentIndex(1);
        SaveScreenshot(w, QStringLiteral("TfrmParam-devices"));
        // Opening the window raises no message.
        QVERIFY(mc.entries.isEmpty());
        delete w;
    }

    void savesRowAndIni_data()
    {
        // Each row: what is typed for money per point, discount rate, POS number and introducer
        // points, and what must be stored. Zero or empty money per point and rate fall back to
        // 1.00 and 100 (0.0 and 00 count as zero), an empty POS keeps 001, the POS is trimmed ("
        // 003 " stores 003), and introducer points are stored as typed, e.g. -3.
        QTest::addColumn<QString>("perPoint");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("posNo");
        QTest::addColumn<QString>("introducer");
        QTest::addColumn<QString>("storedPerPoint");
        QTest::addColumn<double>("storedRate");
        QTest::addColumn<QString>("storedPos");
        QTest::newRow("zero per point, zero rate, empty POS") << "0" << "0" << "" << "5" << "1.00" << 100.0 << "001";
        QTest::newRow("0.0 and 00 are zero") << "0.0" << "00" << "002" << "0" << "1.00" << 100.0 << "002";
        QTest::newRow("empty fields") << "" << "" << " 003 " << "-3" << "1.00" << 100.0 << "003";
        QTest::newRow("values kept") << "2.5" << "88.5" << "004" << "10" << "2.50" << 88.5 << "004";
    }
    void savesRowAndIni()
    {
        QFETCH(QString, perPoint);
        QFETCH(QString, rate);
        QFETCH(QString, posNo);
        QFETCH(QString, introducer);
        QFETCH(QString, storedPerPoint);
        QFETCH(double, storedRate);
        QFETCH(QString, storedPos);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        TfrmParam *w = openWindow();
        Retype(w->edit(QStringLiteral("会员积分_金额")), perPoint);
        // 会员积分_数量 is typed as 0 for every row; the row must store 1.
        Retype(w->edit(QStringLiteral("会员积分_数量")), QStringLiteral("0"));
        Retype(w->edit(QStringLiteral("促销打折_全场打折率")), rate);
        Retype(w->edit(QStringLiteral("PosNo")), posNo);
        Retype(w->edit(QStringLiteral("是否给会员介绍人积分_积分值")), introducer);
        Retype(w->edit(QStringLiteral("小票打印份数")), QStringLiteral("2"));
        // The title is typed with spaces around it and must be stored trimmed.
        Retype(w->edit(QStringLiteral("小票标题1")), QStringLiteral("  泽沃超市 "));
        Retype(w->edit(QStringLiteral("Pagesize")), QStringLiteral("50"));
        Click(w->findChild<QRadioButton *>(QStringLiteral("促销打折_会员打折方式2")));
        Toggle(w->check(QStringLiteral("当前是否促销")));
        // Read after the toggle but before OK, so this is still the loaded value; the saved flag
        // must be its opposite.
        const bool promoBefore = f.dm.Param.当前是否促销;
        w->pages()->setCurrentIndex(1);
        QComboBox *track = w->combo(QStringLiteral("磁卡读写器磁道"));
        track->setFocus();
        // End picks the last track entry, 第三磁道, which is saved as 3.
        QTest::keyClick(track, Qt::Key_End);
        QCOMPARE(track->currentText(), QStringLiteral("第三磁道"));
        Retype(w->combo(QStringLiteral("小票打印机端口")), QStringLiteral("/dev/usb/lp0"));
        // The feed-lines field is emptied, yet the INI must hold 2.
        Retype(w->edit(QStringLiteral("小票机走纸行数")), QString());
        Toggle(w->check(QStringLiteral("是否有顾客显示器")));
        Click(w->okButton());

        // OK gives exactly one message, the saved notice.
        QCOMPARE(Got(mc), QStringList{QStringLiteral("information:系统参数保存完毕")});
        const auto row = [&](const char *col) {
            // Selects one column of 系统参数 by name, given as a UTF-8 C string.
            return f.scalar(QStringLiteral("SELECT \"%1\" FROM \"系统参数\"").arg(QString::fromUtf8(col)));
        };
        QCOMPARE(Money::fromVariant(row("会员积分_金额")).toString(), storedPerPoint);
        QCOMPARE(row("会员积分_数量").toInt(), 1);
        QCOMPARE(row("促销打折_全场打折率").toDouble(), storedRate);
        QCOMPARE(row("是否给会员介绍人积分_积分值").toDouble(), introducer.toDouble());
        QCOMPARE(row("小票打印份数").toInt(), 2);
        QCOMPARE(row("小票标题1").toString(), QStringLiteral("泽沃超市"));
        QCOMPARE(row("Pagesize").toInt(), 50);
        QCOMPARE(row("促销打折_会员打折方式").toInt(), 2);
        QCOMPARE(Database::toBool(row("当前是否促销")), !promoBefore);
        QCOMPARE(Ini(f, QStringLiteral("收银台"), QStringLiteral("编号")), storedPos);
        QCOMPARE(Ini(f, QStringLiteral("PARAM"), QStringLiteral("磁卡读写器磁道")), QStringLiteral("3"));
        QCOMPARE(Ini(f, QStringLiteral("PARAM"), QStringLiteral("小票打印机端口")), QStringLiteral("/dev/usb/lp0"));
        QCOMPARE(Ini(f, QStringLiteral("PARAM"), QStringLiteral("小票机走纸行数")), QStringLiteral("2"));
        QCOMPARE(Ini(f, QStringLiteral("PARAM"), QStringLiteral("是否有顾客显示器")), QStringLiteral("1"));
        // The run uses the new values at once.
        QCOMPARE(f.dm.PosNo, storedPos);
        QCOMPARE(f.dm.Param.会员积分_金额.toString(), storedPerPoint);
        QCOMPARE(f.dm.Param.促销打折_全场打折率, storedRate);
        QCOMPARE(f.dm.Device.磁卡读写器磁道, 3);
        QCOMPARE(f.dm.Device.小票打印机端口, QStringLiteral("/dev/usb/lp0"));
        QVERIFY(f.dm.Device.是否有顾客显示器);
        // Saving adds a log line.
        QCOMPARE(f.logLines().last(), QStringLiteral("修改[系统参数]"));
        // The window stays open after OK.
        QVERIFY(w->isVisible());
        delete w;
    }

    void aFieldThatIsNotANumberWritesNothing_data()
    {
        // Each numeric field and the page index that holds it.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("page");
        QTest::newRow("receipt copies") << "小票打印份数" << 0;
        QTest::newRow("money per point") << "会员积分_金额" << 0;
        QTest::newRow("birthday days") << "会员生日提醒提前天数" << 0;
        QTest::newRow("rate") << "促销打折_全场打折率" << 0;
        QTest::newRow("feed lines") << "小票机走纸行数" << 1;
    }
    void aFieldThatIsNotANumberWritesNothing()
    {
        QFETCH(QString, field);
        QFETCH(int, page);
        DmFixture f;
        MessageCapture mc;
        // The INI bytes and the stored title are taken before editing, to prove a rejected OK
        // writes neither, although the title and POS edits are valid.
        const QByteArray iniBefore = FileBytes(f.home.iniPath());
        const QVariant titleBefore = f.scalar(QStringLiteral("SELECT \"小票标题1\" FROM \"系统参数\""));
        TfrmParam *w = openWindow();
        Retype(w->edit(QStringLiteral("小票标题1")), QStringLiteral("新标题"));
        Retype(w->edit(QStringLiteral("PosNo")), QStringLiteral("009"));
        w->pages()->setCurrentIndex(page);
        QLineEdit *e = w->edit(field);
        Retype(e, QStringLiteral("2a"));
        // Page 0 is shown on OK so the test sees the window switch to the page of the bad field.
        w->pages()->setCurrentIndex(0);
        Click(w->okButton());
        // One error, naming the typed text.
        QCOMPARE(mc.texts(QStringLiteral("error")).size(), 1);
        QVERIFY(mc.texts().first().contains(QStringLiteral("2a")));
        QCOMPARE(FileBytes(f.home.iniPath()), iniBefore);
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"小票标题1\" FROM \"系统参数\"")), titleBefore);
        // The window returns to the bad field's page and focuses it with its text selected, ready
        // to retype.
        QCOMPARE(w->pages()->currentIndex(), page);
        QVERIFY(e->hasFocus());
        QCOMPARE(e->selectedText(), QStringLiteral("2a"));
        delete w;
    }

    // A page size is a whole number of one row or more: anything else names
    // the field and nothing is written.
    void pageSizeMustBeAWholeNumber_data()
    {
        // Zero, empty, negative, fractional and non-numeric page sizes.
        QTest::addColumn<QString>("typed");
        QTest::newRow("0") << "0";
        QTest::newRow("empty") << "";
        QTest::newRow("negative") << "-5";
        QTest::newRow("fraction") << "1.5";
        QTest::newRow("letters") << "abc";
    }
    void pageSizeMustBeAWholeNumber()
    {
        QFETCH(QString, typed);
        DmFixture f;
        MessageCapture mc;
        const QByteArray iniBefore = FileBytes(f.home.iniPath());
        const QVariant before = f.scalar(QStringLiteral("SELECT \"Pagesize\" FROM \"系统参数\""));
        TfrmParam *w = openWindow();
        Retype(w->edit(QStringLiteral("小票标题1")), QStringLiteral("新标题"));
        QLineEdit *e = w->edit(QStringLiteral("Pagesize"));
        Retype(e, typed);
        // Switching to the device page before OK checks that the window returns to page 0, where
        // Pagesize is.
        w->pages()->setCurrentIndex(1);
        Click(w->okButton());
        // The only message is the page-size error, which must mention 每页显示记录数.
        QCOMPARE(Got(mc), QStringList{QStringLiteral("error:") + TfrmParam::PageSizeMessage()});
        QVERIFY(TfrmParam::PageSizeMessage().contains(QStringLiteral("每页显示记录数")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"Pagesize\" FROM \"系统参数\"")), before);
        QCOMPARE(FileBytes(f.home.iniPath()), iniBefore);
        QCOMPARE(w->pages()->currentIndex(), 0);
        QVERIFY(e->hasFocus());
        mc.clear();
        // Retyping 30 in the same window then saves it to the row and to dm.
        Retype(e, QStringLiteral("30"));
        Click(w->okButton());
        QCOMPARE(Got(mc), QStringList{QStringLiteral("information:系统参数保存完毕")});
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"Pagesize\" FROM \"系统参数\"")).toInt(), 30);
        QCOMPARE(f.dm.Param.Pagesize, 30);
        delete w;
    }

    void aFailedSaveLeavesTheIniAlone_data()
    {
        // The save is broken either by deleting the INI file or by renaming the Pagesize column so
        // writing the row fails.
        QTest::addColumn<bool>("iniMissing");
        QTest::newRow("INI file missing") << true;
        QTest::newRow("row cannot be saved") << false;
    }
    void aFailedSaveLeavesTheIniAlone()
    {
        QFETCH(bool, iniMissing);
        DmFixture f;
        MessageCapture mc;
        const QByteArray iniBefore = FileBytes(f.home.iniPath());
        TfrmParam *w = openWindow();
        Retype(w->edit(QStringLiteral("小票标题1")), QStringLiteral("新标题"));
        Retype(w->edit(QStringLiteral("PosNo")), QStringLiteral("009"));
        if (iniMissing) QVERIFY(QFile::remove(f.home.iniPath()));
        else f.dm.db().exec(QStringLiteral("ALTER TABLE \"系统参数\" RENAME COLUMN \"Pagesize\" TO \"每页\""));
        Click(w->okButton());
        // Exactly one error and no saved notice.
        QCOMPARE(mc.texts(QStringLiteral("error")).size(), 1);
        QVERIFY(mc.texts(QStringLiteral("information")).isEmpty());
        if (iniMissing) {
            // With the INI missing the message is IniMissingMessage and the file is not recreated.
            QCOMPARE(mc.texts().first(), TZelvorin::IniMissingMessage());
            QVERIFY(!QFileInfo::exists(f.home.iniPath()));
        } else {
            // With the row failing, the INI bytes stay as before.
            QCOMPARE(FileBytes(f.home.iniPath()), iniBefore);
        }
        // In both cases the title is not saved and dm keeps POS 001.
        QVERIFY(f.scalar(QStringLiteral("SELECT \"小票标题1\" FROM \"系统参数\"")).toString() != QStringLiteral("新标题"));
        QCOMPARE(f.dm.PosNo, QStringLiteral("001"));
        QVERIFY(w->isVisible());
        delete w;
    }

    void portPrintAndDrawerTests()
    {
        DmFixture f;
        MessageCapture mc;
        QTemporaryDir dir;
        // An empty file is created at the port path so opening it for writing finds it; the test
        // then reads back what was written.
        const QString lp = dir.filePath(QStringLiteral("lp0"));
        { QFile x(lp); QVERIFY(x.open(QIODevice::WriteOnly)); }
        TfrmParam *w = openWindow();
        w->pages()->setCurrentIndex(1);
        QComboBox *type = w->combo(QStringLiteral("小票机类型"));
        type->setFocus();
        // Home selects the first type, POS小票机.
        QTest::keyClick(type, Qt::Key_Home);
        QCOMPARE(type->currentText(), QStringLiteral("POS小票机"));
        Retype(w->combo(QStringLiteral("小票打印机端口")), lp);
        // The print test must write exactly the expected bytes to the port file and raise no
        // message.
        Click(w->button(QStringLiteral("打印测试")));
        QVERIFY(mc.entries.isEmpty());
        QByteArray expected("\x1b@\r\n\n\r\n");
        expected += ReceiptBytes(TestPrintHeading()) + "\r\n\n\r\n";
        expected += ReceiptBytes(QStringLiteral("    POS小票打印机打印测试")) + "\r\n";
        expected += "\n\r\n\n\r\n\n\r\n\n\r\n";
        QCOMPARE(FileBytes(lp), expected);

        // A pseudo-terminal receives the drawer test; exactly 11 bytes are read and compared.
        PseudoTerminal pty;
        Retype(w->combo(QStringLiteral("小票打印机端口")), pty.slavePath());
        Click(w->button(QStringLiteral("测试打开钱箱")));
        QCOMPARE(pty.read(11), QByteArray::fromHex("1b400d0a1b70003cff0d0a"));
        QVERIFY(mc.entries.isEmpty());

        // A port that does not exist: both tests must fail within 5 s together, each with the same
        // error, and must not create the file.
        const QString missing = dir.filePath(QStringLiteral("lp9"));
        Retype(w->combo(QStringLiteral("小票打印机端口")), missing);
        QElapsedTimer t;
        t.start();
        Click(w->button(QStringLiteral("打印测试")));
        Click(w->button(QStringLiteral("测试打开钱箱")));
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList(2, QStringLiteral("找不到该设置,是否您没有打开电源或是端口设置错误")));
        QVERIFY(!QFileInfo::exists(missing));
        delete w;
    }

    void driverPrintTest()
    {
        DmFixture f;
        MessageCapture mc;
        QTemporaryDir dir;
        TfrmParam *w = openWindow();
        w->pages()->setCurrentIndex(1);
        QComboBox *type = w->combo(QStringLiteral("小票机类型"));
        type->setFocus();
        QTest::keyClick(type, Qt::Key_End);
        // End selects 普通打印机, the last type, which prints through a driver.
        QCOMPARE(type->currentText(), QStringLiteral("普通打印机"));
        {
            // With no driver installed the print test only explains that a driver is needed.
            DriverScope none(nullptr);
            Click(w->button(QStringLiteral("打印测试")));
            QCOMPARE(mc.texts(), QStringList{QStringLiteral("选择[普通打印机]时，您得先给打印机安装打印机自带的驱动，不然不能使用\n"
                                                            "选择其它类型的就不用安装驱动")});
        }
        mc.clear();
        QtPrinterDriver driver;
        const QString pdf = dir.filePath(QStringLiteral("test.pdf"));
        // A Qt printer driver writing to a PDF in the temporary directory; the text extracted from
        // it must hold the test line and the trimmed heading.
        driver.setPdfOutput(pdf);
        DriverScope scope(&driver);
        Click(w->button(QStringLiteral("打印测试")));
        QVERIFY(mc.entries.isEmpty());
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("POS小票打印机打印测试")), qPrintable(text));
        QVERIFY(text.contains(TestPrintHeading().trimmed()));
        delete w;
    }

    void printerListChoosesByKeyAndKeepsTheName()
    {
        DmFixture f;
        MessageCapture mc;
        TwoPrinters printers;
        DriverScope scope(&printers);
        TfrmParam *w = openWindow();
        w->pages()->setCurrentIndex(1);
        // Number 0 makes the first printer current when the list opens.
        Retype(w->edit(QStringLiteral("小票机编号")), QStringLiteral("0"));
        WhenShown<TfrmPrinterList>([](TfrmPrinterList *d) {
            QCOMPARE(d->list()->count(), 2);
            QCOMPARE(d->list()->currentRow(), 0);
            // Down then Return picks the second printer, so the field becomes 1.
            QTest::keyClick(d->list(), Qt::Key_Down);
            QTest::keyClick(d->list(), Qt::Key_Return);
        });
        Click(w->button(QStringLiteral("选择打印机")));
        QCOMPARE(w->edit(QStringLiteral("小票机编号"))->text(), QStringLiteral("1"));
        // Escape leaves the number at 1.
        WhenShown<TfrmPrinterList>([](TfrmPrinterList *d) { QTest::keyClick(d->list(), Qt::Key_Escape); });
        Click(w->button(QStringLiteral("选择打印机")));
        QCOMPARE(w->edit(QStringLiteral("小票机编号"))->text(), QStringLiteral("1"));
        Click(w->okButton());
        // OK stores the number and the chosen printer's name, 后台, in the INI and in dm.
        QCOMPARE(Ini(f, QStringLiteral("PARAM"), QStringLiteral("小票机编号")), QStringLiteral("1"));
        QCOMPARE(Ini(f, QStringLiteral("PARAM"), QStringLiteral("小票机名称")), QStringLiteral("后台"));
        QCOMPARE(f.dm.Device.小票机名称, QStringLiteral("后台"));
        delete w;
    }

    void printerListWithoutPrinters()
    {
        MessageCapture mc;
        // With no driver at all the list shows NoPrinterMessage once and, after Escape, Choose
        // returns the number it was given, 3, unchanged.
        DriverScope none(nullptr);
        WhenShown<TfrmPrinterList>([](TfrmPrinterList *d) {
            QTest::qWait(50);
            QTest::keyClick(d->list(), Qt::Key_Escape);
        });
        QCOMPARE(TfrmPrinterList::Choose(nullptr, QStringLiteral("3")), QStringLiteral("3"));
        QCOMPARE(mc.texts(), QStringList{NoPrinterMessage()});
    }

    void displayTest()
    {
        DmFixture f;
        MessageCapture mc;
        PseudoTerminal pty;
        TfrmParam *w = openWindow();
        w->pages()->setCurrentIndex(1);
        // A pseudo-terminal receives the display test; exactly 12 bytes are read and compared.
        Retype(w->combo(QStringLiteral("顾显端口")), pty.slavePath());
        Click(w->button(QStringLiteral("测试顾显")));
        QCOMPARE(pty.read(12), QByteArray("\x1bQA88888.88\r"));
        QVERIFY(mc.entries.isEmpty());
        // A port that cannot be opened gives a single message.
        Retype(w->combo(QStringLiteral("顾显端口")), QStringLiteral("/nonexistent/ttyS0"));
        Click(w->button(QStringLiteral("测试顾显")));
        QCOMPARE(mc.texts(), QStringList{QStringLiteral("该端口打开错误,请您选择其它端口")});
        delete w;
    }

    void cardTests_data()
    {
        // Per reader model, the messages for a successful write and a successful read.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("writeMessages");
        QTest::addColumn<QStringList>("readMessages");
        QTest::newRow("HCE302") << "HCE302" << QStringList{QStringLiteral("information:测试写卡完毕")}
                                << QStringList{QStringLiteral("information:测试读卡完毕")};
        QTest::newRow("GHC715") << "GHC715" << QStringList{QStringLiteral("information:写卡成功")}
                                << QStringList{QStringLiteral("information:读卡成功\n123456789")};
    }
    void cardTests()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, writeMessages);
        QFETCH(QStringList, readMessages);
        DmFixture f;
        MessageCapture mc;
        MsrSimulator sim;
        TfrmParam *w = openWindow();
        w->pages()->setCurrentIndex(1);
        QComboBox *m = w->combo(QStringLiteral("磁卡读写器类型"));
        // The model is picked by its text, and the simulator's port is typed into the port field.
        m->setCurrentIndex(m->findText(model));
        Retype(w->combo(QStringLiteral("磁卡读写器端口")), sim.portPath());
        QComboBox *track = w->combo(QStringLiteral("磁卡读写器磁道"));
        // With track index 1 chosen, the check below expects the write on the simulator's track 2.
        track->setCurrentIndex(1);
        // Blank tracks are presented before the write.
        sim.presentCard(QString(), QString(), QString());
        Click(w->button(QStringLiteral("测试写卡")));
        QCOMPARE(Got(mc), writeMessages);
        QCOMPARE(sim.track(2), QStringLiteral("123456789"));
        mc.clear();
        // The test content is cleared, then a card holding 123456789 on track 2 is read back into
        // it.
        Retype(w->edit(QStringLiteral("测试内容")), QString());
        sim.presentCard(QString(), QStringLiteral("123456789"), QString());
        Click(w->button(QStringLiteral("测试读卡")));
        QCOMPARE(Got(mc), readMessages);
        QCOMPARE(w->edit(QStringLiteral("测试内容"))->text(), QStringLiteral("123456789"));
        delete w;
    }

    void cardTestFailures_data()
    {
        // Per model: whether the port leads to the simulator, which button is pressed, and the
        // single message expected.
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("HCE302 not connected") << "HCE302" << false << "测试写卡"
            << QStringList{QStringLiteral("error:连接发生错误，可能是您没有接好磁卡机或是接口设置错误")};
        QTest::newRow("HCE302 no swipe") << "HCE302" << true << "测试写卡"
            << QStringList{QStringLiteral("error:写卡发生错误，或是被您按ESC中断跳出了")};
        QTest::newRow("GHC715 write timeout") << "GHC715" << true << "测试写卡"
            << QStringList{QStringLiteral("question:刷卡超时,是否重新 \" 写卡 \" ")};
        QTest::newRow("GHC715 read timeout") << "GHC715" << true << "测试读卡"
            << QStringList{QStringLiteral("question:刷卡超时,是否重新 \" 读卡 \" ")};
        QTest::newRow("GHC715 not connected") << "GHC715" << false << "测试读卡"
            << QStringList{QStringLiteral("error:读卡错误:-1")};
    }
    void cardTestFailures()
    {
        QFETCH(QString, model);
        QFETCH(bool, reachable);
        QFETCH(QString, button);
        QFETCH(QStringList, messages);
        DmFixture f;
        MessageCapture mc(false);
        MsrSimulator sim;
        TfrmParam *w = openWindow();
        w->pages()->setCurrentIndex(1);
        QComboBox *m = w->combo(QStringLiteral("磁卡读写器类型"));
        m->setCurrentIndex(m->findText(model));
        Retype(w->combo(QStringLiteral("磁卡读写器端口")), reachable ? sim.portPath() : QStringLiteral("/nonexistent/ttyS2"));
        QElapsedTimer t;
        t.start();
        // Each failure must come back within 5 s.
        Click(w->button(button));
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(Got(mc), messages);
        delete w;
    }

    void escCancelsTheSwipe()
    {
        DmFixture f;
        MessageCapture mc;
        MsrSimulator sim;
        // A real swipe prompt dialog is installed and the timeout raised to 20 s, so only Escape
        // can end the wait within the 5 s bound below.
        SwipePromptDialog prompt;
        SwipePrompt *old = SetSwipePrompt(&prompt);
        SetDefaultSwipeTimeoutMs(20000);
        TfrmParam *w = openWindow();
        w->pages()->setCurrentIndex(1);
        QComboBox *m = w->combo(QStringLiteral("磁卡读写器类型"));
        m->setCurrentIndex(m->findText(QStringLiteral("HCE302")));
        Retype(w->combo(QStringLiteral("磁卡读写器端口")), sim.portPath());
        bool shown = false;
        // After 300 ms the timer records whether the prompt is showing and presses Escape on it.
        QTimer::singleShot(300, [&] {
            shown = prompt.isVisible();
            QTest::keyClick(&prompt, Qt::Key_Escape);
        });
        QElapsedTimer t;
        t.start();
        Click(w->button(QStringLiteral("测试读卡")));
        const qint64 ms = t.elapsed();
        // The timeout and prompt are restored before the checks, so a failing check does not leave
        // them set for later tests.
        SetDefaultSwipeTimeoutMs(600);
        SetSwipePrompt(old);
        QVERIFY(shown);
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        // Escape gives the read error.
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("读卡发生错误，或是被您按ESC中断跳出了")});
        QVERIFY(!prompt.isVisible());
        // The reader was told to stop waiting.
        QVERIFY(sim.received().endsWith(QByteArray("\x1b" "a")));
        delete w;
    }

    void idReaderTest()
    {
        DmFixture f;
        MessageCapture mc;
        PseudoTerminal pty;
        TfrmParam *w = openWindow();
        w->pages()->setCurrentIndex(1);
        // The button reads 启动 while idle and 停止 while polling.
        auto *b = w->findChild<QPushButton *>(QStringLiteral("测试ID卡"));
        QCOMPARE(b->text(), QStringLiteral("测试[启动]"));
        // An empty port, an unopenable port and an empty baud rate are each refused with their own
        // message, and polling does not start.
        Retype(w->combo(QStringLiteral("ID卡读卡器端口")), QString());
        Click(b);
        QCOMPARE(mc.texts(), QStringList{QStringLiteral("ID读卡器的端口不能为空,请您重新输入")});
        mc.clear();
        Retype(w->combo(QStringLiteral("ID卡读卡器端口")), QStringLiteral("/nonexistent/ttyS4"));
        Click(b);
        QCOMPARE(mc.texts(), QStringList{IdCardPoller_OpenFailed()});
        QCOMPARE(b->text(), QStringLiteral("测试[启动]"));
        mc.clear();
        Retype(w->combo(QStringLiteral("ID卡读卡器端口")), pty.slavePath());
        Retype(w->combo(QStringLiteral("ID卡读卡器波特率")), QString());
        Click(b);
        QCOMPARE(mc.texts(), QStringList{QStringLiteral("波特率不能为空，请您重新输入")});
        mc.clear();
        // With 9600 baud, polling starts.
        Retype(w->combo(QStringLiteral("ID卡读卡器波特率")), QStringLiteral("9600"));
        Click(b);
        QCOMPARE(b->text(), QStringLiteral("测试[停止]"));
        QVERIFY(w->idPolling());
        QByteArray sent;
        // readAvailable drains what has arrived, so bytes are gathered across retries until a B is
        // seen; everything sent must be B.
        QTRY_VERIFY_WITH_TIMEOUT((sent += pty.readAvailable()).contains('B'), 1000);
        QVERIFY(sent.count('B') == sent.size());
        // Data written from the pseudo-terminal's other end appears in the ID test field within 2
        // s.
        QVERIFY(pty.write("00421234"));
        QTRY_COMPARE_WITH_TIMEOUT(w->edit(QStringLiteral("ID卡测试内容"))->text(), QStringLiteral("00421234"), 2000);
        // A second click stops polling.
        Click(b);
        QCOMPARE(b->text(), QStringLiteral("测试[启动]"));
        QVERIFY(!w->idPolling());
        QVERIFY(mc.entries.isEmpty());
        delete w;
    }

    void shopInfo()
    {
        DmFixture f;
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        auto *w = new TfrmShopInfo;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The shop number field starts with dm's value.
        QCOMPARE(w->shopNoEdit()->text(), f.dm.ShopNo);
        // A name of spaces counts as empty and keeps focus on the name field.
        Retype(w->shopNameEdit(), QStringLiteral("   "));
        Click(w->saveButton());
        QCOMPARE(mc.texts(), QStringList{QStringLiteral("店铺名称不能为空,请您重新输入")});
        QVERIFY(w->shopNameEdit()->hasFocus());
        mc.clear();
        Retype(w->shopNoEdit(), QString());
        Click(w->saveButton());
        QCOMPARE(mc.texts(), QStringList{QStringLiteral("店铺编号不能为空,请您重新输入")});
        mc.clear();
        // The number is typed with spaces and stored trimmed as 0099.
        Retype(w->shopNoEdit(), QStringLiteral(" 0099 "));
        Retype(w->shopNameEdit(), QStringLiteral("泽沃二店"));
        Retype(w->phoneEdit(), QStringLiteral("0571-1234"));
        Retype(w->postcodeEdit(), QStringLiteral("310000"));
        w->noteEdit()->setFocus();
        TypeText(w->noteEdit(), QStringLiteral("备注"));
        Click(w->saveButton());
        // Saving updates dm, the 系统参数 row and the log.
        QCOMPARE(Got(mc), QStringList{QStringLiteral("information:修改完成")});
        QCOMPARE(f.dm.ShopNo, QStringLiteral("0099"));
        QCOMPARE(f.dm.ShopName, QStringLiteral("泽沃二店"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"店铺编号\" FROM \"系统参数\"")).toString(), QStringLiteral("0099"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"邮编\" FROM \"系统参数\"")).toString(), QStringLiteral("310000"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"备注\" FROM \"系统参数\"")).toString(), QStringLiteral("备注"));
        QCOMPARE(f.logLines().last(), QStringLiteral("修改店铺信息"));
        // LoadParameters (the next start) sees the same shop.
        f.dm.LoadParameters();
        // Reloading parameters returns the saved number.
        QCOMPARE(f.dm.ShopNo, QStringLiteral("0099"));
        delete w;
    }

    void commandsHaveWindows()
    {
        DmFixture f;
        QWidget main;
        QMdiArea area(&main);
        // A registry on a bare widget and MDI area.
        WindowRegistry reg(&main, &area);
        QVERIFY(!reg.hasWindow(QStringLiteral("TfrmParam")));
        // Registering adds both windows, and a printer driver must be current afterwards.
        RegisterParameterWindows(reg);
        QVERIFY(reg.hasWindow(QStringLiteral("TfrmParam")));
        QVERIFY(reg.hasWindow(QStringLiteral("TfrmShopInfo")));
        QVERIFY(CurrentPrinterDriver() != nullptr);
        SetSwipePrompt(nullptr);
    }

    // Opened from the menu, the window fits the main window's client area:
    // its title bar and its buttons are in view however small the screen,
    // and the pages scroll instead.
    void opensWithTitleBarInView_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<bool>("scrolls");
        // Client area sizes and whether the pages must scroll: the two smaller ones scroll, the
        // large one does not.
        QTest::newRow("1280x800 screen") << QSize(1280, 676) << true;
        QTest::newRow("small") << QSize(900, 480) << true;
        QTest::newRow("large") << QSize(1900, 1100) << false;
    }

    void opensWithTitleBarInView()
    {
        QFETCH(QSize, client);
        QFETCH(bool, scrolls);
        DmFixture f;
        MessageCapture mc;
        QWidget main;
        // A main widget whose only child is the MDI area, with no margins, so the area gets the
        // whole client size.
        auto *layout = new QVBoxLayout(&main);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *area = new QMdiArea(&main);
        layout->addWidget(area);
        main.resize(client);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        WindowRegistry reg(&main, area);
        RegisterParameterWindows(reg);
        // Opened through the registry and centred, as the menu opens it.
        auto *w = qobject_cast<TfrmParam *>(reg.open(QStringLiteral("TfrmParam"), Placement::Centred));
        QVERIFY(w);
        QMdiSubWindow *sub = reg.subWindow(QStringLiteral("TfrmParam"));
        QVERIFY(sub);
        // A short wait lets the sub-window's placement settle before its geometry is read.
        QTest::qWait(50);
        const QRect view(QPoint(0, 0), area->viewport()->size());
        // The whole sub-window, title bar included, must lie inside the viewport; the failure
        // message gives its position and size against the viewport's.
        QVERIFY2(view.contains(sub->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                                .arg(sub->x()).arg(sub->y()).arg(sub->width())
                                                                .arg(sub->height()).arg(view.width()).arg(view.height())));
        for (QPushButton *b : {w->okButton(), w->cancelButton()}) {
            QVERIFY(b->isVisible());
            // Each button's rectangle is mapped into viewport coordinates before the containment
            // check.
            const QRect r(b->mapTo(area->viewport(), QPoint(0, 0)), b->size());
            QVERIFY(view.contains(r));
        }
        // The current page must be a scroll area, with its vertical bar shown only when the row
        // says so.
        auto *scroller = qobject_cast<QAbstractScrollArea *>(w->pages()->currentWidget());
        QVERIFY(scroller);
        QCOMPARE(scroller->verticalScrollBar()->isVisible(), scrolls);
        SetSwipePrompt(nullptr);
    }

private:
    // The message shown when the ID reader port fails to open, compared in idReaderTest.
    static QString IdCardPoller_OpenFailed()
    {
        return QStringLiteral("打开端口失败，找不到对应的设备，请您检查一下设备是否连接或是端口和波特率的设置是否有误");
    }
};

QTEST_MAIN(TstParamWindow)
#include "tst_paramwindow.moc"
