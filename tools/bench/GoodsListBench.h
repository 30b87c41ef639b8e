#pragma once
#include "db/Database.h"

#include <QTextStream>

// Times the goods window over the goods archive through TPageShow, with the
// window's statement and totals: opening it (count with the sums and the
// first page), the next, last and previous pages, and the queries of the
// type tree (a goods type) and of the query dialog (a name containing a
// fragment), each as the window runs them: count with the sums and the
// first page.
namespace bench {

struct GoodsListBenchOptions {
    int samples = 10;
    int pageSize = 100;
};

void RunGoodsListBench(Database &db, const GoodsListBenchOptions &options, QTextStream &out);

} // namespace bench
