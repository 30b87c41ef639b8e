// zvpos-dbtool: keeps the settings database of a program home, creates and
// initialises business databases of either kind, tests the connection and
// makes a demo shop.
#include "DemoShop.h"
#include <QStandardPaths>
#include <QDir>
#include "core/AppHome.h"
#include "core/DatabaseSetup.h"
#include "core/LogChain.h"
#include "core/Operators.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "db/DbMaintenance.h"
#include "db/Schema.h"
#include "db/ZvError.h"
#include "maintenance/Backup.h"
#include "db/SettingsDb.h"
#include "core/ui/TApplication.h"
#include "core/ui/TfrmDbConfig.h"
#include "core/ui/WidgetMessageService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Reads one line from standard input without echo when it is a terminal.
QString readSecretLine(const QString &prompt)
{
    // A terminal gets the prompt on standard error, so standard output carries only the tool's
    // results, and has echo turned off while the line is read; piped input gets neither the prompt
    // nor the echo change.
    const bool tty = isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        err() << prompt << Qt::flush;
        tcgetattr(STDIN_FILENO, &old);
        termios noecho = old;
        noecho.c_lflag &= ~ECHO;
        tcsetattr(STDIN_FILENO, TCSANOW, &noecho);
    }
    // One reader for the whole run: a reader reads ahead, and a second one
    // would miss the lines the first took (the administrator's password
    // after the server's).
    static QTextStream in(stdin);
    const QString line = in.readLine();
    // The saved terminal settings are put back after the read, and a newline is written because
    // the Enter the user typed was not echoed.
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err() << "\n" << Qt::flush;
    }
    return line;
}

// Gets a secret either from the file the option names or from standard input. An unreadable file
// ends the whole process with exit code 2 from here, without going back to the caller.
QString readSecret(const QCommandLineParser &p, const QString &fileOption, const QString &prompt, bool confirm)
{
    if (p.isSet(fileOption)) {
        QFile f(p.value(fileOption));
        if (!f.open(QIODevice::ReadOnly)) {
            err() << "不能读取文件: " << p.value(fileOption) << "\n";
            std::exit(2);
        }
        // Only one trailing line end is removed: "pw\r\n" becomes "pw", but "pw\n\n" becomes
        // "pw\n".
        QString s = QString::fromUtf8(f.readAll());
        if (s.endsWith(QLatin1Char('\n'))) s.chop(1);
        if (s.endsWith(QLatin1Char('\r'))) s.chop(1);
        return s;
    }
    const QString first = readSecretLine(prompt);
    // Confirmation is asked only on a terminal. Piped input is read as a single line, so a script
    // need not send the password twice.
    if (confirm && isatty(STDIN_FILENO)) {
        const QString second = readSecretLine(QStringLiteral("确认密码："));
        if (first != second) {
            err() << "【密码】前后输入不一致，请您重新输入\n";
            std::exit(2);
        }
    }
    return first;
}

// The connection the options name; false with a message when an option
// is not one the tool knows.
bool connectionFromOptions(const QCommandLineParser &p, const QString &home, ConnectionSettings *out, QString *error)
{
    ConnectionSettings cs;
    // The option has the default "sqlite", so a run without --engine takes the SQLite branch. The
    // value is lower-cased, so "PG" and "PostgreSQL" are accepted too.
    const QString engine = p.value(QStringLiteral("engine")).trimmed().toLower();
    if (engine == QLatin1String("postgresql") || engine == QLatin1String("pg")) {
        cs.engine = Engine::PostgreSQL;
        cs.setHostAndPort(p.value(QStringLiteral("host")));
        if (p.isSet(QStringLiteral("port"))) {
            bool ok = false;
            // "5432 " is trimmed and read as 5432. "0", "70000" and "abc" are rejected with the
            // message below.
            const int port = p.value(QStringLiteral("port")).trimmed().toInt(&ok);
            if (!ok || port < 1 || port > 65535) {
                *error = QStringLiteral("端口“%1”不对：--port 必须是 1 到 65535 之间的整数").arg(p.value(QStringLiteral("port")));
                return false;
            }
            // The port is assigned after setHostAndPort, so an explicit --port takes the place of
            // whatever port that call left from a "host:port" value.
            cs.port = port;
        }
        cs.user = p.value(QStringLiteral("user"));
        cs.database = p.value(QStringLiteral("database"));
        cs.peerAuth = p.isSet(QStringLiteral("peer"));
    } else if (engine == QLatin1String("sqlite")) {
        cs.engine = Engine::SQLite;
        // A relative --file is made absolute against the current folder. Without --file the
        // default database path of the home is used.
        cs.sqlitePath = p.isSet(QStringLiteral("file")) ? QFileInfo(p.value(QStringLiteral("file"))).absoluteFilePath()
                                                        : AppHome::DefaultDatabasePath(home);
    } else {
        *error = QStringLiteral("不认识的数据库类型“%1”：--engine 只能是 sqlite 或 postgresql").arg(p.value(QStringLiteral("engine")));
        return false;
    }
    *out = cs;
    return true;
}

// Whether an item name given on the command line is the server password's
// (whatever its spacing or case).
bool isPasswordItem(const QString &item)
{
    // " sqlserver_PWD " counts as the password item; "SqlServer_Pwd2" does not.
    return item.trimmed().compare(QLatin1String("SqlServer_Pwd"), Qt::CaseInsensitive) == 0;
}

// The first argument that is neither an option nor an option's value.
QString firstCommand(int argc, char **argv)
{
    // These are the options that take a value. When one is written as "--home /x", the next
    // argument is its value and not the command. "--home=/x" carries its value within itself.
    // Single-dash arguments are skipped alone.
    static const QStringList valued{"home", "engine", "file", "host", "port", "user", "database", "db-password-file",
                                    "shop-no", "shop-name", "admin", "admin-password-file", "days"};
    // This scan runs before any Qt application object exists. Only one can be made, and "window"
    // needs the widget kind while the other commands use the core kind. Example: "--home /x
    // window" skips "/x" and returns "window".
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--"))) {
            if (!a.contains(QLatin1Char('=')) && valued.contains(a.mid(2))) ++i;
            continue;
        }
        if (a.startsWith(QLatin1Char('-'))) continue;
        return a;
    }
    return QString();
}

// "window": the configuration window for the home.
int runWindow(int argc, char **argv)
{
    // Qt's own texts in Chinese and the program's icon, as in zvpos.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zvpos-dbtool"));
    QCommandLineParser p;
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("window"));
    p.addOption({QStringLiteral("home"), QStringLiteral("Program home (default: $ZVPOS_HOME or ~/.local/share/zvpos)."),
                 QStringLiteral("dir")});
    p.process(app);
    // An explicit home is made absolute and given a trailing slash, because later code appends
    // names straight onto it.
    const QString home = p.isSet(QStringLiteral("home"))
        ? QFileInfo(p.value(QStringLiteral("home"))).absoluteFilePath() + QLatin1Char('/')
        : AppHome::Resolve(QCoreApplication::applicationDirPath());
    WidgetMessageService::install();
    TfrmDbConfig window(home);
    // The exit code is 0 only when the window was accepted; closing or cancelling gives 1.
    return window.exec() == QDialog::Accepted ? 0 : 1;
}

// What createHome made: the connection and the first operator.
struct NewHome {
    ConnectionSettings cs;
    schema::InitialContent content;
    QString passwordSource;
    // The text shown to the user as the new database: the file path for SQLite, the database name
    // for PostgreSQL.
    QString databaseName() const { return cs.engine == Engine::SQLite ? cs.sqlitePath : cs.database; }
};

// Whether the server lets this user in without a password (a "trust" rule,
// or peer authentication on a socket): its maintenance database answers.
bool serverWantsNoPassword(ConnectionSettings cs)
{
    // cs is taken by value, so clearing the password and switching to the "postgres" database does
    // not touch the caller's settings. The opened connection is dropped at once; only whether it
    // opened matters.
    cs.password.clear();
    cs.database = QStringLiteral("postgres");
    QString error;
    return Database::open(cs, &error) != nullptr;
}

// "init" (withSettings) and "create-db": a new business database, and for
// init the settings database and INI file of a home that has none yet.
int createHome(const QCommandLineParser &p, const QString &home, bool withSettings, NewHome *made,
               const QString &shopNameWhenNone = QString(), bool askServerPasswordOnlyIfWanted = false)
{
    ConnectionSettings cs;
    QString optionError;
    if (!connectionFromOptions(p, home, &cs, &optionError)) {
        err() << optionError << "\n";
        return 2;
    }
    // With peer authentication no password is read. init and create-db always ask for one. demo
    // first tries the server without a password, asks only when that fails, and always reads an
    // explicitly given --db-password-file.
    if (cs.engine == Engine::PostgreSQL && !cs.peerAuth
        && (p.isSet(QStringLiteral("db-password-file")) || !askServerPasswordOnlyIfWanted || !serverWantsNoPassword(cs)))
        cs.password = readSecret(p, QStringLiteral("db-password-file"), QStringLiteral("数据库密码："), false);
    schema::InitialContent content;
    content.shopNo = p.value(QStringLiteral("shop-no"));
    content.shopName = p.isSet(QStringLiteral("shop-name")) ? p.value(QStringLiteral("shop-name")) : shopNameWhenNone;
    content.adminName = p.value(QStringLiteral("admin")).trimmed();
    // Exit code 2 means bad or missing input; exit code 1, below, means the databases could not be
    // made.
    if (content.adminName.isEmpty()) {
        err() << "管理员姓名不能为空，请你重新输入 (--admin)\n";
        return 2;
    }
    content.adminPassword = readSecret(p, QStringLiteral("admin-password-file"), QStringLiteral("管理员密码："), true);
    // No built-in password and no empty one: the administrator may do
    // everything in the shop.
    if (content.adminPassword.isEmpty()) {
        err() << "管理员密码不能为空 (--admin-password-file，或从标准输入读入)\n";
        return 2;
    }
    // This check comes before anything is created, so a home that already has settings gets no new
    // business database.
    if (withSettings && QFileInfo::exists(AppHome::SettingsPath(home))) {
        err() << "该程序目录已经有设置数据库: " << AppHome::SettingsPath(home) << "\n";
        return 1;
    }
    QString error;
    if (!DatabaseSetup::CreateBusinessDatabase(cs, content, &error)) {
        err() << error << "\n";
        return 1;
    }
    // The settings are written only after the business database was created, so a home's settings
    // never name a database whose creation failed.
    if (withSettings && !DatabaseSetup::WriteHomeSettings(home, cs, &error)) {
        err() << error << "\n";
        return 1;
    }
    made->cs = cs;
    made->content = content;
    // Only a description of where the password came from is kept for the summary, never the
    // password itself.
    made->passwordSource = p.isSet(QStringLiteral("admin-password-file"))
        ? QStringLiteral("文件 %1 中的密码").arg(QFileInfo(p.value(QStringLiteral("admin-password-file"))).absoluteFilePath())
        : QStringLiteral("创建时输入的密码");
    return 0;
}

// How to start the program: "zvpos" when it is installed on the PATH beside
// this tool; from a build folder, the path of the zvpos built there.
QString programToStart()
{
    const QDir here(QCoreApplication::applicationDirPath());
    // The candidates are the tool's own folder and the build layout's ../src/zvpos. The first
    // candidate that is an executable file decides the result; if neither is, the bare name is
    // returned.
    for (const QString &candidate : {here.filePath(QStringLiteral("zvpos")), here.filePath(QStringLiteral("../src/zvpos"))}) {
        const QFileInfo f(candidate);
        if (!f.isFile() || !f.isExecutable()) continue;
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("zvpos"));
        // The bare name is printed only when the PATH lookup finds the very same file after
        // resolving links; any other copy is given by its full path, so the printed line starts
        // the program built beside this tool.
        if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == f.canonicalFilePath()) return QStringLiteral("zvpos");
        return f.canonicalFilePath();
    }
    return QStringLiteral("zvpos");
}

// "demo": a new home as "init" makes it, filled with a demo shop.
int runDemo(const QCommandLineParser &p, const QString &home)
{
    demo::Options options;
    if (p.isSet(QStringLiteral("days"))) {
        bool ok = false;
        options.days = p.value(QStringLiteral("days")).toInt(&ok);
        // --days accepts 0 to 366; 0 gives a shop with goods and members but no past sales.
        if (!ok || options.days < 0 || options.days > 366) {
            err() << "--days 必须是 0 到 366 之间的整数\n";
            return 2;
        }
    }
    NewHome created;
    // The demo home is handed to people who try the program: it gets a
    // password of its own, never an empty one.
    const int code = createHome(p, home, true, &created, QStringLiteral("泽沃演示店"), true);
    if (code != 0) return code;
    // Flushed so the message appears before the slower steps that follow.
    out() << "数据库创建完毕: " << created.databaseName() << "\n" << Qt::flush;

    // The program's own start-up and login, then the shop's data.
    TDM dm;
    // The data module is made the global one for the rest of this function. The guard clears it
    // again on every return and on an exception, before dm is destroyed.
    SetDM(&dm);
    const auto release = qScopeGuard([] { SetDM(nullptr); });
    Startup startup(dm, home);
    // The database is opened the way the program does at start, from the settings just written
    // into the home.
    if (startup.ConnectDatabase() != Startup::Outcome::Continue) {
        err() << "不能打开新建的数据库\n";
        return 1;
    }
    // The login uses the administrator's name and password that were just stored, so the demo rows
    // carry that operator.
    if (Operators::Login(dm, created.content.adminName, created.content.adminPassword) != Operators::LoginResult::Success) {
        err() << "不能以管理员 " << created.content.adminName << " 登录新建的数据库\n";
        return 1;
    }
    demo::Report report;
    try {
        report = demo::FillDemoShop(dm, options, out());
    } catch (const ZvError &e) {
        err() << "演示数据生成失败: " << e.message() << "\n"
              << "（新建的程序目录和数据库只有部分演示数据，请删除后重新生成）\n";
        return 1;
    } catch (const std::exception &e) {
        err() << "演示数据生成失败: " << QString::fromLocal8Bit(e.what()) << "\n"
              << "（新建的程序目录和数据库只有部分演示数据，请删除后重新生成）\n";
        return 1;
    }
    out() << "\n演示商店已经建好: " << home << "\n"
          << "  商品 " << report.goods << " 种（" << report.goodsTypes << " 个商品类型），会员 " << report.members
          << " 名（" << report.memberTypes << " 个会员级别）\n"
          << "  过去 " << options.days << " 天的销售 " << report.receipts << " 单（会员 " << report.memberReceipts << " 单），"
          << report.lines << " 行\n";
    // The member-password line is printed only when the demo named a member with a password.
    if (!report.passwordMemberNo.isEmpty())
        out() << "  会员 " << report.passwordMemberNo << "（" << report.passwordMemberName << "）设了会员密码: "
              << report.memberPassword << "\n";
    out() << "登录名: " << created.content.adminName << "\n"
          << "密码: " << created.passwordSource << "\n"
          << "启动: ZVPOS_HOME=" << home << " " << programToStart() << "\n";
    return 0;
}

// The help text goes to standard error with exit code 2, the same code used for other bad input.
int usage(const QCommandLineParser &p)
{
    err() << p.helpText();
    return 2;
}

} // namespace

namespace {
int runCommand(int argc, char **argv)
{
    // A core application with no widgets, so these commands also run without a display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvpos-dbtool"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "泽沃商品销售管理系统 configuration tool.\n\n"
        "Commands:\n"
        "  init        create the settings database, the INI file and a new business database\n"
        "  create-db   create and initialise a business database (settings unchanged)\n"
        "  demo        as init, then fill the new database with a demo shop (goods, members, past sales)\n"
        "  list        print every settings item\n"
        "  get ITEM    print one settings item (SqlServer_Pwd masked unless --reveal)\n"
        "  set ITEM [VALUE]  write one settings item (SqlServer_Pwd is read from standard input)\n"
        "  test        open the business database the settings name and run its full integrity check\n"
        "  verify-log  check the seal of the operation log, workstation by workstation (exit 0 when every chain holds)\n"
        "  backup [FOLDER]  write a backup of the business database (default folder: BackupPath, else <home>/Backup)\n"
        "  restore FILE     replace the business database with a backup (a copy of the present data is kept)\n"
        "  window      open the configuration window"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("init, create-db, demo, list, get, set, test, verify-log, backup, restore or window"));
    p.addOptions({
        {QStringLiteral("home"), QStringLiteral("Program home (default: $ZVPOS_HOME or ~/.local/share/zvpos)."), QStringLiteral("dir")},
        {QStringLiteral("engine"), QStringLiteral("sqlite (default) or postgresql."), QStringLiteral("engine"), QStringLiteral("sqlite")},
        {QStringLiteral("file"), QStringLiteral("SQLite business database file (default <home>/Database/zvpos.db)."), QStringLiteral("path")},
        {QStringLiteral("host"), QStringLiteral("PostgreSQL host[:port] or socket folder."), QStringLiteral("host")},
        {QStringLiteral("port"), QStringLiteral("PostgreSQL port."), QStringLiteral("port")},
        {QStringLiteral("user"), QStringLiteral("PostgreSQL user."), QStringLiteral("user")},
        {QStringLiteral("database"), QStringLiteral("PostgreSQL database name."), QStringLiteral("name")},
        {QStringLiteral("peer"), QStringLiteral("Connect through the local socket with peer authentication (no password).")},
        {QStringLiteral("db-password-file"), QStringLiteral("Read the PostgreSQL password from this file (else asked, or read from standard input)."), QStringLiteral("file")},
        {QStringLiteral("shop-no"), QStringLiteral("Shop number (default 0001)."), QStringLiteral("no"), QStringLiteral("0001")},
        {QStringLiteral("shop-name"), QStringLiteral("Shop name."), QStringLiteral("name")},
        {QStringLiteral("admin"), QStringLiteral("Login name of the first operator."), QStringLiteral("name")},
        {QStringLiteral("admin-password-file"), QStringLiteral("Read the operator's password from this file (else asked, or read from standard input)."), QStringLiteral("file")},
        {QStringLiteral("days"), QStringLiteral("demo: days of past sales before today (default 14)."), QStringLiteral("n")},
        {QStringLiteral("reveal"), QStringLiteral("get: print the server password itself instead of a mask.")},
    });
    // process handles --help itself and rejects options it does not know, before any command runs.
    p.process(app);
    const QStringList args = p.positionalArguments();
    // Only the first positional argument is the command. The commands below check the count of the
    // rest themselves.
    if (args.isEmpty()) return usage(p);
    const QString cmd = args.first();
    const QString home = p.isSet(QStringLiteral("home"))
        ? QFileInfo(p.value(QStringLiteral("home"))).absoluteFilePath() + QLatin1Char('/')
        : AppHome::Resolve(QCoreApplication::applicationDirPath());
    QString error;

    if (cmd == QLatin1String("init") || cmd == QLatin1String("create-db")) {
        NewHome created;
        // Only init also writes the settings database and INI file; create-db leaves the home's
        // settings untouched.
        const int code = createHome(p, home, cmd == QLatin1String("init"), &created);
        if (code != 0) return code;
        out() << "数据库创建完毕: " << created.databaseName() << "\n";
        return 0;
    }
    if (cmd == QLatin1String("demo")) return runDemo(p, home);
    if (cmd == QLatin1String("verify-log")) {
        if (args.size() != 1) return usage(p);
        // The database the options name, else the one the settings name.
        ConnectionSettings cs;
        // isSet is true only for options given on the command line, so the default engine alone
        // does not count. --port, --user or --peer without one of these four still uses the home's
        // settings.
        const bool named = p.isSet(QStringLiteral("engine")) || p.isSet(QStringLiteral("file")) || p.isSet(QStringLiteral("host"))
                           || p.isSet(QStringLiteral("database"));
        if (named ? !connectionFromOptions(p, home, &cs, &error) : !DatabaseSetup::ReadHomeSettings(home, &cs, &error)) {
            err() << "连接失败: " << error << "\n";
            return 2;
        }
        // A password is read only for a connection named on the command line. A connection from
        // the settings uses what the settings hold, with no prompt.
        if (named && cs.engine == Engine::PostgreSQL && !cs.peerAuth
            && (p.isSet(QStringLiteral("db-password-file")) || !serverWantsNoPassword(cs)))
            cs.password = readSecret(p, QStringLiteral("db-password-file"), QStringLiteral("数据库密码："), false);
        auto db = Database::open(cs, &error);
        if (!db) {
            err() << "连接失败: " << error << "\n";
            return 2;
        }
        // A database without the log table ends with exit code 2 rather than counting as a chain
        // that holds.
        if (!db->tableExists(QStringLiteral("操作日志"))) {
            err() << "数据库里没有操作日志表\n";
            return 2;
        }
        // A database from before the seal gets its tables (as the program's start does).
        schema::EnsureIndexes(*db);
        const LogChain::Result r = LogChain::Verify(*db);
        for (const LogChain::Fault &f : r.faults) {
            // Each fault is classed as changed, removed, or, for any other kind, inserted later.
            const char *what = f.kind == LogChain::Fault::Kind::Changed ? "被改动"
                               : f.kind == LogChain::Fault::Kind::Removed ? "被删除" : "后来插入";
            out() << f.text << "\n";
            // A removed row has no ID, shown when the id is not positive; a fault without a valid
            // time shows "-".
            out() << "  收银机=" << f.posNo << " ID=" << (f.id > 0 ? QString::number(f.id) : QStringLiteral("(已删除)"))
                  << " 序号=" << f.seq << " 时间=" << (f.time.isValid() ? f.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QStringLiteral("-"))
                  << " 问题=" << QString::fromUtf8(what) << "\n";
        }
        if (r.holds()) out() << r.summary() << "\n";
        out() << "共检查 " << r.chains << " 台收银机的 " << r.sealedRows << " 条日志；启用校验以前的日志 " << r.unsealedRows << " 条\n";
        // Exit code 0 only when every chain holds, 1 when any fault was found, and 2 for the
        // connection and table failures above.
        return r.holds() ? 0 : 1;
    }

    // list and get only look: the file is opened read-only, so nothing is
    // ever written to it (a damaged one stays as it is for its repair).
    const bool onlyLooks = cmd == QLatin1String("list") || cmd == QLatin1String("get");
    // The settings database is opened only here, after init, create-db, demo and verify-log have
    // returned, so those commands run in a home without one.
    SettingsDb settings;
    if (!settings.open(AppHome::SettingsPath(home), &error, onlyLooks)) {
        err() << error << "\n";
        return 1;
    }
    if (cmd == QLatin1String("list")) {
        for (const auto &kv : settings.all())
            out() << kv.first << "=" << (isPasswordItem(kv.first) && !kv.second.isEmpty() ? QStringLiteral("******") : kv.second) << "\n";
        return 0;
    }
    if (cmd == QLatin1String("get")) {
        if (args.size() != 2) return usage(p);
        bool found = false;
        const QString v = settings.read(args[1], &found);
        if (!found) {
            err() << "找不到对应的项目\n";
            return 1;
        }
        // The mask goes to standard output and the hint to standard error, so a script reading the
        // value gets only "******".
        if (isPasswordItem(args[1]) && !v.isEmpty() && !p.isSet(QStringLiteral("reveal"))) {
            out() << "******\n";
            err() << "（密码已隐藏，加 --reveal 才显示）\n";
            return 0;
        }
        out() << v << "\n";
        return 0;
    }
    if (cmd == QLatin1String("set")) {
        if (args.size() < 2 || args.size() > 3) return usage(p);
        QString value;
        QString item = args[1];
        // The server password is never taken from the arguments, where it would be visible to
        // other processes. The item name is rewritten to its canonical spelling, so "
        // sqlserver_pwd " writes "SqlServer_Pwd".
        if (isPasswordItem(item)) {
            if (args.size() == 3) {
                err() << "服务器密码（SqlServer_Pwd）只从标准输入读入，不能写在命令行上\n";
                return 2;
            }
            item = QStringLiteral("SqlServer_Pwd");
            value = readSecretLine(QStringLiteral("数据库密码："));
        } else {
            // "set ITEM" with no value writes an empty string to the item.
            value = args.size() == 3 ? args[2] : QString();
        }
        try {
            settings.write(item, value);
        } catch (const ZvError &e) {
            err() << "设置项目“" << item.trimmed() << "”没有保存: " << e.message() << "\n";
            return 1;
        }
        return 0;
    }
    if (cmd == QLatin1String("test")) {
        ConnectionSettings cs;
        // The connection is taken from the home's settings only; connection options on the command
        // line are not used by test.
        if (!DatabaseSetup::ReadHomeSettings(home, &cs, &error) || !DatabaseSetup::TestConnection(cs, &error)) {
            err() << "连接失败: " << error << "\n";
            return 1;
        }
        // The engine's full check: a damaged database is named, not passed.
        dbmaint::CheckResult check;
        // SQLite is checked through its file path; PostgreSQL needs an open connection for its
        // check.
        if (cs.engine == Engine::SQLite) {
            check = dbmaint::SqliteCheck(cs.sqlitePath, false);
        } else {
            auto db = Database::open(cs, &error);
            if (!db) {
                err() << "连接失败: " << error << "\n";
                return 1;
            }
            check = dbmaint::PgCheck(*db, false);
        }
        // A damaged database gets the named damage message. A check that simply did not finish is
        // reported separately below. Both end with exit code 1.
        if (check.damaged()) {
            err() << dbmaint::DamagedMessage(cs, check.detail) << "\n";
            return 1;
        }
        if (!check.sound()) {
            err() << "数据库完整性检查没有完成: " << check.detail << "\n";
            return 1;
        }
        out() << "连接成功\n数据库完整性检查通过\n";
        return 0;
    }
    if (cmd == QLatin1String("backup") || cmd == QLatin1String("restore")) {
        ConnectionSettings cs;
        if (!DatabaseSetup::ReadHomeSettings(home, &cs, &error)) {
            err() << "连接失败: " << error << "\n";
            return 1;
        }
        if (cmd == QLatin1String("backup")) {
            if (args.size() > 2) return usage(p);
            // The folder is the argument, else the BackupPath setting, else "<home>Backup". home
            // ends in a slash when given by --home, so the sum is a path inside it.
            QString folder = args.size() == 2 ? args[1] : settings.read(QStringLiteral("BackupPath"));
            if (folder.trimmed().isEmpty()) folder = home + QStringLiteral("Backup");
            // The folder is created when missing; a failure here surfaces from BackupDatabase when
            // the file cannot be written.
            QDir().mkpath(folder);
            QString title = settings.read(QStringLiteral("BackupTitle")).trimmed();
            if (title.isEmpty()) title = Startup::ApplicationTitle();
            // The file name comes from the title and the engine; a relative folder is made
            // absolute against the current folder.
            const QString path = QDir(folder).absoluteFilePath(maintenance::BackupFileName(title, cs.engine));
            if (!maintenance::BackupDatabase(cs, path, {}, &error)) {
                err() << "数据备份失败: " << error << "\n";
                return 1;
            }
            out() << "数据备份完成: " << path << "\n";
            return 0;
        }
        if (args.size() != 2) return usage(p);
        maintenance::RestoreOptions o;
        // Each step on a line of its own as it starts.
        QString last;
        // A line is printed only when the step text changes. Calls (1,10,"A"), (2,10,"A"),
        // (3,10,"B") print "[1/10] A" and "[3/10] B".
        o.progress = [&last](int value, int maximum, const QString &step) {
            if (step == last) return;
            last = step;
            out() << "[" << value << "/" << maximum << "] " << step << "\n" << Qt::flush;
        };
        QString safety;
        // The backup path is made absolute before the restore. safety receives where the present
        // data was copied before it was replaced.
        if (!maintenance::RestoreDatabase(cs, QFileInfo(args[1]).absoluteFilePath(), o, &safety, &error)) {
            err() << "数据还原失败: " << error << "\n";
            return 1;
        }
        out() << "数据还原完成，原来的数据保留在: " << safety << "\n";
        return 0;
    }
    return usage(p);
}
} // namespace

// Every subcommand ends with a message and an exit code: an unexpected
// failure (a file that cannot be read or written) is said in Chinese and
// ends the tool with 1, never with an abort.
int main(int argc, char **argv)
{
    try {
        // The command is picked from the raw arguments because runWindow and runCommand each build
        // their own kind of application object, and only one may exist.
        if (firstCommand(argc, argv) == QLatin1String("window")) return runWindow(argc, argv);
        return runCommand(argc, argv);
    } catch (const ZvError &e) {
        err() << "操作没有完成: " << e.message() << "\n" << Qt::flush;
    } catch (const std::exception &e) {
        err() << "操作没有完成，程序运行出错: " << QString::fromLocal8Bit(e.what()) << "\n" << Qt::flush;
    }
    return 1;
}
