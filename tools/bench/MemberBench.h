#pragma once
#include "db/Database.h"

#include <QTextStream>

// Times the member picker's filter (a fragment of number, card number or
// name, at most 300 rows) and the pages of the member list window (the
// columns it names, never the photo) over the generated members.
namespace bench {

struct MemberBenchOptions {
    int samples = 20;
    int pageSize = 100;
};

void RunMemberBench(Database &db, const MemberBenchOptions &options, QTextStream &out);

} // namespace bench
