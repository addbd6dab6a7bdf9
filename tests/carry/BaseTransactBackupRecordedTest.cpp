// The exact statements of the backup and the restore as a new database, sent to a
// recording provider in place of the server: names and paths joined into quoted literals
// keep their apostrophes, the log truncation may fail, and each failure has its text.
#include "carry/BaseTransact.h"
#include "support/RecordedServer.h"
#include "support/LanguageFixture.h"

#include <QDate>

using namespace Qt::StringLiterals;
using namespace BaseTransact;

namespace carry_test {

// Each test runs with a fixed SQL login on server ACCSRV and a master connect string built from
// it, and answers the backup code's statements from the fixture's recording provider.
class RecordedBackup : public testing_support::RecordedServer
{
protected:
    void SetUp() override
    {
        RecordedServer::SetUp();
        g_strUser = u"sa"_s;
        g_strPassword = u"pw"_s;
        g_strServer = u"ACCSRV"_s;
        // The master connect string names the master database and a SQL login.
        g_strMasterConnectString = BuildConnectString(u"master"_s, ConTypeSqlLogin);
        // The master connection is kept between calls, so it is dropped here; a connection left by
        // an earlier test would otherwise belong to that test's provider.
        g_cnnMaster.reset();
    }

    // The date in the form the registry statements embed it, yyyy-MM-dd.
    static QString Today() { return QDate::currentDate().toString(u"yyyy-MM-dd"_s); }

    // The databases each connection was opened on, in order.
    QStringList ConnectedDatabases() const
    {
        // Collects the database property of each recorded connect, in call order, so a test can
        // check which database each step opened.
        QStringList databases;
        for (const auto& call : server.Calls(ado::RecordingProvider::CallKind::Connect))
            databases.append(call.properties.entries.value(u"database"_s));
        return databases;
    }
};

TEST_F(RecordedBackup, BacksUpWithoutTimeLimitEmptiesTheLogAndDatesTheRegistryRow)
{
    // Backup statements report no row count, so they affect -1.
    server.OnMatch(u"^backup Database"_s).Affect(-1);
    // The log truncation is refused, yet the backup below must still succeed: its failure is
    // tolerated.
    server.OnMatch(u"^BACKUP LOG"_s).Fail(Refusal(155, u"'NO_LOG' is not a recognized BACKUP option."_s));
    server.OnMatch(u"^update t_RZAccount_gl"_s).Affect(1);
    QString failure;
    // The path's apostrophe must come out doubled inside the quoted literal, and the blanks around
    // the database name must be trimmed.
    ASSERT_TRUE(BackupDatabase(u"D:\\Data\\O'Neil.Bak"_s, u" Acc2010 "_s, failure)) << failure.toStdString();
    // Exactly three statements in this order; the two blanks before where are part of the expected
    // text.
    EXPECT_EQ(
        server.Statements(),
        (QStringList{u"backup Database Acc2010 to disk='D:\\Data\\O''Neil.Bak' with init"_s, u"BACKUP LOG Acc2010 WITH NO_LOG"_s,
                     u"update t_RZAccount_gl set DDuplicateDate='" + Today() + u"'  where CDbName='Acc2010'"}));
    // A timeout of 0 means the backup statement runs with no time limit.
    EXPECT_EQ(server.Calls(ado::RecordingProvider::CallKind::Statement).first().timeoutSeconds, 0);
    EXPECT_EQ(ConnectedDatabases(), (QStringList{u"master"_s, u"Acc2010"_s, u"master"_s}));
}

TEST_F(RecordedBackup, EachFailureOfTheBackupHasItsText)
{
    {
        // A provider that lives only in this block answers in place of the fixture's server.
        ado::RecordingProvider recorded(u"SQLOLEDB.1"_s);
        recorded.OnMatch(u"^backup Database"_s).Fail(Refusal(3201, u"Cannot open backup device."_s));
        QString failure;
        EXPECT_FALSE(BackupDatabase(u"X:\\Acc.Bak"_s, u"Acc2010"_s, failure));
        // The text is the backup's failure heading, a CRLF, the description label, then the
        // server's own message.
        EXPECT_EQ(failure, u"备份失败！\r\n错误描述:Cannot open backup device.");
    }
    // The master connection left open by the failed backup belongs to the provider above.
    g_cnnMaster.reset();
    {
        ado::RecordingProvider recorded(u"SQLOLEDB.1"_s);
        // Backup and log truncation both succeed, so only the registry update can fail, and its
        // failure has its own heading.
        recorded.OnMatch(u"^(backup Database|BACKUP LOG)"_s).Affect(-1);
        recorded.OnMatch(u"^update t_RZAccount_gl"_s).Fail(Refusal(207, u"Invalid column name 'DDuplicateDate'."_s));
        QString failure;
        EXPECT_FALSE(BackupDatabase(u"X:\\Acc.Bak"_s, u"Acc2010"_s, failure));
        EXPECT_EQ(failure, u"在写账套信息时出错!\r\n错误描述:Invalid column name 'DDuplicateDate'.");
    }
}

TEST_F(RecordedBackup, RestoresWithMoveIntoTheFolderAndRegistersTheVersion)
{
    // The name test returns no rows, so the new name counts as free.
    server.On(u"Select * from Sysdatabases Where name = ?"_s).Return(Rows({Text(u"name"_s)}));
    // Logical file names in fileid order: the first has blanks and an apostrophe, to be trimmed
    // and doubled in the move clause.
    server.On(u"select name from sysfiles  order by fileid"_s)
        .Return(Rows({Text(u"name"_s)}, {{u" Acc'Data "_s}, {u"Acc2010_Log"_s}}));
    server.OnMatch(u"^RESTORE DATABASE"_s).Affect(-1);
    server.OnMatch(u"^select FValue from t_systemprofile"_s).Return(Rows({Text(u"FValue"_s)}, {{u"3.0.01.12"_s}}));
    server.OnMatch(u"^insert into t_RZAccount_gl"_s).Affect(1);
    QString failure;
    ASSERT_TRUE(RestoreDatabase(u"D:\\Data\\Ledger2011.Bak"_s, u" D:\\Data "_s, u" O'Neil "_s, u"REZ20091231235959"_s,
                                u"Acc2010"_s, failure))
        << failure.toStdString();
    // The folder " D:\Data " is trimmed and given a backslash, and each file is moved to it under
    // the new name with _Data.mdf or _log.ldf; the account name is trimmed and its apostrophe
    // doubled.
    EXPECT_EQ(server.Statements(),
              (QStringList{u"Select * from Sysdatabases Where name = ?"_s, u"select name from sysfiles  order by fileid"_s,
                           u"RESTORE DATABASE REZ20091231235959 from disk='D:\\Data\\Ledger2011.Bak' with recovery  , move "
                           u"'Acc''Data' to 'D:\\Data\\REZ20091231235959_Data.mdf' ,move 'Acc2010_Log' to "
                           u"'D:\\Data\\REZ20091231235959_log.ldf'  , replace"_s,
                           u"select FValue from t_systemprofile   where FCategory='Base' and FKey='Version' "_s,
                           u"insert into t_RZAccount_gl(CAcc_Name,CDbName,DBuildDate,cdbversion) values('O''Neil',"
                           u"'REZ20091231235959','"
                               + Today() + u"','3.0.01.12')"}));
    // The name test is parameterised: a VarChar of size 128 holding the new name.
    const ado::Parameter name = server.Calls(ado::RecordingProvider::CallKind::Statement).first().parameters.value(0);
    EXPECT_EQ(name.type, ado::type::VarChar);
    EXPECT_EQ(name.size, 128);
    EXPECT_EQ(name.value.toString(), u"REZ20091231235959");
    EXPECT_EQ(ConnectedDatabases(), (QStringList{u"master"_s, u"Acc2010"_s, u"master"_s, u"REZ20091231235959"_s, u"master"_s}));
}

TEST_F(RecordedBackup, ATakenNewNameIsRefusedInTheSuitesLanguage)
{
    // The name test finds the new name, so the restore must stop there.
    server.On(u"Select * from Sysdatabases Where name = ?"_s).Return(Rows({Text(u"name"_s)}, {{u"REZ20091231235959"_s}}));
    const std::pair<QString, QString> texts[] = {
        {u"chs"_s, u"恢复账套失败！"_s}, {u"en"_s, u"Restoring the account set failed!"_s}, {u"cht"_s, u"恢復帳套失敗！"_s}};
    // The refusal text follows the language set for the suite, checked for each of the three.
    for (const auto& [language, text] : texts) {
        testing_support::UseLanguage(language);
        QString failure;
        EXPECT_FALSE(RestoreDatabase(u"D:\\Data\\Ledger2011.Bak"_s, u"D:\\Data"_s, u"Ledger2011"_s, u"REZ20091231235959"_s,
                                     u"Acc2010"_s, failure));
        EXPECT_EQ(failure, text) << language.toStdString();
    }
    // Nothing but the name test reached the server.
    EXPECT_EQ(server.Statements().filter(u"RESTORE"_s, Qt::CaseInsensitive), QStringList());
}

TEST_F(RecordedBackup, DatabaseExistsAsksForTheNameInUpperCase)
{
    server.On(u"Select * from Sysdatabases Where name = ?"_s).Return(Rows({Text(u"name"_s)}, {{u"ACC2010"_s}}));
    // A lower-case name is asked for in upper case; the returned row makes the answer true.
    EXPECT_TRUE(DatabaseExists(u"acc2010"_s));
    EXPECT_EQ(server.Calls(ado::RecordingProvider::CallKind::Statement).first().parameters.value(0).value.toString(), u"ACC2010");
}

} // namespace carry_test
