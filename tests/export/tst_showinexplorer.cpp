// After an export the file manager shows the file selected: the call goes
// over a private session bus to a stand-in file manager, which receives the
// file's URI; with no file manager on the bus, or no bus, the folder is
// opened instead.
#include "core/Shell.h"
#include "lists/ui/ShowInExplorer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// The file manager's interface, as a desktop's file manager offers it.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown += uris;
    }
};

class TestShowInExplorer : public QObject {
    Q_OBJECT
    QProcess bus;
    QString address;
    QStringList opened;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        if (!bus.waitForStarted(5000)) QSKIP("dbus-daemon is missing");
        QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 5000);
        address = QString::fromUtf8(bus.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        // The program's own session bus is the private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        Shell::SetOpenHook([this](const QString &p) {
            opened << p;
            return true;
        });
    }
    void cleanupTestCase()
    {
        Shell::SetOpenHook({});
        bus.kill();
        bus.waitForFinished();
    }
    void init() { opened.clear(); }

    void fileManagerShowsTheFile()
    {
        QDBusConnection fm = QDBusConnection::connectToBus(address, QStringLiteral("fake-file-manager"));
        QVERIFY(fm.isConnected());
        FakeFileManager fake;
        QVERIFY(fm.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake, QDBusConnection::ExportAllSlots));
        QVERIFY(fm.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        const QString file = dir.filePath(QStringLiteral("商品信息 (2024-03-01).xlsx"));
        ShowInExplorer(file);
        QTRY_COMPARE(fake.shown, QStringList{QUrl::fromLocalFile(file).toString()});
        QCOMPARE(QUrl(fake.shown.first()).toLocalFile(), file);
        QTest::qWait(100);
        QCOMPARE(opened, QStringList{});
        fm.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        fm.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }

    // No file manager answers on the bus: its folder opens.
    void folderWithoutFileManager()
    {
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")));
        const QString file = dir.filePath(QStringLiteral("log.csv"));
        ShowInExplorer(file);
        QTRY_COMPARE(opened, QStringList{QDir(dir.path()).absolutePath()});
    }
};

QTEST_MAIN(TestShowInExplorer)
#include "tst_showinexplorer.moc"
