// PBKDF2-HMAC-SHA256 on Qt's HMAC: each block of the key is the XOR of a chain of HMACs
// seeded with the salt and the block's number.
#include "sqlsrv/Pbkdf2.h"

#include <QMessageAuthenticationCode>
#include <QtEndian>

namespace sqlsrv {

QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray key;
    for (quint32 block = 1; key.size() < keyLength; ++block) {
        char number[4];
        qToBigEndian(block, number);
        mac.reset();
        mac.addData(salt);
        mac.addData(number, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        key += t;
    }
    return key.left(keyLength);
}

} // namespace sqlsrv
