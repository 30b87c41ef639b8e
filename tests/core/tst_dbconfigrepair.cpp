// The configuration window and a settings database that cannot be read:
// the damaged file is named, kept beside under another name, and the home
// is set up again; a failed "测试连接" says in Chinese what is wrong.
#include "core/AppHome.h"
#include "core/DatabaseSetup.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "core/ui/TfrmDbConfig.h"
#include "db/SettingsDb.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {
// Focuses the edit, selects all with Ctrl+A and deletes it, then types key by key, so the edit
// holds exactly text whatever it held before.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Types the test database's connection into the window.
void typeConnection(TfrmDbConfig &w, const ConnectionSettings &cs)
{
    // SQLite needs only the embedded option and a file path; other engines select the server
    // option by Space, then fill host, port, user and database.
    if (cs.engine == Engine::SQLite) {
        QTest::mouseClick(w.embeddedRadio(), Qt::LeftButton);
        retype(w.fileEdit(), cs.sqlitePath);
        return;
    }
    w.serverRadio()->setFocus();
    QTest::keyClick(w.serverRadio(), Qt::Key_Space);
    retype(w.hostEdit(), cs.host);
    // The port is typed into the spin box's inner line edit, found with findChild.
    retype(w.portBox()->findChild<QLineEdit *>(), QString::number(cs.port));
    retype(w.userEdit(), cs.user);
    retype(w.dbNameEdit(), cs.database);
}

// 200 copies of a 37-byte line, 7400 bytes, that start with no database header; each call returns
// the same bytes, so file contents can be compared with it.
QByteArray junk() { return QByteArray("overwritten by a crash, not a database\n").repeated(200); }
} // namespace

class TstDbConfigRepair : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // The two repair tests pass true and false to MessageCapture; with true the damaged file is
    // moved aside, with false it stays in place.
    void damagedSettingsAreSetUpAgain()
    {
        TestDb t;
        TestHome home(&t);
        {
            QFile f(home.settingsPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(junk());
        }
        MessageCapture mc(true);
        TfrmDbConfig w(home.path());
        // The damage is already known at construction; the question box appears only after show,
        // hence the polling QTRY_COMPARE.
        QVERIFY(w.settingsDamaged());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(mc.texts(QStringLiteral("question")).size(), 1);
        QVERIFY2(mc.texts(QStringLiteral("question"))[0].startsWith(
                     QStringLiteral("设置数据库“%1”已经损坏").arg(QDir::toNativeSeparators(home.settingsPath()))),
                 qPrintable(mc.texts(QStringLiteral("question"))[0]));
        // The damaged file is kept, byte for byte, under another name.
        QVERIFY(!QFileInfo::exists(home.settingsPath()));
        // The kept copy's name matches zvsystem.zv.damaged-*; home.path() is joined to it without
        // a separator, so the path must end with one.
        const QStringList kept = QDir(home.path()).entryList({QStringLiteral("zvsystem.zv.damaged-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        {
            QFile f(home.path() + kept[0]);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), junk());
        }
        // The information message names the kept copy.
        QVERIFY(mc.texts(QStringLiteral("information")).value(0).contains(kept[0]));
        QVERIFY(!w.settingsDamaged());
        QVERIFY(w.saveButton()->isVisible());

        // Set up again for the existing database and saved.
        typeConnection(w, t.settings());
        mc.clear();
        // Saving the test database's own connection must raise no error and accept the dialog; a
        // fresh Startup then gets Continue.
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        TDM dm;
        Startup start(dm, home.path());
        QCOMPARE(start.ConnectDatabase(), Startup::Outcome::Continue);
    }

    void damagedSettingsKeptWhenRefused()
    {
        TestHome home;
        {
            QFile f(home.settingsPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(junk());
        }
        MessageCapture mc(false);
        TfrmDbConfig w(home.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(mc.texts(QStringLiteral("question")).size(), 1);
        QVERIFY(w.settingsDamaged());
        QFile f(home.settingsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // With the question refused, the damaged file still holds exactly the junk bytes.
        QCOMPARE(f.readAll(), junk());
    }

    // Garbage past the file's header (its first page, the table list, still
    // sound): start-up names the settings database damaged once, says
    // nothing of items or servers, and the configuration window takes the
    // damaged file's path.
    void damagedPastTheHeader_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::newRow("whole file") << qint64(0);
        QTest::newRow("past the first page") << qint64(4096);
        QTest::newRow("past the second page") << qint64(8192);
    }
    void damagedPastTheHeader()
    {
        QFETCH(qint64, from);
        TestDb t;
        TestHome home(&t);
        QByteArray bytes;
        {
            QFile f(home.settingsPath());
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The junk write keeps the file's length only while size minus from is at most 7400
            // bytes.
            QVERIFY2(f.size() > from, "the settings file is smaller than the damage");
            f.seek(from);
            f.write(junk().left(f.size() - from));
            f.close();
            // The damaged bytes are read back so that later reads can show nothing was written to
            // the file.
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        MessageCapture mc(false);
        TDM dm;
        Startup start(dm, home.path());
        // Startup sends the user to configuration, and only one message comes out across the error
        // and information boxes.
        QCOMPARE(start.ConnectDatabase(), Startup::Outcome::OpenConfiguration);
        const QStringList all = mc.texts(QStringLiteral("error")) + mc.texts(QStringLiteral("information"));
        QCOMPARE(all.size(), 1);
        QVERIFY2(all[0].startsWith(QStringLiteral("设置数据库“%1”已经损坏").arg(QDir::toNativeSeparators(home.settingsPath()))),
                 qPrintable(all[0]));
        QVERIFY2(!all[0].contains(QStringLiteral("找不到对应的项目")) && !all[0].contains(QStringLiteral("5432")), qPrintable(all[0]));
        // SettingsDb::isDamaged and a new window both detect the same damage.
        QVERIFY(SettingsDb::isDamaged(home.settingsPath()));
        TfrmDbConfig w(home.path());
        QVERIFY(w.settingsDamaged());
        // Nothing was written to the damaged file.
        QFile f(home.settingsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    // "测试连接" with a connection that cannot be opened.
    void testConnectionSaysWhatIsWrong()
    {
        TestDb t;
        TestHome home(&t);
        MessageCapture mc;
        TfrmDbConfig w(home.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ConnectionSettings cs = t.settings();
        QString lead;
        // SQLite gets a junk file inside the home and expects a message naming that file; other
        // engines get a database name that does not exist on the server.
        if (cs.engine == Engine::SQLite) {
            cs.sqlitePath = home.path() + QStringLiteral("junk.db");
            QFile f(cs.sqlitePath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(junk());
            f.close();
            lead = QStringLiteral("连接失败：数据库文件“%1”已经损坏或不是本系统的数据库").arg(cs.sqlitePath);
        } else {
            cs.database = QStringLiteral("zv_no_such_database");
            lead = QStringLiteral("连接失败：服务器上没有数据库“zv_no_such_database”：");
        }
        typeConnection(w, cs);
        QTest::mouseClick(w.testButton(), Qt::LeftButton);
        const QStringList errors = mc.texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(lead), qPrintable(errors[0]));
        // The message must also carry a details part after a line break.
        QVERIFY2(errors[0].contains(QStringLiteral("\n详细信息：")), qPrintable(errors[0]));
    }
};

// QTEST_MAIN creates the QApplication these windows and message boxes need.
QTEST_MAIN(TstDbConfigRepair)
#include "tst_dbconfigrepair.moc"
