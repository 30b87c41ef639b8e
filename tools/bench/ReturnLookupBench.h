#pragma once
#include "db/Database.h"

#include <QTextStream>

// Times what the return window does with a typed sale receipt number: the
// receipt's lines by number (as printed, and without "NO."), the check for
// lines returned already, and a number that matches no receipt.
namespace bench {

struct ReturnLookupOptions {
    int samples = 30;
    unsigned seed = 1;
};

int RunReturnLookupBench(Database &db, const ReturnLookupOptions &options, QTextStream &out);

} // namespace bench
