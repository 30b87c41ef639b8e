#pragma once
#include "core/TDM.h"

#include <QVector>

// The discount rate of each goods category for the promotion by category
// ("销售分类打折信息"). Rows come and go with the goods categories; here only
// their rates change.
namespace SaleClassDiscounts {

struct Entry {
    qint64 id = 0;
    QString name;          // "类型名称"
    QString rate;          // "打折率" in its shortest form; empty when none is stored
    QString attribute;     // "类型属性"
};

// Every row, in the order they were made.
QVector<Entry> List(Database &db);

struct RateCheck {
    QString message;       // a refusal; empty when the rate may be stored
    double rate = 100;
    bool ok() const { return message.isEmpty(); }
};
// A typed rate: an empty one is 100; it must lie above 0 and at most 100.
RateCheck CheckRate(const QString &text);

// The log event of a changed rate.
QString LogEvent(const QString &name, double rate);

// Stores the rate of a row and logs it, together.
void SaveRate(TDM &dm, qint64 id, const QString &name, double rate);

} // namespace SaleClassDiscounts
