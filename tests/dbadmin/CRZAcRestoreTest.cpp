// ImportDatabase, ImportDatabaseI and ImportDatabaseL on sample sets: a restore under a new
// name holds exactly the source's data with its files where MOVE put them, and is
// registered with the set's version; a taken name or a missing backup changes nothing.
// Chains of full, differential and log backups end at the last backup's data. Oracle's
// import is checked by the command line and the statements.
#include "CRZAcBackupSampleSet.h"
#include "support/RecordedServer.h"
#include "registry/Registry.h"
#include "runtime/KeyDict.h"
#include "vb/vb.h"
#include "win32/Win32.h"

#include "sqlsrv/ServerSqlite.h"

#include <QDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

// Tests restoring account sets from backups taken on the sample server, plus the Oracle import
// path on a recorded server. Each SQL Server test first calls Backup and ReadDescription, then one
// of ImportDatabase, ImportDatabaseI or ImportDatabaseL, and judges the result by Content, Markers
// and rows in master's t_RZAccount_gl. AddMarker writes rows into t_Log before or between backups,
// so Markers on a restored set shows which backup it reached. The Oracle tests script the recorded
// server's replies. They replace the import tool with a shell script that writes out its
// arguments, then check those arguments and the statements sent.
class CRZAcRestore : public SampleServer
{
protected:
    // Backs Acc2010 up into the folder as name.bak with its description name.dbb.
    void Backup(const QString& name, qint32 type)
    {
        // The chain test passes 0, 1 and 2 as type for its full, differential and log backups.
        // Because ASSERT_TRUE sits in a void helper, a failure returns only from Backup, and the
        // calling test carries on. Streaming strMsg puts the export's own reason in the log.
        ASSERT_TRUE(rzac().ExportDatabase(folder() + name + u".bak", folder(), QString(), u"3.0.01.12"_s, SampleName,
                                          u"Acc2010"_s, QString(), type))
            << rzac().strMsg.toStdString();
    }

    // Loads the logical file names of a description, as the restore's caller does.
    void ReadDescription(const QString& name)
    {
        QString path = folder() + name + u".dbb";
        // Every SampleServer restore test here calls this between Backup and the import, so rzac()
        // holds the description's logical names when the restore runs.
        ASSERT_TRUE(rzac().RReadFile(path));
    }

    // Adds a t_Log row to Acc2010 with FFunction 'marker' and the text as its description. The
    // text is pasted into the SQL as written, so it must hold no single quote.
    void AddMarker(const QString& text)
    {
        Connect(u"Acc2010"_s)
            ->Execute(
                u"insert into t_Log (FDate, FUserID, FSubSys, FFunction, FDescription) values (getdate(), 1, 'GL', 'marker', '"
                + text + u"')");
    }

    // Returns the marker descriptions in FLogID order. A set restored from a backup taken after
    // markers A and B, but before C, gives {A, B}.
    QStringList Markers(const QString& database)
    {
        QStringList markers;
        for (auto rows =
                 Connect(database)->Execute(u"select FDescription from t_Log where FFunction = 'marker' order by FLogID"_s);
             !rows->Eof(); rows->MoveNext())
            markers.append(rows->Fields().Item(0).Value().toString());
        return markers;
    }

    // Counts master's registry rows for the database. 1 means registered once, 0 means not
    // registered, and 2 would mean a duplicate.
    int Registered(const QString& database)
    {
        return Scalar(master, u"select count(*) from t_RZAccount_gl where cdbname = '" + database + u"'").toInt();
    }
};

TEST_F(CRZAcRestore, ARestoreUnderANewNameHoldsTheSameDataWhereMovePutItAndIsRegistered)
{
    Backup(u"Acc2010"_s, 0);
    ReadDescription(u"Acc2010"_s);
    // The folder has blanks around it and no trailing separator, and the account and database
    // names are padded with blanks. The checks below show that all of these are trimmed and that
    // the data files still land at folder() + Acc2011_Data.mdf.
    ASSERT_TRUE(rzac().ImportDatabase(folder() + u"Acc2010.dbb", u"  "_s + folder().chopped(1) + u" "_s, QString(), u" 新账套 "_s,
                                      u" Acc2011 "_s, QString()))
        << rzac().strMsg.toStdString();

    EXPECT_EQ(Content(u"Acc2011"_s), Content(u"Acc2010"_s));
    EXPECT_TRUE(QFile::exists(hostFile(u"Acc2011_Data.mdf"_s)));
    EXPECT_TRUE(QFile::exists(hostFile(u"Acc2011_log.ldf"_s)));
    // fileid 1 is the data file, so its recorded filename is where the restore's MOVE placed it.
    const auto files = Connect(u"Acc2011"_s)->Execute(u"select filename from sysfiles order by fileid"_s);
    EXPECT_EQ(files->Fields().Item(0).Value().toString(), folder() + u"Acc2011_Data.mdf");
    EXPECT_EQ(rzac().StrDBVersion, u"3.0.01.12");
    EXPECT_EQ(Registry(u"cacc_name"_s, u"Acc2011"_s).toString(), u"新账套");
    EXPECT_EQ(Registry(u"cdbversion"_s, u"Acc2011"_s).toString(), u"3.0.01.12");
    // Style 120 cut to ten characters gives yyyy-mm-dd, so DBuildDate must fall on today's date.
    EXPECT_EQ(Scalar(master, u"select convert(varchar(10), DBuildDate, 120) from t_RZAccount_gl where cdbname = 'Acc2011'"_s)
                  .toString(),
              Today());
}

// The carry's new database, dropped after a writer on it was killed inside a transaction,
// leaves a hot journal at its path; the restore that puts a new database there holds
// exactly the backup's data.
TEST_F(CRZAcRestore, ARestoreAtTheDroppedPathOfAKilledWritersDatabaseHoldsTheBackupsData)
{
    Backup(u"Acc2010"_s, 0);
    ReadDescription(u"Acc2010"_s);
    // The same restore runs twice: first to create Acc2011, then again at the same path after
    // Acc2011 has been dropped.
    const auto restore = [&] {
        return rzac().ImportDatabase(folder() + u"Acc2010.dbb", folder(), QString(), u"新账套"_s, u"Acc2011"_s, QString());
    };
    ASSERT_TRUE(restore()) << rzac().strMsg.toStdString();
    const QString dataFile = hostFile(u"Acc2011_Data.mdf"_s);
    // The child opens the restored data file directly as SQLite and dies mid-transaction. The
    // parent waits for it, then checks the leftover journal.
    const pid_t writer = ::fork();
    if (writer == 0) {
        // Half the rows of the largest table without triggers deleted, then the rest in a
        // transaction cut short once it reached the file.
        sqlsrv::SqliteFile file(dataFile, sqlsrv::SqliteFile::Mode::ReadWrite);
        QString largest;
        qint64 most = 0;
        for (const QVariantList& table :
             file.query(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' AND name NOT IN "
                        "(SELECT tbl_name FROM sqlite_master WHERE type = 'trigger')"_s)) {
            const qint64 rows = file.query(u"SELECT count(*) FROM \"%1\""_s.arg(table[0].toString()))[0][0].toLongLong();
            if (rows > most) {
                most = rows;
                largest = table[0].toString();
            }
        }
        // Deleting the even rowids leaves about half the rows committed, so the later uncommitted
        // delete has rows to change.
        file.exec(u"DELETE FROM \"%1\" WHERE rowid % 2 = 0"_s.arg(largest));
        // A two-page cache makes SQLite spill changed pages into the database file before commit,
        // which leaves a hot journal behind once the process is killed.
        file.exec(u"PRAGMA cache_size = 2"_s);
        file.exec(u"BEGIN"_s);
        file.exec(u"DELETE FROM \"%1\""_s.arg(largest));
        ::raise(SIGKILL);
    }
    int status = 0;
    // waitpid reaps the child. WIFSIGNALED shows that it ended by the signal, not by returning
    // into the test body.
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(QFile::exists(dataFile + u"-journal"_s));
    // The drop must succeed even though the journal sits beside the data file.
    ASSERT_TRUE(rzac().DeleteDatabase(u"Acc2011"_s)) << rzac().strMsg.toStdString();
    ASSERT_TRUE(restore()) << rzac().strMsg.toStdString();
    // Equal content shows that the stale journal was not rolled back into the new file at that
    // path.
    EXPECT_EQ(Content(u"Acc2011"_s), Content(u"Acc2010"_s));
}

TEST_F(CRZAcRestore, ATakenNameOrAMissingBackupChangesNothing)
{
    Backup(u"Acc2010"_s, 0);
    ReadDescription(u"Acc2010"_s);
    AddMarker(u"after the backup"_s);
    const QStringList before = Content(u"Acc2010"_s);

    // The name differs from Acc2010 only in case and is still refused, so the taken-name check
    // ignores case.
    EXPECT_FALSE(rzac().ImportDatabase(folder() + u"Acc2010.dbb", folder(), QString(), SampleName, u"acc2010"_s, QString()));
    EXPECT_EQ(rzac().strMsg, u"恢复失败！已经存在这样的数据实体名了");
    // ImportDatabaseI is given a full backup that exists, so the refusal comes from the taken name
    // alone.
    EXPECT_FALSE(rzac().ImportDatabaseI(folder() + u"Acc2010.dbb", folder(), QString(), SampleName, u"Acc2010"_s, QString(),
                                        folder() + u"Acc2010.dbb"));
    EXPECT_EQ(rzac().strMsg, u"恢复失败！已经存在这样的数据实体名了");
    // The marker added after the backup is still there, and the set is registered exactly once, so
    // neither refused call touched the source.
    EXPECT_EQ(Content(u"Acc2010"_s), before);
    EXPECT_EQ(Registered(u"Acc2010"_s), 1);

    EXPECT_FALSE(rzac().ImportDatabase(folder() + u"Nothing.dbb", folder(), QString(), SampleName, u"Acc2011"_s, QString()));
    // The message names Nothing.bak although Nothing.dbb was passed, so the data file path comes
    // from the description path with .dbb swapped for .bak.
    EXPECT_EQ(rzac().strMsg, u"用于恢复的数据文件" + folder() + u"Nothing.bak不存在，恢复失败!");
    EXPECT_FALSE(rzac().ImportDatabaseI(folder() + u"Acc2010.dbb", folder(), QString(), SampleName, u"Acc2011"_s, QString(),
                                        folder() + u"Full.dbb"));
    // Unlike the message above, this one names the missing full-backup description exactly as it
    // was passed.
    EXPECT_EQ(rzac().strMsg, u"用于增量恢复的最近完全备份的数据文件" + folder() + u"Full.dbb不存在，恢复失败!");
    // Neither failed call leaves a database or a registry row behind.
    EXPECT_FALSE(rzac().ExistDatabase(u"Acc2011"_s));
    EXPECT_EQ(Registered(u"Acc2011"_s), 0);
}

TEST_F(CRZAcRestore, ChainsEndAtTheDataOfTheirLastBackup)
{
    // The chain's order, traced: Full; marker differential; Diff; marker log; Log; marker after
    // the chain. Each backup therefore holds the markers written before it.
    Backup(u"Full"_s, 0);
    ReadDescription(u"Full"_s);
    AddMarker(u"differential"_s);
    Backup(u"Diff"_s, 1);
    AddMarker(u"log"_s);
    Backup(u"Log"_s, 2);
    AddMarker(u"after the chain"_s);

    // A list with a trailing line break ends as one without it.
    ASSERT_TRUE(rzac().ImportDatabase(folder() + u"Full.dbb\r" + folder() + u"Diff.dbb\r\n", folder(), QString(), u"A"_s,
                                      u"ByList"_s, QString()))
        << rzac().strMsg.toStdString();
    // The list of Full then Diff ends at Diff, so only the differential marker is there. The lone
    // \r between entries also works as a separator.
    EXPECT_EQ(Markers(u"ByList"_s), QStringList{u"differential"_s});

    ASSERT_TRUE(rzac().ImportDatabaseI(folder() + u"Diff.dbb", folder(), QString(), u"I"_s, u"ByDifferential"_s, QString(),
                                       folder() + u"Full.dbb"))
        << rzac().strMsg.toStdString();
    EXPECT_EQ(Markers(u"ByDifferential"_s), QStringList{u"differential"_s});

    // The dictionary's last entry stands for the log backup, which StrFileName names.
    KeyDict chain;
    chain.SetItem(u"1"_s, QString(folder() + u"Full.dbb"));
    chain.SetItem(u"2"_s, QString(folder() + u"Diff.dbb"));
    chain.SetItem(u"3"_s, QString(folder() + u"Log.dbb"));
    // Keys 1 to 3 give the order of the chain. The first argument, Log.dbb, names the log backup.
    ASSERT_TRUE(rzac().ImportDatabaseL(folder() + u"Log.dbb", folder(), QString(), u"L"_s, u"ByLog"_s, QString(), chain))
        << rzac().strMsg.toStdString();
    // The log restore reaches the log marker but not the one written after the chain.
    EXPECT_EQ(Markers(u"ByLog"_s), (QStringList{u"differential"_s, u"log"_s}));
    for (const QString& database : {u"ByList"_s, u"ByDifferential"_s, u"ByLog"_s})
        EXPECT_EQ(Registered(database), 1) << database.toStdString();
}

TEST_F(CRZAcRestore, WithoutAVersionRowTheSetIsVersionOneAndForeignUserIdsAreCleared)
{
    // The source is edited, and its connection released by reset, before the backup, so the backup
    // carries the edits.
    auto source = Connect(u"Acc2010"_s);
    source->Execute(u"delete from t_SystemProfile where FCategory = 'Base' and FKey = 'Version'"_s);
    source->Execute(u"update t_User set FSID = 'S-1-5-21-7'"_s);
    source.reset();
    Backup(u"Acc2010"_s, 0);
    ReadDescription(u"Acc2010"_s);
    ASSERT_TRUE(rzac().ImportDatabase(folder() + u"Acc2010.dbb", folder(), QString(), u"A"_s, u"SameDomain"_s, QString()));
    // With the Base/Version row gone, the restored set is taken as version 1.0, and the same value
    // is registered.
    EXPECT_EQ(rzac().StrDBVersion, u"1.0");
    EXPECT_EQ(Registry(u"cdbversion"_s, u"SameDomain"_s).toString(), u"1.0");
    // While the cached primary domain is unchanged, the restore keeps every FSID set.
    EXPECT_EQ(Scalar(Connect(u"SameDomain"_s), u"select count(*) from t_User where FSID is null"_s).toInt(), 0);

    // After the cached primary domain is changed to OTHER, the next restore treats the stored SIDs
    // as foreign and nulls every one of them.
    registry::Write(u"HKEY_LOCAL_MACHINE\\SoftWare\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"_s, u"CachePrimaryDomain"_s,
                    u"OTHER"_s);
    ASSERT_TRUE(rzac().ImportDatabase(folder() + u"Acc2010.dbb", folder(), QString(), u"B"_s, u"OtherDomain"_s, QString()))
        << rzac().strMsg.toStdString();
    EXPECT_EQ(Scalar(Connect(u"OtherDomain"_s), u"select count(*) from t_User where FSID is not null"_s).toInt(), 0);
}

// A recorded server stands in for Oracle. Each test scripts the replies to the statements the
// import sends.
class CRZAcRestoreOracle : public RecordedServer
{};

TEST_F(CRZAcRestoreOracle, TheImportToolRestoresIntoANewUserThenTheSetIsRegistered)
{
    // A shell script named imp80.exe in the system directory stands in for the import tool. It
    // writes each of its arguments on its own line into imp80.exe.args.
    const QString folder = winfs::ToHostPath(win32::SystemDirectory());
    QFile tool(QDir(folder).filePath(u"imp80.exe"_s));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    // The dump is left empty. Its path is passed to ImportDatabase and shows up in the tool's
    // file= argument.
    QTemporaryDir dumps;
    QFile dump(dumps.filePath(u"acc.dmp"_s));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.close();

    // An empty All_Users result leaves the user name free. The tablespace list supplies
    // SARNOVA_TEMP, which then appears as the new user's temporary tablespace.
    server.OnMatch(u"^Select \\* from All_Users"_s).Return(Rows({Text(u"USERNAME"_s)}));
    server.On(u"select * from DBA_TABLESPACES"_s).Return(Rows({Text(u"TABLESPACE_NAME"_s)}, {{u"SARNOVA_TEMP"_s}}));
    server.OnMatch(u"^(CREATE TABLESPACE|create user|grant|GRANT|insert into)"_s).Affect(0);
    // This version reply is what lands in the registration insert.
    server.OnMatch(u"^select FValue from t_systemprofile"_s).Return(Rows({Text(u"FValue"_s)}, {{u"3.0.01.12"_s}}));

    CRZAc rzac;
    rzac.setDBMSName(u"ORACLE"_s);
    // With the last argument true, CheckRight sends nothing on Oracle. The second Oracle test's
    // single recorded statement shows this.
    ASSERT_TRUE(rzac.CheckRight(u"system"_s, u"pw"_s, u"ORASVC"_s, true));
    const QString dir = winfs::ToWindowsPath(dumps.path());
    ASSERT_TRUE(rzac.ImportDatabase(dir + u"\\acc.dmp", dir, u"ORASVC"_s, u"Acc"_s, u"acc2011"_s, u"sarnova"_s))
        << rzac.strMsg.toStdString();

    QFile args(tool.fileName() + u".args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The tool receives login/password@service, the dump as file=, full=y, and a log named err.log
    // in the dump's folder, in that order.
    EXPECT_EQ(
        QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts),
        (QStringList{u"acc2011/sarnova@ORASVC"_s, u"file="_s + dir + u"\\acc.dmp", u"full=y"_s, u"log="_s + dir + u"\\err.log"}));
    const QStringList statements = server.Statements();
    ASSERT_FALSE(statements.isEmpty());
    EXPECT_TRUE(statements.contains(u"create user acc2011 identified by sarnova DEFAULT TABLESPACE acc2011_DATA "
                                    "TEMPORARY TABLESPACE SARNOVA_TEMP"_s));
    // Registration is the last statement sent, so it follows the user creation and the version
    // read.
    EXPECT_EQ(statements.last(), u"insert into t_RZAccount_gl(CAcc_Name,CDbName,DBuildDate,cdbversion) "
                                 "values('Acc','acc2011',SYSDATE,'3.0.01.12')");
}

TEST_F(CRZAcRestoreOracle, AnExistingUserIsRefusedAndTheChainedRestoresAreNotOffered)
{
    // The upper-case ACC2011 row refuses the lower-case acc2011, so the user lookup ignores case.
    server.OnMatch(u"^Select \\* from All_Users"_s).Return(Rows({Text(u"USERNAME"_s)}, {{u"ACC2011"_s}}));
    CRZAc rzac;
    rzac.setDBMSName(u"ORACLE"_s);
    ASSERT_TRUE(rzac.CheckRight(u"system"_s, u"pw"_s, u"ORASVC"_s, true));
    EXPECT_FALSE(rzac.ImportDatabase(u"O:\\acc.dmp"_s, u"O:\\"_s, u"ORASVC"_s, u"Acc"_s, u"acc2011"_s, u"x"_s));
    EXPECT_EQ(rzac.strMsg, u"恢复失败！已经存在这样的数据实体名了");
    // ImportDatabaseI is refused on Oracle before anything is sent.
    EXPECT_FALSE(rzac.ImportDatabaseI(u"O:\\d.dbb"_s, u"O:\\"_s, u"ORASVC"_s, u"Acc"_s, u"acc2012"_s, u"x"_s, u"O:\\f.dbb"_s));
    EXPECT_EQ(rzac.strMsg, u"恢复失败！Oracle上不能恢复!!");
    // Only the parameterized user lookup reached the server: neither the refused import nor the
    // refused ImportDatabaseI sent anything more.
    EXPECT_EQ(server.Statements(), QStringList{u"Select * from All_Users where UserName = ?"_s});
}

} // namespace dbadmin_test
