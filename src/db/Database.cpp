#include "db/Database.h"

#include "db/Money.h"
#include "db/ReaderPool.h"
#include "db/WalCheckpoint.h"
#include "db/ZvError.h"

#include <QAtomicInt>
#include <QDir>
#include <QStorageInfo>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {
QAtomicInt g_connectionCounter;

ColType typeFromDeclared(const QString &declared)
{
    const QString d = declared.trimmed().toUpper();
    if (d.startsWith(QLatin1String("VARCHAR")) || d.startsWith(QLatin1String("CHARACTER VARYING"))
        || d.startsWith(QLatin1String("CHAR")) || d.startsWith(QLatin1String("NVARCHAR")))
        return ColType::Text;
    if (d == QLatin1String("TEXT") || d.startsWith(QLatin1String("CLOB")) || d == QLatin1String("MEMO")) return ColType::Memo;
    if (d.startsWith(QLatin1String("NUMERIC")) || d.startsWith(QLatin1String("DECIMAL")) || d == QLatin1String("MONEY"))
        return ColType::Money;
    if (d.startsWith(QLatin1String("BOOL")) || d == QLatin1String("BIT")) return ColType::Boolean;
    if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIMESTAMP")) || d.startsWith(QLatin1String("TIME")))
        return ColType::DateTime;
    if (d.startsWith(QLatin1String("DOUBLE")) || d == QLatin1String("REAL") || d.startsWith(QLatin1String("FLOAT")))
        return ColType::Real;
    if (d.contains(QLatin1String("INT"))) return ColType::Integer;
    if (d == QLatin1String("BLOB") || d == QLatin1String("BYTEA") || d == QLatin1String("IMAGE")) return ColType::Image;
    return ColType::Text;
}
// zv_fold(text): the search form of a text (Dialect::foldForSearch): full-width
// digits and Latin letters become ASCII, ASCII letters lower case. Works on
// the UTF-8 bytes: U+FF10-FF19 are EF BC 90-99, U+FF21-FF3A EF BC A1-BA,
// U+FF41-FF5A EF BD 81-9A.
void sqliteFold(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char *in = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (!in) {
        sqlite3_result_null(ctx);
        return;
    }
    QByteArray out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const unsigned char b = in[i];
        if (b >= 'A' && b <= 'Z') {
            out.append(char(b + 32));
        } else if (b == 0xEF && i + 2 < n && (in[i + 1] == 0xBC || in[i + 1] == 0xBD)) {
            const unsigned char b1 = in[i + 1], b2 = in[i + 2];
            if (b1 == 0xBC && b2 >= 0x90 && b2 <= 0x99) { out.append(char('0' + (b2 - 0x90))); i += 2; }
            else if (b1 == 0xBC && b2 >= 0xA1 && b2 <= 0xBA) { out.append(char('a' + (b2 - 0xA1))); i += 2; }
            else if (b1 == 0xBD && b2 >= 0x81 && b2 <= 0x9A) { out.append(char('a' + (b2 - 0x81))); i += 2; }
            else out.append(char(b));
        } else {
            out.append(char(b));
        }
    }
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

PGconn *pgHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0)) return nullptr;
    return *static_cast<PGconn *const *>(v.constData());
}

QString sqlErrorText(const QSqlError &e)
{
    const QString msg = e.text().trimmed();
    return msg.isEmpty() ? QStringLiteral("数据库操作失败") : msg;
}

bool isDuplicate(Engine engine, const QSqlError &e)
{
    if (engine == Engine::PostgreSQL) return e.nativeErrorCode() == QLatin1String("23505");
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("2067") || code == QLatin1String("1555")
        || ((code == QLatin1String("19") || code.isEmpty()) && e.databaseText().contains(QLatin1String("UNIQUE constraint failed")));
}
} // namespace

void ConnectionSettings::setHostAndPort(const QString &hostPort)
{
    const QString t = hostPort.trimmed();
    if (t.startsWith(QLatin1Char('/'))) {
        // A socket folder, optionally followed by ":port".
        const int colon = t.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int p = colon > 0 ? t.mid(colon + 1).toInt(&ok) : 0;
        if (ok && p > 0) { host = t.left(colon); port = p; }
        else host = t;
        return;
    }
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !t.contains(QLatin1Char(']')) && t.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int p = t.mid(colon + 1).toInt(&ok);
        if (ok && p > 0) { host = t.left(colon); port = p; return; }
    }
    host = t;
}

Database::~Database()
{
    m_readers.reset();
    m_prepared.clear();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_checkpoint.reset();   // after the connection whose hook it is
}

std::unique_ptr<Database> Database::open(const ConnectionSettings &s, QString *error)
{
    std::unique_ptr<Database> d(new Database);
    d->m_settings = s;
    d->m_dialect = Dialect::create(s.engine);
    d->m_connectionName = QStringLiteral("zv_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    if (s.engine == Engine::SQLite) {
        d->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->m_connectionName);
        d->m_db.setDatabaseName(s.sqlitePath);
        // The write lock of the file is waited for as long as a server's row
        // lock, then the statement is refused (never an endless wait behind
        // a frozen workstation).
        const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::max(0, s.lockWaitMs));
        d->m_db.setConnectOptions(s.readOnly ? busy + QStringLiteral(";QSQLITE_OPEN_READONLY") : busy);
    } else {
        d->m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), d->m_connectionName);
        d->m_db.setDatabaseName(s.database);
        if (!s.host.isEmpty() && !(s.peerAuth && !s.host.startsWith(QLatin1Char('/'))))
            d->m_db.setHostName(s.host);
        if (s.port > 0) d->m_db.setPort(s.port);
        if (!s.user.isEmpty()) d->m_db.setUserName(s.user);
        if (!s.peerAuth) d->m_db.setPassword(s.password);
        d->m_db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    d->m_db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (s.engine == Engine::SQLite && !QFileInfo::exists(s.sqlitePath)) {
        if (error) *error = describeOpenError(s, QString());
        return nullptr;
    }
    QString driverText;
    if (!d->openConnection(&driverText)) {
        if (error) *error = describeOpenError(s, driverText);
        return nullptr;
    }
    return d;
}

bool Database::openConnection(QString *driverText)
{
    if (!m_db.open()) {
        *driverText = m_db.lastError().text();
        return false;
    }
    try {
        if (m_settings.engine == Engine::SQLite) {
            // A file that is not a database opens; the first read tells.
            exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
            if (!m_settings.readOnly) {
                exec(m_settings.walJournal ? QStringLiteral("PRAGMA journal_mode=WAL") : QStringLiteral("PRAGMA journal_mode=DELETE"));
                exec(QStringLiteral("PRAGMA synchronous=FULL"));
                // The log's checkpoints run on a worker, not in a sale's commit.
                if (m_settings.walJournal) {
                    if (!m_checkpoint) m_checkpoint = std::make_unique<WalCheckpoint>(sqliteHandle(m_db), m_settings.sqlitePath);
                    else m_checkpoint->attach(sqliteHandle(m_db));
                }
            }
            // A sale touches pages all over a large file (the goods rows and
            // their indexes, the sale lines' indexes): a page cache of 64 MB
            // (taken only as it fills) keeps the upper levels and recent
            // pages at hand instead of reading them again for every sale.
            exec(QStringLiteral("PRAGMA cache_size=-65536"));
            exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
            if (sqlite3 *h = sqliteHandle(m_db))
                sqlite3_create_function_v2(h, "zv_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqliteFold,
                                           nullptr, nullptr, nullptr);
        } else {
            exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
            exec(QStringLiteral("SET client_min_messages TO WARNING"));
            // A workstation stopped inside its transaction (frozen, in a
            // debugger) must not stop the others: a lock is waited for a
            // bounded time, and a session idle in a transaction is ended by
            // the server, which releases its row locks.
            exec(QStringLiteral("SET lock_timeout = %1").arg(std::max(0, m_settings.lockWaitMs)));
            exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(std::max(0, m_settings.idleInTransactionMs)));
        }
    } catch (const ZvError &e) {
        *driverText = e.message();
        m_db.close();
        return false;
    }
    return true;
}

ReaderPool &Database::readers(int readers)
{
    if (!m_readers || m_readers->size() < readers) {
        m_readers.reset();
        m_readers = std::make_unique<ReaderPool>(m_settings, readers);
    }
    return *m_readers;
}

QString Database::connectionLostMessage()
{
    return QStringLiteral("与数据库服务器的连接中断了，刚才的操作没有保存。连接已经重新建立，请重新操作一次。");
}

QString Database::readLostMessage()
{
    return QStringLiteral("与数据库服务器的连接中断了，数据没有读出来。连接已经重新建立，请重新操作一次。");
}

namespace {
// The folder of a file as the operator knows it.
QString folderOf(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absolutePath()); }

// The lead sentence for a full disk under the folder of `path`; for an I/O
// error only when that disk has (almost) no room left.
QString fullDiskLead(const QString &path, bool onlyWhenFull)
{
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    const bool full = !disk.isValid() || disk.bytesAvailable() < 1024 * 1024;
    if (onlyWhenFull && !full) return QString();
    const QString mount = disk.isValid() ? QStringLiteral("（%1）").arg(QDir::toNativeSeparators(disk.rootPath())) : QString();
    return QStringLiteral("存放数据库文件的磁盘%1已经满了，数据库不能写入：请清理文件夹“%2”所在磁盘的空间后再试。")
        .arg(mount, folderOf(path));
}

// The lead sentence for a file that cannot be written: the file itself, its
// folder (SQLite writes its journal and side files there) or a side file.
QString readOnlyLead(const QString &path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const QString name = QDir::toNativeSeparators(path);
    if (file.exists() && !file.isWritable())
        return QStringLiteral("数据库文件“%1”是只读的，不能保存数据：请给这个文件加上写权限后再试。").arg(name);
    if (folder.exists() && !folder.isWritable())
        return QStringLiteral("数据库文件“%1”所在的文件夹“%2”是只读的，不能保存数据：请给这个文件夹加上写权限后再试。")
            .arg(name, folderOf(path));
    for (const char *side : {"-wal", "-shm", "-journal"}) {
        const QFileInfo f(path + QLatin1String(side));
        if (f.exists() && !f.isWritable())
            return QStringLiteral("数据库文件“%1”的附属文件“%2”是只读的，不能保存数据：请给它加上写权限后再试。")
                .arg(name, QDir::toNativeSeparators(f.absoluteFilePath()));
    }
    return QStringLiteral("数据库文件“%1”是以只读方式打开的，不能保存数据：请检查文件和所在文件夹的写权限后再试。").arg(name);
}

QString withDriverText(const QString &lead, const QString &driverText)
{
    const QString d = driverText.trimmed();
    return d.isEmpty() ? lead : lead + QStringLiteral("\n详细信息：") + d;
}

// Whether a statement only reads (or only steers the transaction).
bool onlyReads(const QString &sql)
{
    const QString t = sql.trimmed().left(12).toUpper();
    for (const char *w : {"SELECT", "SHOW", "PRAGMA", "EXPLAIN", "VALUES", "SAVEPOINT", "RELEASE", "ROLLBACK", "BEGIN", "SET "})
        if (t.startsWith(QLatin1String(w))) return true;
    if (t.startsWith(QLatin1String("WITH"))) {
        const QString u = sql.toUpper();
        return !u.contains(QLatin1String("INSERT")) && !u.contains(QLatin1String("UPDATE")) && !u.contains(QLatin1String("DELETE"));
    }
    return false;
}
} // namespace

QString Database::describeFailure(const ConnectionSettings &s, const QString &nativeCode, const QString &driverText,
                                  ZvError::Kind *kind)
{
    const auto has = [&](const char *w) { return driverText.contains(QLatin1String(w), Qt::CaseInsensitive); };
    QString lead;
    ZvError::Kind k = ZvError::Kind::Other;
    // SQLite's primary result code is the low byte of the extended one.
    const int sqliteCode = s.engine == Engine::SQLite ? (nativeCode.toInt() & 0xff) : -1;
    if (s.engine == Engine::PostgreSQL ? nativeCode == QLatin1String("55P03") || has("lock timeout")
                                       : sqliteCode == SQLITE_BUSY || sqliteCode == SQLITE_LOCKED || has("database is locked")) {
        k = ZvError::Kind::Busy;
        lead = QStringLiteral("另一台工作站正在处理同样的商品或会员，等了 %1 秒还没有处理完，刚才的操作没有保存：请稍后再试一次。")
                   .arg(std::max(1, (s.lockWaitMs + 999) / 1000));
    } else if (s.engine == Engine::SQLite
               && (sqliteCode == SQLITE_READONLY || has("readonly database")
                   || (sqliteCode == SQLITE_CANTOPEN && !QFileInfo(QFileInfo(s.sqlitePath).absolutePath()).isWritable()))) {
        // (A folder that cannot be written refuses the journal of a write.)
        k = ZvError::Kind::ReadOnly;
        lead = readOnlyLead(s.sqlitePath);
    } else if (s.engine == Engine::SQLite && (sqliteCode == SQLITE_FULL || has("database or disk is full"))) {
        k = ZvError::Kind::DiskFull;
        lead = fullDiskLead(s.sqlitePath, false);
    } else if (s.engine == Engine::SQLite && (sqliteCode == SQLITE_IOERR || has("disk I/O error"))) {
        lead = fullDiskLead(s.sqlitePath, true);
        if (!lead.isEmpty()) k = ZvError::Kind::DiskFull;
    } else if (s.engine == Engine::SQLite
                   ? (sqliteCode == SQLITE_CORRUPT || has("malformed"))
                   : (nativeCode == QLatin1String("XX001") || nativeCode == QLatin1String("XX002"))) {
        // A damaged database: said as such, with the way back.
        lead = s.engine == Engine::SQLite
            ? QStringLiteral("数据库文件“%1”已经损坏，刚才的操作没有完成：请不要继续使用，用“数据还原”恢复最近一次的备份。")
                  .arg(QDir::toNativeSeparators(s.sqlitePath))
            : QStringLiteral("服务器上的数据库“%1”已经损坏，刚才的操作没有完成：请不要继续使用，用“数据还原”恢复最近一次的备份。")
                  .arg(s.database);
    } else if (s.engine == Engine::PostgreSQL
               && (nativeCode == QLatin1String("53100") || has("could not extend file") || has("No space left on device"))) {
        k = ZvError::Kind::DiskFull;
        lead = QStringLiteral("数据库服务器（%1）存放数据的磁盘已经满了，数据没有保存：请让管理员清理服务器上数据库所在磁盘的空间后再试。")
                   .arg(s.host.isEmpty() ? QStringLiteral("本机") : s.host);
    }
    if (kind) *kind = k;
    return lead.isEmpty() ? QString() : withDriverText(lead, driverText);
}

QString Database::describeOpenError(const ConnectionSettings &s, const QString &driverText)
{
    const QString t = driverText;
    // A failure the gateway has described already (a full disk while the
    // connection was set up) is said once.
    if (t.contains(QStringLiteral("\n详细信息：")) && !t.isEmpty() && t.at(0).unicode() >= 0x3400) return t;
    const auto has = [&](const char *w) { return t.contains(QLatin1String(w), Qt::CaseInsensitive); };
    QString lead;
    if (s.engine == Engine::SQLite) {
        if (!QFileInfo::exists(s.sqlitePath))
            lead = QStringLiteral("数据库文件“%1”不存在：请在数据库配置中选择正确的数据库文件，或新建一个数据库。").arg(s.sqlitePath);
        else if (has("not a database") || has("malformed") || has("corrupt") || has("file is encrypted"))
            lead = QStringLiteral("数据库文件“%1”已经损坏或不是本系统的数据库：请从备份恢复，或在数据库配置中选择正确的文件。")
                       .arg(s.sqlitePath);
        else if (has("locked") || has("busy"))
            lead = QStringLiteral("数据库文件“%1”正被别的程序占用：请稍后再试，或关闭正在使用它的程序。").arg(s.sqlitePath);
        else if (has("database or disk is full") || (has("disk I/O error") && !fullDiskLead(s.sqlitePath, true).isEmpty()))
            lead = fullDiskLead(s.sqlitePath, false);
        else if (has("readonly") || has("read-only"))
            lead = readOnlyLead(s.sqlitePath);
        else if (has("permission") || has("unable to open"))
            lead = QStringLiteral("数据库文件“%1”打不开：请检查文件和所在文件夹的读写权限。").arg(s.sqlitePath);
        else
            lead = QStringLiteral("数据库文件“%1”打不开：请检查数据库配置。").arg(s.sqlitePath);
    } else {
        const QString server = s.host.isEmpty() ? QStringLiteral("本机") : s.host;
        if (has("password authentication failed") || has("no password supplied") || has("authentication failed"))
            lead = QStringLiteral("数据库服务器拒绝了用户“%1”的登录：用户名或密码不对，请在数据库配置中改正。").arg(s.user);
        else if (has("does not exist") && has("database"))
            lead = QStringLiteral("服务器上没有数据库“%1”：请在数据库配置中改正数据库名称，或先建立这个数据库。").arg(s.database);
        else if (has("role") && has("does not exist"))
            lead = QStringLiteral("数据库服务器上没有用户“%1”：请在数据库配置中改正用户名。").arg(s.user);
        else if (has("could not connect") || has("connection refused") || has("no such file or directory")
                 || has("could not translate host name") || has("timeout expired") || has("connection to server")
                 || has("no route to host") || has("network is unreachable") || has("starting up") || has("shutting down"))
            lead = QStringLiteral("连接不上数据库服务器（%1，端口 %2）：请确认服务器已经启动，地址和端口正确，网络畅通。")
                       .arg(server)
                       .arg(s.port);
        else if (has("permission denied"))
            lead = QStringLiteral("用户“%1”没有使用数据库“%2”的权限：请让数据库管理员授权。").arg(s.user, s.database);
        else if (has("could not extend file") || has("No space left on device"))
            lead = QStringLiteral("数据库服务器（%1）存放数据的磁盘已经满了：请让管理员清理服务器上数据库所在磁盘的空间后再试。").arg(server);
        else
            lead = QStringLiteral("打不开服务器上的数据库“%1”：请检查数据库配置。").arg(s.database);
    }
    const QString detail = t.trimmed();
    return detail.isEmpty() ? lead : lead + QStringLiteral("\n详细信息：") + detail;
}

QVariant Database::sqlDateTime(const QDateTime &dt)
{
    if (!dt.isValid()) return QVariant(QMetaType(QMetaType::QString));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QVariant Database::sqlDate(const QDate &d)
{
    if (!d.isValid()) return QVariant(QMetaType(QMetaType::QString));
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime Database::toDateTime(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid()) dt = QDateTime::fromString(s.left(19), Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) dt = d.startOfDay();
    }
    return dt;
}

bool Database::toBool(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return false;
    if (v.metaType().id() == QMetaType::Bool) return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("t")) return true;
    bool ok = false;
    const double n = s.toDouble(&ok);
    return ok && n != 0;
}

QVariant Database::bindValue(const QVariant &v) const
{
    if (!v.isValid()) return QVariant(QMetaType(QMetaType::QString));
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: return sqlDateTime(v.toDateTime());
    case QMetaType::QDate: return sqlDate(v.toDate());
    case QMetaType::Bool:
        if (engine() == Engine::SQLite) return v.toBool() ? 1 : 0;
        return v;
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>().toSql();
    return v;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params)
{
    // The server driver reads a forward-only result row by row and drops
    // what is unread when the connection runs another statement, so there
    // a result is read whole: callers may run statements while they walk it.
    return run(sql, params, engine() == Engine::SQLite);
}

QSqlQuery Database::stream(const QString &sql, const QVariantList &params)
{
    return run(sql, params, true);
}

bool Database::connectionLost(const QSqlError &error) const
{
    if (engine() != Engine::PostgreSQL) return false;
    PGconn *c = pgHandle(m_db);
    if (!c || PQstatus(c) == CONNECTION_BAD) return true;
    // Connection failures (class 08) and a server shutting down or ended.
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03"))
        return true;
    const QString text = error.text();
    for (const char *w : {"server closed the connection unexpectedly", "no connection to the server",
                          "could not send data to server", "could not receive data from server",
                          "terminating connection due to"})
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
    return false;
}

bool Database::engineInTransaction() const
{
    if (engine() == Engine::SQLite) {
        sqlite3 *h = sqliteHandle(m_db);
        return h && sqlite3_get_autocommit(h) == 0;
    }
    PGconn *c = pgHandle(m_db);
    if (!c) return false;
    const PGTransactionStatusType st = PQtransactionStatus(c);
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
}

void Database::checkNotLost() const
{
    if (m_transactionLost) throw ZvError(connectionLostMessage(), ZvError::Kind::ConnectionLost);
}

bool Database::reopen(QString *driverText)
{
    // Every result and prepared statement of the old connection goes with it.
    m_prepared.clear();
    m_db.close();
    return openConnection(driverText);
}

bool Database::repairReadOnly()
{
    if (engine() != Engine::SQLite || m_settings.readOnly) return false;
    const QFileInfo file(m_settings.sqlitePath);
    const QFileInfo folder(file.absolutePath());
    if (!file.isWritable() || !folder.isWritable()) return false;
    // A side file made while the database file was read-only got its
    // permissions; it keeps refusing writes after the file itself is
    // writable again, until it has the file's permissions too.
    bool sound = true;
    for (const char *side : {"-wal", "-shm"}) {
        QFile f(m_settings.sqlitePath + QLatin1String(side));
        if (!f.exists() || QFileInfo(f).isWritable()) continue;
        if (!f.setPermissions(f.permissions() | QFile::permissions(m_settings.sqlitePath))) sound = false;
    }
    return sound;
}

void Database::noteStatement(const QString &sql)
{
    if (m_depth > 0 && !m_wroteInTransaction && !onlyReads(sql)) m_wroteInTransaction = true;
}

void Database::failed(const QSqlError &error, const QString &sql, bool mayRetry)
{
    if (!connectionLost(error)) {
        ZvError::Kind kind = ZvError::Kind::Other;
        const QString described = describeFailure(m_settings, error.nativeErrorCode(), sqlErrorText(error), &kind);
        if (kind == ZvError::Kind::ReadOnly) {
            // Once the permissions are right, the connection (and its side
            // files) is opened again: at once outside a transaction, else
            // before the next transaction.
            m_reopenBeforeBegin = true;
            if (m_depth == 0 && mayRetry && repairReadOnly()) {
                QString driverText;
                if (reopen(&driverText)) {
                    m_reopenBeforeBegin = false;
                    return;
                }
            }
        }
        if (!described.isEmpty()) throw ZvError(described, kind);
        throw ZvError(sqlErrorText(error),
                      isDuplicate(engine(), error) ? ZvError::Kind::Duplicate : ZvError::Kind::Other);
    }
    // The server is gone (restarted, or the connection was ended).
    QString driverText;
    const bool reopened = reopen(&driverText);
    if (m_depth > 0) {
        m_transactionLost = true;
        throw ZvError(m_wroteInTransaction ? connectionLostMessage() : readLostMessage(), ZvError::Kind::ConnectionLost);
    }
    if (!reopened) {
        const QString lead = onlyReads(sql)
            ? QStringLiteral("与数据库服务器的连接中断了，数据没有读出来，重新连接也没有成功：请确认数据库服务器已经启动，稍后再试。")
            : QStringLiteral("与数据库服务器的连接中断了，重新连接没有成功，刚才的操作没有保存。");
        throw ZvError(withDriverText(lead, driverText), ZvError::Kind::ConnectionLost);
    }
    // No transaction was open: the caller runs the statement once more.
    if (!mayRetry) throw ZvError(onlyReads(sql) ? readLostMessage() : connectionLostMessage(), ZvError::Kind::ConnectionLost);
}

QSqlQuery Database::run(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    checkNotLost();
    noteStatement(sql);
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(m_db);
        q.setForwardOnly(forwardOnly);
        bool ok;
        if (params.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                for (int i = 0; i < params.size(); ++i) q.bindValue(i, bindValue(params[i]));
                ok = q.exec();
            }
        }
        if (ok) return q;
        const QSqlError e = q.lastError();
        q = QSqlQuery();
        failed(e, sql, attempt == 0);   // raises unless the connection was opened again outside a transaction
    }
}

RowSet Database::fetch(const QString &sql, const QVariantList &params, int maxRows)
{
    checkNotLost();
    noteStatement(sql);
    try {
        return fetchOnce(sql, params, maxRows);
    } catch (const QSqlError &e) {
        m_prepared.remove(sql);
        failed(e, sql);   // raises unless the connection was opened again outside a transaction
    }
    try {
        return fetchOnce(sql, params, maxRows);
    } catch (const QSqlError &e) {
        m_prepared.remove(sql);
        failed(e, sql, false);
    }
    return RowSet();
}

RowSet Database::fetchOnce(const QString &sql, const QVariantList &params, int maxRows)
{
    std::shared_ptr<QSqlQuery> &slot = m_prepared[sql];
    if (!slot) {
        // A small cache: a program runs a handful of such statements.
        if (m_prepared.size() > 64) {
            m_prepared.clear();
            return fetchOnce(sql, params, maxRows);
        }
        auto q = std::make_shared<QSqlQuery>(m_db);
        q->setForwardOnly(engine() == Engine::SQLite);
        if (!q->prepare(sql)) {
            const QSqlError e = q->lastError();
            m_prepared.remove(sql);
            throw e;
        }
        slot = q;
    }
    std::shared_ptr<QSqlQuery> keep = slot;
    QSqlQuery &q = *keep;
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, bindValue(params[i]));
    if (!q.exec()) throw q.lastError();
    RowSet r;
    const QSqlRecord rec = q.record();
    for (int c = 0; c < rec.count(); ++c) r.columns << rec.fieldName(c);
    // Values are handed over as the engine gives them; money among them is
    // read by the caller through Money::fromVariant (see the class comment).
    while (q.next()) {
        if (maxRows >= 0 && r.rows.size() >= maxRows) continue;   // read to the end all the same
        QVector<QVariant> row(rec.count());
        for (int c = 0; c < rec.count(); ++c) row[c] = q.value(c);
        r.rows.push_back(std::move(row));
    }
    // Ends the result but keeps the statement prepared.
    q.finish();
    return r;
}

bool Database::tryExec(const QString &sql, const QVariantList &params, QString *error)
{
    // A failure inside a transaction must not poison it on PostgreSQL, so
    // the statement runs in its own savepoint there.
    const bool guard = m_depth > 0;
    if (guard) exec(QStringLiteral("SAVEPOINT zv_try"));
    try {
        // A statement with values is kept prepared (the log line of every
        // sale comes this way); one without runs as it is (it may be one
        // the server cannot prepare, such as a table change).
        if (params.isEmpty()) exec(sql, params);
        else fetch(sql, params);
        if (guard) exec(QStringLiteral("RELEASE SAVEPOINT zv_try"));
        return true;
    } catch (const ZvError &e) {
        if (e.kind() == ZvError::Kind::ConnectionLost) throw;
        if (guard) {
            try {
                exec(QStringLiteral("ROLLBACK TO SAVEPOINT zv_try"));
                exec(QStringLiteral("RELEASE SAVEPOINT zv_try"));
            } catch (...) {}
        }
        if (error) *error = e.message();
        return false;
    }
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    if (q.next()) return q.value(0);
    return QVariant();
}

qint64 Database::insert(const QString &sql, const QVariantList &params)
{
    if (engine() == Engine::PostgreSQL) {
        QSqlQuery q = exec(sql + QStringLiteral(" RETURNING \"ID\""), params);
        if (q.next()) return q.value(0).toLongLong();
        return 0;
    }
    QSqlQuery q = exec(sql, params);
    return q.lastInsertId().toLongLong();
}

QStringList Database::tables()
{
    if (!m_tablesCache.isEmpty()) return m_tablesCache;
    QStringList r;
    if (engine() == Engine::SQLite) {
        QSqlQuery q = exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
        while (q.next()) r << q.value(0).toString();
    } else {
        QSqlQuery q = exec(QStringLiteral(
            "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace "
            "WHERE c.relkind IN ('r','p') AND n.nspname = current_schema() ORDER BY c.oid"));
        while (q.next()) r << q.value(0).toString();
    }
    m_tablesCache = r;
    return r;
}

bool Database::tableExists(const QString &table)
{
    const QString t = Dialect::bareName(table);
    for (const QString &n : tables())
        if (n.compare(t, Qt::CaseInsensitive) == 0) return true;
    // The cache may predate a table created by another connection.
    m_tablesCache.clear();
    for (const QString &n : tables())
        if (n.compare(t, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QList<ColumnInfo> Database::columns(const QString &table)
{
    QList<ColumnInfo> r;
    QString actual = Dialect::bareName(table);
    for (const QString &n : tables())
        if (n.compare(actual, Qt::CaseInsensitive) == 0) actual = n;
    if (engine() == Engine::SQLite) {
        QSqlQuery q = exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), {actual});
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(0).toString();
            c.declaredType = q.value(1).toString();
            c.type = typeFromDeclared(c.declaredType);
            r << c;
        }
        // The key is declared INTEGER PRIMARY KEY.
        QSqlQuery pk = exec(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk=1"), {actual});
        if (pk.next())
            for (auto &c : r)
                if (c.name == pk.value(0).toString()) c.type = ColType::Key;
    } else {
        QSqlQuery q = exec(QStringLiteral(
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity "
            "FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid JOIN pg_namespace n ON n.oid=c.relnamespace "
            "WHERE c.relname=? AND n.nspname=current_schema() AND a.attnum>0 AND NOT a.attisdropped "
            "ORDER BY a.attnum"), {actual});
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(0).toString();
            c.declaredType = q.value(1).toString();
            c.type = q.value(2).toString().isEmpty() ? typeFromDeclared(c.declaredType) : ColType::Key;
            r << c;
        }
    }
    return r;
}

bool Database::columnExists(const QString &table, const QString &column)
{
    const QString c = Dialect::bareName(column).trimmed();
    for (const auto &info : columns(table))
        if (info.name.compare(c, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString Database::columnName(const QString &table, const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return QString();
    for (const auto &info : columns(table))
        if (info.name.compare(n, Qt::CaseInsensitive) == 0) return info.name;
    return QString();
}

QString Database::checkedColumn(const QString &table, const QString &name)
{
    const QString c = columnName(table, name);
    if (c.isEmpty()) throw ZvError(QStringLiteral("表\"%1\"没有列\"%2\"").arg(table, name));
    return Dialect::quoteIdent(c);
}

void Database::begin()
{
    checkNotLost();
    if (m_depth == 0) {
        m_wroteInTransaction = false;
        if (m_reopenBeforeBegin && repairReadOnly()) {
            // A write was refused as read-only and the permissions are right
            // now: a fresh connection and side files.
            QString driverText;
            if (reopen(&driverText)) m_reopenBeforeBegin = false;
        }
        if (engine() == Engine::SQLite) exec(QStringLiteral("BEGIN IMMEDIATE"));
        else exec(QStringLiteral("BEGIN"));
    } else {
        exec(QStringLiteral("SAVEPOINT zv_sp%1").arg(m_depth));
    }
    ++m_depth;
}

void Database::commit()
{
    if (m_depth <= 0) return;
    checkNotLost();
    if (m_depth == 1) {
        try {
            exec(QStringLiteral("COMMIT"));
        } catch (const ZvError &e) {
            // A refused COMMIT (a deferred constraint, a busy file) leaves
            // SQLite in the transaction, which the caller then rolls back;
            // PostgreSQL has ended it.
            if (e.kind() != ZvError::Kind::ConnectionLost && !engineInTransaction()) m_depth = 0;
            throw;
        }
        m_depth = 0;
    } else {
        exec(QStringLiteral("RELEASE SAVEPOINT zv_sp%1").arg(m_depth - 1));
        --m_depth;
    }
}

void Database::rollback()
{
    if (m_depth <= 0) return;
    --m_depth;
    if (m_transactionLost) {
        // The server ended the transaction with the connection.
        if (m_depth == 0) m_transactionLost = false;
        return;
    }
    if (m_depth == 0) exec(QStringLiteral("ROLLBACK"));
    else {
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT zv_sp%1").arg(m_depth));
        exec(QStringLiteral("RELEASE SAVEPOINT zv_sp%1").arg(m_depth));
    }
}

QString Database::followingNumber(const QString &number)
{
    qsizetype end = number.size();
    while (end > 0 && !number[end - 1].isDigit()) --end;
    if (end == 0) return number + QLatin1Char('1');
    // With a suffix after a dash ("12-3"), the suffix counts.
    qsizetype begin = end;
    while (begin > 0 && number[begin - 1] >= QLatin1Char('0') && number[begin - 1] <= QLatin1Char('9')) --begin;
    QString digits = number.mid(begin, end - begin);
    int i = int(digits.size()) - 1;
    while (i >= 0) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            break;
        }
    }
    if (i < 0) digits.prepend(QLatin1Char('1'));
    return number.left(begin) + digits + number.mid(end);
}

QString Database::insertNumbered(const QString &table, const QString &numberColumn, const QString &firstNumber,
                                 const QStringList &columns, const QVariantList &values, qint64 *newId,
                                 const std::function<QString(const QString &)> &nextNumber, int maxAttempts)
{
    QStringList cols{Dialect::quoteIdent(numberColumn)};
    QStringList marks{QStringLiteral("?")};
    for (const QString &c : columns) {
        cols << Dialect::quoteIdent(c);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(Dialect::quoteIdent(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const QString taken = QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(Dialect::quoteIdent(table), Dialect::quoteIdent(numberColumn));
    QString number = firstNumber;
    for (int attempt = 1;; ++attempt) {
        begin();   // a savepoint inside the caller's transaction
        try {
            const qint64 id = insert(sql, QVariantList{number} + values);
            commit();
            if (newId) *newId = id;
            return number;
        } catch (const ZvError &e) {
            if (e.kind() == ZvError::Kind::ConnectionLost) throw;
            rollback();
            // Only a number that is really there now counts as taken; any
            // other unique key refused (a name) goes to the caller.
            if (e.kind() != ZvError::Kind::Duplicate || !scalar(taken, {number}).isValid()) throw;
            if (attempt >= maxAttempts)
                throw ZvError(QStringLiteral("找不到空闲的编号（最后试的是 %1），请稍后再试").arg(number));
            QString next = nextNumber ? nextNumber(number) : followingNumber(number);
            if (next.isEmpty() || next == number) next = followingNumber(number);
            number = next;
        }
    }
}
