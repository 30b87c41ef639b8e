/*
 * Adds the three operator and rights windows to a window registry under their class names; each
 * factory builds a new window every time it is called.
 */
#include "LoginWindows.h"

#include "core/ui/TfrmRePwd.h"
#include "core/ui/TfrmUserClass.h"
#include "core/ui/TfrmUserRight.h"
#include "core/ui/WindowRegistry.h"

void RegisterLoginWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmUserClass"), []() -> QWidget * { return new TfrmUserClass; });
    registry.registerWindow(QStringLiteral("TfrmUserRight"), []() -> QWidget * { return new TfrmUserRight; });
    registry.registerWindow(QStringLiteral("TfrmRePwd"), []() -> QWidget * { return new TfrmRePwd; });
}
