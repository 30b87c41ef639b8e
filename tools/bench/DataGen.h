#pragma once
#include "db/Database.h"

#include <QString>
#include <QTextStream>

// Fills a business database with generated data at a chosen scale: goods with
// composed Chinese names, EAN-13 bar codes, some second bar codes, pinyin
// initials, types, suppliers and prices; members; days of sales. Every row
// is a pure function of the seed and its number, so a run is reproducible
// and the sale lines can re-derive the goods they sell without holding the
// goods in memory.
namespace bench {

struct GenOptions {
    qint64 goods = 100000;
    qint64 members = 10000;
    int days = 30;
    int salesPerDay = 200;
    quint32 seed = 20240601;
    int rowsPerStatement = 200;   // rows of one multi-row INSERT
    // How the goods search index is kept during the goods load:
    //   Bulk: dropped before the load and rebuilt in one pass after it;
    //   Live: left in place, so every INSERT maintains it (triggers / index);
    //   None: dropped and not rebuilt (for "before" measurements).
    enum class IndexMode { Bulk, Live, None } indexMode = IndexMode::Bulk;
};

struct GenReport {
    double referenceSec = 0, goodsSec = 0, indexSec = 0, membersSec = 0, salesSec = 0, analyzeSec = 0, totalSec = 0;
    qint64 goods = 0, members = 0, receipts = 0, lines = 0;
};

// The goods row number i (0-based) as the generator writes it.
struct GoodsRow {
    QString code, name, barcode, barcode2, pinyin, type, origin, supplier, shelf;
    qint64 costFen = 0, priceFen = 0, minFen = 0;
    double stock = 0, stockMin = 0;
    bool points = true, discount = true, cancelled = false;
    QString registered;   // "yyyy-MM-dd hh:mm:ss"
};
GoodsRow MakeGoods(quint32 seed, qint64 i);
QString GoodsCode(qint64 i);

// Generates into an initialised business database whose goods, member and
// sale tables hold no generated rows yet; raises ZvError on failure.
GenReport Generate(Database &db, const GenOptions &options, QTextStream &log);

} // namespace bench
