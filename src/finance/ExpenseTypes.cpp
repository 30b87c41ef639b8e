/*
 * Maintains the list of income and expense kinds. Names are trimmed before they are checked and
 * stored. Each add or edit writes its log line and the row in one transaction. A rename also
 * rewrites the kind column in every table that TablesWithColumn reports, so existing income and
 * expense rows keep naming the kind. A deletion removes only the kind's own row.
 */
#include "finance/ExpenseTypes.h"

#include "core/TDM.h"
#include "db/Database.h"
#include "db/FieldLimits.h"
#include "db/RowEdit.h"

namespace finance {
namespace {
QString q(const QString &n) { return Dialect::quoteIdent(n); }
const QString kTable = QStringLiteral("日常收支类型");
const QString kName = QStringLiteral("类型名称");
const QString kColumn = QStringLiteral("收支类型");
} // namespace

QVector<ExpenseType> ListExpenseTypes(Database &db)
{
    // Sorted by ID, so the list and the names follow key order.
    const RowSet rs = db.fetch(QStringLiteral("SELECT %1,%2 FROM %3 ORDER BY %1").arg(q(QStringLiteral("ID")), q(kName), q(kTable)));
    QVector<ExpenseType> r;
    for (const auto &row : rs.rows) r.push_back({row[0].toLongLong(), row[1].toString()});
    return r;
}

QStringList ExpenseTypeNames(Database &db)
{
    QStringList r;
    for (const auto &e : ListExpenseTypes(db)) r << e.name.trimmed();
    return r;
}

QString CheckExpenseType(Database &db, const QString &name, bool adding)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return QStringLiteral("日常收支类型名称不能为空，请你重新输入");
    // The column's field limits are checked before the duplicate query, and their message is
    // returned as it is.
    if (const QString m = fieldlimits::CheckText(kTable, kName, n); !m.isEmpty()) return m;
    // Duplicates are looked up only when adding; an edit is not compared with other kinds here.
    if (adding && db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(q(kTable), q(kName)), {n}).toLongLong() > 0)
        return QStringLiteral("该日常收支类型名称已经存在，请你重新输入");
    return {};
}

qint64 SaveExpenseType(TDM &dm, const ExpenseType &entry, const ExpenseType *original, QString *refusal)
{
    Database &db = dm.db();
    const QString name = entry.name.trimmed();
    Transaction tx(db);
    qint64 id = 0;
    if (!original) {
        dm.WriteLog(QStringLiteral("添加新的[收支类型],类型名称：") + name);
        id = db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(q(kTable), q(kName)), {name});
    } else {
        dm.WriteLog(QStringLiteral("修改[收支类型]信息,类型名称：") + name);
        RowEdit edit(kTable, QStringLiteral("ID"), original->id);
        // An unchanged name adds no change to the edit.
        if (name != original->name) edit.change(kName, original->name, name);
        const RowEdit::Outcome outcome = edit.run(db);
        // Gone or ChangedMeanwhile: the function returns before commit, with 0 and the matching
        // refusal text.
        if (outcome != RowEdit::Outcome::Stored) {
            if (refusal)
                *refusal = outcome == RowEdit::Outcome::Gone ? QStringLiteral("该记录已经被删除，不能保存")
                                                             : QStringLiteral("该记录已被其它工作站修改,请重新读取");
            return 0;
        }
        id = original->id;
        // The rename is carried only when the name really changed and the old name is not empty,
        // since an empty old name would match every row with an empty kind.
        if (name != original->name && !original->name.isEmpty()) {
            // The income and expense rows of the old name follow it.
            for (const QString &t : dm.Zelvorin1.TablesWithColumn(kColumn).split(QLatin1Char(','), Qt::SkipEmptyParts))
                db.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(q(t), q(kColumn)), {name, original->name});
        }
    }
    tx.commit();
    return id;
}

void DeleteExpenseType(TDM &dm, const ExpenseType &entry)
{
    Transaction tx(dm.db());
    dm.WriteLog(QStringLiteral("删除[日常收支类型]，类型名称：") + entry.name);
    // The row is deleted by key; rows that still hold this kind's name are not touched.
    dm.db().exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(q(kTable), q(QStringLiteral("ID"))), {entry.id});
    tx.commit();
}

} // namespace finance
