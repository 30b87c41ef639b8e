/*
 * Lists, checks, stores and deletes the member levels in "会员类型", and carries a rename over to the
 * members in "会员档案". CheckMemberType turns the editor's four texts into a MemberType, and
 * SaveMemberType then stores that value. Saving and deleting each run in one transaction that also
 * writes the data module's log line. An edit goes through RowEdit, which can refuse when the row
 * changed or vanished; in that case the function returns before the commit. The reserved
 * NoCardType() level keeps its name and cannot be deleted.
 */
#include "members/MemberTypes.h"

#include "core/TDM.h"
#include "db/Database.h"
#include "db/FieldLimits.h"
#include "db/RowEdit.h"
#include "db/ZvError.h"
#include "members/MemberArchive.h"

namespace members {
namespace {

const QString kTable = QStringLiteral("会员类型");
QString q(const QString &n) { return Dialect::quoteIdent(n); }

// Surrounding spaces are ignored. "12.5" and values outside int fail, and on failure *out is left
// unchanged.
bool wholeNumber(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok) *out = v;
    return ok;
}

} // namespace

QVector<MemberType> ListMemberTypes(Database &db)
{
    // Ordered by ID, which is the level order. The five columns fill MemberType's fields by
    // position.
    const RowSet rs = db.fetch(QStringLiteral("SELECT %1,%2,%3,%4,%5 FROM %6 ORDER BY %1")
                                   .arg(q(QStringLiteral("ID")), q(QStringLiteral("类型名称")), q(QStringLiteral("积分区间(下限)")),
                                        q(QStringLiteral("积分区间(上限)")), q(QStringLiteral("折扣率")), q(kTable)));
    QVector<MemberType> r;
    for (const auto &row : rs.rows)
        r.push_back({row[0].toLongLong(), row[1].toString(), row[2].toInt(), row[3].toInt(), row[4].toInt()});
    return r;
}

QStringList MemberTypeNames(Database &db)
{
    QStringList r;
    for (const auto &t : ListMemberTypes(db)) r << t.name;
    return r;
}

int NextLowerBound(Database &db)
{
    // This takes the upper bound of the level with the highest ID, not the largest upper bound. On
    // an empty table the invalid scalar yields 0.
    const QVariant v = db.scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC LIMIT 1")
                                     .arg(q(QStringLiteral("积分区间(上限)")), q(kTable), q(QStringLiteral("ID"))));
    return v.isValid() ? v.toInt() : 0;
}

TypeCheck CheckMemberType(const QString &name, const QString &lower, const QString &upper, const QString &discount,
                          MemberType *out)
{
    // Every emptiness check runs before any number check. A blank discount is therefore reported
    // before a non-numeric lower bound.
    if (name.trimmed().isEmpty()) return {QStringLiteral("类型名称不能为空"), TypeField::Name};
    if (const QString m = fieldlimits::CheckText(kTable, QStringLiteral("类型名称"), name.trimmed()); !m.isEmpty())
        return {m, TypeField::Name};
    if (lower.trimmed().isEmpty()) return {QStringLiteral("积分区间(下限)不能为空"), TypeField::Lower};
    if (upper.trimmed().isEmpty()) return {QStringLiteral("积分区间(上限)不能为空"), TypeField::Upper};
    if (discount.trimmed().isEmpty()) return {QStringLiteral("折扣率不能为空"), TypeField::Discount};
    MemberType t;
    t.name = name.trimmed();
    if (!wholeNumber(lower, &t.lower)) return {QStringLiteral("积分区间(下限)必须是整数，请您重新输入"), TypeField::Lower};
    if (!wholeNumber(upper, &t.upper)) return {QStringLiteral("积分区间(上限)必须是整数，请您重新输入"), TypeField::Upper};
    if (!wholeNumber(discount, &t.discount)) return {QStringLiteral("折扣率必须是整数，请您重新输入"), TypeField::Discount};
    // Equal bounds pass.
    if (t.upper < t.lower)
        return {QStringLiteral("积分区间(上限)不能小于积分区间(下限)，请您重新输入"), TypeField::Upper};
    if (t.discount < 0 || t.discount > 100)
        return {QStringLiteral("折扣率不能大于100%或是小于零，请您重新输入"), TypeField::Discount};
    // The caller's id is kept, so checking an edited level does not lose its key.
    if (out) {
        const qint64 id = out->id;
        *out = t;
        out->id = id;
    }
    return {};
}

qint64 SaveMemberType(TDM &dm, MemberType t, const MemberType *original, QString *refusal)
{
    Database &db = dm.db();
    // Even when the editor changed it, the reserved level's name is put back.
    if (original && original->name == NoCardType()) t.name = original->name;   // the reserved type keeps its name
    const QString values = QStringLiteral("积分下限：%1；积分上限：%2；打折率：%3").arg(t.lower).arg(t.upper).arg(t.discount);
    Transaction tx(db);
    qint64 id = t.id;
    if (!original) {
        dm.WriteLog(QStringLiteral("添加新的[积分兑打折率],，") + values);
        // insert returns the new row's key, which is what the function returns.
        id = db.insert(QStringLiteral("INSERT INTO %1 (%2,%3,%4,%5) VALUES (?,?,?,?)")
                           .arg(q(kTable), q(QStringLiteral("类型名称")), q(QStringLiteral("积分区间(下限)")),
                                q(QStringLiteral("积分区间(上限)")), q(QStringLiteral("折扣率"))),
                       {t.name, t.lower, t.upper, t.discount});
    } else {
        dm.WriteLog(QStringLiteral("修改[积分兑打折率]信息,，") + values);
        RowEdit edit(kTable, QStringLiteral("ID"), original->id);
        // The name is compared against the trimmed original, so a change of spaces alone is not
        // treated as a rename.
        if (t.name != original->name.trimmed()) edit.change(QStringLiteral("类型名称"), original->name, t.name);
        edit.change(QStringLiteral("积分区间(下限)"), original->lower, t.lower);
        edit.change(QStringLiteral("积分区间(上限)"), original->upper, t.upper);
        edit.change(QStringLiteral("折扣率"), original->discount, t.discount);
        const RowEdit::Outcome outcome = edit.run(db);
        if (outcome != RowEdit::Outcome::Stored) {
            if (refusal)
                *refusal = outcome == RowEdit::Outcome::Gone ? QStringLiteral("该记录已经被删除，不能保存")
                                                             : QStringLiteral("该记录已被其它工作站修改,请重新读取");
            // Returning before commit means nothing from this edit is kept.
            return 0;
        }
        id = original->id;
        // Members whose type holds the old name are moved to the new name in the same transaction
        // as the level.
        if (edit.changes(QStringLiteral("类型名称")))
            db.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(q(QStringLiteral("会员档案")), q(QStringLiteral("类型"))),
                    {t.name, original->name});
    }
    tx.commit();
    return id;
}

QString MemberTypeDeleteRefusal(const MemberType &t)
{
    return t.name == NoCardType() ? QStringLiteral("无卡会员的类型不能被删除") : QString();
}

void DeleteMemberType(TDM &dm, const MemberType &t)
{
    // A delete of the reserved level is ignored without any message.
    if (!MemberTypeDeleteRefusal(t).isEmpty()) return;
    Transaction tx(dm.db());
    dm.WriteLog(QStringLiteral("删除该[会员类型]，积分区间(下限)：%1；积分区间(上限)：%2；折扣率：%3")
                    .arg(t.lower).arg(t.upper).arg(t.discount));
    dm.db().exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(q(kTable), q(QStringLiteral("ID"))), {t.id});
    tx.commit();
}

} // namespace members
