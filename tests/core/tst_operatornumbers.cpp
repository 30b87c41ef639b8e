// Two workstations add an operator under the number both were offered.
#include "core/Operators.h"
#include "core/TDM.h"
#include "db/ZvError.h"
#include "support/TestDb.h"

#include <QTest>

class TstOperatorNumbers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // Two TDM contexts, each on its own connection from openAnother, act as two workstations on
    // one database. With only operator 0001 present, both are offered 0002.
    void proposedNumberGivesWay()
    {
        TestDb t;
        TDM first, second;
        first.setConnection(t.openAnother());
        second.setConnection(t.openAnother());
        first.OperatorName = second.OperatorName = TestDb::adminName();
        const QString offered = Operators::NextOperatorNo(first);
        QCOMPARE(offered, QStringLiteral("0002"));
        QCOMPARE(Operators::NextOperatorNo(second), offered);

        OperatorRow a{0, offered, QStringLiteral("收银甲"), QString()};
        OperatorRow b{0, offered, QStringLiteral("收银乙"), QString()};
        QString savedA, savedB;
        // Passing true with an out string lets a taken proposed number move on to the next free
        // one. The saved number is reported through the string, here still 0002 because the first
        // add wins.
        const qint64 idA = Operators::AddOperator(first, a, QStringLiteral("pa"), true, &savedA);
        // A number typed by hand is not changed: the taken one is refused.
        try {
            Operators::AddOperator(second, b, QStringLiteral("pb"));
            QFAIL("a typed number that is taken must be refused");
        } catch (const ZvError &e) {
            QCOMPARE(e.kind(), ZvError::Kind::Duplicate);
        }
        // The same row retried with true gives way to 0003. The query below confirms that number
        // was written to the row itself, not only reported.
        const qint64 idB = Operators::AddOperator(second, b, QStringLiteral("pb"), true, &savedB);
        QCOMPARE(savedA, QStringLiteral("0002"));
        QCOMPARE(savedB, QStringLiteral("0003"));
        QVERIFY(idA != idB);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT \"编号\" FROM \"管理员档案\" WHERE \"姓名\"=?"), {QStringLiteral("收银乙")})
                     .toString(),
                 QStringLiteral("0003"));
        // After 0002 and 0003 are taken, the next offer skips past both.
        QCOMPARE(Operators::NextOperatorNo(first), QStringLiteral("0004"));
        // Each add wrote its log line once.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\" LIKE ?"),
                               {QStringLiteral("%收银乙")})
                     .toInt(),
                 1);
    }
};

QTEST_GUILESS_MAIN(TstOperatorNumbers)
#include "tst_operatornumbers.moc"
