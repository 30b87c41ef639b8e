#pragma once
#include "maintenance/ChainExchange.h"

#include <QSet>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
namespace zv { class DateBox; }

// "连锁店数据导入导出管理": the day's workbook of the chosen tables for the
// other shops (written, and mailed to the recipients when "邮件转发" is
// ticked), the import of another shop's workbook, the mailbox settings and
// the recipients.
class TfrmDataInAndOutTool : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDataInAndOutTool(QWidget *parent = nullptr);
    ~TfrmDataInAndOutTool() override;

    // The chooser of the workbook to import (default: a file dialog) and of
    // the export folder (default: TfrmDir); tests put their own in place.
    // An empty function restores the default; returns the previous one.
    using FileChooser = std::function<QString(QWidget *parent)>;
    static FileChooser SetImportFileChooser(FileChooser chooser);
    using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;
    static FolderChooser SetFolderChooser(FolderChooser chooser);
    // The pause between two batches of mail (default: one second).
    static std::function<void()> SetMailPause(std::function<void()> pause);

    enum Tab { ExportTab, ImportTab, MailTab, RecipientTab };

    QTabWidget *Tabs;
    // "数据导出"
    QLineEdit *FolderEdit;
    QToolButton *FolderButton;
    zv::DateBox *FromDate, *ToDate;
    QListWidget *TableList;
    QCheckBox *MailForward;     // "邮件转发"
    QLabel *ExportNoteLabel;
    // "数据导入"
    QLineEdit *FileEdit;
    QToolButton *FileButton;
    QLineEdit *ImportDate;
    QListWidget *SheetList;
    QLabel *ImportNoteLabel;
    // "邮箱设置"
    QLineEdit *SenderEdit, *AccountEdit, *PasswordEdit, *MailNameEdit, *ServerEdit;
    QPlainTextEdit *BodyEdit;
    QLabel *PasswordNote;
    QPushButton *TestButton;    // "测试连接"
    // "收件邮箱"
    QTableWidget *RecipientGrid;
    QPushButton *AddRecipientButton, *DeleteRecipientButton;
    // Below the tabs.
    QPushButton *MainButton;    // "导出(&O)" / "导入(&I)" / "保存(&S)"
    QPushButton *SelectAllButton, *UnselectAllButton, *QuitButton;

    void exportData();
    void importData();
    void saveMailSettings();
    void testConnection();
    // Stores a pending recipient edit; false when it was refused.
    bool storeRecipients();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildExportTab();
    void buildImportTab();
    void buildMailTab();
    void buildRecipientTab();
    void load();
    void tabChanged(int index);
    void chooseFolder();
    void chooseFile();
    void listSheets();
    void setAllTicked(bool ticked);
    void showNotes();
    // The settings as the fields hold them (the password sealed anew when
    // it was changed).
    exchange::Settings fieldSettings();
    void storeSettings(const exchange::Settings &now);
    // The password to log in with; false (after a message) when it cannot be read.
    bool mailPassword(QString *password);
    bool checkMailFields();
    void forwardByMail(const QString &file, const QDate &from, const QDate &to);
    void addRecipient();
    void deleteRecipient();
    bool storeRecipientRow(int row);
    void fillRecipients();

    exchange::Settings m_read;
    QString m_openedPassword;   // as read when the window opened
    QString m_passwordProblem;  // why the stored password could not be read
    QVector<exchange::Recipient> m_recipients;   // as stored, parallel to the grid
    QSet<int> m_dirtyRows;
    QString m_listedPath;       // the workbook whose sheets are listed
    bool m_filling = false;
};
