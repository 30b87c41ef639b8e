#pragma once
// A data module on a fresh test database of the test's engine, with a
// program home whose settings name that database.
#include "core/Operators.h"
#include "core/TDM.h"
#include "support/TestDb.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

struct DmFixture {
    TestDb db;
    TestHome home{&db};
    TDM dm;

    DmFixture()
    {
        dm.Zelvorin1.setAppPath(home.path());
        dm.Zelvorin1.setIniFilePath(home.iniPath());
        dm.setConnection(db.openAnother());
        dm.LoadParameters();
        SetDM(&dm);
    }
    ~DmFixture() { SetDM(nullptr); }

    // Logs in as the test database's administrator.
    bool loginAdmin()
    {
        return Operators::Login(dm, TestDb::adminName(), TestDb::adminPassword()) == Operators::LoginResult::Success;
    }

    // The events of "操作日志", oldest first.
    QStringList logLines()
    {
        QStringList r;
        QSqlQuery q = dm.db().exec(QStringLiteral("SELECT \"事件\" FROM \"操作日志\" ORDER BY \"ID\""));
        while (q.next()) r << q.value(0).toString();
        return r;
    }

    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return dm.db().scalar(sql, params); }
};

// Types text with key presses. Characters beyond Latin-1 (Chinese names)
// arrive as key events carrying their text, as an input method delivers
// them to a field that takes it.
inline void TypeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) QTest::keyClick(w, char(c.unicode()));
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs `action` on the first visible top-level window of type T once the
// event loop runs again (inside the nested loop of a modal dialog); when
// no such window is open by then, nothing happens.
template <typename T>
void WhenShown(std::function<void(T *)> action)
{
    QTimer::singleShot(0, [action] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) {
                // A dialog over another window must hold the focus itself
                // before keys are typed into it.
                t->activateWindow();
                if (!QTest::qWaitFor([t] { return QApplication::activeWindow() == t; }))
                    qWarning("WhenShown: the window did not become active");
                action(t);
                return;
            }
        // Nothing shown: the callers that expect no window check their flag.
    });
}

// Saves a picture of the window when ZV_SCREENSHOT_DIR is set.
inline void SaveScreenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
