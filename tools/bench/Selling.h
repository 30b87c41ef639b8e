#pragma once
#include "db/Database.h"

#include <QTextStream>

// The goods box of the sale window: from Enter to the priced line in the
// receipt (SaleLookup::LookupGoods: the goods search with the sale's
// condition, the checks, PriceGoodsLine and AppendLine), by bar code and by
// a two-character name fragment that names exactly one goods item or
// several (then the time to learn that the selection list is needed).
namespace bench {

struct SellOptions {
    int samples = 200;
    quint32 seed = 13;
};

// Prints one line per case (median and 95th percentile in ms).
void RunSelling(const ConnectionSettings &settings, const SellOptions &options, QTextStream &out);

} // namespace bench
