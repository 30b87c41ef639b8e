/*
 * Times the member picker and the member list's paging, printing one table row per case with its
 * row count, median and 95th percentile. A sample member halfway through the table by ID supplies
 * the number, card and name that the picker cases filter on. Each picker case runs samples+1 times
 * and drops the first run as warm-up. The paging part drives one TPageShow over the listed columns
 * ordered by number. Each round resets it, then counts with sums and shows the first, next, last
 * and prior pages in that order.
 */
#include "MemberBench.h"

#include "lists/TPageShow.h"
#include "members/MemberArchive.h"

#include "BenchTiming.h"

#include <algorithm>

namespace bench {
void RunMemberBench(Database &db, const MemberBenchOptions &o, QTextStream &out)
{
    const qint64 members = db.scalar(QStringLiteral("SELECT count(*) FROM \"会员档案\"")).toLongLong();
    // OFFSET members/2 takes the middle row by ID: with 1000 members the offset is 500, the 501st
    // ID.
    const qint64 midId = db.scalar(QStringLiteral("SELECT \"ID\" FROM \"会员档案\" ORDER BY \"ID\" LIMIT 1 OFFSET ?"), {members / 2})
                             .toLongLong();
    // When no member loads, number, card and name become empty strings, so the fragment cases
    // filter on empty text.
    const auto mid = members::LoadMember(db, midId);
    const QString no = mid ? mid->编号 : QString(), card = mid ? mid->卡号 : QString(), name = mid ? mid->姓名 : QString();
    out << QStringLiteral("%1: %2 members; sample member %3 / %4 / %5; %6 samples per case\n")
               .arg(db.engine() == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
               .arg(members)
               .arg(no, card, name)
               .arg(o.samples);

    struct Case { QString title, fragment; SqlFragment condition; };
    const QVector<Case> cases = {
        {QStringLiteral("picker, no filter"), QString(), {}},
        {QStringLiteral("picker, number fragment"), no.right(6), {}},
        {QStringLiteral("picker, card fragment"), card.right(7), {}},
        {QStringLiteral("picker, full name"), name, {}},
        {QStringLiteral("picker, one character"), name.left(1), {}},
        {QStringLiteral("picker, no match"), QStringLiteral("不存在的会员zz"), {}},
        {QStringLiteral("introducer picker, name"), name, members::IntroducerCondition()},
    };
    out << Pad(QStringLiteral("case"), 28) << QStringLiteral("%1 %2 %3\n").arg(QStringLiteral("rows"), 6).arg(QStringLiteral("median"), 8).arg(QStringLiteral("p95"), 8);
    for (const Case &c : cases) {
        Timing t;
        int rows = 0;
        // The loop runs samples+1 times; run 0 is warm-up and is not timed into t. After the loop,
        // rows holds the last run's count.
        for (int i = 0; i <= o.samples; ++i) {
            const double ms = Time([&] { rows = int(members::PickerRows(db, c.condition, c.fragment, 300).rows.size()); });
            if (i > 0) t.ms << ms;
        }
        out << Pad(c.title, 28) << QStringLiteral("%1 %2 %3\n").arg(rows, 6).arg(t.at(0.5), 8, 'f', 2).arg(t.at(0.95), 8, 'f', 2)
            << Qt::flush;
    }

    // ID comes first, ahead of the columns ListColumns names.
    QStringList select{QStringLiteral("\"ID\"")};
    for (const QString &c : members::ListColumns()) select << Dialect::quoteIdent(c);
    TPageShow p;
    p.AdoConnection = &db;
    p.AntSqlStr = QStringLiteral("select ") + select.join(QLatin1Char(',')) + QStringLiteral(" from \"会员档案\" order by \"编号\"");
    Timing count, first, next, last, prior;
    for (int i = 0; i <= o.samples; ++i) {
        // Every round starts from a reset so each round pages the same way: next follows first,
        // and prior follows last.
        p.ResetPaging();
        p.setPageSize(o.pageSize);
        const double tc = Time([&] { p.CountWithSums(QStringLiteral("办卡押金|卡内金额|积分")); });
        const double tf = Time([&] { p.ShowFirstPage(); });
        const double tn = Time([&] { p.ShowNextPage(); });
        const double tl = Time([&] { p.ShowLastPage(); });
        const double tp = Time([&] { p.ShowPriorPage(); });
        if (i == 0) continue;
        count.ms << tc; first.ms << tf; next.ms << tn; last.ms << tl; prior.ms << tp;
    }
    const std::pair<QString, const Timing *> steps[] = {{QStringLiteral("member list, count+sums"), &count},
                                                         {QStringLiteral("member list, first page"), &first},
                                                         {QStringLiteral("member list, next page"), &next},
                                                         {QStringLiteral("member list, last page"), &last},
                                                         {QStringLiteral("member list, prior page"), &prior}};
    // The rows column shows p.AllCount from the last round's CountWithSums, the same value on all
    // five lines.
    for (const auto &[title, t] : steps)
        out << Pad(title, 28) << QStringLiteral("%1 %2 %3\n").arg(p.AllCount, 6).arg(t->at(0.5), 8, 'f', 2).arg(t->at(0.95), 8, 'f', 2);
    out << "milliseconds, wall time, warm cache (median and 95th percentile)\n" << Qt::flush;
}

} // namespace bench
