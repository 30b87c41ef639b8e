// The customer display's worker queue over a pseudo-terminal: amounts go
// out complete and in order while the caller goes on at once; failures are
// shown on the caller's thread.
#include "core/TDM.h"
#include "devices/CustomerDisplay.h"
#include "devices/CustomerDisplayQueue.h"
#include "devices/PseudoTerminal.h"
#include "support/MessageCapture.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace zv;

namespace {
QByteArray shown(const QString &amount, int indicator)
{
    return DisplayAmountBytes(amount) + DisplayIndicatorBytes(indicator);
}
} // namespace

class TstCustomerDisplayQueue : public QObject {
    Q_OBJECT
private slots:
    void tenQuickAmountsArriveInOrder()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        DeviceSettings d;
        d.是否有顾客显示器 = true;
        d.顾显端口 = pty.slavePath();
        d.顾显波特率 = 9600;
        MessageCapture mc;
        CustomerDisplayQueue queue;
        QByteArray expected;
        for (int i = 1; i <= 10; ++i) {
            const Money amount = Money::fromFen(i * 1111);
            queue.Show(d, DisplayLineAmount, amount);
            expected += shown(amount.toString(), 1);
        }
        // Each send pauses about 100 ms on the worker: right after the ten
        // calls most of them are still waiting, so none of the calls waited
        // for the device.
        QVERIFY(queue.pending() >= 5);
        QVERIFY(queue.waitIdle(15000));
        QCOMPARE(queue.pending(), 0);
        QCOMPARE(pty.read(expected.size(), 3000), expected);
        QCoreApplication::processEvents();
        QVERIFY(mc.entries.isEmpty());
    }

    void nothingWithoutDisplay()
    {
        std::atomic<int> calls{0};
        CustomerDisplayQueue queue([&](const DeviceSettings &, int, const Money &) {
            ++calls;
            return QString();
        });
        DeviceSettings d;   // no display configured
        queue.Show(d, DisplayLineAmount, Money::fromFen(100));
        QCOMPARE(queue.pending(), 0);
        QVERIFY(queue.waitIdle(1000));
        QCOMPARE(calls.load(), 0);
    }

    void failureShownOnCallerThread()
    {
        QThread *worker = nullptr;
        CustomerDisplayQueue queue([&](const DeviceSettings &, int, const Money &) {
            worker = QThread::currentThread();
            return QStringLiteral("数据发送错误");
        });
        DeviceSettings d;
        d.是否有顾客显示器 = true;
        d.顾显端口 = QStringLiteral("COM1");
        MessageCapture mc;
        queue.Show(d, DisplayTotal, Money::fromFen(500));
        QVERIFY(queue.waitIdle(5000));
        QVERIFY(worker && worker != QThread::currentThread());
        // The box comes through the caller's event loop.
        QVERIFY(QTest::qWaitFor([&] { return !mc.entries.isEmpty(); }, 3000));
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("数据发送错误")});
    }

    void badPortSettingIsReported()
    {
        DeviceSettings d;
        d.是否有顾客显示器 = true;
        d.顾显端口 = QStringLiteral("COMX");
        MessageCapture mc;
        CustomerDisplayQueue queue;
        queue.Show(d, DisplayLineAmount, Money::fromFen(100));
        QVERIFY(queue.waitIdle(5000));
        QVERIFY(QTest::qWaitFor([&] { return !mc.entries.isEmpty(); }, 3000));
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("端口设置有误")});
    }
};

QTEST_MAIN(TstCustomerDisplayQueue)
#include "tst_customerdisplayqueue.moc"
