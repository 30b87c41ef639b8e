#include "WindowRegistry.h"

#include "core/MessageService.h"
#include "core/TDM.h"

#include <QMdiArea>
#include <QMdiSubWindow>

WindowRegistry::WindowRegistry(QWidget *mainWindow, QMdiArea *area)
    : QObject(mainWindow), m_main(mainWindow), m_area(area)
{
    // Each child keeps its own state when another one becomes active (a
    // maximised sale window stays maximised under a list opened over it),
    // and a closed child hands over to the one active before it.
    m_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    m_area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    connect(m_area, &QMdiArea::subWindowActivated, this, &WindowRegistry::noteActivated);
}

void WindowRegistry::noteActivated(QMdiSubWindow *sub)
{
    if (!sub) return;
    m_history.removeAll(sub);
    m_history.removeAll(nullptr);
    m_history.append(sub);
}

void WindowRegistry::childClosed(QMdiSubWindow *sub)
{
    const bool wasActive = !m_history.isEmpty() && m_history.last() == sub;
    m_history.removeAll(sub);
    m_history.removeAll(nullptr);
    if (!wasActive) return;
    QPointer<QMdiSubWindow> previous;
    for (auto it = m_history.crbegin(); it != m_history.crend(); ++it)
        if (*it && *it != sub && !(*it)->isHidden()) {
            previous = *it;
            break;
        }
    if (!previous) return;
    // After the area has made its own choice: the window before it comes
    // back on top, in its own state, with the keyboard.
    QMetaObject::invokeMethod(
        this,
        [this, previous] {
            if (!previous || previous->isHidden()) return;
            if (previous->isMinimized()) previous->showNormal();
            previous->raise();
            if (m_area->activeSubWindow() != previous) m_area->setActiveSubWindow(previous);
        },
        Qt::QueuedConnection);
}

void WindowRegistry::registerWindow(const QString &windowClass, Factory factory)
{
    m_factories.insert(windowClass, std::move(factory));
    emit registrationChanged();
}

void WindowRegistry::registerAction(const QString &name, Action action)
{
    m_actions.insert(name, std::move(action));
    emit registrationChanged();
}

void WindowRegistry::setQueryDialog(QueryDialog dialog)
{
    m_queryDialog = std::move(dialog);
    emit registrationChanged();
}

bool WindowRegistry::isAvailable(const Command &command) const
{
    if (command.isSeparator()) return false;
    if (command.isAction()) return m_actions.contains(command.target);
    if (!m_factories.contains(command.target)) return false;
    if (command.mode == OpenMode::Query && !m_queryDialog) return false;
    return true;
}

bool WindowRegistry::run(const Command &command)
{
    if (!isAvailable(command)) return false;
    if (!CommandTable::Allowed(command, DM().ADOQuery1)) {
        Messages().error(TDM::NoRightMessage());
        return false;
    }
    if (command.isAction()) {
        m_actions.value(command.target)(command);
        return true;
    }
    CommandRequest request = CommandTable::Request(command);
    if (command.mode == OpenMode::Query) {
        const std::optional<SqlFragment> condition = m_queryDialog(command.table, QStringLiteral("ID"));
        if (!condition || condition->isEmpty()) return false;
        request.condition = *condition;
    }
    return open(command.target, command.placement, &request) != nullptr;
}

QWidget *WindowRegistry::window(const QString &windowClass) const { return m_open.value(windowClass).data(); }

QMdiSubWindow *WindowRegistry::subWindow(const QString &windowClass) const
{
    QWidget *w = window(windowClass);
    if (!w) return nullptr;
    for (QMdiSubWindow *sub : m_area->subWindowList())
        if (sub->widget() == w) return sub;
    return nullptr;
}

QRect WindowRegistry::ListGeometry(const QSize &client)
{
    return QRect(0, 0, client.width() - 5, client.height() - 5);
}

QPoint WindowRegistry::CentredPosition(const QSize &client, const QSize &window)
{
    // Integer division truncates toward zero, as the placement rule says.
    return QPoint((client.width() - window.width()) / 2, (client.height() - window.height()) / 2);
}

void WindowRegistry::keepSizeAndPlace(QMdiSubWindow *sub, Placement placement)
{
    // A window of fixed size (the graphic menu) is never maximised: the MDI
    // area maximises the next active window when a maximised one closes,
    // which would hide the background behind it.
    sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    connect(sub, &QMdiSubWindow::windowStateChanged, sub, [this, sub, placement](Qt::WindowStates, Qt::WindowStates now) {
        if (!(now & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
        QMetaObject::invokeMethod(
            sub,
            [this, sub, placement] {
                if (!sub->isMaximized()) return;
                sub->showNormal();
                if (placement == Placement::Centred)
                    sub->move(CentredPosition(m_area->viewport()->size(), sub->size()));
            },
            Qt::QueuedConnection);
    });
}

void WindowRegistry::bringToFront(QWidget *w)
{
    for (QMdiSubWindow *sub : m_area->subWindowList()) {
        if (sub->widget() != w) continue;
        // A minimised child comes back; a maximised one stays maximised.
        if (sub->isMinimized()) sub->showNormal();
        m_area->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    w->showNormal();
    w->raise();
    w->activateWindow();
}

QWidget *WindowRegistry::open(const QString &windowClass, Placement placement, const CommandRequest *request)
{
    if (QWidget *w = window(windowClass)) {
        bringToFront(w);
        if (request && request->reapplyWhenOpen)
            if (auto *cw = dynamic_cast<CommandWindow *>(w)) cw->applyCommand(*request);
        return w;
    }
    const Factory factory = m_factories.value(windowClass);
    if (!factory) return nullptr;
    QWidget *w = factory();
    if (!w) return nullptr;
    if (w->objectName().isEmpty()) w->setObjectName(windowClass);
    w->setAttribute(Qt::WA_DeleteOnClose);
    m_open.insert(windowClass, w);
    connect(w, &QObject::destroyed, this, [this, windowClass] {
        m_open.remove(windowClass);
        emit windowClosed(windowClass);
    });

    if (placement == Placement::Modal) {
        w->setParent(m_main, w->windowFlags() | Qt::Dialog);
        w->setWindowModality(Qt::ApplicationModal);
        w->adjustSize();
        const QRect frame = m_main->geometry();
        w->move(frame.center() - QPoint(w->width() / 2, w->height() / 2));
        w->show();
    } else {
        QMdiSubWindow *sub = m_area->addSubWindow(w, w->windowFlags() & Qt::FramelessWindowHint ? Qt::FramelessWindowHint
                                                                                               : Qt::WindowFlags());
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A window that closes itself takes its frame with it (queued: the
        // frame may itself be the one deleting the window).
        connect(w, &QObject::destroyed, sub, [sub] { QMetaObject::invokeMethod(sub, &QWidget::close, Qt::QueuedConnection); });
        connect(w, &QObject::destroyed, this, [this, sub] { childClosed(sub); });
        if (!w->testAttribute(Qt::WA_Resized)) w->adjustSize();
        sub->adjustSize();
        const QSize client = m_area->viewport()->size();
        if (placement == Placement::List) {
            sub->setGeometry(ListGeometry(client));
        } else if (placement == Placement::Centred) {
            sub->move(CentredPosition(client, sub->size()));
        }
        if (w->minimumSize() == w->maximumSize()) keepSizeAndPlace(sub, placement);
        const QRect place = sub->geometry();
        sub->show();
        m_area->setActiveSubWindow(sub);
        // The area shows a window opened over a maximised one maximised too;
        // a centred window (an editor, a setting) keeps its own size and place.
        if (placement == Placement::Centred && sub->isMaximized()) {
            sub->showNormal();
            sub->setGeometry(place);
        }
    }
    if (request)
        if (auto *cw = dynamic_cast<CommandWindow *>(w)) cw->applyCommand(*request);
    emit windowOpened(windowClass, w);
    return w;
}
