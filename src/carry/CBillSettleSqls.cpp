// The statements of bill settlement, built from one type's configuration record and the
// records of the types it depends on: clearing links that point at removed bills, deleting
// the type's old unreferenced bills, deleting lines left without a head, and switching head
// tables' triggers off and on. The dependency tests run in the database, as joins and
// sub-selects of one delete statement, so no bill is read into the program.
//
// Configuration values are SQL by design and go in as they are. The cut-off is a value
// inside a quoted literal, so its apostrophes are doubled.
#include "carry/CBillSettle.h"

#include "carry/CBillSettleRecords.h"
#include "shared/Publics.h"

using namespace billsettle;
using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;

// The bill's cut-off: the first day of the new period, or the new period "yyyy-mm" for a
// type whose date column holds periods.
QString CutOf(const KeyDict& info, const KeyDict& SettleDate)
{
    const QString key = Is(info.Item(u"DateType"_s), 0) ? u"Date"_s : u"YearPeriod"_s;
    return Publics::SqlText(Text(SettleDate.Item(key)));
}

// "TF=TYPE and " when the head table holds several types, else nothing.
QString TypeTest(const QString& typeField, qint32 billType)
{
    return typeField.isEmpty() ? QString() : typeField + u'=' + QString::number(billType) + u" and ";
}

// One dependency row read as statement pieces.
struct Link
{
    explicit Link(const KeyDict& depend)
        : F(Text(depend.Item(u"LinkInterIdField"_s))), LT(Text(depend.Item(u"LinkTypeField"_s))),
          CF(Text(depend.Item(u"ClearField"_s))), DT(Text(depend.Item(u"DependType"_s))),
          dependType(vb::CLng(depend.Item(u"DependType"_s))), position(depend.Item(u"LinkPosition"_s))
    {}
    QString F, LT, CF, DT;
    qint32 dependType;
    vb::Variant position;

    // ",CF" and ",LT=0": what a clear-link statement sets besides the link column.
    QString ClearedToo() const { return (CF.isEmpty() ? QString() : u',' + CF) + (LT.isEmpty() ? QString() : u',' + LT + u"=0"); }
};

// The type's record fields the statements use.
struct Bill
{
    explicit Bill(const KeyDict& info)
        : HT(Text(info.Item(u"HeadTable"_s))), BT(Text(info.Item(u"BodyTable"_s))), HK(Text(info.Item(u"HeadKey"_s))),
          BK(Text(info.Item(u"BodyKey"_s))), TF(Text(info.Item(u"TypeField"_s))), DF(Text(info.Item(u"DateField"_s))),
          COND(Text(info.Item(u"Condition"_s)))
    {}
    QString HT, BT, HK, BK, TF, DF, COND;
};

// The dependencies of the type in the given direction, in the order configured.
std::vector<Link> LinksOf(const KeyDict& info, int direction)
{
    std::vector<Link> links;
    for (const vb::Variant& item : ListOf(info, u"Depends"_s)) {
        const auto depend = ObjectAs<KeyDict>(item);
        if (Is(depend->Item(u"Direction"_s), direction))
            links.emplace_back(*depend);
    }
    return links;
}

// Clearing the order fields of receiving and return notices (and their purchase
// invoices) whose purchase order or subcontract order no longer exists: one statement for
// each kind of order, sharing the join and the type tests.
QString ClearOrderLinks(const Bill& b, const Link& link, qint32 billType)
{
    const QString tail = u" from " + b.HT + u" as a" + u" left join " + b.BT + u" as b on a." + b.HK + u"= b." + b.BK + u" where "
                         + TypeTest(b.TF, billType)
                         + (link.LT.isEmpty() ? QString() : u"b." + link.LT + u'=' + link.DT + u" and ") + u" b." + link.F
                         + u">0";
    const auto statement = [&tail](const QString& orderTypes, const QString& orderTable) -> QString {
        const QString when = u"CASE WHEN b.FSourceTranType IN (" + orderTypes + u") THEN ";
        return u"update b set b.FOrderInterID = 0,b.FOrderType = 0,b.FOrderBillNo = '',b.FOrderEntryID =0,"
               + (u"b.FSourceTranType = " + when + u"0 ELSE b.FSourceTranType END,")
               + (u"b.FSourceInterID = " + when + u"0 ELSE b.FSourceInterID END,")
               + (u"b.FSourceEntryID = " + when + u"0 ELSE b.FSourceEntryID END,")
               + (u"b.FSourceBillNo = " + when + u"'' ELSE b.FSourceBillNo END") + tail + u" AND b.FOrderType IN (" + orderTypes
               + u") AND not exists (select 1 from " + orderTable + u" where b.FOrderInterID=" + orderTable + u".FInterID)";
    };
    return statement(u"71,1007101"_s, u"POOrder"_s) + CrLf + statement(u"1007105"_s, u"ICSubContract"_s);
}

QString ClearLinkSql(const Bill& b, const Link& link, qint32 billType, const Bill& d)
{
    const bool moLink = link.F.toUpper() == u"FICMOINTERID";
    if (Is(link.position, 1))
        return u"update t set t." + link.F + u"= 0" + link.ClearedToo() + u" from " + b.HT + u" as t" + u" where "
               + TypeTest(b.TF, billType) + link.F + u">0 "
               + (moLink && billType == 88 ? u" AND FOrderEntryID = 0 "_s : QString()) + u"and not exists (select 1 from " + d.HT
               + u" where " + u" t." + link.F + u'=' + d.HK + u')';

    static const QList<qint32> noticeTypes{72, 73, 75, 76, 702};
    if (link.F.toUpper() == u"FORDERINTERID" && noticeTypes.contains(billType))
        return ClearOrderLinks(b, link, billType);
    return u"update b set " + link.F + u"= 0" + link.ClearedToo() + u" from " + b.HT + u" as a" + u" left join " + b.BT
           + u" as b on a." + b.HK + u"= b." + b.BK + u" where " + TypeTest(b.TF, billType)
           + (link.LT.isEmpty() ? QString() : u"b." + link.LT + u'=' + link.DT + u" and ") + u" b." + link.F + u">0"
           + (moLink && (billType == 1002502 || billType == 55) ? u" AND FOrderEntryID = 0 "_s : QString())
           + u" AND not exists (select 1 from " + d.HT + u" where " + u" b." + link.F + u'=' + d.HK + u')';
}

// The external conditions of the type: a further table must hold a row for the bill that
// meets the condition; "@Year" and "@Period" stand for the new period.
QString ExternalConditions(const KeyDict& info, const Bill& b, const KeyDict& SettleDate)
{
    QString text;
    for (const vb::Variant& item : ListOf(info, u"ExternalConditions"_s)) {
        const auto condition = ObjectAs<KeyDict>(item);
        QString piece = u"and exists (select 1 from " + Text(condition->Item(u"LinkTable"_s)) + u" where "
                        + Text(condition->Item(u"LinkField"_s)) + u"=a." + b.HK + u" and " + Text(condition->Item(u"Condition"_s))
                        + u')';
        piece.replace(u"@Year"_s, Text(SettleDate.Item(u"Year"_s)), Qt::CaseSensitive);
        piece.replace(u"@Period"_s, Text(SettleDate.Item(u"Period"_s)), Qt::CaseSensitive);
        text += piece;
    }
    return text;
}

QString AndIfAny(const QString& predicate)
{
    return predicate.isEmpty() ? QString() : u" and " + predicate;
}

} // namespace

std::shared_ptr<ItemList> CBillSettle::GetClearLinkSqls(qint32 billType, const KeyDict& BillsInfo)
{
    const auto info = BillInfoOf(BillsInfo, billType);
    const Bill b(*info);
    auto sqls = std::make_shared<ItemList>();
    for (const Link& link : LinksOf(*info, 0))
        sqls->Add(ClearLinkSql(b, link, billType, Bill(*BillInfoOf(BillsInfo, link.dependType))));
    return sqls;
}

QString CBillSettle::GetDeleteBillSql(qint32 billType, const KeyDict& BillsInfo, const KeyDict& SettleDate)
{
    const auto info = BillInfoOf(BillsInfo, billType);
    const Bill b(*info);

    // Line links are summed per bill in a sub-select: a bill goes only when none of its
    // lines still refers to a bill of the new year. Head links are tested on the head.
    QString sums;
    QStringList nulls, any, heads, summed;
    bool lineLinks = false;
    for (const Link& link : LinksOf(*info, 0)) {
        if (Is(link.position, 2)) {
            lineLinks = true;
            if (!summed.contains(link.F, Qt::CaseInsensitive)) {
                summed << link.F;
                sums += u",isnull(sum(b1." + link.F + u"),0) as " + link.F;
                nulls << u"(b." + link.F + u"=0 or b." + link.F + u" is null)";
            }
            any << (link.LT.isEmpty() ? QString(u"b1." + link.F + u" <>0 ") : QString(link.LT + u'=' + link.DT));
        } else {
            heads << (link.LT.isEmpty() ? QString(u" a." + link.F + u"=0")
                                        : QString(u"( a." + link.F + u"= 0 or a." + link.LT + u"<>" + link.DT + u')'));
        }
    }

    const QString cut = u"<'" + CutOf(*info, SettleDate) + u'\'';
    QString sql;
    if (!b.BT.isEmpty() && lineLinks) {
        const QString linkSums =
            u"(select a1." + b.BK + sums + u" from " + b.HT + u" as a1 left join " + b.BT + u" as b1 on a1." + b.HK + u"=b1."
            + b.BK + (any.isEmpty() ? QString() : u" where " + TypeTest(b.TF, billType) + u'(' + any.join(u" or ") + u')')
            + u" group by a1." + b.BK + u") as b";
        sql = u"delete a from " + b.HT + u" as a left join " + linkSums + u" on a." + b.HK + u"=b." + b.BK + u" where "
              + (b.TF.isEmpty() ? u" a."_s : u" a." + b.TF + u'=' + QString::number(billType) + u" and a.") + b.DF + cut
              + AndIfAny(b.COND) + AndIfAny(nulls.join(u" and ")) + AndIfAny(heads.join(u" and "));
    } else {
        sql = u"delete a from " + b.HT + u" as a "
              + (b.TF.isEmpty() ? u" where a."_s : u" where a." + b.TF + u'=' + QString::number(billType) + u" and a.") + b.DF
              + cut + AndIfAny(b.COND) + AndIfAny(heads.join(u" and "));
    }

    sql += ExternalConditions(*info, b, SettleDate);
    if (Is(info->Item(u"DownLink"_s), 1)) {
        const auto downLinks = GetDownLinkConditions(billType, BillsInfo, SettleDate);
        for (const vb::Variant& condition : *downLinks)
            sql += condition.toString();
    }
    return sql;
}

std::shared_ptr<ItemList> CBillSettle::GetDownLinkConditions(qint32 billType, const KeyDict& BillsInfo, const KeyDict& SettleDate)
{
    const auto info = BillInfoOf(BillsInfo, billType);
    const Bill b(*info);
    const QString type = QString::number(billType);
    auto conditions = std::make_shared<ItemList>();
    for (const Link& link : LinksOf(*info, 1)) {
        const auto dependInfo = BillInfoOf(BillsInfo, link.dependType);
        const Bill d(*dependInfo);
        const QString later = u" and " + d.DF + u" >= '" + CutOf(*dependInfo, SettleDate) + u"')";
        if (Is(link.position, 2))
            conditions->Add(QString(u" and not exists (select 1 from " + d.HT + u" as a1 left join " + d.BT + u" as b1 on a1."
                                    + d.HK + u"= b1." + d.BK + u" where "
                                    + (link.LT.isEmpty() ? QString() : u"b1." + link.LT + u'=' + type + u" and ") + u" b1."
                                    + link.F + u"= a." + b.HK + later));
        else
            conditions->Add(QString(u" and not exists (select 1 from " + d.HT + u" as a1 " + u" where "
                                    + (link.LT.isEmpty() ? QString() : u"a1." + link.LT + u'=' + type + u" and ") + u" a1."
                                    + link.F + u"= a." + b.HK + later));
    }
    return conditions;
}

QString CBillSettle::GetDeleteOrphanBodySql(qint32, const KeyDict& DctBillInfo)
{
    const Bill b(DctBillInfo);
    if (b.BT.isEmpty())
        return QString();
    return u"delete b from " + b.BT + u" as b left join " + b.HT + u" as a on b." + b.BK + u" = a." + b.HK + u" where a." + b.HK
           + u" is null";
}

QString CBillSettle::GetDisableTriggerSql(const QString& table)
{
    return u"alter table " + table + u" disable trigger all";
}

std::shared_ptr<ItemList> CBillSettle::GetEnableTriggerSqls(const KeyDict& Tables)
{
    auto sqls = std::make_shared<ItemList>();
    for (int i = 1; i <= Tables.Count(); ++i)
        sqls->Add(QString(u"alter table " + Tables.Key(i) + u" enable trigger all"));
    return sqls;
}

std::shared_ptr<ItemList> CBillSettle::GetBillSettleSqls(qint32 billType, const KeyDict& BillsInfo, const KeyDict& SettleDate)
{
    auto sqls = std::make_shared<ItemList>();
    sqls->Append(*GetClearLinkSqls(billType, BillsInfo));
    sqls->Add(GetDeleteBillSql(billType, BillsInfo, SettleDate));
    return sqls;
}
