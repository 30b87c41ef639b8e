#pragma once
#include <QDateTime>
#include <QString>
#include <QTextStream>

class TDM;

// A demo shop in a freshly initialised business database: goods types,
// places of origin, shelves and suppliers; a few hundred goods with bar
// codes and pinyin codes; member levels and members with cards and
// balances; the parameters for points on purchase and a promotion by goods
// type; and days of past sales posted through the sale posting, so that
// stock, totals, balances and points agree with the sales.
//
// Everything goes through the rules of the goods, member, parameter and sale
// areas, as the windows would store it. The data module must be connected
// and logged in (the operator is written into every row).
namespace demo {

struct Options {
    int goods = 300;
    int members = 30;
    int days = 14;                 // days of sales before today
    int minReceiptsPerDay = 24, maxReceiptsPerDay = 44;
    quint32 seed = 20261213;       // the same seed gives the same goods and members
    QDateTime now;                 // "today"; the current time when invalid
};

struct Report {
    int goodsTypes = 0, goods = 0, memberTypes = 0, members = 0;
    int receipts = 0, lines = 0, memberReceipts = 0;
    QString passwordMemberNo, passwordMemberName, memberPassword;
};

// Raises ZvError when something cannot be stored; what was stored before
// stays (the home is a new one, to be removed and made again).
Report FillDemoShop(TDM &dm, const Options &options, QTextStream &log);

} // namespace demo
