/*
 * Routes ending, restarting and document opening through three file-level std::function hooks.
 * Each call uses its hook when one is set and the built-in default otherwise. The setters swap a
 * hook in and hand back the previous one.
 */
#include "Shell.h"

#include "TDM.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QThread>
#include <QUrl>

namespace {

void defaultEnd() { QCoreApplication::quit(); }

// A negative delay is treated as 0.
void defaultRestart(int delayMs)
{
    // The old instance lets go of everything first; the new one then starts
    // with the login.
    QThread::msleep(static_cast<unsigned long>(std::max(delayMs, 0)));
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QCoreApplication::quit();
}

bool defaultOpen(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

Shell::EndHook g_end;
Shell::RestartHook g_restart;
Shell::OpenHook g_open;

} // namespace

namespace Shell {

void EndProgram()
{
    if (g_end) g_end(); else defaultEnd();
}

void RestartProgram(TDM &dm, int delayMs)
{
    // The query and connection are released before either hook runs, so a replaced hook also sees
    // them closed.
    dm.ADOQuery1.close();
    dm.setConnection(nullptr);
    if (g_restart) g_restart(delayMs); else defaultRestart(delayMs);
}

bool OpenDocument(const QString &path) { return g_open ? g_open(path) : defaultOpen(path); }

// After the swap, hook holds the previous value and is returned. Passing an empty function makes
// the call test fail, which brings back the default.
EndHook SetEndHook(EndHook hook) { std::swap(hook, g_end); return hook; }
RestartHook SetRestartHook(RestartHook hook) { std::swap(hook, g_restart); return hook; }
OpenHook SetOpenHook(OpenHook hook) { std::swap(hook, g_open); return hook; }

} // namespace Shell
