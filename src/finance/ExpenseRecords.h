#pragma once
// One row of daily income and expense ("日常收支信息"): a signed amount
// (income positive, expense negative, never zero) of a kind on a day.
#include "db/Money.h"

#include <QDate>
#include <QString>
#include <optional>

class Database;
class TDM;

namespace finance {

struct ExpenseRecord {
    qint64 id = 0;
    QString shopNo;
    QDate date;          // 收支日期
    QString kind;        // 收支类型
    Money amount;        // 收支金额
    QString info;        // 收支信息
    QString person;      // 经手人
    QDate entered;       // 登记日期
    QString operatorName;
};

// A new row: entered and dated today, by the operator, at this shop.
ExpenseRecord NewExpense(const TDM &dm);
// The stored row, or nothing when it is not there (deleted meanwhile).
std::optional<ExpenseRecord> LoadExpense(Database &db, qint64 id);

// The fields as typed, checked in the dialog's order.
struct ExpenseInput {
    QString date;        // the text typed
    QDate parsedDate;    // what it reads as (invalid: no full date)
    QString kind;
    QString amount;
};
// The first check that fails: its message and the field it names
// ("收支日期", "收支类型", "收支金额"); both empty when the input may be stored.
struct ExpenseCheck {
    QString message;
    QString field;
    bool ok() const { return message.isEmpty(); }
};
ExpenseCheck CheckExpense(const ExpenseInput &input);

enum class ExpenseSave { Stored, ChangedMeanwhile, Gone };
// Stores the row with its log line. A new row (original null) is inserted
// and its key set; an edited row writes only the columns that differ from
// `original`, on condition that they still hold what was read.
ExpenseSave SaveExpense(TDM &dm, ExpenseRecord &record, const ExpenseRecord *original);
// The log line of a deletion.
QString ExpenseDeleteLogText(const QDate &date, const QString &person, const QString &amount);

} // namespace finance
