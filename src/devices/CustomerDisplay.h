#pragma once
#include "db/Money.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QSerialPort;
struct DeviceSettings;

namespace zv {

// The customer display's serial line: open, send, release.
class ApiCom {
public:
    ApiCom();
    ~ApiCom();
    // Opens the port ("COMn" or a device path) at the baud rate, 8N1; true when open.
    bool com_init(const QString &port, int baud);
    // Sends the bytes; true when the line took them within the time limit.
    bool com_send(const QByteArray &bytes);
    // Waits until every byte has left (within the time limit) and releases the port.
    void com_rest();
    int timeoutMs = 2000;

private:
    std::unique_ptr<QSerialPort> m_port;
};

// The bytes that show an amount: ESC "QA", the amount, CR.
QByteArray DisplayAmountBytes(const QString &amount);
// The bytes that light an indicator: ESC "s" and its number in decimal.
QByteArray DisplayIndicatorBytes(int indicator);
// True when a display port setting can be used ("COMn" with n > 0, or a path).
bool DisplayPortUsable(const QString &port);

// Indicators: 1 with a line's amount, 4 with the receipt total.
enum DisplayIndicator { DisplayLineAmount = 1, DisplayTotal = 4 };

// Sends an amount to the customer display when one is configured: open,
// amount, indicator, the device's pause, release. Returns the message to
// show ("端口设置有误", "数据发送错误"), empty otherwise; shows nothing
// itself, so it may run on a worker thread.
QString SendCustomerDisplay(const DeviceSettings &device, int indicator, const Money &amount);
// Shows an amount on the customer display when one is configured. Errors
// are shown through the message service; nothing is raised.
void ShowCustomerDisplay(const DeviceSettings &device, int indicator, const Money &amount);
// The same with the workstation's settings of the run (DM().Device).
void ShowCustomerDisplay(int indicator, const Money &amount);
// The parameter window's display test: "88888.88". Empty on success, else
// the message to show.
QString TestCustomerDisplay(const QString &port, int baud);

} // namespace zv
