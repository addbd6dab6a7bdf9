// The fixed-asset module's checks and carry (AssetRoll.clsChangeDB), and the carry frame it
// shares with the cash-management module: one connection, one transaction, a refusal or an
// error leaving the new database as it was.
#include "suite/AssetRoll.h"

#include "ado/Command.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"
#include "runtime/KeyDict.h"
#include "vb/vb.h"

namespace suite {

namespace {

const QString Source = QStringLiteral("AssetRoll.clsChangeDB");

// The cards in use that lack their row for the period code.
QString UndepreciatedCards(qint32 code)
{
    return QStringLiteral("select count(*) from t_FACard c where c.FDisposed = 0 and not exists (select 1 from"
                          " t_FABalance b where b.FAssetID = c.FAssetID and b.FYear * 100 + b.FPeriod = %1)")
        .arg(code);
}

qint32 Count(ModuleRoll& roll, const QString& statement)
{
    return vb::CLng(roll.Run(statement)->Fields().Item(0).Value());
}

std::optional<qint32> AssetCode(ModuleRoll& roll)
{
    return roll.ProfileCode(QStringLiteral("FA"), QStringLiteral("CurrentYear"), QStringLiteral("CurrentPeriod"));
}

// Why the module may not be carried from the set's current state; "" when it may.
QString AssetRefusal(ModuleRoll& roll)
{
    const std::optional<qint32> asset = AssetCode(roll);
    if (!asset)
        return QStringLiteral("固定资产系统参数不完整，不能结转。");
    const std::optional<qint32> ledger = roll.LedgerCode();
    if (!ledger)
        return QStringLiteral("总账没有未结账的期间，不能结转。");
    if (*asset != *ledger)
        return QStringLiteral("固定资产当前期间%1与总账当前期间%2不一致，不能结转。")
            .arg(ModuleRoll::Text(*asset), ModuleRoll::Text(*ledger));
    if (Count(roll, UndepreciatedCards(*asset)) != 0)
        return QStringLiteral("固定资产本期还未完成折旧计提工作，不能结转。");
    return QString();
}

// The cards in use open the new period at the old period's closing values.
void CarryAssets(ModuleRoll& roll)
{
    const qint32 old = *AssetCode(roll);
    roll.Run(QStringLiteral("insert into t_FABalance (FAssetID, FYear, FPeriod, FOrgValue, FDepr, FAccumDepr)"
                            " select b.FAssetID, %1, %2, b.FOrgValue, 0, b.FAccumDepr from t_FABalance b"
                            " inner join t_FACard c on c.FAssetID = b.FAssetID"
                            " where c.FDisposed = 0 and b.FYear * 100 + b.FPeriod = %3 and not exists (select 1 from"
                            " t_FABalance n where n.FAssetID = b.FAssetID and n.FYear = %1 and n.FPeriod = %2)")
                 .arg(roll.NewYear())
                 .arg(roll.NewPeriod())
                 .arg(old));
    roll.SetProfilePeriod(QStringLiteral("FA"), QStringLiteral("CurrentYear"), QStringLiteral("CurrentPeriod"));
}

} // namespace

ModuleRoll::ModuleRoll(const QString& connectString)
    : m_connection(std::make_shared<ado::Connection>())
{
    m_connection->Open(connectString);
    m_connection->setCommandTimeout(0);
}

QString ModuleRoll::NewDatabaseConnectString(const KeyDict& DctTransact, const QString& newDbName)
{
    const auto value = [](const QString& text) { return ado::QuoteConnectionValue(text); };
    const QString user = vb::CStr(DctTransact.Item(QStringLiteral("ObjUid")));
    const QString server = value(vb::CStr(DctTransact.Item(QStringLiteral("Objdbserver"))));
    const QString database = value(newDbName.trimmed());
    if (user.isEmpty())
        return u"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Server=" + server
            + u";database=" + database;
    return u"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=" + value(user) + u";Password="
        + value(vb::CStr(DctTransact.Item(QStringLiteral("ObjPassword")))) + u";Server=" + server + u";database="
        + database;
}

void ModuleRoll::ReadNewPeriod(const KeyDict& DctTransact)
{
    const vb::Variant year = DctTransact.Item(QStringLiteral("NewYear"));
    const vb::Variant period = DctTransact.Item(QStringLiteral("NewPeriod"));
    if (!vb::IsNumeric(year) || !vb::IsNumeric(period) || vb::CLng(year) < 1 || vb::CLng(period) < 1
        || vb::CLng(period) > 99)
        throw vb::Error(vb::err::InvalidCall, Source,
                        QStringLiteral("The new year \"%1\" and period \"%2\" are not a valid period.")
                            .arg(vb::CStr(year), vb::CStr(period)));
    m_newYear = vb::CLng(year);
    m_newPeriod = vb::CLng(period);
}

QString ModuleRoll::Text(qint32 code)
{
    return QStringLiteral("%1.%2").arg(code / 100).arg(code % 100);
}

std::optional<qint32> ModuleRoll::LedgerCode()
{
    const vb::Variant code =
        Run(QStringLiteral("select min(Fyear * 100 + Fperiod) from t_SubSys where Fnumber = 'GL' and Fcheckout = 0"))
            ->Fields()
            .Item(0)
            .Value();
    if (code.isNull() || !vb::IsNumeric(code))
        return std::nullopt;
    return vb::CLng(code);
}

std::optional<QString> ModuleRoll::Profile(const QString& category, const QString& key)
{
    ado::Command command;
    command.setActiveConnection(m_connection);
    command.setCommandText(QStringLiteral("select FValue from t_SystemProfile where FCategory = ? and FKey = ?"));
    command.Parameters().Append(ado::Parameter{QString(), ado::type::VarChar, 1, 30, category});
    command.Parameters().Append(ado::Parameter{QString(), ado::type::VarChar, 1, 50, key});
    const ado::RecordsetPtr rows = command.Execute();
    if (rows->Eof())
        return std::nullopt;
    return vb::CStr(rows->Fields().Item(0).Value());
}

std::optional<qint32> ModuleRoll::ProfileCode(const QString& category, const QString& yearKey, const QString& periodKey)
{
    const std::optional<QString> year = Profile(category, yearKey);
    const std::optional<QString> period = Profile(category, periodKey);
    if (!year || !period || !vb::IsNumeric(*year) || !vb::IsNumeric(*period))
        return std::nullopt;
    return Code(vb::CLng(*year), vb::CLng(*period));
}

void ModuleRoll::SetProfilePeriod(const QString& category, const QString& yearKey, const QString& periodKey)
{
    const QString update = QStringLiteral("update t_SystemProfile set FValue = '%1' where FCategory = '%2' and FKey = '%3'");
    Run(update.arg(m_newYear).arg(category, yearKey));
    Run(update.arg(m_newPeriod).arg(category, periodKey));
}

ado::RecordsetPtr ModuleRoll::Run(const QString& statement)
{
    return m_connection->Execute(statement);
}

bool RollModule(const KeyDict& DctTransact, const QString& newDbName, QString& failureText, const QString& errorPrefix,
                const std::function<QString(ModuleRoll&)>& check, const std::function<void(ModuleRoll&)>& carry)
{
    std::optional<ModuleRoll> roll;
    bool inTransaction = false;
    try {
        roll.emplace(ModuleRoll::NewDatabaseConnectString(DctTransact, newDbName));
        roll->ReadNewPeriod(DctTransact);
        roll->Connection().BeginTrans();
        inTransaction = true;
        const QString refusal = check(*roll);
        if (!refusal.isEmpty()) {
            roll->Connection().RollbackTrans();
            failureText = refusal;
            return false;
        }
        carry(*roll);
        roll->Connection().CommitTrans();
        return true;
    } catch (const vb::Error& error) {
        if (inTransaction)
            roll->Connection().RollbackTrans();
        failureText = errorPrefix + error.description();
        return false;
    }
}

bool ChangeDB::CheckIsDeprMain(QString& connectString)
{
    ModuleRoll roll(connectString);
    const std::optional<qint32> asset = AssetCode(roll);
    return !asset || Count(roll, UndepreciatedCards(*asset)) == 0;
}

bool ChangeDB::CheckIsHasNotPostVoucherMain(QString& connectString)
{
    ModuleRoll roll(connectString);
    const std::optional<qint32> ledger =
        roll.ProfileCode(QStringLiteral("GL"), QStringLiteral("CurrentYear"), QStringLiteral("CurrentPeriod"));
    if (!ledger)
        return true;
    return Count(roll, QStringLiteral("select count(*) from t_Voucher where FPosted = 0 and FYear * 100 + FPeriod <= %1")
                           .arg(*ledger))
        == 0;
}

bool ChangeDB::FATurnToNewDB(KeyDict& DctTransact, QString& newDbName, QString& failureText, QString& /*languageCode*/)
{
    return RollModule(DctTransact, newDbName, failureText, QStringLiteral("固定资产结转新账套数据失败！错误描述:"),
                      AssetRefusal, CarryAssets);
}

} // namespace suite
