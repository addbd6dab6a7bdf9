// A bill-settlement configuration written as rows, served to CBillSettle through a recording
// provider that answers the settlement's queries from those rows and records every batch
// the settlement sends: the ground of the statement and run tests.
#pragma once

#include "ado/Connection.h"
#include "ado/RecordingProvider.h"
#include "carry/CBillSettle.h"
#include "vb/Variant.h"

#include <QStringList>
#include <ostream>

// Statement texts print as text when a comparison fails.
static inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace billsettle_test {

using namespace Qt::StringLiterals;

struct TypeRow
{
    int type;
    int isSettle;
    QString typeField, headTable, bodyTable, headKey, bodyKey, condition, dateField;
    int dateType;
};

struct DependRow
{
    int type, direction, dependType, position;
    QString linkTypeField, linkInterIdField, clearField;
};

struct ConditionRow
{
    int type;
    QString linkTable, linkField, condition;
};

inline const QString SettleDateQuery = u"select FKey,Fvalue from t_Systemprofile where FCategory='Ambervale'"_s;
inline const QString ARAPQuery = u"select sum(convert(int,fvalue))as FIsUsed from t_rp_systemprofile where "
                                 "fcategory='arp' and fkey in('FFinishInitAP','FFinishInitAR')"_s;

struct Config
{
    QList<TypeRow> types;
    QList<DependRow> depends;
    QList<ConditionRow> conditions;
    QList<std::pair<QString, QString>> settleDate{
        {u"Date"_s, u"2027-01-01"_s}, {u"YearPeriod"_s, u"2027-01"_s}, {u"Year"_s, u"2027"_s}, {u"Period"_s, u"1"_s}};
    QVariant arapSum = vb::Null();
};

// An empty optional text comes from the database as Null.
inline QVariant Field(const QString& text)
{
    return text.isEmpty() ? vb::Null() : QVariant(text);
}

inline ado::RowSet Rows(const QStringList& names, const QList<QVector<QVariant>>& rows)
{
    ado::RowSet set;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool number = !rows.isEmpty() && rows.first()[i].typeId() == QMetaType::Int;
        set.columns.append({names[i], number ? ado::type::Integer : ado::type::VarWChar, number ? 4 : 255});
    }
    for (const QVector<QVariant>& row : rows)
        set.rows.append(row);
    return set;
}

// The provider "BILLCFG" answering the configuration's queries; every other statement
// succeeds unless a failure was scripted for it first.
class ScriptedSet
{
public:
    explicit ScriptedSet(const Config& config) : recorded(u"BILLCFG"_s)
    {
        QList<QVector<QVariant>> profile, types, depends, conditions;
        for (const auto& [key, value] : config.settleDate)
            profile.append({key, value});
        for (const TypeRow& t : config.types)
            types.append({t.type, t.isSettle, Field(t.typeField), t.headTable, Field(t.bodyTable), t.headKey, Field(t.bodyKey),
                          Field(t.condition), t.dateField, t.dateType});
        for (const DependRow& d : config.depends)
            depends.append(
                {d.type, d.direction, d.dependType, d.position, Field(d.linkTypeField), d.linkInterIdField, Field(d.clearField)});
        for (const ConditionRow& c : config.conditions)
            conditions.append({c.type, c.linkTable, c.linkField, c.condition});
        recorded.On(SettleDateQuery).Return(Rows({u"FKey"_s, u"Fvalue"_s}, profile));
        recorded.On(ARAPQuery).Return(Rows({u"FIsUsed"_s}, {{config.arapSum}}));
        recorded.On(u"select * from t_billsettle"_s)
            .Return(Rows({u"fbilltype"_s, u"FIsSettle"_s, u"FTypeField"_s, u"FHeadTable"_s, u"FBodyTable"_s, u"FHeadKey"_s,
                          u"FBodyKey"_s, u"FCondition"_s, u"FDateField"_s, u"FDateType"_s},
                         types));
        recorded.On(u"select * from t_billdepend"_s)
            .Return(Rows({u"FBillType"_s, u"FDirection"_s, u"FDependType"_s, u"FLinkPosition"_s, u"FLinkTypeField"_s,
                          u"FLinkInterIdField"_s, u"FClearField"_s},
                         depends));
        recorded.On(u"select * from T_BillExternalCondition"_s)
            .Return(Rows({u"FBillType"_s, u"FLinkTable"_s, u"FLinkField"_s, u"FCondition"_s}, conditions));
    }

    // Makes the statements that the pattern matches fail with the server's message.
    void FailOn(const QString& pattern, const QString& message)
    {
        ado::ErrorRecord record;
        record.number = qint32(0x80040E14);
        record.nativeError = 207;
        record.description = message;
        recorded.OnMatch(pattern).Fail(record);
    }

    // Runs the settlement; the statements it sent after the configuration queries.
    QStringList Settle()
    {
        recorded.OnMatch(QString()).Affect(0);
        CBillSettle().SettleBills(u"Provider=BILLCFG;Server=(local);database=Acc2026"_s);
        return Sent();
    }

    QStringList Sent() const
    {
        QStringList sent = recorded.Statements();
        sent.removeIf(
            [](const QString& s) { return s == SettleDateQuery || s == ARAPQuery || s.startsWith(u"select * from "_s); });
        return sent;
    }

    // The configuration's records as the settlement reads them.
    std::shared_ptr<KeyDict> BillsInfo(bool arapUsed = false)
    {
        auto connection = std::make_shared<ado::Connection>();
        connection->Open(u"Provider=BILLCFG"_s);
        KeyDict settleInfo;
        settleInfo.SetItem(u"ARAPUsed"_s, arapUsed);
        return CBillSettle::LoadBillsInfo(connection, settleInfo);
    }

    ado::RecordingProvider recorded;
};

// The settle-date record of a configuration.
inline KeyDict SettleDateOf(const Config& config)
{
    KeyDict settleDate;
    for (const auto& [key, value] : config.settleDate)
        settleDate.SetItem(key, value);
    return settleDate;
}

} // namespace billsettle_test
