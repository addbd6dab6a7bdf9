// Login checks against master (see Logins.h).
#include "sqlsrv/Logins.h"
#include "sqlsrv/Master.h"
#include "sqlsrv/SqlError.h"
#include "win32/Win32.h"

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sqlsrv {

QString OsUserName()
{
    // The real user id, which the process cannot choose; the environment (USER, LOGNAME) can
    // be set to anything by whoever starts the process.
    const uid_t uid = getuid();
    const passwd* entry = getpwuid(uid);
    const QString user = entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
    return win32::ComputerName() + u'\\' + user;
}

QString CheckLogin(Master& master, const LoginRequest& request)
{
    const QString login = request.integrated ? OsUserName() : request.user.trimmed();
    const bool admitted = request.integrated ? master.admits(login) : master.checkPassword(login, request.password);
    if (!admitted)
        throw SqlError(18456, u"Login failed for user '%1'."_s.arg(login), 14);
    return login;
}

} // namespace sqlsrv
