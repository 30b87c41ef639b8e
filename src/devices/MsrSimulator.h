#pragma once
// A magnetic stripe encoder simulated on a pseudo-terminal: the reader code
// opens portPath() and talks the escape-command protocol to it. Stands in for
// the hardware in tests and demonstrations.
#include "PseudoTerminal.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

namespace zv {

class MsrSimulator {
public:
    MsrSimulator();
    ~MsrSimulator();

    QString portPath() const { return m_pty.slavePath(); }
    bool isValid() const { return m_pty.isValid(); }

    // The card the next swipe presents (tracks without sentinels). A read or
    // write that arrives with no card waits for one.
    void presentCard(const QString &t1, const QString &t2, const QString &t3);
    // The device status of the next read or write ('0' success).
    void setNextStatus(char status);
    // A silent device answers nothing at all.
    void setSilent(bool silent) { m_silent = silent; }
    // Tracks of the card as last written or presented.
    QString track(int n) const;
    // Every byte the program sent.
    QByteArray received() const;

private:
    void run();
    void handle();

    PseudoTerminal m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    mutable std::mutex m_mutex;
    QByteArray m_in, m_log;
    QString m_tracks[3];
    bool m_cardReady = false;
    char m_status = '0';
    enum class Pending { None, Read, Write } m_pending = Pending::None;
    QByteArray m_writeBlock;
};

} // namespace zv
