/*
 * Registers the sale window and the return window with the window registry, each created on
 * demand.
 */
#include "sales/ui/SaleWindows.h"

#include "core/ui/WindowRegistry.h"
#include "sales/ui/TfrmSale.h"
#include "sales/ui/TfrmSaleBack.h"

void RegisterSaleWindows(WindowRegistry &registry)
{
    // The registry's address is captured so that each window created later gets it and can open
    // further windows through it.
    WindowRegistry *r = &registry;
    registry.registerWindow(QStringLiteral("TfrmSale"), [r]() -> QWidget * { return new TfrmSale(r); });
    registry.registerWindow(QStringLiteral("TfrmSaleBack"), [r]() -> QWidget * { return new TfrmSaleBack(r); });
}
