/*
 * Posts sales from one or more writers, each on its own connection and, when there are several,
 * its own thread. It collects per-posting times, errors, retries and optional per-step times into
 * a PostingReport. Each writer reads the goods ID range and up to 500 card members. It builds
 * receipts from a random member and random goods priced under fixed parameters, then posts them
 * with SalePosting::PostSale. With several writers, a StartLine holds every thread until all have
 * arrived, so wall times share one start. RunPostings then merges the writers' results and
 * computes percentiles.
 */
#include "Posting.h"

#include "db/ZvError.h"
#include "sales/SaleLookup.h"
#include "sales/SalePosting.h"
#include "sales/SalePricing.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>

namespace bench {
namespace {

// The vector is taken by value, so sorting leaves the caller's data alone. The result interpolates
// linearly between neighbours: for [10,20,30,40] at p=0.95, pos=2.85, lo=2, hi=3, giving
// 30+10*0.85=38.5. A single value returns itself, and an empty vector returns 0.
double percentile(QVector<double> v, double p)
{
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const double pos = p * (v.size() - 1);
    const int lo = int(pos);
    const int hi = std::min(lo + 1, int(v.size()) - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - lo);
}

// The shop's rules for the run: points on purchase by amount with the
// remainder carried, introducer points up the chain, and card debt allowed
// so that random sales never run out of balance.
SystemParameters benchParameters()
{
    SystemParameters p;
    p.会员积分规则 = 1;
    p.会员积分方式 = 0;
    p.会员积分_金额 = Money::fromString(QStringLiteral("10"));
    p.会员积分剩余金额累计到下次积分 = true;
    p.是否每推荐会员一名一次性奖励积分 = true;
    p.是否给会员介绍人积分_积分值 = 10;
    p.是否允许会员多级积分 = true;
    p.会员是否允许欠款 = true;
    // The cap is 10^12 fen.
    p.会员卡内的最高欠款额 = Money::fromFen(1000000000000LL);
    p.会员是否享受按会员类型打折优惠 = true;
    return p;
}

// Each writer's thread fills its own Writer; RunPostings reads it only after joining the thread.
// started is changed only by StartLine under its lock.
struct Writer {
    int index = 0;
    QVector<double> ms;
    int errors = 0, retries = 0;
    QStringList errorTexts;
    QVector<QVector<double>> stepMs;   // per step, as PostingReport::stepMs
    double postingSeconds = 0;     // from the common start to this writer's last posting
    bool started = false;          // has passed the start line
};

// Lets the writers start posting at the same moment once each has built
// its receipts.
class StartLine {
public:
    explicit StartLine(int writers) : m_waiting(writers) {}
    // Returns the common start (the moment the last writer arrived).
    QElapsedTimer arrive(Writer &w)
    {
        QMutexLocker l(&m_lock);
        // A writer can arrive twice: runWriter arrives and then throws, and the catch in
        // RunPostings arrives again. The second arrival returns at once without decrementing the
        // count.
        if (w.started) return m_start;
        w.started = true;
        // The last arrival starts the shared clock and wakes the rest. The others loop on the
        // count so that a spurious wake-up does not let them through early.
        if (--m_waiting == 0) {
            m_start.start();
            m_ready.wakeAll();
        } else {
            while (m_waiting > 0) m_ready.wait(&m_lock);
        }
        return m_start;
    }

private:
    QMutex m_lock;
    QWaitCondition m_ready;
    int m_waiting;
    QElapsedTimer m_start;
};

struct Sale {
    SaleReceipt receipt;
    SalePayment pay;
};

void runWriter(const ConnectionSettings &cs, const PostingOptions &o, Writer &w, StartLine *startLine)
{
    QString error;
    auto db = Database::open(cs, &error);
    // A failed open counts as an error without throwing. The writer still arrives so that the
    // others are not left waiting.
    if (!db) {
        ++w.errors;
        w.errorTexts << error;
        if (startLine) startLine->arrive(w);
        return;
    }
    // On an empty goods table, MIN and MAX are NULL and read as 0, which the maxId check below
    // catches.
    const qint64 minId = db->scalar(QStringLiteral("SELECT MIN(\"ID\") FROM \"商品档案\"")).toLongLong();
    const qint64 maxId = db->scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"商品档案\"")).toLongLong();
    QStringList members;
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT \"编号\" FROM \"会员档案\" WHERE \"姓名\"<>? AND \"状态\"=? ORDER BY \"ID\" LIMIT 500"),
                               {QStringLiteral("无卡会员"), QStringLiteral("生效中")});
        while (q.next()) members << q.value(0).toString();
    }
    if (maxId <= 0 || members.isEmpty()) {
        if (startLine) startLine->arrive(w);
        throw ZvError(QStringLiteral("the database needs goods and card members (zvpos-bench generate)"));
    }
    // The seed is offset per writer so each draws a different sequence: seed 11 gives writer 2 the
    // seed 11+2*7919=15849.
    QRandomGenerator rng(o.seed + quint32(w.index) * 7919u);
    SaleContext ctx;
    ctx.db = db.get();
    ctx.operatorNo = QStringLiteral("0001");
    ctx.operatorName = QStringLiteral("管理员");
    // The till number is 101+index padded to three digits: writer 0 is "101" and writer 5 is
    // "106".
    ctx.posNo = QStringLiteral("%1").arg(101 + w.index, 3, 10, QLatin1Char('0'));
    ctx.param = benchParameters();
    // A receipt as the sale window builds it: the member and each goods
    // looked up, each line priced.
    const auto build = [&](Sale &s) {
        SaleReceipt &r = s.receipt;
        r.NewReceipt(ctx.operatorNo, ctx.posNo);
        const auto m = SaleLookup::SelectMember(*db, r, members[int(rng.bounded(qint64(members.size())))]);
        if (!m.ok()) return false;
        r.member = m.member;
        for (int i = 0; i < o.lines; ++i) {
            // A random ID between minId and maxId is rounded up to the first existing goods row,
            // so gaps in the IDs fall on the next row.
            const RowSet g = db->fetch(QStringLiteral("SELECT * FROM \"商品档案\" WHERE \"ID\">=? ORDER BY \"ID\" LIMIT 1"),
                                       {minId + rng.bounded(maxId - minId + 1)}, 1);
            if (g.rows.isEmpty()) continue;
            SalePricing::LineInput in;
            // The quantity is 1, 2 or 3.
            in.quantity = QString::number(1 + rng.bounded(3));
            r.AppendLine(SalePricing::PriceGoodsLine(SaleGoods::fromRow(g, 0), r.member, ctx.param, std::nullopt, in));
        }
        if (!r.hasLines()) return false;
        const Money total = r.sumAmount();
        // Half the total in fen goes to the card, rounded down, and the rest to cash: 1001 fen
        // gives card 500 and cash 501.
        s.pay.card = Money::fromFen(total.fen() / 2);
        s.pay.cash = total - s.pay.card;
        return true;
    };
    const auto post = [&](Sale &s) {
        QElapsedTimer t;
        SalePosting::Options opt;
        QVector<double> marks;     // elapsed ms at each write statement, then after the commit
        if (o.steps) {
            opt.afterStatement = [&](int) { marks << t.nsecsElapsed() / 1e6; };
            opt.afterCommit = [&] { marks << t.nsecsElapsed() / 1e6; };
        }
        t.start();
        try {
            const SalePosting::Result res = SalePosting::PostSale(ctx, s.receipt, s.pay, opt);
            const double ms = t.nsecsElapsed() / 1e6;
            // Step times are kept only for postings that succeeded on the first attempt.
            if (o.steps && res.ok() && res.attempts == 1) {
                if (w.stepMs.size() < marks.size()) w.stepMs.resize(marks.size());
                // The marks are turned into gaps between steps: marks [2,5,9] give 2, 3 and 4 ms.
                for (int i = 0; i < marks.size(); ++i) w.stepMs[i] << marks[i] - (i ? marks[i - 1] : 0.0);
            }
            // A failed result counts as an error and its time is dropped.
            if (!res.ok()) { ++w.errors; w.errorTexts << res.message; return; }
            w.retries += res.attempts - 1;
            // In loop mode no per-posting time is kept.
            if (!o.loop) w.ms << ms;
        } catch (const ZvError &e) {
            ++w.errors;
            // Only the first five exception texts are kept; texts from failed results are not
            // capped.
            if (w.errorTexts.size() < 5) w.errorTexts << e.message();
        }
    };
    // Here each receipt is built right before its posting, inside the timed wall. With loop set,
    // the for condition stays true and the loop never ends.
    if (o.loop || o.lookupsBetween) {
        QElapsedTimer start = startLine ? startLine->arrive(w) : QElapsedTimer();
        // A single writer has no StartLine, so its clock starts here.
        if (!start.isValid()) start.start();
        for (int n = 0; o.loop || n < o.samples; ++n) {
            Sale s;
            if (build(s)) post(s);
        }
        w.postingSeconds = start.elapsed() / 1000.0;
        return;
    }
    // The receipts are built first, so that the tills' postings meet at
    // the database with nothing else in between; each takes its number
    // and start time when it is posted, as a receipt just settled does.
    QVector<Sale> sales;
    sales.reserve(o.samples);
    for (int n = 0; n < o.samples; ++n) {
        Sale s;
        if (build(s)) sales.push_back(std::move(s));
    }
    QElapsedTimer start = startLine ? startLine->arrive(w) : QElapsedTimer();
    if (!start.isValid()) start.start();
    for (Sale &s : sales) {
        const QDateTime now = QDateTime::currentDateTime();
        s.receipt.startTime = now;
        s.receipt.number = SaleReceipt::ReceiptNumber(ctx.operatorNo, ctx.posNo, now);
        post(s);
    }
    w.postingSeconds = start.elapsed() / 1000.0;
}

} // namespace

PostingReport RunPostings(const ConnectionSettings &cs, const PostingOptions &o, QTextStream &log)
{
    PostingReport rep;
    // Zero or a negative count of writers runs one writer.
    rep.writers = std::max(1, o.writers);
    QVector<Writer> writers(rep.writers);
    if (rep.writers == 1) {
        // One writer runs on the calling thread, and its ZvError reaches the caller directly.
        runWriter(cs, o, writers[0], nullptr);
    } else {
        QList<QThread *> threads;
        QMutex failLock;
        QString failure;
        StartLine startLine(rep.writers);
        for (int i = 0; i < rep.writers; ++i) {
            writers[i].index = i;
            // The threads capture locals by reference. These stay valid because every thread is
            // waited for before the function goes on.
            threads << QThread::create([&, i] {
                try {
                    runWriter(cs, o, writers[i], &startLine);
                } catch (const ZvError &e) {
                    startLine.arrive(writers[i]);   // the others do not wait for it
                    QMutexLocker l(&failLock);
                    // When several writers fail, only the last message stored is kept.
                    failure = e.message();
                }
            });
        }
        for (QThread *t : threads) t->start();
        for (QThread *t : threads) { t->wait(); delete t; }
        if (!failure.isEmpty()) throw ZvError(failure);
    }
    // The run's wall time is that of the slowest writer.
    for (const Writer &w : writers) rep.seconds = std::max(rep.seconds, w.postingSeconds);
    QVector<double> all;
    for (const Writer &w : writers) {
        all += w.ms;
        rep.errors += w.errors;
        rep.retries += w.retries;
        rep.errorTexts += w.errorTexts;
        if (rep.stepMs.size() < w.stepMs.size()) rep.stepMs.resize(w.stepMs.size());
        for (int i = 0; i < w.stepMs.size(); ++i) rep.stepMs[i] += w.stepMs[i];
    }
    // postings counts only timed postings, so it is 0 in loop mode.
    rep.postings = int(all.size());
    rep.median = percentile(all, 0.5);
    rep.p95 = percentile(all, 0.95);
    for (const QString &e : rep.errorTexts) log << "error: " << e << "\n";
    log.flush();
    return rep;
}

void PrintPostingReport(const PostingReport &r, const QString &title, QTextStream &out)
{
    out << title << "\n"
        << QStringLiteral("  writers %1, postings %2, errors %3, retries %4\n").arg(r.writers).arg(r.postings).arg(r.errors).arg(r.retries)
        << QStringLiteral("  per posting: median %1 ms, p95 %2 ms\n").arg(r.median, 0, 'f', 2).arg(r.p95, 0, 'f', 2)
        << QStringLiteral("  wall %1 s, %2 postings/s\n").arg(r.seconds, 0, 'f', 2).arg(r.seconds > 0 ? r.postings / r.seconds : 0, 0, 'f', 1);
    // The last step vector is the commit; the earlier ones are numbered statements from 1.
    for (int i = 0; i < r.stepMs.size(); ++i)
        out << QStringLiteral("  %1: median %2 ms, p95 %3 ms (%4 postings)\n")
                   .arg(i + 1 == r.stepMs.size() ? QStringLiteral("commit") : QStringLiteral("statement %1").arg(i + 1))
                   .arg(percentile(r.stepMs[i], 0.5), 0, 'f', 3)
                   .arg(percentile(r.stepMs[i], 0.95), 0, 'f', 3)
                   .arg(r.stepMs[i].size());
    out.flush();
}

} // namespace bench
