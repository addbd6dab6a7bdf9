// The cash-management module's carry (CashRoll.ClsToNewDB) on the carry frame it shares
// with the fixed-asset module (ModuleRoll.h).
#include "suite/CashRoll.h"

#include "ado/Recordset.h"
#include "suite/ModuleRoll.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// The module's current period as a code comparable with the ledger's; CashRefusal treats an empty
// result as incomplete module parameters.
std::optional<qint32> CashCode(ModuleRoll& roll)
{
    return roll.ProfileCode(u"CN"_s, u"CN_CURRENT_YEAR"_s, u"CN_CURRENT_PERIOD"_s);
}

// Why the module may not be carried from the set's current state; "" when it may.
QString CashRefusal(ModuleRoll& roll)
{
    // Only a value of exactly "1" after trimming counts as finished; an absent value becomes an
    // empty string and is refused.
    if (roll.Profile(u"CN"_s, u"CN_INIT_DONE"_s).value_or(QString()).trimmed() != u"1")
        return u"现金管理系统还没有结束初始化，不能结转。"_s;
    const std::optional<qint32> cash = CashCode(roll);
    if (!cash)
        return u"现金管理系统参数不完整，不能结转。"_s;
    const std::optional<qint32> ledger = roll.LedgerCode();
    if (!ledger)
        return u"总账没有未结账的期间，不能结转。"_s;
    if (*cash != *ledger)
        return u"现金管理当前期间%1与总账当前期间%2不一致，不能结转。"_s.arg(ModuleRoll::Text(*cash), ModuleRoll::Text(*ledger));
    // The new period must have a row in t_Perioddate because each opening entry takes its FDate
    // from that row's FStartDate.
    if (roll.Run(u"select FStartDate from t_Perioddate where FYear = %1 and FPeriod = %2"_s.arg(roll.NewYear())
                     .arg(roll.NewPeriod()))
            ->Eof())
        return u"新账套的期间%1不在会计期间表中，不能结转。"_s.arg(ModuleRoll::Text(roll.NewCode()));
    return QString();
}

// Each account's balance before the new period becomes its opening entry there.
void CarryCash(ModuleRoll& roll)
{
    // Entries whose year*100+period code lies below the new period's code; one condition both sums
    // and deletes, so the two cover the same rows.
    const QString before = u"FYear * 100 + FPeriod < %1"_s.arg(roll.NewCode());
    const ado::RecordsetPtr balances = roll.Run(u"select FCashAccountID, sum(FDebit) - sum(FCredit) as FBalance"
                                                u" from t_CN_Journal where "
                                                + before + u" group by FCashAccountID order by FCashAccountID");
    // Balances stay Decimals: the journal's amounts have more digits than a Double keeps.
    QList<std::pair<qint32, vb::Decimal>> openings;
    // All balances are read before the delete below removes the rows they are summed from;
    // accounts netting to zero get no opening entry.
    for (; !balances->Eof(); balances->MoveNext()) {
        const vb::Decimal balance = vb::CDec(balances->Fields().Item(1).Value());
        if (!balance.isZero())
            openings.append({vb::CLng(balances->Fields().Item(0).Value()), balance});
    }
    roll.Run(u"delete from t_CN_Journal where " + before);
    for (const auto& [account, balance] : openings) {
        // The amount is written unsigned and the sign picks its column: a balance of -150.25
        // becomes FDebit 0, FCredit 150.25, while 80 becomes FDebit 80, FCredit 0.
        const QString amount = (balance.isNegative() ? balance.negated() : balance).digits();
        const QString zero = u"0"_s;
        // Each insert takes the next FJournalID from the table's current maximum, or 1 when the
        // table is empty, so entries are numbered one after another.
        roll.Run(u"insert into t_CN_Journal (FJournalID, FCashAccountID, FYear, FPeriod, FDate, FDebit,"
                 " FCredit, FExplanation) select isnull(max(j.FJournalID), 0) + 1, %1, %2, %3,"
                 " (select FStartDate from t_Perioddate where FYear = %2 and FPeriod = %3), %4, %5,"
                 " '期初余额' from t_CN_Journal j"_s.arg(account)
                     .arg(roll.NewYear())
                     .arg(roll.NewPeriod())
                     .arg(balance.isNegative() ? zero : amount, balance.isNegative() ? amount : zero));
    }
    // The module's period moves only after its journal has been rewritten.
    roll.SetProfilePeriod(u"CN"_s, u"CN_CURRENT_YEAR"_s, u"CN_CURRENT_PERIOD"_s);
}

} // namespace

bool ClsToNewDB::CnTurnToNewDB(KeyDict& DctTransact, QString& newDbName, QString& failureText)
{
    return RollModule(DctTransact, newDbName, failureText, u"现金管理结转新账套数据失败！错误描述:"_s, CashRefusal, CarryCash);
}

} // namespace suite
