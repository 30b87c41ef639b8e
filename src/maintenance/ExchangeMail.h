#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Sends the exchange workbook by mail (SMTP): one connection per batch of at
// most five recipients, one message per recipient, the workbook attached.
// The connection goes over TLS (STARTTLS) whenever the server offers it,
// with the server's certificate and name checked.
namespace exchange {

struct MailServer {
    QString host;
    int port = 25;
    QString account;        // login name (also the sender's display name)
    QString password;
    QString senderAddress;
    // Trusted certificates in addition to the system's (tests); empty: the system's.
    QString caFile;
    int timeoutSeconds = 30;
};

// "host" or "host:port" as the settings hold it; port 25 by default.
MailServer ParseServer(const QString &serverText);

struct MailOutcome {
    bool connected = true;     // false: a batch could not connect or log in; the rest was not sent
    QString connectError;      // the client's words when it could not
    QStringList lines;         // "发送成功　" / "发送失败　" + address, in order
    int connections = 0;       // batches that connected
};

// Recipients per connection.
constexpr int kMailBatch = 5;

// Sends one message per address. `step` is called after each batch;
// `pause` between batches (a second).
MailOutcome SendWorkbook(const MailServer &server, const QStringList &addresses, const QString &subject,
                         const QString &body, const QString &attachment, const std::function<void()> &step = {},
                         const std::function<void()> &pause = {});

// Connects and logs in, then closes: true when that worked; *error gets
// the client's words otherwise, *connectFailed whether it could not even
// reach the server.
bool TestMailConnection(const MailServer &server, QString *error, bool *connectFailed);

// A header word in RFC 2047 form ("=?UTF-8?B?...?=") when not plain ASCII.
QByteArray EncodedWord(const QString &text);

} // namespace exchange
