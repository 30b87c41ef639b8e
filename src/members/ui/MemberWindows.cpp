#include "members/ui/MemberWindows.h"

#include "core/ui/WindowRegistry.h"
#include "members/ui/TfrmCompanyClass.h"
#include "members/ui/TfrmDeportmenClass.h"
#include "members/ui/TfrmMemRec.h"
#include "members/ui/TfrmPaperClass.h"
#include "members/ui/TfrmQD.h"

void RegisterMemberWindows(WindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("TfrmMemRec"), []() -> QWidget * { return new TfrmMemRec; });
    registry.registerWindow(QStringLiteral("TfrmQD"), []() -> QWidget * { return new TfrmQD; });
    registry.registerWindow(QStringLiteral("TfrmCompanyClass"), []() -> QWidget * { return new TfrmCompanyClass; });
    registry.registerWindow(QStringLiteral("TfrmDeportmenClass"), []() -> QWidget * { return new TfrmDeportmenClass; });
    registry.registerWindow(QStringLiteral("TfrmPaperClass"), []() -> QWidget * { return new TfrmPaperClass; });
}
