#pragma once
#include "db/Database.h"

#include <QString>
#include <QTextStream>
#include <QVector>

// The goods look-up benchmark: what the sale window does when a text is
// entered in its goods box. With all five "过滤项目" flags on,
// BuildGoodsSearchSql(text) is built (including any read the search makes to
// choose its form), " AND 是否注销 = false ORDER BY 编号 LIMIT 100" is
// appended (the sale window's condition and order; the picker shows the
// first 100 rows) and run through Database::exec, and every column of every
// returned row is read. One look-up is the wall time of all of that.
namespace bench {

struct LookupOptions {
    int samples = 30;          // timed look-ups per case
    quint32 seed = 7;          // choice of sampled rows
    bool plain = false;        // time the plain statement instead
    bool verify = false;       // also compare the full result with the plain statement's
    bool detail = false;       // print every input's time and the form of its statement
    int pageSize = 100;
};

struct LookupCase {
    QString name;              // e.g. "名称 1字 常见"
    QStringList inputs;
    bool floor = false;        // not a goods search: one row by key, the cost of any statement
    QVector<double> ms;        // one per timed look-up
    double avgRows = 0;
    double median = 0, p95 = 0;
    double buildMedian = 0;    // of that, building the statement (BuildGoodsSearchSql)
    QVector<double> buildMs;
    int verified = 0, mismatches = 0;
};

// Runs every case; prints progress and mismatches to `log`.
QVector<LookupCase> RunLookups(Database &db, const LookupOptions &options, QTextStream &log);

// The result table.
void PrintLookupTable(const QVector<LookupCase> &cases, const QString &title, QTextStream &out);

} // namespace bench
