// Servers: their names and folders, and CREATE / DROP DATABASE and attach / detach.
#include "ServerFixture.h"
#include "sqlsrv/SqlOleDb.h"
#include "win32/Win32.h"

#include <QFileInfo>

namespace sqlsrv::test {

TEST(ServerNames, LocalAliasesNameThisComputersServer)
{
    const QString here = win32::ComputerName().toUpper();
    for (const char* alias : {"(local)", "(LOCAL)", ".", "localhost", "LocalHost", "127.0.0.1", ""})
        EXPECT_EQ(Server::CanonicalName(QLatin1String(alias)), here) << alias;
    EXPECT_EQ(Server::CanonicalName(here.toLower()), here);
    EXPECT_EQ(Server::CanonicalName(QStringLiteral("other")), u"OTHER");
    EXPECT_EQ(Server::CanonicalName(QStringLiteral(".\\sql2000")), here + u"\\SQL2000");
    EXPECT_TRUE(Server::DataFolder(QStringLiteral("(local)")).endsWith(u"/servers/" + here));
}

TEST(ServerNames, AMissingServerFailsAsTheClientLibraryDoes)
{
    try {
        Server server(QStringLiteral("NOSUCHHOST"));
        FAIL() << "opened a server that does not exist";
    } catch (const SqlError& error) {
        const ado::ErrorRecord record = ToErrorRecord(error);
        EXPECT_EQ(record.nativeError, 17);
        EXPECT_EQ(record.description, u"[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.");
        EXPECT_EQ(record.number, qint32(0x80004005));
        EXPECT_EQ(record.sqlState, u"08001");
        EXPECT_EQ(record.source, u"Microsoft OLE DB Provider for SQL Server");
    }
}

TEST(ServerNames, CreatingAnExistingServerIsRefused)
{
    Server::Create(QStringLiteral("Branch"), QStringLiteral("sa"), QStringLiteral("x"));
    EXPECT_TRUE(Server::Exists(QStringLiteral("BRANCH")));
    EXPECT_THROW(Server::Create(QStringLiteral("branch"), QStringLiteral("sa"), QStringLiteral("y")), SqlError);
}

using ServerDatabases = ServerFixture;

TEST_F(ServerDatabases, CreateDatabaseNamesItsFilesAsSqlServerDoes)
{
    server->createDatabase({QStringLiteral("Acc2010"), std::nullopt, std::nullopt});
    const QList<DatabaseFile> files = server->databaseFiles(QStringLiteral("acc2010"));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].logicalName, u"Acc2010");
    EXPECT_EQ(files[1].logicalName, u"Acc2010_log");
    EXPECT_TRUE(files[1].isLog);
    EXPECT_EQ(files[0].physicalName, server->windowsPathInDataFolder(QStringLiteral("Acc2010.mdf")));
    EXPECT_EQ(files[1].physicalName, server->windowsPathInDataFolder(QStringLiteral("Acc2010_log.ldf")));
    EXPECT_TRUE(QFileInfo::exists(server->dataFolder() + u"/Acc2010.mdf"));
    EXPECT_TRUE(QFileInfo::exists(server->dataFolder() + u"/Acc2010_log.ldf"));

    EXPECT_EQ(errorNumbers([&] { server->createDatabase({QStringLiteral("ACC2010"), std::nullopt, std::nullopt}); }),
              QList<qint32>{1801});
}

TEST_F(ServerDatabases, CreateDatabaseOnNamedFiles)
{
    server->createDatabase({QStringLiteral("X"), DatabaseFileSpec{QStringLiteral("X_Data"), windowsPath(QStringLiteral("X_Data.mdf"))},
                            DatabaseFileSpec{QStringLiteral("X_Log"), windowsPath(QStringLiteral("X_Log.ldf"))}});
    EXPECT_EQ(server->hostDataFile(QStringLiteral("X")), hostPath(QStringLiteral("X_Data.mdf")));
    EXPECT_EQ(server->databaseFiles(QStringLiteral("X"))[1].logicalName, u"X_Log");

    // A file that exists already, or a folder that does not, creates nothing.
    const auto again = [&](const QString& data) {
        return errorNumbers([&] {
            server->createDatabase({QStringLiteral("Y"), DatabaseFileSpec{QStringLiteral("Y"), data}, std::nullopt});
        });
    };
    EXPECT_EQ(again(windowsPath(QStringLiteral("X_Data.mdf"))), (QList<qint32>{5170, 1802}));
    EXPECT_EQ(again(windowsPath(QStringLiteral("missing/Y.mdf"))), (QList<qint32>{5133, 1802}));
    EXPECT_FALSE(server->master().database(QStringLiteral("Y")));
}

TEST_F(ServerDatabases, DropDatabaseRemovesFilesAndRegistration)
{
    createDatabase(QStringLiteral("Old"));
    const QString data = server->hostDataFile(QStringLiteral("Old"));
    server->dropDatabase(QStringLiteral("OLD"));
    EXPECT_FALSE(server->master().database(QStringLiteral("Old")));
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_FALSE(QFileInfo::exists(server->dataFolder() + u"/Old_log.ldf"));

    try {
        server->dropDatabase(QStringLiteral("Old"));
        FAIL();
    } catch (const SqlError& error) {
        EXPECT_EQ(error.number(), 3701);
        EXPECT_EQ(error.message(), u"Cannot drop the database 'Old', because it does not exist or you do not have permission.");
    }
    EXPECT_EQ(errorNumbers([&] { server->dropDatabase(QStringLiteral("master")); }), QList<qint32>{3708});
}

TEST_F(ServerDatabases, DetachKeepsTheFileAndAttachRegistersItAgain)
{
    createDatabase(QStringLiteral("Moving"), {{7, QStringLiteral("seven")}});
    const QString data = server->databaseFiles(QStringLiteral("Moving"))[0].physicalName;
    server->detachDatabase(QStringLiteral("Moving"));
    EXPECT_FALSE(server->master().database(QStringLiteral("Moving")));
    server->attachDatabase(QStringLiteral("Moved"), data);
    EXPECT_EQ(rowsOf(QStringLiteral("Moved")), (QList<QVariantList>{{7, QStringLiteral("seven")}}));
    EXPECT_EQ(errorNumbers([&] { server->attachDatabase(QStringLiteral("Ghost"), windowsPath(QStringLiteral("none.mdf"))); }),
              QList<qint32>{5120});
}

} // namespace sqlsrv::test
