/*
 * Sends an exported workbook by SMTP through libcurl and tests the mail server. SendWorkbook
 * splits the addresses into batches of kMailBatch and opens one Session per batch. It sends one
 * message per address through sendOne, which reuses the session's handle and clears the handle's
 * per-message options after each send. A connection or login failure on the batch's first
 * attempted send stops the whole run; a failure after that is counted against that one address.
 * EncodedWord and ParseServer prepare header text and the host and port for MailServer.
 */
#include "ExchangeMail.h"

#include "framework/TextHelpers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <curl/curl.h>
#include <mutex>

namespace exchange {
namespace {

void globalInit()
{
    // call_once runs curl_global_init only once per process, even when several threads open
    // sessions at the same time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray url(const MailServer &s)
{
    QString host = s.host.trimmed();
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("smtp://%1:%2").arg(host).arg(s.port).toUtf8();
}

// One connection: settings shared by every message sent over it.
class Session {
public:
    explicit Session(const MailServer &s) : m_server(s)
    {
        globalInit();
        m_curl = curl_easy_init();
        m_url = url(s);
        m_user = s.account.trimmed().toUtf8();
        m_password = s.password.toUtf8();
        curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
        // TLS whenever the server offers it, the certificate checked.
        curl_easy_setopt(m_curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!s.caFile.isEmpty()) {
            m_ca = s.caFile.toLocal8Bit();
            curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_ca.constData());
        }
        if (!m_user.isEmpty()) {
            curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
            curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
        }
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, long(s.timeoutSeconds));
        // The whole transfer may take four times the connect timeout: 30 seconds to connect allows
        // 120 seconds in all.
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, long(s.timeoutSeconds * 4));
        // Without NOSIGNAL libcurl may use signals for its timeouts, which is unsafe when other
        // threads run.
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
        // The buffer starts empty, so errorText falls back to curl_easy_strerror until libcurl has
        // written a detail.
        m_errorBuffer[0] = 0;
    }
    ~Session()
    {
        curl_easy_cleanup(m_curl);
        // The password bytes are overwritten before the member is released.
        m_password.fill('\0');
    }
    CURL *handle() { return m_curl; }
    QString errorText(CURLcode code) const
    {
        const QString detail = QString::fromUtf8(m_errorBuffer);
        return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
    }

private:
    MailServer m_server;
    CURL *m_curl = nullptr;
    QByteArray m_url, m_user, m_password, m_ca;
    char m_errorBuffer[CURL_ERROR_SIZE];
};

// Failures that mean the connection or the login did not work, as opposed
// to one message refused.
bool connectionFailure(CURLcode c)
{
    switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_RECV_ERROR:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

QByteArray mailbox(const QString &name, const QString &address)
{
    // An empty or blank name gives the bare "<address>"; otherwise the name goes first, encoded
    // when it is not plain ASCII.
    const QByteArray a = "<" + address.trimmed().toUtf8() + ">";
    if (name.trimmed().isEmpty()) return a;
    return EncodedWord(name.trimmed()) + " " + a;
}

// A header line must carry no line break of its own.
QString oneLine(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

CURLcode sendOne(Session &session, const MailServer &s, const QString &to, const QString &subject, const QString &body,
                 const QString &attachment)
{
    CURL *c = session.handle();
    // oneLine keeps a line break in a stored address from reaching the MAIL FROM or RCPT TO
    // commands.
    const QByteArray from = "<" + oneLine(s.senderAddress).trimmed().toUtf8() + ">";
    const QByteArray rcpt = "<" + oneLine(to).trimmed().toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_slist *rcpts = curl_slist_append(nullptr, rcpt.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpts);

    QByteArray offset;
    {
        // The offset in seconds becomes ±hhmm: 28800 gives "+0800", -19800 gives 330 minutes,
        // "-0530".
        const int secs = QDateTime::currentDateTime().offsetFromUtc();
        const int m = std::abs(secs) / 60;
        offset = QStringLiteral("%1%2%3").arg(secs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                     .arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0')).toLatin1();
    }
    // The C locale gives the English day and month names the mail Date header expects.
    const QByteArray dateHeader = "Date: " + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() + offset;
    QList<QByteArray> lines = {
        dateHeader,
        "From: " + mailbox(oneLine(s.account), oneLine(s.senderAddress)),
        "To: " + rcpt,
        "Subject: " + EncodedWord(oneLine(subject)),
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@zvpos>",
    };
    curl_slist *headers = nullptr;
    for (const QByteArray &l : lines) headers = curl_slist_append(headers, l.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    curl_mime *mime = curl_mime_init(c);
    curl_mimepart *text = curl_mime_addpart(mime);
    const QByteArray bodyBytes = body.toUtf8();
    curl_mime_data(text, bodyBytes.constData(), size_t(bodyBytes.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    // Base64 carries the UTF-8 body unchanged through servers that accept only 7-bit text.
    curl_mime_encoder(text, "base64");

    curl_mimepart *file = curl_mime_addpart(mime);
    const QByteArray path = attachment.toLocal8Bit();
    curl_mime_filedata(file, path.constData());
    curl_mime_type(file, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    curl_mime_encoder(file, "base64");
    // The file's name in both the encoded-word and the RFC 2231 form.
    const QString name = QFileInfo(attachment).fileName();
    const QByteArray disposition = "Content-Disposition: attachment; filename=\"" + EncodedWord(name)
                                   + "\"; filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
    curl_slist *partHeaders = curl_slist_append(nullptr, disposition.constData());
    // The last argument hands partHeaders to the part, so curl_mime_free releases it with the MIME
    // tree.
    curl_mime_headers(file, partHeaders, 1);
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);

    const CURLcode r = curl_easy_perform(c);

    // The options are cleared before the lists and the MIME tree are freed, so the reused handle
    // holds no pointer to freed memory when the next message is sent.
    curl_easy_setopt(c, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_slist_free_all(rcpts);
    return r;
}

} // namespace

QByteArray EncodedWord(const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x7F || c.unicode() < 0x20) ascii = false;
    // Plain text that contains "=?" is still encoded, since a mail reader would take it for the
    // start of an encoded word.
    if (ascii && !text.contains(QLatin1String("=?"))) return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

MailServer ParseServer(const QString &serverText)
{
    MailServer s;
    QString t = serverText.trimmed();
    const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
    // Only a single colon after the first character is taken as a port, so an IPv6 host keeps its
    // colons and the default port. "smtp.x:465" gives host "smtp.x" with port 465; "smtp.x:abc"
    // keeps the whole text as the host.
    if (colon > 0 && t.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int port = t.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536) {
            s.port = port;
            t = t.left(colon);
        }
    }
    s.host = t;
    return s;
}

MailOutcome SendWorkbook(const MailServer &server, const QStringList &addresses, const QString &subject,
                         const QString &body, const QString &attachment, const std::function<void()> &step,
                         const std::function<void()> &pause)
{
    MailOutcome out;
    for (qsizetype first = 0; first < addresses.size(); first += kMailBatch) {
        const QStringList batch = addresses.mid(first, kMailBatch);
        Session session(server);
        bool connected = false;
        for (const QString &a : batch) {
            // An address that fails the check, or that holds a line break or an angle bracket, is
            // reported as failed without being sent.
            if (!zv::IsEmailText(a) || a.contains(QLatin1Char('\n')) || a.contains(QLatin1Char('\r'))
                || a.contains(QLatin1Char('<')) || a.contains(QLatin1Char('>'))) {
                out.lines << QStringLiteral("发送失败　") + a;
                continue;
            }
            const CURLcode r = sendOne(session, server, a, subject, body, attachment);
            // A connection-kind failure ends the whole run only on the first send a batch
            // attempts; the lines gathered so far are kept in the outcome.
            if (r != CURLE_OK && !connected && connectionFailure(r)) {
                out.connected = false;
                out.connectError = session.errorText(r);
                return out;
            }
            // Counts the batches whose session got past the first send.
            if (!connected) ++out.connections;
            connected = true;
            out.lines << (r == CURLE_OK ? QStringLiteral("发送成功　") : QStringLiteral("发送失败　")) + a;
        }
        if (step) step();
        // No pause follows the last batch.
        if (first + kMailBatch < addresses.size() && pause) pause();
    }
    return out;
}

bool TestMailConnection(const MailServer &server, QString *error, bool *connectFailed)
{
    Session session(server);
    // CONNECT_ONLY makes the perform stop after connecting, so no message is sent.
    curl_easy_setopt(session.handle(), CURLOPT_CONNECT_ONLY, 1L);
    const CURLcode r = curl_easy_perform(session.handle());
    *connectFailed = r != CURLE_OK && r != CURLE_LOGIN_DENIED && r != CURLE_AUTH_ERROR;
    if (r == CURLE_OK) {
        error->clear();
        return true;
    }
    *error = session.errorText(r);
    return false;
}

} // namespace exchange
