/*
 * Runs a Python mail server script as a child process for one test, on a loopback port found free
 * just before, with a fixed login and, when a certificate and key are given, STARTTLS. The
 * constructor starts the script and reads its output until it prints READY, and ready() tells
 * whether it did. Received messages come back as numbered JSON files and attachment files in a
 * temporary folder, which messages() and attachment() read. The destructor closes the child's
 * input and kills it if it has not ended within five seconds.
 */
#pragma once
// A local mail server for a test (Debian's python3-aiosmtpd): started on a
// free port of 127.0.0.1 with a login, stopped when the object goes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port of 127.0.0.1 that nothing listens on right now.
inline int FreeLocalPort()
{
    // Binding port 0 lets the system choose a free port, read back with getsockname; the socket is
    // closed before returning. If bind or getsockname fails the result is 0.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

class SmtpSink {
public:
    static QString user() { return QStringLiteral("shop2"); }
    static QString password() { return QStringLiteral("s3cret-邮箱"); }

    // With a certificate and its key the server offers STARTTLS and
    // requires it.
    explicit SmtpSink(const QString &certificate = QString(), const QString &key = QString())
    {
        m_port = FreeLocalPort();
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                     : QStringLiteral("python3");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The script gets the port, the output folder, the user and the password, then the
        // certificate and key only when a certificate is given.
        QStringList args{QStringLiteral(ZV_SMTP_SINK), QString::number(m_port), m_dir.path(), user(), password()};
        if (!certificate.isEmpty()) args << certificate << key;
        m_process.start(python, args);
        // If the process never starts, m_ready stays false.
        if (!m_process.waitForStarted(10000)) return;
        QByteArray out;
        // Up to 100 waits of 200 ms, about 20 seconds, for READY. Output is accumulated, so a
        // READY split across two reads is still found.
        for (int i = 0; i < 100 && !out.contains("READY"); ++i) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
        }
        m_ready = out.contains("READY");
    }
    ~SmtpSink()
    {
        // Closing the write channel lets the script end on its own; if it has not finished within
        // five seconds it is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    QString folder() const { return m_dir.path(); }

    // Waits until n messages are in; their descriptions in order.
    QList<QJsonObject> messages(int n, int waitMs = 10000) const
    {
        QList<QJsonObject> r;
        QElapsedTimer t;
        t.start();
        // Waits only for n.json, then reads 1.json, 2.json, … up to the first missing number, so
        // the list can hold fewer than n after a timeout or more if more arrived.
        while (t.elapsed() < waitMs && !QFileInfo::exists(QDir(m_dir.path()).filePath(QStringLiteral("%1.json").arg(n))))
            QTest::qWait(50);
        for (int i = 1;; ++i) {
            QFile f(QDir(m_dir.path()).filePath(QStringLiteral("%1.json").arg(i)));
            if (!f.open(QIODevice::ReadOnly)) break;
            r << QJsonDocument::fromJson(f.readAll()).object();
        }
        return r;
    }
    QByteArray attachment(int message, int k = 1) const
    {
        // Attachment k of message m is read from the file "m-att-k"; a missing one gives an empty
        // array.
        QFile f(QDir(m_dir.path()).filePath(QStringLiteral("%1-att-%2").arg(message).arg(k)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};
