/*
 * Connects the main window's maintenance commands to backup, restore, data initialisation and
 * purge. Each command asks for the operator's password where needed, then shows a progress window
 * while the maintenance routine runs, and reports errors through Messages. Restore releases the
 * live connection and open windows just before the database is replaced, and reopens the
 * connection if the restore fails afterwards. The file dialog can be replaced through
 * SetFileChooser.
 */
#include "MaintenanceWindows.h"

#include "core/MessageService.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmConf.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/TfrmProgress.h"
#include "core/ui/WindowRegistry.h"
#include "maintenance/Backup.h"
#include "maintenance/Initialization.h"
#include "maintenance/ui/TfrmDelTimes.h"
#include "maintenance/ui/TfrmSysDataInitialization.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace maintenance_ui {

namespace {
// When set, chooseFile returns its answer and no dialog is shown.
FileChooser g_chooser;

QString chooseFile(QWidget *parent, bool save, const QString &proposed)
{
    if (g_chooser) return g_chooser(parent, save, proposed);
    const QString filter = QStringLiteral("数据备份文件 (*.zvbak)");
    QFileDialog dlg(parent, save ? QStringLiteral("数据备份") : QStringLiteral("数据还原"));
    dlg.setNameFilter(filter);
    dlg.setDefaultSuffix(QStringLiteral("zvbak"));
    // The dialog does not ask about overwriting; BackupDatabase asks the operator itself.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.selectFile(proposed);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    // Cancelling gives an empty path, which the callers take as "stop".
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
}

// The progress window for the length of an operation.
struct ProgressWindow {
    TfrmProgress w;
    ProgressWindow(QWidget *parent, const QString &text) : w(parent)
    {
        w.setText(text);
        w.setRange(0, 10);
        w.show();
        w.setValue(0);
    }
    maintenance::Progress progress()
    {
        return [this](int value, int maximum, const QString &) {
            // The maximum is at least 1, so a routine reporting 0 steps still gets a non-empty
            // range.
            w.setRange(0, std::max(1, maximum));
            w.setValue(value);
        };
    }
};

QString backupTitle()
{
    const QString t = DM().BackupTitle.trimmed();
    // An empty or blank backup title falls back to the application title.
    return t.isEmpty() ? Startup::ApplicationTitle() : t;
}
} // namespace

FileChooser SetFileChooser(FileChooser chooser)
{
    // Returns the chooser in place before, so a caller can put it back afterwards.
    std::swap(chooser, g_chooser);
    return chooser;
}

QString ExitBackupFolder()
{
    const QString f = DM().BackupPath.trimmed();
    if (!f.isEmpty()) return f;
    // Without a configured folder, exit backups go to "Backup/" in the application's folder.
    return DM().Zelvorin1.Sys_AppPath() + QStringLiteral("Backup/");
}

bool BackupDatabase(QWidget *parent, const QString &folder, const QString &title, QString *writtenTo)
{
    const Engine engine = DM().db().engine();
    const QString name = maintenance::BackupFileName(title, engine);
    QString path;
    // With a folder given there is no dialog and no overwrite question; the folder is created if
    // missing and the fixed file name is used.
    if (!folder.trimmed().isEmpty()) {
        QString f = folder.trimmed();
        if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
        QDir().mkpath(f);
        path = f + name;
    } else {
        path = chooseFile(parent, true, name);
        if (path.isEmpty()) return false;
        if (QFileInfo::exists(path) && !Messages().question(QStringLiteral("该备份文件已经存在，您是否要覆盖该文件?(Y/N)")))
            return false;
    }
    QString error;
    bool ok = false;
    {
        ProgressWindow p(parent, maintenance::BackupText());
        ok = maintenance::BackupDatabase(DM().db().settings(), path, p.progress(), &error);
    }
    if (!ok) {
        Messages().error(QStringLiteral("数据备份失败，没有写成备份文件“%1”。\n详细信息：%2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    if (writtenTo) *writtenTo = path;
    return true;
}

bool ConfirmPassword(QWidget *parent, const QString &password)
{
    // The value "<NULL>" skips the password prompt.
    if (password == QLatin1String("<NULL>")) return true;
    return TfrmConf::Ask(password, parent) == QLatin1String("OK");
}

bool RestoreDatabase(QWidget *parent, const QString &password, const std::function<bool()> &closeWindows)
{
    if (!ConfirmPassword(parent, password)) return false;
    const QString file = chooseFile(parent, false, QString());
    if (file.isEmpty()) return false;
    const ConnectionSettings cs = DM().db().settings();
    const QString rightType = DM().OperatorRightType;
    bool released = false;
    maintenance::RestoreOptions o;
    // Called by the restore routine when it is ready to replace the database. It returns false if
    // a window would not close, and `released` tells the failure path whether the connection must
    // be reopened.
    o.releaseLive = [&] {
        if (closeWindows && !closeWindows()) return false;
        DM().ADOQuery1.close();
        DM().setConnection(nullptr);
        released = true;
        return true;
    };
    QString error, safety;
    bool ok = false;
    {
        ProgressWindow p(parent, maintenance::RestoreText());
        o.progress = p.progress();
        ok = maintenance::RestoreDatabase(cs, file, o, &safety, &error);
    }
    if (ok) return true;
    // After a failure the connection is reopened only if this code had released it; otherwise the
    // old connection is still in place.
    if (released) {
        // The live database is as it was: the connection is opened again.
        QString openError;
        auto db = Database::open(cs, &openError);
        if (db) {
            DM().setConnection(std::move(db));
            DM().ADOQuery1.open(DM().db(), rightType);
        } else {
            error += QStringLiteral("\n") + openError;
        }
    }
    Messages().error(error);
    return false;
}

bool InitializeData(QWidget *parent, const QString &password)
{
    if (!ConfirmPassword(parent, password)) return false;
    const QStringList tables = maintenance::InitializableTables(DM().db(), maintenance::DefaultExcludedTables());
    const auto conditions = maintenance::DefaultTableConditions();
    // The window calls this with the tables the operator chose; GuardAction runs the
    // initialisation with the progress window as parent.
    TfrmSysDataInitialization w(tables, {}, [parent, conditions](const QStringList &chosen) {
        ProgressWindow p(parent, maintenance::InitializeText());
        return zvui::GuardAction(&p.w, [&] {
            maintenance::InitializeTables(DM().db(), DM().Zelvorin1, chosen, conditions,
                                          [&](int done, int total) { p.progress()(done, total, QString()); });
        });
    }, parent);
    w.exec();
    return w.result() == QLatin1String("OK");
}

bool PurgeOldData(QWidget *parent, const QString &password)
{
    if (!ConfirmPassword(parent, password)) return false;
    TfrmDelTimes w(parent);
    return w.exec() == QDialog::Accepted;
}

} // namespace maintenance_ui

void RegisterMaintenanceWindows(TfrmMain &main)
{
    WindowRegistry &reg = main.registry();
    TfrmMain *m = &main;
    using namespace maintenance_ui;
    reg.registerAction(CommandTable::BackupAction(), [m](const Command &) {
        QString path;
        if (BackupDatabase(m, QString(), backupTitle(), &path))
            Messages().information(QStringLiteral("数据备份完成，备份文件：") + QDir::toNativeSeparators(path));
    });
    reg.registerAction(CommandTable::RestoreAction(), [m](const Command &) {
        // Work in progress in a window is settled before the data changes.
        if (!m->ConfirmLeaving()) return;
        // The child windows go before the connection they read through.
        const auto closeWindows = [m] {
            m->clientArea()->closeAllSubWindows();
            // Closed windows that were queued for deletion are destroyed now, so the list below is
            // empty only if every window really closed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return m->clientArea()->subWindowList().isEmpty();
        };
        if (!RestoreDatabase(m, DM().OperatorPassword, closeWindows)) return;
        Messages().information(QStringLiteral("数据还原完成,请您重新登录"));
        // After a successful restore the program restarts, so nothing keeps reading from the
        // connection that was released.
        m->RestartProgram();
    });
    reg.registerAction(CommandTable::InitializeAction(), [m](const Command &) { InitializeData(m, DM().OperatorPassword); });
    reg.registerAction(CommandTable::PurgeAction(), [m](const Command &) { PurgeOldData(m, DM().OperatorPassword); });
    // Over the exit dialog, which stays on top.
    reg.setExitBackup([m] {
        // The backup runs over whatever modal window is open at exit, falling back to the main
        // window.
        QWidget *over = QApplication::activeModalWidget();
        return BackupDatabase(over ? over : m, ExitBackupFolder(), backupTitle());
    });
}
