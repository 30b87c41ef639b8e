// Serial and port devices against pseudo-terminals and files: the bytes
// sent, the time limits, and the messages of a missing device.
#include "core/TDM.h"
#include "devices/CashDrawer.h"
#include "devices/CustomerDisplay.h"
#include "devices/DevicePort.h"
#include "devices/IdCardPoller.h"
#include "devices/MagCardReader.h"
#include "devices/MsrSimulator.h"
#include "devices/PseudoTerminal.h"
#include "support/MessageCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zv;

namespace {
// Returns the whole file, or an empty array if it cannot be opened, so a missing file never equals
// expected non-empty content.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The exact bytes a drawer kick must write. Tests compare them whole against a file or a terminal.
const QByteArray kDrawer = QByteArray::fromHex("1b400d0a1b70003cff0d0a");
// The error text expected when the drawer's port cannot be reached.
const QString kDrawerMissing = QStringLiteral("找不到钱箱,是否您没有打开电源或是端口设置错误");
} // namespace

class TstDevices : public QObject {
    Q_OBJECT
private slots:
    // Shortens the default swipe wait to 600 ms for the whole run, so reads on which nobody swipes
    // end well inside the time limits checked below.
    void initTestCase() { SetDefaultSwipeTimeoutMs(600); }

    void devicePath_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("path");
        // COMn maps to /dev/ttyS with n minus one (COM1 gives ttyS0, COM7 gives ttyS6), with case
        // ignored. A path passes through unchanged. COM0, a name with no number, other names and
        // empty text all give empty.
        QTest::newRow("COM1") << "COM1" << "/dev/ttyS0";
        QTest::newRow("COM7") << "COM7" << "/dev/ttyS6";
        QTest::newRow("lower case") << "com3" << "/dev/ttyS2";
        QTest::newRow("path") << "/dev/pts/9" << "/dev/pts/9";
        QTest::newRow("COM0") << "COM0" << "";
        QTest::newRow("no number") << "COMX" << "";
        QTest::newRow("other") << "USB1" << "";
        QTest::newRow("empty") << "" << "";
    }
    void devicePath()
    {
        QFETCH(QString, port);
        QFETCH(QString, path);
        QCOMPARE(DevicePath(port), path);
    }

    void parallelPortMapsToLpOrUsb()
    {
        const QString lp = QStringLiteral("/dev/lp1"), usb = QStringLiteral("/dev/usb/lp1");
        // LPT2 maps to /dev/lp1, or to /dev/usb/lp1 when only that node exists. The expected value
        // applies the same rule on the machine running the test, while the port number stays 2.
        const QString expected = !QFileInfo::exists(lp) && QFileInfo::exists(usb) ? usb : lp;
        QCOMPARE(DevicePath(QStringLiteral("LPT2")), expected);
        QCOMPARE(PortNumber(QStringLiteral("LPT2")), 2);
    }

    void drawerKickIntoFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lp"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Earlier content shows whether a kick rewrites the file.
        f.write("old content that the kick replaces");
        f.close();
        MessageCapture mc;
        DeviceSettings d;
        d.小票打印机端口 = path;
        d.小票机是否接钱箱 = false;
        QVERIFY(OpenCashDrawer(d));
        // With the drawer flag off, the call still succeeds but writes nothing.
        QCOMPARE(FileBytes(path), QByteArray("old content that the kick replaces"));
        d.小票机是否接钱箱 = true;
        QVERIFY(OpenCashDrawer(d));
        // The file now holds only the kick bytes, so the earlier content was replaced rather than
        // added to.
        QCOMPARE(FileBytes(path), kDrawer);
        QVERIFY(mc.entries.isEmpty());
    }

    void drawerKickIntoPty()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        DeviceSettings d;
        d.小票打印机端口 = pty.slavePath();
        d.小票机是否接钱箱 = true;
        MessageCapture mc;
        QVERIFY(OpenCashDrawer(d));
        // Reads back from the master side exactly as many bytes as the kick should contain.
        QCOMPARE(pty.read(int(kDrawer.size())), kDrawer);
        QVERIFY(mc.entries.isEmpty());
    }

    void missingDeviceCreatesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "nothing-here";
        QTest::newRow("missing folder") << "no-folder/lp0";
    }
    // Neither a missing file nor a file in a missing folder may be created. The call must fail
    // within 3 seconds with the missing-drawer error alone.
    void missingDeviceCreatesNothing()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        DeviceSettings d;
        d.小票打印机端口 = path;
        d.小票机是否接钱箱 = true;
        MessageCapture mc;
        QElapsedTimer t;
        t.start();
        QVERIFY(!OpenCashDrawer(d));
        QVERIFY(t.elapsed() < 3000);
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{kDrawerMissing});
        QVERIFY(!QFileInfo::exists(path));
    }

    void fifoWithoutReaderFailsAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fifo"));
        // Opening a FIFO with no reader for writing would normally wait for a reader. The test
        // requires an error within 1 second instead.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QElapsedTimer t;
        t.start();
        QVERIFY(!KickCashDrawer(path).isEmpty());
        QVERIFY(t.elapsed() < 1000);
    }

    void deviceNobodyReadsStopsAtTheTimeLimit()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // Far more than a terminal buffers; nobody reads the other side.
        const QByteArray big(4 * 1024 * 1024, 'x');
        QElapsedTimer t;
        t.start();
        // The write is limited to 700 ms. The accepted range of 600 to 2500 ms allows for timer
        // slack and scheduling.
        const QString error = WriteToPort(pty.slavePath(), big, 700);
        const qint64 ms = t.elapsed();
        QVERIFY(!error.isEmpty());
        QVERIFY2(ms >= 600 && ms < 2500, qPrintable(QString::number(ms)));
    }

    void customerDisplayLines_data()
    {
        QTest::addColumn<int>("indicator");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QByteArray>("bytes");
        // The amount is written with two decimals and the indicator follows: 12.5 gives 12.50,
        // 1234 gives 1234.00, and 0.005 rounds up to 0.01.
        QTest::newRow("line amount") << 1 << "12.5" << QByteArray("\x1bQA12.50\r\x1bs1");
        QTest::newRow("receipt total") << 4 << "1234" << QByteArray("\x1bQA1234.00\r\x1bs4");
        QTest::newRow("rounded") << 4 << "0.005" << QByteArray("\x1bQA0.01\r\x1bs4");
    }
    void customerDisplayLines()
    {
        QFETCH(int, indicator);
        QFETCH(QString, amount);
        QFETCH(QByteArray, bytes);
        PseudoTerminal pty;
        DeviceSettings d;
        d.是否有顾客显示器 = true;
        d.顾显端口 = pty.slavePath();
        // The display runs at 2400 baud here and at 9600 in the next test.
        d.顾显波特率 = 2400;
        MessageCapture mc;
        QElapsedTimer t;
        t.start();
        ShowCustomerDisplay(d, indicator, Money::fromString(amount));
        // Pauses of 1, 1 and 100 ms; the port is closed when the call returns.
        QVERIFY(t.elapsed() >= 100);
        QCOMPARE(pty.read(int(bytes.size())), bytes);
        QVERIFY(mc.entries.isEmpty());
    }

    void customerDisplayNotShown_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("messages");
        // With no display, even a bad port raises nothing. A present display whose port name
        // cannot be converted raises one message. A port that cannot be opened stays silent.
        QTest::newRow("no display") << false << "COMX" << QStringList();
        QTest::newRow("port does not convert") << true << "COMX" << QStringList{QStringLiteral("端口设置有误")};
        QTest::newRow("port cannot be opened") << true << "/nonexistent/tty" << QStringList();
    }
    void customerDisplayNotShown()
    {
        QFETCH(bool, present);
        QFETCH(QString, port);
        QFETCH(QStringList, messages);
        DeviceSettings d;
        d.是否有顾客显示器 = present;
        d.顾显端口 = port;
        d.顾显波特率 = 9600;
        MessageCapture mc;
        ShowCustomerDisplay(d, 1, Money::fromString(QStringLiteral("1")));
        QCOMPARE(mc.texts(), messages);
        // The failed open must not create the missing device path.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/nonexistent/tty")));
    }

    void displayTest()
    {
        PseudoTerminal pty;
        QCOMPARE(TestCustomerDisplay(pty.slavePath(), 9600), QString());
        // The test pattern is 12 bytes; a port that cannot be opened returns its message instead
        // of an empty string.
        QCOMPARE(pty.read(12), QByteArray("\x1bQA88888.88\r"));
        QCOMPARE(TestCustomerDisplay(QStringLiteral("/nonexistent/tty"), 9600), QStringLiteral("该端口打开错误,请您选择其它端口"));
    }

    void idCardPollingSendsBEvery300ms()
    {
        PseudoTerminal pty;
        IdCardPoller poller;
        QElapsedTimer t;
        t.start();
        QVERIFY(poller.start(pty.slavePath(), 9600));
        // Nothing is sent before the first tick.
        QByteArray sent;
        // readAvailable drains the terminal, so each retry adds to sent instead of replacing it.
        QTRY_VERIFY_WITH_TIMEOUT(!(sent += pty.readAvailable()).isEmpty(), 2000);
        // 280 ms rather than 300 leaves room for timer slack on the first tick.
        QVERIFY2(t.elapsed() >= 280, qPrintable(QString::number(t.elapsed())));
        // Ticks at 300, 600 and 900 ms: three letters "B" take at least 850 ms.
        QTRY_VERIFY_WITH_TIMEOUT((sent += pty.readAvailable()).size() >= 3, 3000);
        const qint64 ms = t.elapsed();
        poller.stop();
        QVERIFY2(ms >= 850, qPrintable(QString::number(ms)));
        // Every byte sent while polling is 'B'.
        QCOMPARE(sent, QByteArray(sent.size(), 'B'));
    }

    void idCardNeedsEightBytes()
    {
        PseudoTerminal pty;
        IdCardPoller poller;
        QSignalSpy spy(&poller, &IdCardPoller::cardRead);
        QVERIFY(poller.start(pty.slavePath(), 2400));
        // Seven bytes, the first a space, are not yet enough, so no card is reported.
        QVERIFY(pty.write(" 123456"));
        QTest::qWait(700);
        QCOMPARE(spy.count(), 0);
        QVERIFY(pty.write("7XYZ"));
        QVERIFY(spy.wait(1000));
        QCOMPARE(spy.count(), 1);
        // With 11 bytes buffered, the card comes out as 1234567: the space is gone and XYZ is not
        // part of it.
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("1234567"));
        // The buffer was read whole: nothing is left for a second card.
        QTest::qWait(700);
        QCOMPARE(spy.count(), 1);
        poller.stop();
        QVERIFY(!poller.isPolling());
    }

    void idCardMissingPort()
    {
        IdCardPoller poller;
        // A port that cannot be opened makes start fail, leaves the poller idle and creates no
        // device file.
        QVERIFY(!poller.start(QStringLiteral("/nonexistent/ttyS9"), 9600));
        QVERIFY(!poller.isPolling());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/nonexistent/ttyS9")));
    }

    void wedgeSwipe_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("track");
        QTest::addColumn<QString>("card");
        // A track is the text after its sentinel up to '?', with anything after the last '?'
        // ignored. Tracks 2 and 3 both start with ';' and are told apart by order. A plain typed
        // number is trimmed. When the wanted track is absent, the track that is present is
        // returned.
        QTest::newRow("track 2") << ";88001234?" << 2 << "88001234";
        QTest::newRow("track 2 with check char") << ";88001234?7" << 2 << "88001234";
        QTest::newRow("track 1") << "%B123^WANG?" << 1 << "B123^WANG";
        QTest::newRow("two tracks, want 2") << "%B123^WANG?;88001234?" << 2 << "88001234";
        QTest::newRow("two tracks, want 1") << "%B123^WANG?;88001234?" << 1 << "B123^WANG";
        QTest::newRow("tracks 2 and 3, want 3") << ";88001234?;99?" << 3 << "99";
        QTest::newRow("typed number") << " 00012 " << 2 << "00012";
        QTest::newRow("missing track falls back") << ";88001234?" << 1 << "88001234";
    }
    void wedgeSwipe()
    {
        QFETCH(QString, typed);
        QFETCH(int, track);
        QFETCH(QString, card);
        QCOMPARE(WedgeSwipeText(typed, track), card);
    }

    void hce302ReadsAndWrites()
    {
        // The simulator plays the card reader on a pseudo-terminal and keeps every byte it
        // receives.
        MsrSimulator sim;
        QVERIFY(sim.isValid());
        Hce300Api api;
        QCOMPARE(api.HCE300_Open(sim.portPath()), 0);
        QCOMPARE(api.HCE300_SetShowDialog(1), 0);
        sim.presentCard(QStringLiteral("B1^A"), QStringLiteral("88001234"), QStringLiteral("777"));
        QString data;
        QCOMPARE(api.HCE300_Read(2, data), 0);
        QCOMPARE(data, QStringLiteral("88001234"));
        // A blank card is presented so that the write below has a card to go to.
        sim.presentCard(QString(), QString(), QString());
        QCOMPARE(api.HCE300_Write(3, QStringLiteral("123456789")), 0);
        QCOMPARE(api.HCE300_Close(), 0);
        QCOMPARE(sim.track(3), QStringLiteral("123456789"));
        const QByteArray sent = sim.received();
        // The bytes received must start with one fixed sequence and contain two others, the last
        // carrying the written data 123456789.
        QVERIFY(sent.startsWith(QByteArray("\x1b" "a\x1b" "e")));
        QVERIFY(sent.contains(QByteArray("\x1br")));
        QVERIFY(sent.contains(QByteArray("\x1bw\x1bs\x1b" "3123456789?\x1c")));
    }

    void hce302Failures()
    {
        Hce300Api missing;
        QVERIFY(missing.HCE300_Open(QStringLiteral("/nonexistent/ttyS3")) != 0);
        MsrSimulator silent;
        // A silent simulator never answers, so Open fails even though the port exists.
        silent.setSilent(true);
        Hce300Api noAnswer;
        QVERIFY(noAnswer.HCE300_Open(silent.portPath()) != 0);

        MsrSimulator sim;
        Hce300Api api;
        QCOMPARE(api.HCE300_Open(sim.portPath()), 0);
        QString data;
        QElapsedTimer t;
        t.start();
        QVERIFY(api.HCE300_Read(2, data) != 0);   // nobody swiped
        // The 600 ms swipe wait set in initTestCase keeps the failed read well under 3 seconds.
        QVERIFY(t.elapsed() < 3000);
        // The next answer carries status '1'. The read then fails and leaves data empty even
        // though a card is present.
        sim.setNextStatus('1');
        sim.presentCard(QString(), QStringLiteral("1"), QString());
        QVERIFY(api.HCE300_Read(2, data) != 0);
        QVERIFY(data.isEmpty());
        api.HCE300_Close();
    }

    void ghc715Results()
    {
        MsrSimulator sim;
        Ghc715Api api;
        QString data;
        // With no card, reading and writing each return their own timeout code.
        QCOMPARE(api.ReadCard(sim.portPath(), 2, data), Ghc715Api::kReadTimeout);
        QCOMPARE(api.WriteCard(sim.portPath(), 2, QStringLiteral("42")), Ghc715Api::kWriteTimeout);
        sim.presentCard(QString(), QStringLiteral("55667788"), QString());
        QCOMPARE(api.ReadCard(sim.portPath(), 2, data), 0);
        QCOMPARE(data, QStringLiteral("55667788"));
        sim.setNextStatus('1');
        sim.presentCard(QString(), QStringLiteral("1"), QString());
        // Status '1' from the reader comes back as return value 1.
        QCOMPARE(api.WriteCard(sim.portPath(), 2, QStringLiteral("42")), 1);
    }

    void memberCardMessages_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("messages");
        // Each entry is compared as kind:text, and this is the question asked after a swipe
        // timeout.
        const QString ask = QStringLiteral("question:刷卡超时,是否重新 \" 读卡 \" ");
        QTest::newRow("HCE302 not connected") << "HCE302" << false << QList<bool>()
            << QStringList{QStringLiteral("error:连接发生错误，可能是您没有接好磁卡机或是接口设置错误")};
        QTest::newRow("HCE302 no swipe") << "HCE302" << true << QList<bool>()
            << QStringList{QStringLiteral("error:写卡发生错误，或是被您按ESC中断跳出了")};
        // Answering yes repeats the read, which times out again. Answering no gives up, so the
        // question appears twice and the result is empty.
        QTest::newRow("GHC715 timeout, yes then no") << "GHC715" << true << QList<bool>{true, false}
                                                     << QStringList{ask, ask};
        QTest::newRow("GHC715 not connected") << "GHC715" << false << QList<bool>()
            << QStringList{QStringLiteral("error:读卡错误:-1")};
    }
    void memberCardMessages()
    {
        QFETCH(QString, model);
        QFETCH(bool, reachable);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, messages);
        MsrSimulator sim;
        DeviceSettings d;
        d.是否有磁卡读写器 = true;
        d.磁卡读写器类型 = model;
        d.磁卡读写器端口 = reachable ? sim.portPath() : QStringLiteral("/nonexistent/ttyS1");
        d.磁卡读写器磁道 = 2;
        MessageCapture mc;
        // Queued answers are used in order by each question raised during the call.
        for (bool a : answers) mc.answers.enqueue(a);
        QCOMPARE(ReadMemberCard(d), QString());
        QStringList got;
        for (const auto &e : mc.entries) got << e.kind + QLatin1Char(':') + e.text;
        QCOMPARE(got, messages);
    }

    void memberCardReadAndWrite_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("HCE302") << "HCE302";
        QTest::newRow("GHC715") << "GHC715";
    }
    void memberCardReadAndWrite()
    {
        QFETCH(QString, model);
        MsrSimulator sim;
        DeviceSettings d;
        d.是否有磁卡读写器 = true;
        d.磁卡读写器类型 = model;
        d.磁卡读写器端口 = sim.portPath();
        d.磁卡读写器磁道 = 3;
        MessageCapture mc;
        sim.presentCard(QString(), QString(), QString());
        QVERIFY(WriteMemberCard(d, QStringLiteral("20240001")));
        QCOMPARE(sim.track(3), QStringLiteral("20240001"));
        // A successful write raises a single completion message.
        QCOMPARE(mc.texts(), QStringList{QStringLiteral("写卡完成")});
        sim.presentCard(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral(" 20240001"));
        // Track 3 is read with its leading space trimmed.
        QCOMPARE(ReadMemberCard(d), QStringLiteral("20240001"));
        d.是否有磁卡读写器 = false;
        QCOMPARE(ReadMemberCard(d), QString());
        // With the reader turned off, reading returns empty and raises no further message.
        QCOMPARE(mc.entries.size(), 1);
    }
};

// A core application is enough here; it still runs the event loop that qWait and QSignalSpy::wait
// spin.
QTEST_GUILESS_MAIN(TstDevices)
#include "tst_devices.moc"
