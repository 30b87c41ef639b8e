/*
 * Builds the windowed application object. The constructor installs the program's look (Qt's
 * Chinese texts and the icon) and the F1 help filter. notify catches exceptions that escape event
 * delivery, so the event loop keeps running after one.
 */
#include "TApplication.h"

#include "GuardAction.h"
#include "HelpKey.h"
#include "db/ZvError.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

// Registers the core resource file so the ':/icons/' paths below resolve before the first icon is
// loaded.
static void initCoreResources() { Q_INIT_RESOURCE(core); }

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InstallProgramLook();
    // F1 opens the help page of the window in front.
    HelpKeyFilter::Install();
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // A ZvError or std::exception thrown while an event is delivered is shown against the
    // receiver, or against no parent when the receiver is not a widget, and the event counts as
    // unhandled.
    try {
        return QApplication::notify(receiver, event);
    } catch (const ZvError &e) {
        zvui::ShowUnexpectedError(qobject_cast<QWidget *>(receiver), zvui::UnexpectedErrorText(e));
    } catch (const std::exception &e) {
        zvui::ShowUnexpectedError(qobject_cast<QWidget *>(receiver), zvui::UnexpectedErrorText(e));
    }
    return false;
}

bool TApplication::InstallQtTranslations()
{
    static QTranslator *installed = nullptr;
    // The program speaks Chinese: calendars, Qt's own dialogs and every
    // widget that names months or days (the machine's locale stays as it is).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The default locale is set on every call, but the translator is loaded only once; after a
    // failed load, the next call tries again.
    if (installed) return true;
    // Parented to the application, so it lives as long as the program.
    auto *t = new QTranslator(QCoreApplication::instance());
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
        qWarning("Qt's Chinese translations were not found in %s", qPrintable(dir));
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

QIcon TApplication::ProgramIcon()
{
    initCoreResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/zvpos-%1.png").arg(size), QSize(size, size));
    return icon;
}

void TApplication::InstallProgramLook()
{
    InstallQtTranslations();
    QApplication::setWindowIcon(ProgramIcon());
}
