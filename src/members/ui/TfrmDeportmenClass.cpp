/*
 * Opens the lookup editor on the department kind as "会员部门类型".
 */
#include "members/ui/TfrmDeportmenClass.h"

TfrmDeportmenClass::TfrmDeportmenClass(QWidget *parent)
    : TMemberLookupWindow(members::DepartmentKind(), QStringLiteral("frmDeportmenClass"), QStringLiteral("会员部门类型"), parent)
{
}
