/*
 * Operator accounts and rights types in "管理员档案" and "操作权限": login, listing, adding, changing and
 * deleting. Login finds the operator by name, checks the password against a hash or a legacy
 * value, upgrades the stored value to a hash, fills the session fields of TDM and opens the rights
 * record ADOQuery1. Each change runs in a Transaction with its log line written inside it before
 * the change. After a save touching the logged-in operator or the open rights type, the rights
 * record is opened again. The rights are every Boolean column of "操作权限", read from the schema at
 * run time.
 */
#include "Operators.h"

#include "db/Database.h"
#include "db/RowEdit.h"
#include "db/PasswordHash.h"
#include "TDM.h"
#include "framework/TextHelpers.h"

#include <QSqlQuery>

namespace Operators {

namespace {
// Quotes column names that come from the schema.
QString q(const QString &name) { return Dialect::quoteIdent(name); }
} // namespace

QString NoSuchOperatorMessage() { return QStringLiteral("找不到该管理员,请您重新输入"); }
QString WrongPasswordMessage() { return QStringLiteral("该管理员密码输入有误,请您重新输入"); }
QString NoRightsMessage()
{
    return QStringLiteral("该用户的操作权限没有设置或是被删除,没法进行操作权限识别,没法实现系统操作!!");
}

QString OwnRowMissingMessage()
{
    return QStringLiteral("找不到您的管理员记录（可能已被删除），密码没有修改");
}

QStringList OperatorNames(Database &db)
{
    QStringList r;
    QSqlQuery query = db.exec(QStringLiteral("SELECT \"姓名\" FROM \"管理员档案\" ORDER BY \"ID\""));
    while (query.next()) r << query.value(0).toString().trimmed();
    return r;
}

bool PasswordMatches(const QVariant &stored, const QString &typed)
{
    // A null stored value is taken as empty, which matches only an empty typed password.
    const QString s = stored.isNull() ? QString() : stored.toString();
    if (zv::IsPasswordHash(s)) return zv::VerifyPassword(typed, s);
    if (s.trimmed().isEmpty()) return typed.isEmpty();
    // Legacy encoded value. A value that does not decode is not an empty
    // password: it matches nothing.
    const QString decoded = zv::CodePassword(s, QString(), false);
    // A legacy value that decodes to nothing fails, whatever was typed.
    if (decoded.isEmpty()) return false;
    return decoded == typed;
}

LoginResult Login(TDM &dm, const QString &nameIn, const QString &password)
{
    Database &db = dm.db();
    const QString name = nameIn.trimmed();
    // The list offers trimmed names, so a stored name with blanks around it
    // must be found by its trimmed form too (exact matches first).
    QSqlQuery row = db.exec(
        QStringLiteral("SELECT \"ID\",\"编号\",\"姓名\",\"密码\",\"权限类型\" FROM \"管理员档案\" "
                       "WHERE \"姓名\"=? OR TRIM(\"姓名\")=? ORDER BY CASE WHEN \"姓名\"=? THEN 0 ELSE 1 END, \"ID\""),
        {name, name, name});
    if (!row.next()) return LoginResult::NoSuchOperator;
    const qint64 id = row.value(0).toLongLong();
    const QString no = row.value(1).toString().trimmed();
    const QString opName = row.value(2).toString().trimmed();
    const QVariant stored = row.value(3);
    const QString rightType = row.value(4).toString().trimmed();
    // The query is released before the later UPDATE and rights reads.
    row.finish();

    if (!PasswordMatches(stored, password)) return LoginResult::WrongPassword;

    // Anything that is not yet a hash is replaced by one now. A failure
    // leaves the old value for the next login.
    if (!zv::IsPasswordHash(stored.toString()))
        db.tryExec(QStringLiteral("UPDATE \"管理员档案\" SET \"密码\"=? WHERE \"ID\"=?"), {zv::HashPassword(password), id});

    // The session fields are set before the rights are opened.
    dm.OperatorId = id;
    dm.OperatorNo = no;
    dm.OperatorName = opName;
    dm.OperatorPassword = password;
    dm.OperatorRightType = rightType;
    dm.ADOQuery1.close();
    // A rights type that cannot be opened gives NoRights.
    if (!dm.ADOQuery1.open(db, rightType)) return LoginResult::NoRights;
    return LoginResult::Success;
}

QList<OperatorRow> ListOperators(Database &db)
{
    QList<OperatorRow> r;
    QSqlQuery query = db.exec(
        QStringLiteral("SELECT \"ID\",\"编号\",\"姓名\",\"权限类型\" FROM \"管理员档案\" ORDER BY \"ID\""));
    while (query.next())
        r << OperatorRow{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toString()};
    return r;
}

QStringList RightTypeNames(Database &db)
{
    QStringList r;
    QSqlQuery query = db.exec(QStringLiteral("SELECT \"类型名称\" FROM \"操作权限\" ORDER BY \"ID\""));
    while (query.next()) r << query.value(0).toString();
    return r;
}

QString NextOperatorNo(TDM &dm)
{
    return dm.Zelvorin1.NextRecordNo(QStringLiteral("管理员档案"), QStringLiteral("0001"), 4, QString(), QString(), {},
                                     QStringLiteral("编号"));
}

bool OperatorNoExists(Database &db, const QString &no)
{
    // Both sides are trimmed, so " 0001" counts as taken by "0001".
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\" WHERE TRIM(\"编号\")=?"), {no.trimmed()}).toLongLong() > 0;
}

bool OperatorNameExists(Database &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\" WHERE TRIM(\"姓名\")=?"), {name.trimmed()}).toLongLong()
           > 0;
}

namespace {
// The own row was saved: the rights record is read again (same type).
void reopenOwnRights(TDM &dm, const QString &savedName)
{
    if (savedName.trimmed() != dm.OperatorName) return;
    dm.ADOQuery1.close();
    dm.ADOQuery1.open(dm.db(), dm.OperatorRightType);
}
} // namespace

// With renumberIfTaken, insertNumbered may store a number other than the one asked for; savedNo
// receives the number actually used.
qint64 AddOperator(TDM &dm, const OperatorRow &row, const QString &password, bool renumberIfTaken, QString *savedNo)
{
    Database &db = dm.db();
    const QString hash = zv::HashPassword(password);
    Transaction tx(db);
    dm.WriteLog(QStringLiteral("添加新的[管理员],管理员姓名：") + row.name.trimmed());
    qint64 id = 0;
    QString no = row.no.trimmed();
    if (renumberIfTaken) {
        no = db.insertNumbered(QStringLiteral("管理员档案"), QStringLiteral("编号"), no,
                               {QStringLiteral("姓名"), QStringLiteral("密码"), QStringLiteral("权限类型")},
                               {row.name.trimmed(), hash, row.rightType.trimmed()}, &id);
    } else {
        id = db.insert(
            QStringLiteral("INSERT INTO \"管理员档案\" (\"编号\",\"姓名\",\"密码\",\"权限类型\") VALUES (?,?,?,?)"),
            {no, row.name.trimmed(), hash, row.rightType.trimmed()});
    }
    tx.commit();
    if (savedNo) *savedNo = no;
    // Runs after the commit, so the rights record is read from the saved row.
    reopenOwnRights(dm, row.name);
    return id;
}

QString ChangedMeanwhileMessage() { return QStringLiteral("该管理员信息已被其它工作站修改,请重新读取"); }
QString GoneMessage() { return QStringLiteral("该管理员已经被删除"); }

// Returns an empty string when stored, else the sentence to show. Without original, the row as now
// stored is the baseline; each changed field is written only if its column still holds the
// baseline value.
QString UpdateOperator(TDM &dm, const OperatorRow &row, const OperatorRow *original)
{
    Database &db = dm.db();
    OperatorRow current;
    if (!original) {
        bool found = false;
        for (const OperatorRow &r : ListOperators(db))
            if (r.id == row.id) { current = r; found = true; }
        if (!found) return GoneMessage();
        original = &current;
    }
    RowEdit edit(QStringLiteral("管理员档案"), QStringLiteral("ID"), row.id);
    const struct { const char *column; const QString *now; const QString *was; } fields[] = {
        {"编号", &row.no, &original->no}, {"姓名", &row.name, &original->name}, {"权限类型", &row.rightType, &original->rightType}};
    for (const auto &f : fields)
        if (f.now->trimmed() != f.was->trimmed()) edit.change(QString::fromUtf8(f.column), *f.was, f.now->trimmed());
    Transaction tx(db);
    dm.WriteLog(QStringLiteral("修改[管理员]信息,管理员姓名：") + row.name.trimmed());
    switch (edit.run(db)) {
    case RowEdit::Outcome::Stored: break;
    // Returning before commit leaves tx uncommitted, so neither the log line nor any change is
    // kept.
    case RowEdit::Outcome::ChangedMeanwhile: return ChangedMeanwhileMessage();
    case RowEdit::Outcome::Gone: return GoneMessage();
    }
    tx.commit();
    reopenOwnRights(dm, row.name);
    return {};
}

void DeleteOperator(TDM &dm, const OperatorRow &row)
{
    Database &db = dm.db();
    Transaction tx(db);
    dm.WriteLog(QStringLiteral("删除该[管理员]，类型名称：") + row.no.trimmed());
    db.exec(QStringLiteral("DELETE FROM \"管理员档案\" WHERE \"ID\"=?"), {row.id});
    tx.commit();
}

// Keyed on the login's ID: a false return means no row was updated, as when the row was deleted.
bool ChangeOwnPassword(TDM &dm, const QString &newPassword)
{
    // Keyed on the row of the login: the operator may have changed his own
    // number or name since.
    QSqlQuery q = dm.db().exec(QStringLiteral("UPDATE \"管理员档案\" SET \"密码\"=? WHERE \"ID\"=?"),
                               {zv::HashPassword(newPassword), dm.OperatorId});
    if (q.numRowsAffected() != 1) return false;
    dm.OperatorPassword = newPassword;
    return true;
}

// The rights are exactly the Boolean columns of "操作权限".
QStringList RightColumnsOf(Database &db)
{
    QStringList r;
    for (const ColumnInfo &c : db.columns(QStringLiteral("操作权限")))
        if (c.type == ColType::Boolean) r << c.name;
    return r;
}

// The table of special names is tried first; then "X_读写" becomes "X[读写]" and "X_浏览" becomes
// "X[浏览]"; any other name stands as it is.
QString RightCaption(const QString &column)
{
    static const QHash<QString, QString> special = {
        {QStringLiteral("会员换卡管理_读写"), QStringLiteral("会员换卡[读写]")},
        {QStringLiteral("会员换卡管理_浏览"), QStringLiteral("会员换卡[浏览]")},
        {QStringLiteral("会员事件提醒_读写"), QStringLiteral("会员事件提醒管理[读写]")},
        {QStringLiteral("会员事件提醒_浏览"), QStringLiteral("会员事件提醒管理[浏览]")},
        {QStringLiteral("允许销售时指定单价"), QStringLiteral("允许销售时指定\"单价\"")},
        {QStringLiteral("允许销售时指定赠送"), QStringLiteral("允许销售时指定\"赠送\"")},
        {QStringLiteral("允许销售时指定折率"), QStringLiteral("允许销售时指定\"折率\"")},
        {QStringLiteral("排行榜信息查询"), QStringLiteral("统计排行信息查询")},
        {QStringLiteral("分店信息设置"), QStringLiteral("连锁/加盟店设置")},
        {QStringLiteral("会员单位类型设置"), QStringLiteral("单位类型设置")},
        {QStringLiteral("会员部门类型设置"), QStringLiteral("部门类型设置")},
    };
    const auto it = special.constFind(column);
    if (it != special.constEnd()) return *it;
    const QString rw = QStringLiteral("_读写"), br = QStringLiteral("_浏览");
    if (column.endsWith(rw)) return column.left(column.size() - rw.size()) + QStringLiteral("[读写]");
    if (column.endsWith(br)) return column.left(column.size() - br.size()) + QStringLiteral("[浏览]");
    return column;
}

QList<RightsTypeRow> ListRightsTypes(Database &db)
{
    const QStringList cols = RightColumnsOf(db);
    QStringList select{QStringLiteral("\"ID\""), QStringLiteral("\"类型名称\"")};
    for (const QString &c : cols) select << q(c);
    QList<RightsTypeRow> r;
    QSqlQuery query = db.exec(
        QStringLiteral("SELECT %1 FROM \"操作权限\" ORDER BY \"ID\"").arg(select.join(QLatin1Char(','))));
    while (query.next()) {
        RightsTypeRow row;
        row.id = query.value(0).toLongLong();
        row.name = query.value(1).toString();
        // The rights start at column 2, after ID and type name, in the order of cols.
        for (int i = 0; i < cols.size(); ++i) row.rights.insert(cols[i], Database::toBool(query.value(i + 2)));
        r << row;
    }
    return r;
}

bool RightsTypeExists(Database &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作权限\" WHERE TRIM(\"类型名称\")=?"), {name.trimmed()}).toLongLong()
           > 0;
}

namespace {
void reopenIfOpenType(TDM &dm, const QString &savedName)
{
    // Only when a type is open and the saved name is that type.
    if (!dm.ADOQuery1.isOpen() || savedName.trimmed() != dm.ADOQuery1.typeName()) return;
    const QString type = dm.ADOQuery1.typeName();
    dm.ADOQuery1.close();
    dm.ADOQuery1.open(dm.db(), type);
}
} // namespace

qint64 AddRightsType(TDM &dm, const RightsTypeRow &row)
{
    Database &db = dm.db();
    const QStringList cols = RightColumnsOf(db);
    QStringList names{QStringLiteral("\"类型名称\"")};
    QStringList marks{QStringLiteral("?")};
    QVariantList values{row.name.trimmed()};
    for (const QString &c : cols) {
        names << q(c);
        marks << QStringLiteral("?");
        // A right missing from row.rights is stored as false.
        values << row.rights.value(c, false);
    }
    Transaction tx(db);
    dm.WriteLog(QStringLiteral("添加新的[操作权限],类型名称：") + row.name.trimmed());
    const qint64 id = db.insert(QStringLiteral("INSERT INTO \"操作权限\" (%1) VALUES (%2)")
                                    .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                values);
    tx.commit();
    reopenIfOpenType(dm, row.name);
    return id;
}

void UpdateRightsType(TDM &dm, const RightsTypeRow &row)
{
    Database &db = dm.db();
    const QStringList cols = RightColumnsOf(db);
    QStringList sets{QStringLiteral("\"类型名称\"=?")};
    QVariantList values{row.name.trimmed()};
    for (const QString &c : cols) {
        sets << q(c) + QStringLiteral("=?");
        values << row.rights.value(c, false);
    }
    // The key goes last to fill the WHERE placeholder after every SET.
    values << row.id;
    Transaction tx(db);
    dm.WriteLog(QStringLiteral("修改[操作权限]信息,类型名称：") + row.name.trimmed());
    db.exec(QStringLiteral("UPDATE \"操作权限\" SET %1 WHERE \"ID\"=?").arg(sets.join(QLatin1Char(','))), values);
    tx.commit();
    reopenIfOpenType(dm, row.name);
}

void DeleteRightsType(TDM &dm, const RightsTypeRow &row)
{
    Database &db = dm.db();
    Transaction tx(db);
    dm.WriteLog(QStringLiteral("删除[操作权限]，类型名称：") + row.name.trimmed());
    db.exec(QStringLiteral("DELETE FROM \"操作权限\" WHERE \"ID\"=?"), {row.id});
    tx.commit();
}

} // namespace Operators
