/*
 * Keeps a fixed set of threads, each owning one read-only connection and running one task per
 * start() call. start and the threads share each Reader's task and busy flag under m_lock. start
 * sets them and wakes the threads. A thread clears busy when its task ends and signals m_done, and
 * wait blocks until no reader is busy. The destructor sets m_stop and joins every thread.
 */
#include "ReaderPool.h"

ReaderPool::ReaderPool(const ConnectionSettings &settings, int readers) : m_settings(settings)
{
    m_settings.readOnly = true;
    for (int i = 0; i < readers; ++i) {
        m_readers.push_back(std::make_unique<Reader>());
        Reader &r = *m_readers.back();
        // Readers are held by unique_ptr, so &r stays valid as the vector grows.
        r.thread = std::thread([this, &r] { loop(r); });
    }
}

ReaderPool::~ReaderPool()
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto &r : m_readers) r->thread.join();
}

void ReaderPool::start(std::vector<std::function<void(Database *)>> tasks)
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        // Tasks beyond the reader count are dropped.
        for (size_t i = 0; i < tasks.size() && i < m_readers.size(); ++i) {
            m_readers[i]->task = std::move(tasks[i]);
            m_readers[i]->busy = true;
        }
    }
    m_wake.notify_all();
}

void ReaderPool::wait()
{
    std::unique_lock<std::mutex> l(m_lock);
    m_done.wait(l, [this] {
        for (const auto &r : m_readers)
            if (r->busy) return false;
        return true;
    });
}

void ReaderPool::loop(Reader &r)
{
    // The connection belongs to this thread: opened, used and closed here.
    std::unique_ptr<Database> db;
    for (;;) {
        std::function<void(Database *)> task;
        {
            std::unique_lock<std::mutex> l(m_lock);
            // A wake-up meant for another reader finds this one idle and waits again.
            m_wake.wait(l, [&] { return m_stop || (r.busy && r.task); });
            if (m_stop) break;
            task = std::move(r.task);
            r.task = nullptr;
        }
        if (!db) {
            QString error;
            // A failed open leaves db null. The task then gets null, and the open is tried again
            // at the next task.
            db = Database::open(m_settings, &error);
        }
        task(db.get());
        {
            std::lock_guard<std::mutex> l(m_lock);
            // busy is cleared under the lock so that wait's predicate sees it.
            r.busy = false;
        }
        m_done.notify_all();
    }
    db.reset();
}
