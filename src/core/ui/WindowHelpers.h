#pragma once
// Small helpers shared by the operator and rights windows.
#include "core/MessageService.h"
#include "core/ui/GuardAction.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QMdiSubWindow>
#include <QWidget>

namespace zvui {

// Runs an action of a window that has no widget at hand (GuardAction).
template <typename F>
bool Guarded(F &&action)
{
    return GuardAction(nullptr, std::forward<F>(action));
}

// Closes a window, or its frame when it sits in a multi-document area.
inline void CloseWindow(QWidget *w)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) sub->close();
    else w->close();
}

// Selects the text of a field and gives it the focus.
inline void FocusAndSelect(QLineEdit *edit)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// Gives a window its wished size as far as the screen holds it (with room
// for the window manager's frame), centred on the screen.
inline void FitToScreen(QWidget *w, const QSize &wished)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        w->resize(wished);
        return;
    }
    const QRect room = screen->availableGeometry().adjusted(8, 8, -8, -40);
    const QSize size = wished.boundedTo(room.size());
    w->resize(size);
    w->move(room.center() - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace zvui
