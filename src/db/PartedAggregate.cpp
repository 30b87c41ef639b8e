/*
 * Runs several one-row aggregate statements at once and folds each column of their rows into one
 * value. statements[0] runs on the caller's connection, the rest on the connection's reader
 * threads. take keeps a part's row only when it has exactly one row with one value per op. A
 * missing part makes Run give up so the caller runs the whole statement. combine adds counts and
 * keeps integer sums, maxima and minima in 64 bits, switching to doubles once any part is not an
 * integer.
 */
#include "PartedAggregate.h"

#include "ReaderPool.h"
#include "ZvError.h"

#include <QThread>
#include <optional>

namespace {

bool isInteger(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// Numbers read as doubles: with high precision the driver gives real
// numbers as their text.
double asDouble(const QVariant &v, bool *ok)
{
    // Going through the text parses both a double and a number the driver gave as text. A value
    // that is not a number sets *ok false.
    return v.toString().toDouble(ok);
}

std::optional<QVariant> combine(PartedAggregate::Op op, const QVector<QVariant> &parts)
{
    using PartedAggregate::Op;
    QVector<QVariant> present;
    for (const QVariant &v : parts)
        if (v.isValid() && !v.isNull()) present << v;
    if (op == Op::Count) {
        qint64 n = 0;
        // Counts always add as integers, and no parts at all gives 0.
        for (const QVariant &v : present) n += v.toLongLong();
        return QVariant(n);
    }
    // When every part is NULL, Max, Min and Sum stay NULL, as they would be for the whole
    // statement.
    if (present.isEmpty()) return QVariant();
    bool integers = true;
    for (const QVariant &v : present) integers = integers && isInteger(v);
    if (integers) {
        qint64 r = present[0].toLongLong();
        // A Sum that outgrows 64 bits gives nullopt, so Run falls back rather than wrapping.
        for (int i = 1; i < present.size(); ++i) {
            const qint64 x = present[i].toLongLong();
            if (op == Op::Max) r = std::max(r, x);
            else if (op == Op::Min) r = std::min(r, x);
            else if (__builtin_add_overflow(r, x, &r)) return std::nullopt;
        }
        return QVariant(r);
    }
    bool ok = true;
    double r = asDouble(present[0], &ok);
    for (int i = 1; ok && i < present.size(); ++i) {
        const double x = asDouble(present[i], &ok);
        if (op == Op::Max) r = std::max(r, x);
        else if (op == Op::Min) r = std::min(r, x);
        else r += x;
    }
    // The loop stops at the first part that does not parse, so ok is checked once after it.
    if (!ok) return std::nullopt;
    return QVariant(r);
}

} // namespace

int PartedAggregate::Parts()
{
    // The clamp keeps the count within 1 to 4 whatever the machine reports.
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

bool PartedAggregate::Run(Database &db, const QVector<SqlFragment> &statements, const QVector<Op> &ops,
                          QVector<QVariant> *row)
{
    if (statements.isEmpty() || db.engine() != Engine::SQLite || db.transactionDepth() > 0) return false;
    const int n = int(statements.size());
    QVector<std::optional<QVector<QVariant>>> results(n);
    // results[i] stays empty when the part failed or gave an unexpected shape, and the loop below
    // then makes Run return false.
    const auto take = [&](int i, const RowSet &r) {
        if (r.rows.size() == 1 && r.rows[0].size() == ops.size()) results[i] = r.rows[0];
    };
    std::vector<std::function<void(Database *)>> tasks;
    for (int i = 1; i < n; ++i) {
        // Tasks capture by reference. That holds because wait() runs before Run leaves. Exceptions
        // are swallowed because ReaderPool tasks must not throw.
        tasks.push_back([&, i](Database *own) {
            try {
                if (own) take(i, own->fetch(statements[i].sql, statements[i].params));
            } catch (...) {
                // Reported as a part that gave nothing.
            }
        });
    }
    // Part 0 runs on db itself in this thread, so only n - 1 readers are needed.
    ReaderPool &readers = db.readers(n - 1);
    readers.start(std::move(tasks));
    try {
        take(0, db.fetch(statements[0].sql, statements[0].params));
    } catch (...) {
    }
    // The readers write into results from their own threads, so the results are read only after
    // wait().
    readers.wait();

    QVector<QVariant> out(ops.size());
    for (int c = 0; c < ops.size(); ++c) {
        QVector<QVariant> parts;
        for (const auto &r : results) {
            // A single failed part fails the whole run.
            if (!r) return false;
            parts << (*r)[c];
        }
        const std::optional<QVariant> v = combine(ops[c], parts);
        if (!v) return false;
        out[c] = *v;
    }
    *row = out;
    return true;
}
