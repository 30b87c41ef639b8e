/*
 * Binds the main window's own windows and commands into its registry. Each window is a factory
 * lambda that builds the widget and wires its signals back to the main window, and each action is
 * a callback run for a command. The lambdas capture the main window pointer and a reference to its
 * registry, so both must outlive every factory call.
 */
#include "CoreWindows.h"

#include "core/TDM.h"
#include "core/ui/TfrmAbout.h"
#include "core/ui/TfrmBackPic.h"
#include "core/ui/TfrmDefineImeSet.h"
#include "core/ui/TfrmLoad.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/TfrmPic.h"
#include "core/ui/TfrmSysExit.h"
#include "core/ui/TfrmSysHandup.h"
#include "core/ui/WindowRegistry.h"

void RegisterCoreWindows(TfrmMain &main)
{
    WindowRegistry &reg = main.registry();
    TfrmMain *m = &main;

    reg.registerWindow(QStringLiteral("TfrmLoad"), [m, &reg]() -> QWidget * {
        // The graphic menu asks the registry whether each command is available; its clicks run the
        // command through the main window.
        auto *w = new TfrmLoad([&reg](const Command &c) { return reg.isAvailable(c); });
        QObject::connect(w, &TfrmLoad::commandClicked, m, [m](const Command *c) { m->RunCommand(*c); });
        QObject::connect(w, &TfrmLoad::closeClicked, m, [m] { m->CloseGraphicMenuByUser(); });
        return w;
    });
    reg.registerWindow(QStringLiteral("TfrmBackPic"), [m]() -> QWidget * {
        auto *w = new TfrmBackPic(m);
        QObject::connect(w, &TfrmBackPic::pictureChosen, m, [m](const QString &path) { m->SetBackground(path); });
        return w;
    });
    reg.registerWindow(QStringLiteral("TfrmDefineImeSet"), [m]() -> QWidget * { return new TfrmDefineImeSet(m); });
    reg.registerWindow(QStringLiteral("TfrmAbout"), [m]() -> QWidget * { return new TfrmAbout(m); });
    reg.registerWindow(QStringLiteral("TfrmPic"), []() -> QWidget * { return new TfrmPic; });
    reg.registerWindow(QStringLiteral("TfrmSysHandup"), [m]() -> QWidget * { return new TfrmSysHandup(m); });
    reg.registerWindow(QStringLiteral("TfrmSysExit"), [m, &reg]() -> QWidget * {
        auto *w = new TfrmSysExit(m);
        // The backup offer depends on the 系统数据维护 right as it stands when the dialog is built. When
        // the dialog finishes, the main window carries out whatever choice the dialog reports.
        w->setBackup(reg.exitBackup(), DM().HasRight(QStringLiteral("系统数据维护")));
        w->setLeaveCheck([m] { return m->ConfirmLeaving(); });
        QObject::connect(w, &QDialog::finished, m, [m, w] { m->CarryOutExitChoice(w->exitResult()); });
        return w;
    });

    reg.registerAction(CommandTable::ExitAction(), [m](const Command &) { m->close(); });
    reg.registerAction(CommandTable::ShiftChangeAction(), [m](const Command &) { m->StartShiftChange(); });
    reg.registerAction(CommandTable::HelpAction(), [m](const Command &) { m->OpenHelp(); });
}
