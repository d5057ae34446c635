#pragma once

#include <QString>

// User passwords are kept as salted, deliberately slow hashes (Argon2id
// through libsodium): the users table never holds a password itself.
namespace store::passwords {

// The hash text to store in oper.Haslo (at most 128 characters).
QString hash(const QString& password);
// Whether the typed password matches the stored hash; an empty or
// malformed stored text matches nothing.
bool verify(const QString& password, const QString& stored);
// Whether a stored text is one of our hashes (and not a password kept in
// the clear by an older database).
bool isHash(const QString& stored);

}  // namespace store::passwords
