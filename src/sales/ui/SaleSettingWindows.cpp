/*
 * Registers TfrmSaleClassZk with the window registry under that class name, created on demand.
 */
#include "sales/ui/SaleSettingWindows.h"

#include "core/ui/WindowRegistry.h"
#include "sales/ui/TfrmSaleClassZk.h"

void RegisterSaleSettingWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmSaleClassZk"), []() -> QWidget * { return new TfrmSaleClassZk; });
}
