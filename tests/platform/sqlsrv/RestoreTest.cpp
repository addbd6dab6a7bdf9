// BACKUP and RESTORE: what a restore refuses, where it puts the files, the restoring state
// of NORECOVERY, the chains of full, differential and log backups, and that the restored
// database holds exactly what the last backup restored held.
#include "ServerFixture.h"
#include "sqlsrv/Backup.h"
#include "sqlsrv/Restore.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sqlsrv::test {

class RestoreFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        createDatabase(QStringLiteral("Source"), {{1, QStringLiteral("one")}, {2, QStringLiteral("二")}});
        backup(QStringLiteral("Source"), QStringLiteral("Source.bak"));
    }

    void backup(const QString& database, const QString& file, bool log = false, bool differential = false)
    {
        BackupStatement statement = DiskBackup(database, windowsPath(file), true, log);
        statement.differential = differential;
        statement.name = database + u" backup";
        BackupDatabase(*server, statement);
    }

    void addRow(const QString& database, int key)
    {
        SqliteFile file(server->hostDataFile(database), SqliteFile::Mode::ReadWrite);
        file.exec(QStringLiteral("INSERT INTO t VALUES (?, 'later')"), {key});
    }

    RestoreStatement restoreAs(const QString& database, const QString& file = QStringLiteral("Source.bak"))
    {
        RestoreStatement statement;
        statement.database = database;
        statement.disk = windowsPath(file);
        statement.moves = {{QStringLiteral("Source"), windowsPath(database + u"_Data.mdf")},
                           {QStringLiteral("Source_log"), windowsPath(database + u"_log.ldf")}};
        return statement;
    }
};

TEST_F(RestoreFixture, RestoresExactlyTheBackedUpDataWhereMovePutsIt)
{
    // Changes after the backup are not in it.
    {
        SqliteFile file(server->hostDataFile(QStringLiteral("Source")), SqliteFile::Mode::ReadWrite);
        file.exec(QStringLiteral("INSERT INTO t VALUES (3, 'later')"));
    }
    RestoreDatabase(*server, restoreAs(QStringLiteral("REZ2010")));

    EXPECT_EQ(rowsOf(QStringLiteral("REZ2010")), (QList<QVariantList>{{1, QStringLiteral("one")}, {2, QStringLiteral("二")}}));
    const QList<DatabaseFile> files = server->databaseFiles(QStringLiteral("REZ2010"));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].logicalName, u"Source"); // logical names travel with the backup
    EXPECT_EQ(files[0].physicalName, windowsPath(QStringLiteral("REZ2010_Data.mdf")));
    EXPECT_EQ(files[1].physicalName, windowsPath(QStringLiteral("REZ2010_log.ldf")));
    EXPECT_EQ(server->hostDataFile(QStringLiteral("REZ2010")), hostPath(QStringLiteral("REZ2010_Data.mdf")));
    EXPECT_TRUE(QFileInfo::exists(hostPath(QStringLiteral("REZ2010_log.ldf"))));

    // The copy carries none of the backup's own tables.
    SqliteFile restored(hostPath(QStringLiteral("REZ2010_Data.mdf")), SqliteFile::Mode::ReadOnly);
    EXPECT_FALSE(restored.hasTable(QLatin1String(BackupSetTable)));
    EXPECT_FALSE(restored.hasTable(QLatin1String(BackupFileTable)));
    // The source is untouched.
    EXPECT_EQ(rowsOf(QStringLiteral("Source")).size(), 3);
}

TEST_F(RestoreFixture, AWrongLogicalNameInMoveRestoresNothing)
{
    RestoreStatement statement = restoreAs(QStringLiteral("New"));
    statement.moves[0].first = QStringLiteral("Source_Data");
    try {
        RestoreDatabase(*server, statement);
        FAIL();
    } catch (const SqlErrors& errors) {
        ASSERT_EQ(errors.errors().size(), 2);
        EXPECT_EQ(errors.errors()[0].number(), 3234);
        EXPECT_EQ(errors.errors()[0].message(), u"Logical file 'Source_Data' is not part of database 'New'. Use RESTORE "
                                                 u"FILELISTONLY to list the logical file names.");
        EXPECT_EQ(errors.errors()[1].number(), 3013);
        EXPECT_EQ(errors.errors()[1].message(), u"RESTORE DATABASE is terminating abnormally.");
    }
    EXPECT_FALSE(server->master().database(QStringLiteral("New")));
    EXPECT_FALSE(QFileInfo::exists(hostPath(QStringLiteral("New_Data.mdf"))));
}

TEST_F(RestoreFixture, AnExistingDatabaseIsOverwrittenOnlyWithReplace)
{
    createDatabase(QStringLiteral("Other"), {{9, QStringLiteral("nine")}});
    RestoreStatement statement = restoreAs(QStringLiteral("Other"));
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, statement); }), (QList<qint32>{3154, 3013}));
    EXPECT_EQ(rowsOf(QStringLiteral("Other")), (QList<QVariantList>{{9, QStringLiteral("nine")}}));

    // The same database too: its later work would be lost.
    RestoreStatement same = restoreAs(QStringLiteral("Source"));
    same.moves.clear();
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, same); }), (QList<qint32>{3159, 3013}));

    statement.replace = true;
    const QString oldData = server->hostDataFile(QStringLiteral("Other"));
    RestoreDatabase(*server, statement);
    EXPECT_EQ(rowsOf(QStringLiteral("Other")).size(), 2);
    EXPECT_EQ(server->hostDataFile(QStringLiteral("Other")), hostPath(QStringLiteral("Other_Data.mdf")));
    EXPECT_FALSE(QFileInfo::exists(oldData)); // the replaced database's files went with it
}

TEST_F(RestoreFixture, WithoutMoveTheBackedUpPathsAreUsedButNeverAnotherDatabasesFiles)
{
    RestoreStatement statement = restoreAs(QStringLiteral("Copy"));
    statement.moves.clear();
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, statement); }), (QList<qint32>{1834, 3156, 3119, 3013}));
    EXPECT_EQ(rowsOf(QStringLiteral("Source")).size(), 2);

    // Once the source is gone its paths are free again.
    const QString sourcePath = server->databaseFiles(QStringLiteral("Source"))[0].physicalName;
    server->dropDatabase(QStringLiteral("Source"));
    RestoreDatabase(*server, statement);
    EXPECT_EQ(server->databaseFiles(QStringLiteral("Copy"))[0].physicalName, sourcePath);
    EXPECT_EQ(rowsOf(QStringLiteral("Copy")).size(), 2);
}

TEST_F(RestoreFixture, NoRecoveryLeavesTheDatabaseUnopenableUntilRecovery)
{
    RestoreStatement statement = restoreAs(QStringLiteral("Chain"));
    statement.recovery = false;
    RestoreDatabase(*server, statement);
    try {
        server->hostDataFile(QStringLiteral("Chain"));
        FAIL();
    } catch (const SqlError& error) {
        EXPECT_EQ(error.number(), 927);
        EXPECT_EQ(error.message(), u"Database 'Chain' cannot be opened. It is in the middle of a restore.");
    }
    EXPECT_EQ(errorNumbers([&] {
                  const BackupStatement backup = DiskBackup(QStringLiteral("Chain"), windowsPath(QStringLiteral("c.bak")));
                  BackupDatabase(*server, backup);
              }),
              (QList<qint32>{927, 3013}));

    // A log backup taken later continues the chain and brings its later rows.
    {
        SqliteFile file(server->hostDataFile(QStringLiteral("Source")), SqliteFile::Mode::ReadWrite);
        file.exec(QStringLiteral("INSERT INTO t VALUES (3, 'three')"));
    }
    backup(QStringLiteral("Source"), QStringLiteral("Source.trn"), true);
    RestoreStatement log;
    log.log = true;
    log.database = QStringLiteral("Chain");
    log.disk = windowsPath(QStringLiteral("Source.trn"));
    log.recovery = false;
    RestoreDatabase(*server, log);
    EXPECT_EQ(errorNumbers([&] { server->hostDataFile(QStringLiteral("Chain")); }), QList<qint32>{927});

    RestoreStatement recover;
    recover.database = QStringLiteral("Chain");
    RestoreDatabase(*server, recover);
    EXPECT_EQ(rowsOf(QStringLiteral("Chain")).size(), 3);
    EXPECT_EQ(server->hostDataFile(QStringLiteral("Chain")), hostPath(QStringLiteral("Chain_Data.mdf")));
}

TEST_F(RestoreFixture, ALogRestoreNeedsARestoringDatabase)
{
    backup(QStringLiteral("Source"), QStringLiteral("Source.trn"), true);
    RestoreStatement log = restoreAs(QStringLiteral("Fresh"), QStringLiteral("Source.trn"));
    log.log = true;
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, log); }), (QList<qint32>{3117, 3013}));
    RestoreStatement database = restoreAs(QStringLiteral("Fresh"), QStringLiteral("Source.trn"));
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, database); }), (QList<qint32>{3135, 3013}));
}

TEST_F(RestoreFixture, FileListAndHeaderDescribeTheBackupSet)
{
    RestoreStatement statement;
    statement.disk = windowsPath(QStringLiteral("Source.bak"));
    statement.fileListOnly = true;
    const QList<ado::Result> list = RestoreDatabase(*server, statement);
    ASSERT_EQ(list.size(), 1);
    ASSERT_EQ(list[0].rowSet.rows.size(), 2);
    EXPECT_EQ(list[0].rowSet.columns[0].name, u"LogicalName");
    EXPECT_EQ(list[0].rowSet.rows[0][0].toString(), u"Source");
    EXPECT_EQ(list[0].rowSet.rows[0][1].toString(), server->windowsPathInDataFolder(QStringLiteral("Source.mdf")));
    EXPECT_EQ(list[0].rowSet.rows[0][2].toString(), u"D");
    EXPECT_EQ(list[0].rowSet.rows[1][0].toString(), u"Source_log");
    EXPECT_EQ(list[0].rowSet.rows[1][2].toString(), u"L");

    statement.fileListOnly = false;
    statement.headerOnly = true;
    const ado::RowSet header = RestoreDatabase(*server, statement)[0].rowSet;
    ASSERT_EQ(header.rows.size(), 1);
    QMap<QString, QVariant> fields;
    for (int i = 0; i < header.columns.size(); ++i)
        fields.insert(header.columns[i].name, header.rows[0][i]);
    EXPECT_EQ(fields[QStringLiteral("DatabaseName")].toString(), u"Source");
    EXPECT_EQ(fields[QStringLiteral("BackupName")].toString(), u"Source backup");
    EXPECT_EQ(fields[QStringLiteral("BackupType")].toInt(), 1);
    EXPECT_EQ(fields[QStringLiteral("Position")].toInt(), 1);
}

TEST_F(RestoreFixture, BackupAndRestoreFailWithSqlServersMessages)
{
    BackupStatement backup = DiskBackup(QStringLiteral("Source"), windowsPath(QStringLiteral("no/such/folder/x.bak")));
    try {
        BackupDatabase(*server, backup);
        FAIL();
    } catch (const SqlErrors& errors) {
        ASSERT_EQ(errors.errors().size(), 2);
        EXPECT_EQ(errors.errors()[0].number(), 3201);
        EXPECT_EQ(errors.errors()[0].message(), u"Cannot open backup device '" + backup.disk
                                                    + u"'. Operating system error 3(The system cannot find the path specified.).");
        EXPECT_EQ(errors.errors()[1].message(), u"BACKUP DATABASE is terminating abnormally.");
    }
    // A backup never lands on a database's own file.
    backup.disk = server->databaseFiles(QStringLiteral("Source"))[0].physicalName;
    EXPECT_EQ(errorNumbers([&] { BackupDatabase(*server, backup); }), (QList<qint32>{3201, 3013}));
    EXPECT_EQ(rowsOf(QStringLiteral("Source")).size(), 2);

    backup.database = QStringLiteral("Nowhere");
    EXPECT_EQ(errorNumbers([&] { BackupDatabase(*server, backup); }), (QList<qint32>{911, 3013}));

    // BACKUP LOG ... WITH NO_LOG writes nothing and needs no device.
    BackupStatement noLog = DiskBackup(QStringLiteral("Source"), QString(), false, true);
    noLog.noLog = true;
    EXPECT_NO_THROW(BackupDatabase(*server, noLog));

    // Appending to an existing set is refused, and the set stays usable.
    const BackupStatement append = DiskBackup(QStringLiteral("Source"), windowsPath(QStringLiteral("Source.bak")), false);
    EXPECT_EQ(errorNumbers([&] { BackupDatabase(*server, append); }), (QList<qint32>{3098, 3013}));

    const auto restoreFrom = [&](const QString& file, int position = 1) {
        RestoreStatement statement = restoreAs(QStringLiteral("R"), file);
        statement.file = position;
        return errorNumbers([&] { RestoreDatabase(*server, statement); });
    };
    EXPECT_EQ(restoreFrom(QStringLiteral("missing.bak")), (QList<qint32>{3201, 3013}));
    EXPECT_EQ(restoreFrom(QStringLiteral("Source.bak"), 2), (QList<qint32>{4038, 3013}));
    QFile junk(hostPath(QStringLiteral("junk.bak")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a backup");
    junk.close();
    EXPECT_EQ(restoreFrom(QStringLiteral("junk.bak")), (QList<qint32>{3241, 3013}));
    // Nor does a restore write over the backup it reads.
    RestoreStatement ontoItself = restoreAs(QStringLiteral("R"));
    ontoItself.moves[0].second = windowsPath(QStringLiteral("Source.bak"));
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, ontoItself); }), (QList<qint32>{3201, 3156, 3119, 3013}));
    EXPECT_EQ(restoreFrom(QStringLiteral("Source.bak")), QList<qint32>{});
}

// The chains a restore walks: fulls and differentials WITH NORECOVERY, then the last backup
// WITH RECOVERY. Each backup of the chain is taken after one more row was added to the
// source, so the rows show which backup the restored database ended with.
struct ChainCase
{
    const char* name;
    QList<BackupType> backups;   // taken in this order
    QList<int> restored;         // indexes into backups, in the order they are restored
};

// Shown by GoogleTest in place of the case's bytes.
void PrintTo(const ChainCase& chain, std::ostream* out)
{
    *out << chain.name;
}

class RestoreChain : public RestoreFixture, public ::testing::WithParamInterface<ChainCase>
{
};

TEST_P(RestoreChain, EndsWithExactlyTheDataOfTheLastBackupRestored)
{
    const ChainCase& chain = GetParam();
    const int baseRows = int(rowsOf(QStringLiteral("Source")).size());
    QStringList files;
    for (int i = 0; i < chain.backups.size(); ++i) {
        addRow(QStringLiteral("Source"), 100 + i);
        files.append(QStringLiteral("Chain%1.bak").arg(i));
        backup(QStringLiteral("Source"), files.last(), chain.backups[i] == LogBackup, chain.backups[i] == DifferentialBackup);
    }
    for (int i = 0; i < chain.restored.size(); ++i) {
        const int index = chain.restored[i];
        RestoreStatement statement = restoreAs(QStringLiteral("Chain"), files[index]);
        statement.replace = true;
        statement.recovery = i == chain.restored.size() - 1;
        if (chain.backups[index] == LogBackup) {
            statement.log = true;
            statement.moves.clear(); // a log restore keeps the restoring database's files
        }
        ASSERT_EQ(errorNumbers([&] { RestoreDatabase(*server, statement); }), QList<qint32>{}) << "restoring " << index;
    }

    const QList<QVariantList> rows = rowsOf(QStringLiteral("Chain"));
    ASSERT_EQ(rows.size(), baseRows + chain.restored.last() + 1);
    EXPECT_EQ(rows.last()[0].toInt(), 100 + chain.restored.last());
    EXPECT_FALSE(server->master().database(QStringLiteral("Chain"))->restoring);
    EXPECT_EQ(server->hostDataFile(QStringLiteral("Chain")), hostPath(QStringLiteral("Chain_Data.mdf")));
}

const ChainCase Chains[] = {
    {"FullThenDifferential", {FullBackup, DifferentialBackup}, {0, 1}},
    {"FullThenTheLaterOfTwoDifferentials", {FullBackup, DifferentialBackup, DifferentialBackup}, {0, 2}},
    {"FullThenEachDifferential", {FullBackup, DifferentialBackup, DifferentialBackup}, {0, 1, 2}},
    {"FullAndDifferentialThenLog", {FullBackup, DifferentialBackup, LogBackup}, {0, 1, 2}},
    {"FullThenLogPastADifferential", {FullBackup, DifferentialBackup, LogBackup}, {0, 2}},
    {"AFullAfterADifferentialStartsOver", {FullBackup, DifferentialBackup, FullBackup}, {0, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Chains, RestoreChain, ::testing::ValuesIn(Chains),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST_F(RestoreFixture, ADifferentialBackupNeedsAFullBackupOfTheSameDatabase)
{
    createDatabase(QStringLiteral("Fresh"));
    try {
        backup(QStringLiteral("Fresh"), QStringLiteral("Fresh.dif"), false, true);
        FAIL();
    } catch (const SqlErrors& errors) {
        ASSERT_EQ(errors.errors().size(), 2);
        EXPECT_EQ(errors.errors()[0].number(), 3035);
        EXPECT_EQ(errors.errors()[0].message(),
                  u"Cannot perform a differential backup for database \"Fresh\", because a current database backup does "
                  u"not exist. Perform a full database backup by reissuing BACKUP DATABASE, omitting the WITH DIFFERENTIAL "
                  u"option.");
        EXPECT_EQ(errors.errors()[1].message(), u"BACKUP DATABASE is terminating abnormally.");
    }
    EXPECT_FALSE(QFileInfo::exists(hostPath(QStringLiteral("Fresh.dif"))));

    // A log backup does not count as one; a full backup does.
    backup(QStringLiteral("Fresh"), QStringLiteral("Fresh.trn"), true);
    EXPECT_EQ(errorNumbers([&] { backup(QStringLiteral("Fresh"), QStringLiteral("Fresh.dif"), false, true); }),
              (QList<qint32>{3035, 3013}));
    backup(QStringLiteral("Fresh"), QStringLiteral("Fresh.bak"));
    EXPECT_EQ(errorNumbers([&] { backup(QStringLiteral("Fresh"), QStringLiteral("Fresh.dif"), false, true); }), QList<qint32>{});

    // A new database of the same name has no backup yet.
    server->dropDatabase(QStringLiteral("Fresh"));
    createDatabase(QStringLiteral("Fresh"));
    EXPECT_EQ(errorNumbers([&] { backup(QStringLiteral("Fresh"), QStringLiteral("Again.dif"), false, true); }),
              (QList<qint32>{3035, 3013}));
}

TEST_F(RestoreFixture, ADifferentialRestoresOnlyOntoARestoringDatabase)
{
    backup(QStringLiteral("Source"), QStringLiteral("Source.dif"), false, true);
    RestoreStatement statement;
    statement.disk = windowsPath(QStringLiteral("Source.dif"));
    statement.headerOnly = true;
    const ado::RowSet header = RestoreDatabase(*server, statement)[0].rowSet;
    EXPECT_EQ(header.rows[0][2].toInt(), 5); // BackupType

    RestoreStatement fresh = restoreAs(QStringLiteral("Fresh"), QStringLiteral("Source.dif"));
    fresh.replace = true;
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, fresh); }), (QList<qint32>{3117, 3013}));
    EXPECT_FALSE(server->master().database(QStringLiteral("Fresh")));

    // Nor onto a database that was recovered: its chain has ended.
    RestoreDatabase(*server, restoreAs(QStringLiteral("Fresh")));
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, fresh); }), (QList<qint32>{3117, 3013}));
    EXPECT_EQ(rowsOf(QStringLiteral("Fresh")).size(), 2);

    RestoreStatement asLog = fresh;
    asLog.log = true;
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, asLog); }), (QList<qint32>{3135, 3013}));
}

// A differential follows only the full backup it was taken after: not an earlier full
// backup of the same database, nor another database's.
TEST_F(RestoreFixture, ADifferentialRestoresOnlyOntoItsOwnFullBackup)
{
    addRow(QStringLiteral("Source"), 3);
    backup(QStringLiteral("Source"), QStringLiteral("Later.bak"));
    backup(QStringLiteral("Source"), QStringLiteral("Source.dif"), false, true);
    createDatabase(QStringLiteral("Other"), {{9, QStringLiteral("nine")}});
    backup(QStringLiteral("Other"), QStringLiteral("Other.bak"));
    const auto restoreChain = [&](const QString& full) {
        RestoreStatement first = restoreAs(QStringLiteral("Chain"), full);
        first.moves = {{QStringLiteral("Source"), windowsPath(QStringLiteral("Chain_Data.mdf"))},
                       {QStringLiteral("Source_log"), windowsPath(QStringLiteral("Chain_log.ldf"))},
                       {QStringLiteral("Other"), windowsPath(QStringLiteral("Chain_Data.mdf"))},
                       {QStringLiteral("Other_log"), windowsPath(QStringLiteral("Chain_log.ldf"))}};
        first.moves.remove(full.startsWith(u"Other") ? 0 : 2, 2);
        first.replace = true;
        first.recovery = false;
        RestoreDatabase(*server, first);
        RestoreStatement differential = restoreAs(QStringLiteral("Chain"), QStringLiteral("Source.dif"));
        differential.replace = true;
        return errorNumbers([&] { RestoreDatabase(*server, differential); });
    };
    EXPECT_EQ(restoreChain(QStringLiteral("Source.bak")), (QList<qint32>{3136, 3013}));
    EXPECT_EQ(restoreChain(QStringLiteral("Other.bak")), (QList<qint32>{3136, 3013}));
    EXPECT_TRUE(server->master().database(QStringLiteral("Chain"))->restoring); // the chain waits for its next link
    EXPECT_EQ(restoreChain(QStringLiteral("Later.bak")), QList<qint32>{});
    EXPECT_EQ(rowsOf(QStringLiteral("Chain")).size(), 3);
}

// A writer that died mid-transaction leaves a hot journal and half-written pages in the
// database file; the backup holds the database as it was before that transaction.
TEST_F(RestoreFixture, ABackupRollsBackAHotJournalFirst)
{
    const QByteArray path = server->hostDataFile(QStringLiteral("Source")).toUtf8();
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
        // A one-page cache makes SQLite write the changed pages into the file before COMMIT.
        sqlite3_exec(db,
                     "PRAGMA cache_size=1; BEGIN; "
                     "WITH RECURSIVE n(x) AS (SELECT 10 UNION ALL SELECT x + 1 FROM n WHERE x < 5000) "
                     "INSERT INTO t SELECT x, hex(randomblob(40)) FROM n;",
                     nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(QFileInfo::exists(QString::fromUtf8(path + "-journal")));

    backup(QStringLiteral("Source"), QStringLiteral("Source.bak"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(path + "-journal")));
    RestoreDatabase(*server, restoreAs(QStringLiteral("Copy")));
    EXPECT_EQ(rowsOf(QStringLiteral("Copy")), (QList<QVariantList>{{1, QStringLiteral("one")}, {2, QStringLiteral("二")}}));
    SqliteFile copy(hostPath(QStringLiteral("Copy_Data.mdf")), SqliteFile::Mode::ReadOnly);
    EXPECT_EQ(copy.query(QStringLiteral("PRAGMA integrity_check")).value(0).value(0).toString(), u"ok");
}

// Copying the file must leave this process's locks on it alone: a transaction open here
// still keeps another process from writing, and the backup holds only what was committed.
TEST_F(RestoreFixture, ABackupKeepsTheLocksOfATransactionOpenHere)
{
    SqliteFile writer(server->hostDataFile(QStringLiteral("Source")), SqliteFile::Mode::ReadWrite);
    writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
    writer.exec(QStringLiteral("INSERT INTO t VALUES (3, 'uncommitted')"));
    backup(QStringLiteral("Source"), QStringLiteral("Source.bak"));

    // Asked from another process, as SQLite there would find it: SQLite's reserved lock is a
    // write lock on the byte after its pending byte, at 1 GiB.
    const QByteArray path = server->hostDataFile(QStringLiteral("Source")).toUtf8();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDONLY);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000001;
        lock.l_len = 1;
        _exit(fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_WRLCK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer's reserved lock was lost";
    writer.exec(QStringLiteral("COMMIT"));

    RestoreDatabase(*server, restoreAs(QStringLiteral("Copy")));
    EXPECT_EQ(rowsOf(QStringLiteral("Copy")).size(), 2);
}

} // namespace sqlsrv::test
