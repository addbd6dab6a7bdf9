// Connecting through "SQLOLEDB.1": logins, databases and the errors ADO sees; and a
// database in use that DROP DATABASE must leave alone.
#include "ServerFixture.h"
#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "sqlsrv/Logins.h"
#include "sqlsrv/Restore.h"
#include "sqlsrv/Session.h"
#include "sqlsrv/SqlOleDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sqlsrv::test {

namespace {

// Keys are lower-cased on insertion, so how a test capitalises a key never affects the lookup.
ado::ConnectProperties Properties(const QList<std::pair<QString, QString>>& entries)
{
    ado::ConnectProperties properties;
    for (const auto& [key, value] : entries)
        properties.entries.insert(key.toLower(), value);
    return properties;
}

} // namespace

class SessionLogins : public ServerFixture
{
protected:
    // The base SetUp must run first, because createDatabase needs the server it creates and signs
    // in to. RegisterProvider is called before any test opens a session through ado::OpenSession.
    void SetUp() override
    {
        ServerFixture::SetUp();
        RegisterProvider();
        createDatabase(u"Ledger"_s);
    }

    // The first error record of a refused connection (an empty one when it connected).
    static QList<ado::ErrorRecord> refusal(const ado::ConnectProperties& properties)
    {
        // Only ado::ProviderError is caught; any other exception escapes and fails the test. The
        // list holds every record of the refusal, and callers read the first. A session that opens
        // is destroyed at once, and an empty list is returned.
        try {
            ado::OpenSession(properties);
        } catch (const ado::ProviderError& error) {
            return error.records();
        }
        return {};
    }
};

TEST_F(SessionLogins, ConnectsWithEachFormOfConnectionString)
{
    // The two forms spell the same settings differently: User ID/UID, Password/PWD, Server/Data
    // Source and database/Initial Catalog. The second also uses "." for the server and "ledger" in
    // lower case.
    const ado::ConnectProperties forms[] = {
        Properties({{u"Provider"_s, u"SQLOLEDB.1"_s},
                    {u"User ID"_s, Login},
                    {u"Password"_s, Password},
                    {u"Server"_s, u"(local)"_s},
                    {u"database"_s, u"Ledger"_s}}),
        Properties({{u"Provider"_s, u"SQLOLEDB.1"_s},
                    {u"UID"_s, Login},
                    {u"PWD"_s, Password},
                    {u"Data Source"_s, u"."_s},
                    {u"Initial Catalog"_s, u"ledger"_s}}),
    };
    for (const ado::ConnectProperties& properties : forms) {
        const std::unique_ptr<ado::Session> session = ado::OpenSession(properties);
        ASSERT_TRUE(session);
        // currentDatabase reports the registered spelling, Ledger, even when the string asked for
        // ledger.
        EXPECT_EQ(session->currentDatabase(), u"Ledger");
    }
    // No database named: master.
    const auto session = ado::OpenSession(Properties(
        {{u"Provider"_s, u"SQLOLEDB"_s}, {u"User ID"_s, u"SA"_s}, {u"Password"_s, Password}, {u"Server"_s, u"localhost"_s}}));
    // This connection names the provider without ".1", the login in capitals and the server as
    // localhost, and it still opens.
    EXPECT_EQ(session->currentDatabase(), u"master");
}

TEST_F(SessionLogins, RefusalsCarrySqlServersNumbersAndTexts)
{
    // Each case holds the connection settings, then the native number, HRESULT, SQLSTATE and
    // description that the first record must carry.
    struct Case
    {
        QString user, password, server, database;
        qint32 native;
        qint32 hresult;
        QString sqlState, description;
    };
    // The cases are a wrong password, an unknown login, an unknown server and an unknown database.
    // The first two differ only in the user name quoted in the message.
    const Case cases[] = {
        {Login, u"wrong"_s, u"(local)"_s, u"Ledger"_s, 18456, qint32(0x80040E4D), u"28000"_s, u"Login failed for user 'sa'."_s},
        {u"nobody"_s, Password, u"(local)"_s, u"Ledger"_s, 18456, qint32(0x80040E4D), u"28000"_s,
         u"Login failed for user 'nobody'."_s},
        {Login, Password, u"NOSUCHSERVER"_s, u"Ledger"_s, 17, qint32(0x80004005), u"08001"_s,
         u"[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."_s},
        {Login, Password, u"(local)"_s, u"Missing"_s, 4060, qint32(0x80004005), u"42000"_s,
         u"Cannot open database \"Missing\" requested by the login. The login failed."_s},
    };
    for (const Case& c : cases) {
        const QList<ado::ErrorRecord> records = refusal(Properties({{u"Provider"_s, u"SQLOLEDB.1"_s},
                                                                    {u"User ID"_s, c.user},
                                                                    {u"Password"_s, c.password},
                                                                    {u"Server"_s, c.server},
                                                                    {u"database"_s, c.database}}));
        // The ASSERT stops at the first case that connected, with that case's expected description
        // naming it.
        ASSERT_FALSE(records.isEmpty()) << c.description.toStdString();
        EXPECT_EQ(records[0].nativeError, c.native);
        EXPECT_EQ(records[0].number, c.hresult) << c.description.toStdString();
        EXPECT_EQ(records[0].sqlState, c.sqlState);
        EXPECT_EQ(records[0].description, c.description);
        EXPECT_EQ(records[0].source, u"Microsoft OLE DB Provider for SQL Server");
    }
}

// A password holding ";" or quotes reaches the login check whole when the connection
// string quotes it, as the system's builders do.
TEST_F(SessionLogins, AQuotedPasswordWithSeparatorsAndQuotesLogsIn)
{
    // The password holds ";", "'", '"' and "=", each of which has a meaning in connection-string
    // syntax.
    const QString password = u"p;w'd\"x=1"_s;
    // carol is added to master at run time, so this check does not depend on the fixture's login.
    server->master().addLogin(u"carol"_s, password);
    const QString head = u"Provider=SQLOLEDB.1;Server=(local);database=Ledger;User ID=carol;Password="_s;
    ado::Connection connection;
    // Open must see the quoted value as a single password, so the whole text reaches the login
    // check.
    connection.Open(head + ado::QuoteConnectionValue(password));
    EXPECT_EQ(connection.State(), ado::adStateOpen);
    connection.Close();

    // "p" is the text before the real password's first ";". It must be refused, so a prefix of the
    // password never logs in.
    const ado::ConnectProperties wrong = Properties(
        {{u"Provider"_s, u"SQLOLEDB.1"_s}, {u"User ID"_s, u"carol"_s}, {u"Password"_s, u"p"_s}, {u"Server"_s, u"(local)"_s}});
    const QList<ado::ErrorRecord> records = refusal(wrong);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records[0].nativeError, 18456);
}

TEST_F(SessionLogins, IntegratedSecurityAdmitsOnlyListedOsUsers)
{
    // Each keyword asks for integrated security. Until the OS user is admitted, each is refused
    // with the OS user's name in the message.
    for (const auto& flag : {std::pair{u"Integrated Security"_s, u"SSPI"_s}, std::pair{u"Trusted_Connection"_s, u"yes"_s}}) {
        const ado::ConnectProperties properties =
            Properties({{u"Provider"_s, u"SQLOLEDB.1"_s}, flag, {u"Server"_s, u"(local)"_s}, {u"database"_s, u"Ledger"_s}});
        const QList<ado::ErrorRecord> records = refusal(properties);
        ASSERT_FALSE(records.isEmpty());
        EXPECT_EQ(records[0].nativeError, 18456);
        EXPECT_EQ(records[0].description, u"Login failed for user '" + OsUserName() + u"'.");
    }
    // Once admitOsUser lists the OS user, a Session built directly from the properties logs in
    // with no user ID or password, and its login name is the OS user's.
    server->master().admitOsUser(OsUserName());
    Session session(ConnectionSettings::From(Properties({{u"Trusted_Connection"_s, u"Yes"_s}, {u"Server"_s, u"."_s}})));
    EXPECT_EQ(session.loginName(), OsUserName());
}

TEST_F(SessionLogins, ARestoringDatabaseCannotBeOpened)
{
    // DiskBackup's defaults give a full database backup WITH INIT.
    const BackupStatement backup = DiskBackup(u"Ledger"_s, windowsPath(u"Ledger.bak"_s));
    BackupDatabase(*server, backup);
    RestoreStatement restore;
    restore.database = u"Pending"_s;
    restore.disk = backup.disk;
    // recovery = false leaves Pending in the middle of a restore. moves sends each logical file of
    // the backup to new paths, so Ledger's own files are untouched.
    restore.recovery = false;
    restore.moves = {{u"Ledger"_s, windowsPath(u"P.mdf"_s)}, {u"Ledger_log"_s, windowsPath(u"P.ldf"_s)}};
    RestoreDatabase(*server, restore);
    const QList<ado::ErrorRecord> records = refusal(Properties({{u"Provider"_s, u"SQLOLEDB.1"_s},
                                                                {u"User ID"_s, Login},
                                                                {u"Password"_s, Password},
                                                                {u"Server"_s, u"(local)"_s},
                                                                {u"database"_s, u"Pending"_s}}));
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records[0].nativeError, 927);
    EXPECT_EQ(records[0].description, u"Database 'Pending' cannot be opened. It is in the middle of a restore.");

    // Nor can a session move into it.
    auto session = connect(u"master"_s);
    // Switching databases is refused with the same native number as connecting.
    try {
        session->setCurrentDatabase(u"Pending"_s);
        FAIL();
    } catch (const ado::ProviderError& error) {
        EXPECT_EQ(error.records()[0].nativeError, 927);
    }
    // The failed switch leaves the session's database unchanged.
    EXPECT_EQ(session->currentDatabase(), u"master");
}

TEST_F(SessionLogins, ABatchEndsAtANameThatDoesNotResolveAndKeepsWhatRanBefore)
{
    auto session = connect(u"Ledger"_s);
    // Each case fails to resolve a different kind of name, and each gives its own number: a
    // missing table, an unknown alias before a column, and an unknown alias before *.
    const std::pair<QString, int> cases[] = {
        {u"select * from t_Missing"_s, 208}, {u"select x.a from t"_s, 4104}, {u"select x.* from t"_s, 107}};
    // The count starts at 1 for the fixture's row. Each batch adds exactly one row, so the totals
    // run 2, 3, 4.
    int rows = 1;
    for (const auto& [unresolved, number] : cases) {
        try {
            session->run(u"insert into t (a, b) values (2, 'two')\n"_s + unresolved + u"\ninsert into t (a, b) values (3, 'three')"_s,
                         {});
            FAIL();
        } catch (const BatchError& error) {
            EXPECT_EQ(error.errors()[0].number(), number);
            EXPECT_EQ(error.line(), 2);
            // completed lists the statements that ran before the failure: only the first insert,
            // with one row affected.
            ASSERT_EQ(error.completed().size(), 1);
            EXPECT_EQ(error.completed()[0].rowsAffected, 1);
        }
        // For example, the first case leaves 1 fixture row plus the (2, 'two') insert, giving 2
        // rows. No index on a is created here, so repeating (2, 'two') in later cases is allowed.
        EXPECT_EQ(rowsOf(u"Ledger"_s).size(), ++rows) << unresolved.toStdString();
    }
}

// A duplicate key and a NULL into NOT NULL end only their statements: the batch runs on, and
// ADO receives each failure as an error record of the command, in order.
TEST_F(SessionLogins, AdoReceivesEveryFailureOfABatchThatRanOn)
{
    auto session = connect(u"Ledger"_s);
    // The unique index makes the batch's insert of a = 1 collide with the fixture's row.
    session->Execute(u"create unique index ix_a on t (a)"_s, {}, 30);
    try {
        // The batch runs as follows: a = 1 fails, a = 4 is inserted, n is created, the NULL fails,
        // and a = 5 is inserted. That makes two records, in statement order.
        session->Execute(u"insert t values (1, 'again')\ninsert t values (4, 'four')\n"
                         "create table n (a int not null)\ninsert n values (null)\ninsert t values (5, 'five')"_s,
                         {}, 30);
        FAIL();
    } catch (const ado::ProviderError& error) {
        ASSERT_EQ(error.records().size(), 2);
        EXPECT_EQ(error.records()[0].nativeError, 2601);
        EXPECT_EQ(error.records()[1].nativeError, 515);
        EXPECT_EQ(error.records()[1].sqlState, u"23000");
    }
    // That leaves 1 + 4 + 5, three rows in t.
    EXPECT_EQ(rowsOf(u"Ledger"_s).size(), 3);
}

// sysfiles gives each file's size in 8-KB pages, as a database-size probe sums them.
TEST_F(SessionLogins, SysfilesGivesTheFilesSizesInPages)
{
    auto session = connect(u"Ledger"_s);
    // 2000 rows in one transaction grow the data file past a single 8192-byte page.
    session->run(
        u"BEGIN TRAN DECLARE @i int SET @i = 0 WHILE @i < 2000 BEGIN INSERT INTO t (a, b) VALUES (@i, 'row') SET @i = @i + 1 END COMMIT"_s,
        {});
    const auto sizeOf = [&](const QString& query) {
        return session->run(query, {}).first().rowSet.rows.first().first().toLongLong();
    };

    // The size is the file's bytes rounded up to whole 8192-byte pages, as (bytes + 8191) / 8192.
    const qint64 dataBytes = QFileInfo(server->hostDataFile(u"Ledger"_s)).size();
    ASSERT_GT(dataBytes, 8192);
    EXPECT_EQ(sizeOf(u" Select Size from [Ledger].[dbo].[sysfiles] where fileid = 1"_s), (dataBytes + 8191) / 8192);

    // The log's row is picked by ".ldf" in its filename, and the column is spelled "size" in lower
    // case here.
    const QString logPage = u" Select size from [Ledger].[dbo].[sysfiles] where charindex('.ldf',filename,1)>0"_s;
    // A newly created log file is empty, so it counts 0 pages.
    EXPECT_EQ(sizeOf(logPage), 0);
    // HostPath turns the log's registered Windows path, files.at(1), into the host path to write
    // to.
    QFile log(*Server::HostPath(server->master().database(u"Ledger"_s)->files.at(1).physicalName));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // 8193 bytes is one byte past a page, so (8193 + 8191) / 8192 gives 2.
    log.write(QByteArray(8193, 'x'));
    log.close();
    EXPECT_EQ(sizeOf(logPage), 2);
}

class SessionInUse : public SessionLogins
{
protected:
    // Session::run reports failures as BatchError, so this collects its message numbers. A batch
    // that runs clean gives an empty list, and any other exception escapes.
    static QList<qint32> batchErrors(Session& session, const QString& batch)
    {
        try {
            session.run(batch, {});
        } catch (const BatchError& error) {
            QList<qint32> numbers;
            for (const SqlError& e : error.errors())
                numbers.append(e.number());
            return numbers;
        }
        return {};
    }
};

TEST_F(SessionInUse, DropDatabaseRefusesWhileAConnectionUsesItAndChangesNothing)
{
    // The path is taken before any drop, so the file's survival can be checked afterwards.
    const QString data = server->hostDataFile(u"Ledger"_s);
    // user has Ledger as its own database. admin sits in master, so only user's hold on Ledger is
    // in play.
    auto user = connect(u"Ledger"_s);
    auto admin = connect(u"master"_s);
    try {
        admin->run(u"DROP DATABASE Ledger"_s, {});
        FAIL();
    } catch (const BatchError& error) {
        ASSERT_EQ(error.errors().size(), 1);
        EXPECT_EQ(error.errors()[0].number(), 3702);
        EXPECT_EQ(error.errors()[0].message(), u"Cannot drop database \"Ledger\" because it is currently in use.");
    }
    // The refusal changed nothing: the registration, the file and the fixture's single row all
    // remain.
    EXPECT_TRUE(server->master().database(u"Ledger"_s));
    EXPECT_TRUE(QFileInfo::exists(data));
    EXPECT_EQ(rowsOf(u"Ledger"_s).size(), 1);

    // Nor may a connection drop the database it is in.
    EXPECT_EQ(batchErrors(*user, u"DROP DATABASE Ledger"_s), QList<qint32>{3702});
    // While user is connected, sp_detach_db is refused with a number of its own.
    EXPECT_EQ(batchErrors(*admin, u"EXEC sp_detach_db 'Ledger'"_s), QList<qint32>{3703});

    // Destroying the session lets go of Ledger. The next drop succeeds and deletes the file, and a
    // third drop finds nothing.
    user.reset();
    EXPECT_EQ(batchErrors(*admin, u"DROP DATABASE Ledger"_s), QList<qint32>{});
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_EQ(batchErrors(*admin, u"DROP DATABASE Ledger"_s), QList<qint32>{3701});
}

// SET LOCK_TIMEOUT says how long a statement waits for another session's lock: 0 fails at
// once with 1222, where the wait otherwise lasts seconds.
TEST_F(SessionInUse, LockTimeoutBoundsTheWaitForAnotherSessionsLock)
{
    auto holder = connect(u"Ledger"_s);
    auto waiter = connect(u"Ledger"_s);
    // No COMMIT is in the batch, so holder's transaction and its lock on t outlast the run call.
    holder->run(u"BEGIN TRANSACTION UPDATE t SET a = 2"_s, {});
    // The setting made in this batch still governs waiter's later batches.
    EXPECT_EQ(batchErrors(*waiter, u"SET LOCK_TIMEOUT 0"_s), QList<qint32>{});
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(batchErrors(*waiter, u"UPDATE t SET a = 3"_s), QList<qint32>{1222});
    // Well under the seconds a wait would otherwise last, which shows the update failed at once.
    EXPECT_LT(waited.elapsed(), 2000);
    holder->run(u"COMMIT"_s, {});
    // COMMIT has released the lock, so SET and UPDATE in one batch go through without error.
    EXPECT_EQ(batchErrors(*waiter, u"SET LOCK_TIMEOUT 3000 UPDATE t SET a = 3"_s), QList<qint32>{});
}

// A session that USEs another database lets go of the one it left, unless its #temp
// tables (or an open transaction) still need it.
TEST_F(SessionInUse, UseLetsGoOfTheDatabaseLeft)
{
    createDatabase(u"Other"_s);
    auto admin = connect(u"master"_s);
    auto user = connect(u"Ledger"_s);
    // After USE Other, user still holds Ledger, because #work was created while Ledger was
    // current.
    EXPECT_EQ(batchErrors(*user, u"CREATE TABLE #work (a int) INSERT #work VALUES (7) USE Other"_s), QList<qint32>{});
    // So Ledger is still in use, and the drop is refused.
    EXPECT_EQ(batchErrors(*admin, u"DROP DATABASE Ledger"_s), QList<qint32>{3702});
    // One batch reads #work, drops it and moves to master. After that nothing needs Ledger, so it
    // is let go.
    const QList<ado::Result> kept = user->run(u"SELECT a FROM #work DROP TABLE #work USE master"_s, {});
    ASSERT_EQ(kept.first().rowSet.rows.size(), 1);
    EXPECT_EQ(kept.first().rowSet.rows.first().first().toInt(), 7);

    EXPECT_EQ(user->currentDatabase(), u"master");
    // Neither database is still used, even though Other was current in between.
    EXPECT_FALSE(user->uses(u"Ledger"_s));
    EXPECT_FALSE(user->uses(u"Other"_s));
    // Both drops, in one batch, now succeed.
    EXPECT_EQ(batchErrors(*admin, u"DROP DATABASE Ledger DROP DATABASE Other"_s), QList<qint32>{});
    // The session still works in master after the databases it visited are gone.
    EXPECT_EQ(batchErrors(*user, u"SELECT name FROM sysdatabases"_s), QList<qint32>{});
}

// Server statements inside IF, BEGIN ... END and procedures are carried out by the server,
// with the same checks as at the top of a batch.
TEST_F(SessionInUse, ServerStatementsInsideCompoundStatementsReachTheServer)
{
    auto admin = connect(u"master"_s);
    const QString disk = windowsPath(u"Inside.bak"_s);
    // The BACKUP runs nested inside IF and BEGIN ... END and still writes its file.
    EXPECT_EQ(batchErrors(*admin, u"IF EXISTS (SELECT name FROM master..sysdatabases WHERE name = 'Ledger')\n"
                                  "BEGIN\n  BACKUP DATABASE [Ledger] TO DISK = N'"_s
                                      + disk + u"' WITH INIT\nEND"_s),
              QList<qint32>{});
    EXPECT_TRUE(QFileInfo::exists(hostPath(u"Inside.bak"_s)));
    // Inside EXEC ('...') the quotes around the path are doubled, and the backup runs from the
    // dynamic string.
    EXPECT_EQ(batchErrors(*admin, u"EXEC ('BACKUP DATABASE Ledger TO DISK = ''"_s + windowsPath(u"Dynamic.bak"_s) + u"''')"_s),
              QList<qint32>{});
    EXPECT_TRUE(QFileInfo::exists(hostPath(u"Dynamic.bak"_s)));

    auto user = connect(u"Ledger"_s);
    // The IF test is true while Ledger exists, so the DROP runs and meets the same in-use check as
    // a drop at the top of a batch.
    const QString dropIfThere = u"IF EXISTS (SELECT * FROM sysdatabases WHERE name = 'Ledger') DROP DATABASE Ledger"_s;
    EXPECT_EQ(batchErrors(*admin, dropIfThere), QList<qint32>{3702});
    EXPECT_TRUE(server->master().database(u"Ledger"_s));
    user.reset();

    // Creating the procedure runs nothing. The drop happens only at EXEC, after user has gone, and
    // it removes Ledger.
    EXPECT_EQ(batchErrors(*admin, u"CREATE PROCEDURE p_Drop AS BEGIN "_s + dropIfThere + u" END"_s), QList<qint32>{});
    EXPECT_EQ(batchErrors(*admin, u"EXEC p_Drop"_s), QList<qint32>{});
    EXPECT_FALSE(server->master().database(u"Ledger"_s));
}

TEST_F(SessionInUse, RestoreOverADatabaseInUseIsRefused)
{
    auto admin = connect(u"master"_s);
    // The extra space in "WITH  INIT" is accepted.
    EXPECT_EQ(batchErrors(*admin, u"BACKUP DATABASE [Ledger] TO DISK = N'" + windowsPath(u"L.bak"_s) + u"' WITH  INIT"),
              QList<qint32>{});
    auto user = connect(u"Ledger"_s);
    // Restoring over a database in use gives two messages, in this order.
    EXPECT_EQ(batchErrors(*admin, u"RESTORE DATABASE Ledger FROM DISK = '" + windowsPath(u"L.bak"_s) + u"' WITH REPLACE"),
              (QList<qint32>{3101, 3013}));
    user.reset();
    // The same restore succeeds once user has gone.
    EXPECT_EQ(batchErrors(*admin, u"RESTORE DATABASE Ledger FROM DISK = '" + windowsPath(u"L.bak"_s) + u"' WITH REPLACE"),
              QList<qint32>{});
}

// Another process's connection holds the database through its lock file; a lock taken here
// on a descriptor of its own conflicts with this process's sessions exactly as that
// process's would.
TEST_F(SessionInUse, ADatabaseAnotherProcessUsesIsNeitherDroppedNorReplaced)
{
    auto admin = connect(u"master"_s);
    EXPECT_EQ(batchErrors(*admin, u"BACKUP DATABASE Ledger TO DISK = '" + windowsPath(u"L.bak"_s) + u"' WITH INIT"),
              QList<qint32>{});
    const QString data = server->hostDataFile(u"Ledger"_s);
    // The name is passed in lower case with a trailing space, yet must lead to Ledger's lock file,
    // or the shared lock would not hold Ledger.
    const QString lockFile = server->databaseLockFile(u"ledger "_s);
    {
        // The shared lock is held through this process's own descriptor, and it is released when
        // the block ends.
        const DatabaseLock otherProcess(lockFile, DatabaseLock::Mode::Shared);
        ASSERT_TRUE(otherProcess.held());
        const struct
        {
            QString batch;
            QList<qint32> errors;
        } refused[] = {
            {u"DROP DATABASE Ledger"_s, {3702}},
            {u"EXEC sp_detach_db 'Ledger'"_s, {3703}},
            {u"RESTORE DATABASE Ledger FROM DISK = '" + windowsPath(u"L.bak"_s) + u"' WITH REPLACE", {3101, 3013}},
        };
        // qPrintable labels any failing check with its batch.
        for (const auto& c : refused)
            EXPECT_EQ(batchErrors(*admin, c.batch), c.errors) << qPrintable(c.batch);
        // None of the refusals changed the registration, the file or the data.
        EXPECT_TRUE(server->master().database(u"Ledger"_s));
        EXPECT_TRUE(QFileInfo::exists(data));
        EXPECT_EQ(rowsOf(u"Ledger"_s).size(), 1);
    }
    // With the lock released at the end of the block, the drop succeeds.
    EXPECT_EQ(batchErrors(*admin, u"DROP DATABASE Ledger"_s), QList<qint32>{});
    EXPECT_FALSE(QFileInfo::exists(data));
}

// A process killed while it flushes holds its lock until the flush is done: a restore or a
// drop right after the kill waits for it to end rather than calling the database in use.
TEST_F(SessionInUse, AProcessEndingAMomentLaterDoesNotFailAPlainRetry)
{
    auto admin = connect(u"master"_s);
    EXPECT_EQ(batchErrors(*admin, u"BACKUP DATABASE Ledger TO DISK = '" + windowsPath(u"L.bak"_s) + u"' WITH INIT"),
              QList<qint32>{});
    // The restore runs first and replaces Ledger, so the drop that follows still has Ledger to
    // remove.
    for (const QString& batch : QStringList{u"RESTORE DATABASE Ledger FROM DISK = '" + windowsPath(u"L.bak"_s) + u"' WITH REPLACE",
                                 u"DROP DATABASE Ledger"_s}) {
        SCOPED_TRACE(batch.toStdString());
        // The pipe tells the parent when the child's session is open, so the parent's batch starts
        // while the child still holds Ledger.
        int holding[2];
        ASSERT_EQ(::pipe(holding), 0);
        // The child connects to Ledger, signals, sleeps half a second and leaves through _exit,
        // which skips the test's destructors and atexit handlers.
        const pid_t ending = ::fork();
        if (ending == 0) {
            const auto session = connect(u"Ledger"_s);
            (void)::write(holding[1], "x", 1);
            ::usleep(500000);
            ::_exit(0);
        }
        char held = 0;
        // Blocks until the child's byte arrives, that is, until its session is open.
        ASSERT_EQ(::read(holding[0], &held, 1), 1);
        ::close(holding[0]);
        ::close(holding[1]);
        // The batch starts within the child's half second, yet it must succeed rather than report
        // Ledger in use.
        EXPECT_EQ(batchErrors(*admin, batch), QList<qint32>{});
        ::waitpid(ending, nullptr, 0);
    }
    // After the restore and the drop, Ledger is gone.
    EXPECT_FALSE(server->master().database(u"Ledger"_s));
}

// What other processes see: the database a session has open, as its own or reached by name,
// is held until the session lets go of it.
TEST_F(SessionInUse, ASessionHoldsWhatItHasOpenForOtherProcesses)
{
    createDatabase(u"Other"_s);
    // The exclusive lock is taken and released at once, and it is only held when no session holds
    // that database's lock file.
    const auto takenWhole = [&](const QString& database) {
        return DatabaseLock(server->databaseLockFile(database), DatabaseLock::Mode::Exclusive).held();
    };
    auto user = connect(u"Ledger"_s);
    // Connecting holds Ledger, while Other is still free.
    EXPECT_FALSE(takenWhole(u"Ledger"_s));
    EXPECT_TRUE(takenWhole(u"Other"_s));
    // Naming Other in a query makes user hold Other as well.
    EXPECT_EQ(batchErrors(*user, u"SELECT * FROM Other..sysobjects"_s), QList<qint32>{});
    EXPECT_FALSE(takenWhole(u"Other"_s));
    EXPECT_EQ(batchErrors(*user, u"USE Other"_s), QList<qint32>{});
    // After USE Other, Ledger is let go, since no #temp table or transaction needs it, while Other
    // stays held.
    EXPECT_TRUE(takenWhole(u"Ledger"_s));
    EXPECT_FALSE(takenWhole(u"Other"_s));
    user.reset();
    // Destroying user frees Other.
    EXPECT_TRUE(takenWhole(u"Other"_s));
}

TEST_F(SessionInUse, ProviderErrorsCarryEveryMessageOfAFailedStatement)
{
    auto admin = connect(u"master"_s);
    try {
        // Backing up a database that does not exist through Execute gives two records: first the
        // one for the missing database, then BACKUP's terminating message.
        admin->Execute(u"BACKUP DATABASE Nowhere TO DISK = '" + windowsPath(u"n.bak"_s) + u"' WITH INIT", {}, 30);
        FAIL();
    } catch (const ado::ProviderError& error) {
        ASSERT_EQ(error.records().size(), 2);
        EXPECT_EQ(error.records()[0].nativeError, 911);
        EXPECT_EQ(error.records()[0].number, qint32(0x80040E14));
        EXPECT_EQ(error.records()[1].nativeError, 3013);
        EXPECT_EQ(error.records()[1].description, u"BACKUP DATABASE is terminating abnormally.");
    }
}

} // namespace sqlsrv::test
