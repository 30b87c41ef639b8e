#pragma once
#include "db/Database.h"

#include <QTextStream>

// Times the fund summaries over the sales already in a database (reads
// only): the summary of every operator together for a year (the fund
// window and the yearly statistic compute it), and the summary broken down
// by operator for the same year, each warmed up once and timed `samples`
// times.
namespace bench {

struct FundBenchOptions {
    int samples = 5;
    int year = 0; // 0: the twelve months from the month of the first sale
};

int RunFundBench(Database &db, const FundBenchOptions &options, QTextStream &out);

} // namespace bench
