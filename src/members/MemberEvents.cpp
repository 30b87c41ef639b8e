/*
 * Keeps member event reminders: NewEvent fills a blank reminder, LookUpMember copies a member's
 * identity and contacts into it, Validate checks it and fills gaps, Store inserts or edits the
 * row, and Read loads one back. Every column passes through stored() on the way in and through
 * Read's conversions on the way out. Validate is meant to run before Store, which checks nothing
 * itself.
 */
#include "members/MemberEvents.h"

#include "core/TDM.h"
#include "db/ZvError.h"

namespace MemberEvents {
namespace {
QString S(const char *t) { return QString::fromUtf8(t); }
QString Q(const QString &name) { return Dialect::quoteIdent(name); }

// Invalid, null and whitespace-only values all count as empty.
bool blank(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

const QStringList &DateColumns()
{
    static const QStringList c{S("登记日期"), S("提醒时间")};
    return c;
}
const QStringList &NumberColumns()
{
    static const QStringList c{S("每月提醒日期"), S("每年提醒月份"), S("每年提醒日期")};
    return c;
}

// The value written for a column.
QVariant stored(const QString &column, const QVariant &v)
{
    if (DateColumns().contains(column)) {
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : Database::toDateTime(v).date();
        return Database::sqlDate(d);
    }
    // A blank value becomes a typed null integer, so the column gets NULL rather than 0: "" gives
    // NULL, "15" gives 15.
    if (NumberColumns().contains(column)) return blank(v) ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt());
    if (WeekdayColumns().contains(column)) return Database::toBool(v);
    return v.toString();
}
} // namespace

QString Table() { return S("会员事件提醒"); }

const QStringList &Repetitions()
{
    static const QStringList r{S("一次性"), S("每周"), S("每月"), S("每年")};
    return r;
}

const QStringList &WeekdayColumns()
{
    static const QStringList w{S("星期一"), S("星期二"), S("星期三"), S("星期四"), S("星期五"), S("星期六"), S("星期日")};
    return w;
}

const QStringList &EditedColumns()
{
    // Twenty-five columns: the fifteen named here, seven weekdays and three numbers. This order is
    // also the order of the INSERT columns in Store.
    static const QStringList c = [] {
        QStringList r{S("编号"), S("登记日期"), S("会员编号"), S("会员卡号"), S("会员姓名"), S("联系电话"),
                      S("联系手机"), S("联系邮箱"), S("其它联系方式"), S("住址"), S("提醒内容"), S("提醒状态"),
                      S("联系结果"), S("提醒方式"), S("提醒时间")};
        r += WeekdayColumns();
        r += NumberColumns();
        return r;
    }();
    return c;
}

QStringList YearlyDayChoices(int month)
{
    QStringList days;
    // An out-of-range month gives an empty list. Month 2 gives "1" through "29".
    if (month < 1 || month > 12) return days;
    // A leap year, so that 29 February can be chosen.
    const int last = QDate(2000, month, 1).daysInMonth();
    for (int d = 1; d <= last; ++d) days << QString::number(d);
    return days;
}

QString NextEventNo(TDM &dm)
{
    // A ZvError gives an empty number rather than propagating; Validate then catches the blank
    // number and draws a new one.
    try {
        return dm.Zelvorin1.NextRecordNo(Table(), QStringLiteral("0000001"), 7, dm.ShopNo.trimmed(), QString(), {},
                                         S("编号"));
    } catch (const ZvError &) {
        return QString();
    }
}

// Every edited column starts as empty text, then gets its type's empty form: null dates, false
// weekdays, null numbers. The status starts as "未联系".
QVariantMap NewEvent(TDM &dm, const QDate &today)
{
    QVariantMap v;
    for (const QString &c : EditedColumns()) v[c] = QString();
    v[S("编号")] = NextEventNo(dm);
    v[S("登记日期")] = today;
    v[S("提醒时间")] = QVariant();
    for (const QString &w : WeekdayColumns()) v[w] = false;
    for (const QString &n : NumberColumns()) v[n] = QVariant();
    v[S("提醒状态")] = S("未联系");
    return v;
}

MemberLookup LookUpMember(Database &db, const QString &text)
{
    MemberLookup r;
    const QString key = text.trimmed();
    // The match must be exact on "编号" or "卡号", and only the first row by "ID" is used.
    const RowSet rows = db.fetch(QStringLiteral("SELECT %1,%2,%3,%4,%5,%6,%7,%8,%9 FROM %10 WHERE %1=? OR %2=? ORDER BY %11")
                                     .arg(Q(S("编号")), Q(S("卡号")), Q(S("姓名")), Q(S("状态")), Q(S("联系电话")),
                                          Q(S("联系手机")), Q(S("联系邮箱")), Q(S("其它联系方式")), Q(S("住址")),
                                          Q(S("会员档案")), Q(S("ID"))),
                                 {key, key}, 1);
    // An empty key is reported as a wrong number even though the query has run.
    if (key.isEmpty() || rows.rows.isEmpty()) {
        r.message = S("您输入的卡号或编号有误,请您重新输入");
        return r;
    }
    const QString state = rows.value(0, S("状态")).toString().trimmed();
    // Only the cancelled and lost states are refused; any other state, "已到期" included, is
    // accepted.
    if (state == S("已注销")) {
        r.message = S("该会员处于注销状态，不能进行该操作");
        return r;
    }
    if (state == S("已挂失")) {
        r.message = S("该会员处于挂失状态，不能进行该操作");
        return r;
    }
    // The archive's "编号", "卡号" and "姓名" go under the event's "会员" columns, and the contact columns
    // keep their names.
    r.member[S("会员编号")] = rows.value(0, S("编号")).toString();
    r.member[S("会员卡号")] = rows.value(0, S("卡号")).toString();
    r.member[S("会员姓名")] = rows.value(0, S("姓名")).toString();
    for (const char *c : {"联系电话", "联系手机", "联系邮箱", "其它联系方式", "住址"})
        r.member[S(c)] = rows.value(0, S(c)).toString();
    return r;
}

// Returns the first failing check together with the field to focus, or an empty Check when all
// pass. It also writes into v: a fresh number when "编号" is blank, and "未联系" when the status is
// blank. An unrecognised repetition passes without further checks.
Check Validate(TDM &dm, Database &db, QVariantMap &v, bool adding)
{
    if (blank(v.value(S("会员编号")))) return {S("您还没有输入或是选择要进行事件提醒的会员"), S("会员编号")};
    if (blank(v.value(S("编号")))) {
        // The new number is put in before the failure is returned, so the operator sees it on the
        // next try.
        v[S("编号")] = NextEventNo(dm);
        return {S("事件编号不能为空"), S("编号")};
    }
    if (adding) {
        const QVariant found = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(Q(Table()), Q(S("编号"))),
                                         {v.value(S("编号")).toString().trimmed()});
        if (found.isValid()) return {S("该事件编号在记录库中已经存在,请输入新的编号"), S("编号")};
    }
    const QString repetition = v.value(S("提醒方式")).toString().trimmed();
    if (repetition.isEmpty()) return {S("提醒方式不能为空,请您重新选择"), S("提醒方式")};
    if (blank(v.value(S("提醒状态")))) v[S("提醒状态")] = S("未联系");
    if (repetition == S("一次性")) {
        const QVariant d = v.value(S("提醒时间"));
        const bool valid = d.typeId() == QMetaType::QDate ? d.toDate().isValid() : Database::toDateTime(d).isValid();
        if (!valid) return {S("\"一次性提醒\"所对应的\"提醒时间\"不能为空,请您重新输入"), S("提醒时间")};
    } else if (repetition == S("每周")) {
        bool any = false;
        for (const QString &w : WeekdayColumns()) any = any || Database::toBool(v.value(w));
        if (!any) return {S("\"每周提醒\"所对应的\"提醒星期\"不能都不选,请您重新输入"), S("星期一")};
    } else if (repetition == S("每月")) {
        if (blank(v.value(S("每月提醒日期")))) return {S("\"每月提醒\"所对应的\"每月提醒日期\"不能为空,请您重新输入"), S("每月提醒日期")};
    } else if (repetition == S("每年")) {
        if (blank(v.value(S("每年提醒月份"))) || blank(v.value(S("每年提醒日期"))))
            return {S("\"每年提醒\"所对应的\"每年月份和日期\"不能为空,请您重新输入"), S("每年提醒月份")};
    }
    return {};
}

QString ChangedMeanwhileMessage() { return S("该记录已被其它工作站修改,请重新读取"); }

// Adding inserts every edited column and returns what db.insert gives back. Editing changes only
// the columns present in values, each on condition that it still holds its stored() form from
// `read`. Any outcome other than Stored throws ZvError, so the caller must pass the map it read.
qint64 Store(Database &db, const QVariantMap &values, bool adding, qint64 id, const QVariantMap &read)
{
    if (adding) {
        QStringList cols, marks;
        QVariantList params;
        for (const QString &c : EditedColumns()) {
            cols << Q(c);
            marks << QStringLiteral("?");
            params << stored(c, values.value(c));
        }
        return db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Q(Table()), cols.join(','), marks.join(',')),
                         params);
    }
    RowEdit edit(Table(), S("ID"), id);
    for (const QString &c : EditedColumns()) {
        // The member of an event is never changed afterwards.
        if (c == S("会员编号") || c == S("会员卡号") || c == S("会员姓名")) continue;
        if (!values.contains(c)) continue;
        edit.change(c, stored(c, read.value(c)), stored(c, values.value(c)));
    }
    if (edit.run(db) != RowEdit::Outcome::Stored) throw ZvError(ChangedMeanwhileMessage());
    return id;
}

QVariantMap Read(Database &db, qint64 id)
{
    QVariantMap v;
    // Returns an empty map when the row is gone. Otherwise dates come back as QDate, or an invalid
    // QVariant when unreadable, and weekdays come back as booleans.
    const RowSet rows = db.fetch(QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(Q(Table()), Q(S("ID"))), {id}, 1);
    if (rows.rows.isEmpty()) return v;
    for (int i = 0; i < rows.columns.size(); ++i) v[rows.columns[i]] = rows.rows[0][i];
    for (const QString &c : DateColumns()) {
        const QDateTime dt = Database::toDateTime(v.value(c));
        v[c] = dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    for (const QString &w : WeekdayColumns()) v[w] = Database::toBool(v.value(w));
    return v;
}

// Each part is trimmed before it is joined into the log line.
QString DeleteLogText(const QString &memberNo, const QString &memberName, const QString &content)
{
    return S("删除[会员事件提醒],会员编号：") + memberNo.trimmed() + S(";会员姓名：") + memberName.trimmed()
           + S(";事件提醒内容:") + content.trimmed();
}

} // namespace MemberEvents
