/*
 * Unit tests for IniFile's file format and typed reads. Chinese section and key names round-trip
 * through a saved UTF-8 file. Missing or unreadable values fall back to false, -1 and -1.0.
 * Sections spelled in different case merge, and their keys keep file order. A value with line
 * breaks cannot add a section. Each test builds its own IniFile, either empty or loaded from a
 * file in a temporary directory.
 */
#include "framework/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TstIniFile : public QObject {
    Q_OBJECT
private slots:
    void chineseKeysSurviveWriteAndRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("param.ini"));
        {
            IniFile ini;
            // The file does not exist yet in the fresh directory; the test expects load to accept
            // that and save to create it.
            ini.load(path);
            ini.setValue(QStringLiteral("收银台"), QStringLiteral("编号"), QStringLiteral("002"));
            ini.setValue(QStringLiteral("过滤项目"), QStringLiteral("拼音简码"), QStringLiteral("1"));
            QVERIFY(ini.save());
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString raw = QString::fromUtf8(f.readAll());
        // Checks the raw text rather than reading back through IniFile, so the layout itself is
        // fixed: section header, one newline, then key=value with no spaces.
        QVERIFY2(raw.contains(QStringLiteral("[收银台]\n编号=002")), qPrintable(raw));
        IniFile again(path);
        QCOMPARE(again.value(QStringLiteral("收银台"), QStringLiteral("编号")), QStringLiteral("002"));
        QCOMPARE(again.readBool(QStringLiteral("过滤项目"), QStringLiteral("拼音简码")), true);
    }

    void typedReads_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<int>("asInt");
        QTest::newRow("one") << "1" << true << 1;
        QTest::newRow("zero") << "0" << false << 0;
        QTest::newRow("two") << "2" << true << 2;
        // The word True reads as a boolean true but not as a number, so readInt falls back to -1;
        // a stored 2 is both true and 2.
        QTest::newRow("true word") << "True" << true << -1;
        QTest::newRow("garbage") << "abc" << false << -1;
        QTest::newRow("empty") << "" << false << -1;
    }
    void typedReads()
    {
        QFETCH(QString, stored);
        QFETCH(bool, asBool);
        QFETCH(int, asInt);
        IniFile ini;
        ini.setValue(QStringLiteral("PARAM"), QStringLiteral("k"), stored);
        QCOMPARE(ini.readBool(QStringLiteral("PARAM"), QStringLiteral("k")), asBool);
        QCOMPARE(ini.readInt(QStringLiteral("PARAM"), QStringLiteral("k")), asInt);
    }

    void missingKeysGiveDefaults()
    {
        IniFile ini;
        QCOMPARE(ini.readBool(QStringLiteral("A"), QStringLiteral("b")), false);
        QCOMPARE(ini.readInt(QStringLiteral("A"), QStringLiteral("b")), -1);
        QCOMPARE(ini.readFloat(QStringLiteral("A"), QStringLiteral("b")), -1.0);
        QCOMPARE(ini.value(QStringLiteral("A"), QStringLiteral("b")), QString());
    }

    void existingLinesKeepTheirOrderAndCommentsAreIgnored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written with CRLF line ends, a comment line and a second section named in lower case;
        // the expected keys b, a, c show that [PARAM] and [param] merge in file order and the
        // comment is not read as a key.
        f.write("\xEF\xBB\xBF; comment\r\n[PARAM]\r\nb=2\r\na=1\r\n\r\n[param]\r\nc=3\r\n");
        f.close();
        IniFile ini(path);
        QCOMPARE(ini.keys(QStringLiteral("PARAM")), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
        // Changing an existing key must leave it in place: after saving and reloading, a is still
        // second and holds 9.
        ini.setValue(QStringLiteral("PARAM"), QStringLiteral("a"), QStringLiteral("9"));
        QVERIFY(ini.save());
        IniFile reread(path);
        QCOMPARE(reread.keys(QStringLiteral("PARAM")), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(reread.readInt(QStringLiteral("PARAM"), QStringLiteral("a")), 9);
    }

    void aValueCannotInjectALine()
    {
        IniFile ini;
        QTemporaryDir dir;
        ini.load(dir.filePath(QStringLiteral("x.ini")));
        // The value carries line breaks and a section header of its own; after saving and
        // reloading, S must still be the only section.
        ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v\n[EVIL]\nx=1"));
        QVERIFY(ini.save());
        IniFile reread(dir.filePath(QStringLiteral("x.ini")));
        QCOMPARE(reread.sections(), QStringList{QStringLiteral("S")});
    }
};

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
