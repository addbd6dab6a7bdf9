// ExistDatabase and DeleteDatabase: a database in use stays with its registry row; an idle
// one goes with its files and row. Oracle's drop is checked by its statements.
#include "support/EmbeddedServer.h"
#include "support/RecordedServer.h"
#include "dbadmin/CRZAc.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

// Runs CRZAc's ExistDatabase and DeleteDatabase against the embedded SQL Server, and, for Oracle,
// against a recording server whose statements are compared in order. SetUp signs CRZAc in through
// CheckRight, then uses a master connection to create Acc2010 and one row for it in
// t_RZAccount_gl, so each server test starts with one registered database. DeleteDatabase refuses
// while a connection is open on the database: it puts the server's error in strMsg and keeps the
// row. Otherwise it drops the database, its files and only its own row.
class DropOnServer : public EmbeddedServer
{
protected:
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        // If sign-in fails, the test stops here and prints strMsg to show why.
        ASSERT_TRUE(rzac.CheckRight(Login, Password, u"(local)"_s)) << rzac.strMsg.toStdString();
        master = Connect(u"master"_s);
        master->Execute(u"CREATE DATABASE Acc2010"_s);
        master->Execute(u"insert into t_RZAccount_gl(cacc_name,cdbname) values('青岚','Acc2010')"_s);
    }

    // The count of every registry row, which is 1 after SetUp.
    int registryRows() { return Scalar(master, u"select count(*) from t_RZAccount_gl"_s).toInt(); }

    CRZAc rzac;
    ado::ConnectionPtr master;
};

TEST_F(DropOnServer, ADatabaseInUseStaysWithItsRow)
{
    // The lower-case name finds Acc2010, so the existence check ignores case.
    EXPECT_TRUE(rzac.ExistDatabase(u"acc2010"_s));
    // This connection stays open until the test ends, which keeps the database in use during the
    // drop.
    const auto user = Connect(u"Acc2010"_s);
    EXPECT_FALSE(rzac.DeleteDatabase(u"Acc2010"_s));
    EXPECT_TRUE(rzac.strMsg.startsWith(u"删除账套失败！请检查账套是否正在使用!\r\n错误描述:")) << rzac.strMsg.toStdString();
    // Being longer than the fixed prefix shows that the server's own error text is added after it.
    EXPECT_GT(rzac.strMsg.size(), QString(u"删除账套失败！请检查账套是否正在使用!\r\n错误描述:"_s).size());
    EXPECT_EQ(registryRows(), 1);
    EXPECT_TRUE(rzac.ExistDatabase(u"Acc2010"_s));
}

TEST_F(DropOnServer, AnIdleDatabaseGoesWithItsFilesAndRow)
{
    const QString dataFolder = sqlsrv::Server::DataFolder(u"(local)"_s);
    ASSERT_TRUE(QFile::exists(dataFolder + u"/Acc2010.mdf"));
    // A successful drop also removes the data and log files from the server's data folder, as the
    // checks below show.
    ASSERT_TRUE(rzac.DeleteDatabase(u"Acc2010"_s)) << rzac.strMsg.toStdString();
    EXPECT_EQ(registryRows(), 0);
    EXPECT_FALSE(rzac.ExistDatabase(u"Acc2010"_s));
    EXPECT_FALSE(QFile::exists(dataFolder + u"/Acc2010.mdf"));
    EXPECT_FALSE(QFile::exists(dataFolder + u"/Acc2010_log.ldf"));
}

// The shared account-set object outlives every function-local static made after it: when
// the process ends normally while it holds a session, the session ends without touching
// what is already destroyed (the sanitizers' build reports any such read as a failure).
TEST_F(DropOnServer, TheSharedObjectHoldingASessionEndsCleanlyWithTheProcess)
{
    // The child does its work and then leaves through std::exit, so static destructors run as in a
    // normal shutdown. The parent only waits and reads the exit status.
    const pid_t child = ::fork();
    if (child == 0) {
        const bool signedIn = GetRZAc()->CheckRight(Login, Password, u"(local)"_s);
        // Deleting a database that is not there fails, so the shared object still holds a session
        // and an error at exit.
        GetRZAc()->DeleteDatabase(u"Missing"_s); // a failure on the way out
        // Exit code 3 stands for a failed sign-in, which keeps it apart from a fault during
        // shutdown.
        std::exit(signedIn ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal, or one that exits with any code but 0, fails here.
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DropOnServer, ANameWithAnApostropheRemovesOnlyItsOwnRow)
{
    master->Execute(u"CREATE DATABASE [O'Brien]"_s);
    // The apostrophe is doubled inside the SQL literal, so the row stores O'Brien.
    master->Execute(u"insert into t_RZAccount_gl(cacc_name,cdbname) values('x','O''Brien')"_s);
    ASSERT_TRUE(rzac.DeleteDatabase(u"O'Brien"_s)) << rzac.strMsg.toStdString();
    // Only Acc2010's row is left, so the quote in the name did not make the delete match other
    // rows.
    EXPECT_EQ(registryRows(), 1);
    EXPECT_FALSE(rzac.ExistDatabase(u"O'Brien"_s));
}

class DropRecorded : public RecordedServer
{};

TEST_F(DropRecorded, OracleDropsTheUserTablespaceAndDataFile)
{
    QTemporaryDir oradata;
    // The temporary folder becomes drive O:, so the SYSTEM data file path given below lands in it.
    winfs::MapDrive(u"O:"_s, oradata.path());
    QFile dataFile(oradata.path() + u"/ACC2010_DATA");
    ASSERT_TRUE(dataFile.open(QIODevice::WriteOnly));
    dataFile.close();

    const ado::Column fileName{u"FILE_NAME"_s, ado::type::VarChar, 513};
    // Every drop and delete statement is answered with zero rows affected.
    server.OnMatch(u"^(drop user|DROP TABLESPACE|delete from)"_s).Affect(0);
    server.On(u"Select * from DBA_DATA_FILES Where TABLESPACE_NAME = 'ACC2010_DATA'"_s)
        .Return(Rows({fileName}, {{u"ACC2010_DATA"_s}}));
    server.On(u"Select * from DBA_DATA_FILES Where TABLESPACE_NAME = 'SYSTEM'"_s)
        .Return(Rows({fileName}, {{u"O:\\SYSTEM01.DBF"_s}}));

    CRZAc rzac;
    rzac.setDBMSName(u"Oracle8"_s);
    ASSERT_TRUE(rzac.CheckRight(u"system"_s, u"pw"_s, u"ORASVC"_s, true));
    ASSERT_TRUE(rzac.DeleteDatabase(u"acc2010"_s)) << rzac.strMsg.toStdString();
    // The user is dropped first. Then come the two data-file lookups, then the tablespace drop,
    // and last the registry row. The drop statements keep the caller's lower case; the lookup
    // upper-cases the tablespace name.
    EXPECT_EQ(server.Statements(), (QStringList{u"drop user acc2010 CASCADE"_s,
                                                u"Select * from DBA_DATA_FILES Where TABLESPACE_NAME = 'ACC2010_DATA'"_s,
                                                u"Select * from DBA_DATA_FILES Where TABLESPACE_NAME = 'SYSTEM'"_s,
                                                u"DROP TABLESPACE acc2010_DATA INCLUDING CONTENTS CASCADE CONSTRAINTS"_s,
                                                u"delete from t_RZAccount_gl where CDbName='acc2010'"_s}));
    EXPECT_FALSE(QFile::exists(dataFile.fileName()));
}

TEST_F(DropRecorded, ExistDatabaseAsksWithTheUpperCasedName)
{
    // Any query on All_Users gets one row naming ACC2010.
    server.OnMatch(u"^Select \\* from All_Users"_s).Return(Rows({Text(u"USERNAME"_s)}, {{u"ACC2010"_s}}));
    CRZAc rzac;
    rzac.setDBMSName(u"ORACLE"_s);
    ASSERT_TRUE(rzac.CheckRight(u"system"_s, u"pw"_s, u"ORASVC"_s, true));
    EXPECT_TRUE(rzac.ExistDatabase(u"acc2010"_s));
    const auto calls = server.Calls(ado::RecordingProvider::CallKind::Statement);
    // Exactly one statement is sent, with the name passed as a bound parameter rather than pasted
    // into the text.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].text, u"Select * from All_Users where UserName = ?");
    ASSERT_EQ(calls[0].parameters.size(), 1);
    EXPECT_EQ(calls[0].parameters[0].type, ado::type::WChar);
    EXPECT_EQ(calls[0].parameters[0].size, 128);
    // The value is upper-cased and bound as WChar with size 128.
    EXPECT_EQ(calls[0].parameters[0].value.toString(), u"ACC2010");
}

} // namespace dbadmin_test
