// BaseTransact's carry-forward procedure TransactAccount: the steps of the other
// BaseTransact files in their fixed order, each reported to the wizard's result page with
// its percentage, the fixed-asset and cash-management components asked to carry their own
// data when the installation has them, the old bills settled on the new database, and the
// new set registered. A failed step is told in one warning box and ends the run; which
// failures also drop the half-made new database is decided step by step below. The long
// steps of database work and the modules' carries, which show no window, run while the
// wizard's event loop turns, so that it keeps repainting and answering assistive tools, its
// progress line naming the step.
#include "carry/BaseTransact.h"

#include "carry/CBillSettle.h"
#include "dbadmin/CRZAc.h"
#include "runtime/KeyDict.h"
#include "shared/Publics.h"
#include "shared/PumpedWork.h"
#include "shared/WaitCursor.h"
#include "shared/mdlLanguage.h"
#include "suite/AssetRoll.h"
#include "suite/CashRoll.h"
#include "suite/LogServer.h"
#include "vb/vb.h"

#include <QDate>

using namespace Qt::StringLiterals;
using PumpedWork::RunWhilePumping;

namespace BaseTransact {

namespace {

constexpr qint32 FixedAssetsSubSys = 3;
constexpr qint32 CashSubSys = 4;

// What a failed step does to the database the restore made.
enum class NewDatabase { Stays, Dropped };

void Show(const QString& text, int value)
{
    Q_EMIT Reporter().RefreshpbarTag(mdlLanguage::GetLangText(text), value);
}

// Shows the text and appends it to the result list.
void ShowAndAppend(const QString& text, int value)
{
    Show(text, value);
    Q_EMIT Reporter().AppendResultInfoMation(mdlLanguage::GetLangText(text));
}

// Drops the database this run made, if any; a failing drop is not reported, and leaves the
// database marked unfinished so that a later start drops it. A restore that failed may have
// made none: then there is nothing to drop.
void DropNewDatabase()
{
    if (g_strNewDBName.isEmpty())
        return;
    bool dropped = false;
    try {
        dropped = !DatabaseExists(g_strNewDBName) || GetRZAc()->DeleteDatabase(g_strNewDBName);
    } catch (const vb::Error&) {
    }
    if (dropped)
        ClearUnfinishedMark(g_strNewDBName);
    else
        LeaveUnfinishedMark(g_strNewDBName);
}

// Ends the run after a failed step: the step's own failure text, else the given one.
bool Fail(const QString& text, NewDatabase newDatabase)
{
    if (g_strMsg.isEmpty())
        g_strMsg = mdlLanguage::GetLangText(text);
    Publics::ShowWarning(g_strMsg);
    if (newDatabase == NewDatabase::Dropped)
        DropNewDatabase();
    else
        ClearUnfinishedMark(g_strNewDBName);
    return false;
}

// Whether the installed subsystems list the subsystem.
bool IsInstalled(ado::Recordset& subsystems, qint32 subSysId)
{
    subsystems.setFilter(ado::adFilterNone);
    subsystems.setFilter(QString(u"FSubSysID="_s + QString::number(subSysId)));
    return !subsystems.Eof();
}

QString NewDatabaseConnectString()
{
    return BuildConnectString(vb::Trim(g_strNewDBName), ConTypeSqlLogin);
}

// The fixed-asset module carries its data; its own text never reaches the user.
bool CarryFixedAssets(KeyDict& DctTransact, const QString& languageCode)
{
    Show(u"固定资产结转新账套数据......"_s, 60);
    QString language = languageCode;
    auto assets = com::CreateObjectAs<suite::IChangeDB>(QString::fromUtf16(suite::ChangeDB::ProgId));
    if (!RunWhilePumping([&] { return assets->FATurnToNewDB(DctTransact, g_strNewDBName, g_strMsg, language); })) {
        g_strMsg.clear();
        return Fail(u"固定资产结转新账套数据失败。"_s, NewDatabase::Dropped);
    }
    QString props = u"ConnectString={"_s + NewDatabaseConnectString() + u"}"_s;
    RunWhilePumping([&] { RefreshFADetailFunc(props); });
    ShowAndAppend(u"固定资产结转新账套数据成功......"_s, 65);
    return true;
}

bool CarryCash(KeyDict& DctTransact)
{
    Show(u"现金管理结转新账套数据......"_s, 65);
    auto cash = com::CreateObjectAs<suite::IToNewDB>(QString::fromUtf16(suite::ClsToNewDB::ProgId));
    if (!RunWhilePumping([&] { return cash->CnTurnToNewDB(DctTransact, g_strNewDBName, g_strMsg); })) {
        g_strMsg.clear();
        return Fail(u"现金管理结转新账套数据失败。"_s, NewDatabase::Dropped);
    }
    Show(u"现金管理结转新账套数据成功......"_s, 75);
    return true;
}

// The fixed-asset and cash modules, where the installation has them, carry their own data.
bool CarryModules(KeyDict& DctTransact, const QString& sourceConnectString)
{
    QString props = BuildPropsString(sourceConnectString);
    const QString languageCode = CurrentLanguageCode();
    auto logServer = com::CreateObjectAs<suite::ILogServer>(QString::fromUtf16(suite::LogServer::ProgId));
    const ado::RecordsetPtr subsystems = logServer->GetObjectList(props);
    if (IsInstalled(*subsystems, FixedAssetsSubSys) && !CarryFixedAssets(DctTransact, languageCode))
        return false;
    if (IsInstalled(*subsystems, CashSubSys) && !CarryCash(DctTransact))
        return false;
    subsystems->Close();
    return true;
}

// The payroll pre-checks in order; the first refusal is shown and ends the run.
bool PayrollAllows(const QString& sourceConnectString)
{
    const std::function<std::shared_ptr<KeyDict>()> checks[] = {
        [&] { return CheckPayrollPeriodClose(sourceConnectString); },
        [&] { return CheckPayrollFundInit(sourceConnectString); },
        [&] { return CheckPayrollPeriod(sourceConnectString, g_lngNewYear, g_lngNewPeriod); },
    };
    for (const auto& check : checks) {
        const std::shared_ptr<KeyDict> result = check();
        if (!vb::CBool(result->Item(u"IsOk"_s))) {
            Publics::ShowWarning(vb::CStr(result->Item(u"ErrInfo"_s)));
            return false;
        }
    }
    return true;
}

bool RunCarryForward(KeyDict& DctTransact)
{
    // The source login, tried once.
    const QString sourceDB = vb::CStr(DctTransact.Item(u"SourceDB"_s));
    const QString user = vb::CStr(DctTransact.Item(u"User"_s));
    g_strServer = vb::CStr(DctTransact.Item(u"Sourcedbserver"_s));
    int conType = ConTypeIntegrated;
    if (!user.isEmpty()) {
        g_strUser = user;
        g_strPassword = vb::CStr(DctTransact.Item(u"SourcePassword"_s));
        conType = ConTypeSqlLogin;
    }
    const QString sourceConnectString = BuildConnectString(vb::Trim(sourceDB), conType);
    try {
        ado::Connection test;
        test.Open(sourceConnectString, QString(), QString());
        test.Close();
    } catch (const vb::Error& error) {
        Publics::ShowWarning(FailureText(u"登录的用户名/口令/数据库服务器名有误，请重新输入!"_s, error.description()));
        return false;
    }

    // The new year and period.
    g_lngNewYear = vb::CLng(DctTransact.GetValue(u"NewYear"_s, QDate::currentDate().year()));
    g_lngNewPeriod = vb::CLng(DctTransact.GetValue(u"NewPeriod"_s, 1));

    // The source and target checks.
    Show(u"正在检测源数据库账套信息......"_s, 5);
    if (!CheckSourceServer(DctTransact, g_strMsg))
        return Fail(u"源数据库无效，无法检测其账套信息。"_s, NewDatabase::Stays);
    if (!PayrollAllows(sourceConnectString))
        return false;
    ShowAndAppend(u"检测源数据库账套信息成功......"_s, 8);
    Publics::EndWaitCursor();
    Publics::BeginWaitCursor();
    Show(u"正在检测目标数据库账套信息......"_s, 10);
    if (!CheckTargetServer(DctTransact, g_strMsg))
        return Fail(u"目标数据库无效，无法检测其账套信息。"_s, NewDatabase::Stays);
    Show(u"检测目标数据库账套信息成功......"_s, 15);

    // Backup, and restore as the new database.
    Show(u"正在备份账套......"_s, 18);
    if (!RunWhilePumping([&] { return BackupAccount(DctTransact, g_strMsg); }))
        return Fail(u"备份账套失败。"_s, NewDatabase::Stays);
    ShowAndAppend(u"备份账套成功......"_s, 32);
    Show(u"正在恢复账套......"_s, 40);
    if (!RunWhilePumping([&] { return RestoreAccount(DctTransact, g_strMsg); }))
        return Fail(u"恢复账套失败。"_s, NewDatabase::Dropped);
    ShowAndAppend(u"恢复账套成功......"_s, 50);

    // Balances, then the modules that carry their own data.
    Show(u"正在结转新账套数据......"_s, 55);
    if (!RunWhilePumping([&] { return CarryBalances(g_strNewDBName, g_strMsg); }))
        return Fail(u"结转新账套数据失败。"_s, NewDatabase::Dropped);
    Show(u"结转新账套数据成功......"_s, 60);
    if (!CarryModules(DctTransact, sourceConnectString))
        return false;

    // What the new set does not use, its settings, periods and system data.
    Show(u"正在删除新账套不用的数据......"_s, 75);
    const bool carryLog = vb::CBool(DctTransact.Item(u"TranLog"_s));
    if (!RunWhilePumping([&] { return DeleteUnusedData(g_strNewDBName, g_strMsg, carryLog); }))
        return Fail(u"删除新账套不用的数据失败。"_s, NewDatabase::Stays);
    Show(u"删除新账套不用的数据成功......"_s, 78);
    Show(u"正在设置新账套信息......"_s, 80);
    if (!RunWhilePumping([&] { return SetNewAccountInfo(g_strNewDBName, g_strMsg); }))
        return Fail(u"设置新账套信息失败。"_s, NewDatabase::Dropped);
    Show(u"正在结转新账套数据......"_s, 85);
    if (!RunWhilePumping([&] { return EditNewDataBaseIncludeFin(g_strNewDBName, g_strMsg, DctTransact); }))
        return Fail(u"结转新账套数据失败。"_s, NewDatabase::Dropped);
    Show(u"结转新账套数据成功......"_s, 88);
    Show(u"正在结转新账套准备相关系统数据......"_s, 90);
    if (!RunWhilePumping([&] { return ExecuteProfileSqlFile(g_strNewDBName, g_strMsg); }))
        return Fail(u"结转新账套准备相关系统数据失败。"_s, NewDatabase::Dropped);
    Show(u"结转新账套准备相关数据成功......"_s, 95);

    // Old bills settled, then the listed carry-forward scripts.
    RunWhilePumping([] { CBillSettle().SettleBills(NewDatabaseConnectString()); });
    Show(u"正在结转新账套相关系统数据......"_s, 95);
    if (!RunWhilePumping([&] { return ExecuteListSqlFiles(g_strNewDBName, g_strMsg); }))
        return Fail(u"结转新账套相关系统数据失败。"_s, NewDatabase::Dropped);
    Show(u"结转新账套数据相关系统成功......"_s, 95);
    Show(u"账套结转成功......"_s, 98);
    Show(u"正在注册新结转账套......"_s, 98);

    // Registration; the carried set stays when it fails.
    const bool registered = RegisterNewAccount(DctTransact);
    ClearUnfinishedMark(g_strNewDBName);
    if (!registered) {
        Publics::ShowWarning(u"账套结转成功，但注册新结转账套不成功!"_s);
        return false;
    }
    Show(u"注册新结转账套成功......"_s, 100);
    return true;
}

} // namespace

QString CurrentLanguageCode()
{
    switch (mdlLanguage::QueryCurrentLanguage()) {
    case 2: return u"en"_s;
    case 3: return u"cht"_s;
    default: return u"chs"_s;
    }
}

QString BuildPropsString(const QString& connectString)
{
    return u"ConnectString={"_s + connectString + u"};UserName=Administrator;UserID=16394;LANGUAGE="_s + CurrentLanguageCode();
}

bool TransactAccount(KeyDict& DctTransact)
{
    g_strMsg.clear();
    g_strNewDBName.clear();
    DropUnfinishedDatabases();
    WaitCursor hourGlass;
    try {
        return RunCarryForward(DctTransact);
    } catch (const vb::Error& error) {
        Publics::ShowWarning(mdlLanguage::GetLangText(u"账套结转失败。错误号："_s) + QString::number(error.number())
                             + mdlLanguage::GetLangText(u" 错误："_s) + error.description()
                             + mdlLanguage::GetLangText(u"错误来源："_s) + error.source());
        DropNewDatabase();
        return false;
    }
}

} // namespace BaseTransact
