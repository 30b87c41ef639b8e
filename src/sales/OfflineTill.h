#pragma once
#include "core/TDM.h"
#include "sales/OfflineJournal.h"

#include <QDateTime>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <memory>

// The till's way through a server outage, for a workstation on a server:
// the local copy and the journal (one SQLite file in the program home) and
// a worker thread that, while the server answers, sends the journaled
// sales (OfflineJournal::SendAll) and then refreshes the copy
// (LocalCopy::Refresh), every few seconds. The worker has its own server
// connection and its own connection to the copy; the sale window uses the
// copy through copy() on its own thread.
//
// The sale window turns offline when a look-up or a posting finds the
// server gone (goOffline), and back online at a new receipt once the
// worker has reached the server again.
class OfflineTill {
public:
    // The running till (null until Start, and on an embedded database).
    static OfflineTill *Instance();
    // Starts the till for the data module's server connection, the copy
    // at `copyPath`; `intervalMs` between the worker's rounds. A second
    // call adds the logged-in operator to the workstation's operators and
    // returns the running till (an empty `copyPath` only asks for it).
    // Null (and *error) when the copy cannot be opened; null without error
    // on an embedded database.
    static OfflineTill *Start(TDM &dm, const QString &copyPath, int intervalMs = 5000, QString *error = nullptr);
    // Stops the worker and closes the copy (end of the program, tests).
    static void Stop();

    ~OfflineTill();

    // The copy, on the thread that started the till.
    Database &copy() { return *m_copy; }
    // Whether the copy holds a complete first read (selling from it is possible).
    bool copyReady();

    bool isOffline() const { return m_offline.load(); }
    // Turns to selling from the copy; true when it did (the copy is ready).
    bool goOffline();
    // True once after each turn to offline: the window says so then.
    bool takeNotice() { return m_notice.exchange(false); }
    static QString OfflineNotice() { return QStringLiteral("服务器连接中断，已转为脱机销售"); }
    static QString ServerOnlyMessage() { return QStringLiteral("脱机销售时不能使用此功能，请在服务器连接恢复后再使用"); }
    // Back to the server when the worker reached it since; true when it did.
    bool goOnlineIfServerBack();
    // Whether the worker's last round reached the server.
    bool serverAnswers() const { return m_serverUp.load(); }

    // What the status bar shows.
    int waiting();
    QDateTime lastRefresh();
    // The worker's last failure other than a lost server (empty: none).
    QString lastError() const;
    // Sales sent from any till's journal that the server would have
    // refused ("脱机销售记录" with a reason), as the worker last counted them.
    int refusedListed() const { return m_refusedListed.load(); }

    // Asks the worker for a round now.
    void wake();
    // Runs one round of the worker on the calling thread's own connections
    // (tests): sends, then refreshes. True when the server answered.
    bool runRoundNow();

private:
    OfflineTill() = default;
    class Worker;
    bool round(std::unique_ptr<Database> &server, Database &copy);

    ConnectionSettings m_server;
    QString m_copyPath;
    SystemParameters m_param;
    std::unique_ptr<Database> m_copy;
    std::unique_ptr<QThread> m_thread;
    int m_intervalMs = 5000;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stop = false;
    bool m_woken = false;
    QStringList m_operators;
    QString m_lastError;
    std::atomic<bool> m_offline{false};
    std::atomic<bool> m_notice{false};
    std::atomic<bool> m_serverUp{false};
    std::atomic<int> m_refusedListed{0};
    std::atomic<qint64> m_serverUpSince{0};
    qint64 m_offlineSince = 0;
};
