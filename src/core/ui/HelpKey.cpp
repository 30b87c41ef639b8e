/*
 * Opens the help page of the front window when plain F1 is pressed and nothing else used it. An
 * application-wide filter catches F1 as it reaches a top-level window and resends a copy to that
 * window. Only when the copy is not accepted does it map the window's class chain to a page in the
 * help folder and open it, with failures shown through GuardAction.
 */
#include "HelpKey.h"

#include "core/AppHome.h"
#include "core/MessageService.h"
#include "core/Shell.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace HelpPages {

QString Folder()
{
    // The home comes from the framework object when a data module exists; otherwise it is resolved
    // from the executable's folder.
    QString home = HasDM() ? DM().Zelvorin1.Sys_AppPath() : QString();
    if (home.isEmpty()) home = AppHome::Resolve(QCoreApplication::applicationDirPath());
    // The help folder is prepared once per home per run; later calls only return its path.
    static QSet<QString> refreshed;
    if (!refreshed.contains(home)) {
        refreshed.insert(home);
        AppHome::EnsureHelpFolder(home);
    }
    return AppHome::HelpFolder(home);
}

QWidget *WindowOf(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        // Inside an MDI sub-window the page belongs to the sub-window's content widget.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) return sub->widget() ? sub->widget() : w;
        if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget())) return w;
    }
    return nullptr;
}

QString PageFor(const QWidget *window)
{
    QStringList classes;
    // Class names go from the most derived class up to QObject.
    for (const QMetaObject *m = window ? window->metaObject() : nullptr; m; m = m->superClass())
        classes << QString::fromLatin1(m->className());
    return AppHome::HelpPage(Folder(), classes);
}

void Open(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        Messages().error(TfrmMain::HelpMissingMessage(path));
        return;
    }
    if (!Shell::OpenDocument(path)) Messages().error(TfrmMain::HelpNotOpenedMessage(path));
}

} // namespace HelpPages

void HelpKeyFilter::Install()
{
    // The QPointer makes repeated calls do nothing while the filter exists, and allows a new
    // install once it has been destroyed.
    static QPointer<HelpKeyFilter> installed;
    if (installed || !qApp) return;
    installed = new HelpKeyFilter(qApp);
    qApp->installEventFilter(installed);
}

bool HelpKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (m_resending || event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The key travels from the focused field up to its window; only at the
    // window is it known that no field took it. The window itself is asked
    // first (a window may use F1 in its own key handling).
    if (!widget || !widget->isWindow()) return false;
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    // While the copy is being sent, this flag lets it pass through the filter unhandled instead of
    // recursing.
    m_resending = true;
    QCoreApplication::sendEvent(widget, &copy);
    m_resending = false;
    // An auto-repeated F1 is swallowed without opening help again.
    if (copy.isAccepted() || key->isAutoRepeat()) return true;
    QWidget *front = HelpPages::WindowOf(QApplication::focusWidget());
    // If the focused widget belongs to a different top-level window than the one receiving the
    // key, the receiving window is used.
    if (!front || front->window() != widget) front = widget;
    zvui::GuardAction(front, [&] { HelpPages::Open(HelpPages::PageFor(front)); });
    return true;
}
