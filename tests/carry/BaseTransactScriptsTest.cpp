// The carry-forward's scripts, related data and registration: the shipped scripts carry a
// sample set into a new year whose books open on the old closing; a list of the test's own
// shows which files run, where the list ends and what a failing batch reports; subsystem
// lines, the log, the fixed-asset detail functions and the registration with the manager.
#include "BaseTransactCarryTest.h"

#include "runtime/ItemList.h"
#include "runtime/KeyDict.h"
#include "shared/Publics.h"
#include "suite/AcctMgr.h"
#include "suite/DatasUpdate.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace carry_test;

namespace {

QString Running(const QString& name)
{
    // The progress text shown before each script. With an empty name it is the last progress step,
    // shown after the list ends.
    return u"正在执行结转账套的SQL文件:" + name + u"......";
}

// A new set without the sample's data: its Base profile and a table the test scripts fill.
void MakeBareSet(bool withServicePack = true)
{
    // Made through a master connection, since NewDB does not exist yet.
    ConnectNew(u"master"_s)->Execute(u"create database " + NewDB);
    const ado::ConnectionPtr set = ConnectNew();
    set->Execute(u"create table t_SystemProfile (FCategory varchar(30) not null, FKey varchar(50) not null,"
                 u" FValue nvarchar(255) null, FDescription nvarchar(255) null)"_s);
    set->Execute(u"insert into t_SystemProfile (FCategory, FKey, FValue) values ('Base', 'Type', '0')"_s);
    if (withServicePack)
        set->Execute(u"insert into t_SystemProfile (FCategory, FKey, FValue) values ('Base', 'ServicePack', '3.0.02.12')"_s);
    set->Execute(u"create table t_Probe (FName varchar(40) not null)"_s);
}

// A script that records its name in t_Probe.
QByteArray Probe(const QString& name)
{
    // The closing go line makes the insert one batch. The name goes into the SQL unescaped, so it
    // must not hold a quote.
    return ("insert into t_Probe (FName) values ('" + name + "')\r\ngo\r\n").toUtf8();
}

} // namespace

class ListedScripts : public NewAccountSet
{
protected:
    // A product folder of the test's own holding the files (names relative to SqlSrv).
    void WriteProductFolder(const QList<std::pair<QString, QByteArray>>& files)
    {
        // Mirrors the product's RZSYSTEM/RZCOM layout under a temporary folder, with the scripts
        // in SqlSrv. UseProductFolder then points mdSysPath there, so GetSqlDirectory and
        // GetListFilePath resolve to this folder.
        const QString rzCom = m_product.filePath(u"Z9IZUZEDUR/RZSYSTEM/RZCOM"_s);
        QDir().mkpath(rzCom + u"/SqlSrv");
        for (const auto& [name, bytes] : files) {
            QFile file(rzCom + u"/SqlSrv/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        UseProductFolder(rzCom);
    }

    static QStringList Probes() { return Column(u"select FName from t_Probe"_s); }

private:
    QTemporaryDir m_product;
};

TEST_F(NewAccountSet, ShippedScriptsCarryASampleSetIntoTheNewYear)
{
    MakeSet(2009, 12);
    // Sums one column over the old year's last period, read before the carry replaces the data.
    const auto closing = [](const QString& table, const QString& column) {
        return ValueOf(u"select sum(" + column + u") from " + table + u" where FYear = 2009 and FPeriod = 12").toDouble();
    };
    // Summed as absolute values. The signed opening sum of the new books is expected to be zero,
    // while their absolute total must equal the old closing.
    const double closingBalance = closing(u"t_Balance"_s, u"abs(FEndBalance)"_s);
    const double closingQuantity = closing(u"t_QuantityBalance"_s, u"FEndQty"_s);

    // The steps read the new period from the module globals; transact carries the same year and
    // period for EditNewDataBaseIncludeFin.
    SetNewPeriod(2010, 1);
    KeyDict transact;
    transact.SetItem(u"NewYear"_s, 2010);
    transact.SetItem(u"NewPeriod"_s, 1);
    QString failure;
    // The steps run in this order and each returns false with failure text. The ASSERTs stop the
    // test at the first one that fails.
    ASSERT_TRUE(BaseTransact::CarryBalances(NewDB, failure)) << failure.toStdString();
    ASSERT_TRUE(BaseTransact::SetNewAccountInfo(NewDB, failure)) << failure.toStdString();
    ASSERT_TRUE(BaseTransact::EditNewDataBaseIncludeFin(NewDB, failure, transact)) << failure.toStdString();
    ASSERT_TRUE(BaseTransact::ExecuteProfileSqlFile(NewDB, failure)) << failure.toStdString();
    ASSERT_TRUE(BaseTransact::ExecuteListSqlFiles(NewDB, failure)) << failure.toStdString();

    // One line for each subsystem script, in list order; the log script gives none.
    EXPECT_EQ(page.lines, (QStringList{u"总账系统结转新账套成功......"_s, u"应收应付结转新账套成功......"_s,
                                       u"工资管理结转新账套成功......"_s, u"供应链管理结转新账套成功......"_s}));
    QStringList shown;
    // Every progress step carries the value 80: the profile script, each listed script, and
    // finally the closing step with an empty name.
    for (const auto& [text, value] : page.progress) {
        EXPECT_EQ(value, 80);
        shown.append(text);
    }
    EXPECT_EQ(shown, (QStringList{Running(u"SettleProfile_t.sql"_s), Running(u"Carry_GL_t.sql"_s), Running(u"Carry_ARP_t.sql"_s),
                                  Running(u"Carry_PA_t.sql"_s), Running(u"Carry_SCM_t.sql"_s), Running(u"Carry_Log_t.sql"_s),
                                  Running(QString())}));

    // The new year's books: the new period alone, opening in balance on the old closing.
    EXPECT_EQ(ValueOf(u"select count(*) from t_Balance where FYear <> 2010 or FPeriod <> 1"_s).toInt(), 0);
    EXPECT_EQ(ValueOf(u"select sum(FBeginBalance) from t_Balance"_s).toDouble(), 0.0);
    EXPECT_EQ(ValueOf(u"select sum(abs(FBeginBalance)) from t_Balance"_s).toDouble(), closingBalance);
    EXPECT_EQ(ValueOf(u"select sum(FBeginQty) from t_QuantityBalance"_s).toDouble(), closingQuantity);
    EXPECT_EQ(ValueOf(u"select count(*) from t_Voucher"_s).toInt(), 0);
    // The new set must hold twelve period rows for 2011, the year after the new one.
    EXPECT_EQ(ValueOf(u"select count(*) from t_Perioddate where FYear = 2011"_s).toInt(), 12);
    // Exactly one log entry for the carry.
    EXPECT_EQ(ValueOf(u"select count(*) from t_Log where FDescription = '结转新账套：2010年第1期'"_s).toInt(), 1);
}

TEST_F(ListedScripts, TheListRunsEachFileUpToTheFirstMissingOne)
{
    // The list file has a section named after the set's ServicePack and numbered File entries.
    // File3's value comes from each case, and File4 follows it.
    const QByteArray list = "[3.0.02.12]\r\nFile1=First_GL_t.sql\r\nFile2=Second.sql\r\nFile3=";
    const struct
    {
        const char* third;
        bool succeeds;
    } cases[] = {
        {"ReadMe.txt", true},   // not a script: the list ends there
        {"Missing.Sql", false}, // a script the product lacks
        {"", true},
    };
    // In every case First and Second run and Fourth never does. A File3 that is not a .sql file,
    // or an empty one, ends the list with success. A .sql that is missing fails with its name, and
    // Missing.Sql shows the extension is matched without regard to case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.third);
        MakeBareSet();
        WriteProductFolder({{u"Ambervale_t.lst"_s, list + c.third + "\r\nFile4=Fourth.sql\r\n"},
                            {u"First_GL_t.sql"_s, Probe(u"First"_s)},
                            {u"Second.sql"_s, Probe(u"Second"_s)},
                            {u"Fourth.sql"_s, Probe(u"Fourth"_s)}});
        page.Clear();
        QString failure;
        EXPECT_EQ(BaseTransact::ExecuteListSqlFiles(NewDB, failure), c.succeeds);
        EXPECT_EQ(failure, c.succeeds ? QString() : u"账套结转所需的SQL文件'Missing.Sql'不存在。"_s);
        EXPECT_EQ(Probes(), (QStringList{u"First"_s, u"Second"_s}));
        // Only First_GL_t.sql gives a line, from its GL tag; Second.sql has no tag.
        EXPECT_EQ(page.lines, QStringList{u"总账系统结转新账套成功......"_s});
        // Three steps: First, Second, then the closing step, whose text names the File3 entry that
        // stopped the list.
        ASSERT_EQ(page.progress.size(), 3);
        EXPECT_EQ(page.progress.last().first, Running(QString::fromUtf8(c.third)));
        // Dropped so the next case's MakeBareSet can create the database again.
        ConnectNew(u"master"_s)->Execute(u"drop database " + NewDB);
    }
}

TEST_F(ListedScripts, AnEmptySectionOrAScriptWithoutGoRunsNothing)
{
    MakeBareSet();
    WriteProductFolder({{u"Ambervale_t.lst"_s, "[3.0.01.12]\r\nFile1=Other.sql\r\n"}, {u"Other.sql"_s, Probe(u"Other"_s)}});
    QString failure;
    EXPECT_TRUE(BaseTransact::ExecuteListSqlFiles(NewDB, failure)) << failure.toStdString();
    ASSERT_EQ(page.progress.size(), 1);
    EXPECT_EQ(page.progress.first(), std::make_pair(Running(QString()), 80));

    // A script with no go line runs nothing and still returns true, since text counts as a batch
    // only once a go ends it.
    WriteProductFolder({{u"Ambervale_t.lst"_s, "[3.0.02.12]\r\nFile1=NoGo.sql\r\n"},
                        {u"NoGo.sql"_s, "insert into t_Probe (FName) values ('NoGo')\r\n"}});
    EXPECT_TRUE(BaseTransact::ExecuteListSqlFiles(NewDB, failure)) << failure.toStdString();
    EXPECT_TRUE(Probes().isEmpty());
}

TEST_F(ListedScripts, AFailingBatchNamesItsErrorAndScript)
{
    MakeBareSet();
    // Bad_PA_t.sql's second batch names a table that does not exist. It ends with a padded
    // upper-case GO, which still splits batches, and the third entry never runs.
    WriteProductFolder({{u"Ambervale_t.lst"_s, "[3.0.02.12]\r\nFile1=Good.sql\r\nFile2=Bad_PA_t.sql\r\nFile3=Good.sql\r\n"},
                        {u"Good.sql"_s, Probe(u"Good"_s)},
                        {u"Bad_PA_t.sql"_s, Probe(u"Bad"_s) + "\r\n\r\ninsert into t_Missing values (1)\r\n  GO  \r\n"}});
    QString failure;
    EXPECT_FALSE(BaseTransact::ExecuteListSqlFiles(NewDB, failure));

    const QString path = BaseTransact::GetSqlDirectory() + u"Bad_PA_t.sql";
    // The failure is three CRLF-separated parts: a fixed head, the error description, and the
    // failing script's full path.
    const QStringList parts = failure.split(u"\r\n"_s);
    ASSERT_EQ(parts.size(), 3) << failure.toStdString();
    EXPECT_EQ(parts[0], u"结转数据失败！"_s);
    // The description starts with the server's error number, which may be negative, then a message
    // that names t_Missing.
    EXPECT_TRUE(QRegularExpression(u"^错误描述:-?\\d+ .*t_Missing"_s).match(parts[1]).hasMatch()) << failure.toStdString();
    EXPECT_EQ(parts[2], u"执行文件：" + path);
    // What ran before the failure stays; the script's subsystem is not reported.
    EXPECT_EQ(Probes(), (QStringList{u"Good"_s, u"Bad"_s}));
    EXPECT_TRUE(page.lines.isEmpty());
}

TEST_F(ListedScripts, MissingListProfileScriptOrBaseRowsAreRefused)
{
    // Three refusals in order: no list file, no SettleProfile_t.sql, then, with both present, a
    // set lacking its ServicePack row. The last refusal comes before any script runs.
    MakeBareSet(false);
    WriteProductFolder({{u"Other.txt"_s, ""}});
    QString failure;
    EXPECT_FALSE(BaseTransact::ExecuteListSqlFiles(NewDB, failure));
    EXPECT_EQ(failure, u"账套结转的列表文件(" + BaseTransact::GetListFilePath() + u")不存在。");
    EXPECT_FALSE(BaseTransact::ExecuteProfileSqlFile(NewDB, failure));
    EXPECT_EQ(failure, u"账套结转的文件(SettleProfile_t.sql)不存在。"_s);

    WriteProductFolder({{u"Ambervale_t.lst"_s, "[3.0.02.12]\r\nFile1=Good.sql\r\n"}, {u"Good.sql"_s, Probe(u"Good"_s)}});
    EXPECT_FALSE(BaseTransact::ExecuteListSqlFiles(NewDB, failure));
    EXPECT_EQ(failure, u"源账套系统数据不完整。"_s);
    EXPECT_TRUE(Probes().isEmpty());
}

TEST_F(NewAccountSet, TheFirstSubsystemTagInAScriptPathNamesTheLine)
{
    const std::pair<QString, QString> cases[] = {
        {u"D:\\SqlSrv\\Carry_GL_x_PA_t.sql"_s, u"总账系统结转新账套成功......"_s},
        {u"D:\\SqlSrv\\Carry_ARP_t.sql"_s, u"应收应付结转新账套成功......"_s},
        {u"D:\\SqlSrv\\carry_gl_t.sql"_s, QString()},
        {u"D:\\SqlSrv\\carry_bm_t.sql"_s, u"预算管理结转新账套成功......"_s},
        {u"D:\\SqlSrv\\carry_Opcost_t.sql"_s, u"作业成本结转新账套成功......"_s},
        {u"D:\\SqlSrv\\Carry_HRMSG_t.sql"_s, u"HR消息及任务结转新账套成功......"_s},
        {u"D:\\SqlSrv\\Carry_Log_t.sql"_s, QString()},
    };
    // The cases show the tag match case by case. GL comes before PA in the first path. Lower-case
    // gl gives no line, while lower-case bm and mixed-case Opcost do. HRMSG gives its own line and
    // Log gives none.
    for (const auto& [path, line] : cases) {
        page.Clear();
        BaseTransact::ReportSubsystemCarried(path);
        EXPECT_EQ(page.lines, line.isEmpty() ? QStringList() : QStringList{line}) << path.toStdString();
    }
}

TEST_F(NewAccountSet, TheLogIsEmptiedOnlyWhenAsked)
{
    MakeSet(2009, 12);
    const int entries = ValueOf(u"select count(*) from t_Log"_s).toInt();
    ASSERT_GT(entries, 0);
    QString failure;
    // With the flag false, t_Log keeps its rows; with true it is emptied. With the table dropped,
    // the call fails with the delete failure head.
    EXPECT_TRUE(BaseTransact::DeleteUnusedData(NewDB, failure, false));
    EXPECT_EQ(ValueOf(u"select count(*) from t_Log"_s).toInt(), entries);
    EXPECT_TRUE(BaseTransact::DeleteUnusedData(NewDB, failure, true));
    EXPECT_EQ(ValueOf(u"select count(*) from t_Log"_s).toInt(), 0);

    ConnectNew()->Execute(u"drop table t_Log"_s);
    EXPECT_FALSE(BaseTransact::DeleteUnusedData(NewDB, failure, true));
    EXPECT_TRUE(failure.startsWith(u"删除数据失败！\r\n错误描述:"_s)) << failure.toStdString();
}

TEST_F(NewAccountSet, RegistrationReachesTheManager)
{
    MakeSet(2009, 12);
    // The manager is logged in with the server login first, and RegisterNewAccount then adds the
    // set through it.
    ASSERT_TRUE(GetRZAc()->CheckRight(Login, Password, Server)) << GetRZAc()->strMsg.toStdString();
    KeyDict transact;
    transact.SetItem(u"ObjNumber"_s, u"2010.01"_s);
    transact.SetItem(u"ObjDbName"_s, u"青岚2010"_s);
    transact.SetItem(u"Objdbserver"_s, Server);
    transact.SetItem(u"ObjUid"_s, Login);
    transact.SetItem(u"ObjPassword"_s, Password);
    ASSERT_TRUE(BaseTransact::RegisterNewAccount(transact));

    // Exactly one set is listed. FDBName is NewDB from the module global, while ObjDbName becomes
    // the set's name. The stored connect string uses the Data Source form.
    const ado::RecordsetPtr sets = Publics::GetAcctMgr()->GetAccountList();
    ASSERT_FALSE(sets->Eof());
    const auto field = [&](const char* name) { return sets->Fields().Item(QString::fromLatin1(name)).Value(); };
    EXPECT_EQ(field("FAcctNumber"), u"2010.01"_s);
    EXPECT_EQ(field("FAcctName"), u"青岚2010"_s);
    EXPECT_EQ(field("FDBName"), NewDB);
    EXPECT_EQ(field("FConnectString").toString(),
              u"Provider=SQLOLEDB.1;User ID=sa;Password=Secret-1;Data Source=(local);Initial Catalog=" + NewDB);
    EXPECT_EQ(field("FDBType").toInt(), 1);
    EXPECT_EQ(field("FVersion"), u"3.0.01.12"_s);
    EXPECT_EQ(field("FServer"), Server);
    sets->MoveNext();
    EXPECT_TRUE(sets->Eof());

    // The manager refuses a second set of the same number: no exception, a False result.
    EXPECT_FALSE(BaseTransact::RegisterNewAccount(transact));
}

TEST_F(NewAccountSet, FixedAssetDetailFunctionsAreStoredInTheSet)
{
    MakeBareSet();
    // The connect string is wrapped in braces, so its semicolons stay inside the one ConnectString
    // value.
    QString props = u"ConnectString={" + BaseTransact::BuildConnectString(NewDB, BaseTransact::ConTypeSqlLogin) + u"}";
    BaseTransact::RefreshFADetailFunc(props);

    // 29 rows: 28 in the range 30201 to 30507, plus 6001301. Five of them are enabled.
    EXPECT_EQ(ValueOf(u"select count(*) from t_DetailFunc"_s).toInt(), 29);
    EXPECT_EQ(ValueOf(u"select count(*) from t_DetailFunc where FDetailFuncID between 30201 and 30507"_s).toInt(), 28);
    EXPECT_EQ(Column(u"select FDetailFuncID from t_DetailFunc where FEnable = 1 order by FDetailFuncID"_s),
              (QStringList{u"30201"_s, u"30205"_s, u"30206"_s, u"30301"_s, u"6001301"_s}));
    // One concatenated string checks seven fields of row 6001301 at once. The convert calls keep +
    // as text joining for the int columns.
    EXPECT_EQ(Column(u"select FFuncName + '|' + FFuncName_CHT + '|' + FFuncName_EN + '|' + FClassName + '|' + FHelpCode"
                     u" + '|' + convert(varchar(10), FFuncType) + '|' + convert(varchar(10), FVisible)"
                     u" from t_DetailFunc where FDetailFuncID = 6001301"_s),
              QStringList{u"初始化|初始化|De-initialize|ZUROZUZ.Application|GDZCFCSH|-1|1"_s});
}

TEST_F(NewAccountSet, TheDataFlowComponentStoresNothingOfABadList)
{
    MakeBareSet();
    QString props = u"ConnectString={" + BaseTransact::BuildConnectString(NewDB, BaseTransact::ConTypeSqlLogin) + u"}";
    auto good = std::make_shared<KeyDict>();
    good->SetItem(u"FDetailFuncID"_s, 30201);
    auto bad = std::make_shared<KeyDict>();
    bad->SetItem(u"FDetailFuncID"_s, 30202);
    // The second item carries a field, FColour, that has no column.
    bad->SetItem(u"FColour"_s, u"red"_s);
    auto list = std::make_shared<ItemList>();
    list->Add(good);
    list->Add(bad);
    const auto dataFlow = com::CreateObjectAs<suite::IDatasUpdate>(u"VOPDataFlow.DatasUpdate"_s);
    // The bad item makes the whole call raise, and t_DetailFunc is not even created, so nothing of
    // the list is stored.
    EXPECT_THROW(dataFlow->RefreshDetailFunc(props, 0, list, false), vb::Error);
    EXPECT_EQ(ValueOf(u"select count(*) from sysobjects where name = 't_DetailFunc'"_s).toInt(), 0);

    QString noConnection = u"UserName=Administrator"_s;
    // A property string with no ConnectString also raises.
    EXPECT_THROW(dataFlow->RefreshDetailFunc(noConnection, 0, list, false), vb::Error);
}

TEST_F(NewAccountSet, TheDataFlowComponentCanReplaceOneFunctionsDetails)
{
    MakeBareSet();
    QString props = u"ConnectString={" + BaseTransact::BuildConnectString(NewDB, BaseTransact::ConTypeSqlLogin) + u"}";
    BaseTransact::RefreshFADetailFunc(props);

    auto kept = std::make_shared<KeyDict>();
    kept->SetItem(u"FDetailFuncID"_s, 30202);
    kept->SetItem(u"FEnable"_s, true);
    auto list = std::make_shared<ItemList>();
    list->Add(kept);
    // With FuncID 302 and the last flag true, function 302's rows are replaced by the list. Only
    // 30202 remains for 302, and the total drops from 29 to 23, so 302 had seven rows before: 29 -
    // 7 + 1 = 23.
    com::CreateObjectAs<suite::IDatasUpdate>(u"VOPDataFlow.DatasUpdate"_s)->RefreshDetailFunc(props, 302, list, true);

    EXPECT_EQ(Column(u"select FDetailFuncID from t_DetailFunc where FFuncID = 302"_s), QStringList{u"30202"_s});
    EXPECT_EQ(ValueOf(u"select count(*) from t_DetailFunc"_s).toInt(), 23);
    ASSERT_EQ(list->Count(), 1);
    // The component fills the passed item in place: FFuncID becomes 302, FEnable is kept and
    // FHelpCode gets empty text. Object(1) reads the list's first item.
    const auto stored = list->Object<KeyDict>(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Item(u"FFuncID"_s).toInt(), 302);
    EXPECT_EQ(stored->Item(u"FEnable"_s), QVariant(true));
    EXPECT_EQ(stored->Item(u"FHelpCode"_s), QVariant(u""_s));
}
