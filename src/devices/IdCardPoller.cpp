/*
 * Drives a serial ID card reader from a QTimer. start opens and configures the port. Each tick
 * then does one of three things: it hands a buffered card number to cardRead, skips one period
 * after a card, or sends "B" to ask the reader again. stop halts the timer, disconnects the port's
 * signals from this object and closes the port. start calls stop first, so a restart drops any
 * earlier port before opening the new one.
 */
#include "IdCardPoller.h"

#include "DevicePort.h"

#include <QSerialPort>

namespace zv {

IdCardPoller::IdCardPoller(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &IdCardPoller::tick);
}

IdCardPoller::~IdCardPoller() { stop(); }

bool IdCardPoller::start(const QString &port, int baud)
{
    // Stopping first means a failed start leaves the poller stopped rather than still polling the
    // old port.
    stop();
    const QString path = DevicePath(port);
    if (path.isEmpty()) return false;
    auto p = std::make_unique<QSerialPort>();
    p->setPortName(path);
    if (!p->open(QIODevice::ReadWrite)) return false;
    if (!p->setBaudRate(baud) || !p->setDataBits(QSerialPort::Data8) || !p->setParity(QSerialPort::NoParity)
        || !p->setStopBits(QSerialPort::OneStop) || !p->setFlowControl(QSerialPort::NoFlowControl)) {
        p->close();
        return false;
    }
    // Discards bytes left over from before the open, so the first tick does not take them for a
    // card.
    p->clear();
    m_port = std::move(p);
    m_received = 0;
    m_pause = false;
    connect(m_port.get(), &QSerialPort::readyRead, this, [this] { m_received = m_port->bytesAvailable(); });
    m_timer.start();
    return true;
}

void IdCardPoller::stop()
{
    m_timer.stop();
    if (m_port) {
        m_port->disconnect(this);
        if (m_port->isOpen()) {
            m_port->waitForBytesWritten(500);
            m_port->close();
        }
        m_port.reset();
    }
}

void IdCardPoller::tick()
{
    if (!m_port || !m_port->isOpen()) return;
    m_received = m_port->bytesAvailable();
    // More than seven bytes counts as a complete answer. With 10 buffered bytes, for example, the
    // first 8 are the card number and the rest of the up to 1024 bytes read are dropped.
    if (m_received > 7) {
        m_received = 0;
        const QByteArray data = m_port->read(1024);
        // The reader rests for one period after a card.
        m_pause = true;
        emit cardRead(QString::fromLatin1(data.left(8)).trimmed());
        return;
    }
    if (m_pause) {
        m_pause = false;
        return;
    }
    // No card yet, so ask again. Flushing the request blocks the event loop for at most 100 ms.
    m_port->write("B");
    m_port->waitForBytesWritten(100);
}

} // namespace zv
