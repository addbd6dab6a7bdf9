// BaseTransact's checks before a carry-forward copies anything: the three forms of
// connection string the engine builds, the master login of the source and of the target
// server with the upkeep of the server's account registry table t_RZAccount_gl, the
// payroll pre-checks on the source set, and the source set's general-ledger probe.
#include "carry/BaseTransact.h"

#include "ado/ConnectionString.h"
#include "runtime/KeyDict.h"
#include "runtime/LibTools.h"
#include "shared/mdlLanguage.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace BaseTransact {

namespace {

// The registry table's columns, as searched in the table's column list, and what is added
// for one that is missing (the second form when an addition comes before it).
struct RegistryColumn
{
    QString searched;
    QString firstAddition;
    QString laterAddition;
};

const RegistryColumn RegistryColumns[] = {
    {u"cacc_name"_s, u"cacc_name  varchar(20)"_s, u"cacc_name  varchar(20)"_s},
    {u"cid"_s, u"cid int"_s, u"cid int"_s},
    {u"cdbname"_s, u"cdbname varchar(20)"_s, u"cdbname varchar(20)"_s},
    {u"dbuilddate"_s, u"dbuilddate datetime"_s, u"DBuildDate datetime"_s},
    {u"dduplicatedate"_s, u"dduplicatedate datetime"_s, u"DDuplicateDate datetime"_s},
    {u"cdbversion"_s, u"cdbversion varchar(20)"_s, u"cDBVersion varchar(20)"_s},
};

// The registry table's column names joined by ",", lower-cased.
QString ColumnList(const ado::Recordset& rows)
{
    const ado::Fields fields = rows.Fields();
    QString list = vb::Trim(fields.Item(0).Name());
    for (int i = 1; i < fields.Count(); ++i)
        list += u',' + vb::Trim(fields.Item(i).Name()).toLower();
    return list.toLower();
}

// The definitions of the columns the list lacks, joined by ",".
QString MissingColumns(const QString& columnList)
{
    QString additions;
    for (const RegistryColumn& column : RegistryColumns) {
        if (columnList.contains(column.searched))
            continue;
        additions += additions.isEmpty() ? column.firstAddition : u',' + column.laterAddition;
    }
    return additions;
}

// Brings the registry table of the open master connection up to date: creates it when it
// cannot be read, adds the columns it lacks otherwise. Raises only for a failed addition.
void UpdateRegistryTable()
{
    try {
        g_rsMaster = std::make_shared<ado::Recordset>();
        g_rsMaster->setCursorLocation(ado::adUseClient);
        g_rsMaster->Open(u"select * from t_RZaccount_gl"_s, g_cnnMaster);
    } catch (const vb::Error&) {
        // A server without the table gets it; if that fails too the login still stands.
        try {
            g_cnnMaster->Execute(u"create table t_rzaccount_gl(cid smallint,cacc_name varchar(20),cdbname varchar(20),"
                                 u"DBuildDate datetime,DDuplicateDate DateTime,cDBVersion varchar(20))"_s);
        } catch (const vb::Error&) {
        }
        g_rsMaster.reset();
        return;
    }
    const QString additions = MissingColumns(ColumnList(*g_rsMaster));
    if (!additions.isEmpty())
        g_cnnMaster->Execute(u"alter table t_RZAccount_gl add " + additions);
    g_rsMaster->Close();
    g_rsMaster.reset();
}

// A new connection of the check's own; a failure raises to the caller.
ado::ConnectionPtr Connect(const QString& connectString)
{
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(connectString);
    return connection;
}

// The first row's FValue of the query as a number: Null counts as 0, and so does no row.
qint32 IntegerValue(const ado::ConnectionPtr& connection, const QString& query)
{
    const ado::RecordsetPtr rows = connection->Execute(query);
    if (rows->State() != ado::adStateOpen || rows->Eof())
        return 0;
    return vb::CLng(LibTools().IfNull(rows->Fields().Item(u"FValue"_s).Value(), 0));
}

std::shared_ptr<KeyDict> PayrollCheck(bool isOk, const QString& reason)
{
    auto record = std::make_shared<KeyDict>();
    record->SetItem(u"IsOk"_s, isOk);
    record->SetItem(u"ErrInfo"_s, isOk ? QString() : mdlLanguage::GetLangText(reason));
    return record;
}

qint32 RowCount(const ado::RecordsetPtr& rows)
{
    return rows->State() == ado::adStateOpen ? rows->RecordCount() : 0;
}

} // namespace

QString FailureText(const QString& message, const QString& description)
{
    return mdlLanguage::GetLangText(message) + u"\r\n" + mdlLanguage::GetLangText(u"错误描述:"_s) + description;
}

QString BuildConnectString(const QString& dbName, int conType)
{
    return BuildConnectString(dbName, conType, g_strUser, g_strPassword, g_strServer);
}

QString BuildConnectString(const QString& dbName, int conType, const QString& user, const QString& password,
                           const QString& server)
{
    if (dbName.isEmpty())
        return QString();
    // A value holding ";" or a quote is quoted, so that it reaches the server unchanged.
    switch (conType) {
    case ConTypeSqlLogin:
        return ado::SqlOleDbConnectString(QString(), {{u"Persist Security Info"_s, u"False"_s},
                                                      {u"User ID"_s, user},
                                                      {u"Password"_s, password},
                                                      {u"Server"_s, server},
                                                      {u"database"_s, dbName}});
    case ConTypeDataSource:
        return ado::SqlOleDbConnectString(ado::SqlOleDbLoginPart(false, user, password),
                                          {{u"Data Source"_s, server}, {u"Initial Catalog"_s, dbName}});
    case ConTypeIntegrated:
        return ado::SqlOleDbConnectString(ado::SqlOleDbLoginPart(true, {}, {}), {{u"Server"_s, server}, {u"database"_s, dbName}});
    default: return QString();
    }
}

bool ConnectMaster(const QString& user, const QString& password, const QString& server, QString& failureText)
{
    g_strUser = user;
    g_strPassword = password;
    g_strServer = server;
    const QString masterConnectString = BuildConnectString(u"master"_s, ConTypeSqlLogin);
    try {
        g_cnnMaster = std::make_shared<ado::Connection>();
        g_cnnMaster->Open(masterConnectString);
    } catch (const vb::Error& e) {
        failureText = FailureText(u"登录的用户名/口令/数据库服务器名有误，请重新输入!"_s, e.description());
        return false;
    }
    try {
        UpdateRegistryTable();
    } catch (const vb::Error& e) {
        g_rsMaster.reset();
        failureText = FailureText(u"修改账套参数表有误！"_s, e.description());
        return false;
    }
    g_strMasterConnectString = masterConnectString;
    return true;
}

bool CheckSourceServer(KeyDict& DctTransact, QString& failureText)
{
    return ConnectMaster(vb::CStr(DctTransact.Item(u"User"_s)), vb::CStr(DctTransact.Item(u"SourcePassword"_s)),
                         vb::CStr(DctTransact.Item(u"Sourcedbserver"_s)), failureText);
}

bool CheckTargetServer(KeyDict& DctTransact, QString& failureText)
{
    return ConnectMaster(vb::CStr(DctTransact.Item(u"ObjUid"_s)), vb::CStr(DctTransact.Item(u"ObjPassword"_s)),
                         vb::CStr(DctTransact.Item(u"Objdbserver"_s)), failureText);
}

std::shared_ptr<KeyDict> CheckPayrollPeriodClose(const QString& connectString)
{
    const ado::ConnectionPtr connection = Connect(connectString);
    const qint32 closesByCategory = IntegerValue(connection, u"Select FCategory,FKey,FValue From t_SystemProfile "
                                                             u" Where FCategory='PA' And FKey='PaIsClsPeriodClose' "_s);
    if (closesByCategory == 1) {
        const auto groups = connection->Execute(u"Select Fyear,Fperiod,FputNo From T_PA_pama "
                                                u" Group by Fyear,Fperiod,FputNo"_s);
        if (RowCount(groups) > 1)
            return PayrollCheck(false, u"工资系统启用了工资分类别结账，且工资类别的结账期间发放次数不一致，不能进行账套结转，"
                                       u"请将所有工资类别结账到同一期间和发放次数，再进行账套结转。"_s);
    }
    return PayrollCheck(true, QString());
}

std::shared_ptr<KeyDict> CheckPayrollFundInit(const QString& connectString)
{
    const ado::ConnectionPtr connection = Connect(connectString);
    if (RowCount(connection->Execute(u"SELECT FItemID FROM t_PAFund_Balance"_s)) == 0)
        return PayrollCheck(true, QString());
    const qint32 fundInit = IntegerValue(connection, u"Select FCategory,FKey,FValue From t_SystemProfile "
                                                     u" Where FCategory='PA' And FKey='FundInit' "_s);
    return PayrollCheck(fundInit != 0, u"工资系统已有基金初始数据，但还没有结束基金初始化，不能进行账套结转，"
                                       u"请先结束基金初始化，再进行账套结转。"_s);
}

std::shared_ptr<KeyDict> CheckPayrollPeriod(const QString& connectString, qint32 newYear, qint32 newPeriod)
{
    const ado::ConnectionPtr connection = Connect(connectString);
    const qint64 payrollYear =
        IntegerValue(connection, u"SELECT FValue FROM t_SystemProfile WHERE FCategory='PA' and FKey='CurrentYear'"_s);
    const qint64 payrollPeriod =
        IntegerValue(connection, u"SELECT FValue FROM t_SystemProfile WHERE FCategory='PA' and FKey='CurrentPeriod'"_s);
    const bool isLater = qint64(newYear) * 1000 + newPeriod > payrollYear * 1000 + payrollPeriod;
    return PayrollCheck(isLater, u"工资系统结转账套的新年期必须大于源账套的当前年期。"_s);
}

vb::Variant IsSourceGLUsed()
{
    const ado::ConnectionPtr connection = Connect(g_strSourceConnectString);
    const auto rows = connection->Execute(u"select Fused from t_subsys where Fsubsysid = 1 and Fnumber='GL'"_s);
    if (rows->State() != ado::adStateOpen || rows->Eof())
        return vb::Empty();
    return LibTools().IfNull(rows->Fields().Item(u"Fused"_s).Value(), 0);
}

} // namespace BaseTransact
