/*
 * Sends the drawer-kick bytes to the receipt printer's port and shows an error when the write
 * fails; nothing is sent when no drawer is configured.
 */
#include "CashDrawer.h"

#include "DevicePort.h"
#include "core/MessageService.h"
#include "core/TDM.h"

namespace zv {

QByteArray CashDrawerBytes()
{
    // The explicit length of 7 keeps the bytes that follow the embedded zero byte.
    return QByteArray("\x1b@\r\n") + QByteArray("\x1bp\x00\x3c\xff\r\n", 7);
}

QString KickCashDrawer(const QString &port)
{
    return WriteToPort(port, CashDrawerBytes());
}

bool OpenCashDrawer(const DeviceSettings &device)
{
    if (!device.小票机是否接钱箱) return true;
    if (!KickCashDrawer(device.小票打印机端口).isEmpty()) {
        Messages().error(QStringLiteral("找不到钱箱,是否您没有打开电源或是端口设置错误"));
        return false;
    }
    return true;
}

bool OpenCashDrawer()
{
    return !HasDM() || OpenCashDrawer(DM().Device);
}

} // namespace zv
