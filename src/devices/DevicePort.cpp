/*
 * Turns port settings into device paths and writes bytes to them with a time limit. PortNumber and
 * DevicePath map "COMn" and "LPTn" names to /dev entries and pass absolute paths through
 * unchanged. PortSink opens the path non-blocking, writes until every byte has gone or the time
 * runs out, and keeps the last error text. WriteToPort does open, write and close in one call and
 * returns that text, or empty on success.
 */
#include "DevicePort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zv {

int PortNumber(const QString &port)
{
    bool ok = false;
    // mid(3) skips any three-character prefix. For example, "COM3" gives 3, "LPT2" gives 2, and
    // "COMx" or "COM0" give 0.
    const int n = port.trimmed().mid(3).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QString DevicePath(const QString &port)
{
    const QString p = port.trimmed();
    if (p.startsWith(QLatin1Char('/'))) return p;
    const int n = PortNumber(p);
    if (n <= 0) return {};
    if (p.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (p.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive)) {
        const QString lp = QStringLiteral("/dev/lp%1").arg(n - 1);
        const QString usb = QStringLiteral("/dev/usb/lp%1").arg(n - 1);
        // The plain parallel device is preferred; the USB printer node is used only when it alone
        // exists.
        if (!QFileInfo::exists(lp) && QFileInfo::exists(usb)) return usb;
        return lp;
    }
    // Any other prefix with a number, such as "USB1", maps to nothing.
    return {};
}

PortSink::~PortSink()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool PortSink::open(const QString &port, int timeoutMs)
{
    // Opening again closes the previous descriptor first.
    close();
    m_error.clear();
    m_timeoutMs = timeoutMs;
    const QString path = DevicePath(port);
    if (path.isEmpty()) {
        m_error = QStringLiteral("invalid port: %1").arg(port);
        return false;
    }
    // No O_CREAT: a missing device is an error, never a new file. Non-blocking,
    // so a printer that does not answer cannot hold the window.
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        fd = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // EINTR and EAGAIN are retried every 10 ms until the time limit; any other error stops at
        // once.
        if (fd >= 0 || (errno != EINTR && errno != EAGAIN) || clock.elapsed() > timeoutMs) break;
        ::usleep(10000);
    }
    if (fd < 0) {
        m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    // When the path is a regular file, it is truncated, so each open starts it empty.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    // A serial line passes the bytes as they are (no CR added before LF).
    if (::isatty(fd)) {
        termios t {};
        if (::tcgetattr(fd, &t) == 0) {
            // The tcsetattr result is ignored: a line that keeps output processing still gets the
            // bytes.
            t.c_oflag &= ~tcflag_t(OPOST);
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    m_fd = fd;
    return true;
}

bool PortSink::write(const QByteArray &bytes)
{
    if (m_fd < 0) {
        if (m_error.isEmpty()) m_error = QStringLiteral("device not open");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Partial writes are normal on a non-blocking descriptor; done advances by whatever was
        // accepted.
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // The limit covers the whole write, not each chunk. With 2000 ms and 1500 already spent,
        // poll waits at most 500 ms.
        const qint64 left = m_timeoutMs - clock.elapsed();
        if (left <= 0) {
            m_error = QStringLiteral("device does not take the data (time limit)");
            return false;
        }
        pollfd p{m_fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, int(left));
        // A poll timeout (r == 0) loops back, and the next pass then fails on left <= 0 if the
        // device still takes nothing.
        if (r < 0 && errno != EINTR) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            m_error = QStringLiteral("device closed");
            return false;
        }
    }
    return true;
}

bool PortSink::close()
{
    if (m_fd < 0) return true;
    const int r = ::close(m_fd);
    // The descriptor is cleared before the result is checked, so it is never closed twice.
    m_fd = -1;
    // EINTR from close is treated as closed.
    if (r != 0 && errno != EINTR) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

QString WriteToPort(const QString &port, const QByteArray &bytes, int timeoutMs)
{
    PortSink sink;
    if (!sink.open(port, timeoutMs) || !sink.write(bytes) || !sink.close())
        return sink.errorText().isEmpty() ? QStringLiteral("I/O error") : sink.errorText();
    return {};
}

} // namespace zv
