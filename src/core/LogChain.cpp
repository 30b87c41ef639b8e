/*
 * Writes sealed operation-log rows, checks the chains they form, and records runs of rows removed
 * on purpose. Write reads the workstation's last link from zv_log_chain, seals the new row with
 * Seal over its fields and the previous hash, then inserts the row and moves the last link in one
 * transaction or savepoint. Verify reads every last link and every noted gap from zv_log_gap, then
 * streams the sealed rows ordered by workstation and place, recomputing each seal and stopping a
 * chain at its first fault; finish then checks each chain's end against its last link. NoteRemoval
 * must run before the DELETE it describes, because it reads the rows that are still there.
 */
#include "core/LogChain.h"

#include "db/Database.h"
#include "db/ZvError.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMap>
#include <QSet>

namespace LogChain {
namespace {

// Write both stores and seals the time in this form, and Verify formats the stored value back with
// it, so the two texts agree only while this format holds; seconds are the finest unit kept.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Length-prefixed field: "ab" becomes "2:ab;". The count is of UTF-8 bytes, so one Chinese
// character counts 3. The prefix keeps the fields "a;" and "b" from hashing like "a" and ";b".
void addField(QByteArray &data, const QString &value)
{
    const QByteArray b = value.toUtf8();
    data += QByteArray::number(b.size());
    data += ':';
    data += b;
    data += ';';
}

// A null or unreadable time gives an empty string, which then enters the recomputed seal as an
// empty field.
QString timeText(const QVariant &v)
{
    const QDateTime t = Database::toDateTime(v);
    return t.isValid() ? t.toString(kTimeFormat) : QString();
}

// Names the workstation in every fault sentence.
QString place(const QString &posNo) { return QStringLiteral("收银机“%1”").arg(posNo); }

} // namespace

// The "zvlog1;" tag and the field order are part of every stored hash; changing either makes every
// existing row fail Verify. The result is 64 lower-case hex characters.
QString Seal(qint64 seq, const QString &timeText, const QString &operatorName, const QString &posNo,
             const QString &event, const QString &previousHash)
{
    QByteArray data("zvlog1;");
    addField(data, QString::number(seq));
    addField(data, timeText);
    addField(data, operatorName);
    addField(data, posNo);
    addField(data, event);
    addField(data, previousHash);
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

bool Write(Database &db, const QDateTime &time, const QString &operatorName, const QString &posNo,
           const QString &event, QString *error)
{
    // The trimmed values are both stored and sealed, so Verify, which reads the stored values,
    // recomputes over the same text.
    const QString op = operatorName.trimmed();
    const QString pos = posNo.trimmed();
    const QString when = time.toString(kTimeFormat);
    const bool pg = db.engine() == Engine::PostgreSQL;
    const QString tipSql = pg ? QStringLiteral("SELECT \"链序号\", \"校验值\" FROM zv_log_chain WHERE \"收银机\"=? FOR UPDATE")
                              : QStringLiteral("SELECT \"链序号\", \"校验值\" FROM zv_log_chain WHERE \"收银机\"=?");
    try {
        // A savepoint inside the caller's transaction, else a transaction.
        Transaction tx(db);
        // The chain's last link, locked until this row is committed.
        RowSet tip = db.fetch(tipSql, {pos});
        // The workstation's first row: ON CONFLICT DO NOTHING lets two writers both try to create
        // the link, and the second read finds whichever row was stored (locking it on PostgreSQL).
        if (tip.rows.isEmpty()) {
            // The workstation's first sealed row.
            db.fetch(QStringLiteral("INSERT INTO zv_log_chain (\"收银机\",\"末行ID\",\"链序号\",\"校验值\") VALUES (?,0,0,'') "
                                    "ON CONFLICT (\"收银机\") DO NOTHING"),
                     {pos});
            tip = db.fetch(tipSql, {pos});
            if (tip.rows.isEmpty()) throw ZvError(QStringLiteral("操作日志的校验链没有找到"));
        }
        // A last link at place 41 with hash H gives place 42 sealed over H; a fresh link (0, '')
        // gives place 1 sealed over the empty hash.
        const qint64 seq = tip.rows[0][0].toLongLong() + 1;
        const QString hash = Seal(seq, when, op, pos, event, tip.rows[0][1].toString());
        const QString insert = QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\",\"链序号\",\"校验值\") "
                                              "VALUES (?,?,?,?,?,?)");
        const QVariantList values{when, op, pos, event, seq, hash};
        // A data-modifying WITH runs the insert and the update of the link in one statement, the
        // update taking the new key from RETURNING.
        if (pg) {
            // The row and the new last link in one statement.
            db.fetch(QStringLiteral("WITH r AS (") + insert + QStringLiteral(" RETURNING \"ID\") "
                     "UPDATE zv_log_chain SET \"末行ID\"=(SELECT \"ID\" FROM r), \"链序号\"=?, \"校验值\"=? WHERE \"收银机\"=?"),
                     values + QVariantList{seq, hash, pos});
        } else {
            // The key returned by the insert becomes the chain's last row, which Verify uses to
            // name a removed last row.
            const qint64 id = db.insert(insert, values);
            db.fetch(QStringLiteral("UPDATE zv_log_chain SET \"末行ID\"=?, \"链序号\"=?, \"校验值\"=? WHERE \"收银机\"=?"),
                     {id, seq, hash, pos});
        }
        // Anything thrown before this line leaves tx uncommitted, so the row and the link move
        // together or not at all.
        tx.commit();
        return true;
    } catch (const ZvError &e) {
        // A lost connection inside the caller's transaction is raised again so the caller sees its
        // own work is gone; every other error becomes a false return with its message.
        if (e.kind() == ZvError::Kind::ConnectionLost && db.transactionDepth() > 0) throw;
        if (error) *error = e.message();
        return false;
    }
}

QString Result::summary() const
{
    if (!finished) return QStringLiteral("日志校验没有完成");
    if (!faults.isEmpty()) return faults.first().text;
    QString s = QStringLiteral("日志校验：完整");
    if (unsealedRows > 0) s += QStringLiteral("（启用校验以前的 %1 条日志没有校验值）").arg(unsealedRows);
    return s;
}

namespace {

// A chain's last link as stored: the key of its last row, that row's place and its hash.
struct Tip {
    qint64 lastId = 0, seq = 0;
    QString hash;
};
// A noted removed run, keyed in Verify by its first place; end is its last place and hash the seal
// of its last row, which the row after the run was sealed over.
struct Gap {
    qint64 end = 0;
    QString hash;
};

// One workstation's chain while it is walked.
struct Walk {
    QString pos;
    // The place the next row must have; previous is the hash it must be sealed over.
    qint64 expected = 1;
    QString previous;
    qint64 lastId = 0;
    QDateTime lastTime;
    // Set by the first fault; later rows of the chain are only counted.
    bool broken = false;
    qint64 rows = 0;
};

// From 5 to 5 gives "第 5 条"; from 5 to 7 gives "第 5 至 7 条".
QString rangeText(qint64 from, qint64 to)
{
    return from == to ? QStringLiteral("第 %1 条").arg(from) : QStringLiteral("第 %1 至 %2 条").arg(from).arg(to);
}

} // namespace

Result Verify(Database &db, const std::atomic<bool> *cancel)
{
    Result r;
    // Inside a caller's transaction the walk reads in it and neither commits nor rolls back.
    const bool ownSnapshot = db.transactionDepth() == 0;
    // One snapshot for the last links, the removed runs and the rows.
    if (ownSnapshot)
        db.exec(db.engine() == Engine::PostgreSQL ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                                  : QStringLiteral("BEGIN"));
    try {
        QHash<QString, Tip> tips;
        // Last links keyed by workstation, for finish and for the check that no row lies past the
        // link.
        for (const auto &row : db.fetch(QStringLiteral("SELECT \"收银机\", \"末行ID\", \"链序号\", \"校验值\" FROM zv_log_chain")).rows)
            tips.insert(row[0].toString(), Tip{row[1].toLongLong(), row[2].toLongLong(), row[3].toString()});
        QHash<QString, QMap<qint64, Gap>> gaps;
        for (const auto &row :
             db.fetch(QStringLiteral("SELECT \"收银机\", \"起始序号\", \"截止序号\", \"校验值\" FROM zv_log_gap")).rows)
            gaps[row[0].toString()].insert(row[1].toLongLong(), Gap{row[2].toLongLong(), row[3].toString()});

        // Rows without a seal: those written before the seal existed have
        // smaller keys than every sealed row; a later one was put in by hand.
        const QVariant firstSealed =
            db.scalar(QStringLiteral("SELECT min(\"ID\") FROM \"操作日志\" WHERE \"链序号\" IS NOT NULL"));
        QSet<QString> faulted;
        Fault lateUnsealed;
        bool haveLateUnsealed = false;
        // No sealed row at all: every row counts as written before the seal.
        if (firstSealed.isNull()) {
            r.unsealedRows = db.scalar(QStringLiteral("SELECT count(*) FROM \"操作日志\"")).toLongLong();
        } else {
            // Unsealed rows below the first sealed key predate the seal; only the first one above
            // it is kept, as a fault reported at the end.
            r.unsealedRows = db.scalar(QStringLiteral("SELECT count(*) FROM \"操作日志\" WHERE \"链序号\" IS NULL AND \"ID\" < ?"),
                                       {firstSealed.toLongLong()})
                                 .toLongLong();
            const RowSet late = db.fetch(QStringLiteral("SELECT \"ID\", \"操作时间\", \"收银机\" FROM \"操作日志\" "
                                                        "WHERE \"链序号\" IS NULL AND \"ID\" > ? ORDER BY \"ID\" LIMIT 1"),
                                         {firstSealed.toLongLong()});
            if (!late.rows.isEmpty()) {
                haveLateUnsealed = true;
                lateUnsealed.kind = Fault::Kind::Inserted;
                lateUnsealed.id = late.rows[0][0].toLongLong();
                lateUnsealed.time = Database::toDateTime(late.rows[0][1]);
                lateUnsealed.posNo = late.rows[0][2].toString().trimmed();
                lateUnsealed.text = QStringLiteral("日志校验：%1的日志 ID %2（%3）没有校验值，是后来插入的")
                                        .arg(place(lateUnsealed.posNo))
                                        .arg(lateUnsealed.id)
                                        .arg(lateUnsealed.time.toString(kTimeFormat));
            }
        }

        QSet<QString> seen;
        // Marking the walk broken means each chain reports at most one fault, since the loop and
        // finish both stop on a broken walk.
        auto fault = [&](Walk &w, Fault f) {
            w.broken = true;
            f.posNo = w.pos;
            r.faults.push_back(f);
            faulted.insert(w.pos);
        };
        // With expected 10 and a gap 10–14 of hash H, the walk expects 15 sealed over H; the loop
        // repeats for a gap starting at 15.
        auto skipGaps = [&](Walk &w) {
            const auto it = gaps.constFind(w.pos);
            if (it == gaps.constEnd()) return;
            for (auto g = it->constFind(w.expected); g != it->constEnd(); g = it->constFind(w.expected)) {
                w.previous = g->hash;
                w.expected = g->end + 1;
            }
        };
        // The end of a chain against its last link.
        auto finish = [&](Walk &w) {
            if (w.broken) return;
            skipGaps(w);
            const auto t = tips.constFind(w.pos);
            // The last place accepted, after trailing gaps are skipped.
            const qint64 last = w.expected - 1;
            if (t == tips.constEnd()) {
                // Rows without a last link were put in by hand; an empty walk with no link is no
                // fault.
                if (w.rows > 0) {
                    Fault f{Fault::Kind::Inserted, w.pos, w.lastId, last, w.lastTime,
                            QStringLiteral("日志校验：%1的日志没有链尾记录，日志 ID %2 是后来插入的").arg(place(w.pos)).arg(w.lastId)};
                    fault(w, f);
                }
                return;
            }
            // The link lies past the rows: the last rows were removed. The key is known only when
            // one row is missing; last 7 and link 9 give "第 8 至 9 条" with key 0.
            if (t->seq > last) {
                Fault f{Fault::Kind::Removed, w.pos, t->seq == last + 1 ? t->lastId : 0, last + 1, QDateTime(),
                        QStringLiteral("日志校验：%1最后的%2日志（最后一条 ID %3）已被删除")
                            .arg(place(w.pos), rangeText(last + 1, t->seq))
                            .arg(t->lastId)};
                fault(w, f);
            } else if (t->seq == last && last > 0 && t->hash != w.previous) {
                Fault f{Fault::Kind::Changed, w.pos, w.lastId, last, w.lastTime,
                        QStringLiteral("日志校验：%1的最后一条日志（ID %2，%3）已被改动")
                            .arg(place(w.pos))
                            .arg(w.lastId)
                            .arg(w.lastTime.toString(kTimeFormat))};
                fault(w, f);
            }
        };

        QSqlQuery q = db.stream(QStringLiteral("SELECT \"ID\", \"操作时间\", \"操作员\", \"收银机\", \"事件\", \"链序号\", \"校验值\" "
                                               "FROM \"操作日志\" WHERE \"链序号\" IS NOT NULL ORDER BY \"收银机\", \"链序号\""));
        Walk w;
        bool started = false;
        qint64 n = 0;
        while (q.next()) {
            // The cancel flag is read every 1024 rows; the early return leaves finished false.
            if (cancel && (++n & 1023) == 0 && cancel->load()) {
                q.finish();
                if (ownSnapshot) db.exec(QStringLiteral("COMMIT"));
                return r;
            }
            const qint64 id = q.value(0).toLongLong();
            const QVariant timeValue = q.value(1);
            const QString pos = q.value(3).toString();
            const qint64 seq = q.value(5).toLongLong();
            // A new workstation begins: the previous chain is closed with finish.
            if (!started || pos != w.pos) {
                if (started) finish(w);
                w = Walk{};
                w.pos = pos;
                started = true;
                seen.insert(pos);
            }
            // Counted even after a fault, so sealedRows is every sealed row read.
            ++r.sealedRows;
            ++w.rows;
            if (w.broken) continue;
            skipGaps(w);
            const QString stamp = timeText(timeValue);
            const QDateTime when = Database::toDateTime(timeValue);
            const auto t = tips.constFind(pos);
            // Keys grow along a chain, so a key at or below the last accepted one breaks the
            // order.
            if (id <= w.lastId) {
                // Keys grow along a chain: the row before, with a key above
                // this one's, was put in later.
                fault(w, Fault{Fault::Kind::Inserted, pos, w.lastId, w.expected - 1, w.lastTime,
                               QStringLiteral("日志校验：%1的日志 ID %2（%3）是后来插入的，不在原来的顺序里")
                                   .arg(place(pos))
                                   .arg(w.lastId)
                                   .arg(w.lastTime.toString(kTimeFormat))});
                continue;
            }
            // A place already passed repeats one, and a place past the last link was appended
            // outside Write.
            if (seq < w.expected || (t != tips.constEnd() && seq > t->seq)) {
                fault(w, Fault{Fault::Kind::Inserted, pos, id, seq, when,
                               QStringLiteral("日志校验：%1的日志 ID %2（%3）是后来插入的，不在原来的顺序里")
                                   .arg(place(pos))
                                   .arg(id)
                                   .arg(stamp)});
                continue;
            }
            // A jump not covered by a noted gap means rows were removed.
            if (seq > w.expected) {
                fault(w, Fault{Fault::Kind::Removed, pos, 0, w.expected, when,
                               QStringLiteral("日志校验：%1的%2日志已被删除（在日志 ID %3 之前）")
                                   .arg(place(pos), rangeText(w.expected, seq - 1))
                                   .arg(id)});
                continue;
            }
            const QString stored = q.value(6).toString();
            // The seal is recomputed from the stored fields and the previous hash; any edit to
            // time, operator, workstation or event changes it.
            if (Seal(seq, stamp, q.value(2).toString(), pos, q.value(4).toString(), w.previous) != stored) {
                fault(w, Fault{Fault::Kind::Changed, pos, id, seq, when,
                               QStringLiteral("日志校验：%1的日志 ID %2（%3）已被改动").arg(place(pos)).arg(id).arg(stamp)});
                continue;
            }
            // Accepted: the next row must follow this one and be sealed over its stored hash.
            w.previous = stored;
            w.expected = seq + 1;
            w.lastId = id;
            w.lastTime = when;
        }
        q.finish();
        if (started) finish(w);
        // Workstations with rows; the loop below adds chains whose rows are all gone.
        r.chains = int(seen.size());
        // Chains whose rows are all gone.
        QStringList orphans;
        // A link past place 0 with no rows left: finish reports places 1 to its place removed,
        // unless noted gaps cover them all.
        for (auto it = tips.constBegin(); it != tips.constEnd(); ++it)
            if (!seen.contains(it.key()) && it->seq > 0) orphans << it.key();
        orphans.sort();
        for (const QString &pos : orphans) {
            Walk e;
            e.pos = pos;
            ++r.chains;
            finish(e);
        }
        // The late unsealed row is reported only when its workstation has no fault of its own.
        if (haveLateUnsealed && !faulted.contains(lateUnsealed.posNo)) r.faults.push_back(lateUnsealed);
        if (ownSnapshot) db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (ownSnapshot) {
            // A failing ROLLBACK is ignored so the first error is the one raised.
            try { db.exec(QStringLiteral("ROLLBACK")); } catch (...) {}
        }
        throw;
    }
    // Set only after the whole walk, so a cancelled or failed walk never holds.
    r.finished = true;
    return r;
}

void NoteRemoval(Database &db, const QString &whereSql, const QVariantList &params)
{
    // whereSql goes into the statement text and params fill its placeholders; the rows are read
    // before they are deleted.
    const RowSet rows = db.fetch(QStringLiteral("SELECT \"收银机\", \"链序号\", \"校验值\" FROM \"操作日志\" "
                                                "WHERE \"链序号\" IS NOT NULL AND (%1) ORDER BY \"收银机\", \"链序号\"")
                                     .arg(whereSql),
                                 params);
    const QString insert = QStringLiteral("INSERT INTO zv_log_gap (\"收银机\",\"起始序号\",\"截止序号\",\"校验值\") VALUES (?,?,?,?)");
    int i = 0;
    const int n = int(rows.rows.size());
    // Rows of workstation A at places 3, 4, 5 and 8 give gaps (A, 3, 5, hash of 5) and (A, 8, 8,
    // hash of 8).
    while (i < n) {
        // One run of consecutive places of one workstation.
        int j = i;
        while (j + 1 < n && rows.rows[j + 1][0] == rows.rows[i][0]
               && rows.rows[j + 1][1].toLongLong() == rows.rows[j][1].toLongLong() + 1)
            ++j;
        db.exec(insert, {rows.rows[i][0], rows.rows[i][1].toLongLong(), rows.rows[j][1].toLongLong(), rows.rows[j][2]});
        i = j + 1;
    }
}

} // namespace LogChain
