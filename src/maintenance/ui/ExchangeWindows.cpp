/*
 * Makes the two exchange windows openable by name; each registration holds a factory that builds a
 * new window on every request.
 */
#include "maintenance/ui/ExchangeWindows.h"

#include "core/ui/WindowRegistry.h"
#include "maintenance/ui/TfrmDataInAndOutTool.h"
#include "maintenance/ui/TfrmFShopClass.h"

void RegisterExchangeWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmDataInAndOutTool"), []() -> QWidget * { return new TfrmDataInAndOutTool; });
    registry.registerWindow(QStringLiteral("TfrmFShopClass"), []() -> QWidget * { return new TfrmFShopClass; });
}
