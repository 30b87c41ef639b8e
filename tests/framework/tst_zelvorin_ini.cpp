/*
 * Tests of TZelvorin's INI side, run without a database connection. Every INI accessor must raise
 * the same ZvError when the file is missing, and absent keys must give defaults.
 * GetDefineIniValues derives codes and sizes from the file and writes raised values back. The list
 * of installed input methods is fetched once. Each test prepares its file through
 * AppHome::EnsureIniFile or a raw QFile and edits it with IniFile before TZelvorin reads it.
 */
#include "core/AppHome.h"
#include "framework/IniFile.h"
#include "db/ZvError.h"
#include "framework/TZelvorin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TstZelvorinIni : public QObject {
    Q_OBJECT
private slots:
    void everyAccessorRaisesWithoutAFile()
    {
        TZelvorin z;
        QTemporaryDir dir;
        z.setIniFilePath(dir.filePath(QStringLiteral("missing.ini")));
        QVERIFY(!z.IniFileExists());
        const QString expected = QStringLiteral("INI文件不存在,请先指定要访问的INI文件");
        // Reads, writes and GetDefineIniValues must each throw with the same message, and the
        // check after the loop shows that no write created the file.
        const std::function<void()> calls[] = {
            [&] { z.IniReadBool("A", "b"); },           [&] { z.IniReadInteger("A", "b"); },
            [&] { z.IniReadFloat("A", "b"); },          [&] { z.IniReadString("A", "b"); },
            [&] { z.IniWriteBool("A", "b", true); },    [&] { z.IniWriteInteger("A", "b", 1); },
            [&] { z.IniWriteString("A", "b", "c"); },   [&] { z.GetDefineIniValues(); }};
        for (const auto &call : calls) {
            try {
                call();
                QFAIL("must raise");
            } catch (const ZvError &e) {
                QCOMPARE(e.message(), expected);
            }
        }
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing.ini"))));
    }

    // The input-method framework is asked once, however often the INI
    // settings are read again (a fake "ibus" counts the questions).
    void inputMethodsAskedOnce()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + '/';
        QVERIFY(AppHome::EnsureIniFile(home));
        {
            IniFile ini(AppHome::IniPath(home));
            ini.setValue("PARAM", "默认输入法", "pinyin");
            QVERIFY(ini.save());
        }
        const QString counter = dir.filePath(QStringLiteral("asked"));
        {
            // A shell script named ibus appends one line to the counter file each time it runs and
            // prints two input-method names; it needs the owner execute bit to run.
            QFile script(dir.filePath(QStringLiteral("bin/ibus")));
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\necho x >> '%1'\necho pinyin\necho anthy\n").arg(counter).toUtf8());
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QByteArray oldPath = qgetenv("PATH"), oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // The script's directory goes first on PATH, and the session bus address points at a path
        // that does not exist, so no session bus is reachable during the test.
        qputenv("PATH", dir.filePath(QStringLiteral("bin")).toLocal8Bit() + ':' + oldPath);
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        TZelvorin z;
        z.setAppPath(home);
        z.setIniFilePath(AppHome::IniPath(home));
        // Three reads of the settings plus the list request below must run the script once, seen
        // as a single x line in the counter file.
        for (int i = 0; i < 3; ++i) z.GetDefineIniValues();
        const QStringList imes = z.InstalledImes();
        // The environment is restored before any comparison, since a failing QCOMPARE returns from
        // the test and would skip a later restore.
        qputenv("PATH", oldPath);
        if (oldBus.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
        QCOMPARE(z.DefaultImeName, QStringLiteral("pinyin"));
        // The list starts with a fixed entry for the system default, then the script's output in
        // order; pinyin is on it, and the configured default is kept.
        QCOMPARE(imes, (QStringList{QStringLiteral("当前操作系统默认输入法"), QStringLiteral("pinyin"), QStringLiteral("anthy")}));
        QFile asked(counter);
        QVERIFY(asked.open(QIODevice::ReadOnly));
        QCOMPARE(asked.readAll(), QByteArray("x\n"));
    }

    void defaultsOfMissingKeys()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("p.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An empty but existing file: the accessors do not raise, and every key is missing.
        f.close();
        TZelvorin z;
        z.setIniFilePath(f.fileName());
        QCOMPARE(z.IniReadBool("PARAM", "x"), false);
        QCOMPARE(z.IniReadInteger("PARAM", "x"), -1);
        QCOMPARE(z.IniReadFloat("PARAM", "x"), -1.0);
        QCOMPARE(z.IniReadString("PARAM", "x"), QString());
    }

    void getDefineIniValues_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("excel");
        QTest::addColumn<QString>("rowHeight");
        QTest::addColumn<QString>("remem");
        QTest::addColumn<QString>("expUnit");
        QTest::addColumn<QString>("expMachine");
        QTest::addColumn<QString>("expExcel");
        QTest::addColumn<int>("expRow");
        QTest::addColumn<int>("expDelay");
        // The literal NULL reads as empty codes, and an empty or NULL Excel format falls back to
        // xls; row height 22 and delay 1000 are kept as stored.
        QTest::newRow("NULL markers") << "NULL" << "NULL" << "NULL" << "22" << "1000" << "" << "" << "xls" << 22 << 1000;
        // The machine code is the unit code followed by the machine number, A1 plus 01 giving
        // A101; row height 3 is raised to 4 and delay 10 to 50, the same values that missing
        // entries take.
        QTest::newRow("codes") << "A1" << "01" << "xlsx" << "3" << "10" << "A1" << "A101" << "xlsx" << 4 << 50;
        QTest::newRow("missing values") << "" << "" << "" << "" << "" << "" << "" << "xls" << 4 << 50;
    }
    void getDefineIniValues()
    {
        QFETCH(QString, unit);
        QFETCH(QString, machine);
        QFETCH(QString, excel);
        QFETCH(QString, rowHeight);
        QFETCH(QString, remem);
        QTemporaryDir dir;
        const QString home = dir.path() + '/';
        QVERIFY(AppHome::EnsureIniFile(home));
        {
            IniFile ini(AppHome::IniPath(home));
            ini.setValue("PARAM", "单位编号", unit);
            ini.setValue("PARAM", "操作机编号", machine);
            ini.setValue("PARAM", "默认EXCEL格式", excel);
            ini.setValue("DATALISTWIN", "ROWHEIGHT", rowHeight);
            ini.setValue("ZELVORIN", "REMEM_TIME", remem);
            ini.setValue("DATAINFOWIN", "WINHEIGHT", "0");
            ini.setValue("PARAM", "默认输入法", "没有装的输入法");
            QVERIFY(ini.save());
        }
        TZelvorin z;
        z.setAppPath(home);
        z.setIniFilePath(AppHome::IniPath(home));
        // With WINHEIGHT 0 and a screen height of 900, the info window height is expected to come
        // out as 880.
        z.screenHeight = 900;
        z.GetDefineIniValues();
        QTEST(z.UnitCode, "expUnit");
        QTEST(z.MachineCode, "expMachine");
        QTEST(z.DefaultExcelFormat, "expExcel");
        QTEST(z.ListRowHeight, "expRow");
        QTEST(z.RestartDelay, "expDelay");
        QCOMPARE(z.InfoWindowHeight, 880);
        // The configured input-method name is not kept, so the default name stays empty; the print
        // template folder lies under the application path.
        QCOMPARE(z.DefaultImeName, QString());
        QCOMPARE(z.PrintTemplatePath, home + "PrintTemplate/");
        // Values that were raised are written back.
        IniFile after(AppHome::IniPath(home));
        QTEST(after.readInt("DATALISTWIN", "ROWHEIGHT"), "expRow");
        QTEST(after.readInt("ZELVORIN", "REMEM_TIME"), "expDelay");
    }
};

QTEST_GUILESS_MAIN(TstZelvorinIni)
#include "tst_zelvorin_ini.moc"
