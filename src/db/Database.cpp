#include "db/Database.h"

#include "db/Money.h"
#include "db/ZvError.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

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
    m_prepared.clear();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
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
        d->m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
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
        if (error) *error = QStringLiteral("数据库文件不存在: %1").arg(s.sqlitePath);
        return nullptr;
    }
    if (!d->m_db.open()) {
        if (error) *error = d->m_db.lastError().text();
        return nullptr;
    }
    try {
        if (s.engine == Engine::SQLite) {
            d->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            d->exec(QStringLiteral("PRAGMA synchronous=FULL"));
            d->exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        } else {
            d->exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
            d->exec(QStringLiteral("SET client_min_messages TO WARNING"));
        }
    } catch (const ZvError &e) {
        if (error) *error = e.message();
        return nullptr;
    }
    return d;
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

QSqlQuery Database::run(const QString &sql, const QVariantList &params, bool forwardOnly)
{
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
    if (!ok) {
        const QString msg = q.lastError().text();
        throw ZvError(msg.isEmpty() ? QStringLiteral("数据库操作失败") : msg);
    }
    return q;
}

RowSet Database::fetch(const QString &sql, const QVariantList &params, int maxRows)
{
    std::shared_ptr<QSqlQuery> &slot = m_prepared[sql];
    if (!slot) {
        // A small cache: a program runs a handful of such statements.
        if (m_prepared.size() > 64) {
            m_prepared.clear();
            return fetch(sql, params, maxRows);
        }
        auto q = std::make_shared<QSqlQuery>(m_db);
        q->setForwardOnly(engine() == Engine::SQLite);
        if (!q->prepare(sql)) {
            const QString msg = q->lastError().text();
            m_prepared.remove(sql);
            throw ZvError(msg.isEmpty() ? QStringLiteral("数据库操作失败") : msg);
        }
        slot = q;
    }
    QSqlQuery &q = *slot;
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, bindValue(params[i]));
    if (!q.exec()) {
        const QString msg = q.lastError().text();
        m_prepared.remove(sql);
        throw ZvError(msg.isEmpty() ? QStringLiteral("数据库操作失败") : msg);
    }
    RowSet r;
    const QSqlRecord rec = q.record();
    for (int c = 0; c < rec.count(); ++c) r.columns << rec.fieldName(c);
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
        exec(sql, params);
        if (guard) exec(QStringLiteral("RELEASE SAVEPOINT zv_try"));
        return true;
    } catch (const ZvError &e) {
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

void Database::begin()
{
    if (m_depth == 0) {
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
    --m_depth;
    if (m_depth == 0) exec(QStringLiteral("COMMIT"));
    else exec(QStringLiteral("RELEASE SAVEPOINT zv_sp%1").arg(m_depth));
}

void Database::rollback()
{
    if (m_depth <= 0) return;
    --m_depth;
    if (m_depth == 0) exec(QStringLiteral("ROLLBACK"));
    else {
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT zv_sp%1").arg(m_depth));
        exec(QStringLiteral("RELEASE SAVEPOINT zv_sp%1").arg(m_depth));
    }
}
