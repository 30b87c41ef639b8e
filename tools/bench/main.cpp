// zvpos-bench: fills a business database with generated data and times the
// goods look-up of the sale window on it.
//
//   zvpos-bench generate --engine sqlite --file F | --engine postgresql --host H --port P --user U --database D
//                        [--goods N] [--members N] [--days N] [--sales-per-day N] [--index bulk|live|none] [--home DIR]
//   zvpos-bench lookup   (same connection options) [--samples N] [--plain] [--verify]
//   zvpos-bench index    (same connection options) --drop | --rebuild | --upgrade
//   zvpos-bench lists    (same connection options) [--samples N] [--page-size N]
//   zvpos-bench goodslist (same connection options) [--samples N] [--page-size N]
//   zvpos-bench post     (same connection options) [--samples N] [--writers N] [--lines N] [--loop] [--lookups-between] [--steps]
//   zvpos-bench sell     (same connection options) [--samples N]
//   zvpos-bench export   (same connection options) --format xlsx|xls|csv [--rows N] [--out DIR] [--keep] [--table T] [--list [--order O]]
//   zvpos-bench members  (same connection options) [--samples N] [--page-size N]
//   zvpos-bench returnlookup (same connection options) [--samples N] [--seed N]
//   zvpos-bench fund     (same connection options) [--samples N] [--year N] [--read-only]
//
// tools/bench/run-bench.sh runs the whole matrix (both engines, 100,000 and
// 1,000,000 goods) in a temporary folder and prints the tables.
#include "DataGen.h"
#include "ExportBench.h"
#include "GoodsListBench.h"
#include "ListBench.h"
#include "MemberBench.h"
#include "ReturnLookupBench.h"
#include "FundBench.h"
#include "Lookup.h"
#include "OfflineBench.h"
#include "Posting.h"
#include "Selling.h"
#include "core/DatabaseSetup.h"
#include "db/Schema.h"
#include "db/SearchIndex.h"
#include "db/ZvError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace {

// One stdout stream shared by every command, so progress lines and result tables go through the
// same buffer; Qt::flush is written wherever text must appear before a long step starts.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Turns the options into connection settings, or throws ZvError on a missing or unknown engine;
// main reports that error and exits with 1.
ConnectionSettings connection(const QCommandLineParser &p)
{
    ConnectionSettings cs;
    // The option declares sqlite as its default, so a run without --engine takes the SQLite branch
    // and then needs --file. The comparison ignores case, and "pg" is accepted as a short form of
    // postgresql.
    const QString engine = p.value(QStringLiteral("engine")).toLower();
    if (engine == QLatin1String("postgresql") || engine == QLatin1String("pg")) {
        cs.engine = Engine::PostgreSQL;
        cs.host = p.value(QStringLiteral("host"));
        cs.port = p.value(QStringLiteral("port")).toInt();
        // A missing or non-numeric --port makes toInt() return 0, and a negative port is rejected
        // too; both fall back to 5432.
        if (cs.port <= 0) cs.port = 5432;
        cs.user = p.value(QStringLiteral("user"));
        cs.password = p.value(QStringLiteral("password"));
        cs.database = p.value(QStringLiteral("database"));
        // Host, user and password may stay empty. Only the database name is required, because a
        // connection cannot be built without it.
        if (cs.database.isEmpty()) throw ZvError(QStringLiteral("--database is required for postgresql"));
    } else if (engine == QLatin1String("sqlite")) {
        cs.engine = Engine::SQLite;
        if (!p.isSet(QStringLiteral("file"))) throw ZvError(QStringLiteral("--file is required for sqlite"));
        // The path is stored as an absolute path, so the text from where() and every later open
        // refer to the same file whatever the current folder is.
        cs.sqlitePath = QFileInfo(p.value(QStringLiteral("file"))).absoluteFilePath();
    } else {
        throw ZvError(QStringLiteral("--engine must be sqlite or postgresql"));
    }
    return cs;
}

// Names the target for log lines, in the form "sqlite F" or "postgresql U@H:P/D". The password is
// left out.
QString where(const ConnectionSettings &cs)
{
    return cs.engine == Engine::SQLite ? QStringLiteral("sqlite %1").arg(cs.sqlitePath)
                                       : QStringLiteral("postgresql %1@%2:%3/%4").arg(cs.user, cs.host).arg(cs.port).arg(cs.database);
}

// A business database is created only when the test connection fails, so a second generate on the
// same target reuses the existing database.
std::unique_ptr<Database> openOrCreate(const ConnectionSettings &cs)
{
    QString error;
    if (!DatabaseSetup::TestConnection(cs, &error)) {
        // A throw-away benchmark database: a fixed, bench-only password.
        schema::InitialContent c;
        c.shopName = QStringLiteral("泽沃测试店");
        c.adminName = QStringLiteral("管理员");
        c.adminPassword = QStringLiteral("bench");
        // Any failed test connection leads here, not only a missing database. If creating it also
        // fails, the creation's error text is what gets thrown.
        if (!DatabaseSetup::CreateBusinessDatabase(cs, c, &error)) throw ZvError(error);
    }
    // The open runs in both cases, after a creation or without one. A failed open throws with the
    // error text from the open.
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    return db;
}

// generate: parses the size options over the GenOptions defaults, then creates or opens the target
// and runs Generate. Each phase's time is printed, and the time to create the database is measured
// on its own and added to the total.
int generate(const QCommandLineParser &p)
{
    const ConnectionSettings cs = connection(p);
    bench::GenOptions o;
    // Each size option replaces its default only when it is given. A value that is not a number
    // parses as 0.
    if (p.isSet(QStringLiteral("goods"))) o.goods = p.value(QStringLiteral("goods")).toLongLong();
    if (p.isSet(QStringLiteral("members"))) o.members = p.value(QStringLiteral("members")).toLongLong();
    if (p.isSet(QStringLiteral("days"))) o.days = p.value(QStringLiteral("days")).toInt();
    if (p.isSet(QStringLiteral("sales-per-day"))) o.salesPerDay = p.value(QStringLiteral("sales-per-day")).toInt();
    if (p.isSet(QStringLiteral("seed"))) o.seed = p.value(QStringLiteral("seed")).toUInt();
    // An empty --index means bulk: the default mode stays as it is, and "bulk" is only checked to
    // be a valid word.
    const QString mode = p.value(QStringLiteral("index")).toLower();
    if (mode == QLatin1String("live")) o.indexMode = bench::GenOptions::IndexMode::Live;
    else if (mode == QLatin1String("none")) o.indexMode = bench::GenOptions::IndexMode::None;
    else if (!mode.isEmpty() && mode != QLatin1String("bulk")) throw ZvError(QStringLiteral("--index must be bulk, live or none"));

    QElapsedTimer t;
    t.start();
    auto db = openOrCreate(cs);
    // Covers the test connection, any database creation, and the open.
    const double createSec = t.elapsed() / 1000.0;
    out() << "generating into " << where(cs) << ": " << o.goods << " goods, " << o.members << " members, " << o.days
          << " days x " << o.salesPerDay << " receipts (search index: " << (mode.isEmpty() ? QStringLiteral("bulk") : mode) << ")\n"
          << Qt::flush;
    const bench::GenReport r = bench::Generate(*db, o, out());
    // Rows per second, or "-" when a phase took no measurable time, which avoids dividing by zero.
    // For example, 100000 rows in 2.5 s gives "40000".
    const auto rate = [](qint64 n, double s) { return s > 0 ? QString::number(qint64(n / s)) : QStringLiteral("-"); };
    out() << QStringLiteral("create database   %1 s\n").arg(createSec, 8, 'f', 2)
          << QStringLiteral("reference tables  %1 s\n").arg(r.referenceSec, 8, 'f', 2)
          << QStringLiteral("goods             %1 s  %2 rows  %3 rows/s\n").arg(r.goodsSec, 8, 'f', 2).arg(r.goods).arg(rate(r.goods, r.goodsSec))
          << QStringLiteral("search index      %1 s\n").arg(r.indexSec, 8, 'f', 2)
          << QStringLiteral("members           %1 s  %2 rows  %3 rows/s\n").arg(r.membersSec, 8, 'f', 2).arg(r.members).arg(rate(r.members, r.membersSec))
          << QStringLiteral("sales             %1 s  %2 receipts, %3 lines\n").arg(r.salesSec, 8, 'f', 2).arg(r.receipts).arg(r.lines)
          << QStringLiteral("analyze           %1 s\n").arg(r.analyzeSec, 8, 'f', 2)
          << QStringLiteral("total             %1 s\n").arg(r.totalSec + createSec, 8, 'f', 2) << Qt::flush;
    // The program home is written only after the data is generated, so it never points at a
    // half-filled database.
    if (p.isSet(QStringLiteral("home"))) {
        QString error;
        if (!DatabaseSetup::WriteHomeSettings(p.value(QStringLiteral("home")), cs, &error)) throw ZvError(error);
        out() << "program home " << p.value(QStringLiteral("home")) << " points at it\n";
    }
    return 0;
}

// lookup: opens an existing database and never creates one. It counts goods for the title, runs
// the look-up cases and prints their table.
int lookup(const QCommandLineParser &p)
{
    const ConnectionSettings cs = connection(p);
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    bench::LookupOptions o;
    // Samples and seed override the LookupOptions defaults only when they are given. The three
    // flags are always assigned.
    if (p.isSet(QStringLiteral("samples"))) o.samples = p.value(QStringLiteral("samples")).toInt();
    if (p.isSet(QStringLiteral("seed"))) o.seed = p.value(QStringLiteral("seed")).toUInt();
    o.plain = p.isSet(QStringLiteral("plain"));
    o.verify = p.isSet(QStringLiteral("verify"));
    o.detail = p.isSet(QStringLiteral("detail"));
    // Counts the goods rows only for the title line.
    const qint64 goods = db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toLongLong();
    // Title example: "SQLite, 100000 goods, indexed statement, 30 samples per case". Without
    // --plain, the title records when the database has no search index, because then the plain
    // form applies.
    const QString title = QStringLiteral("%1, %2 goods, %3 statement%4")
                              .arg(db->engine() == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
                              .arg(goods)
                              .arg(o.plain ? QStringLiteral("plain")
                                           : (SearchIndex::HasIndex(*db) ? QStringLiteral("indexed") : QStringLiteral("indexed (no index in the database: plain)")))
                              .arg(QStringLiteral(", %1 samples per case").arg(o.samples));
    out() << "running: " << title << "\n" << Qt::flush;
    // The cases are run first and printed after, so the table can only appear once every case has
    // finished.
    const auto cases = bench::RunLookups(*db, o, out());
    bench::PrintLookupTable(cases, title, out());
    // Exit 3 means at least one case found results that differ under --verify. Exit 1 means an
    // error and exit 2 a usage fault.
    for (const auto &c : cases)
        if (c.mismatches) return 3;
    return 0;
}

// index: --drop is tested before --upgrade, so --drop wins when both are given. With neither,
// whether or not --rebuild is set, the index is rebuilt and then upgraded.
int index(const QCommandLineParser &p)
{
    const ConnectionSettings cs = connection(p);
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    QElapsedTimer t;
    t.start();
    if (p.isSet(QStringLiteral("drop"))) {
        SearchIndex::DropIndex(*db);
        out() << "search index dropped\n";
    } else if (p.isSet(QStringLiteral("upgrade"))) {
        SearchIndex::EnsureIndex(*db);
        // EnsureIndexes returns the names of the indexes it had to leave non-unique because
        // duplicate rows exist. They are appended to the message in brackets.
        const QStringList plain = schema::EnsureIndexes(*db);
        out() << QStringLiteral("indexes and kept totals brought up to date in %1 s%2\n")
                     .arg(t.elapsed() / 1000.0, 0, 'f', 2)
                     .arg(plain.isEmpty() ? QString() : QStringLiteral(" (left non-unique for duplicates: ") + plain.join(QStringLiteral(", ")) + QLatin1Char(')'));
    } else {
        // The rebuild is timed separately from the upgrade that follows it.
        SearchIndex::RebuildIndex(*db);
        out() << QStringLiteral("search index rebuilt in %1 s\n").arg(t.elapsed() / 1000.0, 0, 'f', 2);
        // What the program's start-up adds to an older database: missing
        // indexes, unique ones, the kept totals.
        t.restart();
        const QStringList plain = schema::EnsureIndexes(*db);
        out() << QStringLiteral("indexes and kept totals brought up to date in %1 s%2\n")
                     .arg(t.elapsed() / 1000.0, 0, 'f', 2)
                     .arg(plain.isEmpty() ? QString() : QStringLiteral(" (left non-unique for duplicates: ") + plain.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return 0;
}

// lists: opens the existing database, takes the sample count and page size when given, and runs
// the list benchmark, which prints its own results; the exit code is always 0.
int lists(const QCommandLineParser &p)
{
    const ConnectionSettings cs = connection(p);
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    bench::ListBenchOptions o;
    if (p.isSet(QStringLiteral("samples"))) o.samples = p.value(QStringLiteral("samples")).toInt();
    if (p.isSet(QStringLiteral("page-size"))) o.pageSize = p.value(QStringLiteral("page-size")).toInt();
    bench::RunListBench(*db, o, out());
    return 0;
}

// goodslist: the same pattern as lists, with the goods list benchmark's own options.
int goodslist(const QCommandLineParser &p)
{
    const ConnectionSettings cs = connection(p);
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    bench::GoodsListBenchOptions o;
    if (p.isSet(QStringLiteral("samples"))) o.samples = p.value(QStringLiteral("samples")).toInt();
    if (p.isSet(QStringLiteral("page-size"))) o.pageSize = p.value(QStringLiteral("page-size")).toInt();
    bench::RunGoodsListBench(*db, o, out());
    return 0;
}

// post: reads the options, then counts goods and existing sale lines for the title. RunPostings
// receives the settings rather than an open database.
int post(const QCommandLineParser &p)
{
    const ConnectionSettings cs = connection(p);
    bench::PostingOptions o;
    if (p.isSet(QStringLiteral("samples"))) o.samples = p.value(QStringLiteral("samples")).toInt();
    if (p.isSet(QStringLiteral("writers"))) o.writers = p.value(QStringLiteral("writers")).toInt();
    if (p.isSet(QStringLiteral("lines"))) o.lines = p.value(QStringLiteral("lines")).toInt();
    if (p.isSet(QStringLiteral("seed"))) o.seed = p.value(QStringLiteral("seed")).toUInt();
    o.loop = p.isSet(QStringLiteral("loop"));
    o.lookupsBetween = p.isSet(QStringLiteral("lookups-between"));
    o.steps = p.isSet(QStringLiteral("steps"));
    QString error;
    qint64 goods = 0, lines = 0;
    {
        auto db = Database::open(cs, &error);
        if (!db) throw ZvError(error);
        // Both counts are taken before any posting, so the title shows the sale lines as they were
        // before this run.
        goods = db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toLongLong();
        lines = db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\"")).toLongLong();
    }
    const QString title = QStringLiteral("%1, %2 goods, %3 sale lines before: %4-line sales with a card member, %5 writer(s)")
                              .arg(cs.engine == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
                              .arg(goods).arg(lines).arg(o.lines).arg(o.writers);
    // In --loop mode the run has no end, so the opening title line is not printed.
    if (!o.loop) out() << "running: " << title << "\n" << Qt::flush;
    const bench::PostingReport r = bench::RunPostings(cs, o, out());
    bench::PrintPostingReport(r, title, out());
    // Exit 3 when the report counts any failed posting.
    return r.errors ? 3 : 0;
}

// sell: RunSelling builds its own connection from the settings, and this command always returns 0.
int sell(const QCommandLineParser &p)
{
    bench::SellOptions o;
    if (p.isSet(QStringLiteral("samples"))) o.samples = p.value(QStringLiteral("samples")).toInt();
    if (p.isSet(QStringLiteral("seed"))) o.seed = p.value(QStringLiteral("seed")).toUInt();
    bench::RunSelling(connection(p), o, out());
    return 0;
}

// export: --out and --order are always copied, so they become empty strings when unset. --rows,
// --format and --table override their defaults only when given, and the benchmark's return value
// becomes the exit code.
int exportList(const QCommandLineParser &p)
{
    const ConnectionSettings cs = connection(p);
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    bench::ExportBenchOptions o;
    if (p.isSet(QStringLiteral("rows"))) o.rows = p.value(QStringLiteral("rows")).toLongLong();
    if (p.isSet(QStringLiteral("format"))) o.format = p.value(QStringLiteral("format"));
    o.outDir = p.value(QStringLiteral("out"));
    o.keep = p.isSet(QStringLiteral("keep"));
    if (p.isSet(QStringLiteral("table"))) o.table = p.value(QStringLiteral("table"));
    o.list = p.isSet(QStringLiteral("list"));
    o.order = p.value(QStringLiteral("order"));
    return bench::RunExportBench(*db, o, out());
}

// members: opens the existing database and runs the member benchmark with the given samples and
// page size.
int membersBench(const QCommandLineParser &p)
{
    const ConnectionSettings cs = connection(p);
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    bench::MemberBenchOptions o;
    if (p.isSet(QStringLiteral("samples"))) o.samples = p.value(QStringLiteral("samples")).toInt();
    if (p.isSet(QStringLiteral("page-size"))) o.pageSize = p.value(QStringLiteral("page-size")).toInt();
    bench::RunMemberBench(*db, o, out());
    return 0;
}

// returnlookup: the benchmark's own return value becomes the exit code.
int returnLookup(const QCommandLineParser &p)
{
    const ConnectionSettings cs = connection(p);
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    bench::ReturnLookupOptions o;
    if (p.isSet(QStringLiteral("samples"))) o.samples = p.value(QStringLiteral("samples")).toInt();
    if (p.isSet(QStringLiteral("seed"))) o.seed = p.value(QStringLiteral("seed")).toUInt();
    return bench::RunReturnLookupBench(*db, o, out());
}

int fundBench(const QCommandLineParser &p)
{
    // Not const, so that readOnly can be set on the settings before the open.
    ConnectionSettings cs = connection(p);
    // Only reads: an embedded file can be opened for reading only.
    if (p.isSet(QStringLiteral("read-only"))) cs.readOnly = true;
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    bench::FundBenchOptions o;
    if (p.isSet(QStringLiteral("samples"))) o.samples = p.value(QStringLiteral("samples")).toInt();
    if (p.isSet(QStringLiteral("year"))) o.year = p.value(QStringLiteral("year")).toInt();
    return bench::RunFundBench(*db, o, out());
}

// offline-send: --copy is checked before connection(p) is evaluated, so a missing --copy is
// reported even when the engine options are also wrong.
int offlineSend(const QCommandLineParser &p)
{
    bench::OfflineSendOptions o;
    o.copyPath = p.value(QStringLiteral("copy"));
    if (o.copyPath.isEmpty()) throw ZvError(QStringLiteral("--copy is required"));
    if (p.isSet(QStringLiteral("pause-ms"))) o.pauseMs = p.value(QStringLiteral("pause-ms")).toInt();
    return bench::RunOfflineSend(connection(p), o, out());
}

int offlineSell(const QCommandLineParser &p)
{
    bench::OfflineSellOptions o;
    o.copyPath = p.value(QStringLiteral("copy"));
    if (p.isSet(QStringLiteral("samples"))) o.samples = p.value(QStringLiteral("samples")).toInt();
    if (p.isSet(QStringLiteral("lines"))) o.lines = p.value(QStringLiteral("lines")).toInt();
    if (p.isSet(QStringLiteral("seed"))) o.seed = p.value(QStringLiteral("seed")).toUInt();
    // Passed straight through. The option's help text says this journal setting is meant only for
    // comparison runs.
    o.noFlush = p.isSet(QStringLiteral("no-flush"));
    return bench::RunOfflineSell(connection(p), o, out());
}

} // namespace

// Parses the options and dispatches on the first positional argument. A ZvError from any command
// prints to stderr and exits with 1; a missing or unknown command prints the usage line and exits
// with 2.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvpos-bench"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("zvpos data generator and goods look-up benchmark"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("generate, lookup, index, lists, goodslist, post, sell, export, members, returnlookup, fund, offline-send or offline-sell"));
    // One option set serves every command. Each command reads only its own options, so an option
    // meant for another command is accepted and ignored.
    p.addOptions({
        {QStringLiteral("engine"), QStringLiteral("sqlite or postgresql."), QStringLiteral("engine"), QStringLiteral("sqlite")},
        {QStringLiteral("file"), QStringLiteral("SQLite database file."), QStringLiteral("file")},
        {QStringLiteral("host"), QStringLiteral("PostgreSQL host or socket folder."), QStringLiteral("host")},
        {QStringLiteral("port"), QStringLiteral("PostgreSQL port."), QStringLiteral("port"), QStringLiteral("5432")},
        {QStringLiteral("user"), QStringLiteral("PostgreSQL user."), QStringLiteral("user")},
        {QStringLiteral("password"), QStringLiteral("PostgreSQL password."), QStringLiteral("password")},
        {QStringLiteral("database"), QStringLiteral("PostgreSQL database (created when missing)."), QStringLiteral("database")},
        {QStringLiteral("home"), QStringLiteral("generate: also point this program home at the database."), QStringLiteral("dir")},
        {QStringLiteral("goods"), QStringLiteral("generate: goods rows (100000)."), QStringLiteral("n")},
        {QStringLiteral("members"), QStringLiteral("generate: members (10000)."), QStringLiteral("n")},
        {QStringLiteral("days"), QStringLiteral("generate: days of sales (30)."), QStringLiteral("n")},
        {QStringLiteral("sales-per-day"), QStringLiteral("generate: receipts per day (200)."), QStringLiteral("n")},
        {QStringLiteral("index"), QStringLiteral("generate: search index during the goods load: bulk (default), live, none."), QStringLiteral("mode")},
        {QStringLiteral("seed"), QStringLiteral("generate / lookup: random seed."), QStringLiteral("n")},
        {QStringLiteral("samples"), QStringLiteral("lookup: timed look-ups per case (30); post: postings per writer (200)."), QStringLiteral("n")},
        {QStringLiteral("plain"), QStringLiteral("lookup: time the plain statement (no search index).")},
        {QStringLiteral("verify"), QStringLiteral("lookup: compare every result with the plain statement's.")},
        {QStringLiteral("detail"), QStringLiteral("lookup: print every look-up's time and statement form.")},
        {QStringLiteral("drop"), QStringLiteral("index: drop the search index.")},
        {QStringLiteral("page-size"), QStringLiteral("lists, goodslist: rows per page (100)."), QStringLiteral("n")},
        {QStringLiteral("writers"), QStringLiteral("post: tills posting at once, each on its own connection (1)."), QStringLiteral("n")},
        {QStringLiteral("lines"), QStringLiteral("post: lines per receipt (10)."), QStringLiteral("n")},
        {QStringLiteral("loop"), QStringLiteral("post: post until the process is killed.")},
        {QStringLiteral("lookups-between"), QStringLiteral("post: build each receipt right before its posting, inside the timed wall "
                                                           "(otherwise the receipts are built first).")},
        {QStringLiteral("steps"), QStringLiteral("post: also time each write statement of the posting and the commit.")},
        {QStringLiteral("rebuild"), QStringLiteral("index: create and fill the search index (then --upgrade).")},
        {QStringLiteral("upgrade"), QStringLiteral("index: what start-up adds to an older database: missing and unique indexes, kept totals.")},
        {QStringLiteral("rows"), QStringLiteral("export: sale lines to export (1000000)."), QStringLiteral("n")},
        {QStringLiteral("format"), QStringLiteral("export: xlsx, xls or csv."), QStringLiteral("format")},
        {QStringLiteral("out"), QStringLiteral("export: folder for the file (the temporary folder)."), QStringLiteral("dir")},
        {QStringLiteral("keep"), QStringLiteral("export: keep the file.")},
        {QStringLiteral("table"), QStringLiteral("export: the table to export (销售单信息)."), QStringLiteral("table")},
        {QStringLiteral("list"), QStringLiteral("export: as a list window's \" Excel \" does (its paged statement, every page).")},
        {QStringLiteral("year"), QStringLiteral("fund: the calendar year summed (default: the twelve months from the first sale)."), QStringLiteral("n")},
        {QStringLiteral("read-only"), QStringLiteral("fund: open an embedded file for reading only.")},
        {QStringLiteral("copy"), QStringLiteral("offline-send, offline-sell: the till's local copy file."), QStringLiteral("file")},
        {QStringLiteral("no-flush"), QStringLiteral("offline-sell: journal commits without their disk flush (comparison only).")},
        {QStringLiteral("pause-ms"), QStringLiteral("offline-send: pause at each point of every sending."), QStringLiteral("n")},
        {QStringLiteral("order"), QStringLiteral("export --list: the list statement's order (e.g. \"[销售时间] desc\")."), QStringLiteral("order")},
    });
    // process() handles --help itself and stops the program on an unknown option, before any
    // command runs.
    p.process(app);
    const QStringList args = p.positionalArguments();
    // value(0) returns an empty string when no command is given, which falls through to the usage
    // line below.
    const QString cmd = args.value(0);
    try {
        if (cmd == QLatin1String("generate")) return generate(p);
        if (cmd == QLatin1String("lookup")) return lookup(p);
        if (cmd == QLatin1String("index")) return index(p);
        if (cmd == QLatin1String("lists")) return lists(p);
        if (cmd == QLatin1String("goodslist")) return goodslist(p);
        if (cmd == QLatin1String("post")) return post(p);
        if (cmd == QLatin1String("sell")) return sell(p);
        if (cmd == QLatin1String("export")) return exportList(p);
        if (cmd == QLatin1String("members")) return membersBench(p);
        if (cmd == QLatin1String("returnlookup")) return returnLookup(p);
        if (cmd == QLatin1String("fund")) return fundBench(p);
        if (cmd == QLatin1String("offline-send")) return offlineSend(p);
        if (cmd == QLatin1String("offline-sell")) return offlineSell(p);
    } catch (const ZvError &e) {
        QTextStream(stderr) << "zvpos-bench: " << e.message() << "\n";
        return 1;
    }
    QTextStream(stderr) << "usage: zvpos-bench generate|lookup|index|lists|goodslist|post|sell|export|members|returnlookup|fund|offline-send|offline-sell [options]; see --help\n";
    return 2;
}
