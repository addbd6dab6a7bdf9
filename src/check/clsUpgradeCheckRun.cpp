// clsUpgradeCheck's run: every report item of the version is checked ("PROC" text on the
// account set or a "COM" check component), judged passed, failed or a warning, and put in
// the report with its repair schemes; SaveRpt writes the items' state back to the report
// rows.
#include "check/clsUpgradeCheck.h"

#include "com/Com.h"
#include "shared/Publics.h"
#include "shared/PumpedWork.h"
#include "shared/WaitCursor.h"
#include "shared/mdlLanguage.h"
#include "ui/MsgBox.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;

// The suffix of the language columns of the check tables in the current UI language.
QString LanguageSuffix()
{
    switch (mdlLanguage::QueryCurrentLanguage()) {
    case mdlLanguage::LanguageEn: return u"_en"_s;
    case mdlLanguage::LanguageCht: return u"_cht"_s;
    default: return QString();
    }
}

QString ItemQuery(const QString& S, const QString& version)
{
    return u"select tr.FEntryID,tc.FID,tc.FIndex,"_s + u"tc.FCaption"_s + S + u" as FCaption,"_s + u"tc.FDescription"_s + S
           + u" as FDescription,"_s + u"tc.FProcedureType,FProcedure,"_s + u"tc.FRptCaption"_s + S + u" as FRptCaption,"_s
           + u"tc.FTitle"_s + S + u" as FTitle,"_s + u"tr.FSchemeID,tr.FSuccess,tc.FMustFix,tc.FRelation "_s
           + u"from t_DBUpgradeReport_t tr"_s + CrLf + u"inner join t_DBUpgradeCheck_t tc on tr.FID=tc.FID"_s + CrLf
           + u"where tr.FVersion='"_s + version + u"' "_s + CrLf + u"order by FIndex"_s + CrLf;
}

QString SchemeQuery(const QString& S, const QString& version)
{
    return u"select ts.FEntryID as FSchemeID,ts.FID,"_s + u"ts.FName"_s + S + u" as FName,"_s + u"ts.FDescription"_s + S
           + u" as FDescription,"_s + u"ts.FProcedureType,ts.FProcedure,ts.FIsDefault,tr.FSuccess,ts.FCanPass"_s + CrLf
           + u"from t_DBUpgradeScheme_t ts"_s + CrLf + u"inner join t_DBUpgradeReport_t tr on ts.FID=tr.FID"_s + CrLf
           + u"where tr.FVersion='"_s + version + u"'"_s + CrLf;
}

// The module an item belongs to, by its FID in the catalogue.
QString ModuleName(const vb::Variant& fid)
{
    struct Range
    {
        int below;
        const char16_t* name;
    };
    static constexpr Range ranges[] = {{500, u"供应链"}, {1000, u"应收应付"}, {2000, u"制造"}, {3000, u"Velkor"},
                                       {4000, u"HR"},    {5000, u"财务"},     {6000, u"基础"}};
    if (vb::IsNumeric(fid) && vb::CDbl(fid) >= 1) {
        const double id = vb::CDbl(fid);
        for (const Range& range : ranges)
            if (id < range.below)
                return mdlLanguage::GetLangText(QString::fromUtf16(range.name));
    }
    return mdlLanguage::GetLangText(u"公用"_s);
}

vb::Variant RowValue(const ado::RecordsetPtr& rows, const QString& column)
{
    return rows->Fields()[column].Value();
}

// A text column of the catalogue, which may be Null: an absent text is an empty one.
QString RowText(const ado::RecordsetPtr& rows, const QString& column)
{
    const vb::Variant value = RowValue(rows, column);
    return vb::IsNull(value) ? QString() : vb::CStr(value);
}

void CopyColumns(const ado::RecordsetPtr& rows, KeyDict& into, std::initializer_list<QString> columns)
{
    for (const QString& column : columns)
        into.SetItem(column, RowValue(rows, column));
}

// The repair schemes of one catalogue item, in the order the scheme query gave them.
std::shared_ptr<ItemList> SchemesOf(const ado::RecordsetPtr& schemes, const vb::Variant& fid)
{
    auto list = std::make_shared<ItemList>();
    if (schemes->RecordCount() < 1)
        return list;
    for (schemes->MoveFirst(); !schemes->Eof(); schemes->MoveNext()) {
        if (vb::CStr(RowValue(schemes, u"FID"_s)) != vb::CStr(fid))
            continue;
        auto scheme = std::make_shared<KeyDict>();
        CopyColumns(schemes, *scheme,
                    {u"FSchemeID"_s, u"FID"_s, u"FName"_s, u"FDescription"_s, u"FProcedureType"_s, u"FProcedure"_s,
                     u"FIsDefault"_s, u"FCanPass"_s});
        list->Add(scheme);
    }
    return list;
}

// A check text that gives no row set at all is a fault of the catalogue and ends the run:
// asking a closed recordset raises.
bool HasNoRows(const ado::RecordsetPtr& rows)
{
    return rows->Eof() || rows->Bof() || rows->RecordCount() < 1;
}

} // namespace

bool clsUpgradeCheck::UpgradeCheck(KeyDict& Dctpara, QString& sMsg, bool bCheckSuccess, bool bResetSuccessFlag)
{
    const QString S = LanguageSuffix();
    WaitCursor hourGlass;
    try {
        ado::ConnectionPtr conn = Publics::getConnection(vb::CStr(Dctpara.Item(u"sCnn"_s)));
        const QString version = Publics::SqlText(vb::CStr(Dctpara.Item(u"CheckVer"_s)));
        if (bResetSuccessFlag)
            conn->Execute(u"Update t_DBUpgradeReport_t Set FSuccess=0 Where FVersion='"_s + version + u"'"_s, nullptr,
                          ado::adExecuteNoRecords);
        ado::RecordsetPtr items = conn->Execute(ItemQuery(S, version));
        ado::RecordsetPtr schemes = conn->Execute(SchemeQuery(S, version));
        m_report = std::make_shared<ItemList>();

        bool bNotPass = false;
        bool bHaveWarnning = false;
        const int n = items->Eof() ? 0 : items->RecordCount();
        for (int i = 1; i <= n; ++i, items->MoveNext()) {
            const QString caption = RowText(items, u"FCaption"_s);
            const QString procedure = RowText(items, u"FProcedure"_s);
            SetCheckMsg(mdlLanguage::FormatLangText(u"正在检查：%1"_s, caption));
            auto item = std::make_shared<KeyDict>();

            ado::RecordsetPtr rs;
            if (vb::CLng(RowValue(items, u"FSuccess"_s)) == 0 || bCheckSuccess) {
                QString sErrMsg;
                rs = RunCheckProcedure(conn, RowText(items, u"FProcedureType"_s), procedure, Dctpara, sErrMsg);
                if (!sErrMsg.isEmpty())
                    sMsg += mdlLanguage::FormatLangText(u"正在检查[%1]时执行%2出错，原因：%3"_s, caption, procedure, sErrMsg)
                            + CrLf + CrLf;
                int success = 1;
                if (!rs)
                    success = vb::Trim(procedure).isEmpty() ? 0 : 1;
                else if (!HasNoRows(rs)) {
                    success = 0;
                    if (vb::CLng(RowValue(items, u"FMustFix"_s)) == 1)
                        bNotPass = true;
                    else
                        bHaveWarnning = true;
                }
                item->SetItem(u"FSuccess"_s, success);
            } else {
                item->SetItem(u"FSuccess"_s, RowValue(items, u"FSuccess"_s));
                rs = std::make_shared<ado::Recordset>();
            }
            if (rs)
                rs->setActiveConnection(nullptr);
            item->SetItem(u"Rs"_s, QVariant::fromValue(rs));

            item->SetItem(u"FChkID"_s, RowValue(items, u"FID"_s));
            item->SetItem(u"FEntryID"_s, RowValue(items, u"FEntryID"_s));
            item->SetItem(u"FID"_s, i);
            CopyColumns(items, *item, {u"FIndex"_s, u"FCaption"_s, u"FDescription"_s, u"FProcedureType"_s, u"FProcedure"_s});
            const QString rptCaption = RowText(items, u"FRptCaption"_s);
            item->SetItem(u"FRptCaption"_s, rptCaption.isEmpty() ? caption : rptCaption);
            CopyColumns(items, *item, {u"FTitle"_s, u"FSchemeID"_s, u"FMustFix"_s, u"FRelation"_s});
            item->SetItem(u"FSysTem"_s, ModuleName(RowValue(items, u"FID"_s)));
            item->SetObject(u"FScheme"_s, SchemesOf(schemes, RowValue(items, u"FID"_s)));
            m_report->Add(item);

            SetProcBar(vb::CLng(double(i) * 90 / n));
        }

        Dctpara.SetItem(u"bNotPass"_s, bNotPass);
        Dctpara.SetItem(u"bHaveWarnning"_s, bHaveWarnning);
        SetCheckMsg(mdlLanguage::GetLangText(u"检查完成"_s));
        SetCheckResult(!bNotPass, bHaveWarnning);
        conn->Close();
        return true;
    } catch (const vb::Error& error) {
        ShowFailure(u"升级前检查出错!原因:%1"_s, error);
        return false;
    }
}

// A check that cannot run reports its error in sErrMsg and gives nothing; it never ends
// the run. A blank procedure has nothing to run and gives nothing without an error.
ado::RecordsetPtr clsUpgradeCheck::RunCheckProcedure(const ado::ConnectionPtr& conn, const QString& sProcType,
                                                     const QString& sProc, KeyDict& Dctpara, QString& sErrMsg)
{
    if (vb::Trim(sProc).isEmpty())
        return nullptr;
    try {
        const QString type = vb::UCase(vb::Trim(sProcType));
        // A check's SQL may run for seconds on a large set: the windows keep answering
        // meanwhile. Components run as they are, on this thread.
        if (type == u"PROC"_s)
            return PumpedWork::RunWhilePumping([&] { return conn->Execute(sProc); });
        if (type == u"COM"_s)
            return com::CreateObjectAs<ICheckComponent>(sProc)->Check(Dctpara);
    } catch (const vb::Error& error) {
        sErrMsg = error.description();
    }
    return nullptr;
}

// One statement per item, run as one command. The values are written as whole numbers,
// so that nothing but a number from the results window reaches the statement.
bool clsUpgradeCheck::SaveRpt(const KeyDict& Dctpara)
{
    try {
        QString text;
        if (m_report)
            for (const vb::Variant& value : *m_report) {
                const auto item = ObjectAs<KeyDict>(value);
                text += u"Update t_DBUpgradeReport_t Set FSuccess="_s + QString::number(vb::CLng(item->Item(u"FSuccess"_s)))
                        + u",FSchemeID="_s + QString::number(vb::CLng(item->Item(u"FSchemeID"_s))) + u" where FEntryID="_s
                        + QString::number(vb::CLng(item->Item(u"FEntryID"_s))) + CrLf;
            }
        if (!text.isEmpty()) {
            ado::ConnectionPtr conn = Publics::getConnection(vb::CStr(Dctpara.Item(u"sCnn"_s)));
            conn->Execute(text, nullptr, ado::adExecuteNoRecords);
            conn->Close();
        }
        return true;
    } catch (const vb::Error& error) {
        ShowFailure(u"保存升级检查报告失败！原因：%1"_s, error);
        return false;
    }
}
