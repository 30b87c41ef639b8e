#pragma once
#include "db/Dialect.h"
#include "db/ZvError.h"

#include <QDateTime>
#include <QHash>
#include <QVector>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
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
    bool readOnly = false;   // SQLite: open the file for reading only (nothing is written to it)
    bool walJournal = true;  // SQLite: write-ahead log (false: a rollback journal, no side files)
    // How long a statement waits for a lock another workstation holds (the
    // same goods or member rows on a server, the write lock of the embedded
    // file) before it is refused with ZvError::Kind::Busy. Four busy tills
    // posting the same goods wait about 3 s at most.
    int lockWaitMs = 10000;
    // PostgreSQL: a session that stays idle inside a transaction this long
    // (a frozen workstation in the middle of a posting) is ended by the
    // server, which releases its locks; nothing of its work is saved.
    int idleInTransactionMs = 60000;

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
//
// Money read from the database: every money value read from a result (a
// column, a SUM(), an expression over money) is turned into Money with
// Money::fromVariant, never with toDouble() or toString() arithmetic. SQLite
// keeps NUMERIC values with decimals as binary floating point (ten rows of
// 0.10 sum to 0.9999999999999999) and PostgreSQL hands NUMERIC over as text;
// fromVariant rounds both to the fen.
//
// A lost server connection: when a statement fails because the connection
// to the server is gone, the connection is opened again (statements kept
// prepared included). Outside a transaction the statement then runs once
// more; inside one the work of the transaction is lost, so ZvError of kind
// ConnectionLost is raised with a message saying that nothing was saved, and
// every statement of the interrupted transaction fails the same way until
// the caller's Transaction objects have rolled back.
class ReaderPool;

class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the database; on failure returns null and sets *error to a
    // Chinese sentence saying what is wrong and what to do, followed by the
    // driver's text as a detail line (see describeOpenError).
    static std::unique_ptr<Database> open(const ConnectionSettings &settings, QString *error);
    // The message for a connection that could not be opened: what is wrong
    // and what to do, then "详细信息：" and the driver's text.
    static QString describeOpenError(const ConnectionSettings &settings, const QString &driverText);
    // The message shown when the server connection was lost in a transaction
    // that had written (nothing was saved) ...
    static QString connectionLostMessage();
    // ... and when it was lost while only reading (nothing could be read;
    // the connection is open again).
    static QString readLostMessage();
    // The message for a statement the database refused for a reason the
    // operator can act on: another workstation held the same rows too long
    // (Busy), a read-only file or folder (ReadOnly), a full disk (DiskFull).
    // A Chinese sentence that names the file or folder, then "详细信息：" and
    // the driver's text; empty (and *kind Other) for any other failure.
    static QString describeFailure(const ConnectionSettings &settings, const QString &nativeCode,
                                   const QString &driverText, ZvError::Kind *kind);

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

    // Inserts a row under a fresh number. The row is columns/values plus
    // numberColumn = a number: firstNumber first; when the database refuses
    // it as taken (another workstation saved the same number since it was
    // worked out), the next one (nextNumber(refused), by default
    // followingNumber) and so on. Each try runs in a savepoint of the
    // caller's transaction (or in a transaction of its own), so a refused
    // try leaves nothing behind. Returns the number the row got; *newId
    // receives its key. A refusal for any other reason, or after
    // maxAttempts tries, raises ZvError.
    QString insertNumbered(const QString &table, const QString &numberColumn, const QString &firstNumber,
                           const QStringList &columns, const QVariantList &values, qint64 *newId = nullptr,
                           const std::function<QString(const QString &refused)> &nextNumber = {},
                           int maxAttempts = 100);
    // The number after a record number: its last run of digits counts up,
    // growing past its width when it must ("A0099" -> "A0100", "A99" ->
    // "A100", "12-3" -> "12-4"); a number without digits gets "1" appended.
    static QString followingNumber(const QString &number);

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
    // A column name that comes from outside the code (a query dialog, an
    // export template, a setting) compared with the table's columns in the
    // database: the column's own spelling, or empty when the table has no
    // such column. The name is taken as it is: no quotes or brackets are
    // stripped, so nothing but a real column name passes.
    QString columnName(const QString &table, const QString &name);
    // The same, quoted for SQL; raises ZvError when it is not a column.
    QString checkedColumn(const QString &table, const QString &name);
    void invalidateCatalogue() { m_tablesCache.clear(); }

    // Read-only connections of the embedded engine on threads of their own
    // that read parts of a statement at once (PartedAggregate): readers of
    // them, opened at the first call and kept while this connection is open.
    ReaderPool &readers(int readers);
    // The write-ahead log's checkpoints of this SQLite connection (none on a
    // server, a read-only or a rollback-journal connection).
    const class WalCheckpoint *walCheckpoint() const { return m_checkpoint.get(); }

    // Transactions: nested begin() calls use savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

private:
    friend class BatchInsert;
    Database() = default;
    bool openConnection(QString *driverText);
    QSqlQuery run(const QString &sql, const QVariantList &params, bool forwardOnly);
    RowSet fetchOnce(const QString &sql, const QVariantList &params, int maxRows);
    QVariant bindValue(const QVariant &v) const;
    // Raises the ZvError for a failed statement. Returns instead (the caller
    // runs the statement once more, when `mayRetry`) when no transaction was
    // open and the connection was opened again: after it was lost, or after
    // the embedded file refused a write as read-only and its permissions are
    // right now.
    void failed(const QSqlError &error, const QString &sql, bool mayRetry = true);
    // Closes the connection and opens it again (statements kept prepared go).
    bool reopen(QString *driverText);
    // The embedded file refused a write as read-only: side files left
    // read-only by a connection that opened the file while it was read-only
    // get the file's permissions back. True when the file, its folder and
    // its side files can be written now.
    bool repairReadOnly();
    // Remembers whether the open transaction wrote anything.
    void noteStatement(const QString &sql);
    // Whether a failure means the server connection is gone: the client
    // library says so, or the failure does (after a server's immediate
    // shutdown the library reports the closed connection while it still
    // counts the connection as open).
    bool connectionLost(const QSqlError &error) const;
    // Whether the engine still holds a transaction on this connection.
    bool engineInTransaction() const;
    void checkNotLost() const;

    std::unique_ptr<ReaderPool> m_readers;
    // SQLite writer in WAL mode: the log's checkpoints, off the commit.
    std::unique_ptr<class WalCheckpoint> m_checkpoint;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<Dialect> m_dialect;
    ConnectionSettings m_settings;
    QStringList m_tablesCache;
    int m_depth = 0;
    // The server connection was lost inside a transaction: the depth is
    // wound down by the callers' rollbacks, every other statement fails.
    bool m_transactionLost = false;
    // The open transaction ran a statement that writes.
    bool m_wroteInTransaction = false;
    // The embedded file refused a write as read-only: the connection is
    // opened again before the next transaction once the permissions are right.
    bool m_reopenBeforeBegin = false;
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
