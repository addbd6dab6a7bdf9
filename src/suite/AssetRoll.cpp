// The fixed-asset module's checks and carry (AssetRoll.clsChangeDB), on the carry frame it
// shares with the cash-management module (ModuleRoll.h).
#include "suite/AssetRoll.h"

#include "ado/Recordset.h"
#include "suite/ModuleRoll.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// The cards in use that lack their row for the period code.
QString UndepreciatedCards(qint32 code)
{
    return u"select count(*) from t_FACard c where c.FDisposed = 0 and not exists (select 1 from"
           " t_FABalance b where b.FAssetID = c.FAssetID and b.FYear * 100 + b.FPeriod = %1)"_s.arg(code);
}

qint32 Count(ModuleRoll& roll, const QString& statement)
{
    return vb::CLng(roll.Run(statement)->Fields().Item(0).Value());
}

std::optional<qint32> AssetCode(ModuleRoll& roll)
{
    return roll.ProfileCode(u"FA"_s, u"CurrentYear"_s, u"CurrentPeriod"_s);
}

// Why the module may not be carried from the set's current state; "" when it may.
QString AssetRefusal(ModuleRoll& roll)
{
    const std::optional<qint32> asset = AssetCode(roll);
    if (!asset)
        return u"固定资产系统参数不完整，不能结转。"_s;
    const std::optional<qint32> ledger = roll.LedgerCode();
    if (!ledger)
        return u"总账没有未结账的期间，不能结转。"_s;
    if (*asset != *ledger)
        return u"固定资产当前期间%1与总账当前期间%2不一致，不能结转。"_s.arg(ModuleRoll::Text(*asset), ModuleRoll::Text(*ledger));
    if (Count(roll, UndepreciatedCards(*asset)) != 0)
        return u"固定资产本期还未完成折旧计提工作，不能结转。"_s;
    return QString();
}

// The cards in use open the new period at the old period's closing values.
void CarryAssets(ModuleRoll& roll)
{
    const qint32 old = *AssetCode(roll);
    roll.Run(u"insert into t_FABalance (FAssetID, FYear, FPeriod, FOrgValue, FDepr, FAccumDepr)"
             " select b.FAssetID, %1, %2, b.FOrgValue, 0, b.FAccumDepr from t_FABalance b"
             " inner join t_FACard c on c.FAssetID = b.FAssetID"
             " where c.FDisposed = 0 and b.FYear * 100 + b.FPeriod = %3 and not exists (select 1 from"
             " t_FABalance n where n.FAssetID = b.FAssetID and n.FYear = %1 and n.FPeriod = %2)"_s.arg(roll.NewYear())
                 .arg(roll.NewPeriod())
                 .arg(old));
    roll.SetProfilePeriod(u"FA"_s, u"CurrentYear"_s, u"CurrentPeriod"_s);
}

} // namespace

bool ChangeDB::CheckIsDeprMain(QString& connectString)
{
    ModuleRoll roll(connectString);
    const std::optional<qint32> asset = AssetCode(roll);
    return !asset || Count(roll, UndepreciatedCards(*asset)) == 0;
}

bool ChangeDB::CheckIsHasNotPostVoucherMain(QString& connectString)
{
    ModuleRoll roll(connectString);
    const std::optional<qint32> ledger = roll.ProfileCode(u"GL"_s, u"CurrentYear"_s, u"CurrentPeriod"_s);
    if (!ledger)
        return true;
    return Count(roll, u"select count(*) from t_Voucher where FPosted = 0 and FYear * 100 + FPeriod <= %1"_s.arg(*ledger)) == 0;
}

bool ChangeDB::FATurnToNewDB(KeyDict& DctTransact, QString& newDbName, QString& failureText, QString& /*languageCode*/)
{
    return RollModule(DctTransact, newDbName, failureText, u"固定资产结转新账套数据失败！错误描述:"_s, AssetRefusal, CarryAssets);
}

} // namespace suite
