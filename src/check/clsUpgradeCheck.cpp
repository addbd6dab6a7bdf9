// clsUpgradeCheck's preparation: the check-data scripts that lay the catalogue in the
// account set (InitDB, ExecuteSqlFile, ExecSpecialSql) and the report rows of a version
// (InitTemplate). The run and the saving of the report are in clsUpgradeCheckRun.cpp.
#include "check/clsUpgradeCheck.h"

#include "ado/Command.h"
#include "runtime/IniReader.h"
#include "shared/Publics.h"
#include "shared/WaitCursor.h"
#include "shared/mdSysPath.h"
#include "shared/mdlLanguage.h"
#include "ui/MsgBox.h"
#include "vb/vb.h"
#include "winfs/FileSystemObject.h"

using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;
// The script list's section and the folder of the check-data scripts.
const QString ScriptSection = u"DBSettleList_t"_s;
QString CheckSqlDir()
{
    return mdSysPath::GetRZComPath() + u"\\sqlsrv\\"_s;
}

// The first row's FValue of a query on the profile; null when there is no row.
QString FirstValue(const ado::ConnectionPtr& conn, const QString& query)
{
    ado::RecordsetPtr rows = conn->Execute(query);
    if (rows->State() != ado::adStateOpen || rows->Eof())
        return QString();
    return vb::CStr(rows->Fields()[u"FValue"_s].Value());
}

} // namespace

ado::RecordsetPtr CheckRows(const KeyDict& item)
{
    return item.Item(u"Rs"_s).value<ado::RecordsetPtr>();
}

clsUpgradeCheck::clsUpgradeCheck(QObject* parent) : QObject(parent)
{}

// The engine's own failures are told in the standard box with the information icon.
void clsUpgradeCheck::ShowFailure(const QString& templateText, const vb::Error& error)
{
    Publics::ShowMsgBox(mdlLanguage::FormatLangText(templateText, error.description()), vb::mb::Information);
}

bool clsUpgradeCheck::InitDB(KeyDict& Dctpara, QString& sMsg)
{
    WaitCursor hourGlass;
    SetCheckMsg(mdlLanguage::GetLangText(u"正在初始化检查数据"_s));
    try {
        ado::ConnectionPtr conn = Publics::getConnection(vb::CStr(Dctpara.Item(u"sCnn"_s)));
        QString checkVer =
            FirstValue(conn, u"select FValue from t_systemprofile where FCateGory='Base' and FKey='ServicePack'"_s);
        if (checkVer.isNull())
            checkVer = vb::CStr(Dctpara.Item(u"Ver"_s));
        Dctpara.SetItem(u"CheckVer"_s, checkVer);

        const QString preparedFor =
            FirstValue(conn, u"select FValue from t_systemprofile where FCateGory='Base' and FKey='SettleCheckInit'"_s);
        const bool prepared = !preparedFor.isNull() && preparedFor == checkVer;
        if (!prepared || vb::CBool(Dctpara.GetValue(u"bInit"_s, true))) {
            IniReader list;
            if (!list.Load(CheckSqlDir() + u"DBCheckLst.Lst"_s))
                throw vb::Error(vb::err::FileNotFound, u"InitDB"_s, vb::ErrorText(vb::err::FileNotFound) + u": DBCheckLst.Lst"_s);
            QString name = list.GetValue(ScriptSection, u"File1"_s);
            for (int i = 1; !name.isEmpty(); ++i) {
                SetCheckMsg(mdlLanguage::FormatLangText(u"正在执行:%1"_s, name));
                SetProcBar(qMin(i, 10));
                ExecuteSqlFile(CheckSqlDir() + name, vb::CStr(Dctpara.Item(u"sCnn"_s)), sMsg);
                name = list.GetValue(ScriptSection, u"File"_s + QString::number(i + 1));
                vb::DoEvents();
            }
        }
        SetProcBar(10);
        conn->Execute(u"Update t_systemprofile set FValue='"_s + Publics::SqlText(checkVer)
                          + u"' where FCateGory='Base' and FKey='SettleCheckInit'"_s,
                      nullptr, ado::adExecuteNoRecords);
        conn->Close();
        return true;
    } catch (const vb::Error& error) {
        ShowFailure(u"初始化检查数据出错!原因:%1"_s, error);
        return false;
    }
}

// A line that, without its tabs and blanks and in any case, is "go" ends a batch; failed
// batches add their text to sErr and the file goes on. Anything else that fails is raised
// with this component named before the error's own source.
void clsUpgradeCheck::ExecuteSqlFile(const QString& sFile, const QString& sCnn, QString& sErr)
{
    try {
        auto stream = winfs::FileSystemObject().OpenTextFile(sFile, winfs::ForReading, false, winfs::TristateUseDefault);
        auto conn = std::make_shared<ado::Connection>();
        conn->Open(sCnn);
        QString batch;
        const auto runBatch = [&] {
            QString batchError;
            if (!batch.isEmpty() && !ExecSpecialSql(batch, conn, batchError))
                sErr += mdlLanguage::FormatLangText(u"执行%1出错,%2"_s, sFile, batchError) + CrLf + CrLf;
            batch.clear();
        };
        while (!stream->AtEndOfStream()) {
            const QString line = stream->ReadLine();
            vb::DoEvents();
            if (line.isEmpty())
                continue;
            if (vb::LCase(vb::Trim(QString(line).remove(u'\t'))) == u"go"_s)
                runBatch();
            else
                batch += batch.isEmpty() ? line : CrLf + line;
        }
        runBatch();
        stream->Close();
        conn->Close();
    } catch (const vb::Error& error) {
        throw vb::Error(error.number(), u"Q9DBUpdateCheck"_s + CrLf + error.source(), error.description());
    }
}

bool clsUpgradeCheck::ExecSpecialSql(const QString& strSql, const ado::ConnectionPtr& oCn, QString& sErr)
{
    sErr.clear();
    try {
        ado::Command command;
        command.setActiveConnection(oCn);
        command.setCommandType(ado::adCmdText);
        command.setCommandTimeout(0);
        command.setCommandText(vb::Trim(strSql));
        command.Execute(nullptr, ado::adExecuteNoRecords);
        return true;
    } catch (const vb::Error& error) {
        sErr = error.description();
        return false;
    }
}

bool clsUpgradeCheck::InitTemplate(KeyDict& Dctpara, QString& sMsg)
{
    WaitCursor hourGlass;
    SetCheckMsg(mdlLanguage::GetLangText(u"正在初始化检查项"_s));
    try {
        ado::ConnectionPtr conn = Publics::getConnection(vb::CStr(Dctpara.Item(u"sCnn"_s)));
        const QString checkVer = vb::CStr(Dctpara.Item(u"CheckVer"_s));
        // A version such as "3.0.01.12" has its number in characters 5 and 6; anything
        // else (an empty one included) is refused before report rows are made for it.
        vb::CLng(vb::Mid(checkVer, 5, 2));
        const QString version = Publics::SqlText(checkVer);
        conn->Execute(u"Insert into t_DBUpgradeReport_t(FVersion,FID,FSchemeID,FSuccess)"_s + CrLf + u"Select '"_s + version
                          + u"',FID,0,0"_s + CrLf + u"From t_DBUpgradeCheck_t where FVersion ='10.3ToNew'"_s + CrLf
                          + u"and FID not in (select FID from t_DBUpgradeReport_t where FVersion='"_s + version + u"')"_s + CrLf,
                      nullptr, ado::adExecuteNoRecords);
        conn->Close();
        return true;
    } catch (const vb::Error& error) {
        sMsg += error.description() + CrLf + CrLf;
        return false;
    }
}
