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

using namespace Qt::StringLiterals;

namespace sqlsrv::test {

class RestoreFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        createDatabase(u"Source"_s, {{1, u"one"_s}, {2, u"二"_s}});
        backup(u"Source"_s, u"Source.bak"_s);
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
        file.exec(u"INSERT INTO t VALUES (?, 'later')"_s, {key});
    }

    RestoreStatement restoreAs(const QString& database, const QString& file = u"Source.bak"_s)
    {
        RestoreStatement statement;
        statement.database = database;
        statement.disk = windowsPath(file);
        statement.moves = {{u"Source"_s, windowsPath(database + u"_Data.mdf")},
                           {u"Source_log"_s, windowsPath(database + u"_log.ldf")}};
        return statement;
    }
};

TEST_F(RestoreFixture, RestoresExactlyTheBackedUpDataWhereMovePutsIt)
{
    // Changes after the backup are not in it.
    {
        SqliteFile file(server->hostDataFile(u"Source"_s), SqliteFile::Mode::ReadWrite);
        file.exec(u"INSERT INTO t VALUES (3, 'later')"_s);
    }
    RestoreDatabase(*server, restoreAs(u"REZ2010"_s));

    EXPECT_EQ(rowsOf(u"REZ2010"_s), (QList<QVariantList>{{1, u"one"_s}, {2, u"二"_s}}));
    const QList<DatabaseFile> files = server->databaseFiles(u"REZ2010"_s);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].logicalName, u"Source"); // logical names travel with the backup
    EXPECT_EQ(files[0].physicalName, windowsPath(u"REZ2010_Data.mdf"_s));
    EXPECT_EQ(files[1].physicalName, windowsPath(u"REZ2010_log.ldf"_s));
    EXPECT_EQ(server->hostDataFile(u"REZ2010"_s), hostPath(u"REZ2010_Data.mdf"_s));
    EXPECT_TRUE(QFileInfo::exists(hostPath(u"REZ2010_log.ldf"_s)));

    // The copy carries none of the backup's own tables.
    SqliteFile restored(hostPath(u"REZ2010_Data.mdf"_s), SqliteFile::Mode::ReadOnly);
    EXPECT_FALSE(restored.hasTable(QLatin1String(BackupSetTable)));
    EXPECT_FALSE(restored.hasTable(QLatin1String(BackupFileTable)));
    // The source is untouched.
    EXPECT_EQ(rowsOf(u"Source"_s).size(), 3);
}

TEST_F(RestoreFixture, AWrongLogicalNameInMoveRestoresNothing)
{
    RestoreStatement statement = restoreAs(u"New"_s);
    statement.moves[0].first = u"Source_Data"_s;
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
    EXPECT_FALSE(server->master().database(u"New"_s));
    EXPECT_FALSE(QFileInfo::exists(hostPath(u"New_Data.mdf"_s)));
}

TEST_F(RestoreFixture, AnExistingDatabaseIsOverwrittenOnlyWithReplace)
{
    createDatabase(u"Other"_s, {{9, u"nine"_s}});
    RestoreStatement statement = restoreAs(u"Other"_s);
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, statement); }), (QList<qint32>{3154, 3013}));
    EXPECT_EQ(rowsOf(u"Other"_s), (QList<QVariantList>{{9, u"nine"_s}}));

    // The same database too: its later work would be lost.
    RestoreStatement same = restoreAs(u"Source"_s);
    same.moves.clear();
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, same); }), (QList<qint32>{3159, 3013}));

    statement.replace = true;
    const QString oldData = server->hostDataFile(u"Other"_s);
    RestoreDatabase(*server, statement);
    EXPECT_EQ(rowsOf(u"Other"_s).size(), 2);
    EXPECT_EQ(server->hostDataFile(u"Other"_s), hostPath(u"Other_Data.mdf"_s));
    EXPECT_FALSE(QFileInfo::exists(oldData)); // the replaced database's files went with it
}

TEST_F(RestoreFixture, WithoutMoveTheBackedUpPathsAreUsedButNeverAnotherDatabasesFiles)
{
    RestoreStatement statement = restoreAs(u"Copy"_s);
    statement.moves.clear();
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, statement); }), (QList<qint32>{1834, 3156, 3119, 3013}));
    EXPECT_EQ(rowsOf(u"Source"_s).size(), 2);

    // Once the source is gone its paths are free again.
    const QString sourcePath = server->databaseFiles(u"Source"_s)[0].physicalName;
    server->dropDatabase(u"Source"_s);
    RestoreDatabase(*server, statement);
    EXPECT_EQ(server->databaseFiles(u"Copy"_s)[0].physicalName, sourcePath);
    EXPECT_EQ(rowsOf(u"Copy"_s).size(), 2);
}

TEST_F(RestoreFixture, NoRecoveryLeavesTheDatabaseUnopenableUntilRecovery)
{
    RestoreStatement statement = restoreAs(u"Chain"_s);
    statement.recovery = false;
    RestoreDatabase(*server, statement);
    try {
        server->hostDataFile(u"Chain"_s);
        FAIL();
    } catch (const SqlError& error) {
        EXPECT_EQ(error.number(), 927);
        EXPECT_EQ(error.message(), u"Database 'Chain' cannot be opened. It is in the middle of a restore.");
    }
    EXPECT_EQ(errorNumbers([&] {
                  const BackupStatement backup = DiskBackup(u"Chain"_s, windowsPath(u"c.bak"_s));
                  BackupDatabase(*server, backup);
              }),
              (QList<qint32>{927, 3013}));

    // A log backup taken later continues the chain and brings its later rows.
    {
        SqliteFile file(server->hostDataFile(u"Source"_s), SqliteFile::Mode::ReadWrite);
        file.exec(u"INSERT INTO t VALUES (3, 'three')"_s);
    }
    backup(u"Source"_s, u"Source.trn"_s, true);
    RestoreStatement log;
    log.log = true;
    log.database = u"Chain"_s;
    log.disk = windowsPath(u"Source.trn"_s);
    log.recovery = false;
    RestoreDatabase(*server, log);
    EXPECT_EQ(errorNumbers([&] { server->hostDataFile(u"Chain"_s); }), QList<qint32>{927});

    RestoreStatement recover;
    recover.database = u"Chain"_s;
    RestoreDatabase(*server, recover);
    EXPECT_EQ(rowsOf(u"Chain"_s).size(), 3);
    EXPECT_EQ(server->hostDataFile(u"Chain"_s), hostPath(u"Chain_Data.mdf"_s));
}

TEST_F(RestoreFixture, ALogRestoreNeedsARestoringDatabase)
{
    backup(u"Source"_s, u"Source.trn"_s, true);
    RestoreStatement log = restoreAs(u"Fresh"_s, u"Source.trn"_s);
    log.log = true;
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, log); }), (QList<qint32>{3117, 3013}));
    RestoreStatement database = restoreAs(u"Fresh"_s, u"Source.trn"_s);
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, database); }), (QList<qint32>{3135, 3013}));
}

TEST_F(RestoreFixture, FileListAndHeaderDescribeTheBackupSet)
{
    RestoreStatement statement;
    statement.disk = windowsPath(u"Source.bak"_s);
    statement.fileListOnly = true;
    const QList<ado::Result> list = RestoreDatabase(*server, statement);
    ASSERT_EQ(list.size(), 1);
    ASSERT_EQ(list[0].rowSet.rows.size(), 2);
    EXPECT_EQ(list[0].rowSet.columns[0].name, u"LogicalName");
    EXPECT_EQ(list[0].rowSet.rows[0][0].toString(), u"Source");
    EXPECT_EQ(list[0].rowSet.rows[0][1].toString(), server->windowsPathInDataFolder(u"Source.mdf"_s));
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
    EXPECT_EQ(fields[u"DatabaseName"_s].toString(), u"Source");
    EXPECT_EQ(fields[u"BackupName"_s].toString(), u"Source backup");
    EXPECT_EQ(fields[u"BackupType"_s].toInt(), 1);
    EXPECT_EQ(fields[u"Position"_s].toInt(), 1);
}

TEST_F(RestoreFixture, BackupAndRestoreFailWithSqlServersMessages)
{
    BackupStatement backup = DiskBackup(u"Source"_s, windowsPath(u"no/such/folder/x.bak"_s));
    try {
        BackupDatabase(*server, backup);
        FAIL();
    } catch (const SqlErrors& errors) {
        ASSERT_EQ(errors.errors().size(), 2);
        EXPECT_EQ(errors.errors()[0].number(), 3201);
        EXPECT_EQ(errors.errors()[0].message(),
                  u"Cannot open backup device '" + backup.disk
                      + u"'. Operating system error 3(The system cannot find the path specified.).");
        EXPECT_EQ(errors.errors()[1].message(), u"BACKUP DATABASE is terminating abnormally.");
    }
    // A backup never lands on a database's own file.
    backup.disk = server->databaseFiles(u"Source"_s)[0].physicalName;
    EXPECT_EQ(errorNumbers([&] { BackupDatabase(*server, backup); }), (QList<qint32>{3201, 3013}));
    EXPECT_EQ(rowsOf(u"Source"_s).size(), 2);

    backup.database = u"Nowhere"_s;
    EXPECT_EQ(errorNumbers([&] { BackupDatabase(*server, backup); }), (QList<qint32>{911, 3013}));

    // BACKUP LOG ... WITH NO_LOG writes nothing and needs no device.
    BackupStatement noLog = DiskBackup(u"Source"_s, QString(), false, true);
    noLog.noLog = true;
    EXPECT_NO_THROW(BackupDatabase(*server, noLog));

    // Appending to an existing set is refused, and the set stays usable.
    const BackupStatement append = DiskBackup(u"Source"_s, windowsPath(u"Source.bak"_s), false);
    EXPECT_EQ(errorNumbers([&] { BackupDatabase(*server, append); }), (QList<qint32>{3098, 3013}));

    const auto restoreFrom = [&](const QString& file, int position = 1) {
        RestoreStatement statement = restoreAs(u"R"_s, file);
        statement.file = position;
        return errorNumbers([&] { RestoreDatabase(*server, statement); });
    };
    EXPECT_EQ(restoreFrom(u"missing.bak"_s), (QList<qint32>{3201, 3013}));
    EXPECT_EQ(restoreFrom(u"Source.bak"_s, 2), (QList<qint32>{4038, 3013}));
    QFile junk(hostPath(u"junk.bak"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a backup");
    junk.close();
    EXPECT_EQ(restoreFrom(u"junk.bak"_s), (QList<qint32>{3241, 3013}));
    // Nor does a restore write over the backup it reads.
    RestoreStatement ontoItself = restoreAs(u"R"_s);
    ontoItself.moves[0].second = windowsPath(u"Source.bak"_s);
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, ontoItself); }), (QList<qint32>{3201, 3156, 3119, 3013}));
    EXPECT_EQ(restoreFrom(u"Source.bak"_s), QList<qint32>{});
}

// The chains a restore walks: fulls and differentials WITH NORECOVERY, then the last backup
// WITH RECOVERY. Each backup of the chain is taken after one more row was added to the
// source, so the rows show which backup the restored database ended with.
struct ChainCase
{
    const char* name;
    QList<BackupType> backups; // taken in this order
    QList<int> restored;       // indexes into backups, in the order they are restored
};

// Shown by GoogleTest in place of the case's bytes.
void PrintTo(const ChainCase& chain, std::ostream* out)
{
    *out << chain.name;
}

class RestoreChain : public RestoreFixture, public ::testing::WithParamInterface<ChainCase>
{};

TEST_P(RestoreChain, EndsWithExactlyTheDataOfTheLastBackupRestored)
{
    const ChainCase& chain = GetParam();
    const int baseRows = int(rowsOf(u"Source"_s).size());
    QStringList files;
    for (int i = 0; i < chain.backups.size(); ++i) {
        addRow(u"Source"_s, 100 + i);
        files.append(u"Chain%1.bak"_s.arg(i));
        backup(u"Source"_s, files.last(), chain.backups[i] == LogBackup, chain.backups[i] == DifferentialBackup);
    }
    for (int i = 0; i < chain.restored.size(); ++i) {
        const int index = chain.restored[i];
        RestoreStatement statement = restoreAs(u"Chain"_s, files[index]);
        statement.replace = true;
        statement.recovery = i == chain.restored.size() - 1;
        if (chain.backups[index] == LogBackup) {
            statement.log = true;
            statement.moves.clear(); // a log restore keeps the restoring database's files
        }
        ASSERT_EQ(errorNumbers([&] { RestoreDatabase(*server, statement); }), QList<qint32>{}) << "restoring " << index;
    }

    const QList<QVariantList> rows = rowsOf(u"Chain"_s);
    ASSERT_EQ(rows.size(), baseRows + chain.restored.last() + 1);
    EXPECT_EQ(rows.last()[0].toInt(), 100 + chain.restored.last());
    EXPECT_FALSE(server->master().database(u"Chain"_s)->restoring);
    EXPECT_EQ(server->hostDataFile(u"Chain"_s), hostPath(u"Chain_Data.mdf"_s));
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
    createDatabase(u"Fresh"_s);
    try {
        backup(u"Fresh"_s, u"Fresh.dif"_s, false, true);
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
    EXPECT_FALSE(QFileInfo::exists(hostPath(u"Fresh.dif"_s)));

    // A log backup does not count as one; a full backup does.
    backup(u"Fresh"_s, u"Fresh.trn"_s, true);
    EXPECT_EQ(errorNumbers([&] { backup(u"Fresh"_s, u"Fresh.dif"_s, false, true); }), (QList<qint32>{3035, 3013}));
    backup(u"Fresh"_s, u"Fresh.bak"_s);
    EXPECT_EQ(errorNumbers([&] { backup(u"Fresh"_s, u"Fresh.dif"_s, false, true); }), QList<qint32>{});

    // A new database of the same name has no backup yet.
    server->dropDatabase(u"Fresh"_s);
    createDatabase(u"Fresh"_s);
    EXPECT_EQ(errorNumbers([&] { backup(u"Fresh"_s, u"Again.dif"_s, false, true); }), (QList<qint32>{3035, 3013}));
}

TEST_F(RestoreFixture, ADifferentialRestoresOnlyOntoARestoringDatabase)
{
    backup(u"Source"_s, u"Source.dif"_s, false, true);
    RestoreStatement statement;
    statement.disk = windowsPath(u"Source.dif"_s);
    statement.headerOnly = true;
    const ado::RowSet header = RestoreDatabase(*server, statement)[0].rowSet;
    EXPECT_EQ(header.rows[0][2].toInt(), 5); // BackupType

    RestoreStatement fresh = restoreAs(u"Fresh"_s, u"Source.dif"_s);
    fresh.replace = true;
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, fresh); }), (QList<qint32>{3117, 3013}));
    EXPECT_FALSE(server->master().database(u"Fresh"_s));

    // Nor onto a database that was recovered: its chain has ended.
    RestoreDatabase(*server, restoreAs(u"Fresh"_s));
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, fresh); }), (QList<qint32>{3117, 3013}));
    EXPECT_EQ(rowsOf(u"Fresh"_s).size(), 2);

    RestoreStatement asLog = fresh;
    asLog.log = true;
    EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, asLog); }), (QList<qint32>{3135, 3013}));
}

// A differential follows only the full backup it was taken after: not an earlier full
// backup of the same database, nor another database's.
TEST_F(RestoreFixture, ADifferentialRestoresOnlyOntoItsOwnFullBackup)
{
    addRow(u"Source"_s, 3);
    backup(u"Source"_s, u"Later.bak"_s);
    backup(u"Source"_s, u"Source.dif"_s, false, true);
    createDatabase(u"Other"_s, {{9, u"nine"_s}});
    backup(u"Other"_s, u"Other.bak"_s);
    const auto restoreChain = [&](const QString& full) {
        RestoreStatement first = restoreAs(u"Chain"_s, full);
        first.moves = {{u"Source"_s, windowsPath(u"Chain_Data.mdf"_s)},
                       {u"Source_log"_s, windowsPath(u"Chain_log.ldf"_s)},
                       {u"Other"_s, windowsPath(u"Chain_Data.mdf"_s)},
                       {u"Other_log"_s, windowsPath(u"Chain_log.ldf"_s)}};
        first.moves.remove(full.startsWith(u"Other") ? 0 : 2, 2);
        first.replace = true;
        first.recovery = false;
        RestoreDatabase(*server, first);
        RestoreStatement differential = restoreAs(u"Chain"_s, u"Source.dif"_s);
        differential.replace = true;
        return errorNumbers([&] { RestoreDatabase(*server, differential); });
    };
    EXPECT_EQ(restoreChain(u"Source.bak"_s), (QList<qint32>{3136, 3013}));
    EXPECT_EQ(restoreChain(u"Other.bak"_s), (QList<qint32>{3136, 3013}));
    EXPECT_TRUE(server->master().database(u"Chain"_s)->restoring); // the chain waits for its next link
    EXPECT_EQ(restoreChain(u"Later.bak"_s), QList<qint32>{});
    EXPECT_EQ(rowsOf(u"Chain"_s).size(), 3);
}

// A writer that died mid-transaction leaves a hot journal and half-written pages in the
// database file; the backup holds the database as it was before that transaction.
TEST_F(RestoreFixture, ABackupRollsBackAHotJournalFirst)
{
    const QByteArray path = server->hostDataFile(u"Source"_s).toUtf8();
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

    backup(u"Source"_s, u"Source.bak"_s);
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(path + "-journal")));
    RestoreDatabase(*server, restoreAs(u"Copy"_s));
    EXPECT_EQ(rowsOf(u"Copy"_s), (QList<QVariantList>{{1, u"one"_s}, {2, u"二"_s}}));
    SqliteFile copy(hostPath(u"Copy_Data.mdf"_s), SqliteFile::Mode::ReadOnly);
    EXPECT_EQ(copy.query(u"PRAGMA integrity_check"_s).value(0).value(0).toString(), u"ok");
}

// Copying the file must leave this process's locks on it alone: a transaction open here
// still keeps another process from writing, and the backup holds only what was committed.
TEST_F(RestoreFixture, ABackupKeepsTheLocksOfATransactionOpenHere)
{
    SqliteFile writer(server->hostDataFile(u"Source"_s), SqliteFile::Mode::ReadWrite);
    writer.exec(u"BEGIN IMMEDIATE"_s);
    writer.exec(u"INSERT INTO t VALUES (3, 'uncommitted')"_s);
    backup(u"Source"_s, u"Source.bak"_s);

    // Asked from another process, as SQLite there would find it: SQLite's reserved lock is a
    // write lock on the byte after its pending byte, at 1 GiB.
    const QByteArray path = server->hostDataFile(u"Source"_s).toUtf8();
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
    writer.exec(u"COMMIT"_s);

    RestoreDatabase(*server, restoreAs(u"Copy"_s));
    EXPECT_EQ(rowsOf(u"Copy"_s).size(), 2);
}

// A restored database numbers its IDENTITY columns on from where they stood at the backup.
TEST_F(RestoreFixture, ARestoredDatabaseNumbersOnFromItsBackup)
{
    connect(u"Source"_s)
        ->run(u"create table n (id int identity(10, 5), name varchar(20))\n"
              "insert n (name) values ('a'), ('b')"_s,
              {});
    backup(u"Source"_s, u"Source.bak"_s);
    connect(u"Source"_s)->run(u"insert n (name) values ('after the backup')"_s, {});
    RestoreDatabase(*server, restoreAs(u"Copy"_s));
    const QList<ado::Result> results =
        connect(u"Copy"_s)->run(u"insert n (name) values ('c') select id from n order by id"_s, {});
    QList<qint64> ids;
    for (const auto& row : results.last().rowSet.rows)
        ids.append(row.at(0).toLongLong());
    EXPECT_EQ(ids, (QList<qint64>{10, 15, 20}));
}

} // namespace sqlsrv::test
