// The carry frame of the fixed-asset and cash-management modules: one connection to the new
// account set, one transaction, a refusal or an error leaving the new database as it was.
#include "suite/ModuleRoll.h"

#include "ado/Command.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"
#include "runtime/KeyDict.h"
#include "suite/SuiteText.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// The source named on every error this file raises, so a caller can tell a refusal from the carry
// frame apart from one raised by a module's own statements.
const QString Source = u"ModuleRoll"_s;

} // namespace

ModuleRoll::ModuleRoll(const QString& connectString) : m_connection(std::make_shared<ado::Connection>())
{
    // Open raises when the account set cannot be reached; RollModule builds the object inside its
    // try so that failure becomes its failure text.
    m_connection->Open(connectString);
    // Set right after Open, before any statement runs on this connection.
    m_connection->setCommandTimeout(0);
}

QString ModuleRoll::NewDatabaseConnectString(const KeyDict& DctTransact, const QString& newDbName)
{
    // An empty ObjUid selects the integrated-security login; any other value logs in with ObjUid
    // and ObjPassword.
    const QString user = vb::CStr(DctTransact.Item(u"ObjUid"_s));
    const std::pair<QString, QString> server{u"Server"_s, vb::CStr(DctTransact.Item(u"Objdbserver"_s))};
    // The new database's name is trimmed, so " Acct2024 " and "Acct2024" reach the same database.
    const std::pair<QString, QString> database{u"database"_s, newDbName.trimmed()};
    if (user.isEmpty())
        return ado::SqlOleDbConnectString(ado::SqlOleDbLoginPart(true, {}, {}), {server, database});
    return ado::SqlOleDbConnectString(QString(), {{u"Persist Security Info"_s, u"False"_s},
                                                  {u"User ID"_s, user},
                                                  {u"Password"_s, vb::CStr(DctTransact.Item(u"ObjPassword"_s))},
                                                  server,
                                                  database});
}

void ModuleRoll::ReadNewPeriod(const KeyDict& DctTransact)
{
    const vb::Variant year = DctTransact.Item(u"NewYear"_s);
    const vb::Variant period = DctTransact.Item(u"NewPeriod"_s);
    // The period must lie in 1..99 so that year * 100 + period stays unique: period 100 of 2023
    // would give 202400, the code of period 0 of 2024. A non-numeric value is checked before CLng
    // runs on it.
    if (!vb::IsNumeric(year) || !vb::IsNumeric(period) || vb::CLng(year) < 1 || vb::CLng(period) < 1 || vb::CLng(period) > 99)
        throw vb::Error(vb::err::InvalidCall, Source,
                        LangText(u"新年度“%1”和期间“%2”不是有效的会计期间。"_s).arg(vb::CStr(year), vb::CStr(period)));
    m_newYear = vb::CLng(year);
    m_newPeriod = vb::CLng(period);
}

QString ModuleRoll::Text(qint32 code)
{
    // Integer division splits the code: 202312 gives "2023.12", and 202401 gives "2024.1" because
    // the period is not zero-padded.
    return u"%1.%2"_s.arg(code / 100).arg(code % 100);
}

std::optional<qint32> ModuleRoll::LedgerCode()
{
    // min over no rows yields NULL, so a set with every GL row checked out comes back as nullopt
    // rather than as 0.
    const vb::Variant code = Run(u"select min(Fyear * 100 + Fperiod) from t_SubSys where Fnumber = 'GL' and Fcheckout = 0"_s)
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
    command.setCommandText(u"select FValue from t_SystemProfile where FCategory = ? and FKey = ?"_s);
    // Category and key are passed as parameters, not joined into the text; only the first matching
    // row's FValue is read.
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
    // Both keys must exist and hold numbers; year "2024" and period "3" give 202403.
    if (!year || !period || !vb::IsNumeric(*year) || !vb::IsNumeric(*period))
        return std::nullopt;
    return Code(vb::CLng(*year), vb::CLng(*period));
}

void ModuleRoll::SetProfilePeriod(const QString& category, const QString& yearKey, const QString& periodKey)
{
    // Each arg call fills the lowest remaining marker: arg(m_newYear) fills %1, then arg(category,
    // key) fills %2 and %3. Being an update, it changes only rows that already exist.
    const QString update = u"update t_SystemProfile set FValue = '%1' where FCategory = '%2' and FKey = '%3'"_s;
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
    // Held in an optional so that construction, which may raise, happens inside the try and the
    // catch can still reach the connection.
    std::optional<ModuleRoll> roll;
    bool inTransaction = false;
    try {
        roll.emplace(ModuleRoll::NewDatabaseConnectString(DctTransact, newDbName));
        roll->ReadNewPeriod(DctTransact);
        roll->Connection().BeginTrans();
        // Set only after BeginTrans succeeds, so the catch rolls back only a transaction that was
        // actually opened.
        inTransaction = true;
        const QString refusal = check(*roll);
        if (!refusal.isEmpty()) {
            // A refusal also rolls back, undoing anything the check itself wrote.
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
        // For example, prefix "Fixed assets: " plus the description of the statement that failed.
        failureText = errorPrefix + error.description();
        return false;
    }
}

} // namespace suite
