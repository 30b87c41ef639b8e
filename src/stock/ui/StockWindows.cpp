/*
 * Registers one factory per stock window name, so each lambda builds a fresh widget whenever that
 * name is opened; only TfrmPDRec receives the registry itself.
 */
#include "stock/ui/StockWindows.h"

#include "core/ui/WindowRegistry.h"
#include "stock/ui/TStockLineRec.h"
#include "stock/ui/TStockRecordRec.h"

void RegisterStockWindows(WindowRegistry &registry)
{
    // r is captured by value as a pointer, so the registry must outlive every later factory call.
    WindowRegistry *r = &registry;
    registry.registerWindow(QStringLiteral("TfrmInRec"), []() -> QWidget * { return new TfrmInRec; });
    registry.registerWindow(QStringLiteral("TfrmInBackRec"), []() -> QWidget * { return new TfrmInBackRec; });
    registry.registerWindow(QStringLiteral("TfrmPDRec"), [r]() -> QWidget * { return new TfrmPDRec(r); });
    registry.registerWindow(QStringLiteral("TfrmBSRec"), []() -> QWidget * { return new TfrmBSRec; });
    registry.registerWindow(QStringLiteral("TfrmNoPDDBCInfo"), []() -> QWidget * { return new TfrmNoPDDBCInfo; });
}
