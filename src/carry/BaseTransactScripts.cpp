// BaseTransact's last steps of a carry-forward: the SQL scripts that ship with the product
// adapt the new account set (SettleProfile_t.sql before bill settlement, then the scripts
// Ambervale_t.lst lists for the set's service pack), the wizard's result list learns which
// subsystems were carried, the log is emptied when asked, the fixed-asset module's detail
// functions are refreshed, and the new set is registered with the account-set manager.
#include "carry/BaseTransact.h"

#include "dbadmin/CRZAc.h"
#include "runtime/IniReader.h"
#include "runtime/ItemList.h"
#include "runtime/KeyDict.h"
#include "shared/Publics.h"
#include "shared/mdSysPath.h"
#include "shared/mdlLanguage.h"
#include "suite/AcctMgr.h"
#include "suite/DatasUpdate.h"
#include "vb/vb.h"
#include "winfs/FileSystemObject.h"

using namespace Qt::StringLiterals;

namespace BaseTransact {

namespace {

const QString ListFileName = u"Ambervale_t.lst"_s;
const QString ProfileScriptName = u"SettleProfile_t.sql"_s;
const QString CrLf = u"\r\n"_s;

void ShowProgress(const QString& text, int value)
{
    Q_EMIT Reporter().RefreshpbarTag(text, value);
}

void ShowRunningScript(const QString& name)
{
    ShowProgress(mdlLanguage::GetLangText(u"正在执行结转账套的SQL文件"_s) + u":" + name + u"......", 80);
}

// A connection on the new database with a text command on it, without time limits.
struct ScriptSession
{
    // If OpenConnection throws, the constructor never finishes and the destructor does not run, so
    // no connection is left to close.
    explicit ScriptSession(const QString& newDBName)
        : connection(OpenConnection(BuildConnectString(vb::Trim(newDBName), ConTypeSqlLogin)))
    {
        command.setActiveConnection(connection);
        command.setCommandType(ado::adCmdText);
        command.setCommandTimeout(0);
    }
    ~ScriptSession()
    {
        // Close errors are swallowed here so that a destructor running during unwinding never
        // throws and never replaces the script error being propagated.
        try {
            if (connection->State() == ado::adStateOpen)
                connection->Close();
        } catch (const vb::Error&) {
        }
    }

    // Whether the set has rows for the query (its Base profile).
    bool HasRows(const QString& query) { return !connection->Execute(query)->Eof(); }

    // Runs the script batch by batch: a line holding only "go" (any case) ends a batch,
    // blank lines are dropped, and lines after the last "go" are not run.
    void RunBatchScript(const QString& path)
    {
        auto stream = winfs::FileSystemObject().OpenTextFile(path, winfs::ForReading, false, winfs::TristateUseDefault);
        QStringList batch;
        while (!stream->AtEndOfStream()) {
            const QString line = stream->ReadLine();
            if (vb::Trim(line).isEmpty())
                continue;
            // Trimming and upper-casing let "  go " and "Go" end a batch. A line such as "GO 5"
            // does not end one; it is kept as SQL text.
            if (vb::UCase(vb::Trim(line)) != u"GO") {
                batch.append(line);
                continue;
            }
            // A "go" at the start of the file, or two in a row, runs nothing.
            if (!batch.isEmpty()) {
                command.setCommandText(batch.join(CrLf));
                command.Execute();
                // The connection's errors are checked after every batch, before the next batch is
                // gathered.
                GetRZAc()->HasADOError(*connection, true);
            }
            batch.clear();
        }
        stream->Close();
    }

    ado::ConnectionPtr connection;
    ado::Command command;
};

// The failure of a script step: the error with its number, and the script being run (as
// listed, when it was not found yet).
QString ScriptFailureText(const vb::Error& error, const QString& script)
{
    return FailureText(u"结转数据失败！"_s, QString::number(error.number()) + u" " + error.description()) + CrLf
           + mdlLanguage::GetLangText(u"执行文件："_s) + script;
}

QString MissingScriptText(const QString& name)
{
    return mdlLanguage::FormatLangText(u"账套结转所需的SQL文件'%1'不存在。"_s, name);
}

// The list section of a service pack such as "3.0.01.12": "3.0." + its characters 5 and
// 6 + ".12".
QString ListSection(const QString& servicePack)
{
    return u"3.0." + vb::Mid(vb::Trim(servicePack), 5, 2) + u".12";
}

// The result line of each subsystem's scripts, by the tag its scripts' names hold; the
// first tag found in the path wins.
struct SubsystemTag
{
    // The tag is matched as a substring of the whole path, directory included.
    const char16_t* tag;
    // When true, the tag is compared against the upper-cased path, so a lower-case name still
    // matches. Otherwise case must match exactly.
    bool anyCase;
    // This is a language-text key, translated through GetLangText when it is reported.
    const char16_t* line;
};

// Order matters because the first matching entry wins and only its line is reported.
const SubsystemTag SubsystemTags[] = {
    {u"_ARP_", false, u"应收应付结转新账套成功......"},        {u"_CB_", false, u"成本管理结转新账套成功......"},
    {u"_CN_", false, u"现金管理结转新账套成功......"},         {u"_GL_", false, u"总账系统结转新账套成功......"},
    {u"_OPCOST_", true, u"作业成本结转新账套成功......"},      {u"_STDCOST_", true, u"标准成本结转新账套成功......"},
    {u"_BM_", true, u"预算管理结转新账套成功......"},          {u"_PA_", false, u"工资管理结转新账套成功......"},
    {u"_SCM_", false, u"供应链管理结转新账套成功......"},      {u"_HRATS_", false, u"HR考勤管理结转新账套成功......"},
    {u"_HRFLOW_", false, u"HR工作流日志结转新账套成功......"}, {u"_HRLOG_", false, u"HR系统日志结转新账套成功......"},
    {u"_HRMSG_", false, u"HR消息及任务结转新账套成功......"},  {u"_LP_", false, u"精益管理结转新账套成功......"},
};

// A fixed-asset detail function's record for the data-flow component.
std::shared_ptr<KeyDict> DetailFunction(qint32 id, bool enabled)
{
    auto record = std::make_shared<KeyDict>();
    record->SetItem(u"FDetailFuncID"_s, id);
    record->SetItem(u"FEnable"_s, enabled);
    return record;
}

std::shared_ptr<KeyDict> DeinitializeFunction()
{
    // This record is added only for the second refresh.
    auto record = DetailFunction(6001301, true);
    const QString name = mdlLanguage::GetLangText(u"初始化"_s);
    record->SetItem(u"FFuncName"_s, name);
    record->SetItem(u"FFuncName_CHT"_s, name);
    record->SetItem(u"FFuncName_EN"_s, u"De-initialize"_s);
    record->SetItem(u"FClassName"_s, u"ZUROZUZ.Application"_s);
    record->SetItem(u"FClassParam"_s, u""_s);
    record->SetItem(u"FVisible"_s, true);
    record->SetItem(u"FFuncType"_s, -1);
    record->SetItem(u"FHelpCode"_s, u"GDZCFCSH"_s);
    return record;
}

} // namespace

// The trailing backslash lets file names be appended directly.
QString GetSqlDirectory()
{
    return mdSysPath::GetRZComPath() + u"\\SqlSrv\\";
}

QString GetListFilePath()
{
    return GetSqlDirectory() + ListFileName;
}

// fileName is replaced by the full path only when the file exists. Otherwise it keeps the listed
// name, so callers can still report that name.
bool LocateSqlFile(QString& fileName)
{
    const QString path = GetSqlDirectory() + fileName;
    if (!FileExists(path))
        return false;
    fileName = path;
    return true;
}

// Runs the scripts the list names for the new set's service pack, in key order File1, File2 and so
// on, on one session. On failure it returns false with failureText set; on success failureText is
// left as it was.
bool ExecuteListSqlFiles(const QString& newDBName, QString& failureText)
{
    QString script;
    try {
        const QString listPath = GetListFilePath();
        // A missing list file fails before any connection to the new database is opened.
        if (!FileExists(listPath)) {
            failureText =
                mdlLanguage::GetLangText(u"账套结转的列表文件("_s) + listPath + mdlLanguage::GetLangText(u")不存在。"_s);
            return false;
        }
        IniReader list;
        list.Load(listPath);
        ScriptSession session(newDBName);
        const ado::RecordsetPtr version = session.connection->Execute(
            u"Select FValue As FAcctVersion From t_SystemProfile Where FCategory='Base' and FKey='ServicePack' "_s);
        // Without a Base ServicePack row no list section can be chosen, so nothing is run.
        if (version->Eof()) {
            failureText = mdlLanguage::GetLangText(u"源账套系统数据不完整。"_s);
            return false;
        }
        const QString section = ListSection(vb::CStr(version->Fields().Item(u"FAcctVersion"_s).Value()));
        version->Close();

        // The loop ends at the first key whose name is not a file in the SQL directory. A missing
        // key yields the empty default, and its progress line is still shown. Each file that is
        // found is run and then reported.
        for (int n = 1;; ++n) {
            script = list.GetValue(section, u"File" + QString::number(n), QString());
            ShowRunningScript(script);
            if (!LocateSqlFile(script))
                break;
            session.RunBatchScript(script);
            ReportSubsystemCarried(script);
        }
        // After the loop, script holds the name that stopped it. An empty name means the list ran
        // out, which is success. A name containing ".SQL", e.g. File3=x_GL_y.sql with no such
        // file, means a listed script is absent, which is a failure. Any other name ends the list
        // silently.
        if (vb::UCase(script).contains(u".SQL")) {
            failureText = MissingScriptText(script);
            return false;
        }
        return true;
    } catch (const vb::Error& e) {
        failureText = ScriptFailureText(e, script);
        return false;
    }
}

bool ExecuteProfileSqlFile(const QString& newDBName, QString& failureText)
{
    QString script = ProfileScriptName;
    try {
        // The profile script's existence is checked twice. This first check fails before any
        // connection is opened; the second, after the profile check, gives the missing-script text
        // instead.
        if (!FileExists(GetSqlDirectory() + ProfileScriptName)) {
            failureText = mdlLanguage::FormatLangText(u"账套结转的文件(%1)不存在。"_s, ProfileScriptName);
            return false;
        }
        ScriptSession session(newDBName);
        // The union returns a row if either the Base Type or the ServicePack row exists. Only a
        // set lacking both fails here.
        if (!session.HasRows(u"Select FValue As FAcctType, '' As FAcctVersion From t_SystemProfile Where "
                             u"FCategory='Base' and FKey='Type' union Select '' As FAcctType, FValue As FAcctVersion "
                             u"From t_SystemProfile Where FCategory='Base' and FKey='ServicePack' "_s)) {
            failureText = mdlLanguage::GetLangText(u"源账套系统数据不完整。"_s);
            return false;
        }
        ShowRunningScript(ProfileScriptName);
        if (!LocateSqlFile(script)) {
            failureText = MissingScriptText(ProfileScriptName);
            return false;
        }
        session.RunBatchScript(script);
        return true;
    } catch (const vb::Error& e) {
        failureText = ScriptFailureText(e, script);
        return false;
    }
}

void ReportSubsystemCarried(const QString& scriptPath)
{
    // The path is upper-cased once, for the entries with anyCase set.
    const QString upper = vb::UCase(scriptPath);
    for (const SubsystemTag& entry : SubsystemTags) {
        const QString tag = QString::fromUtf16(entry.tag);
        if ((entry.anyCase ? upper : scriptPath).contains(tag)) {
            Q_EMIT Reporter().AppendResultInfoMation(mdlLanguage::GetLangText(QString::fromUtf16(entry.line)));
            return;
        }
    }
}

bool DeleteUnusedData(const QString& newDBName, QString& failureText, bool deleteLog)
{
    try {
        ado::Command command;
        // A connection is opened even when deleteLog is false, so a connect failure still returns
        // false.
        command.setActiveConnection(OpenConnection(BuildConnectString(vb::Trim(newDBName), ConTypeSqlLogin)));
        command.setCommandTimeout(0);
        if (deleteLog) {
            // This removes every row of t_Log on the new set, with no filter.
            command.setCommandText(u"delete from t_Log"_s);
            command.Execute();
        }
        return true;
    } catch (const vb::Error& e) {
        // Unlike the script steps, only the error description is shown here, without its number.
        failureText = FailureText(u"删除数据失败！"_s, e.description());
        return false;
    }
}

bool RegisterNewAccount(KeyDict& DctTransact)
{
    try {
        // ObjDbName serves as the account's name. The database itself is g_strNewDBName, the one
        // the restore made.
        QString number = vb::CStr(DctTransact.Item(u"ObjNumber"_s));
        QString name = vb::CStr(DctTransact.Item(u"ObjDbName"_s));
        QString server = vb::CStr(DctTransact.Item(u"Objdbserver"_s));
        QString user = vb::CStr(DctTransact.Item(u"ObjUid"_s));
        QString password = vb::CStr(DctTransact.Item(u"ObjPassword"_s));
        // The DBMS type defaults to 1 when objDBType is absent.
        qint32 dbmsType = vb::CLng(DctTransact.GetValue(u"objDBType"_s, 1));
        QString dbName = g_strNewDBName;

        // Registration uses a data-source connection string, while the script steps use SQL-login
        // strings.
        QString connectString = BuildConnectString(vb::Trim(dbName), ConTypeDataSource);
        const std::shared_ptr<CRZAc> rzAc = GetRZAc();
        Publics::GetAcctMgr()->AddAccount(number, name, connectString, rzAc->GetDatabaseType(connectString), dbmsType, server,
                                          user, password, dbName, rzAc->GetDatabaseVersion(dbName));
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

void RefreshFADetailFunc(QString& propsText)
{
    const auto dataFlow = com::CreateObjectAs<suite::IDatasUpdate>(QString::fromUtf16(suite::DatasUpdate::ProgId));
    auto details = std::make_shared<ItemList>();
    // Modules 302 to 305 with items 1 to 7 give ids 30201–30207 up to 30501–30507, 28 records in
    // all. For example, module 303 item 1 gives id 30301.
    for (qint32 module = 302; module <= 305; ++module)
        for (qint32 item = 1; item <= 7; ++item) {
            const qint32 id = module * 100 + item;
            // Only 30201, 30205, 30206 and 30301 are enabled; the other 24 are sent disabled.
            details->Add(DetailFunction(id, id == 30201 || id == 30205 || id == 30206 || id == 30301));
        }
    dataFlow->RefreshDetailFunc(propsText, 0, details, false);

    // The second refresh receives the same 28 records plus the de-initialize record, 29 in all.
    // Both calls share propsText by reference.
    details->Add(DeinitializeFunction());
    dataFlow->RefreshDetailFunc(propsText, 60013, details, false);
}

} // namespace BaseTransact
