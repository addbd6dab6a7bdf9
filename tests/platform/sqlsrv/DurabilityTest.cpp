// What survives when a step of BACKUP or RESTORE fails or the process doing it is killed:
// the earlier backup or the new one, whole; a database registered only once it is whole;
// no temporary file left once the server is next used; and a plain retry that succeeds.
// Also the checksum that finds a damaged backup, the files' modes under a permissive umask,
// and the errors that name a full disk, a damaged database and an unreadable registry store.
#include "ServerFixture.h"
#include "registry/Registry.h"
#include "sqlsrv/Backup.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Logins.h"
#include "sqlsrv/Restore.h"
#include "win32/Win32.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sqlsrv::test {

namespace {

using Rows = QList<QVariantList>;

// A hook that fails (or, with Kill, stops the process at) one step.
constexpr int Kill = -1;
FaultHook FailAt(const char* step, int error)
{
    return [step, error](const char* asked, pid_t) {
        if (std::strcmp(asked, step) != 0)
            return 0;
        if (error == Kill)
            ::raise(SIGKILL);
        return error;
    };
}

// Runs the action in a child process and expects it to be killed there.
template <typename F>
void KilledIn(F&& action)
{
    const pid_t child = ::fork();
    if (child == 0) {
        action();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed, status " << status;
}

bool ProcessGone(pid_t pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z"; // a zombie has stopped: only its parent's wait is missing
}

} // namespace

class Durability : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        createDatabase(u"Ledger"_s, {{1, u"one"_s}});
    }

    void TearDown() override { SetFaultHook({}); }

    BackupStatement backupStatement() const { return DiskBackup(u"Ledger"_s, windowsPath(u"Ledger.bak"_s)); }
    void backup() { BackupDatabase(*server, backupStatement()); }

    RestoreStatement restoreStatement(const QString& database) const
    {
        RestoreStatement statement;
        statement.database = database;
        statement.disk = windowsPath(u"Ledger.bak"_s);
        statement.moves = {{u"Ledger"_s, windowsPath(database + u".mdf")},
                           {u"Ledger_log"_s, windowsPath(database + u"_log.ldf")}};
        return statement;
    }

    void addRow()
    {
        const int key = int(rowsOf(u"Ledger"_s).size()) + 1;
        SqliteFile file(server->hostDataFile(u"Ledger"_s), SqliteFile::Mode::ReadWrite);
        file.exec(u"INSERT INTO t VALUES (?, 'later')"_s, {key});
    }

    // What the backup file holds, read back through a restore of it.
    Rows backedUpRows()
    {
        RestoreDatabase(*server, restoreStatement(u"Check"_s));
        const Rows rows = rowsOf(u"Check"_s);
        server->dropDatabase(u"Check"_s);
        return rows;
    }

    // The files in the test's folder and the server's claims, by name.
    QStringList files() const
    {
        QStringList names = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        for (const QString& claim : QDir(server->claimsFolder()).entryList(QDir::Files))
            names.append(u"claims/" + claim);
        return names;
    }

    // Backs up, adds a row, and interrupts a second backup as `interrupt` does: the backup
    // file then holds the database before the row or, once renamed, after it, whole; nothing
    // else is left, and a plain retry succeeds.
    void expectABackupWholeAfter(const std::function<void()>& interrupt, bool newInPlace)
    {
        backup();
        const Rows before = rowsOf(u"Ledger"_s);
        addRow();
        const Rows after = rowsOf(u"Ledger"_s);
        interrupt();
        EXPECT_EQ(files(), QStringList{u"Ledger.bak"_s});
        EXPECT_EQ(backedUpRows(), newInPlace ? after : before);
        backup();
        EXPECT_EQ(backedUpRows(), after);
    }

    // No trace of the restore that failed, and the same restore again succeeds.
    void expectNothingRestoredThenARetry(const Rows& rows)
    {
        EXPECT_FALSE(server->master().database(u"Copy"_s));
        EXPECT_EQ(files(), QStringList{u"Ledger.bak"_s});
        RestoreDatabase(*server, restoreStatement(u"Copy"_s));
        EXPECT_EQ(rowsOf(u"Copy"_s), rows);
        server->dropDatabase(u"Copy"_s);
    }

    // The server as another process finds it next, once the killed process's copying child
    // has died too (it holds the claim until then, being still at work on its file).
    void useServerAgain()
    {
        for (int wait = 0; wait < 250; ++wait) {
            server = std::make_unique<Server>(u"(local)"_s);
            if (QDir(server->claimsFolder()).isEmpty())
                return;
            ::usleep(20000);
        }
    }

    static std::unique_ptr<Server> ServerInChild()
    {
        auto fresh = std::make_unique<Server>(u"(local)"_s);
        fresh->signIn({Login, Password, false});
        return fresh;
    }
};

// A failure before the rename leaves the earlier backup and says the backup failed; one
// after it says that the new backup is whole and in place.
TEST_F(Durability, AFailingBackupStepLeavesTheEarlierBackupOrTheNewOneWhole)
{
    struct Case
    {
        const char* step;
        int error;
        bool newInPlace;
        QList<qint32> numbers;
    };
    const QList<qint32> failed = {3202, 3013};
    const Case cases[] = {
        {"copy-child", ENOSPC, false, failed},
        {"copy", EIO, false, failed},
        {"write", ENOSPC, false, failed},
        {"close", EIO, false, failed},
        {"fsync", EIO, false, failed},
        {"rename", EACCES, false, failed},
        {"fsync-folder", EIO, true, {3202, 3009}},
        {"history", ENOSPC, true, {1105, 3009}},
        {"claim", EIO, false, {823, 3013}},
        {"claim", ENOSPC, false, {1105, 3013}},
        {"create-close", EIO, false, {823, 3013}},
        {"partial-write", ENOSPC, false, failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        expectABackupWholeAfter(
            [&] {
                SetFaultHook(FailAt(c.step, c.error));
                try {
                    backup();
                    ADD_FAILURE() << "the backup succeeded";
                } catch (const SqlErrors& errors) {
                    QList<qint32> numbers;
                    for (const SqlError& error : errors.errors())
                        numbers.append(error.number());
                    EXPECT_EQ(numbers, c.numbers);
                    const QString cause = errors.errors()[0].message();
                    if (c.numbers[0] == 3202 && c.error == ENOSPC) {
                        EXPECT_TRUE(cause.contains(u"112(There is not enough space on the disk.)")) << cause.toStdString();
                    }
                    if (c.numbers[0] == 3202 && c.error == EIO) {
                        EXPECT_TRUE(cause.contains(u"1117(The request could not be performed because of an I/O device error.)"))
                            << cause.toStdString();
                    }
                    if (c.numbers[0] == 823) {
                        // A new file's close is told as any close.
                        const QLatin1String told(std::strcmp(c.step, "create-close") == 0 ? "close" : c.step);
                        EXPECT_TRUE(cause.contains(told + u" failed")) << cause.toStdString();
                    }
                    if (c.newInPlace) {
                        EXPECT_TRUE(errors.errors()[1].message().contains(u"is whole and has replaced the earlier one"));
                    }
                }
                SetFaultHook({});
            },
            c.newInPlace);
    }
}

TEST_F(Durability, ABackupKilledAtAnyStepLeavesABackupWholeAndNothingElse)
{
    struct Case
    {
        const char* step;
        bool newInPlace;
    };
    const Case cases[] = {{"copy", false}, {"fsync", false}, {"rename", false}, {"fsync-folder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        expectABackupWholeAfter(
            [&] {
                KilledIn([&] {
                    SetFaultHook(FailAt(c.step, Kill));
                    BackupDatabase(*ServerInChild(), backupStatement());
                });
                useServerAgain();
            },
            c.newInPlace);
    }
}

TEST_F(Durability, TheCopyDiesWithTheProcessThatAskedForIt)
{
    backup();
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    KilledIn([&] {
        SetFaultHook([&](const char* step, pid_t pid) {
            if (std::strcmp(step, "copy-child") == 0)
                ::sleep(10); // the copy is still running when its parent dies
            if (std::strcmp(step, "copy") == 0) {
                (void)::write(pipe[1], &pid, sizeof pid);
                ::raise(SIGKILL);
            }
            return 0;
        });
        BackupDatabase(*ServerInChild(), backupStatement());
    });
    pid_t copying = 0;
    ASSERT_EQ(::read(pipe[0], &copying, sizeof copying), ssize_t(sizeof copying));
    ::close(pipe[0]);
    ::close(pipe[1]);
    for (int wait = 0; wait < 250 && !ProcessGone(copying); ++wait)
        ::usleep(20000);
    EXPECT_TRUE(ProcessGone(copying));
    useServerAgain();
    EXPECT_EQ(files(), QStringList{u"Ledger.bak"_s});
}

TEST_F(Durability, OfTwoBackupsToOneFileAtOnceOneWinsWholeAndTheOtherFails)
{
    backup();
    addRow();
    const Rows after = rowsOf(u"Ledger"_s);
    const pid_t first = ::fork();
    if (first == 0) {
        SetFaultHook([](const char* step, pid_t) {
            if (std::strcmp(step, "copy-child") == 0)
                ::sleep(3); // long enough for the second backup to meet this one
            return 0;
        });
        try {
            BackupDatabase(*ServerInChild(), backupStatement());
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    for (int wait = 0; wait < 1000 && !QFileInfo::exists(hostPath(u"Ledger.bak.partial"_s)); ++wait)
        ::usleep(10000);
    try {
        backup();
        ADD_FAILURE() << "the second backup succeeded";
    } catch (const SqlErrors& errors) {
        ASSERT_EQ(errors.errors().size(), 2);
        EXPECT_EQ(errors.errors()[0].number(), 3201);
        EXPECT_TRUE(errors.errors()[0].message().contains(u"Operating system error 32("));
        EXPECT_EQ(errors.errors()[1].number(), 3013);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(files(), QStringList{u"Ledger.bak"_s});
    EXPECT_EQ(backedUpRows(), after);
}

// The registration and the history of a restore are one transaction of master: a failure
// of either registers nothing.
TEST_F(Durability, AFailingRestoreStepRegistersNothingAndLeavesNoFile)
{
    backup();
    const Rows rows = rowsOf(u"Ledger"_s);
    const std::pair<const char*, QList<qint32>> steps[] = {
        {"copy-child", {3202, 3013}}, {"copy", {3202, 3013}},     {"fsync", {3202, 3013}},    {"rename", {3202, 3013}},
        {"fsync-folder", {3202, 3013}}, {"register", {1105, 3013}}, {"history", {1105, 3013}}, {"claim", {1105, 3013}},
        {"create-close", {1105, 3013}}, {"partial-write", {3202, 3013}},
    };
    for (const auto& [step, numbers] : steps) {
        SCOPED_TRACE(step);
        SetFaultHook(FailAt(step, ENOSPC));
        EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, restoreStatement(u"Copy"_s)); }), numbers);
        SetFaultHook({});
        expectNothingRestoredThenARetry(rows);
    }
}

// A full master while a restore registers its database: the disk is named, not a rollback
// that SQLite had already made; nothing is registered, and the retry once there is room
// succeeds.
TEST_F(Durability, ARestoreOntoAFullMasterSaysSoAndRegistersNothing)
{
    backup();
    const Rows rows = rowsOf(u"Ledger"_s);
    // No page to spare, and no room left in the history's last one.
    SqliteFile& master = server->master().file();
    master.exec(u"PRAGMA max_page_count = %1"_s.arg(master.query(u"PRAGMA page_count"_s)[0][0].toLongLong()));
    for (const int rows : {1000, 100, 10, 1}) {
        const QString fill = u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                             "INSERT INTO sqlsrv_restorehistory SELECT '', '', '' FROM n"_s.arg(rows);
        while (errorNumbers([&] { master.exec(fill); }).isEmpty()) {
        }
    }
    try {
        RestoreDatabase(*server, restoreStatement(u"Copy"_s));
        ADD_FAILURE() << "the restore succeeded";
    } catch (const SqlErrors& errors) {
        ASSERT_EQ(errors.errors().size(), 2);
        EXPECT_EQ(errors.errors()[0].number(), 1105) << errors.errors()[0].what();
        EXPECT_EQ(errors.errors()[1].number(), 3013);
    }
    master.exec(u"DELETE FROM sqlsrv_restorehistory WHERE destination_database_name = ''"_s);
    master.exec(u"PRAGMA max_page_count = 1073741823"_s);
    expectNothingRestoredThenARetry(rows);
}

TEST_F(Durability, ARestoreKilledAtAnyStepNeverBlocksAPlainRetry)
{
    backup();
    const Rows rows = rowsOf(u"Ledger"_s);
    const char* const steps[] = {"copy", "fsync", "rename", "register"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        KilledIn([&] {
            SetFaultHook(FailAt(step, Kill));
            RestoreDatabase(*ServerInChild(), restoreStatement(u"Copy"_s));
        });
        useServerAgain();
        expectNothingRestoredThenARetry(rows);
    }
}

// A claim or a backup's temporary file that a killed run left, or one of an earlier
// version's leftovers, never makes a later backup fail; the next use of the server removes
// what no live process holds.
TEST_F(Durability, LeftoversNoLiveProcessHoldsGoAndBlockNothing)
{
    backup();
    addRow();
    const Rows after = rowsOf(u"Ledger"_s);
    KilledIn([&] {
        SetFaultHook(FailAt("claim", Kill)); // between the pending claim's creation and its rename
        BackupDatabase(*ServerInChild(), backupStatement());
    });
    ASSERT_EQ(QDir(server->claimsFolder()).entryList({u"*.pending"_s}, QDir::Files).size(), 1);
    // One being made by a live process stays.
    const QString live = u"1234.%1.pending"_s.arg(::getpid());
    ASSERT_TRUE(QFile(server->claimsFolder() + u'/' + live).open(QIODevice::WriteOnly));
    QFile stray(hostPath(u"Ledger.bak.partial"_s));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("a killed run's copy");
    stray.close();
    backup();
    EXPECT_EQ(backedUpRows(), after);
    server = std::make_unique<Server>(u"(local)"_s);
    EXPECT_EQ(files(), (QStringList{u"Ledger.bak"_s, u"claims/" + live}));
}

// A writer killed inside a transaction once its changes reached the file leaves a hot
// journal beside it. Whatever the server then puts at that path is never opened with it:
// a restore holds exactly the backup's rows, a new database is empty, and each succeeds at
// the first try.
TEST_F(Durability, AKilledWritersJournalNeverReachesAFilePutAtItsPath)
{
    const std::pair<const char*, QString> cases[] = {
        {"restore with replace", u"RESTORE DATABASE Ledger FROM DISK = '%1' WITH REPLACE"_s},
        {"drop, then restore", u"DROP DATABASE Ledger RESTORE DATABASE Ledger FROM DISK = '%1'"_s},
        {"drop, then create", u"DROP DATABASE Ledger CREATE DATABASE Ledger"_s},
    };
    for (const auto& [name, batch] : cases) {
        SCOPED_TRACE(name);
        if (server->master().database(u"Ledger"_s))
            server->dropDatabase(u"Ledger"_s);
        createDatabase(u"Ledger"_s, {});
        {
            SqliteFile file(server->hostDataFile(u"Ledger"_s), SqliteFile::Mode::ReadWrite);
            file.exec(u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 4000) "
                      "INSERT INTO t SELECT x, hex(randomblob(500)) FROM n"_s);
        }
        backup();
        const QVariantList backedUp = SqliteFile(server->hostDataFile(u"Ledger"_s), SqliteFile::Mode::ReadOnly)
                                          .query(u"SELECT count(*), sum(a) FROM t"_s)[0];
        KilledIn([&] {
            // A session has the database open, and changes that no longer fit the page cache
            // are already in the file.
            const auto session = connect(u"Ledger"_s);
            SqliteFile writer(server->hostDataFile(u"Ledger"_s), SqliteFile::Mode::ReadWrite);
            writer.exec(u"PRAGMA cache_size = 16"_s);
            writer.exec(u"BEGIN"_s);
            writer.exec(u"UPDATE t SET a = a + 1000000"_s);
            ::raise(SIGKILL);
        });
        const QString dataFile = server->hostDataFile(u"Ledger"_s);
        ASSERT_TRUE(QFileInfo::exists(dataFile + u"-journal"_s));
        connect(u"master"_s)->run(batch.contains(u"%1"_s) ? batch.arg(windowsPath(u"Ledger.bak"_s)) : batch, {});
        EXPECT_FALSE(QFileInfo::exists(dataFile + u"-journal"_s));
        SqliteFile result(server->hostDataFile(u"Ledger"_s), SqliteFile::Mode::ReadOnly);
        EXPECT_EQ(result.query(u"PRAGMA integrity_check"_s)[0][0].toString(), u"ok"_s);
        if (batch.contains(u"RESTORE"_s))
            EXPECT_EQ(result.query(u"SELECT count(*), sum(a) FROM t"_s)[0], backedUp);
        else
            EXPECT_FALSE(result.hasTable(u"t"_s));
    }
}

// A restore WITH REPLACE over a database, failing or killed at any step, even once its new
// file has taken the old one's place: master and the file agree. The database stays as it
// was, its logical names and rows, with nothing left beside it; the failure says so, and a
// retry succeeds. Restoring a backup of another database makes the two tell apart.
class ReplacingRestore : public Durability
{
protected:
    void SetUp() override
    {
        Durability::SetUp();
        backup();
        RestoreDatabase(*server, restoreStatement(u"Copy"_s));
        createDatabase(u"Fresh"_s, {{7, u"fresh"_s}, {8, u"rows"_s}});
        BackupDatabase(*server, DiskBackup(u"Fresh"_s, windowsPath(u"Fresh.bak"_s)));
        replace.database = u"Copy"_s;
        replace.disk = windowsPath(u"Fresh.bak"_s);
        replace.moves = {{u"Fresh"_s, windowsPath(u"Copy.mdf"_s)}, {u"Fresh_log"_s, windowsPath(u"Copy_log.ldf"_s)}};
        replace.replace = true;
        before = rowsOf(u"Copy"_s);
        filesBefore = files();
    }

    QStringList logicalNames(const QString& database)
    {
        QStringList names;
        const std::optional<DatabaseRecord> record = server->master().database(database);
        for (const DatabaseFile& file : record ? record->files : QList<DatabaseFile>())
            names.append(file.logicalName);
        return names;
    }

    // Copy as it was, nothing beside it; then the retry puts Fresh's backup in its place.
    void expectAsBeforeThenARetry()
    {
        EXPECT_EQ(logicalNames(u"Copy"_s), (QStringList{u"Ledger"_s, u"Ledger_log"_s}));
        EXPECT_EQ(rowsOf(u"Copy"_s), before);
        EXPECT_EQ(files(), filesBefore);
        RestoreDatabase(*server, replace);
        EXPECT_EQ(logicalNames(u"Copy"_s), (QStringList{u"Fresh"_s, u"Fresh_log"_s}));
        EXPECT_EQ(rowsOf(u"Copy"_s), rowsOf(u"Fresh"_s));
        RestoreStatement back = restoreStatement(u"Copy"_s); // as it was, for the next case
        back.replace = true;
        RestoreDatabase(*server, back);
        EXPECT_EQ(files(), filesBefore);
    }

    RestoreStatement replace;
    Rows before;
    QStringList filesBefore;
};

// A hook that fails the step its first time only, as a passing fault does.
FaultHook FailOnce(const char* step, int error)
{
    auto failed = std::make_shared<bool>(false);
    return [step, error, failed](const char* asked, pid_t) {
        if (std::strcmp(asked, step) != 0 || *failed)
            return 0;
        *failed = true;
        return error;
    };
}

TEST_F(ReplacingRestore, FailingAtAnyStepLeavesTheDatabaseAsItWasAndSaysWhy)
{
    struct Case
    {
        const char* step;
        int error;
        bool lasting; // the fault stays until the test takes it away
        QList<qint32> numbers;
        const char* cause;
    };
    const Case cases[] = {
        {"set-aside", EIO, true, {3202, 3013}, "1117(The request could not be performed because of an I/O device error.)"},
        {"rename", EXDEV, true, {3202, 3013}, "17(The system cannot move the file to a different disk drive.)"},
        {"fsync-folder", EIO, false, {3202, 3013}, "1117("},
        {"register", ENOSPC, true, {1105, 3013}, "'master'"},
        {"history", ENOSPC, true, {1105, 3013}, "'master'"},
        {"master-journal-write", ENOSPC, true, {1105, 3013}, "'master'"},
        {"master-journal-open", ENOSPC, true, {1105, 3013}, "'master'"},
        {"master-journal-open", EIO, false, {823, 3013}, "1117(The request could not be performed because of an I/O device error.)"},
        {"master-journal-sync", ENOSPC, true, {1105, 3013}, "'master'"},
        {"master-sync", EIO, false, {823, 3013}, "1117(The request could not be performed because of an I/O device error.)"},
        {"master-write", EACCES, false, {823, 3013}, "5(Access is denied.)"},
        {"master-write", EIO, false, {823, 3013}, "master.mdf"},
        {"master-journal-delete", EIO, false, {823, 3013}, "master.mdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SetFaultHook(c.lasting ? FailAt(c.step, c.error) : FailOnce(c.step, c.error));
        try {
            RestoreDatabase(*server, replace);
            ADD_FAILURE() << "the restore succeeded";
        } catch (const SqlErrors& errors) {
            QList<qint32> numbers;
            for (const SqlError& error : errors.errors())
                numbers.append(error.number());
            EXPECT_EQ(numbers, c.numbers);
            EXPECT_TRUE(errors.errors()[0].message().contains(QLatin1String(c.cause))) << errors.errors()[0].what();
        }
        SetFaultHook({});
        expectAsBeforeThenARetry();
    }
}

TEST_F(ReplacingRestore, KilledAtAnyStepLeavesTheDatabaseAsItWasForTheNextUse)
{
    const char* const steps[] = {"set-aside", "rename", "fsync-folder", "register", "history", "master-journal-delete"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        KilledIn([&] {
            SetFaultHook(FailAt(step, Kill));
            RestoreDatabase(*ServerInChild(), replace);
        });
        useServerAgain();
        expectAsBeforeThenARetry();
    }
}

// A process killed once master had the restore, before the kept file went: the next use of
// the server removes the kept file and leaves the restored database as master has it.
TEST_F(ReplacingRestore, AKeptFileGoesOnceMasterHasTheRestore)
{
    const int dbidBefore = server->master().database(u"Copy"_s)->dbid;
    RestoreDatabase(*server, replace);
    const SetAside kept{hostPath(u"Copy.mdf.previous"_s), hostPath(u"Copy.mdf"_s), u"Copy"_s, dbidBefore};
    ASSERT_TRUE(QFile::copy(hostPath(u"Ledger.bak"_s), kept.file));
    Claim(server->claimsFolder(), {kept.claimLine()}).leave();
    server = std::make_unique<Server>(u"(local)"_s);
    EXPECT_FALSE(QFileInfo::exists(kept.file));
    EXPECT_EQ(logicalNames(u"Copy"_s), (QStringList{u"Fresh"_s, u"Fresh_log"_s}));
    EXPECT_EQ(rowsOf(u"Copy"_s), rowsOf(u"Fresh"_s));
    EXPECT_EQ(files(), filesBefore);
}

TEST_F(Durability, ADamagedOrCutBackupRestoresNothingAndFailsVerification)
{
    backup();
    const QString bak = hostPath(u"Ledger.bak"_s);
    QFile::copy(bak, hostPath(u"Whole.bak"_s));
    struct Case
    {
        const char* name;
        std::function<void(QFile&)> damage;
    };
    const Case cases[] = {
        {"a byte changed in the body",
         [](QFile& f) {
             f.seek(f.size() / 2);
             char c;
             f.getChar(&c);
             f.seek(f.size() / 2);
             f.putChar(char(c ^ 0x20));
         }},
        {"cut to half", [](QFile& f) { f.resize(f.size() / 2); }},
        {"cut inside the header", [](QFile& f) { f.resize(50); }},
    };
    RestoreStatement verify;
    verify.verifyOnly = true;
    verify.disk = windowsPath(u"Ledger.bak"_s);
    EXPECT_TRUE(errorNumbers([&] { RestoreDatabase(*server, verify); }).isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(bak);
        QFile::copy(hostPath(u"Whole.bak"_s), bak);
        QFile file(bak);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        c.damage(file);
        file.close();
        EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, restoreStatement(u"Copy"_s)); }), (QList<qint32>{3241, 3013}));
        EXPECT_FALSE(server->master().database(u"Copy"_s));
        EXPECT_FALSE(QFileInfo::exists(hostPath(u"Copy.mdf"_s)));
        EXPECT_FALSE(QFileInfo::exists(hostPath(u"Copy_log.ldf"_s)));
        EXPECT_EQ(errorNumbers([&] { RestoreDatabase(*server, verify); }), (QList<qint32>{3241, 3013}));
    }
    try {
        connect(u"master"_s)->run(u"RESTORE VERIFYONLY FROM DISK = '"_s + verify.disk + u"'"_s, {});
        ADD_FAILURE() << "the damaged backup was verified";
    } catch (const BatchError& error) {
        ASSERT_EQ(error.errors().size(), 2);
        EXPECT_EQ(error.errors()[0].number(), 3241);
        EXPECT_EQ(error.errors()[1].message(), u"VERIFY DATABASE is terminating abnormally."_s);
    }
}

TEST(BackupChecksum, IsTheCastagnoliCrcOfTheFile)
{
    QByteArray ascending(32, 0);
    for (int i = 0; i < 32; ++i)
        ascending[i] = char(i);
    // Long enough for stretches checksummed side by side and a rest; the header's four bytes
    // for the checksum count as zeros.
    QByteArray pattern(3 * 4096 * 2 + 77, 0);
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = char((i * 131 + i / 7) & 0xff);
    const std::pair<QByteArray, quint32> cases[] = {
        {"123456789", 0xE3069283u},
        {QByteArray(32, '\0'), 0x8A9136AAu},
        {QByteArray(32, '\xff'), 0x62A8AB43u},
        {ascending, 0x46DD794Eu},
        {pattern, 0xDAAB8D22u},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(u"check"_s);
    for (const auto& [bytes, crc] : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_EQ(BackupChecksum(path), crc) << bytes.toHex().toStdString();
    }
}

// The copy goes a stretch of 32 MiB at a time: a file of two stretches and a part of one
// arrives whole.
TEST(CopyFileApart, CopiesAFileOfSeveralStretchesWhole)
{
    QTemporaryDir folder;
    QByteArray bytes((64 << 20) + 12345, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 4099) & 0xff);
    const QString source = folder.filePath(u"source"_s);
    const QString target = folder.filePath(u"target"_s);
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    CreatePrivateFile(target);
    CopyFileApart(source, target);
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copied.readAll() == bytes);
}

TEST(PrivateFiles, EveryFileTheServerWritesIsTheOwnersAloneWhateverTheUmask)
{
    const mode_t earlier = ::umask(0);
    QTemporaryDir folder;
    registry::Write(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Test"_s, u"Value"_s, 1);
    Server::Create(u"(local)"_s, Login, Password);
    {
        Server server(u"(local)"_s);
        server.createDatabase({u"Ledger"_s, std::nullopt, std::nullopt});
        BackupDatabase(server, DiskBackup(u"Ledger"_s, winfs::ToWindowsPath(folder.path() + u"/Ledger.bak")));
        RestoreStatement restore;
        restore.database = u"Copy"_s;
        restore.disk = winfs::ToWindowsPath(folder.path() + u"/Ledger.bak");
        restore.moves = {{u"Ledger"_s, winfs::ToWindowsPath(folder.path() + u"/Copy.mdf")},
                         {u"Ledger_log"_s, winfs::ToWindowsPath(folder.path() + u"/Copy_log.ldf")}};
        RestoreDatabase(server, restore);
    }
    ::umask(earlier);
    const QString home = registry::ProductHome();
    const QString data = Server::DataFolder(u"(local)"_s);
    auto modeOf = [](const QString& path) {
        struct stat status
        {};
        ::stat(QFile::encodeName(path).constData(), &status);
        return status.st_mode & 0777;
    };
    for (const QString& path : QStringList{home, home + u"/servers", data})
        EXPECT_EQ(modeOf(path), 0700u) << path.toStdString();
    const QString files[] = {home + u"/registry.json",     data + u"/master.mdf",           data + u"/mastlog.ldf",
                             data + u"/Ledger.mdf",        data + u"/Ledger_log.ldf",       folder.path() + u"/Ledger.bak",
                             folder.path() + u"/Copy.mdf", folder.path() + u"/Copy_log.ldf"};
    for (const QString& path : files)
        EXPECT_EQ(modeOf(path), 0600u) << path.toStdString();
}

TEST(IntegratedSecurity, TakesTheUserFromTheRealUserIdNotTheEnvironment)
{
    qputenv("USER", "mallory");
    qputenv("LOGNAME", "mallory");
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_TRUE(entry);
    EXPECT_EQ(OsUserName(), win32::ComputerName() + u'\\' + QString::fromLocal8Bit(entry->pw_name));
}

TEST_F(Durability, ErrorsNameTheirRealCause)
{
    // A damaged database: 824 naming its file.
    const QString dataFile = server->hostDataFile(u"Ledger"_s);
    {
        QFile file(dataFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(16, 'x'));
    }
    QList<SqlError> errors;
    try {
        connect(u"Ledger"_s)->run(u"select * from t"_s, {});
    } catch (const SqlError& error) {
        errors = {error};
    } catch (const BatchError& error) {
        errors = error.errors();
    }
    ASSERT_FALSE(errors.isEmpty()) << "the damaged database was read";
    EXPECT_EQ(errors[0].number(), 824);
    EXPECT_TRUE(errors[0].message().contains(winfs::ToWindowsPath(dataFile))) << errors[0].what();

    // A full disk while the server writes a file of its own: 1105.
    SqliteFile master(server->dataFolder() + u"/master.mdf", SqliteFile::Mode::ReadWrite);
    master.exec(u"CREATE TABLE filler (x blob)"_s);
    const qint64 pages = master.query(u"PRAGMA page_count"_s)[0][0].toLongLong();
    master.exec(u"PRAGMA max_page_count = %1"_s.arg(pages));
    EXPECT_EQ(errorNumbers([&] { master.exec(u"INSERT INTO filler VALUES (zeroblob(100000))"_s); }), QList<qint32>{1105});

    // An unreadable registry store: named, not taken for a missing file.
    QFile store(registry::ProductHome() + u"/registry.json");
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write("not a registry");
    store.close();
    try {
        Server::HostPath(u"C:\\Data\\x.mdf"_s);
        ADD_FAILURE() << "the store was read";
    } catch (const SqlError& error) {
        EXPECT_EQ(error.number(), 22001);
        EXPECT_TRUE(error.message().contains(u"registry.json")) << error.what();
    }
}

} // namespace sqlsrv::test
