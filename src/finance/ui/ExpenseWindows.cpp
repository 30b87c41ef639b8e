/*
 * Registers the two income and expense windows under their class names; each factory creates a new
 * widget every time it is called.
 */
#include "finance/ui/ExpenseWindows.h"

#include "core/ui/WindowRegistry.h"
#include "finance/ui/TfrmEveryDayIORec.h"
#include "finance/ui/TfrmInAndOutClass.h"

void RegisterExpenseWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmInAndOutClass"), []() -> QWidget * { return new TfrmInAndOutClass; });
    registry.registerWindow(QStringLiteral("TfrmEveryDayIORec"), []() -> QWidget * { return new TfrmEveryDayIORec; });
}
