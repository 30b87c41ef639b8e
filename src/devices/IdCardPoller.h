#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSerialPort;

namespace zv {

// Polls the serial ID card reader: every 300 ms it sends "B"; once more than
// seven bytes have arrived, the first eight characters of what is buffered
// (trimmed) are a card number.
class IdCardPoller : public QObject {
    Q_OBJECT
public:
    explicit IdCardPoller(QObject *parent = nullptr);
    ~IdCardPoller() override;

    static constexpr int kIntervalMs = 300;
    static QString OpenFailedMessage()
    {
        return QStringLiteral("打开端口失败，找不到对应的设备，请您检查一下设备是否连接或是端口和波特率的设置是否有误");
    }

    // Opens the port (8N1, no flow control) and starts the timer; false
    // when the port cannot be opened.
    bool start(const QString &port, int baud);
    void stop();
    bool isPolling() const { return m_timer.isActive(); }

signals:
    void cardRead(const QString &cardNo);

private:
    void tick();
    std::unique_ptr<QSerialPort> m_port;
    QTimer m_timer;
    qint64 m_received = 0;
    bool m_pause = false;
};

} // namespace zv
