#pragma once
// Small helpers shared by the operator and rights windows.
#include "core/MessageService.h"
#include "db/ZvError.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QWidget>

namespace zvui {

// Runs an action of a window; an unexpected failure (database, file) is
// shown once and the window stays as it was. False when it failed.
template <typename F>
bool Guarded(F &&action)
{
    try {
        action();
        return true;
    } catch (const ZvError &e) {
        Messages().error(e.message());
    } catch (const std::exception &e) {
        Messages().error(QString::fromLocal8Bit(e.what()));
    }
    return false;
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
