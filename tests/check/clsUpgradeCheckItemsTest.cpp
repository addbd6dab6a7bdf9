// How the engine judges single items: every kind of procedure, a check that fails to run,
// a component that cannot be created or that finds rows, texts from the language columns,
// and the engine's own failures, told in the information box.
#include "CheckSampleSet.h"

#include "com/Com.h"
#include "support/LanguageFixture.h"
#include "shared/mdlLanguage.h"
#include "support/MsgBoxRecorder.h"
#include "ui/MsgBox.h"

using namespace Qt::StringLiterals;
using check_test::CheckSampleSet;
using check_test::SignalLog;

namespace {

// Joins the messages the engine writes into sMsg. Each failure ends in a double CrLf, so splitting
// on one gives a part per failure plus an empty last part; two failures give three parts.
const QString CrLf = u"\r\n"_s;

// Builds on CheckSampleSet for tests that need a set without planted problems, plus catalogue
// items of the test's own.
class clsUpgradeCheckItems : public CheckSampleSet
{
protected:
    // A clean set whose catalogue also holds the given items (FID, type, procedure, must fix).
    struct Extra
    {
        int fid;
        QString type;
        QString procedure;
        // Written to FMustFix. Item 7005 uses 2 and finds rows, yet bNotPass stays false and only
        // bHaveWarnning is set. Items with 1 that fail to run set neither flag.
        int mustFix;
    };
    // Order matters here. InitDB runs the check-data scripts first, since they lay the catalogue.
    // The extras are inserted next. InitTemplate comes last, so each extra gets a report row of
    // its own.
    void MakeCleanWith(std::initializer_list<Extra> extras)
    {
        info = fixtures::SampleSet::Create(u"(local)"_s, testing_support::Login, testing_support::Password, u"CLEAN"_s, 2026, 6);
        Dctpara.SetItem(u"sCnn"_s, info.connectString);
        db = Connect(info.database);
        // This engine only prepares the data. The test runs the check on an engine of its own.
        clsUpgradeCheck engine;
        QString sMsg;
        ASSERT_TRUE(engine.InitDB(Dctpara, sMsg));
        // Extras take FIndex 100, 101 and so on. The tests expect them to follow the eight items
        // of the sample catalogue, which they read as report items 1 to 8.
        int index = 100;
        for (const Extra& extra : extras)
            db->Execute(u"insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FProcedureType, FProcedure,"
                        " FMustFix) values ("_s
                        + QString::number(extra.fid) + u", '10.3ToNew', "_s + QString::number(index++) + u", 'item "_s
                        + QString::number(extra.fid) + u"', '"_s + extra.type + u"', '"_s + extra.procedure + u"', "_s
                        + QString::number(extra.mustFix) + u")"_s);
        ASSERT_TRUE(engine.InitTemplate(Dctpara, sMsg));
    }
};

// A check component that finds the users of the set named in the parameters, and leaves a
// note of the version it was asked about.
class UsersCheck : public ICheckComponent
{
public:
    // Copies CheckVer into SeenVer so the test can see which version the engine passed. It then
    // opens its own connection from sCnn and returns every user row.
    ado::RecordsetPtr Check(KeyDict& Dctpara) override
    {
        Dctpara.SetItem(u"SeenVer"_s, Dctpara.Item(u"CheckVer"_s));
        auto conn = std::make_shared<ado::Connection>();
        conn->Open(vb::CStr(Dctpara.Item(u"sCnn"_s)));
        return conn->Execute(u"select FUserID, FName from t_User"_s);
    }
};

TEST_F(clsUpgradeCheckItems, EachKindOfProcedureIsJudgedByWhatItGives)
{
    // Registers the name for the scope's lifetime, so a COM item naming it creates a UsersCheck.
    // 7002 names an unregistered component and so cannot be created.
    com::ScopedRegistration usersCheck(u"Mirovane.UsersCheck"_s, [] { return std::make_shared<UsersCheck>(); });
    // Covers a failing query, a missing component, a blank procedure with a lowercase type, a text
    // item, a component whose type has blanks around it, and a query with no rows.
    MakeCleanWith({{7001, u"PROC"_s, u"select FName from t_NoSuchTable"_s, 1},
                   {7002, u"COM"_s, u"Mirovane.NoSuchCheck"_s, 1},
                   {7003, u"proc"_s, u"   "_s, 1},
                   {7004, u"TXT"_s, u"Repair.txt"_s, 1},
                   {7005, u" Com "_s, u"Mirovane.UsersCheck"_s, 2},
                   {7006, u"PROC"_s, u"select FUserID from t_User where 1=0"_s, 1}});
    clsUpgradeCheck engine;
    // The preset text shows that the engine appends to sMsg rather than replacing it.
    QString sMsg = u"before"_s;
    ASSERT_TRUE(engine.UpgradeCheck(Dctpara, sMsg, false, true));

    const auto report = engine.VctCheckRpt();
    // 14 is the eight items of the clean set plus the six extras.
    ASSERT_EQ(report->Count(), 14);
    const qint32 users = Scalar(db, u"select count(*) from t_User"_s).toInt();
    ASSERT_GT(users, 0);
    // A check that fails to run (7001, 7002) and the TXT item both count as passed with no
    // recordset. The blank procedure fails with none. Rows from the component fail the item; zero
    // rows from a query pass it.
    const std::tuple<int, int, qint32> cases[] = {
        // FID, FSuccess, rows (-1: no recordset)
        {7001, 1, -1}, {7002, 1, -1}, {7003, 0, -1}, {7004, 1, -1}, {7005, 0, users}, {7006, 1, 0},
    };
    for (const auto& [fid, success, rows] : cases) {
        const auto item = ItemOf(*report, fid);
        EXPECT_EQ(vb::CLng(item->Item(u"FSuccess"_s)), success) << fid;
        const ado::RecordsetPtr rs = CheckRows(*item);
        EXPECT_EQ(rs ? rs->RecordCount() : -1, rows) << fid;
    }
    // On the clean set, each of the sample catalogue's own items passes.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(vb::CLng(report->Object<KeyDict>(i)->Item(u"FSuccess"_s)), 1) << "clean item " << i;

    // Only the component's rows count, and only as a warning: the blank procedure fails
    // without setting either flag.
    EXPECT_FALSE(vb::CBool(Dctpara.Item(u"bNotPass"_s)));
    EXPECT_TRUE(vb::CBool(Dctpara.Item(u"bHaveWarnning"_s)));
    // The component saw the version that preparation stored in CheckVer.
    EXPECT_EQ(Dctpara.Item(u"SeenVer"_s).toString(), info.version);
    // The engine hands back the component's rows detached from their connection.
    EXPECT_EQ(CheckRows(*ItemOf(*report, 7005))->ActiveConnection(), nullptr);

    const QStringList parts = sMsg.split(CrLf + CrLf);
    ASSERT_EQ(parts.size(), 3) << sMsg.toStdString();
    // The first failure follows straight on from the preset text. Only its start is compared,
    // because the reason comes from the server.
    EXPECT_TRUE(parts[0].startsWith(u"before正在检查[item 7001]时执行select FName from t_NoSuchTable出错，原因："_s));
    EXPECT_EQ(parts[1],
              u"正在检查[item 7002]时执行Mirovane.NoSuchCheck出错，原因："_s + vb::ErrorText(vb::err::CantCreateObject));
    // The empty part is what follows the double CrLf after the last failure.
    EXPECT_EQ(parts[2], QString());
}

// A check text that gives no row set is a fault of the catalogue: the run ends with the
// information box, and leaves the overall result unwritten.
TEST_F(clsUpgradeCheckItems, ACheckWithoutARowSetEndsTheRun)
{
    // An update gives no row set, which the engine treats as a fault of the whole run rather than
    // of one item.
    MakeCleanWith({{7001, u"PROC"_s, u"update t_User set FName=FName where 1=0"_s, 1}});
    testing_support::MsgBoxRecorder boxes;
    clsUpgradeCheck engine;
    SignalLog log(engine);
    QString sMsg;
    // The run returns false. It shows one information box and never emits SetCheckResult.
    EXPECT_FALSE(engine.UpgradeCheck(Dctpara, sMsg, false, true));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(u"升级前检查出错!原因:"_s));
    EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::Information);
    EXPECT_FALSE(log.lines.join(u'\n').contains(u"result:"_s));
    // bNotPass is not even created, since the overall result is written only when the run
    // completes.
    EXPECT_FALSE(Dctpara.Exists(u"bNotPass"_s));
    // The eight sample items sort before 7001 (FIndex 100), so they ran and stay in the report.
    EXPECT_EQ(engine.VctCheckRpt()->Count(), 8) << "the items checked before stay in the report";
    EXPECT_EQ(sMsg, QString());
}

TEST_F(clsUpgradeCheckItems, TextsComeFromTheColumnsOfTheUiLanguage)
{
    // Prepares the set once; the engine inside the block is destroyed before the language loop
    // below.
    MakePlanted();
    {
        clsUpgradeCheck engine;
        Prepare(engine);
    }
    // FRptCaption falls back to the caption when the language's column is empty.
    db->Execute(u"update t_DBUpgradeCheck_t set FRptCaption_en = '' where FID = 501"_s);

    // Each entry gives the language code, the suffix of its columns, and the module name expected
    // for 501. Chinese (simplified) reads the columns without a suffix.
    const std::tuple<QString, QString, QString> languages[] = {{u"en"_s, u"_en"_s, u"Receivables and payables"_s},
                                                               {u"cht"_s, u"_cht"_s, u"應收應付"_s},
                                                               {u"chs"_s, u""_s, u"应收应付"_s}};
    for (const auto& [code, S, module] : languages) {
        SCOPED_TRACE(code.toStdString());
        testing_support::UseLanguage(code);
        clsUpgradeCheck engine;
        SignalLog log(engine);
        QString sMsg;
        ASSERT_TRUE(engine.UpgradeCheck(Dctpara, sMsg, false, true));
        // These rows are read in FIndex order, in step with the report, so the report must follow
        // the same order.
        const ado::RecordsetPtr expected =
            db->Execute(u"select FCaption"_s + S + u" as c, FDescription"_s + S + u" as d, FRptCaption"_s + S + u" as r, FTitle"_s
                        + S + u" as t from t_DBUpgradeCheck_t order by FIndex"_s);
        for (const auto& value : *engine.VctCheckRpt()) {
            const auto item = ObjectAs<KeyDict>(value);
            const QString caption = expected->Fields()[u"c"_s].Value().toString();
            const QString rptCaption = expected->Fields()[u"r"_s].Value().toString();
            EXPECT_EQ(item->Item(u"FCaption"_s).toString(), caption);
            EXPECT_EQ(item->Item(u"FDescription"_s).toString(), expected->Fields()[u"d"_s].Value().toString());
            // An empty report caption falls back to the caption of the same language.
            EXPECT_EQ(item->Item(u"FRptCaption"_s).toString(), rptCaption.isEmpty() ? caption : rptCaption);
            EXPECT_EQ(item->Item(u"FTitle"_s).toString(), expected->Fields()[u"t"_s].Value().toString());
            // Each item's progress message uses the translated caption.
            EXPECT_TRUE(log.lines.contains(u"msg:"_s + mdlLanguage::FormatLangText(u"正在检查：%1"_s, caption)));
            expected->MoveNext();
        }
        const auto settled = ItemOf(*engine.VctCheckRpt(), 501);
        EXPECT_EQ(settled->Item(u"FSysTem"_s).toString(), module);
        // The first scheme's name also comes from the language's column.
        const auto scheme = settled->Object<ItemList>(u"FScheme"_s)->Object<KeyDict>(1);
        EXPECT_EQ(scheme->Item(u"FName"_s).toString(),
                  Scalar(db, u"select FName"_s + S + u" from t_DBUpgradeScheme_t where FEntryID = 50101"_s).toString());
        // 0,1 means not passed but with a warning, the same in every language.
        EXPECT_EQ(log.lines.last(), u"result:0,1"_s);
    }
}

TEST_F(clsUpgradeCheckItems, EngineFailuresAreToldInTheInformationBox)
{
    testing_support::MsgBoxRecorder boxes;
    KeyDict nowhere;
    // A server that does not exist, so each engine call below fails on connecting.
    nowhere.SetItem(u"sCnn"_s, u"Provider=SQLOLEDB.1;User ID=sa;Password=x;Server=NOSUCH;database=none"_s);
    nowhere.SetItem(u"CheckVer"_s, u"3.0.01.12"_s);
    clsUpgradeCheck engine;
    SignalLog log(engine);
    QString sMsg = u"kept"_s;
    EXPECT_FALSE(engine.InitDB(nowhere, sMsg));
    EXPECT_FALSE(engine.UpgradeCheck(nowhere, sMsg, false, true));
    auto report = std::make_shared<ItemList>();
    auto item = std::make_shared<KeyDict>();
    item->SetItem(u"FSuccess"_s, 1);
    item->SetItem(u"FSchemeID"_s, 0);
    item->SetItem(u"FEntryID"_s, 1);
    report->Add(item);
    engine.setVctCheckRpt(report);
    // SaveRpt needs a report to try writing, so a one-item report is set first.
    EXPECT_FALSE(engine.SaveRpt(nowhere));

    // One prefix per failing call above, in call order.
    const QString prefixes[] = {u"初始化检查数据出错!原因:"_s, u"升级前检查出错!原因:"_s, u"保存升级检查报告失败！原因："_s};
    ASSERT_EQ(boxes.boxes().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(boxes.boxes()[i].text.startsWith(prefixes[i])) << boxes.boxes()[i].text.toStdString();
        // Longer than the prefix means a reason follows it.
        EXPECT_GT(boxes.boxes()[i].text.size(), prefixes[i].size());
        EXPECT_EQ(boxes.boxes()[i].call.buttons, vb::mb::Information);
    }
    // None of these three failures touch sMsg; they are told only in the box.
    EXPECT_EQ(sMsg, u"kept"_s);
    EXPECT_FALSE(nowhere.Exists(u"bNotPass"_s));
    EXPECT_FALSE(log.lines.join(u'\n').contains(u"result:"_s));

    // InitTemplate tells its failure in sMsg alone, also for a version without a number.
    EXPECT_FALSE(engine.InitTemplate(nowhere, sMsg));
    // kept (4 characters) plus a double CrLf (4) makes 8, so more than 8 means a reason stands in
    // between.
    EXPECT_TRUE(sMsg.startsWith(u"kept"_s) && sMsg.endsWith(CrLf + CrLf) && sMsg.size() > 8);
    MakePlanted();
    // An empty version exercises the case without a number.
    Dctpara.SetItem(u"CheckVer"_s, u""_s);
    sMsg.clear();
    EXPECT_FALSE(engine.InitTemplate(Dctpara, sMsg));
    EXPECT_TRUE(sMsg.endsWith(CrLf + CrLf));
    // Only the earlier version's rows exist, so the failed InitTemplate made no report rows.
    EXPECT_EQ(
        Scalar(db, u"select count(*) from t_DBUpgradeReport_t where FVersion <> '"_s + fixtures::EarlierReportVersion + u"'"_s)
            .toInt(),
        0);
    // InitTemplate showed no box of its own.
    EXPECT_EQ(boxes.boxes().size(), 3u);
}

} // namespace
