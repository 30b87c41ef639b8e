/*
 * Runs the till's offline support, with one OfflineTill per process held in g_till, created by
 * Start and destroyed by Stop. Start opens the local copy, ensures the journal tables, gathers the
 * operators whose data the copy refreshes, and starts a Worker thread. The worker opens its own
 * copy connection and repeats round, which sends the journal, counts refused sales and refreshes
 * the copy; it then waits on m_wake for the interval or a wake(). m_mutex guards the stop and wake
 * flags, the operators, the parameters and the last error, while the online state the sale window
 * reads and sets lives in atomics.
 */
#include "sales/OfflineTill.h"

#include "db/LocalCopy.h"
#include "db/ZvError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutexLocker>

namespace {
std::unique_ptr<OfflineTill> g_till;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
} // namespace

class OfflineTill::Worker : public QThread {
public:
    explicit Worker(OfflineTill &till) : m_till(till) {}
    void run() override
    {
        QString error;
        // The worker's own copy connection. When it cannot be opened, each cycle only records why
        // and waits.
        std::unique_ptr<Database> copy = LocalCopy::Open(m_till.m_copyPath, &error);
        // Kept across rounds: round opens it when empty and resets it when the connection is lost.
        std::unique_ptr<Database> server;
        for (;;) {
            {
                QMutexLocker lock(&m_till.m_mutex);
                if (m_till.m_stop) break;
            }
            if (copy) m_till.round(server, *copy);
            else {
                QMutexLocker lock(&m_till.m_mutex);
                m_till.m_lastError = error;
            }
            QMutexLocker lock(&m_till.m_mutex);
            if (m_till.m_stop) break;
            // A wake() during the round has already set m_woken, so the next round starts at once
            // instead of after the interval. The flag is cleared either way.
            if (!m_till.m_woken) m_till.m_wake.wait(&m_till.m_mutex, m_till.m_intervalMs);
            m_till.m_woken = false;
        }
    }

private:
    OfflineTill &m_till;
};

OfflineTill *OfflineTill::Instance() { return g_till.get(); }

OfflineTill *OfflineTill::Start(TDM &dm, const QString &copyPath, int intervalMs, QString *error)
{
    // Only a connected PostgreSQL server gets a till. Otherwise Start returns null and leaves
    // error untouched.
    if (!dm.isConnected() || dm.db().engine() != Engine::PostgreSQL) return nullptr;
    const ConnectionSettings &cs = dm.db().settings();
    // A till started for another server or database (a new connection
    // made in the configuration) starts again for this one.
    if (g_till
        && (g_till->m_server.host != cs.host || g_till->m_server.port != cs.port || g_till->m_server.database != cs.database
            || g_till->m_server.user != cs.user || (!copyPath.isEmpty() && copyPath != g_till->m_copyPath)))
        Stop();
    if (g_till) {
        QMutexLocker lock(&g_till->m_mutex);
        // Changed under the mutex because the worker copies these at each round.
        if (!dm.OperatorNo.trimmed().isEmpty() && !g_till->m_operators.contains(dm.OperatorNo.trimmed()))
            g_till->m_operators << dm.OperatorNo.trimmed();
        g_till->m_param = dm.Param;
        return g_till.get();
    }
    // Without a place for the copy only a running till is returned.
    if (copyPath.isEmpty()) return nullptr;
    std::unique_ptr<OfflineTill> t(new OfflineTill);
    t->m_server = dm.db().settings();
    t->m_copyPath = copyPath;
    t->m_param = dm.Param;
    t->m_intervalMs = intervalMs;
    QString why;
    t->m_copy = LocalCopy::Open(copyPath, &why);
    if (!t->m_copy) {
        if (error) *error = why;
        return nullptr;
    }
    try {
        // A failure here leaves g_till unset and starts no thread, and the opened copy is released
        // with t.
        OfflineJournal::EnsureTables(*t->m_copy);
        // The workstation's operators: those whose rows the copy holds, and
        // the one logged in now.
        for (const auto &row : t->m_copy->fetch(QStringLiteral("SELECT \"编号\" FROM \"管理员档案\"")).rows)
            t->m_operators << row.value(0).toString().trimmed();
    } catch (const ZvError &e) {
        if (error) *error = e.message();
        return nullptr;
    }
    if (!dm.OperatorNo.trimmed().isEmpty() && !t->m_operators.contains(dm.OperatorNo.trimmed()))
        t->m_operators << dm.OperatorNo.trimmed();
    // Installed before the worker starts, because the worker references this till for its whole
    // life.
    g_till = std::move(t);
    // Stopped with the application, before its connections go.
    static bool routineAdded = false;
    // The post routine is added once per process, however often the till is stopped and started.
    if (!routineAdded) {
        qAddPostRoutine(&OfflineTill::Stop);
        routineAdded = true;
    }
    g_till->m_thread = std::make_unique<Worker>(*g_till);
    g_till->m_thread->start();
    return g_till.get();
}

void OfflineTill::Stop() { g_till.reset(); }

OfflineTill::~OfflineTill()
{
    // The stop flag is set and the waiter woken under the mutex, so the worker either sees m_stop
    // before waiting or is woken from its wait. wait() then joins the thread before the members
    // go.
    if (m_thread) {
        {
            QMutexLocker lock(&m_mutex);
            m_stop = true;
            m_wake.wakeAll();
        }
        m_thread->wait();
    }
}

bool OfflineTill::round(std::unique_ptr<Database> &server, Database &copy)
{
    QStringList operators;
    SystemParameters param;
    {
        QMutexLocker lock(&m_mutex);
        // Copies are taken under the lock, so sending and refreshing run without holding it.
        operators = m_operators;
        param = m_param;
    }
    QString error;
    if (!server) server = Database::open(m_server, &error);
    if (!server) {
        m_serverUp = false;
        return false;
    }
    try {
        OfflineJournal::SendOptions o;
        o.param = param;
        OfflineJournal::SendAll(*server, copy, o);
        // Counted after the send, so it includes sales recorded in this round.
        m_refusedListed = OfflineJournal::RefusedCount(*server);
        LocalCopy::Refresh(*server, copy, operators);
        // exchange returns the old value, so m_serverUpSince moves only when the server turns from
        // down to up. Example: offline at 1000 ms, the next good round at 6000 ms stores 6000,
        // which lets goOnlineIfServerBack return to the server.
        if (!m_serverUp.exchange(true)) m_serverUpSince = nowMs();
        QMutexLocker lock(&m_mutex);
        m_lastError.clear();
        return true;
    } catch (const ZvError &e) {
        // A lost connection is not recorded as an error; the server is reopened at the next round.
        // Other failures keep the connection and record their message.
        if (e.kind() == ZvError::Kind::ConnectionLost) {
            // Opened again at the next round.
            server.reset();
            m_serverUp = false;
            return false;
        }
        QMutexLocker lock(&m_mutex);
        m_lastError = e.message();
        return false;
    }
}

bool OfflineTill::runRoundNow()
{
    // A fresh server connection for each call, dropped on return.
    std::unique_ptr<Database> server;
    return round(server, *m_copy);
}

bool OfflineTill::copyReady()
{
    try {
        return LocalCopy::Complete(*m_copy);
    } catch (const ZvError &) {
        return false;
    }
}

bool OfflineTill::goOffline()
{
    if (m_offline) return true;
    // Refused while the copy lacks a complete first read, and then nothing changes.
    if (!copyReady()) return false;
    m_offline = true;
    m_notice = true;
    // m_serverUp is cleared and the worker woken, so only a round that reaches the server after
    // this moment sets m_serverUpSince again.
    m_serverUp = false;
    m_offlineSince = nowMs();
    wake();
    return true;
}

bool OfflineTill::goOnlineIfServerBack()
{
    if (!m_offline) return true;
    // Online again only when the worker has reached the server, and that reach is no older than
    // the turn to offline.
    if (!m_serverUp || m_serverUpSince.load() < m_offlineSince) return false;
    m_offline = false;
    return true;
}

int OfflineTill::waiting()
{
    try {
        return OfflineJournal::Waiting(*m_copy);
    } catch (const ZvError &) {
        // -1 marks a count that could not be read.
        return -1;
    }
}

QDateTime OfflineTill::lastRefresh()
{
    try {
        return LocalCopy::LastRefresh(*m_copy);
    } catch (const ZvError &) {
        return {};
    }
}

QString OfflineTill::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

void OfflineTill::wake()
{
    QMutexLocker lock(&m_mutex);
    m_woken = true;
    m_wake.wakeAll();
}
