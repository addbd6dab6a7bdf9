// BaseTransact's care of a run that is killed: the database a run restores is marked
// unfinished from just before its restore until the run ends, and a later start drops an
// unfinished database whose run is gone, with its line in the server's account registry
// table. A run that ends by itself, kept database or not, removes its mark: what a failure
// keeps on purpose is the user's. The marks are claims (see sqlsrv/Durable.h) in the
// product home, one per database: the server's name and the database's.
#include "carry/BaseTransact.h"

#include "registry/Registry.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Master.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/ServerSqlite.h"

#include <map>

using namespace Qt::StringLiterals;

namespace BaseTransact {

namespace {

QString MarksFolder()
{
    return registry::ProductHome() + u"/unfinished"_s;
}

// This process's marks, by database name.
std::map<QString, std::unique_ptr<sqlsrv::Claim>>& Marks()
{
    static std::map<QString, std::unique_ptr<sqlsrv::Claim>> marks;
    return marks;
}

// Drops the database a dead run left and its line in t_RZAccount_gl; false when the server
// refuses, so that the mark stays for the next start.
bool DropAbandoned(const QStringList& mark)
{
    if (mark.size() != 2 || !sqlsrv::Server::Exists(mark[0]))
        return true;
    try {
        sqlsrv::Server server(mark[0]);
        if (server.master().database(mark[1]))
            server.dropDatabase(mark[1]);
        sqlsrv::SqliteFile master(server.dataFolder() + u'/' + QLatin1String(sqlsrv::Master::FileName),
                                  sqlsrv::SqliteFile::Mode::ReadWrite);
        if (master.hasTable(u"t_RZAccount_gl"_s))
            master.exec(u"DELETE FROM t_RZAccount_gl WHERE CDbName = ? COLLATE NOCASE"_s, {mark[1]});
        return true;
    } catch (const sqlsrv::SqlError&) {
        return false;
    } catch (const sqlsrv::SqlErrors&) {
        return false;
    }
}

} // namespace

bool MarkUnfinished(const QString& server, const QString& database)
{
    try {
        Marks()[database.toUpper()] = std::make_unique<sqlsrv::Claim>(MarksFolder(), QStringList{server, database});
        return true;
    } catch (const sqlsrv::OsFailure&) {
        return false;
    }
}

void ClearUnfinishedMark(const QString& database)
{
    Marks().erase(database.toUpper());
}

void DropUnfinishedDatabases()
{
    sqlsrv::SweepClaims(MarksFolder(), DropAbandoned);
}

} // namespace BaseTransact
