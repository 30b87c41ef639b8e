#pragma once
#include "Database.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Read-only connections to an embedded database, each on a thread of its
// own, that read parts of a statement while the owner's connection reads
// another (PartedAggregate). A connection is opened at its first task and
// kept, with its page cache and its parsed schema, while the pool lives;
// the pool lives as long as the connection it reads for.
class ReaderPool {
public:
    ReaderPool(const ConnectionSettings &settings, int readers);
    ~ReaderPool();
    ReaderPool(const ReaderPool &) = delete;
    ReaderPool &operator=(const ReaderPool &) = delete;

    int size() const { return int(m_readers.size()); }
    // Hands task i to reader i (at most size() tasks) and returns at once;
    // a task gets its reader's connection, or null when it does not open.
    // Tasks must not throw.
    void start(std::vector<std::function<void(Database *)>> tasks);
    // Waits until every task given to start() has ended.
    void wait();

private:
    struct Reader {
        std::thread thread;
        std::function<void(Database *)> task;
        bool busy = false;
    };
    void loop(Reader &r);

    ConnectionSettings m_settings;
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    bool m_stop = false;
    std::vector<std::unique_ptr<Reader>> m_readers;
};
