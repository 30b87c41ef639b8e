#pragma once
// Member events ("会员事件提醒"): reminders to contact a member once, weekly,
// monthly or yearly. A new event is stored whole; a changed one writes only
// the fields the operator changed, each on condition that it still holds
// what was read.
#include "db/Database.h"
#include "db/RowEdit.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TDM;

namespace MemberEvents {

QString Table();
// The repetitions the dialog offers, and the weekday columns Monday first.
const QStringList &Repetitions();
const QStringList &WeekdayColumns();
// The fields the dialog edits, as columns of "会员事件提醒".
const QStringList &EditedColumns();

// The days a yearly event may fall on in a month: only days that exist in
// that month, 29 for February (empty for a month outside 1..12).
QStringList YearlyDayChoices(int month);

// A new event: the next event number ("" when the numbering failed),
// today's registration date, no weekday ticked, status "未联系".
QVariantMap NewEvent(TDM &dm, const QDate &today);
QString NextEventNo(TDM &dm);

// The member looked up in the event dialog by number or card number.
struct MemberLookup {
    QString message;        // the refusal, empty when accepted
    QVariantMap member;     // "会员编号", "会员卡号", "会员姓名" and the five contact columns
};
MemberLookup LookUpMember(Database &db, const QString &text);

// The checks of "保存(&S)" in their order. field: the column the dialog
// brings to the front ("会员编号" for the member field). A missing event
// number is drawn again into values["编号"] (the operator saves again).
struct Check {
    QString message;        // empty when the event may be stored
    QString field;
};
Check Validate(TDM &dm, Database &db, QVariantMap &values, bool adding);

// Stores a checked event: a new row (its key returned) or the changes
// against `read`. Raises ZvError with "该记录已被其它工作站修改,请重新读取"
// when another workstation changed or deleted it meanwhile.
qint64 Store(Database &db, const QVariantMap &values, bool adding, qint64 id = -1, const QVariantMap &read = {});
QString ChangedMeanwhileMessage();

// The row of an event as the dialog reads it.
QVariantMap Read(Database &db, qint64 id);

// The log line of a deletion.
QString DeleteLogText(const QString &memberNo, const QString &memberName, const QString &content);

} // namespace MemberEvents
