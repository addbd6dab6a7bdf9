// AssetRoll.clsChangeDB, the suite's fixed-asset module as the carry-forward meets it: the
// two questions the wizard asks before its data check (is the current period's
// depreciation done, is every voucher posted) and the module's own carry into the new
// account set. The module keeps where it stands in the set's t_SystemProfile (category
// "FA": CurrentYear, CurrentPeriod) and its values in t_FACard (the cards) and t_FABalance
// (a card's value per period). A period's depreciation is done when every card in use has
// its row for that period.
#pragma once

#include "com/Com.h"

#include <QString>

class KeyDict;

namespace suite {

class IChangeDB : public com::Object
{
public:
    // True when the current period's depreciation is done (or the set keeps no fixed assets).
    virtual bool CheckIsDeprMain(QString& connectString) = 0;
    // True when no voucher of the ledger's periods up to its current one is left unposted.
    virtual bool CheckIsHasNotPostVoucherMain(QString& connectString) = 0;
    // Checks that the module stands in the ledger's open period with its depreciation done,
    // then carries the cards in use into the new period (opening value and accumulated
    // depreciation from the old period's closing, no depreciation yet) and moves the
    // module's period. False with the reason in failureText; nothing changes then.
    virtual bool FATurnToNewDB(KeyDict& DctTransact, QString& newDbName, QString& failureText, QString& languageCode) = 0;
};

class ChangeDB : public IChangeDB
{
public:
    static constexpr auto ProgId = u"AssetRoll.clsChangeDB";

    bool CheckIsDeprMain(QString& connectString) override;
    bool CheckIsHasNotPostVoucherMain(QString& connectString) override;
    bool FATurnToNewDB(KeyDict& DctTransact, QString& newDbName, QString& failureText, QString& languageCode) override;
};

} // namespace suite
