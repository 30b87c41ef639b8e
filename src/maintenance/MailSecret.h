#pragma once
#include <QString>

// The mail password of the exchange is kept sealed in the business database
// (an authenticated secret-key box); the key lives in this workstation's
// settings database, which only its owner can read. A database copied
// elsewhere, or read by anyone who is not this workstation, shows no
// password.
namespace exchange {

// The settings item that holds the key (base64 of 32 bytes).
QString MailKeyItem();
// The stored form of a password: "zvsb1:" and base64 of nonce and box.
// The key is made (and written to the settings) the first time; an empty
// password is stored empty. Raises ZvError when the settings cannot be
// opened or written.
QString SealPassword(const QString &settingsPath, const QString &password);
// The password of a stored form. False with a message for the operator
// when this workstation has no key, or a key that does not open the box
// (another workstation sealed it, the settings were replaced, the value
// was changed).
bool OpenPassword(const QString &settingsPath, const QString &stored, QString *password, QString *error);
// Whether a stored value is a sealed one (not a password in the clear).
bool IsSealed(const QString &stored);

} // namespace exchange
