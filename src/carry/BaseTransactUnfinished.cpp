// BaseTransact's care of a run that is killed: the database a run restores is marked
// unfinished from just before its restore until the run has decided what becomes of it, and
// a later start drops an unfinished database whose run is gone, with its line in the
// server's account registry table. The mark is also the run's claim on the database's name:
// of two runs that pick one name, only one marks it. A run that keeps its database (carried,
// or kept by a failure on purpose) removes its mark; one whose drop failed leaves it for the
// next start's sweep, and so does a process that ends before its run decided. The marks are
// claims (see sqlsrv/Durable.h) in the product home, one per database name: the server's
// name and the database's.
#include "carry/BaseTransact.h"

#include "registry/Registry.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Master.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/ServerSqlite.h"
#include "vb/Error.h"

#include <cerrno>
#include <map>

using namespace Qt::StringLiterals;

namespace BaseTransact {

namespace {

QString MarksFolder()
{
    return registry::ProductHome() + u"/unfinished"_s;
}

// A mark whose run has not settled it stays on disk however the process ends: destroying
// it only lets go of its lock.
struct LeftOnDisk
{
    void operator()(sqlsrv::Claim* claim) const
    {
        claim->leave();
        delete claim;
    }
};

// This process's marks, by database name.
std::map<QString, std::unique_ptr<sqlsrv::Claim, LeftOnDisk>>& Marks()
{
    static std::map<QString, std::unique_ptr<sqlsrv::Claim, LeftOnDisk>> marks;
    return marks;
}

// Drops the database a dead run left and its line in t_RZAccount_gl, as DROP DATABASE does:
// owning the name and holding the database whole. False when the name is another's just
// now, a session uses the database or the server refuses, so that the mark stays for the
// next start.
bool DropAbandoned(const QStringList& mark)
{
    if (mark.size() != 2 || !sqlsrv::Server::Exists(mark[0]))
        return true;
    try {
        sqlsrv::Server server(mark[0]);
        const auto owner = server.ownName(mark[1], 0);
        if (!owner->held())
            return false;
        if (server.master().database(mark[1])) {
            const auto unused = server.holdUnused(mark[1]);
            if (!unused)
                return false;
            server.dropDatabase(mark[1]);
        }
        sqlsrv::SqliteFile master(server.dataFolder() + u'/' + QLatin1String(sqlsrv::Master::FileName),
                                  sqlsrv::SqliteFile::Mode::ReadWrite);
        if (master.hasTable(u"t_RZAccount_gl"_s))
            master.exec(u"DELETE FROM t_RZAccount_gl WHERE CDbName = ? COLLATE NOCASE"_s, {mark[1]});
        return true;
    } catch (const sqlsrv::SqlError&) {
        return false;
    } catch (const sqlsrv::SqlErrors&) {
        return false;
    } catch (const sqlsrv::OsFailure&) {
        return false;
    }
}

// VB's run-time error text for a file that could not be written.
QString FileErrorText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return vb::ErrorText(vb::err::DiskFull);
    case EACCES:
    case EPERM:
    case EROFS: return vb::ErrorText(vb::err::PermissionDenied);
    case ENOENT:
    case ENOTDIR: return vb::ErrorText(vb::err::PathNotFound);
    case EIO: return vb::ErrorText(vb::err::DeviceIoError);
    default: return vb::ErrorText(vb::err::PathFileAccessError);
    }
}

} // namespace

Marked MarkUnfinished(const QString& server, const QString& database, QString& failure)
{
    const QString name = database.toUpper();
    try {
        auto claim = std::make_unique<sqlsrv::Claim>(MarksFolder(), name, QStringList{server, database});
        Marks()[name].reset(claim.release());
        return Marked::Yes;
    } catch (const sqlsrv::OsFailure& written) {
        if (written.error == EEXIST)
            return Marked::Taken;
        failure = FileErrorText(written.error);
        return Marked::Failed;
    }
}

void ClearUnfinishedMark(const QString& database)
{
    const auto mark = Marks().find(database.toUpper());
    if (mark == Marks().end())
        return;
    std::unique_ptr<sqlsrv::Claim> settled(mark->second.release());
    Marks().erase(mark);
}

void LeaveUnfinishedMark(const QString& database)
{
    Marks().erase(database.toUpper());
}

void DropUnfinishedDatabases()
{
    sqlsrv::SweepClaims(MarksFolder(), DropAbandoned);
}

} // namespace BaseTransact
