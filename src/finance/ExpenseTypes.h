#pragma once
// The kinds of daily income and expense ("日常收支类型"). A renamed kind is
// carried to every table with a "收支类型" column in one transaction; a
// deleted kind leaves the rows that use it as they are.
#include <QString>
#include <QVector>

class Database;
class TDM;

namespace finance {

struct ExpenseType {
    qint64 id = 0;
    QString name;
};

QVector<ExpenseType> ListExpenseTypes(Database &db);
// Every trimmed name, in key order.
QStringList ExpenseTypeNames(Database &db);
// The save check: the message, or empty when the name may be stored.
QString CheckExpenseType(Database &db, const QString &name, bool adding);
// Stores the kind with its log line. An edited kind is renamed only while it
// still holds the name `original` read; otherwise nothing is stored, 0 comes
// back and *refusal says why.
qint64 SaveExpenseType(TDM &dm, const ExpenseType &entry, const ExpenseType *original, QString *refusal);
void DeleteExpenseType(TDM &dm, const ExpenseType &entry);

} // namespace finance
