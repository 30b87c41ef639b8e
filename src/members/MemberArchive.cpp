/*
 * Reads and writes the member archive table kTable and the lookups around it. Loading goes through
 * loadWhere and recordFrom with RecordColumns; an insert pairs the same list with recordValues.
 * checkMember validates required fields, column lengths, uniqueness and introducer loops.
 * SaveMember then either inserts or runs a conditional RowEdit, inside one Transaction. An update
 * that changes number, card or name cascades those copies into every table carrying the member or
 * introducer key. Passwords are stored hashed; a plain stored value is rehashed on its first
 * successful check.
 */
#include "members/MemberArchive.h"

#include "core/TDM.h"
#include "db/Database.h"
#include "db/FieldLimits.h"
#include "db/PasswordHash.h"
#include "db/RowEdit.h"
#include "db/ZvError.h"

#include <QSet>

namespace members {
namespace {

const QString kTable = QStringLiteral("会员档案");

// Every table and column name goes through the dialect's identifier quoting, including the
// non-ASCII ones.
QString q(const QString &name) { return Dialect::quoteIdent(name); }

// The columns the dialog reads and writes, in one order for load and store.
const QStringList &RecordColumns()
{
    // Built once on first use. It must stay aligned, index for index, with recordValues, because
    // an INSERT pairs the two lists by position.
    static const QStringList cols = [] {
        QStringList r;
        for (const char *c : {"编号", "卡号", "姓名", "店号", "性别", "出生日期", "类型", "状态", "所在单位", "所在部门", "有效证件",
                              "证件号码", "联系电话", "联系手机", "联系邮箱", "其它联系方式", "住址", "备注", "登记日期", "操作员",
                              "办卡押金", "卡内金额", "购买总额", "充值总额", "卡内次数", "积分", "积分余数", "购买数量",
                              "充值次数", "是否根据积分自动升级", "是否有期限限制", "到期日期", "介绍人编号", "介绍人卡号",
                              "介绍人姓名", "照片"})
            r << QString::fromUtf8(c);
        return r;
    }();
    return cols;
}

QString joinedColumns(const QStringList &cols)
{
    QStringList r;
    for (const QString &c : cols) r << q(c);
    return r.join(QLatin1Char(','));
}

// An invalid date becomes a null QDateTime variant, so the column receives NULL rather than a text
// value.
QVariant dateValue(const QDate &d) { return d.isValid() ? Database::sqlDate(d) : QVariant(QMetaType(QMetaType::QDateTime)); }
QVariant textValue(const QString &s) { return s; }

QVariantList recordValues(const MemberRecord &m)
{
    return {textValue(m.编号), textValue(m.卡号), textValue(m.姓名), textValue(m.店号), textValue(m.性别), dateValue(m.出生日期),
            textValue(m.类型), textValue(m.状态), textValue(m.所在单位), textValue(m.所在部门), textValue(m.有效证件),
            textValue(m.证件号码), textValue(m.联系电话), textValue(m.联系手机), textValue(m.联系邮箱), textValue(m.其它联系方式),
            textValue(m.住址), textValue(m.备注), dateValue(m.登记日期), textValue(m.操作员), m.办卡押金.toSql(),
            m.卡内金额.toSql(), m.购买总额.toSql(), m.充值总额.toSql(), m.卡内次数, m.积分, m.积分余数, m.购买数量, m.充值次数,
            m.是否根据积分自动升级, m.是否有期限限制, dateValue(m.到期日期), textValue(m.介绍人编号), textValue(m.介绍人卡号),
            textValue(m.介绍人姓名), textValue(m.照片)};
}

// Reads one fetched row back by column name, so column order in the SELECT does not matter here.
// Counts and points are read as double, and the recharge count is truncated to int.
MemberRecord recordFrom(const RowSet &rs, int row)
{
    auto s = [&](const char *c) { return rs.value(row, QString::fromUtf8(c)).toString(); };
    auto d = [&](const char *c) { return Database::toDateTime(rs.value(row, QString::fromUtf8(c))).date(); };
    auto m = [&](const char *c) { return Money::fromVariant(rs.value(row, QString::fromUtf8(c))); };
    auto r = [&](const char *c) { return rs.value(row, QString::fromUtf8(c)).toDouble(); };
    auto b = [&](const char *c) { return Database::toBool(rs.value(row, QString::fromUtf8(c))); };
    MemberRecord x;
    x.id = rs.value(row, QStringLiteral("ID")).toLongLong();
    x.编号 = s("编号"); x.卡号 = s("卡号"); x.姓名 = s("姓名"); x.店号 = s("店号"); x.性别 = s("性别");
    x.出生日期 = d("出生日期"); x.类型 = s("类型"); x.状态 = s("状态"); x.所在单位 = s("所在单位"); x.所在部门 = s("所在部门");
    x.有效证件 = s("有效证件"); x.证件号码 = s("证件号码"); x.联系电话 = s("联系电话"); x.联系手机 = s("联系手机");
    x.联系邮箱 = s("联系邮箱"); x.其它联系方式 = s("其它联系方式"); x.住址 = s("住址"); x.备注 = s("备注");
    x.登记日期 = d("登记日期"); x.操作员 = s("操作员"); x.办卡押金 = m("办卡押金"); x.卡内金额 = m("卡内金额");
    x.购买总额 = m("购买总额"); x.充值总额 = m("充值总额"); x.卡内次数 = r("卡内次数"); x.积分 = r("积分");
    x.积分余数 = r("积分余数"); x.购买数量 = r("购买数量"); x.充值次数 = int(r("充值次数"));
    x.是否根据积分自动升级 = b("是否根据积分自动升级"); x.是否有期限限制 = b("是否有期限限制"); x.到期日期 = d("到期日期");
    x.介绍人编号 = s("介绍人编号"); x.介绍人卡号 = s("介绍人卡号"); x.介绍人姓名 = s("介绍人姓名"); x.照片 = s("照片");
    return x;
}

std::optional<MemberRecord> loadWhere(Database &db, const QString &where, const QVariantList &params)
{
    // Fetches at most one row. The caller gets nullopt when no row matches.
    const RowSet rs = db.fetch(QStringLiteral("SELECT %1,%2 FROM %3 WHERE %4")
                                   .arg(q(QStringLiteral("ID")), joinedColumns(RecordColumns()), q(kTable), where),
                               params, 1);
    if (rs.rows.isEmpty()) return std::nullopt;
    return recordFrom(rs, 0);
}

bool exists(Database &db, const QString &column, const QString &value, qint64 exceptId)
{
    // Counts the rows holding value in column. A positive exceptId leaves that row out, so an
    // update does not collide with itself.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(q(kTable), q(column));
    QVariantList params{value};
    if (exceptId > 0) {
        sql += QStringLiteral(" AND %1<>?").arg(q(QStringLiteral("ID")));
        params << exceptId;
    }
    return db.scalar(sql, params).toLongLong() > 0;
}

// Runs one cascade statement on every table that has `keyColumn`.
void cascade(TDM &dm, const QString &keyColumn, const QString &cardColumn, const QString &nameColumn,
             const MemberRecord &m, const MemberRecord &old)
{
    Database &db = dm.db();
    // The table list arrives as a comma-separated string; empty parts are skipped.
    const QStringList tables = dm.Zelvorin1.TablesWithColumn(keyColumn).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &t : tables) {
        QStringList sets{QStringLiteral("%1=?").arg(q(keyColumn))};
        QVariantList params{m.编号};
        // Card and name are rewritten only in tables that have those columns; the key column
        // always is.
        if (db.columnExists(t, cardColumn)) { sets << QStringLiteral("%1=?").arg(q(cardColumn)); params << m.卡号; }
        if (db.columnExists(t, nameColumn)) { sets << QStringLiteral("%1=?").arg(q(nameColumn)); params << m.姓名; }
        QString where = QStringLiteral("%1=?").arg(q(keyColumn));
        params << old.编号;
        // Where the table has a name column, only rows that also carry the old name change.
        // COALESCE lets an empty old name match rows whose name is NULL.
        if (db.columnExists(t, nameColumn)) {
            where += QStringLiteral(" AND COALESCE(%1,'')=?").arg(q(nameColumn));
            params << old.姓名;
        }
        // A failing table fails the whole save: nothing of it stays.
        db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(q(t), sets.join(QLatin1Char(',')), where), params);
    }
}

// Escapes the LIKE wildcards and the escape character itself, then wraps the text in %.
// Backslashes go first, so the escapes added after them are not doubled. For example "a_b%"
// becomes "%a\_b\%%".
QString likePattern(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    s.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + s + QLatin1Char('%');
}

} // namespace

CheckResult checkMember(Database &db, const MemberRecord &m, const MemberRecord *original, bool numberMayMove);

const QStringList &ListColumns()
{
    static const QStringList cols = [] {
        QStringList r;
        for (const char *c : {"编号", "卡号", "姓名", "店号", "性别", "出生日期", "类型", "所在单位", "所在部门", "有效证件",
                              "证件号码", "联系电话", "联系手机", "联系邮箱", "其它联系方式", "住址", "登记日期", "操作员",
                              "办卡押金", "卡内金额", "卡内次数", "是否根据积分自动升级", "是否有期限限制", "到期日期",
                              "介绍人编号", "介绍人卡号", "介绍人姓名", "积分", "备注", "状态", "购买数量", "购买总额",
                              "充值次数", "充值总额"})
            r << QString::fromUtf8(c);
        return r;
    }();
    return cols;
}

QStringList QueryExcludedColumns() { return {QStringLiteral("密码"), QStringLiteral("IMAGE")}; }

QString NextMemberNo(TDM &dm, bool withPrefix)
{
    // Asks Zelvorin1 for the next 编号 of the member table. The trimmed shop number is passed only
    // when withPrefix is set.
    return dm.Zelvorin1.NextRecordNo(kTable, QStringLiteral("00001"), 5, withPrefix ? dm.ShopNo.trimmed() : QString(),
                                     QString(), {}, QStringLiteral("编号"));
}

MemberRecord NewMember(TDM &dm)
{
    MemberRecord m;
    try {
        // If this throws, 编号 stays empty, and checkMember then rejects the save on the number
        // field.
        m.编号 = NextMemberNo(dm, true);
    } catch (const ZvError &) {
        // The dialog then asks for a number at the save.
    }
    // A new member is dated today, marked active, assigned to the own shop, and set to upgrade by
    // points with no expiry limit.
    m.登记日期 = QDate::currentDate();
    m.操作员 = dm.OperatorName;
    m.状态 = StatusActive();
    m.店号 = dm.ShopNo;
    m.是否根据积分自动升级 = true;
    m.是否有期限限制 = false;
    return m;
}

std::optional<MemberRecord> LoadMember(Database &db, qint64 id)
{
    return loadWhere(db, QStringLiteral("%1=?").arg(q(QStringLiteral("ID"))), {id});
}

std::optional<MemberRecord> FindMemberByNo(Database &db, const QString &number)
{
    return loadWhere(db, QStringLiteral("%1=?").arg(q(QStringLiteral("编号"))), {number});
}

QByteArray LoadPhotoBytes(Database &db, qint64 id)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(q(QStringLiteral("IMAGE")), q(kTable), q(QStringLiteral("ID"))),
                     {id})
        .toByteArray();
}

QString DerivedStatus(const QString &status, bool limited, const QDate &expiry, const QDate &today)
{
    // A status other than active or expired passes through unchanged. Between those two, the
    // expiry decides: the expiry day itself is still active, the day after is expired, and no
    // limit or no date means active.
    if (status != StatusActive() && status != StatusExpired()) return status;
    if (!limited || !expiry.isValid()) return StatusActive();
    return today > expiry ? StatusExpired() : StatusActive();
}

bool IntroducerLoops(Database &db, const QString &memberNo, const QString &oldNo, const QString &introducerNo)
{
    // Walks the introducer chain upward through the table by 编号 and returns true if it reaches
    // this member under its new or old number. Example: A was introduced by B and B by C; giving C
    // the introducer A walks A, B, C and finds C.
    const QString self = memberNo.trimmed();
    const QString before = oldNo.trimmed();
    QString current = introducerNo.trimmed();
    QSet<QString> seen;
    while (!current.isEmpty()) {
        if (current == self || (!before.isEmpty() && current == before)) return true;
        if (seen.contains(current)) return false;   // a loop among others, not through this member
        seen.insert(current);
        const QVariant next = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                            .arg(q(QStringLiteral("介绍人编号")), q(kTable), q(QStringLiteral("编号"))),
                                        {current});
        // An empty introducer number ends the walk.
        current = next.toString().trimmed();
    }
    return false;
}

CheckResult CheckMember(Database &db, const MemberRecord &m, const MemberRecord *original)
{
    return checkMember(db, m, original, false);
}

CheckResult checkMember(Database &db, const MemberRecord &m, const MemberRecord *original, bool numberMayMove)
{
    // The checks run in a fixed order and the first failure wins, naming the field for the dialog
    // to focus.
    if (m.编号.trimmed().isEmpty())
        return {QStringLiteral("会员编号不能为空，系统将自己为你重新分配一个，你也可以自己修改"), MemberField::Number};
    if (m.类型.trimmed().isEmpty()) return {QStringLiteral("会员类型不能为空，请您重新输入"), MemberField::Type};
    if (m.是否有期限限制 && !m.到期日期.isValid())
        return {QStringLiteral("会员卡到期日期不能为空，请您重新输入"), MemberField::Expiry};
    // Every text must fit its column, on both engines alike.
    const struct { const char *column; const QString *text; MemberField field; } texts[] = {
        {"编号", &m.编号, MemberField::Number}, {"卡号", &m.卡号, MemberField::CardNo}, {"姓名", &m.姓名, MemberField::None},
        {"店号", &m.店号, MemberField::None}, {"性别", &m.性别, MemberField::None}, {"类型", &m.类型, MemberField::Type},
        {"状态", &m.状态, MemberField::None}, {"所在单位", &m.所在单位, MemberField::None},
        {"所在部门", &m.所在部门, MemberField::None}, {"有效证件", &m.有效证件, MemberField::None},
        {"证件号码", &m.证件号码, MemberField::None}, {"联系电话", &m.联系电话, MemberField::None},
        {"联系手机", &m.联系手机, MemberField::None}, {"联系邮箱", &m.联系邮箱, MemberField::None},
        {"其它联系方式", &m.其它联系方式, MemberField::None}, {"住址", &m.住址, MemberField::None},
        {"备注", &m.备注, MemberField::None}, {"介绍人编号", &m.介绍人编号, MemberField::Introducer},
        {"介绍人卡号", &m.介绍人卡号, MemberField::Introducer}, {"介绍人姓名", &m.介绍人姓名, MemberField::Introducer},
        {"照片", &m.照片, MemberField::None}};
    // fieldlimits::CheckText gives a non-empty message when a text does not fit its column; the
    // result also carries that column's name.
    for (const auto &t : texts) {
        const QString column = QString::fromUtf8(t.column);
        const QString message = fieldlimits::CheckText(kTable, column, *t.text);
        if (!message.isEmpty()) return {message, t.field, column};
    }
    // An update leaves its own id out of the uniqueness counts; an add leaves nothing out.
    const qint64 except = original ? m.id : 0;
    if (!numberMayMove && exists(db, QStringLiteral("编号"), m.编号, except))
        return {QStringLiteral("该会员编号已经存在，请输入新的编号"), MemberField::Number};
    // An empty card number may be shared by many members; only a non-empty card must be unique.
    if (!m.卡号.isEmpty() && exists(db, QStringLiteral("卡号"), m.卡号, except))
        return {QStringLiteral("该会员卡号已经存在，请输入新的卡号"), MemberField::CardNo};
    // The old number counts too, so an edit cannot make this member's introducer chain pass
    // through the member under either number.
    if (!m.介绍人编号.trimmed().isEmpty() && IntroducerLoops(db, m.编号, original ? original->编号 : QString(), m.介绍人编号))
        return {LoopMessage(), MemberField::Introducer};
    return {};
}

namespace {

// The edit of a stored member: the fields the dialog lets the operator
// change that differ from what it read, each on condition that it still
// holds that; a new password and picture without condition.
RowEdit editOf(const MemberRecord &m, const MemberRecord &read, const MemberSaveExtras &extras)
{
    // The edit targets one row by its ID.
    RowEdit e(kTable, QStringLiteral("ID"), m.id);
    const struct { const char *column; const QString *now; const QString *was; } texts[] = {
        {"编号", &m.编号, &read.编号}, {"卡号", &m.卡号, &read.卡号}, {"姓名", &m.姓名, &read.姓名},
        {"店号", &m.店号, &read.店号}, {"性别", &m.性别, &read.性别}, {"类型", &m.类型, &read.类型},
        {"状态", &m.状态, &read.状态}, {"所在单位", &m.所在单位, &read.所在单位}, {"所在部门", &m.所在部门, &read.所在部门},
        {"有效证件", &m.有效证件, &read.有效证件}, {"证件号码", &m.证件号码, &read.证件号码},
        {"联系电话", &m.联系电话, &read.联系电话}, {"联系手机", &m.联系手机, &read.联系手机},
        {"联系邮箱", &m.联系邮箱, &read.联系邮箱}, {"其它联系方式", &m.其它联系方式, &read.其它联系方式},
        {"住址", &m.住址, &read.住址}, {"介绍人编号", &m.介绍人编号, &read.介绍人编号},
        {"介绍人卡号", &m.介绍人卡号, &read.介绍人卡号}, {"介绍人姓名", &m.介绍人姓名, &read.介绍人姓名}};
    // Texts are compared trimmed, so a change of surrounding spaces alone is not written. The
    // note, the dates and the flags go to change() without this pre-check.
    for (const auto &t : texts)
        if (t.now->trimmed() != t.was->trimmed()) e.change(QString::fromUtf8(t.column), *t.was, *t.now);
    e.change(QStringLiteral("备注"), read.备注, m.备注);
    e.change(QStringLiteral("出生日期"), read.出生日期, dateValue(m.出生日期));
    e.change(QStringLiteral("到期日期"), read.到期日期, dateValue(m.到期日期));
    e.change(QStringLiteral("是否根据积分自动升级"), read.是否根据积分自动升级, m.是否根据积分自动升级);
    e.change(QStringLiteral("是否有期限限制"), read.是否有期限限制, m.是否有期限限制);
    if (extras.photoChanged) {
        e.change(QStringLiteral("照片"), read.照片, m.照片);
        // An empty picture is written as a null byte array. set() writes without the read-value
        // condition that change() carries.
        e.set(QStringLiteral("IMAGE"),
              extras.photoBytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(extras.photoBytes));
    }
    if (extras.password)
        e.set(QStringLiteral("密码"), extras.password->isEmpty() ? QString() : zv::HashPassword(*extras.password));
    return e;
}

} // namespace

CheckResult SaveMember(TDM &dm, MemberRecord &m, const MemberRecord *original, const MemberSaveExtras &extras)
{
    Database &db = dm.db();
    const bool adding = original == nullptr;
    {
        // An offered number that was taken meanwhile is no fault: the row
        // takes the next free one when it is stored.
        const CheckResult c = checkMember(db, m, original, adding && extras.proposedNumber);
        if (!c.ok()) return c;
    }
    QStringList cols;
    QVariantList vals;
    // An add writes all 36 record columns. IMAGE and 密码 are appended only when the extras supply
    // them.
    if (adding) {
        cols = RecordColumns();
        vals = recordValues(m);
    }
    if (adding && extras.photoChanged) {
        cols << QStringLiteral("IMAGE");
        vals << (extras.photoBytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(extras.photoBytes));
    }
    if (adding && extras.password) {
        cols << QStringLiteral("密码");
        vals << (extras.password->isEmpty() ? QString() : zv::HashPassword(*extras.password));
    }
    try {
        Transaction tx(db);
        if (adding) {
            qint64 id = 0;
            if (extras.proposedNumber) {
                QStringList rest = cols;
                QVariantList restVals = vals;
                // The number column is removed from both lists at the same index. insertNumbered
                // writes it itself and returns the number the row actually got.
                const int at = int(rest.indexOf(QStringLiteral("编号")));
                rest.removeAt(at);
                restVals.removeAt(at);
                m.编号 = db.insertNumbered(kTable, QStringLiteral("编号"), m.编号, rest, restVals, &id);
                // The number the row got may be one an introducer chain names.
                if (!m.介绍人编号.trimmed().isEmpty() && IntroducerLoops(db, m.编号, QString(), m.介绍人编号))
                    return {LoopMessage(), MemberField::Introducer};
            } else {
                QStringList marks;
                // One placeholder per column: 36 columns, or up to 38 with picture and password,
                // give as many "?".
                for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
                id = db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(q(kTable), joinedColumns(cols), marks.join(QLatin1Char(','))),
                               vals);
            }
            m.id = id;
            // The one-off bonus of the introducer, only once the row is stored.
            const QString introducer = m.介绍人编号.trimmed();
            // The bonus is paid only when the parameter enables it and its amount is non-zero.
            if (!introducer.isEmpty() && dm.Param.是否每推荐会员一名一次性奖励积分
                && dm.Param.每推荐会员一名一次性奖励积分 != 0) {
                // COALESCE counts a NULL score as 0 before the bonus is added. The row is found by
                // the introducer's 编号, and no matching row means no bonus.
                db.exec(QStringLiteral("UPDATE %1 SET %2=COALESCE(%2,0)+? WHERE %3=?")
                            .arg(q(kTable), q(QStringLiteral("积分")), q(QStringLiteral("编号"))),
                        {dm.Param.每推荐会员一名一次性奖励积分, introducer});
            }
            dm.WriteLog(QStringLiteral("添加新的[会员信息],编号：") + m.编号 + QStringLiteral("卡号：") + m.卡号
                        + QStringLiteral(";姓名：") + m.姓名);
        } else {
            const RowEdit edit = editOf(m, *original, extras);
            switch (edit.run(db)) {
            case RowEdit::Outcome::Stored: break;
            case RowEdit::Outcome::ChangedMeanwhile: {
                CheckResult r{ChangedMeanwhileMessage()};
                r.changedMeanwhile = true;
                return r;
            }
            case RowEdit::Outcome::Gone: {
                CheckResult r{GoneMessage()};
                r.gone = true;
                return r;
            }
            }
            // The copied rows hold what the row held until now: the fields
            // changed here held what the dialog read (the statement checked
            // it); the others are as the row holds them, locked by the write.
            const std::optional<MemberRecord> after = LoadMember(db, m.id);
            if (!after) throw ZvError(GoneMessage());
            MemberRecord old = *after;
            // old carries the number, card and name from before the save, and after carries them
            // as now stored; the cascade rewrites the copies from the first set to the second.
            if (edit.changes(QStringLiteral("编号"))) old.编号 = original->编号;
            if (edit.changes(QStringLiteral("卡号"))) old.卡号 = original->卡号;
            if (edit.changes(QStringLiteral("姓名"))) old.姓名 = original->姓名;
            // An empty new number or name never triggers the cascade, so copied rows are never
            // blanked. A card change, even to empty, does trigger it.
            const bool numberChanged = !after->编号.trimmed().isEmpty() && after->编号 != old.编号;
            const bool cardChanged = after->卡号 != old.卡号;
            const bool nameChanged = !after->姓名.trimmed().isEmpty() && after->姓名 != old.姓名;
            if (numberChanged || cardChanged || nameChanged) {
                // Runs twice: once for the member's own copies in other tables, once for rows that
                // name this member as introducer.
                cascade(dm, QStringLiteral("会员编号"), QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), *after, old);
                cascade(dm, QStringLiteral("介绍人编号"), QStringLiteral("介绍人卡号"), QStringLiteral("介绍人姓名"), *after, old);
            }
            // The log names the member as now stored.
            dm.WriteLog(QStringLiteral("修改[会员信息],编号：") + after->编号 + QStringLiteral("卡号：") + after->卡号
                        + QStringLiteral(";姓名：") + after->姓名);
        }
        tx.commit();
    } catch (const ZvError &e) {
        // Only duplicate-key errors are turned into a message; every other error goes on to the
        // caller.
        if (e.kind() != ZvError::Kind::Duplicate) throw;
        // Another workstation stored the same number or card meanwhile.
        const qint64 except = adding ? 0 : m.id;
        // Re-checking the number decides which unique column clashed; when the number is free, the
        // card is taken as the clash.
        if (exists(db, QStringLiteral("编号"), m.编号, except))
            return {QStringLiteral("该会员编号已经存在，请输入新的编号"), MemberField::Number};
        return {QStringLiteral("该会员卡号已经存在，请输入新的卡号"), MemberField::CardNo};
    }
    return {};
}

QString DeleteRefusal(const QString &type)
{
    // Only the no-card type refuses deletion; an empty string means the delete may go ahead.
    return type == NoCardType() ? QStringLiteral("无卡会员是用于处理零散顾客，信息不能被删除") : QString();
}

void DeleteMember(TDM &dm, qint64 id)
{
    Database &db = dm.db();
    const auto m = LoadMember(db, id);
    // A member that is already gone is a silent no-op: no log entry and no statement.
    if (!m) return;
    Transaction tx(db);
    dm.WriteLog(QStringLiteral("删除[会员信息],编号：") + m->编号 + QStringLiteral(";姓名：") + m->姓名);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(q(kTable), q(QStringLiteral("ID"))), {id});
    tx.commit();
}

bool CheckMemberPassword(Database &db, const QString &memberNo, const QString &typed)
{
    const RowSet rs = db.fetch(QStringLiteral("SELECT %1,%2 FROM %3 WHERE %4=?")
                                   .arg(q(QStringLiteral("ID")), q(QStringLiteral("密码")), q(kTable), q(QStringLiteral("编号"))),
                               {memberNo}, 1);
    if (rs.rows.isEmpty()) return false;
    const QString stored = rs.rows[0][1].toString();
    // An empty stored password accepts only an empty typed one.
    if (stored.isEmpty()) return typed.isEmpty();
    if (zv::IsPasswordHash(stored)) return zv::VerifyPassword(typed, stored);
    // A password from before hashing: compared once, then kept as a hash.
    if (stored != typed) return false;
    // The plain value is replaced, by the fetched row's ID, with its hash, so this branch is taken
    // once per member.
    db.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?").arg(q(kTable), q(QStringLiteral("密码")), q(QStringLiteral("ID"))),
            {zv::HashPassword(typed), rs.rows[0][0]});
    return true;
}

void SetMemberPassword(TDM &dm, const QString &memberNo, const QString &password)
{
    // An empty password stores an empty string, which CheckMemberPassword then matches only with
    // empty input.
    dm.db().exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?").arg(q(kTable), q(QStringLiteral("密码")), q(QStringLiteral("编号"))),
                 {password.isEmpty() ? QString() : zv::HashPassword(password), memberNo});
}

RowSet PickerRows(Database &db, const SqlFragment &condition, const QString &fragment, int limit)
{
    QStringList cols;
    for (const char *c : {"ID", "编号", "卡号", "姓名", "类型", "状态", "联系电话", "联系手机"}) cols << QString::fromUtf8(c);
    SqlFragment where = condition;
    const QString t = fragment.trimmed();
    if (!t.isEmpty()) {
        const QString no = q(QStringLiteral("编号")), card = q(QStringLiteral("卡号")), name = q(QStringLiteral("姓名"));
        bool hasLetter = false;
        for (const QChar c : t)
            if (c.unicode() < 0x80 && c.isLetter()) hasLetter = true;
        if (!hasLetter) {
            // Digits and Chinese have no case: a plain substring search
            // finds the same rows as the case-blind pattern, twice as fast.
            const QString pos = db.engine() == Engine::SQLite ? QStringLiteral("instr(%1,?)>0") : QStringLiteral("strpos(%1,?)>0");
            where = SqlFragment::andOf(
                where, SqlFragment(pos.arg(no) + QStringLiteral(" OR ") + pos.arg(card) + QStringLiteral(" OR ") + pos.arg(name),
                                   {t, t, t}));
        } else {
            const QString like = db.dialect().likeOperator();
            const QString p = likePattern(t);
            where = SqlFragment::andOf(
                where, SqlFragment(QStringLiteral("%1 %4 ? ESCAPE '\\' OR %2 %4 ? ESCAPE '\\' OR %3 %4 ? ESCAPE '\\'")
                                       .arg(no, card, name, like),
                                   {p, p, p}));
        }
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(joinedColumns(cols), q(kTable));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.sql;
    // limit is raised to at least 1, and rows come ordered by 编号.
    sql += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(q(QStringLiteral("编号"))).arg(qMax(1, limit));
    return db.fetch(sql, where.params);
}

SqlFragment IntroducerCondition()
{
    // Excludes the no-card type. A NULL type compares as empty, so those members stay listed.
    return SqlFragment(QStringLiteral("COALESCE(%1,'')<>?").arg(q(QStringLiteral("类型"))), {NoCardType()});
}

QStringList ShopChoices(Database &db, const QString &ownShopNo, const QString &ownShopName)
{
    QStringList r;
    // The own shop comes first even if the shop table lacks it. The loop skips the same trimmed
    // number, so it appears once. Each entry reads "number name".
    if (!ownShopNo.trimmed().isEmpty()) r << ownShopNo.trimmed() + QLatin1Char(' ') + ownShopName.trimmed();
    const RowSet rs = db.fetch(QStringLiteral("SELECT %1,%2 FROM %3 ORDER BY %1")
                                   .arg(q(QStringLiteral("编号")), q(QStringLiteral("名称")), q(QStringLiteral("店面信息"))));
    for (const auto &row : rs.rows) {
        const QString no = row[0].toString().trimmed();
        if (no.isEmpty() || no == ownShopNo.trimmed()) continue;
        r << no + QLatin1Char(' ') + row[1].toString().trimmed();
    }
    return r;
}

} // namespace members
