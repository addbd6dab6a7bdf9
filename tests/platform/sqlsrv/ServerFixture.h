// A server of this computer with one SQL login, and databases with a little data, for the
// tests of the server's administration. Data is written and read on the SQLite files
// directly so that these tests do not depend on the T-SQL engine.
#pragma once

#include "sqlsrv/Server.h"
#include "sqlsrv/Statement.h"
#include "sqlsrv/ServerSqlite.h"
#include "sqlsrv/Session.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sqlsrv::test {

inline const QString Login = u"sa"_s;
inline const QString Password = u"Secret-1"_s;

// BACKUP [LOG] database TO DISK = 'disk' WITH INIT | NOINIT.
inline BackupStatement DiskBackup(const QString& database, const QString& disk, bool init = true, bool log = false)
{
    BackupStatement statement;
    statement.database = database;
    statement.disk = disk;
    statement.init = init;
    statement.log = log;
    return statement;
}

class ServerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Server::Create(u"(local)"_s, Login, Password);
        server = std::make_unique<Server>(u"(local)"_s);
        server->signIn({Login, Password, false});
    }

    // A new database holding table t with the given rows.
    void createDatabase(const QString& name, const QList<QVariantList>& rows = {{1, u"one"_s}})
    {
        server->createDatabase({name, std::nullopt, std::nullopt});
        SqliteFile file(server->hostDataFile(name), SqliteFile::Mode::ReadWrite);
        file.exec(u"CREATE TABLE t (a int, b nvarchar(20))"_s);
        for (const QVariantList& row : rows)
            file.exec(u"INSERT INTO t VALUES (?, ?)"_s, row);
    }

    // A session of the fixture's login on this computer's server.
    static std::unique_ptr<Session> connect(const QString& database)
    {
        ConnectionSettings settings;
        settings.server = u"(local)"_s;
        settings.database = database;
        settings.login = {Login, Password, false};
        return std::make_unique<Session>(settings);
    }

    QList<QVariantList> rowsOf(const QString& database)
    {
        SqliteFile file(server->hostDataFile(database), SqliteFile::Mode::ReadOnly);
        return file.query(u"SELECT a, b FROM t ORDER BY a"_s);
    }

    // A Windows path in a folder of the test's own.
    QString windowsPath(const QString& fileName) const { return winfs::ToWindowsPath(folder.path() + u'/' + fileName); }
    QString hostPath(const QString& fileName) const { return folder.path() + u'/' + fileName; }

    // The numbers of a failure's messages, in order.
    template <typename F>
    static QList<qint32> errorNumbers(F&& action)
    {
        try {
            action();
        } catch (const SqlErrors& errors) {
            QList<qint32> numbers;
            for (const SqlError& error : errors.errors())
                numbers.append(error.number());
            return numbers;
        } catch (const SqlError& error) {
            return {error.number()};
        }
        return {};
    }

    std::unique_ptr<Server> server;
    QTemporaryDir folder;
};

} // namespace sqlsrv::test
