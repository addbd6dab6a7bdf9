// RenameDatabase, ReindexDatabase and CarryDatabase on sample sets: the registry row gets
// the new name; the set's own index rebuild runs whatever database the class's connection
// was on, and a set without it is told apart from a failing rebuild; the carry makes a
// registered new set from the wizard's source by backup, restore and Carry.sql, whose
// batches end at lines holding only "go".
#include "CRZAcBackupSampleSet.h"
#include "support/RecordedServer.h"
#include "support/MsgBoxRecorder.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

// The source version set here is what the carry test expects to find as cdbversion on the new
// registry row.
class CRZAcMaintenance : public SampleServer
{
protected:
    void SetUp() override
    {
        SampleServer::SetUp();
        Publics::g_strSrcVersion = u"3.0.01.12"_s;
        Publics::g_strSrcAcctName = SampleName;
        Publics::g_strSrcDBName = u"Acc2010"_s;
    }

    // Opens a fresh connection on each call and returns the first column as an int.
    int Rows(const QString& database, const QString& query) { return Scalar(Connect(database), query).toInt(); }
};

TEST_F(CRZAcMaintenance, RenameChangesOnlyTheRegisteredName)
{
    // The current name is passed padded with spaces and the new name holds an apostrophe. The
    // rename still succeeds, and the name is stored exactly as given.
    ASSERT_TRUE(rzac().RenameDatabase(u" "_s + SampleName + u" "_s, u"O'Neil 账套"_s));
    EXPECT_EQ(Registry(u"cacc_name"_s, u"Acc2010"_s).toString(), u"O'Neil 账套");
    // The database itself keeps its name; only the registry's cacc_name changes.
    EXPECT_TRUE(rzac().ExistDatabase(u"Acc2010"_s));
}

TEST_F(CRZAcMaintenance, ReindexRunsOnTheNamedSetAndTellsAMissingProcedureFromAFailingOne)
{
    // CheckRight left the class's connection on the system database.
    ASSERT_TRUE(rzac().ReindexDatabase(u"Acc2010"_s)) << rzac().strMsg.toStdString();
    EXPECT_EQ(Rows(u"Acc2010"_s, u"select count(*) from t_SystemProfile where FCategory = 'Base' and FKey = 'LastReindex'"_s), 1);

    // Once this index is dropped, the rebuild fails, and strMsg carries the generic failure prefix
    // and the error description.
    Connect(u"Acc2010"_s)->Execute(u"drop index t_Balance.ix_Balance_Period"_s);
    EXPECT_FALSE(rzac().ReindexDatabase(u"Acc2010"_s));
    EXPECT_TRUE(rzac().strMsg.startsWith(u"优化账套失败.\r\n错误描述:"_s)) << rzac().strMsg.toStdString();

    // With the procedure gone, the specific not-yet-upgraded message replaces the generic one.
    Connect(u"Acc2010"_s)->Execute(u"drop procedure q9Reindex"_s);
    EXPECT_FALSE(rzac().ReindexDatabase(u"Acc2010"_s));
    EXPECT_EQ(rzac().strMsg, u"当前账套尚未升级到9.1版，优化账套功能不可使用。");
}

TEST_F(CRZAcMaintenance, ACarryMakesOneRegisteredSetFromTheSource)
{
    const QStringList source = Content(u"Acc2010"_s);
    // This precondition makes the zero count at 353 prove that the carry emptied t_Log.
    ASSERT_GT(Rows(u"Acc2010"_s, u"select count(*) from t_Log"_s), 0);
    ASSERT_TRUE(rzac().CarryDatabase(u"Acc2011"_s, u"NewDb"_s, folder())) << rzac().strMsg.toStdString();

    // The backup and description are named after the new set name; the data and log files after
    // the new database name.
    for (const QString& file : {u"Acc2011.bak"_s, u"Acc2011.dbb"_s, u"NewDb_Data.mdf"_s, u"NewDb_log.ldf"_s})
        EXPECT_TRUE(QFile::exists(hostFile(file))) << file.toStdString();
    EXPECT_EQ(Rows(u"NewDb"_s, u"select count(*) from t_Log"_s), 0);
    EXPECT_EQ(Rows(u"NewDb"_s, u"select count(*) from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'SettleDate'"_s),
              0);
    EXPECT_EQ(Rows(u"NewDb"_s, u"select count(*) from t_Voucher"_s), Rows(u"Acc2010"_s, u"select count(*) from t_Voucher"_s));
    // The snapshot taken before the carry shows the source database is left unchanged.
    EXPECT_EQ(Content(u"Acc2010"_s), source);
    EXPECT_EQ(Scalar(master, u"select count(*) from t_RZAccount_gl where cdbname = 'NewDb'"_s).toInt(), 1);
    EXPECT_EQ(Registry(u"cacc_name"_s, u"NewDb"_s).toString(), u"Acc2011");
    // The version comes from g_strSrcVersion, set in SetUp.
    EXPECT_EQ(Registry(u"cdbversion"_s, u"NewDb"_s).toString(), u"3.0.01.12");
}

TEST_F(CRZAcMaintenance, ACarryOntoATakenNameStopsBeforeTheBackup)
{
    // "acc2010" differs from the existing Acc2010 only in case and is still refused.
    EXPECT_FALSE(rzac().CarryDatabase(u"Acc2011"_s, u"acc2010"_s, folder()));
    EXPECT_EQ(rzac().strMsg, u"结转失败！已经存在这样的数据实体名了");
    EXPECT_FALSE(QFile::exists(hostFile(u"Acc2011.bak"_s)));
}

TEST_F(CRZAcMaintenance, CarryScriptBatchesEndAtGoLinesAndAFailingOneIsShown)
{
    const QString mark = u"insert into t_Log (FDate, FUserID, FSubSys, FFunction) values (getdate(), 1, 'GL', '%1')"_s;
    // "  Go  ", with spaces and mixed case, still ends a batch. The insert after the last "go" has
    // no closing "go", and the expected result shows it is not run. The leading delete clears the
    // carried log rows.
    const QString script = u"delete from t_Log\n"_s + mark.arg(u"one"_s) + u"\n  Go  \n\n"_s + mark.arg(u"two"_s) + u"\ngo\n"_s
                           + mark.arg(u"after the last go"_s) + u"\n"_s;
    // With an optional, each emplace destroys the previous ScopedAppFolder, which restores the
    // environment variable, before the next one captures it.
    std::optional<ScopedAppFolder> app;
    app.emplace(QList<std::pair<QString, QByteArray>>{{u"SqlSrv/Carry.sql"_s, script.toUtf8()}});
    ASSERT_TRUE(rzac().CarryDatabase(u"Acc2011"_s, u"NewDb"_s, folder())) << rzac().strMsg.toStdString();
    QStringList functions;
    for (auto rows = Connect(u"NewDb"_s)->Execute(u"select FFunction from t_Log order by FLogID"_s); !rows->Eof();
         rows->MoveNext())
        functions.append(rows->Fields().Item(0).Value().toString());
    EXPECT_EQ(functions, (QStringList{u"one"_s, u"two"_s}));

    // Records message boxes while it lives, so the test can count them and read their text.
    testing_support::MsgBoxRecorder boxes;
    app.emplace(QList<std::pair<QString, QByteArray>>{{u"SqlSrv/Carry.sql"_s, "update t_NoSuchTable set x = 1\ngo\n"}});
    EXPECT_FALSE(rzac().CarryDatabase(u"Acc2012"_s, u"NewDb2"_s, folder()));
    // The message names the backup folder even though the failure came from the script.
    EXPECT_EQ(rzac().strMsg, u"无法进行结转请检查目录"_s + folder() + u"是否存在，以及系统空间是否充足");
    // Exactly one box, holding the server's error text, which names the missing table.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(u"t_NoSuchTable"_s)) << boxes.boxes()[0].text.toStdString();
    // The set is restored and registered; the failed script is not undone.
    EXPECT_TRUE(rzac().ExistDatabase(u"NewDb2"_s));
}

class CRZAcMaintenanceOracle : public RecordedServer
{};

TEST_F(CRZAcMaintenanceOracle, ACarryOnOracleIsRefusedWithAWarning)
{
    // The user lookup is answered with a one-column result.
    server.OnMatch(u"^Select \\* from All_Users"_s).Return(Rows({Text(u"USERNAME"_s)}));
    CRZAc rzac;
    rzac.setDBMSName(u"Oracle8"_s);
    ASSERT_TRUE(rzac.CheckRight(u"system"_s, u"pw"_s, u"ORASVC"_s, true));
    testing_support::MsgBoxRecorder boxes;
    // Presetting strMsg shows that the refusal leaves it untouched.
    rzac.strMsg = u"before"_s;
    EXPECT_FALSE(rzac.CarryDatabase(u"Acc2011"_s, u"acc2011"_s, u"O:\\carry"_s));
    EXPECT_EQ(rzac.strMsg, u"before");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"Oracle 暂未实现此功能。");
    // The only statement sent is the parameterised user lookup, so nothing else reached the
    // server.
    EXPECT_EQ(server.Statements(), QStringList{u"Select * from All_Users where UserName = ?"_s});
}

} // namespace dbadmin_test
