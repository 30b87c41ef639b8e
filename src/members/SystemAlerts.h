#pragma once
// What the alert window "系统报警" shows: six pages, each one statement over
// today's data. Values are bound; date columns are compared by their day
// (a value with a time of day still counts for its day).
#include "db/Database.h"
#include "db/Money.h"
#include "db/SqlFragment.h"

#include <QDate>
#include <QStringList>
#include <QVector>

namespace SystemAlerts {

enum class Page { Goods, Debtors, Birthdays, Events, LowBalance, Expiring };

struct PageInfo {
    Page page;
    QString caption;       // tab caption, e.g. ">库存报警信息<"
    QString startSwitch;   // the start-up switch of "系统参数"
    QString exportTitle;
    QString excluded;      // columns left out of the export, comma separated
    QString table;         // the table the page reads
    QStringList columns;   // the grid's columns, in order
};

// The six pages in the order of the tabs.
const QVector<PageInfo> &Pages();
const PageInfo &Info(Page page);
// The member columns shown by the member pages, in order.
const QStringList &MemberColumns();

struct Settings {
    Money lowBalanceLimit;      // "余额提醒限值"
    int birthdayDays = 0;       // "会员生日提醒提前天数"
    int expiryDays = 0;         // "会员卡到期提醒提前天数"
};

// The page's statement. sortColumn (one of the page's columns) replaces the
// page's own order; rows with the same value keep a stable order.
SqlFragment Statement(Engine engine, Page page, const Settings &settings, const QDate &today,
                      const QString &sortColumn = QString(), bool descending = false);

// The condition "due today" of member events: "未联系" events that are
// one-time on today's date, monthly on today's day, yearly on today's month
// and day, or weekly with today's weekday ticked. No carrying over of a day
// missed; other repetitions ("每天" brought in by an import) are never due.
SqlFragment DueEventsCondition(const QDate &today);
// The weekday column of a date ("星期一" ... "星期日").
QString WeekdayColumn(const QDate &day);

// The rows of a page, `limit` rows from `offset` (all when limit < 0).
RowSet Fetch(Database &db, Page page, const Settings &settings, const QDate &today, int offset = 0,
             int limit = -1, const QString &sortColumn = QString(), bool descending = false);

} // namespace SystemAlerts
