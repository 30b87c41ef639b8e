#pragma once
// Magnetic card readers/writers speaking the escape-command protocol of the
// common ISO 7811 stripe encoders:
//   ESC a            reset (no answer)
//   ESC e            communication test, answered ESC y
//   ESC r            read: after a swipe, ESC s ESC 1 t1 ESC 2 t2 ESC 3 t3 ? FS ESC status
//   ESC w block      write, block = ESC s ESC n data ... ? FS; after a swipe, ESC status
// A status of '0' is success; any other is the device's error code.
#include <QString>
#include <functional>
#include <memory>

class QSerialPort;
struct DeviceSettings;

namespace zv {

// Shown while the reader waits for a swipe. The window layer installs one
// that shows a small "请刷卡" box whose Esc cancels the wait.
class SwipePrompt {
public:
    virtual ~SwipePrompt() = default;
    virtual void begin(const QString &text) = 0;
    // Called while waiting; true once the operator cancelled.
    virtual bool cancelled() = 0;
    virtual void end() = 0;
};
// The installed prompt (none by default: the wait is bounded by its time limit).
SwipePrompt *CurrentSwipePrompt();
SwipePrompt *SetSwipePrompt(SwipePrompt *prompt);

// How long a reader waits for a swipe unless told otherwise.
int DefaultSwipeTimeoutMs();
void SetDefaultSwipeTimeoutMs(int ms);

// The reader protocol over a serial port.
class MsrSerial {
public:
    enum Result { Ok = 0, OpenFailed = -1, NoAnswer = -2, Cancelled = -3, Timeout = -9, BadAnswer = -5 };

    MsrSerial();
    ~MsrSerial();

    // Opens the port ("COMn" or a device path), 9600 baud 8N1, and checks
    // that a reader answers.
    Result open(const QString &port, int baud = 9600);
    void close();
    bool isOpen() const;

    // Reads one swipe; tracks[0..2] receive the three tracks without sentinels.
    // Returns Ok, Timeout, Cancelled, NoAnswer, BadAnswer, or the device status (a positive code).
    int read(QString tracks[3], int timeoutMs);
    // Writes one track (1..3) on the next swipe.
    int write(int track, const QString &text, int timeoutMs);
    // Time allowed for answers that do not need a swipe.
    static constexpr int kAnswerMs = 1000;

private:
    int waitFor(QByteArray &buffer, const std::function<bool(const QByteArray &)> &complete, int timeoutMs);
    std::unique_ptr<QSerialPort> m_port;
};

// Removes a track's start sentinel ("%" or ";" or "+") and everything from its
// end sentinel "?" on (the check character).
QString StripSentinels(const QString &track);
// What a keyboard-wedge reader typed into a box: the track wanted (1..3)
// when the text carries several, without sentinels; a text without sentinels
// is returned trimmed as it is (a typed number).
QString WedgeSwipeText(const QString &typed, int track = 2);

// Reader model "HCE302": every call returns 0 on success.
class Hce300Api {
public:
    static constexpr int kBufferSize = 47;
    int HCE300_Open(const QString &port);
    int HCE300_SetShowDialog(int show);
    // Reads a track; buffer receives at most kBufferSize - 1 bytes of text.
    int HCE300_Read(int track, QString &buffer);
    int HCE300_Write(int track, const QString &text);
    int HCE300_Close();
    int swipeTimeoutMs = DefaultSwipeTimeoutMs();

private:
    MsrSerial m_msr;
    bool m_showDialog = false;
};

// Reader model "GHC715": 0 on success, -9 (read) or -11 (write) when no card
// was swiped in time, another code on error.
class Ghc715Api {
public:
    static constexpr int kBufferSize = 255;
    static constexpr int kReadTimeout = -9;
    static constexpr int kWriteTimeout = -11;
    int ReadCard(const QString &port, int track, QString &buffer);
    int WriteCard(const QString &port, int track, const QString &text);
    int swipeTimeoutMs = DefaultSwipeTimeoutMs();
};

// The card operations of the sale, return and member windows, with their
// messages. ReadMemberCard gives the trimmed card text, or an empty text
// when nothing was read (no reader configured, failure, cancel).
QString ReadMemberCard(const DeviceSettings &device);
// Writes the text on the configured track; true when written.
bool WriteMemberCard(const DeviceSettings &device, const QString &text);

} // namespace zv
