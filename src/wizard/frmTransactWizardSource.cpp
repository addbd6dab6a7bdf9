// The wizard's source page: the account set to carry is chosen in the chooser, its record
// read from the account-set manager and refused unless it stands at the current version;
// then the page fills what the later pages need: the source fields and the set's own login
// (in the controls' tags), its year and period, the target defaults, the summary, the
// periods of every subsystem for Finish, and the suite's shared properties.
#include "wizard/frmTransactWizard.h"

#include "ado/Connection.h"
#include "carry/BaseTransact.h"
#include "shared/GlobalState.h"
#include "shared/MMTS.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "suite/AcctMgr.h"
#include "suite/UptSql.h"
#include "ui_frmTransactWizard.h"
#include "vb/vb.h"
#include "wizard/WizardSupport.h"
#include "wizard/frmSelDB.h"

using namespace Qt::StringLiterals;
using mdlLanguage::GetLangText;

namespace {

// A Null or Empty value reads as an empty text, and anything else goes through CStr.
QString Text(const KeyDict& dict, const QString& key)
{
    const vb::Variant value = dict.Item(key);
    return vb::IsNull(value) || vb::IsEmpty(value) ? QString() : vb::CStr(value);
}

// A missing key reads as 0.
qint32 Number(const KeyDict& dict, const QString& key)
{
    return vb::CLng(dict.GetValue(key, 0));
}

// A profile value read as a number: its leading number, 0 for an empty or other text.
double Numeric(const vb::Variant& value)
{
    return vb::Val(vb::IsNull(value) || vb::IsEmpty(value) ? QString() : vb::CStr(value));
}

} // namespace

// The old check and verdict are cleared before anything else, so a check never counts for a newly
// chosen set. The chooser is a single shared window. It is unloaded when nothing was chosen or the
// set was taken, but stays loaded when TakeSourceSet refuses.
void frmTransactWizard::cmdSelDB_Click()
{
    m_bChecked = false;
    ClearVerdict();
    if (vb::Trim(ui->Txtuid_0->text()).isEmpty()) {
        ui->Txtuid_0->setFocus();
        Publics::ShowWarning(u"源数据库的账套管理用户名不能为空！"_s);
        return;
    }
    if (vb::Trim(ui->Cobdbserver_0->currentText()).isEmpty()) {
        ui->Cobdbserver_0->setFocus();
        Publics::ShowWarning(u"源数据库的中间层服务器不能为空！"_s);
        return;
    }
    try {
        // The global middle-tier server is filled only while it is blank, so the first server used
        // here keeps it.
        if (vb::Trim(Publics::g_strMidServer).isEmpty())
            Publics::g_strMidServer = ui->Cobdbserver_0->currentText();
        frmSelDB& chooser = frmSelDB::Instance();
        chooser.setUseMidServer(true);
        chooser.SysConnect = SourceServerConnectString();
        chooser.exec();
        ui->cmdCancel->setText(GetLangText(u"取消(&C)"_s));
        ui->cmdFinished->setEnabled(false);
        // An empty DataBaseName means the chooser closed with no choice.
        if (!chooser.DataBaseName.isEmpty() && !TakeSourceSet(chooser.AcctName, chooser.DataBaseName))
            return;
        frmSelDB::Unload();
    } catch (const vb::Error& error) {
        Publics::ShowWarning(u"frmTransactWizard::cmdSelDB_Click(), "_s + error.description());
    }
}

// The master database of the source's server, for the chooser's list of every database: with
// the chosen set's own login and server once a set was chosen, else with those typed.
QString frmTransactWizard::SourceServerConnectString() const
{
    const TransactRules::WizardFields f = ReadFields();
    // A non-empty user tag marks that a set was already taken, since TakeSourceSet writes the
    // tags.
    const bool chosen = !f.sourceUserTag.isEmpty();
    return BaseTransact::BuildConnectString(u"master"_s, BaseTransact::ConTypeSqlLogin,
                                            vb::Trim(chosen ? f.sourceUserTag : f.sourceUser),
                                            vb::Trim(chosen ? f.sourcePasswordTag : f.sourcePassword),
                                            vb::Trim(chosen ? f.sourceServerTag : f.sourceServer));
}

// Reads the chosen set and fills the pages from it; False when it is not at the current
// version (the chooser then stays loaded). Errors are raised.
bool frmTransactWizard::TakeSourceSet(const QString& acctName, const QString& dbName)
{
    // The manager fills the F entries of this dictionary, and ACCTName goes in first as its key.
    KeyDict DctAcctInfo;
    DctAcctInfo.SetItem(u"ACCTName"_s, acctName);
    KeyDict source;
    const bool ok = Publics::GetAcctInfo(ui->Cobdbserver_0->currentText(), dbName, DctAcctInfo);
    // A database the manager does not list (a row "所有" added) has no record to carry.
    if (!ok && Text(DctAcctInfo, u"FConnectString"_s).isEmpty()) {
        Publics::ShowWarning(u"所选数据库不是已登记的账套，不能结转。"_s);
        return false;
    }
    // The version check also runs when GetAcctInfo failed but left a connect string.
    if (!CheckIsCurrentVersion(Text(DctAcctInfo, u"FConnectString"_s))) {
        Publics::ShowWarning(u"所选择账套不是当前版本!"_s);
        return false;
    }
    // In this case only the global database name is set, from txtDB. The pages and m_strSrcConnect
    // keep what they held.
    if (!ok) {
        Publics::g_strSrcDBName = ui->txtDB->text();
        return true;
    }
    const auto manager = com::CreateObjectAs<suite::IAcctMgr>(QString::fromUtf16(suite::AcctMgr::ProgId));
    MMTS::SetSharedProps(manager->GetSuperPropString(DctAcctInfo.Item(u"FAcctID"_s)), QString());

    const QString dbms = Text(DctAcctInfo, u"FDBMSName"_s) + Text(DctAcctInfo, u"FDBVersion"_s);
    const qint32 dbType = vb::CLng(DctAcctInfo.Item(u"FDBType"_s));
    // Both DBMS boxes get one item: its text is the name followed by the version, and its data is
    // FDBType.
    for (QComboBox* combo : {ui->cobDBMS_0, ui->cobDBMS_1}) {
        combo->clear();
        combo->addItem(dbms, dbType);
        combo->setCurrentIndex(0);
    }
    Publics::g_strSrcVersion = Text(DctAcctInfo, u"FVersion"_s);
    Publics::g_strSrcAcctName = Text(DctAcctInfo, u"FAcctName"_s);
    Publics::g_strSrcDBName = Text(DctAcctInfo, u"FDBName"_s);
    // This connect string is what cmdCheck_Click guards on, what the settle-date write opens and
    // what the check engine receives.
    m_strSrcConnect = Text(DctAcctInfo, u"FConnectString"_s);
    source.SetItem(u"SourceDBMS"_s, Text(DctAcctInfo, u"FDBMSName"_s));
    source.SetItem(u"SourceDBType"_s, dbType);
    source.SetItem(u"User"_s, Text(DctAcctInfo, u"FSysUser"_s));
    source.SetItem(u"SourcePassword"_s, Text(DctAcctInfo, u"FSysPwd"_s));
    source.SetItem(u"Sourcedbserver"_s, Text(DctAcctInfo, u"FServer"_s));
    ui->txtDB->setText(Text(DctAcctInfo, u"FAcctName"_s));
    // The tags keep the set's own login, and SourceServerConnectString uses them the next time the
    // chooser opens.
    ui->Txtuid_0->setProperty("Tag", Text(DctAcctInfo, u"FSysUser"_s));
    ui->TxtPassword_0->setProperty("Tag", Text(DctAcctInfo, u"FSysPwd"_s));
    ui->Cobdbserver_0->setProperty("Tag", Text(DctAcctInfo, u"FServer"_s));
    ui->txtDB->setProperty("Tag", Text(DctAcctInfo, u"FDBName"_s));
    source.SetItem(u"SourceDB"_s, Text(DctAcctInfo, u"FDBName"_s));

    BaseTransact::GetSourcePeriodInfo(source);
    const qint32 year = Number(source, u"Year"_s);
    const qint32 period = Number(source, u"Period"_s);
    // When GetSourcePeriodInfo gives no PeriodConst, 12 is used.
    m_lPeriodConst = vb::CLng(source.GetValue(u"PeriodConst"_s, 12));
    ui->lblYearFlag->setText(GetLangText(u"源数据库当前会计年度期间："_s));
    ShowYearPeriod(year, period);

    // GetSubsystemPeriods reads FYear and FPeriod back from this dictionary to propose the target
    // period.
    DctAcctInfo.SetItem(u"FYear"_s, year);
    DctAcctInfo.SetItem(u"FPeriod"_s, period);
    for (const QString& key :
         {u"FICCurYear"_s, u"FICCurPeriod"_s, u"FARCurPeriod"_s, u"FARCurYear"_s, u"FAPCurPeriod"_s, u"FAPCurYear"_s})
        DctAcctInfo.SetItem(key, Number(source, key));
    ShowPreReport(DctAcctInfo);
    GetSubsystemPeriods(DctAcctInfo);
    return true;
}

// The set is current when the version it stores equals what GetSPVersion returns for that version.
bool frmTransactWizard::CheckIsCurrentVersion(const QString& connectString)
{
    try {
        const QString version = GetDatabaseVerrion(connectString);
        KeyDict parameters;
        parameters.SetItem(u"IsOracle"_s, false);
        parameters.SetItem(u"sSPVer"_s, version);
        const auto update = com::CreateObjectAs<suite::IUptSql>(QString::fromUtf16(suite::UptSql::ProgId));
        return update->GetSPVersion(parameters) == version;
    } catch (const vb::Error& error) {
        WizardSupport::RaiseFrom(error, u"CheckIsCurrentVersion"_s);
    }
}

QString frmTransactWizard::GetDatabaseVerrion(const QString& connectString)
{
    try {
        const auto connection = std::make_shared<ado::Connection>();
        connection->Open(connectString, QString(), QString());
        ado::RecordsetPtr rows =
            connection->Execute(u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='ServicePack'"_s);
        // ServicePack is preferred, and Version is read only when no ServicePack row exists.
        if (rows->Eof())
            rows = connection->Execute(u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='Version'"_s);
        const vb::Variant value = rows->Fields().Item(u"FValue"_s).Value();
        // A Null value gives an empty version.
        return vb::IsNull(value) ? QString() : vb::CStr(value);
    } catch (const vb::Error& error) {
        WizardSupport::RaiseFrom(error, u"GetDatabaseVerrion"_s);
    }
}

void frmTransactWizard::ShowPreReport(KeyDict& DctAcctInfo)
{
    const QString twoLines = u"\r\n\r\n"_s;
    ui->lblPreReport->clear();
    ui->lblPreReport->setText(u"\r\n"_s + GetLangText(u"源数据库:"_s) + Text(DctAcctInfo, u"FDBMSName"_s)
                              + Text(DctAcctInfo, u"FDBVersion"_s) + twoLines + GetLangText(u"账套名:"_s)
                              + Text(DctAcctInfo, u"FAcctName"_s) + twoLines + GetLangText(u"账套号:"_s)
                              + Text(DctAcctInfo, u"FAcctNumber"_s) + twoLines + GetLangText(u"账套实体名:"_s)
                              + Text(DctAcctInfo, u"FDBName"_s) + twoLines);
}

void frmTransactWizard::GetSubsystemPeriods(KeyDict& DctAcctInfo)
{
    ui->Txtuid_1->setText(Text(DctAcctInfo, u"FSysUser"_s));
    // The box shows ten spaces while the set's real password waits in its tag. The server is fixed
    // to the set's own.
    ui->TxtPassword_1->setText(QString(10, u' '));
    ui->TxtPassword_1->setProperty("Tag", Text(DctAcctInfo, u"FSysPwd"_s));
    ui->Cobdbserver_1->setEditText(Text(DctAcctInfo, u"FServer"_s));
    ui->Cobdbserver_1->setEnabled(false);

    using BaseTransact::GetSourceProfileValue;
    using BaseTransact::GetSourceRPProfileValue;
    // Three readers are used: general profile values as whole numbers, receivable and payable
    // values from the ARP category, and values read through their leading number.
    const auto profile = [](const char16_t* category, const char16_t* key) {
        return vb::CLng(GetSourceProfileValue(QString::fromUtf16(category), QString::fromUtf16(key)));
    };
    const auto receivables = [](const char16_t* key) {
        return vb::CLng(GetSourceRPProfileValue(u"ARP"_s, QString::fromUtf16(key)));
    };
    const auto numeric = [](const char16_t* category, const char16_t* key) {
        return Numeric(GetSourceProfileValue(QString::fromUtf16(category), QString::fromUtf16(key)));
    };
    TransactRules::SourcePeriods& p = m_periods;
    p.ICYear = profile(u"IC", u"CurrentYear");
    p.ICPeriod = profile(u"IC", u"CurrentPeriod");
    p.GLYear = profile(u"GL", u"CurrentYear");
    p.GLPeriod = profile(u"GL", u"CurrentPeriod");
    p.ARYear = receivables(u"FARCurYear");
    p.ARPeriod = receivables(u"FARCurPeriod");
    p.APYear = receivables(u"FAPCurYear");
    p.APPeriod = receivables(u"FAPCurPeriod");
    // The year rolls over at the ledger's PeriodCount, which is read separately from
    // m_lPeriodConst.
    const qint32 periodCount = profile(u"GL", u"PeriodCount");
    p.APInit = receivables(u"FFinishInitAP");
    p.ARInit = receivables(u"FFinishInitAR");
    p.ICClosed = profile(u"IC", u"ICClosed");
    // A non-zero Closed marks fixed assets as used, and a non-zero CN_INIT_DONE marks cash as
    // used.
    p.FAUsed = numeric(u"FA", u"Closed") != 0;
    p.FAYear = vb::CLng(numeric(u"FA", u"CurrentYear"));
    p.FAPeriod = vb::CLng(numeric(u"FA", u"CurrentPeriod"));
    p.CNUsed = numeric(u"CN", u"CN_INIT_DONE") != 0;
    p.CNYear = vb::CLng(numeric(u"CN", u"CN_CURRENT_YEAR"));
    p.CNPeriod = vb::CLng(numeric(u"CN", u"CN_CURRENT_PERIOD"));

    const qint32 year = Number(DctAcctInfo, u"FYear"_s);
    const qint32 period = Number(DctAcctInfo, u"FPeriod"_s);
    // The target period is the one after the current one. Year 7 at period 12 of 12 gives year 8,
    // period 1, while year 7 at period 5 gives year 7, period 6.
    const bool lastPeriod = period == periodCount;
    ui->TxtYear->setText(QString::number(lastPeriod ? year + 1 : year));
    ui->TxtPeriod->setText(QString::number(lastPeriod ? 1 : period + 1));
}
