/*
 * Seals and opens the exchange mail password with a libsodium secret box. The 32-byte key is kept
 * base64-encoded in the workstation settings database under MailKeyItem; SealPassword creates it
 * there on first use. The stored value is the prefix followed by base64 of nonce, authentication
 * tag and ciphertext. OpenPassword reads the same item back, and also passes through unprefixed
 * values unchanged, so both calls must name the same settings path.
 */
#include "MailSecret.h"

#include "db/Database.h"
#include "db/SettingsDb.h"
#include "db/ZvError.h"

#include <QByteArray>
#include <sodium.h>

namespace exchange {
namespace {

// The marker that tells a sealed value from a password kept in the clear; IsSealed tests only for
// it.
const QString kPrefix = QStringLiteral("zvsb1:");

void initSodium()
{
    // Needed before any other libsodium call; a repeated call after a successful one also returns
    // without error.
    if (sodium_init() < 0) throw ZvError(QStringLiteral("加密库不能初始化"));
}

QString reenterText()
{
    return QStringLiteral("请在[邮箱设置]中重新输入邮箱登录密码并保存");
}

} // namespace

QString MailKeyItem() { return QStringLiteral("ExchangeMailKey"); }

bool IsSealed(const QString &stored) { return stored.startsWith(kPrefix); }

QString SealPassword(const QString &settingsPath, const QString &password)
{
    if (password.isEmpty()) return QString();
    initSodium();
    SettingsDb settings;
    QString error;
    if (!settings.open(settingsPath, &error))
        throw ZvError(QStringLiteral("不能打开本工作站的设置,邮箱登录密码没有保存\n%1").arg(error));
    // A missing item or a value of the wrong length decodes to the wrong size and leads to a new
    // key, which replaces whatever was there.
    QByteArray key = QByteArray::fromBase64(settings.read(MailKeyItem()).toLatin1());
    if (key.size() != crypto_secretbox_KEYBYTES) {
        key.resize(crypto_secretbox_KEYBYTES);
        crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
        settings.write(MailKeyItem(), QString::fromLatin1(key.toBase64()));
        // Reading the item back confirms that the write reached the settings; without this a
        // password could be sealed under a key that is never stored, and it could not be opened
        // again.
        if (settings.read(MailKeyItem()) != QString::fromLatin1(key.toBase64())) {
            sodium_memzero(key.data(), size_t(key.size()));
            throw ZvError(QStringLiteral("不能写入本工作站的设置,邮箱登录密码没有保存"));
        }
    }
    const QByteArray plain = password.toUtf8();
    // Layout: nonce, then the tag and ciphertext that crypto_secretbox_easy writes. For the 3-byte
    // password "abc" that is 24 + 16 + 3 = 43 bytes, 60 base64 characters.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A fresh random nonce each time, so sealing the same password twice gives different stored
    // values.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          size_t(plain.size()), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

bool OpenPassword(const QString &settingsPath, const QString &stored, QString *password, QString *error)
{
    password->clear();
    error->clear();
    // An empty stored value means no password; this succeeds with an empty result.
    if (stored.isEmpty()) return true;
    if (!IsSealed(stored)) {
        // Kept in the clear by an earlier version: usable, sealed at the next save.
        *password = stored;
        return true;
    }
    // A clear-text value returns above without opening the settings, so a workstation without a
    // key can still use it.
    initSodium();
    SettingsDb settings;
    QString openError;
    if (!settings.open(settingsPath, &openError, true)) {
        *error = QStringLiteral("不能打开本工作站的设置,读不出邮箱登录密码,") + reenterText();
        return false;
    }
    const QByteArray key = QByteArray::fromBase64(settings.read(MailKeyItem()).toLatin1());
    if (key.size() != crypto_secretbox_KEYBYTES) {
        *error = QStringLiteral("本工作站的设置中没有邮箱登录密码的密钥,读不出邮箱登录密码,") + reenterText();
        return false;
    }
    const QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    // Shorter than nonce plus tag cannot be a box; this also keeps the plaintext size below from
    // going negative.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        *error = QStringLiteral("保存的邮箱登录密码已损坏,") + reenterText();
        return false;
    }
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    QByteArray plain(box.size() - int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES), '\0');
    // The tag check fails for a different key or an altered value alike, so both cases get the
    // same message.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0) {
        *error = QStringLiteral("邮箱登录密码不能用本工作站的密钥解开(密码是在别的工作站保存的,或本工作站的设置已更换),")
                 + reenterText();
        return false;
    }
    *password = QString::fromUtf8(plain);
    // The UTF-8 bytes are wiped once the QString has been built from them.
    sodium_memzero(plain.data(), size_t(plain.size()));
    return true;
}

} // namespace exchange
