// The wizard's rules without a window: every period notice of Finish, every check of the
// source and target fields with its field and message, the DctTransact record, the length
// unit of the name fields, the version codes and the connection strings built from a record.
#include "wizard/TransactRules.h"

#include "suite/AcctMgr.h"
#include "support/EmbeddedServer.h"
#include "vb/vb.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace TransactRules;

namespace {

// A source whose subsystems stand where a carry-forward needs them: ledger at 2008/11,
// fixed assets and cash with it, receivables and payables one period on.
SourcePeriods Ready()
{
    // GLUsed and ARInit are integer flags, while FAUsed and CNUsed are bools. Each pair of year
    // and period is compared as one position, as the cases below show.
    SourcePeriods p;
    p.GLUsed = 1;
    p.GLYear = 2008;
    p.GLPeriod = 11;
    p.FAUsed = true;
    p.FAYear = 2008;
    p.FAPeriod = 11;
    p.CNUsed = true;
    p.CNYear = 2008;
    p.CNPeriod = 11;
    p.ARInit = 1;
    p.ARYear = 2008;
    p.ARPeriod = 12;
    p.APInit = 1;
    p.APYear = 2008;
    p.APPeriod = 12;
    return p;
}

// The same with logistics in use one period after the ledger, receivables and payables in
// its period.
SourcePeriods ReadyWithLogistics()
{
    // ICClosed = 1 brings logistics into the comparison. IC stands at 2008/12, the same position
    // as receivables and payables.
    SourcePeriods p = Ready();
    p.ICClosed = 1;
    p.ICYear = 2008;
    p.ICPeriod = 12;
    return p;
}

// An empty notice means FirstPeriodNotice returns no value. The arguments fill the %1 and %2 of a
// notice, for example {2008, 2010} for the ledger's year and the other subsystem's year.
struct PeriodCase
{
    const char* name;
    std::function<SourcePeriods()> source;
    QString notice; // empty: the carry may go on
    QVariantList arguments = {};
};

TEST(FirstPeriodNotice, TellsTheFirstSubsystemOutOfStepWithTheLedger)
{
    // Each case starts from Ready or ReadyWithLogistics and moves one subsystem, so only one rule
    // should fire.
    const PeriodCase cases[] = {
        {"ready", Ready, {}},
        {"ready with logistics", ReadyWithLogistics, {}},
        {"fixed assets behind",
         [] {
             auto p = Ready();
             // Fixed assets must match the ledger exactly: period 10 against 11 fails, and so does
             // 12.
             p.FAPeriod = 10;
             return p;
         },
         u"固定资产系统和总账系统当前期间不一致，不支持账套结转功能。"_s},
        {"fixed assets ahead",
         [] {
             auto p = Ready();
             p.FAPeriod = 12;
             return p;
         },
         u"固定资产系统和总账系统当前期间不一致，不支持账套结转功能。"_s},
        {"fixed assets in the next year at the ledger's period",
         [] {
             auto p = Ready();
             // Same period 11 but year 2009: the year counts in the comparison, not just the
             // month.
             p.FAYear = 2009;
             return p;
         },
         u"固定资产系统和总账系统当前期间不一致，不支持账套结转功能。"_s},
        {"fixed assets not in use are not compared",
         [] {
             auto p = Ready();
             // Year 1999 would fail if compared, so a pass proves an unused subsystem is skipped.
             p.FAUsed = false;
             p.FAYear = 1999;
             return p;
         },
         {}},
        {"cash in another year",
         [] {
             auto p = Ready();
             // Cash gets the same exact-match rule as fixed assets, with its own notice.
             p.CNYear = 2007;
             return p;
         },
         u"现金管理系统和总账系统当前期间不一致，不支持账套结转功能。"_s},
        {"cash in another period",
         [] {
             auto p = Ready();
             p.CNPeriod = 10;
             return p;
         },
         u"现金管理系统和总账系统当前期间不一致，不支持账套结转功能。"_s},
        {"cash not in use is not compared",
         [] {
             auto p = Ready();
             // Cash not in use is skipped even at period 3.
             p.CNUsed = false;
             p.CNPeriod = 3;
             return p;
         },
         {}},
        {"receivables in the ledger's period",
         [] {
             auto p = Ready();
             // Receivables must stand exactly one period after the ledger. The same period is
             // refused.
             p.ARPeriod = 11;
             return p;
         },
         u"总账系统期间一定要小于应收系统一期，否则不支持账套结转功能。"_s},
        {"receivables next year at period 1 after ledger period 12",
         [] {
             auto p = Ready();
             // The year boundary: ledger 2008/12 with receivables and payables at 2009/1 passes.
             // Fixed assets and cash move to 12 with the ledger, so they do not fail first.
             p.GLPeriod = p.FAPeriod = p.CNPeriod = 12;
             p.ARYear = p.APYear = 2009;
             p.ARPeriod = p.APPeriod = 1;
             return p;
         },
         {}},
        {"receivables next year at the wrong month",
         [] {
             auto p = Ready();
             // 2009/1 after a ledger at 2008/11 is two periods on. It is refused with the same
             // notice as the same-period case.
             p.ARYear = 2009;
             p.ARPeriod = 1;
             return p;
         },
         u"总账系统期间一定要小于应收系统一期，否则不支持账套结转功能。"_s},
        {"receivables two years on",
         [] {
             auto p = Ready();
             // A gap of two years gets a notice of its own that carries both years.
             p.ARYear = 2010;
             return p;
         },
         u"总账当前年份为：%1，应收当前年份为：%2，不符合结转账套的要求，不支持账套结转功能。"_s,
         {2008, 2010}},
        {"receivables not initialised are not compared",
         [] {
             auto p = Ready();
             // Not initialised (ARInit 0): even year 1990 passes, so receivables are not compared.
             p.ARInit = 0;
             p.ARYear = 1990;
             return p;
         },
         {}},
        {"receivables two periods ahead in the same year",
         [] {
             auto p = Ready();
             // The ledger moves to 10 and payables to 11, which is correct, while receivables stay
             // at 12. That is two periods ahead, so the receivables notice is expected.
             p.GLPeriod = p.FAPeriod = p.CNPeriod = 10;
             p.APPeriod = 11;
             return p;
         },
         u"总账系统期间一定要小于应收系统一期，否则不支持账套结转功能。"_s},
        {"payables two periods ahead in the same year",
         [] {
             auto p = Ready();
             // The mirror of the case above: receivables correct at 11, payables two ahead at 12.
             p.GLPeriod = p.FAPeriod = p.CNPeriod = 10;
             p.ARPeriod = 11;
             return p;
         },
         u"总账系统期间一定要小于应付系统一期，否则不支持账套结转功能。"_s},
        {"payables next year at the wrong month",
         [] {
             auto p = Ready();
             p.APYear = 2009;
             p.APPeriod = 1;
             return p;
         },
         u"总账系统期间一定要小于应付系统一期，否则不支持账套结转功能。"_s},
        {"payables in the ledger's period",
         [] {
             auto p = Ready();
             p.APPeriod = 11;
             return p;
         },
         u"总账系统期间一定要小于应付系统一期，否则不支持账套结转功能。"_s},
        {"payables two years on",
         [] {
             auto p = Ready();
             p.APYear = 2010;
             return p;
         },
         u"总账当前年份为：%1，应付当前年份为：%2，不符合结转账套的要求，不支持账套结转功能。"_s,
         {2008, 2010}},
        {"logistics: payables in another year",
         [] {
             auto p = ReadyWithLogistics();
             // With logistics in use, payables at 2009/12 give the notice comparing them with
             // logistics, not the ledger notice. Receivables and payables are measured against IC
             // here.
             p.APYear = 2009;
             return p;
         },
         u"应付当前年份与物流系统当前年份不一致，不支持账套结转功能。"_s},
        {"logistics: payables in another period",
         [] {
             auto p = ReadyWithLogistics();
             // Payables at 2008/11 against IC at 2008/12: same year, other period.
             p.APPeriod = 11;
             return p;
         },
         u"应付当前期间与物流系统当前期间不一致，不支持账套结转功能。"_s},
        {"logistics: receivables in another year",
         [] {
             auto p = ReadyWithLogistics();
             p.ARYear = 2009;
             return p;
         },
         u"应收当前年份与物流系统当前年份不一致，不支持账套结转功能。"_s},
        {"logistics: receivables in another period",
         [] {
             auto p = ReadyWithLogistics();
             p.ARPeriod = 11;
             return p;
         },
         u"应收当前期间与物流系统当前期间不一致，不支持账套结转功能。"_s},
        {"logistics in the ledger's period",
         [] {
             auto p = ReadyWithLogistics();
             // All three at the ledger's period agree with each other, so only the
             // ledger-to-logistics rule can fail.
             p.ICPeriod = p.ARPeriod = p.APPeriod = 11;
             return p;
         },
         u"总账系统期间一定要小于物流系统一期，否则不支持账套结转功能。"_s},
        {"logistics next year at the wrong month",
         [] {
             auto p = ReadyWithLogistics();
             // 2009/2 after a ledger at 2008/11 is not one period on. This next-year refusal
             // expects a text of its own, unlike the same-year case.
             p.ICYear = p.ARYear = p.APYear = 2009;
             p.ICPeriod = p.ARPeriod = p.APPeriod = 2;
             return p;
         },
         u"总账系统期间一定要小于物流一期，否则不支持账套结转功能。"_s},
        {"logistics two years on",
         [] {
             auto p = ReadyWithLogistics();
             // Two years on: the notice carries the ledger's year 2008 and the logistics year
             // 2010.
             p.ICYear = p.ARYear = p.APYear = 2010;
             return p;
         },
         u"总账当前年份为：%1，物流当前年份为：%2，不符合结转账套的要求，不支持账套结转功能。"_s,
         {2008, 2010}},
        {"logistics without receivables and payables",
         [] {
             auto p = ReadyWithLogistics();
             // Logistics alone passes when receivables and payables are not initialised, even at
             // year 1990.
             p.ARInit = p.APInit = 0;
             p.ARYear = p.APYear = 1990;
             return p;
         },
         {}},
    };
    // No value is compared as an empty text and an empty argument list, so a wrong notice and a
    // missing notice both fail.
    for (const PeriodCase& c : cases) {
        const std::optional<PeriodNotice> notice = FirstPeriodNotice(c.source());
        EXPECT_EQ(notice ? notice->text : QString(), c.notice) << c.name;
        EXPECT_EQ(notice ? notice->arguments : QVariantList(), c.arguments) << c.name;
    }
}

TEST(FirstPeriodNotice, ALedgerPeriodThatIsNoMonthIsAnError)
{
    SourcePeriods p = Ready();
    // Period 13 is no month. FirstPeriodNotice throws vb::Error TypeMismatch instead of returning
    // a notice, and ADD_FAILURE runs only if nothing was thrown.
    p.GLPeriod = 13;
    try {
        FirstPeriodNotice(p);
        ADD_FAILURE() << "period 13 was taken as a month";
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.number(), vb::err::TypeMismatch);
    }
}

// Fields that pass every check, for a source chosen on (local) with 12 periods.
WizardFields Valid()
{
    // Each Tag field holds the chosen set's own login, apart from the typed text beside it.
    // BuildDctTransact prefers the tag, as the test below shows.
    WizardFields f;
    f.sourceUser = u"Admin"_s;
    f.sourceUserTag = u"sa"_s;
    f.sourcePassword = u"typed"_s;
    f.sourcePasswordTag = u"Secret-1"_s;
    f.sourceServer = u"(local)"_s;
    f.sourceServerTag = u"(local)"_s;
    f.sourceDB = u"源公司"_s;
    f.sourceDBTag = u"SRC2026"_s;
    f.sourceDBMS = u"SQL Server2000"_s;
    f.sourceDBType = 1;
    f.targetUser = u"sa"_s;
    // Ten blanks, while the real value sits in targetPasswordTag.
    f.targetPassword = u"          "_s;
    f.targetPasswordTag = u"Secret-1"_s;
    f.targetServer = u"(local)"_s;
    f.targetDBMS = u"SQL Server2000"_s;
    f.acctNumber = u"2027.01"_s;
    f.acctName = u"新公司2027"_s;
    f.dbDir = u"Z:\\tmp\\"_s;
    f.year = u"2027"_s;
    f.period = u"1"_s;
    f.tranLog = 1;
    f.ZTType = u"3"_s;
    return f;
}

// field is the control name the failure points at. A pass expects both field and message empty.
struct FieldCase
{
    const char* name;
    std::function<void(WizardFields&)> change;
    QString field; // empty: every check passes
    QString message;
};

// The page is compared only when there is a failure. Source failures belong to page 1, target
// failures to page 4.
void ExpectChecks(const FieldCase& c, const std::optional<FieldFailure>& failure, int page)
{
    EXPECT_EQ(failure ? failure->field : QString(), c.field) << c.name;
    EXPECT_EQ(failure ? failure->message : QString(), c.message) << c.name;
    if (failure) {
        EXPECT_EQ(failure->page, page) << c.name;
    }
}

TEST(CheckSourceFields, RefusesTheFirstBlankOrOracleSourceField)
{
    // Text of blanks only counts as empty. Oracle is refused whatever its case, with "oracle 9i"
    // here and "ORACLE8" for the target. The last case shows the user is checked before the
    // server.
    const FieldCase cases[] = {
        {"valid", [](WizardFields&) {}, {}, {}},
        {"S1", [](WizardFields& f) { f.sourceUser = u"  "_s; }, u"Txtuid_0"_s, u"源数据库的系统用户名不能为空！"_s},
        {"S2", [](WizardFields& f) { f.sourceServer = {}; }, u"Cobdbserver_0"_s, u"源数据库的数据服务器不能为空！"_s},
        {"S3", [](WizardFields& f) { f.sourceDB = u" "_s; }, u"txtDB"_s, u"源数据库的数据实体不能为空！"_s},
        {"S4", [](WizardFields& f) { f.sourceDBMS = {}; }, u"cobDBMS_0"_s, u"源数据库的数据库类型不能为空！"_s},
        {"S5", [](WizardFields& f) { f.sourceDBMS = u"oracle 9i"_s; }, u"cobDBMS_0"_s,
         u"源数据库的数据库类型暂不能使用Oracle！"_s},
        {"S1 before S2", [](WizardFields& f) { f.sourceUser = f.sourceServer = {}; }, u"Txtuid_0"_s,
         u"源数据库的系统用户名不能为空！"_s},
    };
    for (const FieldCase& c : cases) {
        WizardFields f = Valid();
        c.change(f);
        ExpectChecks(c, CheckSourceFields(f), 1);
    }
}

// The target checks look up registered accounts and folders, so these tests run on the embedded
// server fixture.
class CheckTargetFieldsTest : public testing_support::EmbeddedServer
{};

TEST_F(CheckTargetFieldsTest, RefusesTheFirstFailingTargetFieldWithItsMessage)
{
    // 81 characters, one past what the account number accepts.
    const QString tooLong(81, u'a');
    const FieldCase cases[] = {
        {"valid", [](WizardFields&) {}, {}, {}},
        {"T1", [](WizardFields& f) { f.targetUser = {}; }, u"Txtuid_1"_s, u"目标数据库的系统用户名不能为空！"_s},
        {"T2", [](WizardFields& f) { f.targetServer = u"  "_s; }, u"Cobdbserver_1"_s, u"目标数据库的数据服务器不能为空！"_s},
        {"T3 other case", [](WizardFields& f) { f.targetServer = u"(LOCAL)"_s; }, u"Cobdbserver_1"_s,
         u"源数据库与目标数据库的数据服务器必须一致！"_s},
        {"T3 blanks around pass", [](WizardFields& f) { f.targetServer = u" (local) "_s; }, {}, {}},
        {"T4", [](WizardFields& f) { f.targetDBMS = {}; }, u"cobDBMS_1"_s, u"目标数据库的数据库类型不能为空！"_s},
        {"T5", [](WizardFields& f) { f.targetDBMS = u"ORACLE8"_s; }, u"cobDBMS_1"_s,
         u"目标数据库的数据库类型暂不能使用Oracle！"_s},
        {"T6", [](WizardFields& f) { f.acctNumber = {}; }, u"txtAcctNum"_s, u"目标数据库的账套号不能为空！"_s},
        {"T7", [](WizardFields& f) { f.acctNumber = u"20-27"_s; }, u"txtAcctNum"_s, u"目标数据库的账套号非法！"_s},
        {"T7 too long", [&](WizardFields& f) { f.acctNumber = tooLong; }, u"txtAcctNum"_s, u"目标数据库的账套号非法！"_s},
        {"T9", [](WizardFields& f) { f.acctName = u" "_s; }, u"TxtAccName"_s, u"目标数据库的账套名不能为空！"_s},
        {"T10 dot", [](WizardFields& f) { f.acctName = u"新.公司"_s; }, u"TxtAccName"_s, u"目标数据库的账套名非法！"_s},
        {"T11", [](WizardFields& f) { f.dbDir = {}; }, u"txtDBDir"_s, u"目标数据库的数据库文件路径不能为空！"_s},
        {"folder missing", [](WizardFields& f) { f.dbDir = u"Z:\\tmp\\no such folder\\"_s; }, u"txtDBDir"_s,
         u"目标数据库的数据库文件路径不存在或不能写入！"_s},
        {"folder not writable", [](WizardFields& f) { f.dbDir = u"/proc"_s; }, u"txtDBDir"_s,
         u"目标数据库的数据库文件路径不存在或不能写入！"_s},
        {"folder relative", [](WizardFields& f) { f.dbDir = u"books"_s; }, u"txtDBDir"_s,
         u"目标数据库的数据库文件路径不存在或不能写入！"_s},
        {"folder in host form", [](WizardFields& f) { f.dbDir = u" /tmp/ "_s; }, {}, {}},
        {"T12", [](WizardFields& f) { f.year = {}; }, u"TxtYear"_s, u"结转账套会计年度不能为空！"_s},
        {"T13", [](WizardFields& f) { f.period = {}; }, u"TxtPeriod"_s, u"结转账套会计期间不能为空！"_s},
        {"T14", [](WizardFields& f) { f.year = u"20x7"_s; }, u"TxtYear"_s, u"结转账套会计年度不合法！"_s},
        {"T15", [](WizardFields& f) { f.period = u"one"_s; }, u"TxtPeriod"_s, u"结转账套会计期间不合法！"_s},
        {"T14 not whole", [](WizardFields& f) { f.year = u"2027.0"_s; }, u"TxtYear"_s, u"结转账套会计年度不合法！"_s},
        {"T15 not whole", [](WizardFields& f) { f.period = u"1.5"_s; }, u"TxtPeriod"_s, u"结转账套会计期间不合法！"_s},
        {"T15 signed", [](WizardFields& f) { f.period = u"+1"_s; }, u"TxtPeriod"_s, u"结转账套会计期间不合法！"_s},
        {"T15 blanks around pass", [](WizardFields& f) { f.period = u" 2 "_s; }, {}, {}},
        {"T16 1899", [](WizardFields& f) { f.year = u"1899"_s; }, u"TxtYear"_s, u"结转账套会计年度不合法！"_s},
        {"T16 10000", [](WizardFields& f) { f.year = u"10000"_s; }, u"TxtYear"_s, u"结转账套会计年度不合法！"_s},
        {"T16 beyond 16 bits", [](WizardFields& f) { f.year = u"99999"_s; }, u"TxtYear"_s, u"结转账套会计年度不合法！"_s},
        {"T16 1900", [](WizardFields& f) { f.year = u"1900"_s; }, {}, {}},
        {"T16 9999", [](WizardFields& f) { f.year = u"9999"_s; }, {}, {}},
        {"T17 0", [](WizardFields& f) { f.period = u"0"_s; }, u"TxtPeriod"_s, u"结转账套会计期间不合法！"_s},
        {"T17 12", [](WizardFields& f) { f.period = u"12"_s; }, {}, {}},
        {"T17 13", [](WizardFields& f) { f.period = u"13"_s; }, u"TxtPeriod"_s, u"结转账套会计期间不合法！"_s},
    };
    // Each case changes one field of Valid, so its message alone identifies the check that fired.
    // The 12 passed below is the source year's number of periods.
    for (const FieldCase& c : cases) {
        WizardFields f = Valid();
        c.change(f);
        ExpectChecks(c, CheckTargetFields(f, 12), 4);
    }
}

TEST_F(CheckTargetFieldsTest, TheNewPeriodIsBoundByTheSourceYearsNumberOfPeriods)
{
    struct Case
    {
        qint32 periods;
        QString period;
        bool passes;
    };
    // The period runs from 1 up to the source year's periods: 13 allows 13 but not 14, and 4
    // refuses 5 and even 12.
    const Case cases[] = {
        {13, u"13"_s, true}, {13, u"14"_s, false}, {4, u"4"_s, true}, {4, u"5"_s, false}, {4, u"12"_s, false},
    };
    for (const Case& c : cases) {
        WizardFields f = Valid();
        f.period = c.period;
        const std::optional<FieldFailure> failure = CheckTargetFields(f, c.periods);
        EXPECT_EQ(!failure, c.passes) << c.periods << " periods, period " << c.period.toStdString();
        if (failure) {
            EXPECT_EQ(failure->field, u"TxtPeriod"_s);
            EXPECT_EQ(failure->message, u"结转账套会计期间不合法！"_s);
        }
    }
}

TEST_F(CheckTargetFieldsTest, ADuplicateAccountIsToldInTheManagersWordsWithoutAPageOrField)
{
    // 2027.01 is taken under another name. 2027.02 carries Valid's account name, so number 2027.03
    // passes the number check and fails on the name.
    suite::AcctMgr().AddAccount(u"2027.01"_s, u"别的公司"_s, u"Provider=SQLOLEDB.1;Server=(local);database=OTHER"_s, 0, 1,
                                u"(local)"_s, u"sa"_s, u"Secret-1"_s, u"OTHER"_s, u"3.0.01.12"_s);
    suite::AcctMgr().AddAccount(u"2027.02"_s, u"新公司2027"_s, u"Provider=SQLOLEDB.1;Server=(local);database=OTHER2"_s, 0, 1,
                                u"(local)"_s, u"sa"_s, u"Secret-1"_s, u"OTHER2"_s, u"3.0.01.12"_s);
    const std::pair<QString, QString> cases[] = {
        {u"2027.01"_s, u"目标数据库的账套号重复！"_s},
        {u"2027.03"_s, u"目标数据库的账套名重复！"_s},
    };
    for (const auto& [number, message] : cases) {
        WizardFields f = Valid();
        f.acctNumber = number;
        const std::optional<FieldFailure> failure = CheckTargetFields(f, 12);
        ASSERT_TRUE(failure) << number.toStdString();
        EXPECT_EQ(failure->message, message);
        // These two messages come from the account manager already translated. They point at no
        // page (-1) and no field.
        EXPECT_TRUE(failure->translated);
        EXPECT_EQ(failure->page, -1);
        EXPECT_TRUE(failure->field.isEmpty());
    }
}

TEST(BuildDctTransact, SetsTheEighteenKeysInOrderPreferringTheChosenSetsOwnLogin)
{
    const auto record = BuildDctTransact(Valid());
    // Key takes a 1-based index, and the keys must come back in insertion order.
    QStringList keys;
    for (int i = 1; i <= record->Count(); ++i)
        keys << record->Key(i);
    EXPECT_EQ(keys,
              (QStringList{u"User"_s, u"SourcePassword"_s, u"Sourcedbserver"_s, u"SourceDB"_s, u"SourceDBMS"_s, u"SourceDBType"_s,
                           u"ObjUid"_s, u"ObjPassword"_s, u"Objdbserver"_s, u"ObjDBMS"_s, u"ObjNumber"_s, u"ObjDbName"_s,
                           u"ObjDbDir"_s, u"objDBType"_s, u"NewYear"_s, u"NewPeriod"_s, u"ZTType"_s, u"TranLog"_s}));

    // Every field its own value, so that two keys given each other's field show.
    WizardFields f = Valid();
    // Every value is made distinct. objDBType is still expected as 1 while sourceDBType is 3, so
    // it is not copied from the source type.
    f.sourceDBType = 3;
    f.targetUser = u"carrier"_s;
    f.targetPasswordTag = u"Target-2"_s;
    f.targetServer = u"(LOCAL)"_s;
    f.targetDBMS = u"SQL Server 2005"_s;
    f.period = u"6"_s;
    f.tranLog = 0;
    f.ZTType = u"7"_s;
    // User is expected as "sa", the sourceUserTag, not the typed "Admin". ObjPassword is the tag
    // "Target-2", not the blank targetPassword.
    const std::pair<QString, QVariant> values[] = {
        {u"User"_s, u"sa"_s},
        {u"SourcePassword"_s, u"Secret-1"_s},
        {u"Sourcedbserver"_s, u"(local)"_s},
        {u"SourceDB"_s, u"SRC2026"_s},
        {u"SourceDBMS"_s, u"SQL Server2000"_s},
        {u"SourceDBType"_s, 3},
        {u"ObjUid"_s, u"carrier"_s},
        {u"ObjPassword"_s, u"Target-2"_s},
        {u"Objdbserver"_s, u"(LOCAL)"_s},
        {u"ObjDBMS"_s, u"SQL Server 2005"_s},
        {u"ObjNumber"_s, u"2027.01"_s},
        {u"ObjDbName"_s, u"新公司2027"_s},
        {u"ObjDbDir"_s, u"Z:\\tmp\\"_s},
        {u"objDBType"_s, 1},
        {u"NewYear"_s, u"2027"_s},
        {u"NewPeriod"_s, u"6"_s},
        {u"ZTType"_s, u"7"_s},
        {u"TranLog"_s, 0},
    };
    const auto distinct = BuildDctTransact(f);
    ASSERT_EQ(distinct->Count(), int(std::size(values)));
    QSet<QString> texts;
    for (const auto& [key, value] : values) {
        EXPECT_EQ(distinct->Item(key).toString(), value.toString()) << key.toStdString();
        texts.insert(value.toString());
    }
    // If two values were equal, a swap of their keys would go unseen, so the fixture's own
    // distinctness is checked too.
    EXPECT_EQ(texts.size(), int(std::size(values))) << "two keys of the fixture share a value";

    // Before a source is chosen the typed texts are taken.
    WizardFields typed = Valid();
    // Empty tags mean no set was chosen, so the typed user, password and database are used, and
    // the typed target password as well.
    typed.sourceUserTag = typed.sourcePasswordTag = typed.sourceServerTag = typed.sourceDBTag = QString();
    typed.targetPasswordTag = QString();
    typed.targetPassword = u"pw"_s;
    const auto fromTyped = BuildDctTransact(typed);
    EXPECT_EQ(fromTyped->Item(u"User"_s), u"Admin"_s);
    EXPECT_EQ(fromTyped->Item(u"SourcePassword"_s), u"typed"_s);
    EXPECT_EQ(fromTyped->Item(u"SourceDB"_s), u"源公司"_s);
    EXPECT_EQ(fromTyped->Item(u"ObjPassword"_s), u"pw"_s);
}

TEST(GetLength, CountsTwoForEveryCharacterFromCode256)
{
    // Code 256 and up counts two, so "é" (U+00E9) counts 1, "A新" counts 3, and 40 CJK characters
    // count 80.
    const std::pair<QString, qint32> cases[] = {
        {u""_s, 0}, {u"abc"_s, 3}, {u"é"_s, 1}, {u"新公司"_s, 6}, {u"A新"_s, 3}, {QString(40, u'账'), 80},
    };
    for (const auto& [text, length] : cases)
        EXPECT_EQ(GetLength(text), length) << text.toStdString();
}

TEST(VersionCode, MapsReleaseNamesAndDottedNumbers)
{
    const std::pair<QString, qint32> cases[] = {
        {u"QL2004"_s, 204}, {u"QL2008"_s, 208}, {u" qlv3 sp2 "_s, 302}, {u"QLV3.5"_s, 305},    {u"QLV3.8"_s, 308},
        {u"3.0.05"_s, 305}, {u"3.0.08"_s, 308}, {u"2.8.01.12"_s, 292},  {u"3.0.01.12"_s, 312}, {u"3.0.5"_s, 305},
        {u"3.05"_s, 0},     {u"V3.0.05"_s, 0},  {u"QLV4"_s, 0},         {QString(), 0},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(VersionCode(text), code) << text.toStdString();
    for (const QString& text : {u"3.0.05"_s, u"QLV3.8"_s, u"3.0.108"_s})
        EXPECT_TRUE(IsVersion305Or308(text)) << text.toStdString();
    for (const QString& text : {u"3.0.06"_s, u"QLV3 SP3"_s, u"3.0.01.12"_s, QString()})
        EXPECT_FALSE(IsVersion305Or308(text)) << text.toStdString();
}

TEST(BuildConnectStringFromDict, GivesTheFormTheConnectionTypeNames)
{
    // An invalid conType leaves the ConType key out of the record entirely, so a missing key is
    // tested alongside the values 0 and 4.
    const auto record = [](const QVariant& conType, const QString& uid = u"Acc2027"_s) {
        KeyDict dict;
        dict.SetItem(u"UID"_s, uid);
        if (conType.isValid())
            dict.SetItem(u"ConType"_s, conType);
        dict.SetItem(u"SysUID"_s, u"sa"_s);
        dict.SetItem(u"SysPWD"_s, u"pw"_s);
        dict.SetItem(u"Server"_s, u"LEDGER"_s);
        return dict;
    };
    // ConType 1 gives Server/database with Persist Security Info, and 2 gives Data Source/Initial
    // Catalog. 3 uses integrated security with no user or password.
    EXPECT_EQ(BuildConnectStringFromDict(record(1)),
              u"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=pw;Server=LEDGER;database=Acc2027"_s);
    EXPECT_EQ(BuildConnectStringFromDict(record(2)),
              u"Provider=SQLOLEDB.1;User ID=sa;Password=pw;Data Source=LEDGER;Initial Catalog=Acc2027"_s);
    EXPECT_EQ(BuildConnectStringFromDict(record(3)),
              u"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Server=LEDGER;database=Acc2027"_s);
    // A missing ConType, 0 or 4 each give an empty string, and so does an empty UID.
    for (const QVariant& conType : {QVariant(), QVariant(0), QVariant(4)})
        EXPECT_EQ(BuildConnectStringFromDict(record(conType)), QString()) << conType.toString().toStdString();
    EXPECT_EQ(BuildConnectStringFromDict(record(1, QString())), QString());

    // Only the database is required: the other keys default to empty.
    KeyDict bare;
    bare.SetItem(u"UID"_s, u"Acc2027"_s);
    bare.SetItem(u"ConType"_s, 2);
    // Missing SysUID, SysPWD and Server come out as empty values, and the keys stay in the string.
    EXPECT_EQ(BuildConnectStringFromDict(bare), u"Provider=SQLOLEDB.1;User ID=;Password=;Data Source=;Initial Catalog=Acc2027"_s);
    // A password holding ";" stays one value.
    KeyDict quoted = record(1);
    quoted.SetItem(u"SysPWD"_s, u"a;b"_s);
    // The value is wrapped in double quotes, so the ";" inside cannot end the Password entry.
    EXPECT_TRUE(BuildConnectStringFromDict(quoted).contains(u";Password=\"a;b\";"_s));
}

} // namespace
