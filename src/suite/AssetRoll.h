// AssetRoll.clsChangeDB, the suite's fixed-asset module as the carry-forward meets it: the
// two questions the wizard asks before its data check (is the current period's
// depreciation done, is every voucher posted) and the module's own carry into the new
// account set. The module keeps where it stands in the set's t_SystemProfile (category
// "FA": CurrentYear, CurrentPeriod) and its values in t_FACard (the cards) and t_FABalance
// (a card's value per period). A period's depreciation is done when every card in use has
// its row for that period.
//
// ModuleRoll is what the fixed-asset and the cash-management modules (CashRoll.h) share for
// their carry: the new database reached with the target login of the carry-forward record,
// the new year and period, the ledger's open period and the profile rows.
#pragma once

#include "ado/Connection.h"
#include "com/Com.h"

#include <QString>
#include <functional>
#include <optional>

class KeyDict;

namespace suite {

class ModuleRoll
{
public:
    // Opens the account set the connection string names; raises when it cannot be opened.
    explicit ModuleRoll(const QString& connectString);
    // The new database's connection string with ObjUid, ObjPassword and Objdbserver of the
    // record (integrated security when ObjUid is empty).
    static QString NewDatabaseConnectString(const KeyDict& DctTransact, const QString& newDbName);
    // Takes NewYear and NewPeriod of the record; raises when either is not a valid number.
    void ReadNewPeriod(const KeyDict& DctTransact);

    // A period as year * 100 + period, and as the text "year.period" for messages.
    static qint32 Code(qint32 year, qint32 period) { return year * 100 + period; }
    static QString Text(qint32 code);

    qint32 NewCode() const { return Code(m_newYear, m_newPeriod); }
    qint32 NewYear() const { return m_newYear; }
    qint32 NewPeriod() const { return m_newPeriod; }
    ado::Connection& Connection() { return *m_connection; }

    // The general ledger's earliest open period of t_SubSys, the period the set is carried
    // from; nullopt when the ledger has none open.
    std::optional<qint32> LedgerCode();
    // A module's period kept as two profile keys of its category; nullopt when either row is
    // missing or not a number.
    std::optional<qint32> ProfileCode(const QString& category, const QString& yearKey, const QString& periodKey);
    std::optional<QString> Profile(const QString& category, const QString& key);
    // Moves the module's profile period to the new year and period.
    void SetProfilePeriod(const QString& category, const QString& yearKey, const QString& periodKey);
    // Runs a statement whose only values are the integers joined into it.
    ado::RecordsetPtr Run(const QString& statement);

private:
    ado::ConnectionPtr m_connection;
    qint32 m_newYear = 0;
    qint32 m_newPeriod = 0;
};

// Runs a module's carry on the new database in one transaction: the check returns a
// refusal text (empty to go on), then the carry runs. False with the refusal, or with the
// prefix and the error's description when anything raises (the database cannot be opened,
// a statement fails); nothing is changed then.
bool RollModule(const KeyDict& DctTransact, const QString& newDbName, QString& failureText, const QString& errorPrefix,
                const std::function<QString(ModuleRoll&)>& check, const std::function<void(ModuleRoll&)>& carry);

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
    virtual bool FATurnToNewDB(KeyDict& DctTransact, QString& newDbName, QString& failureText,
                               QString& languageCode) = 0;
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
