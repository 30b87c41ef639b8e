/*
 * Speaks the escape-command magnetic card protocol over QSerialPort and wraps it in two
 * reader-model APIs and the card operations that show messages. MsrSerial::open resets the reader
 * and checks that it answers. read and write send a command, then poll through waitFor until the
 * answer is complete, the time runs out, the port fails or the installed SwipePrompt reports a
 * cancel. Hce300Api keeps one MsrSerial across its calls, while Ghc715Api opens and closes one per
 * call. ReadMemberCard and WriteMemberCard pick the model from the settings, turn result codes
 * into messages, and for GHC715 offer a retry after a timeout.
 */
#include "MagCardReader.h"

#include "DevicePort.h"
#include "core/MessageService.h"
#include "core/TDM.h"
#include "framework/TextHelpers.h"

#include <QElapsedTimer>
#include <QSerialPort>

namespace zv {

namespace {
// The prompt that waitFor asks about cancels. It is process-wide and swapped with SetSwipePrompt;
// while it is null, a wait ends only by an answer, the time limit or a port error.
SwipePrompt *g_prompt = nullptr;
constexpr char ESC = 0x1b;
constexpr char FS = 0x1c;
// Builds a QByteArray from a brace list of chars so protocol bytes such as ESC can be written
// inline. The explicit length keeps every char, including any zero byte.
QByteArray B(std::initializer_list<char> l) { return QByteArray(l.begin(), qsizetype(l.size())); }

// Waits in short slices so that a prompt can be cancelled.
bool PromptCancelled()
{
    return g_prompt && g_prompt->cancelled();
}
} // namespace

namespace {
// Read when an Hce300Api or Ghc715Api is constructed (the default of their swipeTimeoutMs), so a
// change affects only objects made afterwards.
int g_swipeTimeout = 15000;
}
int DefaultSwipeTimeoutMs() { return g_swipeTimeout; }
void SetDefaultSwipeTimeoutMs(int ms) { g_swipeTimeout = ms; }

SwipePrompt *CurrentSwipePrompt() { return g_prompt; }
// Returns the prompt it replaces so a caller can put it back after its operation, as HCE300_Read
// and HCE300_Write do.
SwipePrompt *SetSwipePrompt(SwipePrompt *prompt)
{
    SwipePrompt *old = g_prompt;
    g_prompt = prompt;
    return old;
}

QString StripSentinels(const QString &track)
{
    QString t = track.trimmed();
    // Only one start sentinel is removed. For example, ";1234=5678?9" loses the ";" and is cut at
    // the "?", giving "1234=5678".
    if (!t.isEmpty() && (t.front() == u'%' || t.front() == u';' || t.front() == u'+')) t.remove(0, 1);
    const qsizetype end = t.indexOf(u'?');
    if (end >= 0) t.truncate(end);
    return t.trimmed();
}

QString WedgeSwipeText(const QString &typed, int track)
{
    const QString t = typed.trimmed();
    // Split into tracks at each start sentinel.
    QStringList pieces;
    QString current;
    for (const QChar c : t) {
        // A sentinel starts a new piece only after the current piece has seen an end sentinel "?".
        // A ";" or "+" inside track data therefore does not split it.
        if ((c == u'%' || c == u';' || c == u'+') && !current.isEmpty() && current.contains(u'?')) {
            pieces << current;
            current.clear();
        }
        current += c;
    }
    if (!current.isEmpty()) pieces << current;
    // With a single piece or none, the text is one track or a typed number, returned without
    // sentinels.
    if (pieces.size() <= 1) return StripSentinels(t);
    // Track 1 starts with "%", track 2 with ";", track 3 with "+" (or ";"
    // when it follows track 2).
    QString byTrack[3];
    int next = 0;
    for (const QString &p : pieces) {
        // A ";" piece is track 2 unless track 2 or 3 came before it (next is 2 or 3), in which
        // case it is track 3.
        int n = p.startsWith(u'%') ? 0 : p.startsWith(u'+') ? 2 : (next <= 1 ? 1 : 2);
        // A repeated track 1 or 2 goes to track 3 instead of overwriting the first. For example,
        // "%A?%B?" gives track 1 "A" and track 3 "B".
        if (!byTrack[n].isEmpty() && n < 2) n = 2;
        byTrack[n] = StripSentinels(p);
        next = n + 1;
    }
    // When the wanted track is empty or out of range, the first non-empty track is given. For
    // example, track 2 of "%A?+C?" gives "A".
    if (track >= 1 && track <= 3 && !byTrack[track - 1].isEmpty()) return byTrack[track - 1];
    for (const QString &p : byTrack)
        if (!p.isEmpty()) return p;
    return {};
}

MsrSerial::MsrSerial() = default;
MsrSerial::~MsrSerial() { close(); }

bool MsrSerial::isOpen() const { return m_port && m_port->isOpen(); }

void MsrSerial::close()
{
    if (!m_port) return;
    if (m_port->isOpen()) {
        // Lets pending output, such as the reset sent after a failed read, reach the reader before
        // the port closes.
        m_port->waitForBytesWritten(kAnswerMs);
        m_port->close();
    }
    m_port.reset();
}

MsrSerial::Result MsrSerial::open(const QString &port, int baud)
{
    close();
    const QString path = DevicePath(port);
    if (path.isEmpty()) return OpenFailed;
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(path);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_port.reset();
        return OpenFailed;
    }
    m_port->setBaudRate(baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Drops stale input so the search for ESC y below sees only the answer to this test.
    m_port->clear();
    // Reset, then the communication test.
    m_port->write(B({ESC, 'a'}));
    m_port->write(B({ESC, 'e'}));
    QByteArray answer;
    const int r = waitFor(answer, [](const QByteArray &b) { return b.contains(B({ESC, 'y'})); }, kAnswerMs);
    // Timeout, cancel and port errors all become NoAnswer, and the port is closed, so isOpen is
    // false after a failed open.
    if (r != Ok) {
        close();
        return NoAnswer;
    }
    return Ok;
}

// Flushes the command first, and that flush time counts against timeoutMs. A complete answer wins
// even if the time ran out or a cancel came in the same round. Each wait between rounds lasts at
// most 50 ms, so a cancel is noticed within about that long.
int MsrSerial::waitFor(QByteArray &buffer, const std::function<bool(const QByteArray &)> &complete, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    m_port->waitForBytesWritten(kAnswerMs);
    for (;;) {
        buffer += m_port->readAll();
        if (complete(buffer)) return Ok;
        if (PromptCancelled()) return Cancelled;
        if (clock.elapsed() >= timeoutMs) return Timeout;
        // ResourceError means the device became unavailable, for example it was removed. It is
        // reported as NoAnswer at once instead of waiting out the time.
        if (m_port->error() == QSerialPort::ResourceError) return NoAnswer;
        // For example, with timeoutMs 15000 and 14980 ms gone, the last wait is 20 ms.
        m_port->waitForReadyRead(int(qMin<qint64>(50, timeoutMs - clock.elapsed())));
    }
}

int MsrSerial::read(QString tracks[3], int timeoutMs)
{
    // Cleared first so that on any failure the caller sees three empty tracks.
    for (int i = 0; i < 3; ++i) tracks[i].clear();
    if (!isOpen()) return OpenFailed;
    m_port->write(B({ESC, 'r'}));
    QByteArray b;
    // The answer ends with "? FS ESC status", or is a lone "ESC status" on an error.
    const auto complete = [](const QByteArray &x) {
        const qsizetype fs = x.indexOf(B({'?', FS, ESC}));
        // Complete once the status byte after "? FS ESC" has arrived, that is fs + 4 bytes in all.
        if (fs >= 0) return x.size() >= fs + 4;
        // Without the trailer, ESC followed by any byte but 's' is a lone error status. ESC s
        // means track data is still coming.
        return x.size() >= 2 && x.at(0) == ESC && x.at(1) != 's';
    };
    int r = waitFor(b, complete, timeoutMs);
    if (r != Ok) {
        // After a timeout, cancel or error the reader is reset so it stops waiting for a swipe
        // before the next command.
        m_port->write(B({ESC, 'a'}));
        m_port->waitForBytesWritten(kAnswerMs);
        return r;
    }
    const qsizetype fs = b.indexOf(B({'?', FS, ESC}));
    if (fs < 0) {
        const char status = b.at(1);
        // Status '1' to '9' becomes the positive code 1 to 9; any other byte is BadAnswer.
        return status >= '1' && status <= '9' ? status - '0' : BadAnswer;
    }
    const char status = b.at(fs + 3);
    if (status != '0') return status >= '1' && status <= '9' ? status - '0' : BadAnswer;
    if (!b.startsWith(B({ESC, 's'}))) return BadAnswer;
    // Takes the bytes between the leading ESC s and the trailer. For example, ESC s ESC 1 A ESC 2
    // B ? FS ESC 0 has fs 8 and gives ESC 1 A ESC 2 B.
    const QByteArray data = b.mid(2, fs - 2);
    // ESC 1 t1 ESC 2 t2 ESC 3 t3
    for (int n = 0; n < 3; ++n) {
        const QByteArray tag = B({ESC, char('1' + n)});
        const qsizetype at = data.indexOf(tag);
        if (at < 0) continue;
        // A track ends at the next ESC or at the end of the data. A missing tag leaves that track
        // empty.
        qsizetype end = data.indexOf(ESC, at + 2);
        if (end < 0) end = data.size();
        tracks[n] = StripSentinels(QString::fromLatin1(data.mid(at + 2, end - at - 2)));
    }
    return Ok;
}

int MsrSerial::write(int track, const QString &text, int timeoutMs)
{
    if (!isOpen()) return OpenFailed;
    // A track outside 1 to 3 is refused before anything is sent.
    if (track < 1 || track > 3) return BadAnswer;
    QByteArray cmd = B({ESC, 'w'});
    cmd += B({ESC, 's', ESC, char('0' + track)});
    cmd += text.toLatin1();
    cmd += B({'?', FS});
    m_port->write(cmd);
    QByteArray b;
    // The write answer is ESC plus one status byte, so it is complete once the second-to-last byte
    // received is ESC.
    int r = waitFor(b, [](const QByteArray &x) { return x.size() >= 2 && x.at(x.size() - 2) == ESC; }, timeoutMs);
    if (r != Ok) {
        m_port->write(B({ESC, 'a'}));
        m_port->waitForBytesWritten(kAnswerMs);
        return r;
    }
    const char status = b.at(b.size() - 1);
    if (status == '0') return Ok;
    return status >= '1' && status <= '9' ? status - '0' : BadAnswer;
}

// --- HCE302 ------------------------------------------------------------------

int Hce300Api::HCE300_Open(const QString &port)
{
    // Every open failure, including no answer to the test, is reported as 1.
    return m_msr.open(port) == MsrSerial::Ok ? 0 : 1;
}

int Hce300Api::HCE300_SetShowDialog(int show)
{
    m_showDialog = show != 0;
    return 0;
}

int Hce300Api::HCE300_Read(int track, QString &buffer)
{
    buffer.clear();
    if (track < 1 || track > 3) return 1;
    // The installed prompt is used only after HCE300_SetShowDialog(1). Otherwise null is installed
    // for the call, so nothing can cancel the wait before its time limit.
    SwipePrompt *p = m_showDialog ? g_prompt : nullptr;
    SwipePrompt *saved = SetSwipePrompt(p);
    if (p) p->begin(QStringLiteral("请刷卡..."));
    QString tracks[3];
    const int r = m_msr.read(tracks, swipeTimeoutMs);
    if (p) p->end();
    SetSwipePrompt(saved);
    // Negative MsrSerial codes and positive device statuses are passed on as the error result.
    if (r != MsrSerial::Ok) return r == 0 ? 1 : r;
    // Cut to kBufferSize - 1 (46) as the header states. An empty track counts as failure (1).
    buffer = GbkLeft(tracks[track - 1], kBufferSize - 1);
    return buffer.isEmpty() ? 1 : 0;
}

int Hce300Api::HCE300_Write(int track, const QString &text)
{
    SwipePrompt *p = m_showDialog ? g_prompt : nullptr;
    SwipePrompt *saved = SetSwipePrompt(p);
    if (p) p->begin(QStringLiteral("请刷卡..."));
    const int r = m_msr.write(track, text, swipeTimeoutMs);
    if (p) p->end();
    SetSwipePrompt(saved);
    return r == MsrSerial::Ok ? 0 : (r == 0 ? 1 : r);
}

int Hce300Api::HCE300_Close()
{
    m_msr.close();
    return 0;
}

// --- GHC715 ------------------------------------------------------------------

int Ghc715Api::ReadCard(const QString &port, int track, QString &buffer)
{
    buffer.clear();
    // A local MsrSerial keeps the port open only for this call; it is closed on every return path,
    // explicitly or by the destructor.
    MsrSerial msr;
    const int o = msr.open(port);
    if (o != MsrSerial::Ok) return o;
    // Unlike Hce300Api, the installed prompt is always used here.
    if (g_prompt) g_prompt->begin(QStringLiteral("请刷卡..."));
    QString tracks[3];
    int r = msr.read(tracks, swipeTimeoutMs);
    if (g_prompt) g_prompt->end();
    msr.close();
    // A timeout and a cancel both become kReadTimeout (-9), so the caller offers a retry in either
    // case.
    if (r == MsrSerial::Timeout || r == MsrSerial::Cancelled) return kReadTimeout;
    if (r != MsrSerial::Ok) return r;
    // The track is checked only after the swipe, so an out-of-range track still waits for a card
    // before failing.
    if (track < 1 || track > 3) return MsrSerial::BadAnswer;
    buffer = GbkLeft(tracks[track - 1], kBufferSize - 1);
    return 0;
}

int Ghc715Api::WriteCard(const QString &port, int track, const QString &text)
{
    MsrSerial msr;
    const int o = msr.open(port);
    if (o != MsrSerial::Ok) return o;
    if (g_prompt) g_prompt->begin(QStringLiteral("请刷卡..."));
    int r = msr.write(track, GbkLeft(text, kBufferSize - 1), swipeTimeoutMs);
    if (g_prompt) g_prompt->end();
    msr.close();
    // Timeout and cancel become kWriteTimeout (-11). Other codes pass through, including BadAnswer
    // for an out-of-range track.
    if (r == MsrSerial::Timeout || r == MsrSerial::Cancelled) return kWriteTimeout;
    return r;
}

// --- Operations with their messages ----------------------------------------

namespace {
const QString kConnectError = QStringLiteral("连接发生错误，可能是您没有接好磁卡机或是接口设置错误");
const QString kSwipeError = QStringLiteral("写卡发生错误，或是被您按ESC中断跳出了");
// Compared case-insensitively after trimming. Any other model text, an empty one included, takes
// the HCE302 path.
bool IsGhc715(const DeviceSettings &d) { return d.磁卡读写器类型.trimmed().compare(QLatin1String("GHC715"), Qt::CaseInsensitive) == 0; }
// A configured track outside 1 to 3 falls back to track 2.
int TrackOf(const DeviceSettings &d) { return d.磁卡读写器磁道 >= 1 && d.磁卡读写器磁道 <= 3 ? d.磁卡读写器磁道 : 2; }
} // namespace

QString ReadMemberCard(const DeviceSettings &device)
{
    if (!device.是否有磁卡读写器) return {};
    const int track = TrackOf(device);
    if (IsGhc715(device)) {
        Ghc715Api api;
        // Repeats only while the operator agrees to retry after a timeout or cancel; each attempt
        // opens the port again.
        for (;;) {
            QString data;
            const int r = api.ReadCard(device.磁卡读写器端口, track, data);
            if (r == 0) return data.trimmed();
            if (r == Ghc715Api::kReadTimeout) {
                if (Messages().question(QStringLiteral("刷卡超时,是否重新 \" 读卡 \" "))) continue;
                return {};
            }
            Messages().error(QStringLiteral("读卡错误:") + QString::number(r));
            return {};
        }
    }
    Hce300Api api;
    if (api.HCE300_Open(device.磁卡读写器端口) != 0) {
        Messages().error(kConnectError);
        return {};
    }
    // Turns the prompt on. Every failure, a cancel included, then shows the same swipe error
    // message.
    api.HCE300_SetShowDialog(1);
    QString data;
    const int r = api.HCE300_Read(track, data);
    // The port is closed before any message is shown, so a message box does not keep the reader
    // open.
    api.HCE300_Close();
    if (r != 0) {
        Messages().error(kSwipeError);
        return {};
    }
    return data.trimmed();
}

// Follows ReadMemberCard's flow, and a success also shows a completion message.
bool WriteMemberCard(const DeviceSettings &device, const QString &text)
{
    if (!device.是否有磁卡读写器) return false;
    const int track = TrackOf(device);
    if (IsGhc715(device)) {
        Ghc715Api api;
        for (;;) {
            const int r = api.WriteCard(device.磁卡读写器端口, track, text);
            if (r == 0) {
                Messages().information(QStringLiteral("写卡完成"));
                return true;
            }
            if (r == Ghc715Api::kWriteTimeout) {
                if (Messages().question(QStringLiteral("刷卡超时,是否重新 \" 写卡 \" "))) continue;
                return false;
            }
            Messages().error(QStringLiteral("写卡错误:") + QString::number(r));
            return false;
        }
    }
    Hce300Api api;
    if (api.HCE300_Open(device.磁卡读写器端口) != 0) {
        Messages().error(kConnectError);
        return false;
    }
    api.HCE300_SetShowDialog(1);
    const int r = api.HCE300_Write(track, text);
    api.HCE300_Close();
    if (r != 0) {
        Messages().error(kSwipeError);
        return false;
    }
    Messages().information(QStringLiteral("写卡完成"));
    return true;
}

} // namespace zv
