/*
 * Reads, checks and saves the per-category discount rates of the category promotion. List turns
 * each row into display text, CheckRate screens a typed rate before SaveRate stores it, and
 * SaveRate writes the update and its log event in one transaction.
 */
#include "sales/SaleClassDiscounts.h"

#include "sales/SalePricing.h"

namespace SaleClassDiscounts {

QVector<Entry> List(Database &db)
{
    const RowSet rs = db.fetch(QStringLiteral("SELECT \"ID\",\"类型名称\",\"打折率\",\"类型属性\" FROM \"销售分类打折信息\" ORDER BY \"ID\""));
    QVector<Entry> out;
    out.reserve(rs.rows.size());
    for (int i = 0; i < rs.rows.size(); ++i) {
        Entry e;
        e.id = rs.value(i, QStringLiteral("ID")).toLongLong();
        e.name = rs.value(i, QStringLiteral("类型名称")).toString().trimmed();
        const QVariant rate = rs.value(i, QStringLiteral("打折率"));
        // A null rate stays empty text instead of becoming 0.
        e.rate = rate.isNull() ? QString() : SalePricing::FormatNumber(rate.toDouble());
        e.attribute = rs.value(i, QStringLiteral("类型属性")).toString().trimmed();
        out.push_back(e);
    }
    return out;
}

RateCheck CheckRate(const QString &text)
{
    RateCheck c;
    const QString t = text.trimmed();
    // Blank input keeps the default rate 100 and no message, so it counts as accepted.
    if (t.isEmpty()) return c;
    double v = 0;
    if (!SalePricing::ParseNumber(t, &v)) {
        c.message = QStringLiteral("您所输入的数字格式有误,请您重新输入");
        return c;
    }
    // For example "0" is refused, "100" is accepted and "100.01" is refused; the parsed value is
    // kept in rate even when a message refuses it.
    if (v <= 0) c.message = QStringLiteral("打折率不能小于或等于0，请您重新输入");
    else if (v > 100) c.message = QStringLiteral("打折率不能大于100，请您重新输入");
    c.rate = v;
    return c;
}

QString LogEvent(const QString &name, double rate)
{
    return QStringLiteral("修改[销售分类打折信息]信息,；类型名称：") + name + QStringLiteral("；打折率：")
        + SalePricing::FormatNumber(rate);
}

void SaveRate(TDM &dm, qint64 id, const QString &name, double rate)
{
    Database &db = dm.db();
    Transaction tx(db);
    db.exec(QStringLiteral("UPDATE \"销售分类打折信息\" SET \"打折率\"=? WHERE \"ID\"=?"), {rate, id});
    // The log row is written before commit, so the rate and its log are committed together.
    TDM::WriteLog(db, dm.OperatorName, dm.PosNo, LogEvent(name, rate));
    tx.commit();
}

} // namespace SaleClassDiscounts
