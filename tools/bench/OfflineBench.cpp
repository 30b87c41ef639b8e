/*
 * Runs the offline till against a local copy: one entry sends the copy's journal to the server,
 * the other fills a copy and times sales on it. Both start from a data module on the server
 * connection with all five goods filter flags on and a fixed operator and till. Both open the copy
 * with its journal tables ensured. The sell run refreshes the copy, then draws bar codes from up
 * to 5000 goods. It builds each receipt by look-ups on the copy and posts it through the journal,
 * then times five refreshes before printing.
 */
#include "OfflineBench.h"

#include "BenchTiming.h"
#include "core/TDM.h"
#include "db/LocalCopy.h"
#include "db/ZvError.h"
#include "sales/OfflineJournal.h"
#include "sales/SaleLookup.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

namespace bench {
namespace {

// A data module on the server connection with the shop's parameters (the
// defaults when the row cannot be read).
std::unique_ptr<TDM> dataModule(const ConnectionSettings &server)
{
    QString error;
    auto db = Database::open(server, &error);
    // A connection failure becomes a ZvError carrying the opener's message.
    if (!db) throw ZvError(error);
    auto dm = std::make_unique<TDM>();
    dm->setConnection(std::move(db));
    // Only ZvError is swallowed here, so the module keeps its default parameters. Any other
    // exception type propagates.
    try {
        dm->LoadParameters();
    } catch (const ZvError &) {
    }
    dm->Filter = GoodsFilter{true, true, true, true, true};
    dm->OperatorNo = QStringLiteral("0001");
    dm->OperatorName = QStringLiteral("管理员");
    dm->PosNo = QStringLiteral("009");
    return dm;
}

std::unique_ptr<Database> openCopy(const QString &path)
{
    QString error;
    auto copy = LocalCopy::Open(path, &error);
    if (!copy) throw ZvError(error);
    // This runs on every open, so a fresh copy has the journal tables before anything sends from
    // it or posts to it.
    OfflineJournal::EnsureTables(*copy);
    return copy;
}

} // namespace

int RunOfflineSend(const ConnectionSettings &server, const OfflineSendOptions &o, QTextStream &out)
{
    std::unique_ptr<TDM> dm = dataModule(server);
    auto copy = openCopy(o.copyPath);
    OfflineJournal::SendOptions so;
    so.param = dm->Param;
    // With a pause of zero, no callback is set and sending runs without stops.
    if (o.pauseMs > 0) so.at = [&](int) { QThread::msleep(o.pauseMs); };
    const auto sent = OfflineJournal::SendAll(dm->db(), *copy, so);
    // The waiting count is read after the send, so it shows what is left in the journal.
    out << "sent " << sent.size() << " sales, " << OfflineJournal::Waiting(*copy) << " waiting\n" << Qt::flush;
    return 0;
}

int RunOfflineSell(const ConnectionSettings &server, const OfflineSellOptions &o, QTextStream &out)
{
    std::unique_ptr<TDM> dm = dataModule(server);
    // dir is declared before copy, so copy is destroyed first and closed before the temporary
    // directory is removed.
    QTemporaryDir dir;
    const QString path = o.copyPath.isEmpty() ? dir.filePath(QStringLiteral("copy.db")) : o.copyPath;
    auto copy = openCopy(path);
    Timing fill;
    // The fill is timed once, so its median is that single time.
    fill.ms << Time([&] { LocalCopy::Refresh(dm->db(), *copy, {dm->OperatorNo}); });
    // The sampled goods are the first 5000 by ID that pass the conditions, not a random spread.
    const RowSet goods = copy->fetch(QStringLiteral("SELECT \"条形码\" FROM \"商品档案\" WHERE \"是否注销\"=? AND \"库存数量\"<>0 "
                                                    "AND \"条形码\" IS NOT NULL AND \"条形码\"<>'' ORDER BY \"ID\" LIMIT 5000"),
                                     {false});
    if (goods.rows.isEmpty()) throw ZvError(QStringLiteral("the database has no goods with bar codes"));
    QRandomGenerator rng(o.seed);
    Timing scan, post, refresh;
    // (to show what the disk flush of each journal commit costs; a till
    // never runs without it)
    if (o.noFlush) copy->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    SaleContext ctx = SaleContext::FromDM(*dm);
    // The context takes its values from the data module, but its database is the local copy, so
    // postings go there.
    ctx.db = copy.get();
    for (int s = 0; s < o.samples; ++s) {
        SaleReceipt r;
        r.NewReceipt(ctx.operatorNo, ctx.posNo);
        r.member = SaleLookup::SelectNoCardMember(*copy, r).member;
        for (int i = 0; i < o.lines; ++i) {
            // rng.bounded(n) is uniform in [0, n), so any of the sampled rows can be picked,
            // duplicates included.
            const QString bar = goods.rows[int(rng.bounded(qint64(goods.rows.size())))][0].toString();
            SaleLookup::GoodsResult g;
            scan.ms << Time([&] { g = SaleLookup::LookupGoodsOn(*dm, *copy, r, bar, SaleLookup::GoodsEntry()); });
            // Only Added and Several are accepted; any other kind aborts the whole run with the
            // look-up's message.
            if (g.kind != SaleLookup::GoodsResult::Kind::Added && g.kind != SaleLookup::GoodsResult::Kind::Several)
                throw ZvError(QStringLiteral("look-up of %1: %2").arg(bar, g.message));
        }
        if (!r.hasLines()) continue;
        SalePayment pay;
        // The receipt is paid wholly in cash, equal to its sum.
        pay.cash = r.sumAmount();
        SalePosting::Result res;
        post.ms << Time([&] { res = OfflineJournal::Post(ctx, r, pay); });
        if (!res.ok()) throw ZvError(res.message);
    }
    // A refresh with nothing changed on the server (what the worker does every few seconds).
    for (int i = 0; i < 5; ++i) refresh.ms << Time([&] { LocalCopy::Refresh(dm->db(), *copy, {dm->OperatorNo}); });
    const qint64 goodsCount = copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toLongLong();
    const qint64 members = copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\"")).toLongLong();
    out << QStringLiteral("offline sale on the local copy (%1 goods, %2 members), %3 receipts of %4 lines\n")
               .arg(goodsCount).arg(members).arg(o.samples).arg(o.lines)
        << QStringLiteral("  first fill of the copy      %1 ms\n").arg(fill.median(), 0, 'f', 1)
        << QStringLiteral("  scan to line   median %1 ms  p95 %2 ms\n").arg(scan.median(), 0, 'f', 3).arg(scan.p95(), 0, 'f', 3)
        << QStringLiteral("  journal post   median %1 ms  p95 %2 ms\n").arg(post.median(), 0, 'f', 3).arg(post.p95(), 0, 'f', 3)
        << QStringLiteral("  idle refresh   median %1 ms\n").arg(refresh.median(), 0, 'f', 2) << Qt::flush;
    return 0;
}

} // namespace bench
