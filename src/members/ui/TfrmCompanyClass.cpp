/*
 * Opens the lookup editor on the unit kind as "会员单位类型".
 */
#include "members/ui/TfrmCompanyClass.h"

TfrmCompanyClass::TfrmCompanyClass(QWidget *parent)
    : TMemberLookupWindow(members::UnitKind(), QStringLiteral("frmCompanyClass"), QStringLiteral("会员单位类型"), parent)
{
}
