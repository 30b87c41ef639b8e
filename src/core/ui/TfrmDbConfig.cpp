/*
 * Sets up the database that a program home uses. The dialog reads any existing settings into the
 * fields and builds ConnectionSettings from them through connection. From there it can test the
 * settings, save them to the home, or create a new business database with a first shop and system
 * administrator and then save its settings. A damaged settings file is detected in the constructor
 * and, after the first show, can be set aside so the home can be set up again. Slow calls run
 * under a wait cursor, and the dialog is accepted only after a successful create or save.
 */
#include "TfrmDbConfig.h"

#include "WindowHelpers.h"
#include "core/AppHome.h"
#include "core/DatabaseSetup.h"
#include "db/Schema.h"
#include "db/SettingsDb.h"
#include "framework/ui/FormServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString withSlash(const QString &p)
{
    // Makes the home absolute, cleaned and ending in "/": a relative "shop1" used from /opt/pos
    // becomes "/opt/pos/shop1/".
    QString r = QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    if (!r.endsWith(QLatin1Char('/'))) r += QLatin1Char('/');
    return r;
}

// Shows the wait cursor while a slow database action runs.
struct WaitCursor {
    // The destructor restores the cursor when the object leaves scope, including when the guarded
    // call throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QLineEdit *codeEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    zv::SetFieldHint(e, QStringLiteral("非字符型"));
    return e;
}
} // namespace

TfrmDbConfig::TfrmDbConfig(const QString &home, QWidget *parent) : QDialog(parent), m_home(withSlash(home))
{
    setObjectName(QStringLiteral("frmDbConfig"));
    setWindowTitle(QStringLiteral("数据库设置"));
    // Both flags reflect whether the settings file exists and what state it is in when the dialog
    // opens; offerRepair can clear them later.
    m_hadSettings = QFileInfo::exists(AppHome::SettingsPath(m_home));
    m_damaged = m_hadSettings && SettingsDb::isDamaged(AppHome::SettingsPath(m_home));

    auto *intro = m_intro = new QLabel(m_hadSettings
                                 ? QStringLiteral("本程序目录的数据库设置如下：可以测试、修改后保存，也可以创建新的数据库。")
                                 : QStringLiteral("首次运行：请选择数据库，填写店铺和系统管理员，再创建数据库。"),
                             this);
    intro->setWordWrap(true);

    // Where the business database is.
    auto *dbBox = new QGroupBox(QStringLiteral("数据库"), this);
    m_embedded = new QRadioButton(QStringLiteral("内置数据库（本机文件）"), dbBox);
    m_server = new QRadioButton(QStringLiteral("PostgreSQL 数据库服务器"), dbBox);
    m_file = new QLineEdit(dbBox);
    m_file->setMinimumWidth(320);
    zv::SetFieldHint(m_file, QStringLiteral("非字符型"));
    m_host = codeEdit(dbBox);
    m_port = new QSpinBox(dbBox);
    m_port->setRange(1, 65535);
    m_port->setValue(5432);
    m_user = codeEdit(dbBox);
    m_dbPassword = new QLineEdit(dbBox);
    m_dbPassword->setEchoMode(QLineEdit::Password);
    m_dbName = codeEdit(dbBox);
    m_peer = new QCheckBox(QStringLiteral("本机连接，使用操作系统用户验证（不用密码）"), dbBox);
    m_test = new QPushButton(QStringLiteral("测试连接"), dbBox);

    auto *fileForm = new QFormLayout;
    fileForm->addRow(QStringLiteral("数据库文件："), m_file);
    auto *serverForm = new QFormLayout;
    serverForm->addRow(QStringLiteral("服务器地址："), m_host);
    serverForm->addRow(QStringLiteral("端　　口："), m_port);
    serverForm->addRow(QStringLiteral("用 户 名："), m_user);
    serverForm->addRow(QStringLiteral("密　　码："), m_dbPassword);
    serverForm->addRow(QStringLiteral("数据库名："), m_dbName);
    serverForm->addRow(QString(), m_peer);
    auto *dbLayout = new QVBoxLayout(dbBox);
    dbLayout->addWidget(m_embedded);
    dbLayout->addLayout(fileForm);
    dbLayout->addWidget(m_server);
    dbLayout->addLayout(serverForm);
    auto *testRow = new QHBoxLayout;
    testRow->addStretch();
    testRow->addWidget(m_test);
    dbLayout->addLayout(testRow);

    // What a new database starts with.
    auto *newBox = new QGroupBox(QStringLiteral("新数据库的店铺和系统管理员"), this);
    m_shopNo = codeEdit(newBox);
    m_shopNo->setText(QStringLiteral("0001"));
    m_shopName = new QLineEdit(newBox);
    m_admin = new QLineEdit(newBox);
    m_adminPassword = new QLineEdit(newBox);
    m_adminPassword->setEchoMode(QLineEdit::Password);
    m_adminConfirm = new QLineEdit(newBox);
    m_adminConfirm->setEchoMode(QLineEdit::Password);
    auto *newForm = new QFormLayout(newBox);
    newForm->addRow(QStringLiteral("店铺编号："), m_shopNo);
    newForm->addRow(QStringLiteral("店铺名称："), m_shopName);
    newForm->addRow(QStringLiteral("管理员姓名："), m_admin);
    newForm->addRow(QStringLiteral("登录密码："), m_adminPassword);
    newForm->addRow(QStringLiteral("确认密码："), m_adminConfirm);

    m_create = new QPushButton(QStringLiteral("创建数据库(&O)"), this);
    m_save = new QPushButton(QStringLiteral("保存设置(&S)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    // 保存设置 needs existing settings, so a first run can only create a database.
    m_save->setVisible(m_hadSettings);
    // None of the buttons becomes the default when it takes the focus, so Enter in a field does
    // not start a test, a create or a save.
    m_create->setAutoDefault(false);
    m_save->setAutoDefault(false);
    m_test->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_create);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(dbBox);
    layout->addWidget(newBox);
    layout->addLayout(buttons);

    connect(m_embedded, &QRadioButton::toggled, this, &TfrmDbConfig::engineChanged);
    connect(m_peer, &QCheckBox::toggled, this, &TfrmDbConfig::engineChanged);
    connect(m_test, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(m_create, &QPushButton::clicked, this, [this] { createDatabase(); });
    connect(m_save, &QPushButton::clicked, this, [this] { saveSettings(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The defaults come first, loadSettings then overwrites them from the stored settings, and
    // engineChanged matches the enabled fields to the chosen engine whichever toggles fired.
    m_file->setText(AppHome::DefaultDatabasePath(m_home));
    m_embedded->setChecked(true);
    if (m_hadSettings) loadSettings();
    engineChanged();
}

void TfrmDbConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_prepared) return;
    m_prepared = true;
    zv::PrepareForm(this);
    // Queued so the repair question appears once the dialog is on screen, not during the show
    // itself.
    if (m_damaged) QTimer::singleShot(0, this, [this] { offerRepair(); });
}

bool TfrmDbConfig::offerRepair()
{
    if (!m_damaged) return false;
    const QString path = AppHome::SettingsPath(m_home);
    if (!Messages().question(QStringLiteral("设置数据库“%1”已经损坏，不能读取。\n要重新设置吗？损坏的文件会改名保存在原处。")
                                 .arg(QDir::toNativeSeparators(path))))
        return false;
    QString movedTo, error;
    // The damaged file is renamed in place; movedTo receives its new path for the messages below.
    if (!SettingsDb::setAside(path, &movedTo, &error)) {
        Messages().error(error);
        return false;
    }
    // With the damaged file set aside, the home counts as having no settings, and a later call to
    // offerRepair does nothing.
    m_damaged = false;
    m_hadSettings = false;
    // Settings can be saved for an existing database, or a new one created.
    m_save->setVisible(true);
    m_intro->setText(QStringLiteral("损坏的设置数据库已改名为“%1”。请重新设置数据库：可以选择已有的数据库后保存，也可以创建新的数据库。")
                         .arg(QFileInfo(movedTo).fileName()));
    Messages().information(QStringLiteral("损坏的设置数据库已改名为“%1”，请重新设置数据库。").arg(QDir::toNativeSeparators(movedTo)));
    return true;
}

void TfrmDbConfig::loadSettings()
{
    ConnectionSettings cs;
    QString error;
    // Unreadable settings leave the defaults in place without a message.
    if (!DatabaseSetup::ReadHomeSettings(m_home, &cs, &error)) return;
    if (cs.engine == Engine::SQLite) {
        m_embedded->setChecked(true);
        // An empty stored path keeps the home's default database file.
        if (!cs.sqlitePath.trimmed().isEmpty()) m_file->setText(cs.sqlitePath);
    } else {
        m_server->setChecked(true);
        m_host->setText(cs.host);
        m_port->setValue(cs.port > 0 ? cs.port : 5432);
        m_user->setText(cs.user);
        m_dbName->setText(cs.database);
        m_peer->setChecked(cs.peerAuth);
        // The stored password is kept out of the field; connection uses it while the field stays
        // empty.
        m_storedPassword = cs.password;
        if (!m_storedPassword.isEmpty()) m_dbPassword->setPlaceholderText(QStringLiteral("（不修改则保持原密码）"));
    }
    // The shop of the home's database, as a new database would carry it on.
    QString shopNo, shopName;
    // ReadShop runs for either engine and changes the shop fields only when it succeeds; an empty
    // shop number keeps 0001.
    if (DatabaseSetup::ReadShop(cs, &shopNo, &shopName)) {
        if (!shopNo.isEmpty()) m_shopNo->setText(shopNo);
        m_shopName->setText(shopName);
    }
}

void TfrmDbConfig::engineChanged()
{
    const bool server = m_server->isChecked();
    m_file->setEnabled(!server);
    for (QWidget *w : std::initializer_list<QWidget *>{m_host, m_port, m_user, m_dbName, m_peer}) w->setEnabled(server);
    // With operating-system authentication no password is sent, so the password field is disabled.
    m_dbPassword->setEnabled(server && !m_peer->isChecked());
}

ConnectionSettings TfrmDbConfig::connection() const
{
    ConnectionSettings cs;
    if (m_embedded->isChecked()) {
        cs.engine = Engine::SQLite;
        const QString f = m_file->text().trimmed();
        // An empty file name stays empty; any other name is made absolute against the current
        // folder.
        cs.sqlitePath = f.isEmpty() ? QString() : QFileInfo(f).absoluteFilePath();
        return cs;
    }
    cs.engine = Engine::PostgreSQL;
    cs.setHostAndPort(m_host->text());
    // The spin box supplies the port only when the host text has no ':' or is a path starting with
    // '/'. For "db1:6543", the port is left as setHostAndPort set it.
    if (!m_host->text().contains(QLatin1Char(':')) || m_host->text().trimmed().startsWith(QLatin1Char('/')))
        cs.port = m_port->value();
    cs.user = m_user->text().trimmed();
    cs.database = m_dbName->text().trimmed();
    cs.peerAuth = m_peer->isChecked();
    // Peer authentication sends no password; otherwise an empty field falls back to the stored
    // password.
    if (!cs.peerAuth) cs.password = m_dbPassword->text().isEmpty() ? m_storedPassword : m_dbPassword->text();
    return cs;
}

bool TfrmDbConfig::checkConnectionFields()
{
    if (m_embedded->isChecked()) {
        if (m_file->text().trimmed().isEmpty()) {
            Messages().error(QStringLiteral("数据库文件名不能为空"));
            zvui::FocusAndSelect(m_file);
            return false;
        }
        return true;
    }
    // For a server only the database name is required; the host, user and password may be empty.
    if (m_dbName->text().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("数据库名称不能为空"));
        zvui::FocusAndSelect(m_dbName);
        return false;
    }
    return true;
}

bool TfrmDbConfig::testConnection()
{
    if (!checkConnectionFields()) return false;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = DatabaseSetup::TestConnection(connection(), &error);
    }
    if (!ok) {
        Messages().error(QStringLiteral("连接失败：") + error);
        return false;
    }
    Messages().information(QStringLiteral("连接成功"));
    return true;
}

bool TfrmDbConfig::createDatabase()
{
    if (!checkConnectionFields()) return false;
    if (m_shopName->text().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("店铺名称不能为空，请你重新输入"));
        zvui::FocusAndSelect(m_shopName);
        return false;
    }
    if (m_admin->text().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("管理员姓名不能为空，请你重新输入"));
        zvui::FocusAndSelect(m_admin);
        return false;
    }
    if (m_adminPassword->text() != m_adminConfirm->text()) {
        Messages().error(QStringLiteral("【密码】前后输入不一致，请您重新输入"));
        zvui::FocusAndSelect(m_adminPassword);
        return false;
    }
    // An empty password is allowed only after the operator confirms it.
    if (m_adminPassword->text().trimmed().isEmpty()
        && !Messages().question(QStringLiteral("您确定要把【密码】设置为【空】么?"))) {
        zvui::FocusAndSelect(m_adminPassword);
        return false;
    }
    schema::InitialContent content;
    // A blank shop number falls back to 0001.
    content.shopNo = m_shopNo->text().trimmed().isEmpty() ? QStringLiteral("0001") : m_shopNo->text().trimmed();
    content.shopName = m_shopName->text().trimmed();
    content.adminName = m_admin->text().trimmed();
    content.adminPassword = m_adminPassword->text();
    const ConnectionSettings cs = connection();
    QString error;
    bool ok;
    {
        WaitCursor wait;
        // The home's settings are written only after the database was created; error holds the
        // message of whichever step failed.
        ok = DatabaseSetup::CreateBusinessDatabase(cs, content, &error)
             && DatabaseSetup::WriteHomeSettings(m_home, cs, &error);
    }
    if (!ok) {
        Messages().error(QStringLiteral("数据库创建失败：") + error);
        return false;
    }
    // The password fields are emptied before the dialog closes.
    m_adminPassword->clear();
    m_adminConfirm->clear();
    Messages().information(QStringLiteral("数据库创建完毕，请用系统管理员【%1】登录").arg(content.adminName));
    accept();
    return true;
}

bool TfrmDbConfig::saveSettings()
{
    if (!checkConnectionFields()) return false;
    const ConnectionSettings cs = connection();
    QString error;
    bool ok;
    {
        WaitCursor wait;
        // Settings are written before the test, so a failed test still leaves them saved and keeps
        // the dialog open for another try.
        ok = DatabaseSetup::WriteHomeSettings(m_home, cs, &error);
    }
    if (!ok) {
        Messages().error(QStringLiteral("设置保存失败：") + error);
        return false;
    }
    {
        WaitCursor wait;
        ok = DatabaseSetup::TestConnection(cs, &error);
    }
    if (!ok) {
        Messages().error(QStringLiteral("设置已保存，但数据库连接失败：") + error);
        return false;
    }
    // The saved password becomes the one that an empty password field falls back to.
    m_storedPassword = cs.password;
    Messages().information(QStringLiteral("设置已保存"));
    accept();
    return true;
}
