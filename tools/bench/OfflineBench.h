#pragma once
#include "db/Database.h"

#include <QString>
#include <QTextStream>

// The till through a server outage: the sender of the offline journal as a
// process of its own (the crash tests kill it), and the offline sale timed
// (scan to line and the journal posting on the local copy).
namespace bench {

struct OfflineSendOptions {
    QString copyPath;      // the local copy with the journal
    int pauseMs = 0;       // a pause at each point of every sending (widens the moments a kill can hit)
};
// Sends the journal to the server; prints how many sales were sent.
int RunOfflineSend(const ConnectionSettings &server, const OfflineSendOptions &options, QTextStream &out);

struct OfflineSellOptions {
    QString copyPath;      // where the copy is made (a temporary file when empty)
    int samples = 200;
    int lines = 5;         // lines per receipt
    quint32 seed = 7;
    bool noFlush = false;  // the journal's commits without their disk flush (for comparison only)
};
// Fills a local copy from the server, then times the offline sale on it:
// each goods look-up with its pricing (scan to line) and each journal
// posting (median and 95th percentile).
int RunOfflineSell(const ConnectionSettings &server, const OfflineSellOptions &options, QTextStream &out);

} // namespace bench
