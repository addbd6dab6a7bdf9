// PBKDF2-HMAC-SHA256 on the system's cryptographic library, which keys the HMAC once per
// derivation (its inner and outer pad states) rather than once per round, and hashes with
// the processor's SHA instructions where there are some.
#include "sqlsrv/Pbkdf2.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace sqlsrv {

QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    QByteArray key(keyLength, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), keyLength, reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        throw std::bad_alloc(); // its only failure with valid arguments: no memory for its state
    return key;
}

} // namespace sqlsrv
