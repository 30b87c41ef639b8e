#pragma once
// Stored period statistics ("信息统计"): the fund figures of a day, a month
// or a year, for every shop or one, kept as one row per shop selection and
// period. Computing a period again replaces its row in one transaction.
#include "finance/FundFigures.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;

namespace stats {

// The three kinds ("统计属性").
QString DailyKind();   // "日常统计"
QString MonthlyKind(); // "月度统计"
QString YearlyKind();  // "年度统计"
// The shop selection of every shop.
QString AllShops();    // "所有店面"

// "所有店面" followed by "编号|名称" of every shop (both trimmed).
QStringList ShopSelections(Database &db);
// The shop number of a selection: the text before the first "|"; empty for
// "所有店面" (every shop).
QString ShopCode(const QString &selection);

fund::Period DayPeriod(const QDate &day);
fund::Period MonthPeriod(int year, int month);
fund::Period YearPeriod(int year);

// The name a period dialog proposes: shop + "(2026-03-11)统计",
// shop + "(2026-03月度)统计", shop + "(2026年度)统计".
QString DayName(const QString &shop, const QDate &day);
QString MonthName(const QString &shop, int year, int month);
QString YearName(const QString &shop, int year);

// The stored columns of the figures, in the table's order (36 columns).
const QStringList &FigureColumns();
// The values of those columns: counts as numbers, amounts as "0.00" texts.
QVariantList FigureValues(const fund::Figures &f);

// Whether a row exists for the shop selection and period.
bool Exists(Database &db, const QString &shop, const fund::Period &period);

// Computes the figures of the period for the shop selection (every
// operator, with the deposit adjustments) and stores them as the period's
// one row: any row of the same shop selection and period is deleted and the
// new one inserted in one transaction, together with the log line
// `logText` (skipped when empty). Returns the new row's key; raises ZvError
// and leaves the old row when anything fails.
qint64 SumPeriodFigures(Database &db, const fund::Period &period, const QString &shop, const QString &kind,
                        const QString &name, const QString &operatorName, const QString &posNo,
                        const QString &logText);

// The log lines of the period dialogs and of a deletion.
QString AddLogText(const QString &name, const QString &kind, const QString &shop, const QString &start,
                   const QString &end);
QString RefreshLogText(const QString &name, const QString &kind, const QString &shop, const QString &start,
                       const QString &end);
QString DeleteLogText(const QString &name, const QString &kind, const QString &shop, const QString &start,
                      const QString &end);

// The column bands of the list and of its spreadsheet: a title over a run
// of columns of the table (without "ID"), in the table's order.
struct Band {
    QString title;
    int first; // index into AllColumns()
    int count;
};
// "统计名称", "统计属性", "统计店面", "开始日期", "结束日期" and the figures.
const QStringList &AllColumns();
const QVector<Band> &Bands();
// A column's name without its parenthesised group: "(销售信息)销售总数" -> "销售总数".
QString ShortName(const QString &column);

} // namespace stats
