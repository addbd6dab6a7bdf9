// The wizard's rules without its window: the checks of the source and target fields, the
// period rules Finish applies to the source's subsystems, and the DctTransact record Finish
// hands to the carry-forward. The form reads its fields into the plain records below, asks
// these functions, and only shows what they answer.
#pragma once

#include "runtime/KeyDict.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

namespace TransactRules {

// The current year and period of each subsystem of the source set, and whether the
// subsystems are in use.
struct SourcePeriods
{
    qint32 GLUsed = 0; // general ledger in use (read by Finish)
    qint32 GLYear = 0;
    qint32 GLPeriod = 0;
    bool FAUsed = false; // fixed assets: initialisation closed
    qint32 FAYear = 0;
    qint32 FAPeriod = 0;
    bool CNUsed = false; // cash management: initialisation done
    qint32 CNYear = 0;
    qint32 CNPeriod = 0;
    qint32 ICClosed = 0; // logistics: 1 when its initialisation is finished
    qint32 ICYear = 0;
    qint32 ICPeriod = 0;
    qint32 ARInit = 0; // receivables: 1 when its initialisation is finished
    qint32 ARYear = 0;
    qint32 ARPeriod = 0;
    qint32 APInit = 0; // payables: the same
    qint32 APYear = 0;
    qint32 APPeriod = 0;
};

// A period notice: its untranslated text and the values of its "%1", "%2".
struct PeriodNotice
{
    QString text;
    QVariantList arguments;
};

// The notice of the first period rule the source breaks; none when the carry may go on.
std::optional<PeriodNotice> FirstPeriodNotice(const SourcePeriods& periods);

// The texts of the wizard's fields that the checks and DctTransact read. The tags are the
// chosen source set's own login, server and database (empty before a source is chosen).
struct WizardFields
{
    QString sourceUser, sourceUserTag;         // Txtuid(0)
    QString sourcePassword, sourcePasswordTag; // TxtPassword(0)
    QString sourceServer, sourceServerTag;     // Cobdbserver(0)
    QString sourceDB, sourceDBTag;             // txtDB
    QString sourceDBMS;                        // cobDBMS(0)
    qint32 sourceDBType = 0;                   // its selected entry's item data
    QString targetUser;                        // Txtuid(1)
    QString targetPassword, targetPasswordTag; // TxtPassword(1)
    QString targetServer;                      // Cobdbserver(1)
    QString targetDBMS;                        // cobDBMS(1)
    QString acctNumber;                        // txtAcctNum
    QString acctName;                          // TxtAccName
    QString dbDir;                             // txtDBDir
    QString year;                              // TxtYear
    QString period;                            // TxtPeriod
    qint16 tranLog = 0;                        // chkLog
    QString ZTType;
};

// A failed field check: the page and object name of the field to focus (none for the
// duplicate account, which keeps the page) and the message to show. translated is set
// when the message comes translated already.
struct FieldFailure
{
    int page = -1;
    QString field;
    QString message;
    bool translated = false;
};

// The five checks of the source fields, in order; the first failure.
std::optional<FieldFailure> CheckSourceFields(const WizardFields& fields);
// The checks of the target fields, in order, with the number of periods of the source as
// the bound of the new period; the first failure. The uniqueness of the account number and
// name is asked of the account-set manager (a manager that fails has told its failure: the
// failure's message is then empty); the database folder must exist and be writable.
std::optional<FieldFailure> CheckTargetFields(const WizardFields& fields, qint32 periodConst);
// The checks of the new year and period alone (the last of the target checks): both whole
// numbers, the year from 1900 to 9999, the period from 1 to periodConst.
std::optional<FieldFailure> CheckNewYearAndPeriod(const WizardFields& fields, qint32 periodConst);

// The record Finish hands to TransactAccount: eighteen keys in their fixed order.
std::shared_ptr<KeyDict> BuildDctTransact(const WizardFields& fields);

// The length of a text in the name fields' units: 1 for a character below code 256, 2 for
// any other.
qint32 GetLength(const QString& text);

// The version code of an account set's version text: one of the product's release names
// ("QL2004" … "QLV3.8", 204 to 308), else, for a text of three or more dotted numbers,
// major × 100 + minor × 10 + the last two digits ("3.0.05" is 305, "2.8.01.12" 292); 0 for
// a text of neither kind.
qint32 VersionCode(const QString& version);
// The window's version test of the chosen set's version text: its code is 305 or 308.
bool IsVersion305Or308(const QString& version);

// A connection string from "UID" (the database), "ConType" (1 "Server=" and "database=",
// 2 "Data Source=" and "Initial Catalog=", 3 integrated security), "SysUID", "SysPWD" and
// "Server"; the empty text for an empty "UID" or another or absent "ConType".
QString BuildConnectStringFromDict(const KeyDict& dict);

} // namespace TransactRules
