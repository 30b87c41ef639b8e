// zvpos: start-up of the point-of-sale program up to the logged-in main window.
#include "core/AppHome.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "core/ui/TfrmDbConfig.h"
#include "core/ui/TfrmLogin.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TApplication.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WidgetMessageService.h"
#include "framework/ui/FormServices.h"

#include <QFont>

namespace {

// The configuration window of the program home; true when it was saved.
bool Configure(const QString &home)
{
    TfrmDbConfig config(home);
    return config.exec() == QDialog::Accepted;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's own texts in Chinese, the program's icon, and the last net for
    // an unexpected failure that escaped every action.
    TApplication app(argc, argv);
    // The application title (task bar, window-title fallback).
    QApplication::setApplicationName(Startup::ApplicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(ZVPOS_VERSION));
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(10);
    QApplication::setFont(font);

    WidgetMessageService::install();

    const QString home = AppHome::Resolve(QCoreApplication::applicationDirPath());
    TDM dm;
    SetDM(&dm);
    Startup startup(dm, home);

    // First start: nothing is configured yet.
    if (!startup.HasSettings() && !Configure(home)) return 0;

    for (;;) {
        // An unexpected failure of the connection steps is shown and the
        // settings are offered for repair.
        Startup::Outcome outcome = Startup::Outcome::OpenConfiguration;
        zvui::GuardAction(nullptr, [&] { outcome = startup.ConnectDatabase(); });
        if (outcome == Startup::Outcome::Continue) break;
        if (outcome == Startup::Outcome::EndProgram) return 1;
        // The database cannot be opened: the settings are shown for repair,
        // then the connection is tried again.
        if (!Configure(home)) return 1;
    }

    TfrmMain main;
    zv::PrepareForm(&main);
    main.setWindowTitle(startup.Caption());
    main.SetBackground(startup.BackgroundPicture());
    main.showMaximized();

    TfrmLogin login(&main);
    if (login.exec() != QDialog::Accepted) return 0;

    main.StartAfterLogin(startup);
    return app.exec();
}
