/*
 * Moves customer-display sends off the caller's thread. Show appends an item under m_mutex and
 * starts the worker thread on the first item. run takes the items one at a time and calls m_sender
 * with the lock released. It posts any message to the application thread and signals m_idle, which
 * pending and waitIdle read. The destructor sets m_stop, drops the waiting items and joins the
 * worker.
 */
#include "devices/CustomerDisplayQueue.h"

#include "core/MessageService.h"
#include "devices/CustomerDisplay.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>

namespace zv {

// An empty Sender falls back to SendCustomerDisplay. The flag is shared so that posted lambdas
// still hold it after the queue is gone.
CustomerDisplayQueue::CustomerDisplayQueue(Sender sender)
    : m_sender(sender ? std::move(sender) : Sender(&SendCustomerDisplay)), m_messageUp(std::make_shared<bool>(false))
{
}

CustomerDisplayQueue::~CustomerDisplayQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        // Clearing under the lock means the worker ends after the item it is sending now.
        m_items.clear();
    }
    m_wake.notify_all();
    if (m_thread) {
        m_thread->wait();
        // QThread::create hands back a thread that the caller owns.
        delete m_thread;
    }
}

void CustomerDisplayQueue::Show(const DeviceSettings &device, int indicator, const Money &amount)
{
    if (!device.是否有顾客显示器) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // No items are taken once destruction has begun.
        if (m_stop) return;
        m_items.push_back(Item{device, indicator, amount});
        // The worker starts with the first amount of the window's life.
        if (!m_thread) {
            // The thread is created under the lock, so at most one is ever started.
            m_thread = QThread::create([this] { run(); });
            m_thread->setObjectName(QStringLiteral("CustomerDisplay"));
            m_thread->start();
        }
    }
    m_wake.notify_one();
}

void CustomerDisplayQueue::Show(int indicator, const Money &amount)
{
    if (HasDM()) Show(DM().Device, indicator, amount);
}

int CustomerDisplayQueue::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_busy is 0 or 1, so a sending worker counts as one item.
    return int(m_items.size()) + m_busy;
}

bool CustomerDisplayQueue::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_items.empty() && m_busy == 0; });
}

void CustomerDisplayQueue::run()
{
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_items.empty(); });
            if (m_stop) break;
            item = std::move(m_items.front());
            m_items.pop_front();
            // m_busy is set in the same locked step as the pop, so pending() never reads zero in
            // between.
            m_busy = 1;
        }
        QString message;
        try {
            message = m_sender(item.device, item.indicator, item.amount);
        } catch (...) {
            message = QStringLiteral("数据发送错误");
        }
        // Without an application object the message is dropped.
        if (!message.isEmpty() && QCoreApplication::instance()) {
            // Shown on the user-interface thread; a failure of the next
            // amounts while its box is up is not stacked on it.
            std::shared_ptr<bool> up = m_messageUp;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [up, message] {
                    if (*up) return;
                    *up = true;
                    Messages().error(message);
                    *up = false;
                },
                Qt::QueuedConnection);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_busy = 0;
        }
        m_idle.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Waiters are woken on stop as well, so waitIdle does not wait out its full time.
        m_busy = 0;
    }
    m_idle.notify_all();
}

} // namespace zv
