#pragma once
#include <QByteArray>
#include <QString>

namespace zv {

// The device path of a port setting: "COMn" is the n-th serial port
// (/dev/ttyS(n-1)), "LPTn" the n-th parallel printer (/dev/lp(n-1), or the
// USB printer /dev/usb/lp(n-1) when only that exists), and a text starting
// with "/" is a device path used as it is. Anything else gives an empty path.
QString DevicePath(const QString &port);
// The number of a "COMn"/"LPTn" setting (the characters from the fourth on);
// 0 when they are not a positive number.
int PortNumber(const QString &port);

// Default time limit for opening and writing a device.
inline constexpr int kDeviceTimeoutMs = 3000;

// A write-only byte sink on a printer port (or a file standing in for it).
// The device is opened without creating a missing file and without waiting
// for it; every write finishes within the time limit or fails. A regular
// file is truncated when opened.
class PortSink {
public:
    PortSink() = default;
    ~PortSink();
    PortSink(const PortSink &) = delete;
    PortSink &operator=(const PortSink &) = delete;

    // Opens the device of a port setting; false (and errorText()) on failure.
    bool open(const QString &port, int timeoutMs = kDeviceTimeoutMs);
    bool isOpen() const { return m_fd >= 0; }
    // Writes all bytes; false when the device refuses or the time runs out.
    bool write(const QByteArray &bytes);
    // Closes the device; false when the last bytes could not be handed over.
    bool close();
    const QString &errorText() const { return m_error; }

private:
    int m_fd = -1;
    int m_timeoutMs = kDeviceTimeoutMs;
    QString m_error;
};

// Opens the port, writes the bytes and closes it. Empty on success, else
// the reason.
QString WriteToPort(const QString &port, const QByteArray &bytes, int timeoutMs = kDeviceTimeoutMs);

} // namespace zv
