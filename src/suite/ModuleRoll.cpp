// The carry frame of the fixed-asset and cash-management modules: one connection to the new
// account set, one transaction, a refusal or an error leaving the new database as it was.
#include "suite/ModuleRoll.h"

#include "ado/Command.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"
#include "runtime/KeyDict.h"
#include "vb/vb.h"

namespace suite {

namespace {

const QString Source = QStringLiteral("ModuleRoll");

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

} // namespace suite
