/*
 * Stores and deletes rows of four lookup tables, each described by one CategoryInfo built once in
 * Info(). Save checks the trimmed name before any write: empty, then every column against its
 * field limit, then uniqueness. It then inserts, or writes an edited row through RowEdit, and
 * carries a rename into every table that has the referring column. Goods types keep their
 * "销售分类打折信息" rows in step. Writes and log lines run inside one Transaction, and commit is reached
 * only on the success path.
 */
#include "GoodsCategories.h"

#include "core/TDM.h"
#include "db/Database.h"
#include "db/FieldLimits.h"
#include "db/RowEdit.h"
#include "db/ZvError.h"

#include <QSqlQuery>

namespace GoodsCategories {

namespace {

QString q(const QString &name) { return Dialect::quoteIdent(name); }

const QString kDiscount = QStringLiteral("销售分类打折信息");

CategoryInfo make(const char *table, const char *name, QStringList columns, const char *referring, const char *empty,
                  const char *dup, const char *add, const char *edit, const char *del)
{
    return {QString::fromUtf8(table), QString::fromUtf8(name), std::move(columns), QString::fromUtf8(referring),
            QString::fromUtf8(empty), QString::fromUtf8(dup), QString::fromUtf8(add), QString::fromUtf8(edit),
            QString::fromUtf8(del)};
}

// Renames value `from` to `to` in every table's column `column`.
void renameEverywhere(Database &db, const QString &column, const QString &from, const QString &to)
{
    // A table is updated only if its column list contains `column`, so tables without it never get
    // an UPDATE naming a missing column.
    for (const QString &table : db.tables()) {
        bool has = false;
        for (const ColumnInfo &c : db.columns(table))
            if (c.name == column) has = true;
        if (!has) continue;
        db.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(q(table), q(column)), {to, from});
    }
}

void ensureDiscountRow(Database &db, const QString &name)
{
    // A null count is treated like zero. The insert gives the type the default rate 100, so after
    // an edit the type always has a discount row.
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"类型名称\"=?").arg(q(kDiscount)), {name});
    if (n.isNull() || n.toLongLong() == 0)
        db.exec(QStringLiteral("INSERT INTO %1 (\"类型名称\",\"打折率\") VALUES (?,?)").arg(q(kDiscount)), {name, 100});
}

} // namespace

const CategoryInfo &Info(GoodsCategory c)
{
    // Function-local statics are built on the first call only, so the returned references stay
    // valid for the whole run.
    static const CategoryInfo goodsType = make(
        "商品类型", "类型名称", {QStringLiteral("类型名称")}, "商品类型", "商品类型不能为空，请你重新输入",
        "该商品类型名称已经存在，请你重新输入", "添加新的[商品类型],类型名称：", "修改[商品类型]信息,类型名称：",
        "删除[商品类型]，类型名称：");
    static const CategoryInfo origin = make(
        "产地类型", "类型名称", {QStringLiteral("类型名称")}, "产地", "产地类型名称不能为空，请你重新输入",
        "该产地类型名称已经存在，请你重新输入", "添加新的[产地类型],类型名称：", "修改[产地类型]信息,类型名称：",
        "删除[产地类型]，类型名称：");
    static const CategoryInfo position = make(
        "货位类型", "类型名称", {QStringLiteral("类型名称")}, "货位", "货位名称不能为空，请你重新输入",
        "该货位名称已经存在，请你重新输入", "添加新的[货位类型],类型名称：", "修改[货位类型]信息,类型名称：",
        "删除[货位类型]，类型名称：");
    static const CategoryInfo supplier = make(
        "供应商档案", "名称",
        {QStringLiteral("名称"), QStringLiteral("地址"), QStringLiteral("联系人"), QStringLiteral("联系电话"),
         QStringLiteral("联系传真"), QStringLiteral("联系手机"), QStringLiteral("备注"), QStringLiteral("联系邮箱")},
        "供应商", "供应商名称不能为空，请你重新输入", "该供应商名称已经存在，请你重新输入", "添加新的[供货商信息],名称：",
        "修改[供货商信息],名称：", "删除[供货商信息]，名称：");
    switch (c) {
    case GoodsCategory::GoodsType: return goodsType;
    case GoodsCategory::Origin: return origin;
    case GoodsCategory::Position: return position;
    // Supplier breaks out to the final return, which also covers any value outside the four
    // enumerators.
    case GoodsCategory::Supplier: break;
    }
    return supplier;
}

QList<CategoryRow> List(Database &db, GoodsCategory c)
{
    const CategoryInfo &info = Info(c);
    // "ID" comes first, so value(0) is the key and info.columns[i] is read from value(i + 1).
    QStringList cols{QStringLiteral("\"ID\"")};
    for (const QString &col : info.columns) cols << q(col);
    QSqlQuery query = db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"ID\"").arg(cols.join(QLatin1Char(',')), q(info.table)));
    QList<CategoryRow> rows;
    while (query.next()) {
        CategoryRow r;
        r.id = query.value(0).toLongLong();
        for (int i = 0; i < info.columns.size(); ++i) r.values.insert(info.columns[i], query.value(i + 1).toString());
        rows << r;
    }
    return rows;
}

QStringList Names(Database &db, GoodsCategory c)
{
    const CategoryInfo &info = Info(c);
    QSqlQuery query = db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"ID\"").arg(q(info.nameColumn), q(info.table)));
    QStringList r;
    while (query.next()) r << query.value(0).toString().trimmed();
    return r;
}

bool NameExists(Database &db, GoodsCategory c, const QString &name, qint64 exceptId)
{
    const CategoryInfo &info = Info(c);
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(q(info.table), q(info.nameColumn));
    QVariantList params{name.trimmed()};
    // An exceptId of 0 excludes nothing, so a new row (id 0) is checked against every row.
    if (exceptId) {
        sql += QStringLiteral(" AND \"ID\"<>?");
        params << exceptId;
    }
    return db.scalar(sql, params).toLongLong() > 0;
}

QString ChangedMeanwhileMessage() { return QStringLiteral("该记录已被其它工作站修改,请重新读取"); }
QString GoneMessage() { return QStringLiteral("该记录已经被删除，不能保存"); }

QString Save(TDM &dm, GoodsCategory c, CategoryRow &row, const CategoryRow *original)
{
    const CategoryInfo &info = Info(c);
    Database &db = dm.db();
    const QString name = row.values.value(info.nameColumn).trimmed();
    if (name.isEmpty()) return info.emptyMessage;
    for (const QString &col : info.columns) {
        // The name column is checked in its trimmed form, which is the form that gets stored.
        const QString m = fieldlimits::CheckText(info.table, col, col == info.nameColumn ? name : row.values.value(col));
        if (!m.isEmpty()) return m;
    }
    // A name taken by another row is refused for an edited row too: the
    // names are unique and the rename would otherwise fail in the database.
    if (NameExists(db, c, name, row.id)) return info.duplicateMessage;

    Transaction tx(db);
    const bool adding = row.id == 0;
    if (adding) {
        QVariantList values;
        QStringList cols;
        for (const QString &col : info.columns) {
            cols << q(col);
            values << (col == info.nameColumn ? name : row.values.value(col));
        }
        // For goods types, the discount row with rate 100 is inserted in the same transaction as
        // the type row.
        if (c == GoodsCategory::GoodsType)
            db.exec(QStringLiteral("INSERT INTO %1 (\"类型名称\",\"打折率\") VALUES (?,?)").arg(q(kDiscount)), {name, 100});
        dm.WriteLog(info.addLog + name);
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        row.id = db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(q(info.table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                           values);
    } else {
        CategoryRow current;
        // Without `original`, the row as read now serves as the original, so only changes made
        // after this read count as conflicts. A missing key returns GoneMessage before anything is
        // written.
        if (!original) {
            bool found = false;
            for (const CategoryRow &r : List(db, c))
                if (r.id == row.id) { current = r; found = true; }
            if (!found) return GoneMessage();
            original = &current;
        }
        const QString oldName = original->values.value(info.nameColumn).trimmed();
        RowEdit edit(info.table, QStringLiteral("ID"), row.id);
        for (const QString &col : info.columns) {
            const QString was = original->values.value(col);
            if (col == info.nameColumn) {
                // The name is compared trimmed, so a name that differs only by surrounding blanks
                // is not written.
                if (was.trimmed() != name) edit.change(col, was, name);
            } else {
                edit.change(col, was, row.values.value(col));
            }
        }
        dm.WriteLog(info.editLog + name);
        // The returns for a changed or deleted row leave before tx.commit(), so the cascades below
        // run only after RowEdit stored the row.
        switch (edit.run(db)) {
        case RowEdit::Outcome::Stored: break;
        case RowEdit::Outcome::ChangedMeanwhile: return ChangedMeanwhileMessage();
        case RowEdit::Outcome::Gone: return GoneMessage();
        }
        if (c == GoodsCategory::GoodsType) {
            // The discount row follows the rename first. ensureDiscountRow then creates one if the
            // type had none.
            if (oldName != name)
                db.exec(QStringLiteral("UPDATE %1 SET \"类型名称\"=? WHERE \"类型名称\"=?").arg(q(kDiscount)), {name, oldName});
            ensureDiscountRow(db, name);
        }
        if (oldName != name) {
            // A goods type is referred to as "类型" in "商品档案" but as "商品类型" elsewhere, so it needs
            // this extra update. Example: renaming "饮料" to "饮品" rewrites 商品档案.类型 here, then every
            // "商品类型" column below.
            if (c == GoodsCategory::GoodsType)
                db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"类型\"=? WHERE \"类型\"=?"), {name, oldName});
            renameEverywhere(db, info.referringColumn, oldName, name);
        }
    }
    tx.commit();
    return QString();
}

void Delete(TDM &dm, GoodsCategory c, const CategoryRow &row)
{
    const CategoryInfo &info = Info(c);
    Database &db = dm.db();
    // The trimmed name selects the discount rows, the same form Save stored them under.
    const QString name = row.values.value(info.nameColumn).trimmed();
    Transaction tx(db);
    if (c == GoodsCategory::GoodsType)
        db.exec(QStringLiteral("DELETE FROM %1 WHERE \"类型名称\"=?").arg(q(kDiscount)), {name});
    dm.WriteLog(info.deleteLog + name);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE \"ID\"=?").arg(q(info.table)), {row.id});
    tx.commit();
}

} // namespace GoodsCategories
