// Who may connect: SQL logins are checked against master's hashes; integrated security
// ("Integrated Security=SSPI", "Trusted_Connection=yes") admits the operating system user
// only where master lists it. A refusal is SQL Server's 18456, naming the login.
#pragma once

#include <QString>

namespace sqlsrv {

class Master;

struct LoginRequest
{
    QString user;
    QString password;
    bool integrated = false;
};

// The operating system user as Windows names it: "COMPUTER\user", the user being the
// process's real user id's name.
QString OsUserName();

// The login the session runs as; raises SqlError 18456 when master refuses it.
QString CheckLogin(Master& master, const LoginRequest& request);

} // namespace sqlsrv
