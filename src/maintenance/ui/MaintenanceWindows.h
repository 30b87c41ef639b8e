#pragma once
#include <QString>
#include <functional>

class QWidget;
class TfrmMain;

// Registers the database maintenance commands of the main window ("数据备份",
// "数据还原", "系统初始化"/"数据初始化", "过期数据清理") and the backup of the
// exit dialog's "备份并退出(&U)".
void RegisterMaintenanceWindows(TfrmMain &main);

namespace maintenance_ui {

// The file dialog of backup (save) and restore (open): returns the chosen
// path, empty when cancelled. Tests put their own in place; an empty
// function restores the file dialog. Returns the previous chooser.
using FileChooser = std::function<QString(QWidget *parent, bool save, const QString &proposedName)>;
FileChooser SetFileChooser(FileChooser chooser);

// Writes a backup of the business database. With an empty folder the
// operator chooses the file; with a folder it is written there under the
// backup file name, without asking. True when a whole backup was written.
bool BackupDatabase(QWidget *parent, const QString &folder, const QString &title, QString *writtenTo = nullptr);

// "确认密码" for the logged-in operator's password; "<NULL>" skips it.
bool ConfirmPassword(QWidget *parent, const QString &password);

// Restores the business database from a chosen backup; true when the live
// database was replaced (the caller then restarts the program).
// `closeWindows` closes the windows that work on the live database before
// it is replaced (false when one stays open: the restore then stops).
bool RestoreDatabase(QWidget *parent, const QString &password, const std::function<bool()> &closeWindows = {});

// The data initialisation window with the main window's arguments; true
// when it emptied tables.
bool InitializeData(QWidget *parent, const QString &password);

// The purge window after the password confirmation.
bool PurgeOldData(QWidget *parent, const QString &password);

// The folder the exit dialog's backup is written to: the "BackupPath"
// setting, or the program's Backup folder when it is empty.
QString ExitBackupFolder();

} // namespace maintenance_ui
