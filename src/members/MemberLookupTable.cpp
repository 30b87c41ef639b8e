/*
 * Lists, checks, stores and deletes the entries of a small name table whose table and referring
 * column come from a LookupKind; UnitKind, DepartmentKind and DocumentKind each build their kind
 * once. Every such table has an ID key and a 类型名称 name column. save() writes the log line and the
 * row in one Transaction: a new entry is inserted, and an edited one changes through RowEdit only
 * while it still holds the name read. A changed name is then carried into each table that holds
 * the kind's column.
 */
#include "members/MemberLookupTable.h"

#include "core/TDM.h"
#include "db/Database.h"
#include "db/FieldLimits.h"
#include "db/RowEdit.h"

namespace members {
namespace {
// Identifiers are spliced into the SQL text, so they go through the dialect's quoting; values
// travel as ? parameters.
QString q(const QString &n) { return Dialect::quoteIdent(n); }
const QString kName = QStringLiteral("类型名称");
} // namespace

const LookupKind &UnitKind()
{
    // Fields follow LookupKind's order: table, referring column, log word, empty message,
    // duplicate message.
    static const LookupKind k{QStringLiteral("会员单位类型"), QStringLiteral("所在单位"), QStringLiteral("单位类型"),
                              QStringLiteral("单位类型名称不能为空，请你重新输入"),
                              QStringLiteral("该单位类型名称已经存在，请你重新输入")};
    return k;
}

const LookupKind &DepartmentKind()
{
    static const LookupKind k{QStringLiteral("会员部门类型"), QStringLiteral("所在部门"), QStringLiteral("部门类型"),
                              QStringLiteral("部门类型名称不能为空，请你重新输入"),
                              QStringLiteral("该部门类型名称已经存在，请你重新输入")};
    return k;
}

const LookupKind &DocumentKind()
{
    static const LookupKind k{QStringLiteral("证件类型"), QStringLiteral("有效证件"), QStringLiteral("证件类型"),
                              QStringLiteral("证件类型名称不能为空，请你重新输入"),
                              QStringLiteral("该证件类型名称已经存在，请你重新输入")};
    return k;
}

QVector<LookupEntry> MemberLookupTable::list(Database &db) const
{
    // Entries come back in key order.
    const RowSet rs = db.fetch(
        QStringLiteral("SELECT %1,%2 FROM %3 ORDER BY %1").arg(q(QStringLiteral("ID")), q(kName), q(m_kind.table)));
    QVector<LookupEntry> r;
    for (const auto &row : rs.rows) r.push_back({row[0].toLongLong(), row[1].toString()});
    return r;
}

QStringList MemberLookupTable::names(Database &db) const
{
    QStringList r;
    for (const auto &e : list(db)) r << e.name;
    return r;
}

QString MemberLookupTable::check(Database &db, const QString &name, bool adding) const
{
    // The tests use the trimmed name, which is the text save() stores; only a new entry is tested
    // for a name already taken.
    if (name.trimmed().isEmpty()) return m_kind.emptyMessage;
    if (const QString m = fieldlimits::CheckText(m_kind.table, kName, name.trimmed()); !m.isEmpty()) return m;
    if (adding
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(q(m_kind.table), q(kName)), {name.trimmed()})
                   .toLongLong()
               > 0)
        return m_kind.duplicateMessage;
    return {};
}

qint64 MemberLookupTable::save(TDM &dm, const LookupEntry &entry, const LookupEntry *original, QString *refusal) const
{
    Database &db = dm.db();
    const QString name = entry.name.trimmed();
    Transaction tx(db);
    qint64 id = 0;
    if (!original) {
        dm.WriteLog(QStringLiteral("添加新的[") + m_kind.classification + QStringLiteral("],类型名称：") + name);
        id = db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(q(m_kind.table), q(kName)), {name});
    } else {
        dm.WriteLog(QStringLiteral("修改[") + m_kind.classification + QStringLiteral("]信息,类型名称：") + name);
        RowEdit edit(m_kind.table, QStringLiteral("ID"), original->id);
        // A name that differs only in surrounding blanks makes no change to the row; the old name
        // is the condition the row must still hold.
        if (name != original->name.trimmed()) edit.change(kName, original->name, name);
        const RowEdit::Outcome outcome = edit.run(db);
        if (outcome != RowEdit::Outcome::Stored) {
            if (refusal)
                *refusal = outcome == RowEdit::Outcome::Gone ? QStringLiteral("该记录已经被删除，不能保存")
                                                             : QStringLiteral("该记录已被其它工作站修改,请重新读取");
            // Returns 0 before commit.
            return 0;
        }
        id = original->id;
        // This comparison is untrimmed, unlike the row change. An entry read as "A " and saved as
        // "A" leaves its own row as it is, but still rewrites "A " to "A" in the referring tables.
        if (name != original->name) {
            // Every table that holds the name follows it; a table that
            // refuses the change undoes the whole rename.
            for (const QString &t : dm.Zelvorin1.TablesWithColumn(m_kind.column).split(QLatin1Char(','), Qt::SkipEmptyParts))
                db.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(q(t), q(m_kind.column)), {name, original->name});
        }
    }
    tx.commit();
    return id;
}

void MemberLookupTable::remove(TDM &dm, const LookupEntry &entry) const
{
    Transaction tx(dm.db());
    dm.WriteLog(QStringLiteral("删除[") + m_kind.classification + QStringLiteral("]，类型名称：") + entry.name);
    // Deletes by key only; rows in other tables that hold the name keep it.
    dm.db().exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(q(m_kind.table), q(QStringLiteral("ID"))), {entry.id});
    tx.commit();
}

} // namespace members
