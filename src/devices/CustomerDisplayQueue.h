#pragma once
#include "core/TDM.h"
#include "db/Money.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace zv {

// The customer display without the wait: each amount is handed to one
// worker thread that opens the display, sends and pauses (about 100 ms a
// call on the real device) while the cashier goes on scanning. The amounts
// go out complete and in the order they were given. A failure ("数据发送错误",
// "端口设置有误") is shown on the user-interface thread, once while its box
// is up.
class CustomerDisplayQueue {
public:
    // What the worker runs for one amount; returns the message to show.
    using Sender = std::function<QString(const DeviceSettings &, int indicator, const Money &amount)>;

    explicit CustomerDisplayQueue(Sender sender = {});
    // Finishes the amount being sent; amounts still waiting are dropped.
    ~CustomerDisplayQueue();
    CustomerDisplayQueue(const CustomerDisplayQueue &) = delete;
    CustomerDisplayQueue &operator=(const CustomerDisplayQueue &) = delete;

    // Queues the amount and returns at once; nothing when no display is configured.
    void Show(const DeviceSettings &device, int indicator, const Money &amount);
    // The same with the workstation's settings of the run (DM().Device).
    void Show(int indicator, const Money &amount);

    // Amounts queued or being sent.
    int pending() const;
    // Waits until every queued amount has been sent; false when the time ran out.
    bool waitIdle(int timeoutMs);

private:
    struct Item {
        DeviceSettings device;
        int indicator = 0;
        Money amount;
    };
    void run();

    Sender m_sender;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<Item> m_items;
    int m_busy = 0;
    bool m_stop = false;
    std::shared_ptr<bool> m_messageUp;   // a failure's box is up (UI thread only)
    QThread *m_thread = nullptr;
};

} // namespace zv
