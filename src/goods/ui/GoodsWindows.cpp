/*
 * Registers the five goods windows under their class names, so they can be opened by name. Each
 * factory lambda builds a new window with no parent every time the registry calls it.
 */
#include "GoodsWindows.h"

#include "TfrmAreaClass.h"
#include "TfrmPosClass.h"
#include "TfrmProviderClass.h"
#include "TfrmSpClass.h"
#include "TfrmSpRec.h"
#include "core/ui/WindowRegistry.h"

void RegisterGoodsWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmSpRec"), []() -> QWidget * { return new TfrmSpRec; });
    registry.registerWindow(QStringLiteral("TfrmSpClass"), []() -> QWidget * { return new TfrmSpClass; });
    registry.registerWindow(QStringLiteral("TfrmAreaClass"), []() -> QWidget * { return new TfrmAreaClass; });
    registry.registerWindow(QStringLiteral("TfrmPosClass"), []() -> QWidget * { return new TfrmPosClass; });
    registry.registerWindow(QStringLiteral("TfrmProviderClass"), []() -> QWidget * { return new TfrmProviderClass; });
}
