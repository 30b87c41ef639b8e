#pragma once
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

// Keeps the write-ahead log of a SQLite file short without making a sale
// wait for it. SQLite's own automatic checkpoint runs inside the commit that
// crosses 1,000 pages (every sixteenth sale or so): that sale waited for
// pages to be copied into the file and the file to be flushed. Here the
// commit only counts the log's pages; once there are enough, a worker thread
// on a connection of its own copies them back (a passive checkpoint, which
// never waits for or blocks a writer) as soon as the till has been idle for a
// moment, or after half a second of steady posting. Should the worker fall
// behind (a reader holding an old snapshot), the commit that takes the log
// past the bound checkpoints passively itself, as SQLite would.
class WalCheckpoint {
public:
    static constexpr int kStartPages = 1000;     // the log's pages that call for a checkpoint
    static constexpr int kBoundPages = 16000;    // the committing connection checkpoints beyond this
    static constexpr int kIdleMs = 15;           // no commit for this long: the till is idle
    static constexpr int kLongestWaitMs = 500;   // checkpoint by now even if the posting goes on

    // Installs itself as the write-ahead-log hook of `connection` (the
    // writer's handle; SQLite's automatic checkpoint is replaced).
    WalCheckpoint(sqlite3 *connection, const QString &file);
    ~WalCheckpoint();
    WalCheckpoint(const WalCheckpoint &) = delete;
    WalCheckpoint &operator=(const WalCheckpoint &) = delete;

    // Installs the hook again on a reopened connection.
    void attach(sqlite3 *connection);

    // Checkpoints run by the worker, and by committing connections past the bound.
    int workerCheckpoints() const { return m_worker.load(); }
    int commitCheckpoints() const { return m_inline.load(); }
    // Whether the worker's last checkpoint copied every page of the log (the
    // next commit then starts the log again from its beginning).
    bool lastCopiedAll() const { return m_copiedAll.load(); }

private:
    static int onCommit(void *self, sqlite3 *db, const char *name, int pages);
    void run();

    QString m_file;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_due = false;                          // the log has enough pages
    std::atomic<long long> m_lastCommitNs{0};
    std::atomic<int> m_worker{0}, m_inline{0};
    std::atomic<bool> m_copiedAll{false};
    std::thread m_thread;
};
