/*
 * Reads, checks and stores rows of the daily income and expense table. Typed fields are validated
 * by CheckExpense before a record is built. A record starts from the session's defaults or is
 * loaded by key. SaveExpense then either inserts it or writes the changed columns, together with a
 * log line, inside one transaction.
 */
#include "finance/ExpenseRecords.h"

#include "core/TDM.h"
#include "db/Database.h"
#include "db/RowEdit.h"

#include <QLocale>

namespace finance {
namespace {
const QString kTable = QStringLiteral("日常收支信息");
QString q(const QString &n) { return Dialect::quoteIdent(n); }
// A valid date is stored in Database::sqlDate form; an invalid one is bound as an empty date-time
// value instead.
QVariant dateValue(const QDate &d) { return d.isValid() ? Database::sqlDate(d) : QVariant(QMetaType(QMetaType::QDateTime)); }
} // namespace

ExpenseRecord NewExpense(const TDM &dm)
{
    ExpenseRecord r;
    r.shopNo = dm.ShopNo;
    r.date = QDate::currentDate();
    r.entered = r.date;
    r.operatorName = dm.OperatorName;
    return r;
}

std::optional<ExpenseRecord> LoadExpense(Database &db, qint64 id)
{
    // The columns are selected in a fixed order, and the row[0]..row[8] indexes below depend on
    // it; %1 is reused in WHERE, so the ID column is matched against the bound id.
    const RowSet rs = db.fetch(
        QStringLiteral("SELECT %1,%2,%3,%4,%5,%6,%7,%8,%9 FROM %10 WHERE %1=?")
            .arg(q(QStringLiteral("ID")), q(QStringLiteral("店号")), q(QStringLiteral("收支日期")), q(QStringLiteral("收支类型")),
                 q(QStringLiteral("收支金额")), q(QStringLiteral("收支信息")), q(QStringLiteral("经手人")),
                 q(QStringLiteral("登记日期")), q(QStringLiteral("操作员")))
            .arg(q(kTable)),
        {id});
    // No row for the key gives nothing, and the caller decides what to do.
    if (rs.rows.isEmpty()) return std::nullopt;
    const auto &row = rs.rows[0];
    ExpenseRecord r;
    r.id = row[0].toLongLong();
    r.shopNo = row[1].toString();
    // Date columns are read as date-times and keep only the day.
    r.date = Database::toDateTime(row[2]).date();
    r.kind = row[3].toString();
    r.amount = Money::fromVariant(row[4]);
    r.info = row[5].toString();
    r.person = row[6].toString();
    r.entered = Database::toDateTime(row[7]).date();
    r.operatorName = row[8].toString();
    return r;
}

ExpenseCheck CheckExpense(const ExpenseInput &input)
{
    const QString kDate = QStringLiteral("收支日期"), kKind = QStringLiteral("收支类型"), kAmount = QStringLiteral("收支金额");
    // The checks run in field order and the first failure wins; with both the date and the amount
    // empty, only the date message comes back.
    if (input.date.trimmed().isEmpty()) return {QStringLiteral("收支日期不能为空，请您重新输入"), kDate};
    if (!input.parsedDate.isValid()) return {QStringLiteral("收支日期输入有误，请您重新输入"), kDate};
    if (input.kind.trimmed().isEmpty()) return {QStringLiteral("收支类型不能为空，请您重新输入"), kKind};
    if (input.amount.trimmed().isEmpty()) return {QStringLiteral("收支金额不能为空，请您重新输入"), kAmount};
    bool ok = false;
    // The trimmed text is parsed; a parse failure is reported before the zero check.
    const Money m = Money::fromString(input.amount.trimmed(), &ok);
    if (!ok) return {QStringLiteral("收支金额输入有误，请您重新输入"), kAmount};
    // Stored to the fen: an amount that rounds to 0.00 is zero.
    if (m.fen() == 0) return {QStringLiteral("收支金额不能为零，请您重新输入"), kAmount};
    return {};
}

ExpenseSave SaveExpense(TDM &dm, ExpenseRecord &r, const ExpenseRecord *original)
{
    Database &db = dm.db();
    // This text appears only in the log line; the stored date goes through dateValue.
    const QString dateText = r.date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString labels = dateText + QStringLiteral(";经手人：") + r.person + QStringLiteral(";收支类型：") + r.kind
                           + QStringLiteral(";收支金额：") + r.amount.toString();
    // The log write and the row write both happen after the transaction opens, and the early
    // returns for Gone and ChangedMeanwhile leave before commit.
    Transaction tx(db);
    if (!original) {
        dm.WriteLog(QStringLiteral("添加新的[日常收支信息],收支日期：") + labels);
        // insert returns the new key, which is kept in r.id so the caller's record now names its
        // row.
        r.id = db.insert(QStringLiteral("INSERT INTO %1 (%2,%3,%4,%5,%6,%7,%8,%9) VALUES (?,?,?,?,?,?,?,?)")
                             .arg(q(kTable), q(QStringLiteral("店号")), q(QStringLiteral("收支日期")), q(QStringLiteral("收支类型")),
                                  q(QStringLiteral("收支金额")), q(QStringLiteral("收支信息")), q(QStringLiteral("经手人")),
                                  q(QStringLiteral("登记日期")), q(QStringLiteral("操作员"))),
                         {r.shopNo, dateValue(r.date), r.kind, r.amount.toSql(), r.info, r.person, dateValue(r.entered),
                          r.operatorName});
    } else {
        dm.WriteLog(QStringLiteral("修改[日常收支信息],收支日期：") + labels);
        // Only date, kind, amount, info and person are offered as changes; shop, entry date and
        // operator stay as stored.
        RowEdit edit(kTable, QStringLiteral("ID"), original->id);
        edit.change(QStringLiteral("收支日期"), dateValue(original->date), dateValue(r.date));
        edit.change(QStringLiteral("收支类型"), original->kind, r.kind);
        // Both sides of the amount are passed in the same SQL form used by the insert.
        edit.change(QStringLiteral("收支金额"), original->amount.toSql(), r.amount.toSql());
        edit.change(QStringLiteral("收支信息"), original->info, r.info);
        edit.change(QStringLiteral("经手人"), original->person, r.person);
        const RowEdit::Outcome outcome = edit.run(db);
        if (outcome == RowEdit::Outcome::Gone) return ExpenseSave::Gone;
        if (outcome == RowEdit::Outcome::ChangedMeanwhile) return ExpenseSave::ChangedMeanwhile;
        // The key is copied from original, so the caller's record carries it just as after an
        // insert.
        r.id = original->id;
    }
    tx.commit();
    return ExpenseSave::Stored;
}

QString ExpenseDeleteLogText(const QDate &date, const QString &person, const QString &amount)
{
    // This date uses the system locale's short format, not the yyyy-MM-dd of the save log; the
    // amount is logged as the text passed in.
    return QStringLiteral("删除[日常收支信息];收支日期:") + QLocale::system().toString(date, QLocale::ShortFormat)
           + QStringLiteral(";经手人:") + person + QStringLiteral(";收支金额:") + amount;
}

} // namespace finance
