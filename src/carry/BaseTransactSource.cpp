// BaseTransact's readers of the source account set, for the wizard before Finish: where
// the general ledger, inventory, receivables and payables stand, and single values of the
// set's profile tables t_SystemProfile and t_RP_SystemProfile. GetSourcePeriodInfo keeps
// the source login and connection string in the module for the later readers. Nothing here
// stops the wizard: what cannot be read is left out, and the wizard applies its defaults.
#include "carry/BaseTransact.h"

#include "runtime/KeyDict.h"
#include "runtime/LibTools.h"
#include "vb/vb.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace BaseTransact {

namespace {

// A text parameter of a profile query.
ado::Parameter TextParameter(const ado::Command& command, const QString& value)
{
    return command.CreateParameter(QString(), ado::type::VarChar, ado::adParamInput, 30, value);
}

vb::Variant ProfileValue(const QString& query, const QString& connectString, const QString& category, const QString& key,
                         const std::optional<vb::Variant>& defaultValue)
{
    try {
        ado::Command command;
        command.setActiveConnection(OpenConnection(connectString));
        command.setCommandType(ado::adCmdText);
        command.setCommandText(query);
        command.Parameters().Append(TextParameter(command, category));
        command.Parameters().Append(TextParameter(command, key));
        const ado::RecordsetPtr rows = command.Execute();
        if (rows->State() == ado::adStateOpen && !rows->Eof())
            return LibTools().IfNull(rows->Fields().Item(u"FValue"_s).Value(), 0);
        return defaultValue.value_or(QString());
    } catch (const vb::Error&) {
        return vb::Empty();
    }
}

// Runs the query for the category and sets each listed key that has a row to its FValue,
// 0 for Null, under the key's own spelling.
void ReadPeriodKeys(ado::Command& command, const QString& query, const QString& category, const QStringList& keys,
                    const QStringList& recordKeys, KeyDict& dctSource)
{
    ClearCommandParameters(command);
    command.setCommandText(query);
    command.Parameters().Append(TextParameter(command, category));
    const ado::RecordsetPtr rows = command.Execute();
    if (rows->State() != ado::adStateOpen)
        return;
    for (; !rows->Eof(); rows->MoveNext()) {
        const QString key = vb::Trim(vb::CStr(rows->Fields().Item(u"FKey"_s).Value()));
        const qsizetype index = keys.indexOf(key, Qt::CaseInsensitive);
        if (index >= 0)
            dctSource.SetItem(recordKeys[index], LibTools().IfNull(rows->Fields().Item(u"FValue"_s).Value(), 0));
    }
}

// A profile value as a number; nothing when it could not be read or is not a number.
std::optional<qint32> AsNumber(const vb::Variant& value)
{
    if (vb::IsEmpty(value) || !vb::IsNumeric(value))
        return std::nullopt;
    try {
        return vb::CLng(value);
    } catch (const vb::Error&) {
        return std::nullopt;
    }
}

} // namespace

void GetSourcePeriodInfo(KeyDict& dctSource)
{
    g_strUser = vb::CStr(dctSource.Item(u"User"_s));
    g_strPassword = vb::CStr(dctSource.Item(u"SourcePassword"_s));
    g_strServer = vb::CStr(dctSource.Item(u"Sourcedbserver"_s));
    const QString connectString = BuildConnectString(vb::Trim(vb::CStr(dctSource.Item(u"SourceDB"_s))),
                                                     g_strUser.isEmpty() ? ConTypeIntegrated : ConTypeSqlLogin);

    const auto ledger = [&](const QString& key) { return GetSystemProfileValue(connectString, u"GL"_s, key); };
    if (const std::optional<qint32> year = AsNumber(ledger(u"CurrentYear"_s)))
        dctSource.SetItem(u"Year"_s, *year);
    if (const std::optional<qint32> period = AsNumber(ledger(u"CurrentPeriod"_s)))
        dctSource.SetItem(u"Period"_s, *period);
    // A ledger that names no period count has twelve.
    const vb::Variant periodCount = ledger(u"PeriodCount"_s);
    if (!vb::IsEmpty(periodCount)) {
        const qint32 count = AsNumber(periodCount).value_or(0);
        dctSource.SetItem(u"PeriodConst"_s, count == 0 ? 12 : count);
    }
    g_strSourceConnectString = connectString;
    try {
        GetICAndARAPPeriods(connectString, dctSource);
    } catch (const vb::Error&) {
        // A set without inventory or receivable/payable periods leaves those keys unset.
    }
}

void GetICAndARAPPeriods(const QString& connectString, KeyDict& dctSource)
{
    ado::Command command;
    command.setActiveConnection(OpenConnection(connectString));
    command.setCommandType(ado::adCmdText);
    ReadPeriodKeys(command,
                   u"select FKey, FValue from t_systemprofile where fcategory=? and fkey in('CurrentYear','CurrentPeriod')"_s,
                   u"IC"_s, {u"CurrentYear"_s, u"CurrentPeriod"_s}, {u"FICCurYear"_s, u"FICCurPeriod"_s}, dctSource);
    const QStringList receivablePayableKeys{u"FARCurPeriod"_s, u"FARCurYear"_s, u"FAPCurPeriod"_s, u"FAPCurYear"_s};
    ReadPeriodKeys(
        command,
        u"Select FKey, FValue from t_RP_SystemProfile  where FCategory=? and FKey in ('FARCurPeriod', 'FARCurYear','FAPCurPeriod', 'FAPCurYear') "_s,
        u"ARP"_s, receivablePayableKeys, receivablePayableKeys, dctSource);
}

vb::Variant GetSystemProfileValue(const QString& connectString, const QString& category, const QString& key,
                                  const std::optional<vb::Variant>& defaultValue)
{
    return ProfileValue(u"Select FValue From t_SystemProfile Where FCategory = ? And FKey = ?"_s, connectString, category, key,
                        defaultValue);
}

vb::Variant GetRPSystemProfileValue(const QString& connectString, const QString& category, const QString& key,
                                    const std::optional<vb::Variant>& defaultValue)
{
    return ProfileValue(u"Select FValue From t_RP_SystemProfile Where FCategory = ? And FKey = ?"_s, connectString, category, key,
                        defaultValue);
}

vb::Variant GetSourceProfileValue(const QString& category, const QString& key)
{
    return GetSystemProfileValue(g_strSourceConnectString, category, key, vb::Variant(0));
}

vb::Variant GetSourceRPProfileValue(const QString& category, const QString& key)
{
    return GetRPSystemProfileValue(g_strSourceConnectString, category, key, vb::Variant(0));
}

void ClearCommandParameters(ado::Command& command)
{
    while (command.Parameters().Count() != 0)
        command.Parameters().Delete(0);
}

} // namespace BaseTransact
