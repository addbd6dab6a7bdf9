// The login devices of the suite: a dynamic-password token ("Activcard.Authentication") and
// an e-key ("SignKey.ClsSignKey"). Neither device exists on this computer, so neither
// ProgID is registered and creating them fails as it does where the device software is not
// installed; only the calls the login makes are fixed here.
#pragma once

#include "com/Com.h"

#include <QString>

namespace suite {

inline constexpr auto AuthenticationProgId = u"Activcard.Authentication";
inline constexpr auto SignKeyProgId = u"SignKey.ClsSignKey";

class IAuthentication : public com::Object
{
public:
    // Checks the token's current password for the user of the group; 0 when it is right.
    // The device may rewrite the user and password it is handed.
    virtual qint32 UserSyncAuthCheck(const QString& group, QString& user, QString& password) = 0;
};

class ISignKey : public com::Object
{
public:
    // Signs the user in with the e-key: 0 when it succeeds, 1 to 7 for the device's faults
    // (not inserted, reset, serial number, key password, user id, user mismatch, signing).
    virtual qint32 eKeyClientSign(QString& user, QString& password, QString& serial, qint32& keyId, QString& keyUser,
                                  qint32& flags, QString& stamp, QString& signature) = 0;
};

} // namespace suite
