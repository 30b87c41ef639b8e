/*
 * Implements the chain-shop data exchange window with four tabs: an export tab that writes the
 * checked tables for a date range to a workbook and can mail it, an import tab that reads the
 * checked sheets of a chosen workbook, a mailbox settings tab, and a recipient grid. All tabs
 * share `m_read`, the settings last read or stored. Each change goes through `storeSettings`,
 * which saves the difference against `m_read` and then replaces it. The recipient grid is backed
 * by `m_recipients` row for row. Edited rows are collected in `m_dirtyRows` and stored when the
 * operator leaves the row or the tab, uses a recipient action, or closes the window. `m_filling`
 * stops the window's own grid changes from marking rows dirty.
 */
#include "maintenance/ui/TfrmDataInAndOutTool.h"

#include "core/AppHome.h"
#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmProgress.h"
#include "core/ui/WindowHelpers.h"
#include "framework/ui/DateBox.h"
#include "framework/ui/FormServices.h"
#include "lists/ui/ShowInExplorer.h"
#include "maintenance/ExchangeMail.h"
#include "maintenance/ExchangeSheets.h"
#include "maintenance/MailSecret.h"
#include "maintenance/ui/TfrmDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace exchange;

namespace {
// Each chooser and the pause hook has one value for the whole program. An empty function means the
// default dialog or the one-second wait is used.
TfrmDataInAndOutTool::FileChooser g_fileChooser;
TfrmDataInAndOutTool::FolderChooser g_folderChooser;
std::function<void()> g_pause;

// The folder derived from the program's path is handed to both `OpenPassword` and `SealPassword`,
// so a password is sealed and opened against the same settings location.
QString settingsPath() { return AppHome::SettingsPath(DM().Zelvorin1.Sys_AppPath()); }

void focusEdit(QLineEdit *e)
{
    // The whole text is selected after focusing, so whatever the operator types next replaces the
    // refused value instead of adding to it.
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
}
} // namespace

// Swapping leaves the new chooser in the global and the old one in the parameter, so returning the
// parameter hands back the previous chooser. Tests can put it back the same way.
TfrmDataInAndOutTool::FileChooser TfrmDataInAndOutTool::SetImportFileChooser(FileChooser chooser)
{
    std::swap(chooser, g_fileChooser);
    return chooser;
}

TfrmDataInAndOutTool::FolderChooser TfrmDataInAndOutTool::SetFolderChooser(FolderChooser chooser)
{
    std::swap(chooser, g_folderChooser);
    return chooser;
}

std::function<void()> TfrmDataInAndOutTool::SetMailPause(std::function<void()> pause)
{
    std::swap(pause, g_pause);
    return pause;
}

// The tabs are added in the order of the `Tab` enum, and `MainButton` and `tabChanged` compare
// `currentIndex()` with that enum. Adding or reordering a tab means changing the enum to match.
TfrmDataInAndOutTool::TfrmDataInAndOutTool(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDataInAndOutTool"));
    setWindowTitle(QStringLiteral("连锁店数据导入导出管理"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(620, 500);
    auto *layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs, 1);
    buildExportTab();
    buildImportTab();
    buildMailTab();
    buildRecipientTab();

    auto *buttons = new QHBoxLayout;
    SelectAllButton = new QPushButton(QStringLiteral("全选择"), this);
    UnselectAllButton = new QPushButton(QStringLiteral("全反选"), this);
    MainButton = new QPushButton(QStringLiteral("导出(&O)"), this);
    QuitButton = new QPushButton(QStringLiteral("退出(&E)"), this);
    buttons->addWidget(SelectAllButton);
    buttons->addWidget(UnselectAllButton);
    buttons->addStretch(1);
    buttons->addWidget(MainButton);
    buttons->addWidget(QuitButton);
    layout->addLayout(buttons);

    // The signal is connected only after all tabs exist, so the first page added does not trigger
    // `tabChanged`. The call at the end of the constructor sets up the buttons for the first tab
    // instead.
    connect(Tabs, &QTabWidget::currentChanged, this, &TfrmDataInAndOutTool::tabChanged);
    connect(SelectAllButton, &QPushButton::clicked, this, [this] { setAllTicked(true); });
    connect(UnselectAllButton, &QPushButton::clicked, this, [this] { setAllTicked(false); });
    // One button serves three tabs. Its action depends on the tab showing when it is clicked, and
    // the button is hidden on the recipient tab.
    connect(MainButton, &QPushButton::clicked, this, [this] {
        switch (Tabs->currentIndex()) {
        case ExportTab: exportData(); break;
        case ImportTab: importData(); break;
        case MailTab: saveMailSettings(); break;
        default: break;
        }
    });
    connect(QuitButton, &QPushButton::clicked, this, [this] { zvui::CloseWindow(this); });

    zv::PrepareForm(this);
    // The form is prepared before loading. If loading throws, `GuardAction` catches it and the
    // window opens with empty fields and an empty grid.
    zvui::GuardAction(this, [this] { load(); });
    // This also calls `storeRecipients`, which does nothing here because `fillRecipients` left no
    // dirty rows.
    tabChanged(ExportTab);
}

TfrmDataInAndOutTool::~TfrmDataInAndOutTool() = default;

void TfrmDataInAndOutTool::buildExportTab()
{
    auto *page = new QWidget(Tabs);
    auto *grid = new QGridLayout(page);
    FolderEdit = new QLineEdit(page);
    FolderEdit->setObjectName(QStringLiteral("导出路径"));
    FolderButton = new QToolButton(page);
    FolderButton->setText(QStringLiteral("…"));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(FolderEdit, 1);
    folderRow->addWidget(FolderButton);
    grid->addWidget(new QLabel(QStringLiteral("导出路径："), page), 0, 0);
    grid->addLayout(folderRow, 0, 1, 1, 3);
    FromDate = new zv::DateBox(QStringLiteral("导出日期"), page);
    ToDate = new zv::DateBox(QStringLiteral("导出日期"), page);
    grid->addWidget(new QLabel(QStringLiteral("导出日期："), page), 1, 0);
    grid->addWidget(FromDate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), page), 1, 2, Qt::AlignCenter);
    grid->addWidget(ToDate, 1, 3);
    TableList = new QListWidget(page);
    TableList->setObjectName(QStringLiteral("TableList"));
    // Every exchangeable table is listed and checked, so a plain export covers all of them until
    // the operator unticks some.
    for (const ExchangeTable &t : Tables()) {
        auto *item = new QListWidgetItem(t.table, TableList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    grid->addWidget(new QLabel(QStringLiteral("导出数据表："), page), 2, 0, Qt::AlignTop);
    grid->addWidget(TableList, 2, 1, 1, 3);
    MailForward = new QCheckBox(QStringLiteral("邮件转发"), page);
    grid->addWidget(MailForward, 3, 1, 1, 3);
    ExportNoteLabel = new QLabel(page);
    ExportNoteLabel->setStyleSheet(QStringLiteral("color: #1f4e9b"));
    grid->addWidget(ExportNoteLabel, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    Tabs->addTab(page, QStringLiteral("数据导出"));
    connect(FolderButton, &QToolButton::clicked, this, &TfrmDataInAndOutTool::chooseFolder);
    // The folder is saved only when its trimmed text differs from the stored one, so leaving the
    // field without changing it writes nothing. The copy of `m_read` changes only the folder, so
    // unsaved mail fields are not stored with it.
    connect(FolderEdit, &QLineEdit::editingFinished, this, [this] {
        if (FolderEdit->text().trimmed() == m_read.folder.trimmed()) return;
        exchange::Settings now = m_read;
        now.folder = FolderEdit->text().trimmed();
        zvui::GuardAction(this, [&] { storeSettings(now); });
    });
}

void TfrmDataInAndOutTool::buildImportTab()
{
    auto *page = new QWidget(Tabs);
    auto *grid = new QGridLayout(page);
    FileEdit = new QLineEdit(page);
    FileEdit->setObjectName(QStringLiteral("导入文件"));
    FileButton = new QToolButton(page);
    FileButton->setText(QStringLiteral("…"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(FileButton);
    grid->addWidget(new QLabel(QStringLiteral("导入文件："), page), 0, 0);
    grid->addLayout(fileRow, 0, 1);
    ImportDate = new QLineEdit(page);
    ImportDate->setReadOnly(true);
    ImportDate->setMaximumWidth(120);
    grid->addWidget(new QLabel(QStringLiteral("导入日期："), page), 1, 0);
    grid->addWidget(ImportDate, 1, 1, Qt::AlignLeft);
    SheetList = new QListWidget(page);
    SheetList->setObjectName(QStringLiteral("SheetList"));
    grid->addWidget(new QLabel(QStringLiteral("工 作 表："), page), 2, 0, Qt::AlignTop);
    grid->addWidget(SheetList, 2, 1);
    ImportNoteLabel = new QLabel(page);
    ImportNoteLabel->setStyleSheet(QStringLiteral("color: #1f4e9b"));
    grid->addWidget(ImportNoteLabel, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    Tabs->addTab(page, QStringLiteral("数据导入"));
    connect(FileButton, &QToolButton::clicked, this, &TfrmDataInAndOutTool::chooseFile);
    // Leaving the field re-lists the sheets. `listSheets` skips a path it has already handled.
    connect(FileEdit, &QLineEdit::editingFinished, this, &TfrmDataInAndOutTool::listSheets);
}

void TfrmDataInAndOutTool::buildMailTab()
{
    auto *page = new QWidget(Tabs);
    auto *form = new QFormLayout(page);
    SenderEdit = new QLineEdit(page);
    SenderEdit->setObjectName(QStringLiteral("发件电子邮箱"));
    AccountEdit = new QLineEdit(page);
    AccountEdit->setObjectName(QStringLiteral("邮箱帐户名称"));
    PasswordEdit = new QLineEdit(page);
    PasswordEdit->setObjectName(QStringLiteral("邮箱登录密码"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    PasswordNote = new QLabel(page);
    PasswordNote->setWordWrap(true);
    PasswordNote->setStyleSheet(QStringLiteral("color: #b00000"));
    PasswordNote->hide();
    MailNameEdit = new QLineEdit(page);
    MailNameEdit->setObjectName(QStringLiteral("邮件中采用的名称"));
    ServerEdit = new QLineEdit(page);
    ServerEdit->setObjectName(QStringLiteral("SMTP服务器"));
    ServerEdit->setPlaceholderText(QStringLiteral("服务器地址[:端口]，默认端口25"));
    BodyEdit = new QPlainTextEdit(page);
    BodyEdit->setObjectName(QStringLiteral("文本内容"));
    BodyEdit->setTabChangesFocus(true);
    TestButton = new QPushButton(QStringLiteral("测试连接"), page);
    form->addRow(QStringLiteral("发件电子邮箱："), SenderEdit);
    form->addRow(QStringLiteral("邮箱帐户名称："), AccountEdit);
    form->addRow(QStringLiteral("邮箱登录密码："), PasswordEdit);
    form->addRow(QString(), PasswordNote);
    form->addRow(QStringLiteral("邮件中采用的名称："), MailNameEdit);
    form->addRow(QStringLiteral("SMTP服务器："), ServerEdit);
    form->addRow(QStringLiteral("文本内容："), BodyEdit);
    form->addRow(QString(), TestButton);
    Tabs->addTab(page, QStringLiteral("邮箱设置"));
    connect(TestButton, &QPushButton::clicked, this, &TfrmDataInAndOutTool::testConnection);
}

void TfrmDataInAndOutTool::buildRecipientTab()
{
    auto *page = new QWidget(Tabs);
    auto *v = new QVBoxLayout(page);
    RecipientGrid = new QTableWidget(0, 2, page);
    RecipientGrid->setObjectName(QStringLiteral("RecipientGrid"));
    RecipientGrid->setHorizontalHeaderLabels({QStringLiteral("邮箱名称"), QStringLiteral("邮箱地址")});
    RecipientGrid->horizontalHeader()->setStretchLastSection(true);
    RecipientGrid->setColumnWidth(0, 180);
    RecipientGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    RecipientGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(RecipientGrid, 1);
    auto *row = new QHBoxLayout;
    AddRecipientButton = new QPushButton(QStringLiteral("添加"), page);
    DeleteRecipientButton = new QPushButton(QStringLiteral("删除"), page);
    row->addWidget(AddRecipientButton);
    row->addWidget(DeleteRecipientButton);
    row->addStretch(1);
    v->addLayout(row);
    Tabs->addTab(page, QStringLiteral("收件邮箱"));
    connect(AddRecipientButton, &QPushButton::clicked, this, &TfrmDataInAndOutTool::addRecipient);
    connect(DeleteRecipientButton, &QPushButton::clicked, this, &TfrmDataInAndOutTool::deleteRecipient);
    // Cells filled by the window itself run with `m_filling` set and are not marked. Only the
    // operator's edits make a row dirty.
    connect(RecipientGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling) m_dirtyRows.insert(item->row());
    });
    // Only a move to a different row counts, and only when the row being left has unsaved edits.
    // The store runs after this handler returns, because storing can remove the row from the grid.
    connect(RecipientGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (m_filling || previous < 0 || row == previous || !m_dirtyRows.contains(previous)) return;
        // Leaving a row stores it.
        QTimer::singleShot(0, this, [this, previous] { storeRecipientRow(previous); });
    });
}

void TfrmDataInAndOutTool::load()
{
    // Both export dates default to today. The import date field shows today's date, and
    // `importData` later writes it to the log.
    const QDate today = QDate::currentDate();
    FromDate->setDate(today);
    ToDate->setDate(today);
    ImportDate->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    m_read = LoadSettings(DM().db());
    FolderEdit->setText(m_read.folder);
    SenderEdit->setText(m_read.senderAddress);
    AccountEdit->setText(m_read.account);
    MailNameEdit->setText(m_read.mailName);
    ServerEdit->setText(m_read.server);
    BodyEdit->setPlainText(m_read.body);
    QString password;
    // If the stored password cannot be opened, the field stays empty and `m_passwordProblem` keeps
    // the reason. The reason is shown in red and it changes how `fieldSettings`, `storeSettings`
    // and `mailPassword` treat an empty field.
    if (!OpenPassword(settingsPath(), m_read.storedPassword, &password, &m_passwordProblem)) password.clear();
    m_openedPassword = password;
    PasswordEdit->setText(password);
    PasswordNote->setText(m_passwordProblem);
    PasswordNote->setVisible(!m_passwordProblem.isEmpty());
    showNotes();
    fillRecipients();
}

void TfrmDataInAndOutTool::fillRecipients()
{
    // The whole grid is rebuilt from the database with `m_filling` set, so the rebuild marks no
    // row. Edits still pending are dropped by clearing `m_dirtyRows`.
    m_filling = true;
    m_recipients = LoadRecipients(DM().db());
    RecipientGrid->setRowCount(int(m_recipients.size()));
    for (int i = 0; i < m_recipients.size(); ++i) {
        RecipientGrid->setItem(i, 0, new QTableWidgetItem(m_recipients[i].name));
        RecipientGrid->setItem(i, 1, new QTableWidgetItem(m_recipients[i].address));
    }
    m_dirtyRows.clear();
    m_filling = false;
}

void TfrmDataInAndOutTool::showNotes()
{
    ExportNoteLabel->setText(ExportNote(m_read));
    ImportNoteLabel->setText(ImportNote(m_read));
}

void TfrmDataInAndOutTool::tabChanged(int index)
{
    // Moving to any tab other than the recipients stores pending recipient edits. A refused edit
    // shows its message and the tab change still goes ahead.
    if (index != RecipientTab) storeRecipients();
    MainButton->setVisible(index != RecipientTab);
    MainButton->setText(index == ExportTab ? QStringLiteral("导出(&O)")
                        : index == ImportTab ? QStringLiteral("导入(&I)")
                                             : QStringLiteral("保存(&S)"));
    // The tick-all buttons apply only to the two checklists, so they are hidden on the mail and
    // recipient tabs.
    const bool lists = index == ExportTab || index == ImportTab;
    SelectAllButton->setVisible(lists);
    UnselectAllButton->setVisible(lists);
}

void TfrmDataInAndOutTool::setAllTicked(bool ticked)
{
    // On any tab other than export this picks `SheetList`. The buttons are visible only on export
    // and import.
    QListWidget *list = Tabs->currentIndex() == ExportTab ? TableList : SheetList;
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmDataInAndOutTool::chooseFolder()
{
    const QString start = FolderEdit->text().trimmed();
    // An empty result means the dialog was cancelled and nothing changes. A chosen folder is
    // stored at once, without waiting for an export.
    const QString folder = g_folderChooser ? g_folderChooser(this, start) : TfrmDir::Choose(this, start);
    if (folder.isEmpty()) return;
    FolderEdit->setText(folder);
    exchange::Settings now = m_read;
    now.folder = folder;
    zvui::GuardAction(this, [&] { storeSettings(now); });
}

void TfrmDataInAndOutTool::chooseFile()
{
    QString path;
    if (g_fileChooser) {
        path = g_fileChooser(this);
    } else {
        path = QFileDialog::getOpenFileName(this, QStringLiteral("选择要导入的EXCEL文件"), FolderEdit->text().trimmed(),
                                            QStringLiteral("EXCEL文件 (*.xlsx)"));
    }
    if (path.isEmpty()) return;
    FileEdit->setText(path);
    // Clearing the remembered path makes `listSheets` read the workbook again even when the same
    // file is chosen a second time, for example after it changed on disk.
    m_listedPath.clear();   // chosen again: read again
    listSheets();
}

void TfrmDataInAndOutTool::listSheets()
{
    const QString path = FileEdit->text().trimmed();
    // The path is recorded before the workbook is read. A file that fails to parse is therefore
    // reported once, not each time the field loses focus.
    if (path == m_listedPath) return;   // listed already (or refused already)
    m_listedPath = path;
    SheetList->clear();
    // A path that is empty or not an existing file leaves an empty sheet list. `importData`
    // reports that case itself.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    QStringList names;
    try {
        names = WorkbookSheetNames(path);
    } catch (const ZvError &) {
        Messages().error(QStringLiteral("您所打开的EXCEL文件有误,不能识别"));
        return;
    }
    for (const QString &n : names) {
        // Sheet names that contain an apostrophe are never offered, so they cannot be imported.
        if (n.contains(QLatin1Char('\''))) continue;
        auto *item = new QListWidgetItem(n, SheetList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

exchange::Settings TfrmDataInAndOutTool::fieldSettings()
{
    // Starting from `m_read` keeps the last-export and last-import stamps and the
    // recipient-independent settings that no field shows.
    exchange::Settings s = m_read;
    s.folder = FolderEdit->text().trimmed();
    s.senderAddress = SenderEdit->text().trimmed();
    s.account = AccountEdit->text().trimmed();
    s.mailName = MailNameEdit->text().trimmed();
    s.server = ServerEdit->text().trimmed();
    s.body = BodyEdit->toPlainText();
    const QString password = PasswordEdit->text();
    // Worked cases: no problem and the same text as opened gives "unchanged", so the sealed value
    // is kept. A problem with an empty field gives "unreadable", so the stored value is kept. A
    // problem with any typed text, or new text without a problem, is sealed anew.
    const bool unchanged = password == m_openedPassword && m_passwordProblem.isEmpty();
    // A stored password this workstation cannot read stays as it is until
    // a new one is typed.
    const bool unreadable = password.isEmpty() && !m_passwordProblem.isEmpty();
    if (!unchanged && !unreadable) s.storedPassword = SealPassword(settingsPath(), password);
    else if (unchanged && !IsSealed(s.storedPassword) && !password.isEmpty())
        s.storedPassword = SealPassword(settingsPath(), password);   // kept in the clear before: sealed now
    return s;
}

void TfrmDataInAndOutTool::storeSettings(const exchange::Settings &now)
{
    // Both the previous and the new settings are passed. `m_read` is replaced only after
    // `SaveSettings` returns, so a throw leaves the old settings in place.
    SaveSettings(DM().db(), m_read, now);
    m_read = now;
    // The typed password becomes the opened one, and the red note is cleared, only when the stored
    // value is sealed or empty. An empty field over an unreadable password keeps the problem.
    if (IsSealed(now.storedPassword) || now.storedPassword.isEmpty()) {
        const QString typed = PasswordEdit->text();
        if (!(typed.isEmpty() && !m_passwordProblem.isEmpty())) {
            m_openedPassword = typed;
            m_passwordProblem.clear();
            PasswordNote->hide();
        }
    }
}

bool TfrmDataInAndOutTool::mailPassword(QString *password)
{
    // An empty field with an unreadable stored password cannot log in. The operator is sent to the
    // password field and the caller stops.
    if (PasswordEdit->text().isEmpty() && !m_passwordProblem.isEmpty()) {
        Messages().error(m_passwordProblem);
        Tabs->setCurrentIndex(MailTab);
        focusEdit(PasswordEdit);
        return false;
    }
    *password = PasswordEdit->text();
    return true;
}

bool TfrmDataInAndOutTool::checkMailFields()
{
    int field = 0;
    const QString message = CheckMailSettings(SenderEdit->text(), AccountEdit->text(), &field);
    if (message.isEmpty()) return true;
    Messages().error(message);
    Tabs->setCurrentIndex(MailTab);
    // `CheckMailSettings` reports which field failed: 0 means the sender address, and any other
    // value means the account.
    focusEdit(field == 0 ? SenderEdit : AccountEdit);
    return false;
}

void TfrmDataInAndOutTool::saveMailSettings()
{
    if (!checkMailFields()) return;
    // The success message appears only when storing did not throw.
    if (!zvui::GuardAction(this, [&] { storeSettings(fieldSettings()); })) return;
    Messages().information(QStringLiteral("邮箱设置保存完毕"));
}

void TfrmDataInAndOutTool::testConnection()
{
    if (!checkMailFields()) return;
    QString password;
    if (!mailPassword(&password)) return;
    MailServer server = ParseServer(ServerEdit->text());
    server.account = AccountEdit->text().trimmed();
    server.password = password;
    server.senderAddress = SenderEdit->text().trimmed();
    QString error;
    bool connectFailed = false;
    bool ok = false;
    {
        // The connection test blocks the event loop, so the wait cursor is shown for its duration
        // and restored before any message.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = TestMailConnection(server, &error, &connectFailed);
        QApplication::restoreOverrideCursor();
    }
    // A failure to connect shows the detailed error. Any other failure shows the generic text.
    if (ok) Messages().information(QStringLiteral("测试连接成功"));
    else if (connectFailed) Messages().error(error);
    else Messages().error(QStringLiteral("测试连接失败"));
}

void TfrmDataInAndOutTool::exportData()
{
    const QString folder = FolderEdit->text().trimmed();
    // The checks run in order (folder, both dates, at least one table), and the first failure
    // stops with focus on the field at fault.
    if (folder.isEmpty()) {
        Messages().error(QStringLiteral("请先选择您要导出的文件的保存路径"));
        focusEdit(FolderEdit);
        return;
    }
    for (zv::DateBox *box : {FromDate, ToDate}) {
        if (box->isEmpty() || !box->date().isValid()) {
            Messages().error(QStringLiteral("导出日期不能为空,请您重新输入"));
            focusEdit(box->lineEdit());
            return;
        }
    }
    QStringList tables;
    for (int i = 0; i < TableList->count(); ++i)
        if (TableList->item(i)->checkState() == Qt::Checked) tables << TableList->item(i)->text();
    if (tables.isEmpty()) {
        Messages().error(QStringLiteral("不能不选择任何导出项目,请选择您要导出的项目"));
        TableList->setFocus();
        return;
    }
    const QDate from = FromDate->date(), to = ToDate->date();
    QString path;
    const bool written = zvui::GuardAction(this, [&] {
        TfrmProgress progress(this);
        progress.setText(QStringLiteral("正在进行数据导出操作,请稍候......"));
        // The bar has one step per table, and `ExportWorkbook` reports the number of tables done.
        progress.setRange(0, int(tables.size()));
        progress.show();
        progress.setValue(0);
        path = ExportWorkbook(DM().db(), folder, from, to, tables, QDate::currentDate(),
                              [&](int done, int) { progress.setValue(done); });
    });
    // Nothing follows when the export threw or returned no path: no mail, no log entry, no updated
    // stamp.
    if (!written || path.isEmpty()) return;
    ShowInExplorer(path);
    // The mail is sent after the file is shown. Mail failures only show a message, and the export
    // is still recorded below.
    if (MailForward->isChecked()) forwardByMail(path, from, to);
    Messages().information(QStringLiteral("导出完毕"));
    zvui::GuardAction(this, [&] {
        DM().WriteLog(QStringLiteral("数据导出：统计日期(") + from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" - ")
                      + to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(")"));
        exchange::Settings now = m_read;
        now.folder = folder;
        // The stamp keeps only the date, at midnight of today.
        now.lastExport = QDateTime(QDate::currentDate(), QTime(0, 0));
        now.lastExportOperator = DM().OperatorName;
        storeSettings(now);
    });
    showNotes();
}

void TfrmDataInAndOutTool::forwardByMail(const QString &file, const QDate &from, const QDate &to)
{
    // Pending grid edits are stored first, so the addresses come from `m_recipients` as saved. If
    // a row is refused, nothing is sent.
    if (!storeRecipients()) return;
    QStringList addresses;
    for (const Recipient &r : std::as_const(m_recipients)) addresses << r.address.trimmed();
    if (addresses.isEmpty()) {
        Messages().error(QStringLiteral("收件邮箱中的信息为空,不能进行邮件发送"));
        return;
    }
    QString password;
    if (!mailPassword(&password)) return;
    MailServer server = ParseServer(ServerEdit->text());
    server.account = AccountEdit->text().trimmed();
    server.password = password;
    server.senderAddress = SenderEdit->text().trimmed();
    const QString subject = QStringLiteral("店号:") + DM().ShopNo + QStringLiteral("　日期:")
                            + from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" - ")
                            + to.toString(QStringLiteral("yyyy-MM-dd"));
    MailOutcome outcome;
    {
        TfrmProgress progress(this);
        progress.setText(QStringLiteral("正在进行邮件发送．．．．．．"));
        // The range is the number of batches of `kMailBatch` addresses plus four. The bar starts
        // at 2 and each callback adds one. For three batches the range is 7, the bar counts from 2
        // upward, and it is set full at the end whatever the count reached.
        const int steps = int(std::ceil(double(addresses.size()) / kMailBatch)) + 4;
        progress.setRange(0, steps);
        progress.show();
        int step = 2;
        progress.setValue(step);
        outcome = SendWorkbook(server, addresses, subject, BodyEdit->toPlainText(), file,
                               [&] { progress.setValue(++step); },
                               [] {
                                   // The default pause is a local event loop that quits after one
                                   // second and ignores user input in the meantime. This keeps the
                                   // window painting without letting the operator act during the
                                   // send.
                                   if (g_pause) return g_pause();
                                   QEventLoop loop;
                                   QTimer::singleShot(1000, &loop, &QEventLoop::quit);
                                   loop.exec(QEventLoop::ExcludeUserInputEvents);
                               });
        progress.setValue(steps);
    }
    if (!outcome.connected) {
        Messages().error(QStringLiteral("跟邮箱系统没法连接上,可能是您的发送邮箱信息设置有误或是网络不通\n详细信息：")
                         + outcome.connectError);
        return;
    }
    // When the connection succeeded, each address's result line is shown in one message.
    Messages().information(outcome.lines.join(QStringLiteral("\r\r")));
}

void TfrmDataInAndOutTool::importData()
{
    // The checks mirror the export's: a path, an existing file, at least one listed sheet, and at
    // least one ticked sheet.
    const QString path = FileEdit->text().trimmed();
    if (path.isEmpty()) {
        Messages().error(QStringLiteral("请先选择您要导入的文件路径"));
        focusEdit(FileEdit);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        Messages().error(QStringLiteral("该要导入的文件路径不存在,请您选择正常的文件路径"));
        focusEdit(FileEdit);
        return;
    }
    if (SheetList->count() == 0) {
        Messages().error(QStringLiteral("您所选择的要导入的文件并没有任何可导入的信息"));
        return;
    }
    QStringList sheets;
    for (int i = 0; i < SheetList->count(); ++i)
        if (SheetList->item(i)->checkState() == Qt::Checked) sheets << SheetList->item(i)->text();
    if (sheets.isEmpty()) {
        Messages().error(QStringLiteral("请选择您要导入的工作表"));
        SheetList->setFocus();
        return;
    }
    QVector<SheetOutcome> outcomes;
    const bool done = zvui::GuardAction(this, [&] {
        TfrmProgress progress(this);
        progress.setText(QStringLiteral("正在进行数据导入操作,请稍候......"));
        // One step per ticked sheet; `ImportWorkbook` reports how many sheets are done.
        progress.setRange(0, int(sheets.size()));
        progress.show();
        progress.setValue(0);
        outcomes = ImportWorkbook(DM().db(), path, sheets, [&](int n, int) { progress.setValue(n); });
    });
    if (!done) return;
    const QString detail = OutcomeText(outcomes);
    // The per-sheet details from `OutcomeText` follow the completion text only when there are any.
    Messages().information(QStringLiteral("数据导入完毕") + (detail.isEmpty() ? QString() : QStringLiteral("\n\n") + detail));
    zvui::GuardAction(this, [&] {
        // The log entry uses the date in the read-only field, which is the day the window was
        // loaded.
        DM().WriteLog(QStringLiteral("数据导入：导入(") + ImportDate->text());
        exchange::Settings now = m_read;
        now.lastImport = QDateTime(QDate::currentDate(), QTime(0, 0));
        now.lastImportOperator = DM().OperatorName;
        storeSettings(now);
    });
    showNotes();
}

// --- Recipients ----------------------------------------------------------------

void TfrmDataInAndOutTool::addRecipient()
{
    // Pending edits are stored first. A refused edit stops the add, so at most one unsaved invalid
    // row exists at a time.
    if (!storeRecipients()) return;
    // The blank row is filled with `m_filling` set and then marked dirty explicitly. Leaving it
    // therefore always goes through `storeRecipientRow`, which drops or saves it.
    m_filling = true;
    const int row = RecipientGrid->rowCount();
    RecipientGrid->insertRow(row);
    RecipientGrid->setItem(row, 0, new QTableWidgetItem(QString()));
    RecipientGrid->setItem(row, 1, new QTableWidgetItem(QString()));
    // `m_recipients` grows with the grid to keep the rows parallel. An id of 0 marks a row not yet
    // in the database.
    m_recipients.push_back(Recipient{});
    m_filling = false;
    m_dirtyRows.insert(row);
    RecipientGrid->setCurrentCell(row, 0);
    RecipientGrid->setFocus();
    RecipientGrid->editItem(RecipientGrid->item(row, 0));
}

void TfrmDataInAndOutTool::deleteRecipient()
{
    const int row = RecipientGrid->currentRow();
    if (row < 0 || row >= m_recipients.size()) return;
    // Only a stored row (nonzero id) asks for confirmation and touches the database. An unsaved
    // row is simply removed.
    if (m_recipients[row].id != 0
        && !Messages().okCancel(QStringLiteral("你确定要删除该记录么？(Y/N)"), QStringLiteral("删除")))
        return;
    // If the database delete throws, the row stays in both the grid and `m_recipients`.
    if (!zvui::GuardAction(this, [&] {
            if (m_recipients[row].id != 0) DeleteRecipient(DM().db(), m_recipients[row].id);
        }))
        return;
    m_filling = true;
    RecipientGrid->removeRow(row);
    m_recipients.removeAt(row);
    // Dirty indices after the removed row move down by one. For example, dirty {1, 3, 4} with row
    // 3 deleted becomes {1, 3}.
    QSet<int> dirty;
    for (int r : std::as_const(m_dirtyRows))
        if (r != row) dirty.insert(r > row ? r - 1 : r);
    m_dirtyRows = dirty;
    m_filling = false;
}

bool TfrmDataInAndOutTool::storeRecipientRow(int row)
{
    // A row that is clean or outside the list counts as stored. The row is taken out of the dirty
    // set before checking, so every outcome below leaves it clean.
    if (row < 0 || row >= m_recipients.size() || !m_dirtyRows.contains(row)) return true;
    m_dirtyRows.remove(row);
    Recipient r = m_recipients[row];
    // A missing cell reads as empty text.
    r.name = RecipientGrid->item(row, 0) ? RecipientGrid->item(row, 0)->text() : QString();
    r.address = RecipientGrid->item(row, 1) ? RecipientGrid->item(row, 1)->text() : QString();
    bool drop = false;
    const QString message = CheckRecipient(r, &drop);
    // Undoing an edit removes a new row (id 0) and renumbers the dirty rows after it. A stored row
    // gets back the texts last saved for it.
    const auto cancel = [&] {
        m_filling = true;
        if (m_recipients[row].id == 0) {
            RecipientGrid->removeRow(row);
            m_recipients.removeAt(row);
            QSet<int> dirty;
            for (int d : std::as_const(m_dirtyRows)) dirty.insert(d > row ? d - 1 : d);
            m_dirtyRows = dirty;
        } else {
            RecipientGrid->item(row, 0)->setText(m_recipients[row].name);
            RecipientGrid->item(row, 1)->setText(m_recipients[row].address);
        }
        m_filling = false;
    };
    // A row that `CheckRecipient` marks for dropping is undone without a message and counts as
    // success.
    if (drop) {
        cancel();
        return true;
    }
    if (!message.isEmpty()) {
        Messages().error(message);
        cancel();
        return false;
    }
    // A save that throws undoes the edit, so the grid never shows values the database refused.
    if (!zvui::GuardAction(this, [&] { SaveRecipient(DM().db(), r); })) {
        cancel();
        return false;
    }
    // `m_recipients` is updated only after a successful save.
    m_recipients[row] = r;
    return true;
}

bool TfrmDataInAndOutTool::storeRecipients()
{
    // The open editor's text goes into the grid first.
    const QModelIndex current = RecipientGrid->currentIndex();
    // An editor still open holds text not yet in the item. Writing it back fires `itemChanged`,
    // which marks that row dirty before the dirty rows are read.
    if (QWidget *editor = current.isValid() ? RecipientGrid->indexWidget(current) : nullptr)
        RecipientGrid->itemDelegate()->setModelData(editor, RecipientGrid->model(), current);
    bool ok = true;
    QList<int> rows = m_dirtyRows.values();
    // Removing a row shifts only the rows after it. Storing the highest index first keeps every
    // remaining index in this snapshot valid.
    std::sort(rows.begin(), rows.end(), std::greater<int>());   // a dropped row does not move the ones before it
    // `storeRecipientRow` is called before `&& ok`, so every dirty row is attempted even after one
    // is refused.
    for (int r : rows) ok = storeRecipientRow(r) && ok;
    return ok;
}

// Pending edits are stored whether or not they succeed. A refused recipient shows its message,
// settings errors are caught by `GuardAction`, and the window still closes.
void TfrmDataInAndOutTool::closeEvent(QCloseEvent *event)
{
    // Pending edits of the settings and the recipients are kept.
    storeRecipients();
    zvui::GuardAction(this, [&] {
        // The mail fields are stored on close even without pressing save. The password is handled
        // by `fieldSettings`'s rules, so an unreadable one is not overwritten by an empty field.
        const exchange::Settings now = fieldSettings();
        storeSettings(now);
    });
    QWidget::closeEvent(event);
}

void TfrmDataInAndOutTool::keyPressEvent(QKeyEvent *event)
{
    // Escape closes through the same helper as the quit button instead of reaching the base
    // handler.
    if (event->key() == Qt::Key_Escape) {
        zvui::CloseWindow(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
