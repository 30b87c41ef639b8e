/*
 * Registers the handover and fund summary windows. "TfrmMoney" is a separate name with its own
 * factory, matching the object name the fund variant of TfrmBanMoney sets on itself.
 */
#include "finance/ui/FundWindows.h"

#include "core/ui/WindowRegistry.h"
#include "finance/ui/TfrmBanMoney.h"
#include "finance/ui/TfrmOpMoney.h"

void RegisterFundWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmBanMoney"), []() -> QWidget * { return new TfrmBanMoney; });
    registry.registerWindow(QStringLiteral("TfrmMoney"), []() -> QWidget * { return new TfrmMoney; });
    registry.registerWindow(QStringLiteral("TfrmOpMoney"), []() -> QWidget * { return new TfrmOpMoney; });
}
