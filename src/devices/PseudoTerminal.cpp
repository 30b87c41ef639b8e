/*
 * Wraps a POSIX pseudo-terminal pair. The constructor opens, grants and unlocks the master, opens
 * the slave by name and sets it raw so bytes pass without line editing or echo, and makes the
 * master non-blocking. readAvailable drains the master without waiting. read builds on it with
 * poll for reads bounded in time, and write retries partial and blocked writes until every byte is
 * sent.
 */
#include "PseudoTerminal.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zv {

PseudoTerminal::PseudoTerminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return;
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    char name[128] = {};
    // ptsname_r writes into the given buffer rather than a shared static one.
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // If the slave cannot be opened the master stays open, but isValid is false.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave >= 0) {
        termios t {};
        ::tcgetattr(m_slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
}

QByteArray PseudoTerminal::readAvailable()
{
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        // Stops on 0 or -1. Because the master is non-blocking, -1 with EAGAIN means nothing more
        // is available now.
        if (n <= 0) break;
        out.append(buf, n);
    }
    return out;
}

QByteArray PseudoTerminal::read(int minBytes, int timeoutMs, int quietMs)
{
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        out += readAvailable();
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) break;
        // Until minBytes have come, poll waits for the whole remaining time; after that, only
        // quietMs. With minBytes 1 and quietMs 50, for example, reading ends 50 ms after the last
        // byte.
        const int wait = out.size() >= minBytes ? quietMs : int(left);
        pollfd p{m_master, POLLIN, 0};
        const int r = ::poll(&p, 1, qMin<int>(wait, int(left)));
        if (r == 0 && out.size() >= minBytes) break;
        if (r < 0 && errno != EINTR) break;
    }
    return out;
}

bool PseudoTerminal::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) done += n;
        else if (errno != EAGAIN && errno != EINTR) return false;
        else {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
    return true;
}

} // namespace zv
