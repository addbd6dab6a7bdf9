// PBKDF2 with HMAC-SHA256: how master turns a login's password into the hash it keeps.
// Salted and iterated so that a copied master file does not give the passwords away.
#pragma once

#include <QByteArray>

namespace sqlsrv {

// The derived key of `keyLength` bytes for a password and salt after `iterations` rounds.
QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength);

} // namespace sqlsrv
