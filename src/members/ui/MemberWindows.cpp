/*
 * Fills the window registry for the member area. Each window class is entered under its class name
 * with a factory lambda that builds a new, parentless instance every time it runs. Nothing is
 * built here; the registry decides when a factory is called. The includes bring in every class the
 * factories name.
 */
#include "members/ui/MemberWindows.h"

#include "core/ui/WindowRegistry.h"
#include "members/ui/TfrmCompanyClass.h"
#include "members/ui/TfrmDeportmenClass.h"
#include "members/ui/TfrmHyUp.h"
#include "members/ui/TfrmMemHZ.h"
#include "members/ui/TfrmMemHZRec.h"
#include "members/ui/TfrmMemIntDo.h"
#include "members/ui/TfrmMemIntDoRec.h"
#include "members/ui/TfrmMemReCard.h"
#include "members/ui/TfrmMemReRec.h"
#include "members/ui/TfrmMemRePwd.h"
#include "members/ui/TfrmMemRec.h"
#include "members/ui/TfrmMemYa.h"
#include "members/ui/TfrmMemYaRec.h"
#include "members/ui/TfrmPaperClass.h"
#include "members/ui/TfrmMemWaringRec.h"
#include "members/ui/TfrmQD.h"
#include "members/ui/TfrmSysWaring.h"
#include "members/ui/TfrmZMem.h"
#include "members/ui/TfrmZMemRec.h"

// Each name appears once in this function, and the order of calls only sets the order of entry. A
// window added to the member area needs both its include above and a line here.
void RegisterMemberWindows(WindowRegistry &registry)
{
    // A factory's return type is QWidget *, so anything beyond the widget base, such as the
    // CommandWindow side of TfrmHyUp, has to be reached from the returned pointer by a cast.
    registry.registerWindow(QStringLiteral("TfrmMemRec"), []() -> QWidget * { return new TfrmMemRec; });
    registry.registerWindow(QStringLiteral("TfrmQD"), []() -> QWidget * { return new TfrmQD; });
    // The registry key is the class name, which need not match the object name the window gives
    // itself: TfrmCompanyClass names its object "frmCompanyClass", while TfrmHyUp uses "TfrmHyUp".
    registry.registerWindow(QStringLiteral("TfrmCompanyClass"), []() -> QWidget * { return new TfrmCompanyClass; });
    registry.registerWindow(QStringLiteral("TfrmDeportmenClass"), []() -> QWidget * { return new TfrmDeportmenClass; });
    registry.registerWindow(QStringLiteral("TfrmPaperClass"), []() -> QWidget * { return new TfrmPaperClass; });
    // Member money and card life.
    registry.registerWindow(QStringLiteral("TfrmMemHZ"), []() -> QWidget * { return new TfrmMemHZ; });
    registry.registerWindow(QStringLiteral("TfrmMemHZRec"), []() -> QWidget * { return new TfrmMemHZRec; });
    registry.registerWindow(QStringLiteral("TfrmMemYa"), []() -> QWidget * { return new TfrmMemYa; });
    registry.registerWindow(QStringLiteral("TfrmMemYaRec"), []() -> QWidget * { return new TfrmMemYaRec; });
    registry.registerWindow(QStringLiteral("TfrmHyUp"), []() -> QWidget * { return new TfrmHyUp; });
    registry.registerWindow(QStringLiteral("TfrmZMem"), []() -> QWidget * { return new TfrmZMem; });
    registry.registerWindow(QStringLiteral("TfrmZMemRec"), []() -> QWidget * { return new TfrmZMemRec; });
    registry.registerWindow(QStringLiteral("TfrmMemReCard"), []() -> QWidget * { return new TfrmMemReCard; });
    registry.registerWindow(QStringLiteral("TfrmMemReRec"), []() -> QWidget * { return new TfrmMemReRec; });
    registry.registerWindow(QStringLiteral("TfrmMemIntDo"), []() -> QWidget * { return new TfrmMemIntDo; });
    registry.registerWindow(QStringLiteral("TfrmMemIntDoRec"), []() -> QWidget * { return new TfrmMemIntDoRec; });
    registry.registerWindow(QStringLiteral("TfrmMemRePwd"), []() -> QWidget * { return new TfrmMemRePwd; });
    // Member events and the alert window.
    registry.registerWindow(QStringLiteral("TfrmMemWaringRec"), []() -> QWidget * { return new TfrmMemWaringRec; });
    registry.registerWindow(QStringLiteral("TfrmSysWaring"), []() -> QWidget * { return new TfrmSysWaring; });
}
