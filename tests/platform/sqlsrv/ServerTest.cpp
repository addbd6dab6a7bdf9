// Servers: their names and folders, and CREATE / DROP DATABASE and attach / detach.
#include "ServerFixture.h"
#include "sqlsrv/SqlOleDb.h"
#include "win32/Win32.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace sqlsrv::test {

TEST(ServerNames, LocalAliasesNameThisComputersServer)
{
    // The upper-cased computer name is what every local alias below must resolve to, however the
    // alias is spelled or capitalised.
    const QString here = win32::ComputerName().toUpper();
    for (const char* alias : {"(local)", "(LOCAL)", ".", "localhost", "LocalHost", "127.0.0.1", ""})
        EXPECT_EQ(Server::CanonicalName(QLatin1String(alias)), here) << alias;
    // Names are matched without regard to case: a lower-cased computer name comes back
    // upper-cased, and a name that is not this computer is upper-cased rather than refused.
    EXPECT_EQ(Server::CanonicalName(here.toLower()), here);
    EXPECT_EQ(Server::CanonicalName(u"other"_s), u"OTHER");
    // An instance name after the backslash is kept, and the "." before it becomes this computer's
    // name, so ".\sql2000" gives HERE\SQL2000.
    EXPECT_EQ(Server::CanonicalName(u".\\sql2000"_s), here + u"\\SQL2000");
    // The data folder ends in "servers/" and the canonical name, so every alias of this computer
    // leads to the same folder.
    EXPECT_TRUE(Server::DataFolder(u"(local)"_s).endsWith(u"/servers/" + here));
}

TEST(ServerNames, AMissingServerFailsAsTheClientLibraryDoes)
{
    // The constructor itself throws for a server that was never created. ToErrorRecord turns the
    // SqlError into the record an ADO client would see, and each of its fields is checked.
    try {
        Server server(u"NOSUCHHOST"_s);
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
    // Existence is looked up by canonical name. "branch" therefore collides with "Branch", and the
    // second Create throws even though its password differs.
    Server::Create(u"Branch"_s, u"sa"_s, u"x"_s);
    EXPECT_TRUE(Server::Exists(u"BRANCH"_s));
    EXPECT_THROW(Server::Create(u"branch"_s, u"sa"_s, u"y"_s), SqlError);
}

using ServerDatabases = ServerFixture;

TEST_F(ServerDatabases, CreateDatabaseNamesItsFilesAsSqlServerDoes)
{
    // SetUp has already created the local server and signed in. The fixture's createDatabase
    // helper is not used here, so this database has no table t.
    server->createDatabase({u"Acc2010"_s, std::nullopt, std::nullopt});
    // The database is asked for in lower case. The data file comes first and the log second, and
    // both are named after the database as it was created.
    const QList<DatabaseFile> files = server->databaseFiles(u"acc2010"_s);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].logicalName, u"Acc2010");
    EXPECT_EQ(files[1].logicalName, u"Acc2010_log");
    EXPECT_TRUE(files[1].isLog);
    // With no file specs given, both files go into the server's data folder as .mdf and .ldf.
    // physicalName holds the Windows form of each path, while dataFolder gives the host form of
    // the same folder.
    EXPECT_EQ(files[0].physicalName, server->windowsPathInDataFolder(u"Acc2010.mdf"_s));
    EXPECT_EQ(files[1].physicalName, server->windowsPathInDataFolder(u"Acc2010_log.ldf"_s));
    EXPECT_TRUE(QFileInfo::exists(server->dataFolder() + u"/Acc2010.mdf"));
    EXPECT_TRUE(QFileInfo::exists(server->dataFolder() + u"/Acc2010_log.ldf"));

    // errorNumbers gathers every message of the failure. Creating the name again, differing only
    // in case, yields exactly one number.
    EXPECT_EQ(errorNumbers([&] { server->createDatabase({u"ACC2010"_s, std::nullopt, std::nullopt}); }), QList<qint32>{1801});
}

TEST_F(ServerDatabases, CreateDatabaseOnNamedFiles)
{
    // Each DatabaseFileSpec pairs a logical name with a Windows path in the test's folder.
    // hostDataFile maps the data file back to its host path.
    server->createDatabase({u"X"_s, DatabaseFileSpec{u"X_Data"_s, windowsPath(u"X_Data.mdf"_s)},
                            DatabaseFileSpec{u"X_Log"_s, windowsPath(u"X_Log.ldf"_s)}});
    EXPECT_EQ(server->hostDataFile(u"X"_s), hostPath(u"X_Data.mdf"_s));
    EXPECT_EQ(server->databaseFiles(u"X"_s)[1].logicalName, u"X_Log");

    // A file that exists already, or a folder that does not, creates nothing.
    const auto again = [&](const QString& data) {
        // Each attempt names database Y with only a data-file spec and leaves the log at its
        // default.
        return errorNumbers([&] { server->createDatabase({u"Y"_s, DatabaseFileSpec{u"Y"_s, data}, std::nullopt}); });
    };
    // Both failures carry two messages: a first one specific to the file, then the same second
    // number. Y is left unregistered either way.
    EXPECT_EQ(again(windowsPath(u"X_Data.mdf"_s)), (QList<qint32>{5170, 1802}));
    EXPECT_EQ(again(windowsPath(u"missing/Y.mdf"_s)), (QList<qint32>{5133, 1802}));
    EXPECT_FALSE(server->master().database(u"Y"_s));
}

TEST_F(ServerDatabases, DropDatabaseRemovesFilesAndRegistration)
{
    createDatabase(u"Old"_s);
    const QString data = server->hostDataFile(u"Old"_s);
    // A killed writer's journal, and a log with its index: a file put at this path later
    // would be opened with them.
    for (const QString& sidecar : Sidecars(data)) {
        QFile file(sidecar);
        // Each sidecar gets five bytes, so the drop has real files at those paths to remove.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("pages") == 5);
    }
    // The drop names the database in capitals. Afterwards its registration must be gone, along
    // with every file whose name starts with Old, sidecars included.
    server->dropDatabase(u"OLD"_s);
    EXPECT_FALSE(server->master().database(u"Old"_s));
    EXPECT_EQ(QDir(server->dataFolder()).entryList({u"Old*"_s}, QDir::Files), QStringList{});

    try {
        server->dropDatabase(u"Old"_s);
        FAIL();
    } catch (const SqlError& error) {
        EXPECT_EQ(error.number(), 3701);
        // The message quotes the name as the caller spelled it.
        EXPECT_EQ(error.message(), u"Cannot drop the database 'Old', because it does not exist or you do not have permission.");
    }
    // master cannot be dropped, and it fails with a number of its own rather than the not-found
    // one.
    EXPECT_EQ(errorNumbers([&] { server->dropDatabase(u"master"_s); }), QList<qint32>{3708});
}

TEST_F(ServerDatabases, DetachKeepsTheFileAndAttachRegistersItAgain)
{
    createDatabase(u"Moving"_s, {{7, u"seven"_s}});
    // physicalName is the Windows path, which attachDatabase takes back unchanged.
    const QString data = server->databaseFiles(u"Moving"_s)[0].physicalName;
    server->detachDatabase(u"Moving"_s);
    EXPECT_FALSE(server->master().database(u"Moving"_s));
    // Attaching under a new name opens the same file, so the row written under Moving is read back
    // under Moved.
    server->attachDatabase(u"Moved"_s, data);
    EXPECT_EQ(rowsOf(u"Moved"_s), (QList<QVariantList>{{7, u"seven"_s}}));
    // A path to a file that does not exist fails with a single message.
    EXPECT_EQ(errorNumbers([&] { server->attachDatabase(u"Ghost"_s, windowsPath(u"none.mdf"_s)); }), QList<qint32>{5120});
}

} // namespace sqlsrv::test
