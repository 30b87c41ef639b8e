#pragma once
// Small helpers shared by the operator and rights windows.
#include "core/MessageService.h"
#include "core/ui/GuardAction.h"

#include <QLineEdit>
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

} // namespace zvui
