#include "finance/ui/FundWindows.h"

#include "core/ui/WindowRegistry.h"
#include "finance/ui/TfrmBanMoney.h"

void RegisterFundWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmBanMoney"), []() -> QWidget * { return new TfrmBanMoney; });
    registry.registerWindow(QStringLiteral("TfrmMoney"), []() -> QWidget * { return new TfrmMoney; });
}
