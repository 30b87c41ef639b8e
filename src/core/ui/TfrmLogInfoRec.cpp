/*
 * Shows the operation log as a read-only list, newest first, and checks its chain in the
 * background. Setup describes the list for TListWindow. The constructor adds a "重新校验" action and a
 * status label, then starts the first check. verifyChain starts at most one worker thread, which
 * opens its own connection, runs LogChain::Verify and queues showChain back to the window's
 * thread. showChain joins and frees the thread, then colours the label. The destructor sets the
 * cancel flag and waits, so the thread never outlives the window.
 */
#include "core/ui/TfrmLogInfoRec.h"

#include "core/ui/TfrmLogInfo.h"
#include "core/TDM.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/ZvError.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QToolBar>

ListWindowSetup TfrmLogInfoRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmLogInfoRec");
    s.caption = QStringLiteral("操作日志信息");
    s.table = QStringLiteral("操作日志");
    s.order = QStringLiteral("[操作时间] desc");
    s.columns = {{QStringLiteral("操作时间"), QStringLiteral("操作时间"), 150},
                 {QStringLiteral("操作员"), QStringLiteral("操作员"), 90},
                 {QStringLiteral("收银机"), QStringLiteral("收银机"), 70},
                 {QStringLiteral("事件"), QStringLiteral("事件"), 520, true}};
    s.readOnlyList = true;
    // The seal's own columns are for the check, not for the lists, queries and exports.
    QStringList select{Dialect::quoteIdent(QStringLiteral("ID"))};
    for (const ListColumn &c : s.columns) select << Dialect::quoteIdent(c.field);
    s.selectList = select.join(QLatin1Char(','));
    s.queryExcluded = {QStringLiteral("链序号"), QStringLiteral("校验值")};
    return s;
}

TfrmLogInfoRec::TfrmLogInfoRec(QWidget *parent) : TListWindow(Setup(), parent)
{
    toolBar()->addSeparator();
    QAction *again = toolBar()->addAction(QStringLiteral("重新校验"));
    again->setObjectName(QStringLiteral("actVerifyLog"));
    again->setToolTip(QStringLiteral("重新检查操作日志有没有被改动、删除或插入"));
    connect(again, &QAction::triggered, this, [this] {
        // The page read again too, so that a changed line shows as it is now.
        refreshPage();
        verifyChain();
    });
    m_chainLabel = new QLabel(this);
    m_chainLabel->setObjectName(QStringLiteral("lblLogChain"));
    m_chainLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_chainLabel->setContentsMargins(8, 0, 8, 0);
    toolBar()->addWidget(m_chainLabel);
    verifyChain();
}

TfrmLogInfoRec::~TfrmLogInfoRec()
{
    // Setting the flag first lets Verify stop early. After the wait, the thread has returned
    // without queueing anything.
    if (m_thread) {
        m_cancel->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

void TfrmLogInfoRec::verifyChain()
{
    // While a check is running, another request does nothing, and the running check's result still
    // shows.
    if (m_thread) return;
    // With no data module or no connection, the label keeps its previous text.
    if (!HasDM() || !DM().isConnected()) return;
    m_chainLabel->setStyleSheet(QString());
    m_chainLabel->setText(QStringLiteral("日志校验：正在检查……"));
    // A new flag for each run, held by the thread as well, so it outlives the window if needed.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const ConnectionSettings settings = DM().db().settings();
    const auto cancel = m_cancel;
    QPointer<TfrmLogInfoRec> self(this);
    m_thread = QThread::create([settings, cancel, self] {
        LogChain::Result result;
        QString error;
        try {
            // A connection of its own: the window's stays free for its pages.
            std::unique_ptr<Database> db = Database::open(settings, &error);
            // A null connection skips Verify. showChain then gets the default result and whatever
            // error open reported.
            if (db) result = LogChain::Verify(*db, cancel.get());
        } catch (const ZvError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Once cancelled, nothing is posted, because the destructor is waiting on this thread.
        if (cancel->load()) return;
        // The window waits for this thread before it goes, so it is there.
        QMetaObject::invokeMethod(self.data(), [self, result, error] {
            if (self) self->showChain(result, error);
        }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void TfrmLogInfoRec::showChain(const LogChain::Result &result, const QString &error)
{
    // The thread has already posted its result, so this wait only joins it. Clearing m_thread lets
    // the next verifyChain start.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (!error.isEmpty() || !result.finished) {
        m_chainLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
        // An unfinished check without an error reads as interrupted. Otherwise only the first line
        // of the error is shown.
        m_chainLabel->setText(QStringLiteral("日志校验没有完成：") + (error.isEmpty() ? QStringLiteral("检查被中断") : error.section(QLatin1Char('\n'), 0, 0)));
        return;
    }
    m_chainLabel->setStyleSheet(result.holds() ? QStringLiteral("color: #006000;") : QStringLiteral("color: #c00000; font-weight: bold;"));
    m_chainLabel->setText(result.summary());
    // The tooltip is cleared on success so that an earlier warning does not linger.
    m_chainLabel->setToolTip(result.holds() ? QString() : QStringLiteral("操作日志在本系统之外被改动过，请核对这一行及其前后的记录"));
}

// The second parameter is ignored: every entry opens in TfrmLogInfo, modal and read-only.
void TfrmLogInfoRec::openRecord(qint64 id, bool)
{
    TfrmLogInfo info(id, this);
    info.exec();
}

ReportDefinition TfrmLogInfoRec::reportDefinition(const RowSet &rows) const
{
    ReportDefinition def = TListWindow::reportDefinition(rows);
    // Same report as the base list, with the print date added to the footer.
    def.printDateInFooter = true;
    return def;
}
