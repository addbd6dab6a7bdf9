// ZoRazuzu.AcctMgr, the suite's account-set manager: the list of registered account sets,
// kept in a SQLite store in the product home (acctmgr.db), with the manager's profile and
// its list of database systems read from the registry store. The carry-forward registers
// every new account set here, and the wizard lists and chooses account sets from it.
#pragma once

#include "ado/Recordset.h"
#include "com/Com.h"
#include "vb/Variant.h"

#include <QString>

namespace suite {

class IAcctMgr : public com::Object
{
public:
    // One record per account set with the fields FAcctName, FAcctNumber, FDBName, FAcctID,
    // FDBType, FDBMSName, FConnectString, FVersion, FServer, FDBVersion, FSysUser, FSysPwd
    // and FNodeID, ordered by FAcctID.
    virtual ado::RecordsetPtr GetAccountList() = 0;
    // A value of the manager's profile: key (e.g. "UserID", "ServerName", "DBMSName") of a
    // section (e.g. "ActMgr"); defaultValue when it is not set.
    virtual QString GetProfile(const QString& key, const QString& section, const QString& defaultValue) = 0;
    // The database systems account sets can live on: FName, FVersion, FTypeID.
    virtual ado::RecordsetPtr GetDBMSList() = 0;
    // The property text the suite's components receive for the account set: its connection
    // string in braces and the administrator's identity.
    virtual QString GetSuperPropString(const vb::Variant& acctId) = 0;
    // Registers a new account set and gives its FAcctID. acctType is the account-set type
    // (the 0-based index into CreateDB.lst's types, listed as FNodeID), dbmsType the
    // database system's FTypeID. A malformed or duplicate registration raises and stores
    // nothing.
    virtual vb::Variant AddAccount(const QString& acctNumber, const QString& acctName, const QString& connectString,
                                   qint32 acctType, qint32 dbmsType, const QString& server, const QString& login,
                                   const QString& password, const QString& dbName, const QString& dbVersion) = 0;
};

class AcctMgr : public IAcctMgr
{
public:
    static constexpr auto ProgId = u"ZoRazuzu.AcctMgr";
    // The manager's own key in the registry store: the profile sections are its subkeys,
    // the database systems the subkeys of "DBMS" (values FName, FVersion, FTypeID).
    static constexpr auto RegistryKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\AcctMgr";
    // Errors the manager raises: vbObjectError + 1 for a refused registration, + 2 for an
    // unknown account set.
    static constexpr qint32 ErrRegistrationRefused = -2147221503;
    static constexpr qint32 ErrUnknownAccount = -2147221502;

    // The store's file: acctmgr.db in the product home.
    static QString StorePath();

    ado::RecordsetPtr GetAccountList() override;
    QString GetProfile(const QString& key, const QString& section, const QString& defaultValue) override;
    ado::RecordsetPtr GetDBMSList() override;
    QString GetSuperPropString(const vb::Variant& acctId) override;
    vb::Variant AddAccount(const QString& acctNumber, const QString& acctName, const QString& connectString, qint32 acctType,
                           qint32 dbmsType, const QString& server, const QString& login, const QString& password,
                           const QString& dbName, const QString& dbVersion) override;
};

} // namespace suite
