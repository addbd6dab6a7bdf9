// Replacing a database's log file: the statements sent to a recording server for the files
// sysfiles lists (and where a failure stops them), and what the embedded server, whose
// command shell is switched off, is left with: the database detached, its data file whole.
#include "dbadmin/CRZAc.h"

#include "sqlsrv/Server.h"
#include "support/EmbeddedServer.h"
#include "ado/RecordingProvider.h"
#include "suite/SuiteComponents.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

using namespace testing_support;

const QString FilesQuery = u"select * from [Acc2027].dbo.sysfiles"_s;
const QString Detach = u"EXEC sp_detach_db @dbname = 'Acc2027'"_s;
const QString Move = u"xp_cmdshell 'move D:\\DATA\\Acc2027_Log.ldf D:\\DATA\\Acc2027_Log.ldf_bak'"_s;
const QString Attach = u"EXEC sp_attach_single_file_db @dbname = 'Acc2027', @physname = 'D:\\DATA\\Acc2027.mdf'"_s;

TEST(ResetDbLogFileRecorded, SendsDetachMoveAndAttachForTheFilesSysfilesMarks)
{
    suite::RegisterComponents();
    struct File
    {
        qint32 status;
        QString name;
    };
    const File data{0x108002, u" D:\\DATA\\Acc2027.mdf "_s};
    const File log{0x108042, u"D:\\DATA\\Acc2027_Log.ldf"_s};
    struct Case
    {
        const char* what;
        QList<File> files;
        QString failing;
        bool result;
        QStringList sent;
    };
    const Case cases[] = {
        {"data and log file", {data, log}, {}, true, {Detach, Move, Attach}},
        {"no log file", {data}, {}, true, {Detach, Attach}},
        // A file made later (no bit from 0x8000 up) is no data file: nothing is sent.
        {"no data file", {{2, u"D:\\DATA\\Acc2027.mdf"_s}, log}, {}, false, {}},
        // The move refused: the attach is never sent and the database stays detached.
        {"the move fails", {data, log}, Move, false, {Detach, Move}},
        {"the detach fails", {data, log}, Detach, false, {Detach}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ado::RecordingProvider recorder{u"SQLOLEDB.1"_s};
        CRZAc rzac;
        ASSERT_TRUE(rzac.CheckRight(u"sa"_s, u"pw"_s, u"(local)"_s, true));
        const qsizetype before = recorder.Statements().size();
        ado::RowSet files{{{u"status"_s, ado::type::Integer, 4}, {u"filename"_s, ado::type::VarChar, 260}}, {}};
        for (const File& file : c.files)
            files.rows.append({file.status, file.name});
        recorder.On(FilesQuery).Return(files);
        if (!c.failing.isEmpty())
            recorder.On(c.failing).Fail(ado::ErrorRecord{qint32(0x80040E14u), 15281, u"42000"_s, u"SQL Server"_s, u"refused"_s});
        recorder.OnMatch(QString()).Affect(0);

        EXPECT_EQ(rzac.ResetDbLogFile(u"Acc2027"_s), c.result);
        QStringList sent = recorder.Statements().mid(before);
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.takeFirst(), FilesQuery);
        EXPECT_EQ(sent, c.sent);
    }
}

class ResetDbLogFileOnServer : public EmbeddedServer
{};

TEST_F(ResetDbLogFileOnServer, FailsAfterTheDetachAndLeavesTheDataFileToAttachAgain)
{
    CRZAc rzac;
    ASSERT_TRUE(rzac.CheckRight(Login, Password, u"(local)"_s)) << rzac.strMsg.toStdString();
    auto master = Connect(u"master"_s);
    master->Execute(u"CREATE DATABASE Acc2027"_s);
    Connect(u"Acc2027"_s)->Execute(u"create table t_Kept (FID int) insert into t_Kept values (7)"_s);
    const QString dataFile = Scalar(master, u"select filename from sysdatabases where name = 'Acc2027'"_s).toString();

    EXPECT_FALSE(rzac.ResetDbLogFile(u"Acc2027"_s));

    EXPECT_FALSE(rzac.ExistDatabase(u"Acc2027"_s));
    EXPECT_TRUE(QFile::exists(sqlsrv::Server::DataFolder(u"(local)"_s) + u"/Acc2027.mdf"));
    master->Execute(u"EXEC sp_attach_single_file_db @dbname = 'Acc2027', @physname = '" + dataFile + u"'");
    EXPECT_EQ(Scalar(Connect(u"Acc2027"_s), u"select FID from t_Kept"_s).toInt(), 7);
}

} // namespace
