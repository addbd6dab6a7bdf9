// What the fixed-asset (AssetRoll.h) and the cash-management (CashRoll.h) modules share
// for their carry: the new database reached with the target login of the carry-forward record,
// the new year and period, the ledger's open period and the profile rows.
#pragma once

#include "ado/Connection.h"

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

} // namespace suite
