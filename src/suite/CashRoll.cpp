// The cash-management module's carry (CashRoll.ClsToNewDB) on the carry frame it shares
// with the fixed-asset module (ModuleRoll.h).
#include "suite/CashRoll.h"

#include "ado/Recordset.h"
#include "suite/ModuleRoll.h"
#include "vb/vb.h"

#include <cmath>

namespace suite {

namespace {

std::optional<qint32> CashCode(ModuleRoll& roll)
{
    return roll.ProfileCode(QStringLiteral("CN"), QStringLiteral("CN_CURRENT_YEAR"), QStringLiteral("CN_CURRENT_PERIOD"));
}

// Why the module may not be carried from the set's current state; "" when it may.
QString CashRefusal(ModuleRoll& roll)
{
    if (roll.Profile(QStringLiteral("CN"), QStringLiteral("CN_INIT_DONE")).value_or(QString()).trimmed() != u"1")
        return QStringLiteral("现金管理系统还没有结束初始化，不能结转。");
    const std::optional<qint32> cash = CashCode(roll);
    if (!cash)
        return QStringLiteral("现金管理系统参数不完整，不能结转。");
    const std::optional<qint32> ledger = roll.LedgerCode();
    if (!ledger)
        return QStringLiteral("总账没有未结账的期间，不能结转。");
    if (*cash != *ledger)
        return QStringLiteral("现金管理当前期间%1与总账当前期间%2不一致，不能结转。")
            .arg(ModuleRoll::Text(*cash), ModuleRoll::Text(*ledger));
    if (roll.Run(QStringLiteral("select FStartDate from t_Perioddate where FYear = %1 and FPeriod = %2")
                     .arg(roll.NewYear())
                     .arg(roll.NewPeriod()))
            ->Eof())
        return QStringLiteral("新账套的期间%1不在会计期间表中，不能结转。").arg(ModuleRoll::Text(roll.NewCode()));
    return QString();
}

// Each account's balance before the new period becomes its opening entry there.
void CarryCash(ModuleRoll& roll)
{
    const QString before = QStringLiteral("FYear * 100 + FPeriod < %1").arg(roll.NewCode());
    const ado::RecordsetPtr balances = roll.Run(u"select FCashAccountID, sum(FDebit) - sum(FCredit) as FBalance"
                                                u" from t_CN_Journal where " + before
                                                + u" group by FCashAccountID order by FCashAccountID");
    QList<std::pair<qint32, double>> openings;
    for (; !balances->Eof(); balances->MoveNext()) {
        const double balance = vb::CDbl(balances->Fields().Item(1).Value());
        if (balance != 0)
            openings.append({vb::CLng(balances->Fields().Item(0).Value()), balance});
    }
    roll.Run(u"delete from t_CN_Journal where " + before);
    for (const auto& [account, balance] : openings) {
        const QString amount = QString::number(std::abs(balance), 'f', 2);
        const QString zero = QStringLiteral("0");
        roll.Run(QStringLiteral("insert into t_CN_Journal (FJournalID, FCashAccountID, FYear, FPeriod, FDate, FDebit,"
                                " FCredit, FExplanation) select isnull(max(j.FJournalID), 0) + 1, %1, %2, %3,"
                                " (select FStartDate from t_Perioddate where FYear = %2 and FPeriod = %3), %4, %5,"
                                " '期初余额' from t_CN_Journal j")
                     .arg(account)
                     .arg(roll.NewYear())
                     .arg(roll.NewPeriod())
                     .arg(balance > 0 ? amount : zero, balance > 0 ? zero : amount));
    }
    roll.SetProfilePeriod(QStringLiteral("CN"), QStringLiteral("CN_CURRENT_YEAR"), QStringLiteral("CN_CURRENT_PERIOD"));
}

} // namespace

bool ClsToNewDB::CnTurnToNewDB(KeyDict& DctTransact, QString& newDbName, QString& failureText)
{
    return RollModule(DctTransact, newDbName, failureText, QStringLiteral("现金管理结转新账套数据失败！错误描述:"),
                      CashRefusal, CarryCash);
}

} // namespace suite
