/*
 * Keeps a local SQLite copy of the tables RowChanges::Tables lists, read from a server. Open
 * creates the file owner-only, opens it with a lock wait, and ensureTables adds missing tables,
 * the state tables zv_copy_state (per table: change mark, operator scope, refresh time) and
 * zv_copy_server (the source's identity), and the search index. Refresh, in one transaction, reads
 * a table whole when it has no mark, the source differs or the operator scope changed, otherwise
 * only the rows zv_row_changes lists since its mark, then stores the new marks. CopiedFrom,
 * LastRefresh and Complete only read the state tables.
 */
#include "db/LocalCopy.h"

#include "db/RowChanges.h"
#include "db/Schema.h"
#include "db/SearchIndex.h"
#include "db/ZvError.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalCopy {
namespace {

const QString kState = QStringLiteral("zv_copy_state");
const QString kOperators = QStringLiteral("管理员档案");

// Columns not copied (a member's picture).
bool skipped(const QString &table, const QString &column)
{
    return table == QStringLiteral("会员档案") && (column == QStringLiteral("IMAGE") || column == QStringLiteral("照片"));
}

QStringList copiedColumns(const schema::Table &t)
{
    QStringList c;
    for (const auto &col : t.columns)
        if (!skipped(t.name, col.name)) c << col.name;
    return c;
}

QString quotedList(const QStringList &columns, const QString &prefix = QString())
{
    QStringList q;
    for (const QString &c : columns) q << prefix + Dialect::quoteIdent(c);
    return q.join(QLatin1Char(','));
}

// Example: 3 gives "?,?,?"; 0 gives an empty string.
QString placeholders(int n)
{
    QString m;
    for (int i = 0; i < n; ++i) m += i ? QStringLiteral(",?") : QStringLiteral("?");
    return m;
}

// Throws ZvError when a listed table has no schema definition; the transaction commits only when
// every table, both state tables and the index are in place.
void ensureTables(Database &copy)
{
    Transaction tx(copy);
    for (const QString &name : RowChanges::Tables()) {
        if (copy.tableExists(name)) continue;
        const schema::Table *t = schema::FindTable(name);
        if (!t) throw ZvError(QStringLiteral("本地副本缺少数据表定义：") + name);
        for (const QString &s : schema::CreateStatements(*t, copy.dialect())) copy.exec(s);
        copy.invalidateCatalogue();
    }
    // Only zv_copy_state is looked for; the two state tables are always created together.
    if (!copy.tableExists(kState)) {
        copy.exec(QStringLiteral("CREATE TABLE zv_copy_state (tbl TEXT PRIMARY KEY, mark INTEGER NOT NULL, scope TEXT, "
                                 "refreshed TEXT)"));
        copy.exec(QStringLiteral("CREATE TABLE zv_copy_server (identity TEXT NOT NULL)"));
        copy.invalidateCatalogue();
    }
    // The goods look-up finds goods through the same search index as on an
    // embedded database.
    SearchIndex::EnsureIndex(copy);
    tx.commit();
}

} // namespace

QString DefaultPath(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("Database/zvpos-copy.db"));
}

std::unique_ptr<Database> Open(const QString &path, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Created owner-only before SQLite opens it (its side files take the
    // file's permissions).
    const QByteArray p = QFile::encodeName(path);
    // Without O_EXCL an existing file is opened and kept; the mode argument only applies to a new
    // file, which is why fchmod follows for an existing one.
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = QStringLiteral("本地副本文件无法创建：") + path;
        return nullptr;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    ConnectionSettings cs;
    cs.engine = Engine::SQLite;
    cs.sqlitePath = path;
    // A sale journaled while the server is away waits at most this long
    // for the refresh's write to the same file.
    cs.lockWaitMs = 5000;
    std::unique_ptr<Database> db = Database::open(cs, error);
    if (!db) return nullptr;
    try {
        ensureTables(*db);
    } catch (const ZvError &e) {
        if (error) *error = e.message();
        return nullptr;
    }
    return db;
}

RefreshResult Refresh(Database &server, Database &copy, const QStringList &operators)
{
    RefreshResult result;
    // Normalised so the same set of operators always gives the same scopeText: ["b","a","a",""]
    // becomes "a\nb".
    QStringList scope = operators;
    scope.removeAll(QString());
    scope.removeDuplicates();
    scope.sort();
    const QString scopeText = scope.join(QLatin1Char('\n'));

    // The mark comes before any read: whatever commits after it is read next time.
    const qint64 mark = RowChanges::Mark(server);

    QHash<QString, qint64> marks;
    QHash<QString, QString> scopes;
    // A copy of another server's tables is read whole again.
    const QString identity = ServerIdentity(server.settings());
    // A copy never refreshed has no identity row, so CopiedFrom is empty and never equals a server
    // identity.
    const bool sameServer = CopiedFrom(copy) == identity;
    // On a different server the loop ends at once, marks stays empty and every table counts as
    // full.
    for (const auto &row : copy.fetch(QStringLiteral("SELECT tbl,mark,scope FROM zv_copy_state")).rows) {
        if (!sameServer) break;
        marks.insert(row.value(0).toString(), row.value(1).toLongLong());
        scopes.insert(row.value(0).toString(), row.value(2).toString());
    }
    const auto isFull = [&](const QString &name) {
        return !marks.contains(name) || (name == kOperators && scopes.value(name) != scopeText);
    };

    // Taken once so every table's state row gets the same refresh time.
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    Transaction tx(copy);
    // Goods read whole: the search index is built once after them instead
    // of row by row.
    const bool rebuildIndex = isFull(QStringLiteral("商品档案"));
    if (rebuildIndex) SearchIndex::DropIndex(copy);
    for (const QString &name : RowChanges::Tables()) {
        const schema::Table *t = schema::FindTable(name);
        const QStringList cols = copiedColumns(*t);
        const QString table = Dialect::quoteIdent(name);
        // OR REPLACE overwrites a row with the same primary key, so a row read twice (a change at
        // exactly the mark, since change_no>=?) is written again harmlessly.
        const QString put = QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                                .arg(table, quotedList(cols), placeholders(int(cols.size())));
        const bool operatorsTable = name == kOperators;
        if (isFull(name)) {
            // Streamed: a large table is never held in memory whole.
            result.full = true;
            copy.exec(QStringLiteral("DELETE FROM %1").arg(table));
            QString sql = QStringLiteral("SELECT %1 FROM %2").arg(quotedList(cols), table);
            QVariantList params;
            if (operatorsTable) {
                // No operators in scope: the condition matches nothing, so the operators table
                // ends up empty.
                if (scope.isEmpty()) sql += QStringLiteral(" WHERE 1=0");
                else sql += QStringLiteral(" WHERE \"编号\" IN (%1)").arg(placeholders(int(scope.size())));
                for (const QString &s : scope) params << s;
            }
            QSqlQuery q = server.stream(sql, params);
            const int n = int(cols.size());
            while (q.next()) {
                QVariantList values;
                values.reserve(n);
                for (int i = 0; i < n; ++i) values << q.value(i);
                copy.fetch(put, values);
                ++result.rowsChanged;
            }
            continue;
        }
        // The changed rows: row_id, then the columns (all NULL: the row is gone).
        const RowSet changed = server.fetch(QStringLiteral("SELECT c.row_id,%1 FROM zv_row_changes c LEFT JOIN %2 t ON t.\"ID\"=c.row_id "
                                                           "WHERE c.tbl=? AND c.change_no>=?")
                                                .arg(quotedList(cols, QStringLiteral("t.")), table),
                                            {name, marks.value(name)});
        // Offset by one in each changed row because row_id comes first.
        const int numberAt = int(cols.indexOf(QStringLiteral("编号")));
        for (const auto &row : changed.rows) {
            // An operator row whose number has left the scope is deleted like a removed row.
            const bool gone = row.value(1).isNull()   // "ID" is the first column
                || (operatorsTable && !scope.contains(row.value(1 + numberAt).toString().trimmed()));
            if (gone) copy.fetch(QStringLiteral("DELETE FROM %1 WHERE \"ID\"=?").arg(table), {row.value(0)});
            else copy.fetch(put, QVariantList(row.begin() + 1, row.end()));
            ++result.rowsChanged;
        }
    }
    // Built once after every table, including goods, has been written.
    if (rebuildIndex) SearchIndex::RebuildIndex(copy);
    if (!sameServer) {
        copy.exec(QStringLiteral("DELETE FROM zv_copy_server"));
        copy.exec(QStringLiteral("INSERT INTO zv_copy_server (identity) VALUES (?)"), {identity});
    }
    // Every table, full or incremental, gets the mark taken before any read.
    for (const QString &name : RowChanges::Tables())
        copy.fetch(QStringLiteral("INSERT OR REPLACE INTO zv_copy_state (tbl,mark,scope,refreshed) VALUES (?,?,?,?)"),
                   {name, mark, name == kOperators ? scopeText : QString(), now});
    tx.commit();
    return result;
}

// Example: host db1, port 5432, database shop gives "db1:5432/shop"; an SQLite source is known by
// its absolute path.
QString ServerIdentity(const ConnectionSettings &s)
{
    if (s.engine == Engine::SQLite) return QFileInfo(s.sqlitePath).absoluteFilePath();
    return QStringLiteral("%1:%2/%3").arg(s.host).arg(s.port).arg(s.database);
}

QString CopiedFrom(Database &copy)
{
    return copy.scalar(QStringLiteral("SELECT identity FROM zv_copy_server")).toString();
}

// MIN gives the oldest table refresh; with no state rows MIN is NULL and an invalid QDateTime is
// returned.
QDateTime LastRefresh(Database &copy)
{
    const QVariant v = copy.scalar(QStringLiteral("SELECT MIN(refreshed) FROM zv_copy_state"));
    return v.isNull() ? QDateTime() : QDateTime::fromString(v.toString(), Qt::ISODate);
}

// True when there are as many state rows as listed tables, which a finished Refresh writes.
bool Complete(Database &copy)
{
    return copy.scalar(QStringLiteral("SELECT COUNT(*) FROM zv_copy_state")).toInt() == int(RowChanges::Tables().size());
}

} // namespace LocalCopy
