// A service reaching up into a window.
#include "goods/ui/TfrmSpRec.h"
