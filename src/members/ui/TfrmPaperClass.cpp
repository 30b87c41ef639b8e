/*
 * The document-type lookup window; the shared base does all the work, given DocumentKind.
 */
#include "members/ui/TfrmPaperClass.h"

TfrmPaperClass::TfrmPaperClass(QWidget *parent)
    : TMemberLookupWindow(members::DocumentKind(), QStringLiteral("frmPaperClass"), QStringLiteral("证件类型"), parent)
{
}
