#pragma once
#include "db/Database.h"

#include <QTextStream>

// Times a list window's statements over the sale lines: the count with the
// sums, and the first, next, last and previous pages, for the whole table,
// with a query condition and in the "today" mode (the last day that has
// sales stands for today).
namespace bench {

struct ListBenchOptions {
    int samples = 20;
    int pageSize = 100;
};

void RunListBench(Database &db, const ListBenchOptions &options, QTextStream &out);

} // namespace bench
