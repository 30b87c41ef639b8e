#include "stock/ui/StockWindows.h"

#include "core/ui/WindowRegistry.h"
#include "stock/ui/TStockLineRec.h"

void RegisterStockWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmInRec"), []() -> QWidget * { return new TfrmInRec; });
    registry.registerWindow(QStringLiteral("TfrmInBackRec"), []() -> QWidget * { return new TfrmInBackRec; });
}
