// The wizard's readers of the source set on a sample set: where the ledger, inventory,
// receivables and payables stand, the kept source login and connection string, and single
// profile values with their defaults.
#include "BaseTransactSampleServer.h"

#include "vb/vb.h"

using namespace Qt::StringLiterals;
using namespace BaseTransact;

namespace carry_test {

// Each test starts from a new sample set Acc2010 at 2010 period 12. Run sends a statement straight
// to that set, so a test can change its profile rows before the readers see them.
class SourceReaders : public BaseTransactServer
{
protected:
    void SetUp() override
    {
        BaseTransactServer::SetUp();
        connectString = MakeSample(u"Acc2010"_s, 2010, 12).connectString;
    }

    static void Run(const QString& statement) { Connect(u"Acc2010"_s)->Execute(statement); }

    // Kept for the tests that call the profile readers with a connection string of their own
    // rather than through a source record.
    QString connectString;
};

TEST_F(SourceReaders, GetSourcePeriodInfoFillsThePeriodsAndKeepsTheSourceLogin)
{
    // The name is padded with spaces, yet the connect string checked below names Acc2010 without
    // them, so the name must be trimmed on the way.
    KeyDict source = Transact(u" Acc2010 "_s);
    GetSourcePeriodInfo(source);
    // A set ready for its carry: the ledger at 2010/12, the other modules already in 2011/1.
    const std::pair<QString, int> expected[] = {
        {u"Year"_s, 2010},       {u"Period"_s, 12},      {u"PeriodConst"_s, 12},  {u"FICCurYear"_s, 2011}, {u"FICCurPeriod"_s, 1},
        {u"FARCurYear"_s, 2011}, {u"FARCurPeriod"_s, 1}, {u"FAPCurYear"_s, 2011}, {u"FAPCurPeriod"_s, 1},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(vb::CLng(source.Item(key)), value) << key.toStdString();
    // GetSourcePeriodInfo also fills these globals as a side effect, besides writing the period
    // keys into the record.
    EXPECT_EQ(g_strUser, Login);
    EXPECT_EQ(g_strServer, LocalServer);
    EXPECT_EQ(g_strSourceConnectString, BuildConnectString(u"Acc2010"_s, ConTypeSqlLogin));
    // These readers take no connection string, and they run only after GetSourcePeriodInfo has
    // kept the source connect string.
    EXPECT_EQ(vb::CStr(GetSourceProfileValue(u"GL"_s, u"CurrentYear"_s)), u"2010");
    EXPECT_EQ(vb::CStr(GetSourceRPProfileValue(u"ARP"_s, u"FARCurPeriod"_s)), u"1");
    // A key with no row reads here as 0.
    EXPECT_EQ(GetSourceProfileValue(u"GL"_s, u"NoSuchKey"_s), vb::Variant(0));
}

TEST_F(SourceReaders, AnEmptyUserReachesTheSourceWithIntegratedSecurity)
{
    KeyDict source = Transact(u"Acc2010"_s);
    // With an empty User, the expected connection turns from the SQL login to integrated security.
    source.SetItem(u"User"_s, QString());
    GetSourcePeriodInfo(source);
    EXPECT_EQ(g_strSourceConnectString, BuildConnectString(u"Acc2010"_s, ConTypeIntegrated));
}

TEST_F(SourceReaders, AMissingOrZeroPeriodCountMeansTwelve)
{
    // Both cases run on the same set, so the delete follows the update, and each case reads the
    // source again; both must give 12.
    for (const QString& statement : {u"update t_SystemProfile set FValue = '0' where FCategory = 'GL' and FKey = 'PeriodCount'"_s,
                                     u"delete from t_SystemProfile where FCategory = 'GL' and FKey = 'PeriodCount'"_s}) {
        Run(statement);
        KeyDict source = Transact(u"Acc2010"_s);
        GetSourcePeriodInfo(source);
        EXPECT_EQ(vb::CLng(source.Item(u"PeriodConst"_s)), 12) << statement.toStdString();
    }
}

TEST_F(SourceReaders, KeysWithoutARowStayUnsetAndNullsReadAsZero)
{
    // Without these rows the receivables and payables keys are absent from the record, not zero.
    Run(u"delete from t_RP_SystemProfile"_s);
    Run(u"update t_SystemProfile set FValue = null where FCategory = 'IC' and FKey = 'CurrentPeriod'"_s);
    KeyDict source = Transact(u"Acc2010"_s);
    GetSourcePeriodInfo(source);
    for (const QString& key : {u"FARCurYear"_s, u"FARCurPeriod"_s, u"FAPCurYear"_s, u"FAPCurPeriod"_s})
        EXPECT_FALSE(source.Exists(key)) << key.toStdString();
    // A null FValue reads as 0, while the year still comes from its own row: 2011.
    EXPECT_EQ(vb::CLng(source.Item(u"FICCurPeriod"_s)), 0);
    EXPECT_EQ(vb::CLng(source.Item(u"FICCurYear"_s)), 2011);
}

TEST_F(SourceReaders, ASourceThatCannotBeReachedLeavesThePeriodsUnset)
{
    KeyDict source = Transact(u"NoSuchSet"_s);
    // The set does not exist, so the read fails: no key is written, and no error reaches the test.
    GetSourcePeriodInfo(source);
    for (const QString& key : {u"Year"_s, u"Period"_s, u"PeriodConst"_s, u"FICCurYear"_s, u"FARCurYear"_s})
        EXPECT_FALSE(source.Exists(key)) << key.toStdString();
}

TEST_F(SourceReaders, GetSystemProfileValueGivesDefaultsForWhatIsNotThere)
{
    Run(u"insert into t_SystemProfile (FCategory, FKey, FValue) values ('GL', 'Blank', null)"_s);
    EXPECT_EQ(vb::CStr(GetSystemProfileValue(connectString, u"GL"_s, u"CurrentYear"_s)), u"2010");
    // A row holding null gives 0. An absent row gives the default argument, which is an empty
    // string when none is passed.
    EXPECT_EQ(GetSystemProfileValue(connectString, u"GL"_s, u"Blank"_s), vb::Variant(0));
    EXPECT_EQ(GetSystemProfileValue(connectString, u"GL"_s, u"Absent"_s), vb::Variant(QString()));
    EXPECT_EQ(GetSystemProfileValue(connectString, u"GL"_s, u"Absent"_s, vb::Variant(7)), vb::Variant(7));
    EXPECT_EQ(vb::CStr(GetRPSystemProfileValue(connectString, u"ARP"_s, u"FAPCurYear"_s)), u"2011");
    // A value with an apostrophe is a parameter, not SQL.
    EXPECT_EQ(GetSystemProfileValue(connectString, u"GL'"_s, u"x' or '1'='1"_s), vb::Variant(QString()));
    // Anything that fails gives Empty.
    const QString refused = fixtures::SampleSet::ConnectString(LocalServer, Login, u"wrong"_s, u"Acc2010"_s);
    // A refused login gives Empty even though 7 was passed, so a failure wins over the default.
    EXPECT_TRUE(vb::IsEmpty(GetSystemProfileValue(refused, u"GL"_s, u"CurrentYear"_s, vb::Variant(7))));
}

TEST(ClearCommandParameters, RemovesEveryParameter)
{
    ado::Command command;
    for (const QString& value : {u"IC"_s, u"ARP"_s, u"GL"_s})
        command.Parameters().Append(command.CreateParameter(QString(), ado::type::VarChar, ado::adParamInput, 30, value));
    ClearCommandParameters(command);
    EXPECT_EQ(command.Parameters().Count(), 0);
    // A second call on an empty collection must leave it at zero as well.
    ClearCommandParameters(command);
    EXPECT_EQ(command.Parameters().Count(), 0);
}

} // namespace carry_test
