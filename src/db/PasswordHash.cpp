/*
 * Wraps libsodium's Argon2id string hashing. HashPassword makes a self-describing hash string and
 * VerifyPassword checks a password against one. IsPasswordHash tells those strings apart from
 * other stored text, so VerifyPassword refuses that text without calling libsodium.
 */
#include "db/PasswordHash.h"

#include "db/ZvError.h"

#include <sodium.h>

namespace zv {
namespace {
void ensureSodium()
{
    // The static is initialised once, so sodium_init runs only on the first call. A failed init
    // makes every later call throw too.
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw ZvError(QStringLiteral("密码模块初始化失败"));
}
}

QString HashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a login stays quick on a shop's workstation.
    if (crypto_pwhash_str(out, pw.constData(), (unsigned long long)pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw ZvError(QStringLiteral("密码处理失败：内存不足"));
    // libsodium's string form carries the salt and limits, so verifying needs nothing else.
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString &password, const QString &stored)
{
    if (!IsPasswordHash(stored)) return false;
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), (unsigned long long)pw.size()) == 0;
}

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

} // namespace zv
