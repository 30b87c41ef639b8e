#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;

// The purge of old records by period.
namespace maintenance {

// One check box of the purge window and what it deletes.
struct PurgeGroup {
    QString caption;                 // the check box
    struct Step {
        QString table, dateColumn;
        // Lines deleted through their held receipt: the receipt table and
        // the key joining them (empty for a table with its own date column).
        QString headTable, lineKey, headKey;
    };
    QVector<Step> steps;             // in order
};
const QVector<PurgeGroup> &PurgeGroups();

inline QString PurgeEmptyMessage() { return QStringLiteral("要清除的日期段不能为空,请您重新选择"); }
inline QString PurgeQuestion() { return QStringLiteral("您确定要清除该时间段内的数据么?(Y/N)"); }
inline QString PurgeDoneMessage() { return QStringLiteral("过期数据清除完毕"); }
QString PurgeLogText(const QDate &from, const QDate &to);

// Deletes the records of the chosen groups (by caption) dated from `from` up
// to and including `to`, compared as half-open ranges on the raw date
// column (col >= from and col < to + 1 day); rows without a date stay. One
// transaction; raises ZvError and deletes nothing on failure. Returns the
// number of rows deleted.
qint64 PurgePeriod(Database &db, const QDate &from, const QDate &to, const QStringList &groups);

} // namespace maintenance
