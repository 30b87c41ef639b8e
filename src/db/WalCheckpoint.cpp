#include "db/WalCheckpoint.h"

#include <chrono>
#include <sqlite3.h>

namespace {
long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

WalCheckpoint::WalCheckpoint(sqlite3 *connection, const QString &file) : m_file(file)
{
    attach(connection);
    m_thread = std::thread([this] { run(); });
}

WalCheckpoint::~WalCheckpoint()
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void WalCheckpoint::attach(sqlite3 *connection)
{
    if (connection) sqlite3_wal_hook(connection, &WalCheckpoint::onCommit, this);
}

// Runs in the committing thread right after a commit, with the log's pages.
int WalCheckpoint::onCommit(void *p, sqlite3 *db, const char *name, int pages)
{
    auto *self = static_cast<WalCheckpoint *>(p);
    self->m_lastCommitNs.store(nowNs());
    if (pages >= kBoundPages) {
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        self->m_inline.fetch_add(1);
    } else if (pages >= kStartPages) {
        {
            std::lock_guard<std::mutex> l(self->m_lock);
            self->m_due = true;
        }
        self->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpoint::run()
{
    std::unique_lock<std::mutex> l(m_lock);
    for (;;) {
        m_wake.wait(l, [this] { return m_stop || m_due; });
        if (m_stop) break;
        // Wait for a pause between sales, at most half a second.
        const long long dueAt = nowNs();
        while (!m_stop) {
            const long long now = nowNs();
            const long long idle = now - m_lastCommitNs.load();
            if (idle >= kIdleMs * 1000000LL || now - dueAt >= kLongestWaitMs * 1000000LL) break;
            m_wake.wait_for(l, std::chrono::milliseconds(kIdleMs));
        }
        if (m_stop) break;
        m_due = false;
        l.unlock();
        sqlite3 *db = nullptr;
        const QByteArray path = m_file.toUtf8();
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        // A passive checkpoint copies what no reader still needs; a busy
        // file (another checkpoint at work) is left for the next time.
        int logPages = 0, copied = 0;
        if (db && sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied) == SQLITE_OK) {
            m_copiedAll.store(copied == logPages);
            m_worker.fetch_add(1);
        }
        // Not kept open between checkpoints: a restore may replace the file.
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        l.lock();
    }
}
