#pragma once
#include <QString>

namespace zv {

// Argon2id hash of a password (libsodium's string form, "$argon2id$...").
QString HashPassword(const QString &password);
// True when the password matches a stored hash.
bool VerifyPassword(const QString &password, const QString &stored);
// True when the stored text is one of our hashes (not a legacy encoded value).
bool IsPasswordHash(const QString &stored);

} // namespace zv
