#include "lists/ui/RunQueryDialog.h"

// The dialogs themselves are being built on this branch; until they are in,
// the call answers as if the operator cancelled, so callers see "no change".
QString RunQueryDialog(QWidget *, const QueryDialogOptions &)
{
    return QString();
}
