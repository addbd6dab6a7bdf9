// The script side of CRZAc: ExecSql's text tables and messages, guarded and file-insert
// batches, how a script is cut into batches (checked by the exact statements a recording
// server receives), and UpgradeDB from Upgrade.Lst on the older sample set.
#include "CRZAcBackupSampleSet.h"
#include "support/LanguageFixture.h"
#include "support/RecordedServer.h"
#include "vb/vb.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

// Tests the script side of CRZAc. The recorded fixture signs in with CheckRight and OpenConnect,
// then each test scripts the server's replies and checks strMsg together with the statements or
// bound parameters the server received. ScopedAppFolder provides a temporary application folder
// holding files such as SqlSrv/Upgrade.Lst and the scripts it lists, which UpgradeDB reads.
// CRZAcScripts instead runs UpgradeDB for real on the older sample set and reads the version rows
// back through Version.
class CRZAcScriptsRecorded : public RecordedServer
{
protected:
    void SetUp() override
    {
        RecordedServer::SetUp();
        // With true, CheckRight only builds the connection string. OpenConnect then opens the
        // connection that ExecSql uses in these tests.
        ASSERT_TRUE(rzac.CheckRight(u"sa"_s, u"pw"_s, u"(local)"_s, true));
        rzac.OpenConnect(QString(), true);
    }

    CRZAc rzac;
};

TEST_F(CRZAcScriptsRecorded, AQueryIsDrawnAsATextTable)
{
    const ado::Column a{u"A"_s, ado::type::VarChar, 10};
    const ado::Column bb{u" BB "_s, ado::type::VarChar, 1};
    // Column A has a defined size of 10, and column BB has the padded name " BB " with a defined
    // size of 1.
    server.On(u"select A, BB from t"_s).Return(Rows({a, bb}, {{u" x "_s, u"yz"_s}, {vb::Null(), u"q"_s}}));
    server.On(u"SELECT A, BB from empty"_s).Return(Rows({a, bb}));

    rzac.ExecSql(u"select A, BB from t"_s);
    // Each column is padded to the larger of its defined size and its trimmed name's length: 10
    // for A and 2 for BB. The last column is padded too, so q becomes "q ". The dash line is 10 +
    // 1 + 2 = 13 long. Cell values are trimmed, a null cell shows NULL, and rows are joined by
    // \r\n with none at the end.
    EXPECT_EQ(rzac.strMsg.toStdString(), u"A         \tBB\r\n-------------\r\nx         \tyz\r\nNULL      \tq "_s.toStdString());
    rzac.ExecSql(u"SELECT A, BB from empty"_s);
    // An empty result gives only the header and the dashes.
    EXPECT_EQ(rzac.strMsg, u"A         \tBB\r\n-------------"_s);
    // An empty statement leaves strMsg empty.
    rzac.ExecSql(QString());
    EXPECT_EQ(rzac.strMsg, QString());
}

TEST_F(CRZAcScriptsRecorded, StatementsReportSuccessOrTheirFailure)
{
    server.On(u"update t set a = 1"_s).Affect(1);
    server.On(u"update u set a = 1"_s).Fail(Refusal(208, u"Invalid object name 'u'."_s));
    server.On(u"select * from u"_s).Fail(Refusal(208, u"Invalid object name 'u'."_s));

    rzac.ExecSql(u"update t set a = 1"_s);
    EXPECT_EQ(rzac.strMsg, u"语句成功执行");
    rzac.ExecSql(u"update u set a = 1"_s);
    // The two failure messages are laid out differently. For the update, the statement sits right
    // against the text around it, and the reason starts on a line of its own. For the select, the
    // statement has spaces on both sides, and the reason follows on the same line.
    EXPECT_EQ(rzac.strMsg, u"语句update u set a = 1无法执行,\r\n原因: \r\nInvalid object name 'u'.");
    rzac.ExecSql(u"select * from u"_s);
    EXPECT_EQ(rzac.strMsg, u"语句 select * from u 无法执行,\r\n原因: Invalid object name 'u'.");
}

// Every fragment of the failure text is looked up, whatever blanks the code puts around it.
TEST_F(CRZAcScriptsRecorded, AFailingStatementIsToldWhollyInTheUsersLanguage)
{
    server.On(u"select * from u"_s).Fail(Refusal(208, u"Invalid object name 'u'."_s));
    server.On(u"update u set a = 1"_s).Fail(Refusal(208, u"Invalid object name 'u'."_s));
    struct Case
    {
        QString language;
        QStringList shown;
        QStringList simplified;
    };
    // The cht case also checks that the simplified fragments of the default message are gone.
    const Case cases[] = {
        {u"en"_s, {u"The statement"_s, u"cannot be run,"_s, u"Reason:"_s}, {}},
        {u"cht"_s, {u"語句"_s, u"無法執行,"_s, u"原因:"_s}, {u"语句"_s, u"无法执行"_s}},
    };
    for (const Case& c : cases) {
        testing_support::UseLanguage(c.language);
        for (const QString& statement : {u"select * from u"_s, u"update u set a = 1"_s}) {
            rzac.ExecSql(statement);
            // SCOPED_TRACE attaches the whole message to any failing fragment check below.
            SCOPED_TRACE(rzac.strMsg.toStdString());
            for (const QString& fragment : c.shown)
                EXPECT_TRUE(rzac.strMsg.contains(fragment)) << fragment.toStdString();
            for (const QString& fragment : c.simplified)
                EXPECT_FALSE(rzac.strMsg.contains(fragment)) << fragment.toStdString();
            if (c.language == u"en") {
                // The range U+3000 to U+9FFF covers CJK punctuation and ideographs, so no Chinese
                // fragment may be left in the English message.
                EXPECT_FALSE(rzac.strMsg.contains(QRegularExpression(u"[\\x{3000}-\\x{9fff}]"_s)));
            }
        }
    }
    // Switching back to chs leaves the default language for the tests that follow.
    testing_support::UseLanguage(u"chs"_s);
}

TEST_F(CRZAcScriptsRecorded, AFileInsertBindsEachFileInTokenOrder)
{
    // a.bin holds a zero byte, which shows that the bound file contents are not cut short like
    // text.
    const ScopedAppFolder app({{u"img/a.bin"_s, QByteArray("\x00\x01\x02", 3)}, {u"b.bin"_s, QByteArray("bee")}});
    server.On(u"insert into t_Files (FA, FB) values (?, ?)"_s).Affect(1);

    // The leading blanks and the mixed-case insertFILE keyword are accepted. Each <...> token
    // becomes a ? placeholder. The backslash path reaches img/a.bin, and the blanks inside < b.bin
    // > are trimmed.
    rzac.ExecSql(u"  insertFILE into t_Files (FA, FB) values (<img\\a.bin>, < b.bin >)"_s);
    EXPECT_EQ(rzac.strMsg, u"语句成功执行");
    const auto calls = server.Calls(ado::RecordingProvider::CallKind::Statement);
    ASSERT_EQ(calls.size(), 1);
    ASSERT_EQ(calls[0].parameters.size(), 2);
    EXPECT_EQ(calls[0].parameters[0].name, u"FileName1");
    EXPECT_EQ(calls[0].parameters[0].type, ado::type::LongVarBinary);
    EXPECT_EQ(calls[0].parameters[0].value.toByteArray(), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(calls[0].parameters[1].name, u"FileName2");
    EXPECT_EQ(calls[0].parameters[1].value.toByteArray(), QByteArray("bee"));

    rzac.ExecSql(u"insertfile into t_Files (FA) values (<missing.bin>)"_s);
    // A missing file is named by its full path under the application folder.
    EXPECT_EQ(rzac.strMsg, u"文件" + app.windowsPath() + u"\\missing.bin不存在，执行出错");
    rzac.ExecSql(u"insertfile into t_Files (FA) values (<b.bin)"_s);
    EXPECT_EQ(rzac.strMsg,
              u"语句insertfile into t_Files (FA) values (<b.bin)无法执行,\r\n原因: \r\n语句中的文件名没有以\">\"结束");
    // Neither failed insert sent a statement: the one recorded call is the successful insert.
    EXPECT_EQ(server.Calls(ado::RecordingProvider::CallKind::Statement).size(), 1);
}

TEST_F(CRZAcScriptsRecorded, ScriptsAreCutIntoBatchesAtSeparatorLinesAndGuardsCancelThem)
{
    const QByteArray script = "update t1\n GO \n\nupdate t2\nGO;\nupdate t3\n   \ngo\n"
                              "update t4 ---? select 1 from done\ngo\n"
                              "update t5 ---? select 1 from todo\ngo\n"
                              "update t6\n";
    // The list's first line is skipped, and the version is read from the next one. Section 1.0
    // comes before the version 2.0 being upgraded from, so Old.sql never runs. notes.txt, listed
    // under 2.0, sends nothing.
    const QByteArray list =
        "; upgrade list\r\n 9.9 \r\n[1.0]\r\nOld.sql\r\n[2.0]\r\nFirst.SQL\r\nnotes.txt\r\n[3.0]\r\nSecond.sql\r\n";
    const ScopedAppFolder app({{u"SqlSrv/Upgrade.Lst"_s, list},
                               {u"SqlSrv/First.SQL"_s, script},
                               {u"SqlSrv/Second.sql"_s, "update t7\r\ngo\r\n"},
                               {u"SqlSrv/Old.sql"_s, "update old\ngo\n"}});
    // The guard is the text after the marker, as it stands.
    server.On(u" select 1 from done"_s).Return(Rows({Text(u"x"_s)}, {{1}}));
    server.On(u" select 1 from todo"_s).Return(Rows({Text(u"x"_s)}));
    // Every update is answered with one affected row, so no batch fails.
    server.OnMatch(u"^update"_s).Affect(1);

    // The second line of the list, " 9.9 ", is trimmed to give the target version.
    EXPECT_EQ(CRZAc::GetVersion(), u"9.9");
    // The padded account and version are trimmed: the registry update names 'acc', and the
    // sections from 2.0 on run.
    ASSERT_TRUE(rzac.UpgradeDB(u" acc "_s, u" 2.0 "_s, u"pw"_s)) << rzac.strMsg.toStdString();
    // A line of spaces joins its batch: trimming the batch keeps its line break.
    EXPECT_EQ(server.Statements().join(u"\n--\n"_s).toStdString(),
              (QStringList{u"update t1"_s, u"update t2\r\nGO;\r\nupdate t3\r\n"_s, u" select 1 from done"_s,
                           u" select 1 from todo"_s, u"update t5 ---? select 1 from todo"_s, u"update t7"_s,
                           u"update t_SystemProfile Set FValue = '9.9' Where FCategory = 'Base' And FKey = 'Version'"_s,
                           u"update t_RZAccount_gl  set cdbversion ='9.9' Where cdbname='acc'"_s})
                  .join(u"\n--\n"_s)
                  .toStdString());
}

TEST_F(CRZAcScriptsRecorded, OracleScriptsEndBatchesAtSlashLines)
{
    // On Oracle, a line holding "/" with blanks around it ends a batch, while "go" stays in the
    // text.
    rzac.setDBMSName(u"Oracle8"_s);
    const ScopedAppFolder app({{u"SqlSrv/Upgrade.Lst"_s, "list\n9.9\n[2.0]\nOra.sql\n"},
                               {u"SqlSrv/Ora.sql"_s, "update t1\ngo\nupdate t2\n / \nupdate t3\n"}});
    server.OnMatch(u"^update"_s).Affect(1);
    ASSERT_TRUE(rzac.UpgradeDB(u"acc"_s, u"2.0"_s, u"pw"_s)) << rzac.strMsg.toStdString();
    EXPECT_EQ(server.Statements().first(), u"update t1\r\ngo\r\nupdate t2");
    // Three statements in all, with update t3 left trailing after the last separator.
    EXPECT_EQ(server.Statements().size(), 3);
}

class CRZAcScripts : public SampleServer
{
protected:
    void SetUp() override
    {
        // olderVersion must be set before SampleServer::SetUp, which builds the set at version
        // 2.8.01.12.
        olderVersion = true;
        SampleServer::SetUp();
    }

    // Reads a Base row of the set's t_SystemProfile. The key is pasted into the SQL as written.
    QString Version(const QString& key = u"Version"_s)
    {
        return Scalar(Connect(u"Acc2010"_s),
                      u"select FValue from t_SystemProfile where FCategory = 'Base' and FKey = '" + key + u"'")
            .toString();
    }
};

TEST_F(CRZAcScripts, AnOlderSetIsUpgradedByTheListedScripts)
{
    ASSERT_EQ(Version(), u"2.8.01.12");
    ASSERT_TRUE(rzac().UpgradeDB(u"Acc2010"_s, u"2.8.01.12"_s, QString())) << rzac().strMsg.toStdString();
    EXPECT_EQ(Version(), u"3.0.01.12");
    EXPECT_EQ(Version(u"ServicePack"_s), u"3.0.01.12");
    EXPECT_EQ(Scalar(Connect(u"Acc2010"_s), u"select count(*) from sysobjects where name = 't_BillClose'"_s).toInt(), 1);
    EXPECT_EQ(Registry(u"cdbversion"_s, u"Acc2010"_s).toString(), u"3.0.01.12");
}

TEST_F(CRZAcScripts, AVersionWithoutASectionRunsNoScriptAndStillRecordsTheNewVersion)
{
    ASSERT_TRUE(rzac().UpgradeDB(u"Acc2010"_s, u"1.5.00.00"_s, QString())) << rzac().strMsg.toStdString();
    EXPECT_EQ(Version(), u"3.0.01.12");
    EXPECT_EQ(Registry(u"cdbversion"_s, u"Acc2010"_s).toString(), u"3.0.01.12");
    // The listed scripts did not run: the table the 2.8 script adds is not there.
    EXPECT_EQ(Scalar(Connect(u"Acc2010"_s), u"select count(*) from sysobjects where name = 't_BillClose'"_s).toInt(), 0);
}

TEST_F(CRZAcScripts, AFailingScriptIsNotMarkedUpgraded)
{
    const QString failure = u"数据库升级失败！SQL文件不全或SQL语句有误!"_s;
    const ScopedAppFolder app({{u"SqlSrv/Upgrade.Lst"_s, "list\n3.0.01.12\n[2.8.01.12]\nBad.sql\n"},
                               {u"SqlSrv/Bad.sql"_s, "update t_SystemProfile set FValue = 'applied' where FKey = 'CompanyName'\n"
                                                     "go\nupdate t_NoSuchTable\n set a = 1\ngo\n"}});
    EXPECT_FALSE(rzac().UpgradeDB(u"Acc2010"_s, u"2.8.01.12"_s, QString()));
    // The message is the failure text followed by the failing batch, with its lines joined by
    // \r\n.
    EXPECT_EQ(rzac().strMsg, failure + u"update t_NoSuchTable\r\n set a = 1"_s);
    // The batches before the failing one stay applied.
    EXPECT_EQ(Scalar(Connect(u"Acc2010"_s), u"select FValue from t_SystemProfile where FKey = 'CompanyName'"_s).toString(),
              u"applied");
    // After the failure, neither the set's version row nor the registry's version moves.
    EXPECT_EQ(Version(), u"2.8.01.12");
    EXPECT_EQ(Registry(u"cdbversion"_s, u"Acc2010"_s).toString(), u"2.8.01.12");
}

} // namespace dbadmin_test
