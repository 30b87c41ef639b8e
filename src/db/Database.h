#pragma once
#include "db/Dialect.h"

#include <QDateTime>
#include <QHash>
#include <QVector>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <memory>

// The rows of a result read whole (see Database::fetch).
struct RowSet {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    int indexOf(const QString &column) const { return int(columns.indexOf(column)); }
    QVariant value(int row, const QString &column) const
    {
        const int c = indexOf(column);
        return c < 0 ? QVariant() : rows[row][c];
    }
};

// Where the business database is.
struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString sqlitePath;      // embedded file
    QString host;            // server host name, address or Unix socket folder
    int port = 5432;
    QString user;
    QString password;
    QString database;
    bool peerAuth = false;   // local socket with peer authentication, no password

    // Parses "host[:port]"; a value starting with "/" is a socket folder.
    void setHostAndPort(const QString &hostPort);
};

// A column as declared in the database.
struct ColumnInfo {
    QString name;
    ColType type = ColType::Text;
    QString declaredType;
};

// One connection to the business database and the only way SQL reaches it.
// Every value is bound; unexpected failures raise ZvError with the database's
// message.
class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the database; on failure returns null and sets *error.
    static std::unique_ptr<Database> open(const ConnectionSettings &settings, QString *error);

    Engine engine() const { return m_dialect->engine(); }
    const Dialect &dialect() const { return *m_dialect; }
    // The connection's name (unique for the life of the program).
    QString connectionName() const { return m_db.connectionName(); }
    const ConnectionSettings &settings() const { return m_settings; }

    // Runs a statement with bound values (positional "?"). Other statements
    // may run while the result is read.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {});
    // The same, reading the result row by row as it is walked (long lists,
    // exports): no other statement may run on this connection until the
    // result has been read to its end.
    QSqlQuery stream(const QString &sql, const QVariantList &params = {});
    // Runs a statement that the program runs again and again (the goods
    // look-up of the sale window) through a statement kept prepared on the
    // connection, and reads its result whole: one round trip to a server
    // instead of three. At most maxRows rows are kept (all when negative).
    RowSet fetch(const QString &sql, const QVariantList &params = {}, int maxRows = -1);
    // Runs a statement; false (and the message in *error) instead of raising.
    bool tryExec(const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
    // First column of the first row, or an invalid QVariant without rows.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // The key of the row just inserted (statement must be an INSERT).
    qint64 insert(const QString &sql, const QVariantList &params = {});

    // The value bound for a date-time / date on this engine.
    static QVariant sqlDateTime(const QDateTime &dt);
    static QVariant sqlDate(const QDate &d);
    // Reads a date-time column value from either engine (NULL gives invalid).
    static QDateTime toDateTime(const QVariant &v);
    static bool toBool(const QVariant &v);

    // Catalogue.
    QStringList tables();
    QList<ColumnInfo> columns(const QString &table);
    bool tableExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);
    void invalidateCatalogue() { m_tablesCache.clear(); }

    // Transactions: nested begin() calls use savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

private:
    friend class BatchInsert;
    Database() = default;
    QSqlQuery run(const QString &sql, const QVariantList &params, bool forwardOnly);
    QVariant bindValue(const QVariant &v) const;

    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<Dialect> m_dialect;
    ConnectionSettings m_settings;
    QStringList m_tablesCache;
    int m_depth = 0;
};

// Runs a multi-row write as one unit: rolls back on destruction unless
// commit() was called.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try { m_db.rollback(); } catch (...) {}
        }
    }
    void commit() { m_db.commit(); m_done = true; }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};
