#pragma once
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <atomic>

class Database;

// The operation log ("操作日志") and its seal.
//
// Every log row is written here. Each row carries its place in the chain of
// its workstation ("收银机") ("链序号", 1, 2, 3, ...) and a SHA-256 hash
// ("校验值") over its own content and the hash of the row before it in that
// chain. The last link of each chain is kept in zv_log_chain, read and
// changed under a row lock in the row's own transaction: workstations never
// wait for one another, two programs with the same workstation number take
// turns. A row changed, removed or inserted by hand no longer fits its chain,
// and Verify names it.
//
// The seal shows changes made without the program; it holds no secret key,
// so whoever knows how it is made and can write to the database could seal
// forged rows anew. It is a check against casual edits, not a signature.
namespace LogChain {

// Writes one log row at `time` (whole seconds) for the operator and
// workstation (both trimmed). Inside a transaction it runs in a savepoint
// of its own: a failure drops the row and leaves the caller's work alone.
// Returns false (the database's message in *error) when the row was not
// written; only a lost server connection inside a transaction raises.
bool Write(Database &db, const QDateTime &time, const QString &operatorName, const QString &posNo,
           const QString &event, QString *error = nullptr);

// The hash of a row: its place in the chain, its time as stored
// ("yyyy-MM-dd hh:mm:ss"), operator, workstation and event, and the hash of
// the row before it ("" for the first). Lower-case hex.
QString Seal(qint64 seq, const QString &timeText, const QString &operatorName, const QString &posNo,
             const QString &event, const QString &previousHash);

// What Verify found wrong in one workstation's chain.
struct Fault {
    enum class Kind { Changed, Removed, Inserted };
    Kind kind = Kind::Changed;
    QString posNo;       // the workstation
    qint64 id = 0;       // the row concerned (for a removed row: its key when known, else 0)
    qint64 seq = 0;      // its place in the chain
    QDateTime time;      // its time (for removed rows: the time of the row after them; none after the last row)
    QString text;        // a Chinese sentence naming the row and what is wrong
};

struct Result {
    bool finished = false;      // false: stopped early (cancelled)
    qint64 sealedRows = 0;      // rows checked in a chain
    qint64 unsealedRows = 0;    // rows written before the seal existed
    int chains = 0;             // workstations with a chain
    QVector<Fault> faults;      // the first fault of each broken chain, by workstation
    bool holds() const { return finished && faults.isEmpty(); }
    // "日志校验：完整" or the first fault's sentence.
    QString summary() const;
};

// Walks every workstation's chain in one pass over the rows ordered by
// workstation and place, on one snapshot of the database. `cancel`, when
// set, stops the walk early.
Result Verify(Database &db, const std::atomic<bool> *cancel = nullptr);

// Notes the sealed rows that the condition is about to remove (a purge of
// old rows, an initialisation), so that their chains still hold without
// them. Call it in the same transaction, right before the DELETE.
void NoteRemoval(Database &db, const QString &whereSql, const QVariantList &params);

} // namespace LogChain
