#pragma once
#include "db/Database.h"

#include <QString>
#include <QTextStream>

// The sale posting benchmark: what F10 writes for a settled receipt
// (SalePosting::PostSale: the lines, stock, receipt, member, introducers,
// levels and log in one transaction), timed per posting; and several tills
// posting at once, each on its own connection.
namespace bench {

struct PostingOptions {
    int samples = 200;          // postings per writer
    int writers = 1;            // tills posting at once
    int lines = 10;             // lines per receipt
    quint32 seed = 11;
    bool loop = false;          // post until killed (for crash tests); prints nothing per sale
    // Each receipt is built (member and goods looked up, lines priced)
    // right before its posting, inside the timed wall; otherwise every
    // writer builds its receipts first and the wall covers the postings.
    bool lookupsBetween = false;
    // Also time each write statement of the posting and the commit
    // (median and 95th percentile per step).
    bool steps = false;
};

struct PostingReport {
    int writers = 0, postings = 0, errors = 0, retries = 0;
    double median = 0, p95 = 0, seconds = 0;
    QStringList errorTexts;
    // With PostingOptions::steps: milliseconds spent up to each write
    // statement since the one before (index 0: from the start of the
    // posting to its first write statement, which covers BEGIN and the
    // member read), and last the commit.
    QVector<QVector<double>> stepMs;
};

// Posts receipts of `lines` random goods sold to random card members (cash
// and card payment); raises ZvError when the database has no goods or no
// card member.
PostingReport RunPostings(const ConnectionSettings &settings, const PostingOptions &options, QTextStream &log);

void PrintPostingReport(const PostingReport &report, const QString &title, QTextStream &out);

} // namespace bench
