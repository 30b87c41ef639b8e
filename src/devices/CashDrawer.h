#pragma once
#include <QByteArray>
#include <QString>

struct DeviceSettings;

namespace zv {

// ESC "@" CR LF, then ESC "p" 0 60 255 CR LF: reset the printer and pulse
// drawer pin 0 (60 on, 255 off).
QByteArray CashDrawerBytes();
// Sends the kick to the printer port; empty on success, else the reason.
QString KickCashDrawer(const QString &port);
// Opens the drawer behind the receipt printer when one is configured; a
// failure shows "找不到钱箱,是否您没有打开电源或是端口设置错误". True when it
// opened (or none is configured).
bool OpenCashDrawer(const DeviceSettings &device);
// The same with the workstation's settings of the run (DM().Device).
bool OpenCashDrawer();

} // namespace zv
