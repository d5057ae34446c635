/*
 * Stores and checks password hashes with libsodium's Argon2id string format.
 */
#include "store/access/passwords.h"

#include <sodium.h>

#include <stdexcept>

#include "store/engine/storeerror.h"

namespace store::passwords {

namespace {
void ready() {
  // The static value is set on the first call only. When initialisation fails, every later call
  // throws again.
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw StoreError(QStringLiteral("libsodium: initialisation failed"));
}
}  // namespace

QString hash(const QString& password) {
  ready();
  const QByteArray pw = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw StoreError(QStringLiteral("Brak pamięci do wyliczenia skrótu hasła"));
  return QString::fromLatin1(out);
}

bool verify(const QString& password, const QString& stored) {
  // Text that is not a hash, such as a password kept in the clear, fails here without calling
  // libsodium.
  if (!isHash(stored)) return false;
  ready();
  const QByteArray pw = password.toUtf8();
  const QByteArray h = stored.toLatin1();
  return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

bool isHash(const QString& stored) {
  // The length test keeps the text, with its terminator, within libsodium's hash-string size.
  return stored.startsWith(QLatin1String("$argon2id$")) && stored.size() < crypto_pwhash_STRBYTES;
}

}  // namespace store::passwords
