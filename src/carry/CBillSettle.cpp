// The settlement run: one connection, the set's cut-off from its "Ambervale" profile rows,
// the configuration read into records, then each bill type settled by one batch after the
// types it refers to, the head tables' triggers switched on again and the configuration
// tables dropped. No transaction spans the run: a failure leaves what ran before it done,
// and the triggers and configuration tables as they were at that moment.
#include "carry/CBillSettle.h"

#include "carry/CBillSettleRecords.h"

using namespace billsettle;
using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;

// Types whose bills are never settled here: the purchase and sales invoices, which
// receivables and payables keep.
bool NeverSettled(qint32 billType)
{
    return billType == 75 || billType == 76 || billType == 80 || billType == 86;
}

bool IsSettled(const KeyDict& info)
{
    return NonZero(info.Item(u"IsSettle"_s));
}

ado::RecordsetPtr Run(const ado::ConnectionPtr& connection, const QString& sql)
{
    return connection->Execute(sql, nullptr, ado::adOptionUnspecified);
}

bool HasRow(const ado::RecordsetPtr& rows)
{
    return rows && rows->State() == ado::adStateOpen && !rows->Eof();
}

// Record keys and the configuration columns they are read from.
using FieldMap = std::initializer_list<std::pair<QString, QString>>;

// The current row as a record: the values as read, without conversion.
std::shared_ptr<KeyDict> RecordOf(const ado::Recordset& rows, FieldMap fields)
{
    auto record = std::make_shared<KeyDict>();
    for (const auto& [key, column] : fields)
        record->SetItem(key, rows.Fields()[column].Value());
    return record;
}

// The rows of a configuration table that belong to the type, as records.
std::shared_ptr<ItemList> RowsOfType(const ado::RecordsetPtr& rows, qint32 billType, FieldMap fields)
{
    auto list = std::make_shared<ItemList>();
    if (!rows || rows->State() != ado::adStateOpen)
        return list;
    // A new filter is applied to every row read and places the recordset on its first match.
    rows->setFilter(QString(u"FBillType="_s + QString::number(billType)));
    for (; !rows->Eof(); rows->MoveNext())
        list->Add(RecordOf(*rows, fields));
    return list;
}

} // namespace

void CBillSettle::SettleBills(const QString& sConnection)
{
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(sConnection, QString(), QString(), ado::adOptionUnspecified);
    connection->setCursorLocation(ado::adUseClient);
    connection->setCommandTimeout(0);

    const auto SettleDate = LoadSettleDate(connection);
    KeyDict DctSettleInfo;
    auto Tables = std::make_shared<KeyDict>();
    DctSettleInfo.SetItem(u"ARAPUsed"_s, LoadARAPUsed(connection));
    const auto BillsInfo = LoadBillsInfo(connection, DctSettleInfo);
    DctSettleInfo.SetObject(u"BillsInfo"_s, BillsInfo);
    DctSettleInfo.SetObject(u"Tables"_s, Tables);
    DctSettleInfo.SetObject(u"SettleDate"_s, SettleDate);
    CheckDependTypes(*BillsInfo);

    const int count = BillsInfo->Count();
    for (int i = 1; i <= count; ++i) {
        KeyDict DctVisitedTypes;
        DeleteBill(connection, vb::CLng(BillsInfo->Key(i)), DctSettleInfo, DctVisitedTypes);
    }

    ExecuteSqls(connection, *GetEnableTriggerSqls(*Tables));
    DropSettleTables(connection);
}

std::shared_ptr<KeyDict> CBillSettle::LoadSettleDate(const ado::ConnectionPtr& connection)
{
    const ado::RecordsetPtr rows = Run(connection, u"select FKey,Fvalue from t_Systemprofile where FCategory='Ambervale'"_s);
    if (!HasRow(rows))
        throw vb::Error(ErrNoSettlePeriod, u"BillSettle.CBillSettle2.LoadSettleDate"_s,
                        mdlLanguage::GetLangText(u"没有设置帐套结转期间"_s));
    auto SettleDate = std::make_shared<KeyDict>();
    for (; !rows->Eof(); rows->MoveNext()) {
        const vb::Variant value = rows->Fields()[u"Fvalue"_s].Value();
        SettleDate->SetItem(vb::CStr(rows->Fields()[u"FKey"_s].Value()), value);
    }
    return SettleDate;
}

bool CBillSettle::LoadARAPUsed(const ado::ConnectionPtr& connection)
{
    const ado::RecordsetPtr rows =
        Run(connection, u"select sum(convert(int,fvalue))as FIsUsed from t_rp_systemprofile where fcategory='arp' "
                        "and fkey in('FFinishInitAP','FFinishInitAR')"_s);
    // Neither key present gives a Null sum: neither module is in use.
    return HasRow(rows) && NonZero(rows->Fields()[u"FIsUsed"_s].Value());
}

std::shared_ptr<KeyDict> CBillSettle::LoadBillsInfo(const ado::ConnectionPtr& connection, KeyDict& DctSettleInfo)
{
    const ado::RecordsetPtr types = Run(connection, u"select * from t_billsettle"_s);
    const ado::RecordsetPtr depends = Run(connection, u"select * from t_billdepend"_s);
    const ado::RecordsetPtr conditions = Run(connection, u"select * from T_BillExternalCondition"_s);
    const bool arapUsed = vb::CBool(DctSettleInfo.GetValue(u"ARAPUsed"_s, false));

    auto BillsInfo = std::make_shared<KeyDict>();
    for (; HasRow(types); types->MoveNext()) {
        const qint32 billType = vb::CLng(types->Fields()[u"fbilltype"_s].Value());
        auto info = RecordOf(*types, {{u"IsSettle"_s, u"FIsSettle"_s},
                                      {u"TypeField"_s, u"FTypeField"_s},
                                      {u"HeadTable"_s, u"FHeadTable"_s},
                                      {u"BodyTable"_s, u"FBodyTable"_s},
                                      {u"HeadKey"_s, u"FHeadKey"_s},
                                      {u"BodyKey"_s, u"FBodyKey"_s},
                                      {u"Condition"_s, u"FCondition"_s},
                                      {u"DateField"_s, u"FDateField"_s},
                                      {u"DateType"_s, u"FDateType"_s}});
        info->SetItem(u"BillType"_s, billType);
        info->SetItem(u"Executed"_s, qint16(0));
        info->SetItem(u"DownLink"_s, 0);
        // With receivables or payables in use an invoice is done once hooked and checked,
        // or cancelled.
        if (arapUsed && NeverSettled(billType))
            info->SetItem(u"Condition"_s, u"((FHookStatus=2 and FCheckStatus=1) or FCancellation=1)"_s);

        const auto dependList = RowsOfType(depends, billType,
                                           {{u"Direction"_s, u"FDirection"_s},
                                            {u"DependType"_s, u"FDependType"_s},
                                            {u"LinkPosition"_s, u"FLinkPosition"_s},
                                            {u"LinkTypeField"_s, u"FLinkTypeField"_s},
                                            {u"LinkInterIdField"_s, u"FLinkInterIdField"_s},
                                            {u"ClearField"_s, u"FClearField"_s}});
        for (const vb::Variant& depend : *dependList)
            if (Is(ObjectAs<KeyDict>(depend)->Item(u"Direction"_s), 1))
                info->SetItem(u"DownLink"_s, 1);
        info->SetObject(u"Depends"_s, dependList);
        info->SetObject(u"ExternalConditions"_s, RowsOfType(conditions, billType,
                                                            {{u"LinkTable"_s, u"FLinkTable"_s},
                                                             {u"LinkField"_s, u"FLinkField"_s},
                                                             {u"Condition"_s, u"FCondition"_s}}));
        BillsInfo->SetObject(QString::number(billType), info);
    }
    return BillsInfo;
}

void CBillSettle::CheckDependTypes(const KeyDict& BillsInfo)
{
    for (int i = 1; i <= BillsInfo.Count(); ++i) {
        const auto info = BillsInfo.Object<KeyDict>(BillsInfo.Key(i));
        if (NeverSettled(vb::CLng(BillsInfo.Key(i))) || !IsSettled(*info))
            continue;
        for (const vb::Variant& depend : ListOf(*info, u"Depends"_s))
            BillInfoOf(BillsInfo, vb::CLng(ObjectAs<KeyDict>(depend)->Item(u"DependType"_s)));
    }
}

void CBillSettle::DeleteBill(const ado::ConnectionPtr& connection, qint32 billType, KeyDict& DctSettleInfo,
                             KeyDict& DctVisitedTypes)
{
    if (NeverSettled(billType))
        return;

    QString batch;
    try {
        const auto BillsInfo = DctSettleInfo.Object<KeyDict>(u"BillsInfo"_s);
        const auto Tables = DctSettleInfo.Object<KeyDict>(u"Tables"_s);
        const auto SettleDate = DctSettleInfo.Object<KeyDict>(u"SettleDate"_s);
        const auto info = BillInfoOf(*BillsInfo, billType);
        if (!Is(info->Item(u"Executed"_s), 0) || !IsSettled(*info))
            return;

        const QString key = QString::number(billType);
        if (DctVisitedTypes.Exists(key))
            throw vb::Error(ErrCycle, QString(), u"单据关联关系存循环引用，请重新设定单据间的关联关系！"_s);
        DctVisitedTypes.SetItem(key, 1);

        // The types this one refers to go first, depth first, so that its links to their
        // removed bills can be cleared.
        for (const vb::Variant& item : ListOf(*info, u"Depends"_s)) {
            const auto depend = ObjectAs<KeyDict>(item);
            if (Is(depend->Item(u"Direction"_s), 0))
                DeleteBill(connection, vb::CLng(depend->Item(u"DependType"_s)), DctSettleInfo, DctVisitedTypes);
        }

        ItemList sqls;
        sqls.Append(*GetClearLinkSqls(billType, *BillsInfo));
        // A mass delete must not fire the head table's triggers bill by bill; they stay off
        // until every type is settled.
        const QString headTable = Text(info->Item(u"HeadTable"_s));
        if (!Tables->Exists(headTable)) {
            Tables->SetItem(headTable, 1);
            batch = GetDisableTriggerSql(headTable) + CrLf;
        }
        sqls.Add(GetDeleteBillSql(billType, *BillsInfo, *SettleDate));
        sqls.Add(GetDeleteOrphanBodySql(billType, *info));
        for (const vb::Variant& sql : sqls)
            batch += CrLf + sql.toString();
        Run(connection, batch);
        info->SetItem(u"Executed"_s, qint16(1));
    } catch (const vb::Error& error) {
        throw vb::Error(error.number(), u"Ambervale.CBillSettle.DeleteBill"_s, error.description() + CrLf + batch);
    }
}

void CBillSettle::ExecuteSqls(const ado::ConnectionPtr& connection, const ItemList& sqls)
{
    QString batch;
    for (const vb::Variant& sql : sqls)
        batch += CrLf + sql.toString();
    if (!batch.isEmpty())
        Run(connection, batch);
}

void CBillSettle::DropSettleTables(const ado::ConnectionPtr& connection)
{
    Run(connection, u"if exists (select 1 from sysobjects where xtype='U' and name ='T_BillSettle')"_s + CrLf
                        + u"\tdrop table T_BillSettle"_s + CrLf
                        + u"if exists (select 1 from sysobjects where xtype='U' and name ='T_BillDepend')"_s + CrLf
                        + u"\tdrop table T_BillDepend"_s);
}
