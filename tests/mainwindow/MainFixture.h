#pragma once
// A started program for the main-window tests: a home naming a fresh test
// database, the data module connected by the real start-up steps, and a
// logged-in operator whose rights type the test sets right by right. Ending
// and restarting the program and opening documents are recorded instead of
// done.
#include "db/Schema.h"
#include "core/Shell.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "support/TestDb.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

class MainFixture {
public:
    static QString TestRightsType() { return QStringLiteral("测试权限"); }

    MainFixture() : home(&db)
    {
        SetDM(&dm);
        Startup startup(dm, home.path());
        outcome = startup.ConnectDatabase();
        if (outcome != Startup::Outcome::Continue) return;
        // The test's own rights type, every right off.
        QStringList cols{QStringLiteral("\"类型名称\"")};
        QStringList marks{QStringLiteral("?")};
        QVariantList values{TestRightsType()};
        for (const QString &c : schema::RightColumns()) {
            cols << Dialect::quoteIdent(c);
            marks << QStringLiteral("?");
            values << false;
        }
        dm.db().exec(QStringLiteral("INSERT INTO \"操作权限\" (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), values);
        dm.OperatorId = dm.db().scalar(QStringLiteral("SELECT \"ID\" FROM \"管理员档案\" WHERE \"姓名\"=?"),
                                       {TestDb::adminName()}).toLongLong();
        dm.OperatorNo = QStringLiteral("0001");
        dm.OperatorName = TestDb::adminName();
        dm.OperatorPassword = TestDb::adminPassword();
        grantOnly({});

        m_end = Shell::SetEndHook([this] { ++ends; });
        m_restart = Shell::SetRestartHook([this](int delay) { restarts << delay; });
        m_open = Shell::SetOpenHook([this](const QString &path) {
            opened << path;
            return true;
        });
    }

    ~MainFixture()
    {
        Shell::SetEndHook(m_end);
        Shell::SetRestartHook(m_restart);
        Shell::SetOpenHook(m_open);
        SetDM(nullptr);
    }

    bool started() const { return outcome == Startup::Outcome::Continue; }

    // The operator's rights type grants exactly these columns.
    void grantOnly(const QStringList &columns)
    {
        QStringList sets;
        QVariantList values;
        for (const QString &c : schema::RightColumns()) {
            sets << Dialect::quoteIdent(c) + QStringLiteral("=?");
            values << columns.contains(c);
        }
        values << TestRightsType();
        dm.db().exec(QStringLiteral("UPDATE \"操作权限\" SET %1 WHERE \"类型名称\"=?").arg(sets.join(',')), values);
        dm.OperatorRightType = TestRightsType();
        dm.ADOQuery1.open(dm.db(), TestRightsType());
    }

    // A new connection after a restart closed the old one.
    void reconnect() { dm.setConnection(db.openAnother()); dm.ADOQuery1.open(dm.db(), TestRightsType()); }

    TestDb db;
    TestHome home;
    TDM dm;
    Startup::Outcome outcome = Startup::Outcome::EndProgram;
    int ends = 0;
    QList<int> restarts;
    QStringList opened;

private:
    Shell::EndHook m_end;
    Shell::RestartHook m_restart;
    Shell::OpenHook m_open;
};

// Lets closed windows go away.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Chooses a command in the menu bar the way an operator does: a click on the
// heading, then the arrow keys down to the entry and Enter. False when the
// entry cannot be reached (a disabled entry is skipped by the keys).
inline bool ChooseFromMenu(QMenuBar *bar, const QString &heading, QAction *entry)
{
    QAction *headingAction = nullptr;
    for (QAction *a : bar->actions())
        if (a->text() == heading) headingAction = a;
    if (!headingAction || !headingAction->menu()) return false;
    QMenu *menu = headingAction->menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(headingAction).center());
    if (!menu->isVisible()) return false;
    for (int i = 0; i <= menu->actions().size() && menu->activeAction() != entry; ++i) QTest::keyClick(menu, Qt::Key_Down);
    if (menu->activeAction() != entry) {
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(bar, Qt::Key_Escape);
        return false;
    }
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
}
