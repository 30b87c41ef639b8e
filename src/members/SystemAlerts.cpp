/*
 * Builds and runs the queries behind the alert pages: goods below their stock floor, members in
 * debt, birthdays, due events, low balances and expiring cards. Pages() holds one fixed
 * description per page with its table and column list. Statement() adds each page's condition and
 * ordering, and writes the SQL differently for SQLite and PostgreSQL. Fetch() appends paging. All
 * values are bound positionally, so each params list must follow its placeholders' order.
 */
#include "members/SystemAlerts.h"

namespace SystemAlerts {
namespace {

QString S(const char *t) { return QString::fromUtf8(t); }
QString Q(const QString &name) { return Dialect::quoteIdent(name); }

QString selectList(const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns) parts << Q(c);
    return parts.join(QStringLiteral(","));
}

// Puts the given column first and then the member columns without repeating it, so the alert's own
// value leads the row.
QStringList leading(const char *first)
{
    QStringList cols{S(first)};
    for (const QString &c : MemberColumns())
        if (c != cols.first()) cols << c;
    return cols;
}

// Year, month and day of a date column as whole numbers.
QString part(Engine engine, const char *what, const QString &column)
{
    // strftime returns text, hence the cast. Other engines use EXTRACT.
    if (engine == Engine::SQLite) {
        const char *f = qstrcmp(what, "YEAR") == 0 ? "%Y" : qstrcmp(what, "MONTH") == 0 ? "%m" : "%d";
        return QStringLiteral("CAST(strftime('%1',%2) AS INTEGER)").arg(S(f), Q(column));
    }
    return QStringLiteral("CAST(EXTRACT(%1 FROM %2) AS INTEGER)").arg(S(what), Q(column));
}

// Days from the bound day (a "yyyy-MM-dd" text) to the column's day.
QString daysFrom(Engine engine, const QString &column)
{
    // substr keeps the first ten characters, so a stored date-time compares by its day. On
    // PostgreSQL, DATE minus DATE already gives whole days.
    if (engine == Engine::SQLite)
        return QStringLiteral("CAST(julianday(substr(%1,1,10)) - julianday(?) AS INTEGER)").arg(Q(column));
    return QStringLiteral("(CAST(%1 AS DATE) - CAST(? AS DATE))").arg(Q(column));
}

// Birthdays near today, as the counter's statements find them: the birth
// date moved by 365 days per year since the birth year (this year's and
// next year's) lies within N days of today, and the birthday's month and
// day are not before today's. The distance drifts one day per 29 February
// passed. On the server the birthday on today's month and day is listed as
// well, whatever the drift.
SqlFragment birthdayCondition(Engine engine, const Settings &s, const QDate &today)
{
    const QString birth = S("出生日期");
    const QString years = QStringLiteral("(? - %1)").arg(part(engine, "YEAR", birth));
    const QString offset = daysFrom(engine, birth);
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    SqlFragment f;
    // Each branch binds today's year, today's text and then -N and N. Born 2023-03-10, seen
    // 2023-03-05 with N 7: years 0 and offset 5 lie in [-7, 7].
    f.sql = QStringLiteral("((%1 * 365 + %2 BETWEEN ? AND ?) OR ((%1 + 1) * 365 + %2 BETWEEN ? AND ?)")
                .arg(years, offset);
    f.params << today.year() << todayText << -s.birthdayDays << s.birthdayDays << today.year() << todayText
             << -s.birthdayDays << s.birthdayDays;
    if (engine == Engine::PostgreSQL) {
        f.sql += QStringLiteral(" OR (%1 = ? AND %2 = ?)").arg(part(engine, "MONTH", birth), part(engine, "DAY", birth));
        f.params << today.month() << today.day();
    }
    // These two marks are appended last, after the optional PostgreSQL pair, matching the text
    // order.
    f.sql += QStringLiteral(") AND ? <= %1 AND ? <= %2").arg(part(engine, "MONTH", birth), part(engine, "DAY", birth));
    f.params << today.month() << today.day();
    return f;
}

} // namespace

const QStringList &MemberColumns()
{
    static const QStringList cols{
        S("编号"), S("卡号"), S("姓名"), S("店号"), S("性别"), S("出生日期"), S("类型"), S("所在单位"), S("所在部门"),
        S("有效证件"), S("证件号码"), S("联系电话"), S("联系手机"), S("联系邮箱"), S("其它联系方式"), S("住址"),
        S("登记日期"), S("操作员"), S("办卡押金"), S("卡内金额"), S("卡内次数"), S("是否根据积分自动升级"),
        S("是否有期限限制"), S("到期日期"), S("介绍人编号"), S("介绍人卡号"), S("介绍人姓名"), S("积分"), S("备注"),
        S("状态"), S("购买数量"), S("购买总额"), S("充值次数"), S("充值总额")};
    return cols;
}

const QVector<PageInfo> &Pages()
{
    static const QVector<PageInfo> pages{
        {Page::Goods, S(">库存报警信息<"), S("启动显示库存报警信息"), S("库存报警信息"), QString(), S("商品档案"),
         {S("库存数量"), S("库存下限"), S("编号"), S("条形码"), S("辅助条码"), S("名称"), S("拼音简码"), S("类型"),
          S("产地"), S("货位"), S("供应商"), S("零售价"), S("简介"), S("是否参与积分"), S("是否参与打折"),
          S("登记日期"), S("操作员")}},
        {Page::Debtors, S(">欠款会员信息<"), S("启动显示欠款会员信息"), S("欠款会员信息"), S("ID,照片,IMAGE,密码"),
         S("会员档案"), leading("卡内金额")},
        {Page::Birthdays, S(">会员生日提醒<"), S("启动显示会员生日提醒"), S("会员生日信息"), S("ID,照片,IMAGE,密码"),
         S("会员档案"), MemberColumns()},
        {Page::Events, S(">会员事件提醒<"), S("启动显示会员事件提醒"), S("会员事件信息"), QString(), S("会员事件提醒"),
         {S("编号"), S("会员编号"), S("会员卡号"), S("会员姓名"), S("提醒内容"), S("联系电话"), S("联系手机"),
          S("联系邮箱"), S("其它联系方式"), S("住址")}},
        {Page::LowBalance, S(">会员卡余额不足<"), S("启动会员卡余额不足提醒"), S("会员卡余额不足信息"),
         S("ID,照片,IMAGE,密码"), S("会员档案"), leading("卡内金额")},
        {Page::Expiring, S(">到期会员卡信息<"), S("启动显示会员卡到期提醒"), S("到期会员卡信息"), S("ID,照片,IMAGE,密码"),
         S("会员档案"), leading("到期日期")},
    };
    return pages;
}

const PageInfo &Info(Page page)
{
    for (const PageInfo &p : Pages())
        if (p.page == page) return p;
    // A page missing from the list falls back to the first page, the goods page.
    return Pages().first();
}

QString WeekdayColumn(const QDate &day)
{
    static const char *names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, which indexes 0 to 6.
    return S(names[day.dayOfWeek() - 1]);
}

SqlFragment DueEventsCondition(const QDate &today)
{
    const QString open = S("未联系");
    SqlFragment f;
    // Only uncontacted events are matched. One-time events match when their time falls within
    // today, that is on or after today and before tomorrow. Monthly events match today's day,
    // yearly events match today's month and day, and weekly events match when today's weekday
    // column is true.
    f.sql = QStringLiteral("(%1=? AND %2=? AND %3>=? AND %3<?)"
                           " OR (%1=? AND %2=? AND %4=?)"
                           " OR (%1=? AND %2=? AND %5=? AND %6=?)"
                           " OR (%1=? AND %2=? AND %7=?)")
                .arg(Q(S("提醒状态")), Q(S("提醒方式")), Q(S("提醒时间")), Q(S("每月提醒日期")), Q(S("每年提醒月份")),
                     Q(S("每年提醒日期")), Q(WeekdayColumn(today)));
    f.params << open << S("一次性") << Database::sqlDate(today) << Database::sqlDate(today.addDays(1))
             << open << S("每月") << today.day()
             << open << S("每年") << today.month() << today.day()
             << open << S("每周") << true;
    return f;
}

SqlFragment Statement(Engine engine, Page page, const Settings &settings, const QDate &today,
                      const QString &sortColumn, bool descending)
{
    const PageInfo &info = Info(page);
    const std::unique_ptr<Dialect> dialect = Dialect::create(engine);
    QStringList select = info.columns;
    // The events page also shows 登记日期 as its second column.
    if (page == Page::Events) select.insert(1, S("登记日期"));
    SqlFragment where;
    QString order = Q(S("编号"));
    switch (page) {
    case Page::Goods:
        where.sql = QStringLiteral("%1=%2 AND %3<%4")
                        .arg(Q(S("是否注销")), dialect->falseLiteral(), Q(S("库存数量")), Q(S("库存下限")));
        break;
    case Page::Debtors:
        where = SqlFragment(QStringLiteral("%1<>? AND %2<0").arg(Q(S("状态")), Q(S("卡内金额"))), {S("已注销")});
        break;
    case Page::LowBalance:
        where = SqlFragment(QStringLiteral("%1<>? AND %2<?").arg(Q(S("状态")), Q(S("卡内金额"))),
                            {S("已注销"), settings.lowBalanceLimit.toSql()});
        // Only on PostgreSQL is the bound limit text cast to NUMERIC before the comparison.
        if (engine == Engine::PostgreSQL) where.sql.replace(QStringLiteral("<?"), QStringLiteral("<CAST(? AS NUMERIC)"));
        break;
    case Page::Expiring:
        // On or before the day `expiryDays` ahead, by its day.
        where = SqlFragment(QStringLiteral("%1<>? AND %2=%3 AND %4<?")
                                .arg(Q(S("状态")), Q(S("是否有期限限制")), dialect->trueLiteral(), Q(S("到期日期"))),
                            {S("已注销"), Database::sqlDate(today.addDays(settings.expiryDays + 1))});
        break;
    case Page::Birthdays:
        where = birthdayCondition(engine, settings, today);
        break;
    case Page::Events:
        where = DueEventsCondition(today);
        order = Q(S("ID"));
        break;
    }
    // A sort column that is not selected is ignored. The chosen column goes before the page's
    // default order, which then serves as the tie-break.
    if (!sortColumn.isEmpty() && select.contains(sortColumn))
        order = Q(sortColumn) + (descending ? QStringLiteral(" DESC") : QString()) + QStringLiteral(",") + order;
    // ID always ends the ordering, so rows with equal keys keep a fixed order between pages.
    SqlFragment f(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, %5")
                      .arg(selectList(select), Q(info.table), where.sql, order, Q(S("ID"))),
                  where.params);
    return f;
}

RowSet Fetch(Database &db, Page page, const Settings &settings, const QDate &today, int offset, int limit,
             const QString &sortColumn, bool descending)
{
    SqlFragment f = Statement(db.engine(), page, settings, today, sortColumn, descending);
    // A negative limit fetches every row. The paging marks come after the condition's marks.
    if (limit >= 0) {
        f.sql += QStringLiteral(" LIMIT ? OFFSET ?");
        f.params << limit << offset;
    }
    return db.fetch(f.sql, f.params);
}

} // namespace SystemAlerts
