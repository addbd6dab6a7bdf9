// The client-side static recordset: navigation, fields, filters, detaching and the
// following results of a batch.
#include "AdoTesting.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using adotest::ErrorNumberOf;
using Kind = ado::RecordingProvider::CallKind;

namespace {

const qint32 NoCurrentRecord = ado::HResult(3021);
const qint32 ObjectClosed = ado::HResult(3704);
const qint32 ItemNotFound = ado::HResult(3265);
const qint32 BadArguments = ado::HResult(3001);

// Five sets of the account-set manager's list, with the types a server would declare.
ado::RowSet AccountRows()
{
    return adotest::Rows({{u"FID"_s, ado::type::Integer, 4},
                          {u"FAcctName"_s, ado::type::VarWChar, 80},
                          {u"FDBName"_s, ado::type::VarChar, 128},
                          {u"FBuildDate"_s, ado::type::DBTimeStamp, 16},
                          {u"FNote"_s, ado::type::VarChar, 50}},
                         {{1, u"Demo"_s, u"AIS2026"_s, QDate(2025, 12, 31), u"first"_s},
                          {2, u"Test"_s, u"AIS2026"_s, QDate(2026, 1, 1), vb::Null()},
                          {3, u"O'Brien"_s, u"AIS2025"_s, QDate(2026, 3, 15), u"Demo set"_s},
                          {4, u"Demo"_s, u"AIS2024"_s, u"2024-06-30 08:00:00"_s, vb::Null()},
                          {5, u"总账"_s, u"AIS2023"_s, QDate(2023, 2, 1), u"zz"_s}});
}

// This collects FID for each visible row, from the first row to the end. RecordCount is checked
// first because MoveFirst on an empty set raises NoCurrentRecord, as AnEmptySetIsAtBothEnds shows.
QList<int> VisibleIds(ado::Recordset& rs)
{
    QList<int> ids;
    if (rs.RecordCount() == 0)
        return ids;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        ids.append(rs.Fields().Item(u"FID"_s).Value().toInt());
    return ids;
}

} // namespace

// A new set stands on row 1. Stepping past the last row gives Eof and adPosEOF, and stepping
// before the first gives Bof. A further step, or a read there, raises NoCurrentRecord.
// MovePrevious from Eof lands back on row 5. setAbsolutePosition counts from 1, so 3 is O'Brien,
// found by a field name in different case.
TEST(Recordset, NavigatesAllRowsAndRefusesToRunOffTheEnds)
{
    auto rs = ado::Recordset::FromRowSet(AccountRows());
    EXPECT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->AbsolutePosition(), 1);

    rs->MoveLast();
    EXPECT_EQ(rs->Fields()[0].Value().toInt(), 5);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->AbsolutePosition(), ado::adPosEOF);
    EXPECT_EQ(ErrorNumberOf([&] { rs->MoveNext(); }), NoCurrentRecord);
    EXPECT_EQ(ErrorNumberOf([&] { rs->Fields()[0].Value(); }), NoCurrentRecord);

    rs->MovePrevious();
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    EXPECT_FALSE(rs->Eof());
    EXPECT_EQ(ErrorNumberOf([&] { rs->MovePrevious(); }), NoCurrentRecord);
    rs->setAbsolutePosition(3);
    EXPECT_EQ(rs->Fields()[u"fAcctName"_s].Value().toString(), u"O'Brien"_s);
}

// A set with no rows is at Eof and Bof together. Its columns are still there, but any move or read
// raises NoCurrentRecord.
TEST(Recordset, AnEmptySetIsAtBothEnds)
{
    auto rs = ado::Recordset::FromRowSet(adotest::Rows({{u"Name"_s, ado::type::VarWChar, 128}}, {}));
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->Fields().Count(), 1);
    EXPECT_EQ(ErrorNumberOf([&] { rs->MoveFirst(); }), NoCurrentRecord);
    EXPECT_EQ(ErrorNumberOf([&] { rs->MoveNext(); }), NoCurrentRecord);
    EXPECT_EQ(ErrorNumberOf([&] { rs->Fields()[u"Name"_s].Value(); }), NoCurrentRecord);
}

// The Fields object taken before the moves follows the current row. ActualSize is the byte length
// of the current value. For example, "Demo" as wide text gives 8, "AIS2007"-style text like
// "AIS2026" gives 7, an integer gives 4 and a null gives 0. On row 5, the two-character wide name
// gives 4 and "zz" gives 2.
TEST(Recordset, FieldsByNameAndIndexCarryTheProvidersColumns)
{
    auto rs = ado::Recordset::FromRowSet(AccountRows());
    ado::Fields fields = rs->Fields();
    EXPECT_EQ(fields.Count(), 5);
    EXPECT_EQ(fields[1].Name(), u"FAcctName"_s);
    EXPECT_EQ(fields[u"FACCTNAME"_s].Type(), ado::type::VarWChar);
    EXPECT_EQ(fields[u"fdbname"_s].DefinedSize(), 128);
    EXPECT_EQ(fields[u"FID"_s].DefinedSize(), 4);
    EXPECT_EQ(fields[u"FAcctName"_s].ActualSize(), 8); // wide text: two bytes a character
    EXPECT_EQ(fields[u"FDBName"_s].ActualSize(), 7);
    EXPECT_EQ(fields[u"FID"_s].ActualSize(), 4);
    rs->MoveNext();
    EXPECT_TRUE(vb::IsNull(fields[u"FNote"_s].Value()));
    EXPECT_EQ(fields[u"FNote"_s].ActualSize(), 0);
    rs->MoveLast();
    EXPECT_EQ(fields[u"FAcctName"_s].ActualSize(), 4);
    EXPECT_EQ(fields[u"FNote"_s].ActualSize(), 2);

    // Names outside the set, and indexes outside 0 to 4, raise ItemNotFound. After Close, even
    // reading state like Eof or RecordCount raises ObjectClosed.
    EXPECT_EQ(ErrorNumberOf([&] { rs->Fields()[u"FMissing"_s]; }), ItemNotFound);
    EXPECT_EQ(ErrorNumberOf([&] { rs->Fields()[5]; }), ItemNotFound);
    EXPECT_EQ(ErrorNumberOf([&] { rs->Fields()[-1]; }), ItemNotFound);

    rs->Close();
    EXPECT_EQ(rs->State(), ado::adStateClosed);
    EXPECT_EQ(ErrorNumberOf([&] { rs->Fields(); }), ObjectClosed);
    EXPECT_EQ(ErrorNumberOf([&] { rs->Eof(); }), ObjectClosed);
    EXPECT_EQ(ErrorNumberOf([&] { rs->RecordCount(); }), ObjectClosed);
    EXPECT_EQ(ErrorNumberOf([&] { rs->Close(); }), ObjectClosed);
}

TEST(RecordsetFilter, ShowsTheRowsThatMeetTheCriteria)
{
    // Each pair gives a filter and the visible IDs in row order. Column names and text comparisons
    // ignore case, so 'demo' finds rows 1 and 4. The text '4' compares as an integer, and brackets
    // can wrap a name. Text can be written with doubled apostrophes or inside #...#. LIKE takes *
    // or % at the end or at both ends. "= NULL" and "<> null" test for null. Dates are accepted as
    // #m/d/yyyy# or in ISO form with a time.
    const std::pair<QString, QList<int>> cases[] = {
        {u"FID=3"_s, {3}},
        {u"FID >= 2 AND FID < 4"_s, {2, 3}},
        {u"FID<>1 and fid<>5"_s, {2, 3, 4}},
        {u"FID = '4'"_s, {4}},
        {u"FDBNAME='AIS2026' AND FACCTNAME='Demo'"_s, {1}},
        {u"FAcctName='demo'"_s, {1, 4}},
        {u"FAcctName='Demo' OR FAcctName='Test'"_s, {1, 2, 4}},
        {u"(FID=1 AND FAcctName='Demo') OR (FID=2) OR FID=5"_s, {1, 2, 5}},
        {u"((FID=1))"_s, {1}},
        {u"[FAcctName]='O''Brien'"_s, {3}},
        {u"FAcctName=#O'Brien#"_s, {3}},
        {u"FAcctName='总账'"_s, {5}},
        {u"FAcctName > 'P'"_s, {2, 5}},
        {u"FDBName LIKE 'ais2026*'"_s, {1, 2}},
        {u"FDBName LIKE 'AIS202%'"_s, {1, 2, 3, 4, 5}},
        {u"FNote LIKE '*em*'"_s, {3}},
        {u"FNote LIKE '%e%'"_s, {3}},
        {u"FNote = NULL"_s, {2, 4}},
        {u"FNote <> null"_s, {1, 3, 5}},
        {u"FBuildDate >= #1/1/2026#"_s, {2, 3}},
        {u"FBuildDate < #2025-12-31#"_s, {4, 5}},
        {u"FBuildDate = #2024-06-30 08:00:00#"_s, {4}},
        {u"FID=3.0"_s, {3}},
    };
    auto rs = ado::Recordset::FromRowSet(AccountRows());
    for (const auto& [criteria, ids] : cases) {
        rs->setFilter(criteria);
        EXPECT_EQ(VisibleIds(*rs), ids) << criteria.toStdString();
        // Filter gives back exactly the text that was set, not a normalised form.
        EXPECT_EQ(rs->Filter().toString(), criteria);
    }
}

// A filter that hides every row leaves the set at both ends with a count of 0. An empty string
// clears it just as adFilterNone does, returning to row 1, and Filter then reports adFilterNone.
TEST(RecordsetFilter, HidingEveryRowLeavesBothEndsAndClearingShowsAllAgain)
{
    auto rs = ado::Recordset::FromRowSet(AccountRows());
    rs->setFilter(u"FID=99"_s);
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(rs->RecordCount(), 0);

    rs->setFilter(QString());
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_EQ(rs->Filter(), QVariant(ado::adFilterNone));

    rs->setFilter(u"FID=2"_s);
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->setFilter(ado::adFilterNone);
    EXPECT_EQ(rs->RecordCount(), 5);
}

TEST(RecordsetFilter, RefusesMalformedCriteriaAndKeepsTheFilterItHad)
{
    // The refusals include LIKE with a leading wildcard only or one in the middle, LIKE on an
    // integer, text that is not a number against an integer, NULL with ">", a bad date, a missing
    // or doubled operator, two conditions without AND, and an OR group in parentheses joined by
    // AND.
    const QString malformed[] = {
        u"FDBNAME='O'Brien' AND FACCTNAME='Demo'"_s, // the apostrophe ends the text early
        u"FACCTNAME='Demo"_s,
        u"FID="_s,
        u"FID 3"_s,
        u"FID=3)"_s,
        u"(FID=3"_s,
        u"FID=3 AND"_s,
        u"(FID=1 OR FID=2) AND FAcctName='Demo'"_s,
        u"FAcctName LIKE 'D*o'"_s,
        u"FAcctName LIKE '*o'"_s,
        u"FID LIKE '3*'"_s,
        u"FID='three'"_s,
        u"FID > NULL"_s,
        u"FBuildDate = #not a date#"_s,
        u"FID=3 FID=4"_s,
        u"FID == 3"_s,
    };
    auto rs = ado::Recordset::FromRowSet(AccountRows());
    rs->setFilter(u"FID<3"_s);
    // Each refusal raises BadArguments and keeps the earlier FID<3 filter, so the count stays at 2
    // rows.
    for (const QString& criteria : malformed) {
        EXPECT_EQ(ErrorNumberOf([&] { rs->setFilter(criteria); }), BadArguments) << criteria.toStdString();
        EXPECT_EQ(rs->RecordCount(), 2) << criteria.toStdString();
    }
    try {
        rs->setFilter(malformed[0]);
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), -2146825287); // 0x800A0BB9
        EXPECT_EQ(e.description(),
                  u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."_s);
    }
    // An unknown column raises ItemNotFound rather than BadArguments. A number that is not
    // adFilterNone is refused as BadArguments.
    EXPECT_EQ(ErrorNumberOf([&] { rs->setFilter(u"FMissing=1"_s); }), ItemNotFound);
    EXPECT_EQ(ErrorNumberOf([&] { rs->setFilter(7); }), BadArguments);
}

class RecordsetOnConnection : public ::testing::Test
{
protected:
    ado::RecordingProvider provider{u"SQLOLEDB"_s};
    ado::ConnectionPtr cn = std::make_shared<ado::Connection>();

    // Every test opens without a login, through the provider registered as "SQLOLEDB" by the
    // member above.
    void SetUp() override { cn->Open(u"Provider=SQLOLEDB.1;Data Source=(local);Initial Catalog=AIS2026"_s); }
};

// Both recordsets come from the same statement. Only the detached one survives Close on the
// connection: the attached one closes with it. The detached one keeps its rows and can still be
// filtered.
TEST_F(RecordsetOnConnection, DetachedRowsOutliveTheConnection)
{
    provider.On(u"select * from t_RZAccount_gl"_s).Return(AccountRows());
    auto attached = cn->Execute(u"select * from t_RZAccount_gl"_s);
    auto detached = cn->Execute(u"select * from t_RZAccount_gl"_s);
    EXPECT_EQ(detached->ActiveConnection(), cn);
    detached->setActiveConnection(nullptr);
    EXPECT_EQ(detached->ActiveConnection(), nullptr);

    cn->Close();
    EXPECT_EQ(attached->State(), ado::adStateClosed);
    ASSERT_EQ(detached->State(), ado::adStateOpen);
    EXPECT_EQ(detached->RecordCount(), 5);
    detached->setFilter(u"FID=4"_s);
    EXPECT_EQ(detached->Fields()[u"FDBName"_s].Value().toString(), u"AIS2024"_s);
}

TEST_F(RecordsetOnConnection, NextRecordsetWalksTheResultsOfABatch)
{
    const ado::RowSet first = adotest::Rows({{u"A"_s, ado::type::Integer, 4}}, {{1}, {2}});
    const ado::RowSet second = adotest::Rows({{u"B"_s, ado::type::VarChar, 10}}, {{u"x"_s}});
    // The script mixes counts and row sets: 3, rows, 2, 5, rows, 1.
    provider.On(u"batch"_s).Affect(3).Return(first).Affect(2).Affect(5).Return(second).Affect(1);

    qint64 affected = 0;
    // Execute reports the count that comes before the first row set, which is 3.
    auto rs = cn->Execute(u"batch"_s, &affected);
    EXPECT_EQ(affected, 3);
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Fields()[0].Name(), u"A"_s);

    // NextRecordset closes the current set and sums the counts up to the next row set: 2 plus 5
    // gives 7. The new set keeps the same connection.
    auto next = rs->NextRecordset(&affected);
    EXPECT_EQ(rs->State(), ado::adStateClosed);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(affected, 7);
    EXPECT_EQ(next->Fields()[u"B"_s].Value().toString(), u"x"_s);
    EXPECT_EQ(next->ActiveConnection(), cn);

    // When no row set follows, the result is null and the trailing count of 1 is still reported.
    EXPECT_EQ(next->NextRecordset(&affected), nullptr);
    EXPECT_EQ(affected, 1);
}

TEST_F(RecordsetOnConnection, OpenRunsTheSourceOnTheGivenConnection)
{
    provider.On(u"select name from sysfiles  order by fileid"_s)
        .Return(adotest::Rows({{u"name"_s, ado::type::WChar, 128}}, {{u"AIS_Data"_s}, {u"AIS_Log"_s}}));
    provider.On(u"update t set a=1"_s).Affect(4);

    ado::Recordset rs;
    // Without a connection, Open raises 3709. Opening an already open recordset raises 3705.
    EXPECT_EQ(ErrorNumberOf([&] { rs.Open(u"select name from sysfiles  order by fileid"_s); }), ado::HResult(3709));
    rs.setCursorLocation(ado::adUseClient);
    rs.Open(u"select name from sysfiles  order by fileid"_s, cn, ado::adOpenStatic, ado::adLockReadOnly);
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(ErrorNumberOf([&] { rs.Open(u"select name from sysfiles  order by fileid"_s, cn); }), ado::HResult(3705));
    rs.Close();

    // A source that only changes rows leaves the recordset closed instead of raising an error.
    rs.Open(u"update t set a=1"_s, cn);
    EXPECT_EQ(rs.State(), ado::adStateClosed);

    // A connection string opens a new connection, whose DefaultDatabase comes from that string's
    // Initial Catalog.
    rs.Open(u"select name from sysfiles  order by fileid"_s,
            u"Provider=SQLOLEDB.1;Data Source=(local);Initial Catalog=AIS2025"_s);
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_NE(rs.ActiveConnection(), cn);
    EXPECT_EQ(rs.ActiveConnection()->DefaultDatabase(), u"AIS2025"_s);

    cn->Close();
    ado::Recordset late;
    // A connection that has been closed counts as no connection, so Open raises 3709 again.
    EXPECT_EQ(ErrorNumberOf([&] { late.Open(u"select 1"_s, cn); }), ado::HResult(3709));
}
