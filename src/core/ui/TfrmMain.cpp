/*
 * Builds the main window around an MDI client area that paints either a stretched background
 * picture or a gradient with the program's name. The menu bar and tool bar are generated from
 * CommandTable; every action and tool button ends in RunCommand, which hands the command to the
 * WindowRegistry under GuardAction. RefreshCommandStates enables actions and buttons by the
 * registry's availability and runs again whenever registrations change. The graphic menu window
 * TfrmLoad is kept in step with the "图形菜单" box and re-centred on resizes. A close request goes to
 * the exit dialog unless EndProgram or RestartProgram has set m_ending.
 */
#include "TfrmMain.h"

#include "core/MessageService.h"
#include "core/Shell.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "core/ui/CoreWindows.h"
#include "core/ui/GuardAction.h"
#include "core/ui/HelpKey.h"
#include "core/ui/LoginWindows.h"
#include "core/ui/TfrmLoad.h"
#include "core/ui/TfrmParam.h"
#include "core/ui/TfrmLogInfoRec.h"
#include "lists/ui/RunQueryDialog.h"
#include "core/ui/WindowRegistry.h"
#include "finance/ui/ExpenseWindows.h"
#include "goods/ui/GoodsWindows.h"
#include "members/MemberArchive.h"
#include "members/MemberLevels.h"
#include "members/ui/MemberWindows.h"
#include "maintenance/ui/MaintenanceWindows.h"
#include "maintenance/ui/ExchangeWindows.h"
#include "sales/ui/SaleSettingWindows.h"
#include "sales/ui/SalesQueryWindows.h"
#include "sales/ui/SaleWindows.h"
#include "stock/ui/StockWindows.h"
#include "finance/ui/FundWindows.h"
#include "finance/ui/StatisticWindows.h"

#include <QApplication>
#include <QFileInfo>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

// ---------------------------------------------------------------------------
// Client area

TMainClientArea::TMainClientArea(QWidget *parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("ClientArea"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool TMainClientArea::setPicture(const QString &path)
{
    QPixmap p;
    // An empty path or a file that does not load returns false and leaves the current picture and
    // path untouched.
    if (path.isEmpty() || !p.load(path)) return false;
    m_picture = p;
    m_path = path;
    // Dropping the cached copy makes the next paint rescale from the new picture.
    m_scaled = QPixmap();
    viewport()->update();
    return true;
}

void TMainClientArea::resizeEvent(QResizeEvent *event)
{
    // Every resize drops the scaled cache; the resized signal lets the main window re-centre the
    // graphic menu.
    m_scaled = QPixmap();
    QMdiArea::resizeEvent(event);
    emit resized();
}

bool TMainClientArea::viewportEvent(QEvent *event)
{
    // Only presses on the viewport take the focus; the event still goes on to QMdiArea unchanged.
    if (event->type() == QEvent::MouseButtonPress) setFocus(Qt::MouseFocusReason);
    return QMdiArea::viewportEvent(event);
}

void TMainClientArea::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    if (!m_picture.isNull()) {
        // The scaled copy is cached and rebuilt only when the viewport size differs; the aspect
        // ratio is ignored, so the picture is stretched to fill.
        if (m_scaled.size() != r.size())
            m_scaled = m_picture.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap(r.topLeft(), m_scaled);
        return;
    }
    // The built-in background: a calm gradient with the program's name.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0xdf, 0xe9, 0xf3));
    g.setColorAt(1, QColor(0xb9, 0xcd, 0xe2));
    p.fillRect(r, g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    // The name grows with the viewport height, e.g. 720 px gives 40 px, while anything under 504
    // px stays at the 28 px floor.
    f.setPixelSize(std::max(28, r.height() / 18));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 150));
    // The name sits at the bottom right, inset 36 px from the right edge and 28 px from the
    // bottom.
    p.drawText(r.adjusted(0, 0, -36, -28), Qt::AlignRight | Qt::AlignBottom, Startup::ApplicationTitle());
}

// ---------------------------------------------------------------------------
// Tool bar icons, drawn: a rounded tile in the group's colour with a sign.

namespace {

// Draws one 32×32 tile for the Normal mode and one for the Disabled mode in a single icon, so a
// disabled button shows the grey tile.
QIcon toolIcon(const QString &caption, int group)
{
    static const QHash<QString, QString> signs{
        {QStringLiteral("操作权限"), QStringLiteral("权")}, {QStringLiteral("管理员"), QStringLiteral("管")},
        {QStringLiteral("离开挂起"), QStringLiteral("锁")}, {QStringLiteral("系统参数"), QStringLiteral("参")},
        {QStringLiteral("系统报警"), QStringLiteral("警")}, {QStringLiteral("更改密码"), QStringLiteral("密")},
        {QStringLiteral("商品档案"), QStringLiteral("商")}, {QStringLiteral("会员档案"), QStringLiteral("会")},
        {QStringLiteral("销售管理"), QStringLiteral("销")}, {QStringLiteral("退售管理"), QStringLiteral("退")},
        {QStringLiteral("交班管理"), QStringLiteral("班")}, {QStringLiteral("使用帮助"), QStringLiteral("?")},
        {QStringLiteral("关于"), QStringLiteral("i")}, {QStringLiteral("退出系统"), QStringLiteral("出")},
    };
    static const QColor colours[] = {QColor(0x4a, 0x6f, 0xa5), QColor(0x2e, 0x8b, 0x57), QColor(0xc0, 0x39, 0x2b),
                                     QColor(0xd0, 0x7a, 0x1f), QColor(0x1b, 0x8a, 0x9a), QColor(0x7f, 0x3f, 0x3f)};
    // The group comes from toolSlot / 10, e.g. toolSlot 23 gives group 2 and the second colour;
    // the clamp sends group 0 or less to the first colour and anything past six to the last.
    const QColor base = colours[std::clamp(group - 1, 0, int(std::size(colours)) - 1)];
    QIcon icon;
    for (const bool enabled : {true, false}) {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor c = enabled ? base : QColor(0xb4, 0xb8, 0xbe);
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, c.lighter(125));
        g.setColorAt(1, c.darker(110));
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 7, 7);
        QFont f;
        f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("SimSun")});
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // A caption missing from the table shows its own first character as the sign.
        p.drawText(QRectF(0, 0, 32, 31), Qt::AlignCenter, signs.value(caption, caption.left(1)));
        p.end();
        icon.addPixmap(pm, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    return icon;
}

} // namespace

// ---------------------------------------------------------------------------
// Main window

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Startup::MainWindowCaption());
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(13);
    setFont(f);

    m_client = new TMainClientArea(this);
    setCentralWidget(m_client);
    // The registry opens and tracks child windows inside the client area, so that area must exist
    // first.
    m_registry = new WindowRegistry(this, m_client);

    // Menus come first: the tool bar's drop-down menus reuse the QActions stored in m_actions by
    // buildMenus, and with the order swapped they would get null actions.
    buildMenus();
    buildToolBar();
    buildStatusBar();

    // The graphic menu stays in the middle of the client area.
    connect(m_client, &TMainClientArea::resized, this, [this] {
        // Only an open TfrmLoad sub-window is moved; with none open, a resize does nothing here.
        if (QMdiSubWindow *sub = m_registry->subWindow(QStringLiteral("TfrmLoad")))
            sub->move(WindowRegistry::CentredPosition(m_client->viewport()->size(), sub->size()));
    });
    // Saved parameters show their POS number at once.
    connect(m_registry, &WindowRegistry::windowOpened, this, [this](const QString &, QWidget *w) {
        // Each parameter window that opens gets its saved signal tied to the POS panel; the update
        // is skipped when HasDM() is false.
        if (auto *param = qobject_cast<TfrmParam *>(w))
            connect(param, &TfrmParam::saved, this, [this] {
                if (HasDM()) m_panels[3]->setText(QStringLiteral("收银台：") + DM().PosNo);
            });
    });
    connect(m_registry, &WindowRegistry::windowClosed, this, [this](const QString &cls) {
        // However the graphic menu closes, its box is unchecked here.
        if (cls == QLatin1String("TfrmLoad") && m_graphicBox) m_graphicBox->setChecked(false);
    });

    // F1 opens the help page of the window in front.
    HelpKeyFilter::Install();

    // RegisterCoreWindows and RegisterMaintenanceWindows take the main window itself, while the
    // other registrations take only the registry.
    RegisterCoreWindows(*this);
    RegisterLoginWindows(*m_registry);
    RegisterParameterWindows(*m_registry);
    RegisterGoodsWindows(*m_registry);
    // The log list is registered by its class name, with a factory that makes a new window on each
    // open.
    m_registry->registerWindow(QStringLiteral("TfrmLogInfoRec"), []() -> QWidget * { return new TfrmLogInfoRec; });
    // Query-mode commands: the dialog's answer without its "N:"/"Y:" prefix.
    m_registry->setQueryDialog([this](const QString &table, const QString &) -> std::optional<SqlFragment> {
        QueryDialogOptions o;
        o.source = table;
        if (table == QStringLiteral("会员档案")) o.excludedColumns += members::QueryExcludedColumns();
        const QString answer = RunQueryDialog(this, o);
        // An answer of two characters or fewer carries no condition and gives nullopt; "Y:abc"
        // gives the fragment "abc".
        if (answer.size() <= 2) return std::nullopt;
        return SqlFragment(answer.mid(2));
    });
    RegisterMemberWindows(*m_registry);
    RegisterSaleWindows(*m_registry);
    RegisterSaleSettingWindows(*m_registry);
    RegisterMaintenanceWindows(*this);
    RegisterExchangeWindows(*m_registry);
    RegisterSalesQueryWindows(*m_registry);
    RegisterStockWindows(*m_registry);
    RegisterFundWindows(*m_registry);
    RegisterExpenseWindows(*m_registry);
    RegisterStatisticWindows(*m_registry);
    // The first refresh follows all registrations; the connection below repeats it whenever the
    // registry reports a change.
    RefreshCommandStates();
    connect(m_registry, &WindowRegistry::registrationChanged, this, &TfrmMain::RefreshCommandStates);
}

TfrmMain::~TfrmMain()
{
    // Child windows go before the registry that tracks them.
    disconnect(m_registry, nullptr, this, nullptr);
}

void TfrmMain::buildMenus()
{
    for (const QString &heading : CommandTable::Menus()) {
        QMenu *menu = menuBar()->addMenu(heading);
        menu->setToolTipsVisible(true);
        for (const Command *c : CommandTable::MenuCommands(heading)) {
            if (c->isSeparator()) {
                menu->addSeparator();
                continue;
            }
            QAction *a = menu->addAction(c->caption);
            a->setObjectName(c->caption);
            // The lambda keeps a pointer into CommandTable, so those Command objects must outlive
            // the action.
            connect(a, &QAction::triggered, this, [this, c] { RunCommand(*c); });
            // Actions are keyed by caption; with a duplicate caption the later action replaces the
            // earlier one in the hash.
            m_actions.insert(c->caption, a);
        }
    }
}

void TfrmMain::buildToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->toggleViewAction()->setEnabled(false);

    for (const CommandTable::ToolItem &item : CommandTable::ToolBar()) {
        if (item.separatorBefore) bar->addSeparator();
        auto *b = new QToolButton(bar);
        b->setObjectName(item.caption);
        b->setText(item.caption);
        // first() requires every tool item to have at least one command; the first command's slot
        // picks the icon colour.
        b->setIcon(toolIcon(item.caption, item.commands.first()->toolSlot / 10));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(59, 52);
        b->setAutoRaise(true);
        // The drop-down holds the same QActions as the menu bar, so enabling an action affects
        // both places at once.
        if (item.isDropDown()) {
            // Its click opens the commands below the button, aligned left.
            auto *menu = new QMenu(b);
            menu->setToolTipsVisible(true);
            for (const Command *c : item.commands) menu->addAction(m_actions.value(c->caption));
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
            // Hides the menu arrow, so a drop-down button looks like a plain button.
            b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        } else {
            const Command *c = item.commands.first();
            connect(b, &QToolButton::clicked, this, [this, c] { RunCommand(*c); });
        }
        bar->addWidget(b);
        m_toolButtons.insert(item.caption, b);
        // Remembers each button's commands so RefreshCommandStates can enable the button when any
        // of them is available.
        m_toolCommands.insert(b, item.commands);
    }

    auto *holder = new QWidget(bar);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(30, 0, 8, 0);
    m_graphicBox = new QCheckBox(QStringLiteral("图形菜单"), holder);
    m_graphicBox->setObjectName(QStringLiteral("CheckBox1"));
    row->addWidget(m_graphicBox);
    bar->addWidget(holder);
    // Only clicked is connected, not toggled: setChecked from code never emits it, so programmatic
    // changes do not rewrite the INI setting.
    connect(m_graphicBox, &QCheckBox::clicked, this, &TfrmMain::graphicBoxClicked);
}

void TfrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(false);
    const QStringList texts{Startup::ApplicationTitle(), QStringLiteral("当前管理员："), QStringLiteral("当前日期："),
                            QStringLiteral("收银台：")};
    // The last panel has no minimum width and stretch 1, so it takes the rest of the bar.
    const int widths[] = {180, 200, 190, 0};
    for (int i = 0; i < texts.size(); ++i) {
        auto *l = new QLabel(texts[i], bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setContentsMargins(6, 1, 6, 1);
        if (widths[i] > 0) l->setMinimumWidth(widths[i]);
        bar->addWidget(l, widths[i] > 0 ? 0 : 1);
        m_panels << l;
    }
}

// An index outside 0..count-1 gives nullptr instead of failing.
QLabel *TfrmMain::statusPanel(int index) const { return index >= 0 && index < m_panels.size() ? m_panels[index] : nullptr; }

void TfrmMain::RefreshCommandStates()
{
    for (const Command &c : CommandTable::Commands()) {
        QAction *a = m_actions.value(c.caption);
        if (!a) continue;
        // An unavailable command stays disabled, with the under-construction text as its tooltip
        // in place of its caption.
        const bool available = m_registry->isAvailable(c);
        a->setEnabled(available);
        a->setToolTip(available ? c.caption : WindowRegistry::UnderConstruction());
    }
    for (auto it = m_toolCommands.cbegin(); it != m_toolCommands.cend(); ++it) {
        bool any = false;
        // The short-circuit stops asking the registry once one command is found available.
        for (const Command *c : it.value()) any = any || m_registry->isAvailable(*c);
        it.key()->setEnabled(any);
        it.key()->setToolTip(any ? it.key()->text() : WindowRegistry::UnderConstruction());
    }
    // The open graphic menu is refreshed too, so its items follow the same states.
    if (TfrmLoad *menu = graphicMenu()) menu->refresh();
}

bool TfrmMain::RunCommand(const QString &caption)
{
    const Command *c = CommandTable::Find(caption);
    // An unknown caption returns false without running anything.
    return c && RunCommand(*c);
}

bool TfrmMain::RunCommand(const Command &command)
{
    // Every command of the menu bar, the tool bar and the graphic menu comes
    // through here.
    bool done = false;
    // When run fails, GuardAction shows the failure and done stays false.
    zvui::GuardAction(this, [&] { done = m_registry->run(command); });
    return done;
}

void TfrmMain::StartAfterLogin(Startup &startup)
{
    // Each step has its own GuardAction, so one that fails does not keep the later ones from
    // running.
    zvui::GuardAction(this, [&] { ShowLoginStatus(startup.OperatorStatusText(), startup.DateStatusText()); });
    zvui::GuardAction(this, [&] { ApplyGraphicMenuSetting(DM().Zelvorin1.ShowGraphicMenu); });
    // The start-up upkeep of the members: states by expiry date, and once a
    // day at this workstation the types of members whose points left their
    // level's band meanwhile. One failure (the database busy) is shown once.
    zvui::GuardAction(this, [&] {
        startup.AfterLogin();
        MemberLevels::RefreshOncePerDay(DM(), QDate::currentDate());
    });
    zvui::GuardAction(this, [&] { OpenStartupAlerts(); });
}

void TfrmMain::SetBackground(const QString &path) { m_client->setPicture(path); }

void TfrmMain::ShowLoginStatus(const QString &operatorText, const QString &dateText)
{
    // Indexes panels 1 to 3 directly, relying on the four panels made by buildStatusBar.
    m_panels[1]->setText(operatorText);
    m_panels[2]->setText(dateText);
    m_panels[3]->setText(QStringLiteral("收银台：") + DM().PosNo);
}

TfrmLoad *TfrmMain::graphicMenu() const { return qobject_cast<TfrmLoad *>(m_registry->window(QStringLiteral("TfrmLoad"))); }

void TfrmMain::showGraphicMenu(bool show)
{
    if (show) {
        // The box is checked only when the open returned a window; a failed open leaves it
        // unchecked.
        m_graphicBox->setChecked(m_registry->open(QStringLiteral("TfrmLoad"), Placement::Centred) != nullptr);
        return;
    }
    m_graphicBox->setChecked(false);
    // Closing the sub-window also triggers windowClosed, which unchecks the box again.
    if (QMdiSubWindow *sub = m_registry->subWindow(QStringLiteral("TfrmLoad"))) sub->close();
}

void TfrmMain::CloseGraphicMenuByUser()
{
    m_graphicBox->setChecked(false);
    // setChecked does not emit clicked, so the handler is called directly to close the menu and
    // write the setting.
    graphicBoxClicked(false);
}

void TfrmMain::ApplyGraphicMenuSetting(bool show)
{
    // Because setChecked emits no clicked, applying the saved setting writes nothing back to the
    // INI file.
    m_graphicBox->setChecked(show);
    showGraphicMenu(show);
}

void TfrmMain::graphicBoxClicked(bool checked)
{
    zvui::GuardAction(this, [&] {
        showGraphicMenu(checked);
        // The choice is written only after the menu was shown or closed; a failure in either step
        // is shown by GuardAction.
        DM().Zelvorin1.IniWriteBool(QStringLiteral("PARAM"), QStringLiteral("默认显示图形菜单"), checked);
    });
}

void TfrmMain::OpenStartupAlerts()
{
    const SystemParameters &p = DM().Param;
    // Any one of the six start-up switches is enough to open the alert window.
    const bool any = p.启动显示库存报警信息 || p.启动显示会员事件提醒 || p.启动显示欠款会员信息 || p.启动会员卡余额不足提醒
                     || p.启动显示会员生日提醒 || p.启动显示会员卡到期提醒;
    if (!any) return;
    const Command *c = CommandTable::Find(QStringLiteral("系统报警"));
    // Without a "系统报警" command, or with it unavailable, no alert window is opened.
    if (!c || !m_registry->isAvailable(*c)) return;
    // The window learns that it was opened by the start-up (it then drops
    // the pages whose switch is off); an open one is only brought forward.
    CommandRequest request = CommandTable::Request(*c);
    request.argument = StartupArgument();
    m_registry->open(c->target, c->placement, &request);
}

void TfrmMain::ExitPrompt() { m_registry->open(QStringLiteral("TfrmSysExit"), Placement::Modal); }

void TfrmMain::CarryOutExitChoice(const QString &result)
{
    // Any other result, including "CANCEL", does nothing.
    if (result == QLatin1String("CLOSE")) EndProgram();
    else if (result == QLatin1String("REMEM")) RestartProgram();
    // "CANCEL" or closed otherwise: the main window stays.
}

void TfrmMain::StartShiftChange()
{
    // Nothing restarts unless the operator answers yes and no open window refuses to be left.
    if (Messages().question(QStringLiteral("您是否确定要开始交班？(Y/N)")) && ConfirmLeaving()) RestartProgram();
}

bool TfrmMain::ConfirmLeaving()
{
    // Windows are asked in activation-history order; one without an invokable mayLeave() is
    // skipped, and the first that refuses is activated and ends the loop.
    for (QMdiSubWindow *sub : m_client->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        QWidget *w = sub->widget();
        if (!w || w->metaObject()->indexOfMethod("mayLeave()") < 0) continue;
        bool mayLeave = true;
        // If the call does not run, mayLeave keeps its default of true and the window does not
        // hold the program.
        QMetaObject::invokeMethod(w, "mayLeave", Qt::DirectConnection, Q_RETURN_ARG(bool, mayLeave));
        if (mayLeave) continue;
        m_client->setActiveSubWindow(sub);
        return false;
    }
    return true;
}

void TfrmMain::EndProgram()
{
    // m_ending is set before the shell call so the close that follows is accepted by closeEvent.
    m_ending = true;
    Shell::EndProgram();
}

void TfrmMain::RestartProgram()
{
    m_ending = true;
    Shell::RestartProgram(DM(), DM().Zelvorin1.RestartDelay);
}

QString TfrmMain::HelpFilePath() { return HelpPages::Folder() + QStringLiteral("index.html"); }

QString TfrmMain::FrontHelpPage() const
{
    QWidget *front = QApplication::activeModalWidget();
    // A modal dialog other than the main window wins; otherwise the active child window is used,
    // unless it is the graphic menu.
    if (!front || front == this) {
        QMdiSubWindow *sub = m_client->activeSubWindow();
        // The graphic menu is part of the main window, not a window of its own.
        front = sub && sub->widget() && !qobject_cast<TfrmLoad *>(sub->widget()) ? sub->widget() : nullptr;
    }
    // With no window in front, the contents page is opened.
    return front ? HelpPages::PageFor(front) : HelpFilePath();
}

void TfrmMain::OpenHelp() { OpenHelpPage(FrontHelpPage()); }

void TfrmMain::OpenHelpPage(const QString &path) { HelpPages::Open(path); }

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // The request is refused here; the exit dialog decides what happens next.
    event->ignore();
    // While a modal dialog (the login, the lock screen, the exit dialog
    // itself, a message) is up, the close request is not taken.
    if (QApplication::activeModalWidget()) return;
    ExitPrompt();
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc closes the main window only when pressed in the main window
        // itself: an Esc that a child window (its fields, the graphic menu)
        // left unhandled stops here.
        QWidget *focus = QApplication::focusWidget();
        // The loop walks from the focus widget up to the main window; meeting a QMdiSubWindow on
        // the way means the Esc came from a child window and is only consumed. Focus elsewhere
        // (tool bar, client area) leads to close(), which goes through closeEvent to the exit
        // dialog.
        for (QWidget *w = focus; w && w != this; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow *>(w)) {
                event->accept();
                return;
            }
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
