// A window using another area's window and any service.
#include "sales/ui/TfrmSale.h"
#include "goods/GoodsSearch.h"
