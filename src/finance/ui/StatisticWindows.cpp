/*
 * Registers the stored statistics window and the three ranking windows by name. Each lambda
 * creates a fresh widget per call.
 */
#include "finance/ui/StatisticWindows.h"

#include "core/ui/WindowRegistry.h"
#include "finance/ui/TfrmMoneyRec.h"
#include "finance/ui/TfrmSaleSort.h"

void RegisterStatisticWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmMoneyRec"), []() -> QWidget * { return new TfrmMoneyRec; });
    registry.registerWindow(QStringLiteral("TfrmSaleSort"), []() -> QWidget * { return new TfrmSaleSort; });
    registry.registerWindow(QStringLiteral("TfrmMemSaleSort"), []() -> QWidget * { return new TfrmMemSaleSort; });
    registry.registerWindow(QStringLiteral("TfrmSaleClassSort"), []() -> QWidget * { return new TfrmSaleClassSort; });
}
