/*
 * Simulates the reader on a pseudo-terminal. A background thread started by the constructor polls
 * the master side, appends what arrives to an input buffer and a log, and lets handle answer
 * complete commands. The test thread sets the card and the next status through members guarded by
 * the mutex. A read or write stays pending until presentCard marks a card ready, then gets one
 * answer with the set status, after which the status goes back to '0'. The destructor sets m_stop
 * and joins the thread.
 */
#include "MsrSimulator.h"

#include <poll.h>

namespace zv {

namespace {
constexpr char ESC = 0x1b;
constexpr char FS = 0x1c;
QByteArray B(std::initializer_list<char> l) { return QByteArray(l.begin(), qsizetype(l.size())); }
}

MsrSimulator::MsrSimulator()
{
    // Without a valid pseudo-terminal no thread is started and nothing is ever answered.
    if (m_pty.isValid()) m_thread = std::thread([this] { run(); });
}

MsrSimulator::~MsrSimulator()
{
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void MsrSimulator::presentCard(const QString &t1, const QString &t2, const QString &t3)
{
    std::lock_guard lock(m_mutex);
    m_tracks[0] = t1;
    m_tracks[1] = t2;
    m_tracks[2] = t3;
    m_cardReady = true;
}

void MsrSimulator::setNextStatus(char status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
}

QString MsrSimulator::track(int n) const
{
    std::lock_guard lock(m_mutex);
    return n >= 1 && n <= 3 ? m_tracks[n - 1] : QString();
}

QByteArray MsrSimulator::received() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

void MsrSimulator::run()
{
    while (!m_stop) {
        pollfd p{m_pty.masterFd(), POLLIN, 0};
        ::poll(&p, 1, 20);
        const QByteArray in = m_pty.readAvailable();
        std::lock_guard lock(m_mutex);
        m_in += in;
        m_log += in;
        // handle runs every round, not only when bytes arrived, because a card presented later
        // must answer a read that is already pending.
        handle();
    }
}

// Called with the mutex held: consumes complete commands and answers them.
void MsrSimulator::handle()
{
    for (;;) {
        if (m_pending == Pending::None) {
            const qsizetype esc = m_in.indexOf(ESC);
            // Bytes before any ESC are dropped.
            if (esc < 0) { m_in.clear(); break; }
            m_in.remove(0, esc);
            // An ESC without its command letter waits for more input.
            if (m_in.size() < 2) break;
            const char c = m_in.at(1);
            if (c == 'a') { m_in.remove(0, 2); m_pending = Pending::None; continue; }
            if (c == 'e') {
                m_in.remove(0, 2);
                // A silent device consumes commands but answers nothing, so MsrSerial::open ends
                // in NoAnswer.
                if (!m_silent) m_pty.write(B({ESC, 'y'}));
                continue;
            }
            if (c == 'r') { m_in.remove(0, 2); m_pending = Pending::Read; continue; }
            if (c == 'w') {
                const qsizetype end = m_in.indexOf(B({'?', FS}));
                // The write block is taken only once its "? FS" trailer has arrived; until then it
                // stays in m_in.
                if (end < 0) break;
                m_writeBlock = m_in.mid(2, end - 2);
                m_in.remove(0, end + 2);
                m_pending = Pending::Write;
                continue;
            }
            // Any other command letter is answered with ESC 4.
            m_in.remove(0, 2);
            if (!m_silent) m_pty.write(B({ESC, '4'}));
            continue;
        }
        // A reset cancels the waiting command.
        const qsizetype reset = m_in.indexOf(B({ESC, 'a'}));
        if (reset >= 0) {
            m_in.remove(0, reset + 2);
            m_pending = Pending::None;
            continue;
        }
        // Each presented card answers one command, because m_cardReady is cleared here.
        if (!m_cardReady || m_silent) break;
        m_cardReady = false;
        const char status = m_status;
        m_status = '0';
        if (m_pending == Pending::Read) {
            QByteArray a = B({ESC, 's'});
            if (status == '0') {
                // Tracks 2 and 3 both start with ";". For example, tracks "A", "" and "C" give ESC
                // s ESC 1 %A? ESC 2 ESC 3 ;C? ? FS ESC 0, and a failing status sends no track
                // data.
                const char starts[3] = {'%', ';', ';'};
                for (int n = 0; n < 3; ++n) {
                    a += B({ESC, char('1' + n)});
                    if (!m_tracks[n].isEmpty()) a += starts[n] + m_tracks[n].toLatin1() + '?';
                }
            }
            a += B({'?', FS, ESC, status});
            m_pty.write(a);
        } else {
            if (status == '0') {
                // ESC s ESC n data ...
                QByteArray b = m_writeBlock;
                if (b.startsWith(B({ESC, 's'}))) b.remove(0, 2);
                for (int n = 0; n < 3; ++n) {
                    const QByteArray tag = B({ESC, char('1' + n)});
                    const qsizetype at = b.indexOf(tag);
                    if (at < 0) continue;
                    qsizetype end = b.indexOf(ESC, at + 2);
                    if (end < 0) end = b.size();
                    // Written tracks are stored exactly as the block carried them, so track()
                    // returns the text the program wrote.
                    m_tracks[n] = QString::fromLatin1(b.mid(at + 2, end - at - 2));
                }
            }
            m_pty.write(B({ESC, status}));
        }
        m_pending = Pending::None;
    }
}

} // namespace zv
