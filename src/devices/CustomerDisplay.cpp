/*
 * Drives the customer display over a serial line. ApiCom owns the QSerialPort from com_init
 * through com_send to com_rest, and its destructor releases the port as well. SendCustomerDisplay
 * checks the settings, opens the port, sends the amount and then the indicator, pauses and
 * releases the port, returning any message instead of showing it. ShowCustomerDisplay and
 * TestCustomerDisplay wrap it for the sale window and the settings test.
 */
#include "CustomerDisplay.h"

#include "DevicePort.h"
#include "core/MessageService.h"
#include "core/TDM.h"

#include <QSerialPort>
#include <QThread>

namespace zv {

ApiCom::ApiCom() = default;
ApiCom::~ApiCom() { com_rest(); }

bool ApiCom::com_init(const QString &port, int baud)
{
    // Calling init again first releases any port already held.
    com_rest();
    const QString path = DevicePath(port);
    if (path.isEmpty()) return false;
    auto p = std::make_unique<QSerialPort>();
    p->setPortName(path);
    if (!p->open(QIODevice::ReadWrite)) return false;
    // A baud rate of zero or less falls back to 9600.
    if (!p->setBaudRate(baud > 0 ? baud : 9600) || !p->setDataBits(QSerialPort::Data8)
        || !p->setParity(QSerialPort::NoParity) || !p->setStopBits(QSerialPort::OneStop)
        || !p->setFlowControl(QSerialPort::NoFlowControl)) {
        p->close();
        return false;
    }
    // The port is kept only when every line setting succeeded; otherwise p closes it and frees it
    // here.
    m_port = std::move(p);
    return true;
}

bool ApiCom::com_send(const QByteArray &bytes)
{
    if (!m_port || !m_port->isOpen()) return false;
    // A partial write counts as a failure.
    if (m_port->write(bytes) != bytes.size()) return false;
    // The loop drains the buffer, because one wait may return after only part of it has gone out.
    while (m_port->bytesToWrite() > 0)
        if (!m_port->waitForBytesWritten(timeoutMs)) return false;
    return true;
}

void ApiCom::com_rest()
{
    if (!m_port) return;
    while (m_port->isOpen() && m_port->bytesToWrite() > 0)
        if (!m_port->waitForBytesWritten(timeoutMs)) break;
    m_port->close();
    m_port.reset();
}

QByteArray DisplayAmountBytes(const QString &amount)
{
    return QByteArray("\x1bQA") + amount.toLatin1() + '\r';
}

QByteArray DisplayIndicatorBytes(int indicator)
{
    return QByteArray("\x1bs") + QByteArray::number(indicator);
}

bool DisplayPortUsable(const QString &port)
{
    const QString p = port.trimmed();
    // For example, "/dev/ttyUSB0" and "COM3" are usable, while "COM0" and "COM" give 0 and are
    // not.
    return p.startsWith(QLatin1Char('/')) || PortNumber(p) > 0;
}

QString SendCustomerDisplay(const DeviceSettings &device, int indicator, const Money &amount)
{
    if (!device.是否有顾客显示器) return {};
    if (!DisplayPortUsable(device.顾显端口)) return QStringLiteral("端口设置有误");
    ApiCom com;
    // A port that cannot be opened returns empty, so nothing is shown.
    if (!com.com_init(device.顾显端口, device.顾显波特率)) return {};
    QThread::msleep(1);
    if (!com.com_send(DisplayAmountBytes(amount.toString()))) {
        com.com_rest();
        return QStringLiteral("数据发送错误");
    }
    QThread::msleep(1);
    // The indicator's send result is not checked.
    com.com_send(DisplayIndicatorBytes(indicator));
    QThread::msleep(100);
    com.com_rest();
    return {};
}

void ShowCustomerDisplay(const DeviceSettings &device, int indicator, const Money &amount)
{
    const QString message = SendCustomerDisplay(device, indicator, amount);
    if (!message.isEmpty()) Messages().error(message);
}

void ShowCustomerDisplay(int indicator, const Money &amount)
{
    if (HasDM()) ShowCustomerDisplay(DM().Device, indicator, amount);
}

QString TestCustomerDisplay(const QString &port, int baud)
{
    ApiCom com;
    // Unlike SendCustomerDisplay, the test reports a port that cannot be opened.
    if (!DisplayPortUsable(port) || !com.com_init(port, baud)) return QStringLiteral("该端口打开错误,请您选择其它端口");
    QThread::msleep(1);
    if (!com.com_send(DisplayAmountBytes(QStringLiteral("88888.88")))) {
        com.com_rest();
        return QStringLiteral("数据发送错误");
    }
    QThread::msleep(100);
    com.com_rest();
    return {};
}

} // namespace zv
