#pragma once
#include <QApplication>
#include <QIcon>

// The application object of the programs with windows (zvpos and the
// configuration window of zvpos-dbtool). It loads Qt's own texts in Chinese
// and the program's icon, and is the last net for an unexpected failure
// that escaped every action: it is logged and shown once, and the program
// goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Installs Qt's Chinese translations (standard buttons, file dialogs,
    // the context menu of text fields) from Qt's translations folder; false
    // when they are not installed on this machine.
    static bool InstallQtTranslations();
    // The program's icon (window frames, the menu of a maximised child
    // window, the desktop entry).
    static QIcon ProgramIcon();
    // Both of the above on the running application.
    static void InstallProgramLook();
};
