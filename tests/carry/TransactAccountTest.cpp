// The carry-forward procedure end to end on sample sets of the embedded server: a whole run
// gives a registered new set whose books open balanced on the old closing, with its progress
// in order; every class of failure shows one warning box, and drops the half-made new
// database exactly where it must.
#include "TransactAccountFixture.h"

#include "shared/Publics.h"
#include "registry/Registry.h"
#include "suite/AcctMgr.h"
#include "suite/LogServer.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace carry_test {
namespace {

// A whole run on the default sample source must succeed, show no warning box and leave no override
// cursor behind; on failure the assertion prints every box text so the cause is visible.
TEST_F(TransactAccountRun, CarriesTheSourceIntoARegisteredSetOpeningOnTheOldClosing)
{
    MakeSource();
    KeyDict record = Finish();
    ASSERT_TRUE(BaseTransact::TransactAccount(record)) << BoxTexts().join(u"\n").toStdString();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The account list must hold exactly the new database, registered under the account number of
    // the first period of the new year.
    const QString newDB = BaseTransact::g_strNewDBName;
    EXPECT_EQ(NewDatabases(), QStringList{newDB});
    const ado::RecordsetPtr sets = Publics::GetAcctMgr()->GetAccountList();
    ASSERT_FALSE(sets->Eof());
    EXPECT_EQ(sets->Fields().Item(u"FDBName"_s).Value().toString(), newDB);
    EXPECT_EQ(sets->Fields().Item(u"FAcctNumber"_s).Value().toString(), u"2027.01"_s);

    // Every opening balance of 2027/1 is the 2026/12 closing of the source, the books
    // balance, and the old periods are gone.
    const auto scalar = [&](const QString& query) { return Scalar(Connect(newDB), query); };
    // The new database must have 2027/1 balance rows, and none dated earlier: FYear * 100 +
    // FPeriod packs a period into one number, so 2026/12 gives 202612, which is below 202701 and
    // would be counted.
    EXPECT_GT(scalar(u"select count(*) from t_Balance where FYear = 2027 and FPeriod = 1"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"select count(*) from t_Balance where FYear * 100 + FPeriod < 202701"_s).toInt(), 0);
    // The left join pairs each new 2027/1 row with the source's 2026/12 row for the same account,
    // detail and currency. A row counts if it has no partner (o.FAccountID is null) or if its
    // opening or closing differs from the old closing. A zero count means each opening equals the
    // old closing and no movement has been posted yet.
    EXPECT_EQ(scalar(u"select count(*) from t_Balance n left join "_s + SourceDB
                     + u"..t_Balance o on o.FYear = 2026 and o.FPeriod = 12 and o.FAccountID = n.FAccountID"
                       " and o.FDetailID = n.FDetailID and o.FCurrencyID = n.FCurrencyID"
                       " where n.FYear = 2027 and n.FPeriod = 1 and (o.FAccountID is null"
                       " or n.FBeginBalance <> o.FEndBalance or n.FEndBalance <> o.FEndBalance)"_s)
                  .toInt(),
              0);
    // The opening balances of the first period must sum to exactly zero, which the test takes as
    // the books balancing.
    EXPECT_EQ(scalar(u"select sum(FBeginBalance) from t_Balance where FYear = 2027 and FPeriod = 1"_s).toDouble(), 0.0);
    // The fixed-asset and cash modules carried themselves into the new period.
    EXPECT_EQ(scalar(u"select FValue from t_SystemProfile where FCategory = 'FA' and FKey = 'CurrentYear'"_s).toString(),
              u"2027"_s);
    // The fixed-asset and cash modules keep their current year under different categories and keys
    // of t_SystemProfile, so each one is checked on its own.
    EXPECT_EQ(scalar(u"select FValue from t_SystemProfile where FCategory = 'CN' and FKey = 'CN_CURRENT_YEAR'"_s).toString(),
              u"2027"_s);
    // t_DetailFunc must exist with a fixed row count after the run; the next test shows that the
    // table is missing when the fixed-asset step is skipped.
    EXPECT_EQ(scalar(u"select count(*) from t_DetailFunc"_s).toInt(), 29);
    // The old log went; the carry's own entry is the one left.
    EXPECT_EQ(scalar(u"select count(*) from t_Log where FFunction <> '账套结转'"_s).toInt(), 0);

    // page.lines collects only the success lines, in the order the steps finished.
    EXPECT_EQ(page.lines, (QStringList{u"检测源数据库账套信息成功......"_s, u"备份账套成功......"_s, u"恢复账套成功......"_s,
                                       u"固定资产结转新账套数据成功......"_s, u"总账系统结转新账套成功......"_s,
                                       u"应收应付结转新账套成功......"_s, u"工资管理结转新账套成功......"_s,
                                       u"供应链管理结转新账套成功......"_s}));
    // Entries that start with the SQL-file prefix are left out, so the fixed list below covers
    // only the named steps.
    QStringList steps;
    for (const auto& [text, value] : page.progress)
        if (!text.startsWith(u"正在执行结转账套的SQL文件"_s))
            steps.append(text + u" " + QString::number(value));
    // Each entry is its text followed by the progress value. The values never fall, and several
    // steps share a value, such as 60 twice and 95 three times, so the order of the texts is
    // checked along with the numbers.
    EXPECT_EQ(steps, (QStringList{u"正在检测源数据库账套信息...... 5"_s,
                                  u"检测源数据库账套信息成功...... 8"_s,
                                  u"正在检测目标数据库账套信息...... 10"_s,
                                  u"检测目标数据库账套信息成功...... 15"_s,
                                  u"正在备份账套...... 18"_s,
                                  u"备份账套成功...... 32"_s,
                                  u"正在恢复账套...... 40"_s,
                                  u"恢复账套成功...... 50"_s,
                                  u"正在结转新账套数据...... 55"_s,
                                  u"结转新账套数据成功...... 60"_s,
                                  u"固定资产结转新账套数据...... 60"_s,
                                  u"固定资产结转新账套数据成功...... 65"_s,
                                  u"现金管理结转新账套数据...... 65"_s,
                                  u"现金管理结转新账套数据成功...... 75"_s,
                                  u"正在删除新账套不用的数据...... 75"_s,
                                  u"删除新账套不用的数据成功...... 78"_s,
                                  u"正在设置新账套信息...... 80"_s,
                                  u"正在结转新账套数据...... 85"_s,
                                  u"结转新账套数据成功...... 88"_s,
                                  u"正在结转新账套准备相关系统数据...... 90"_s,
                                  u"结转新账套准备相关数据成功...... 95"_s,
                                  u"正在结转新账套相关系统数据...... 95"_s,
                                  u"结转新账套数据相关系统成功...... 95"_s,
                                  u"账套结转成功...... 98"_s,
                                  u"正在注册新结转账套...... 98"_s,
                                  u"注册新结转账套成功...... 100"_s}));
}

TEST_F(TransactAccountRun, AnInstallationWithoutFixedAssetsOrCashLeavesThemAsTheyWere)
{
    // Before the source is made, the registry entry under the '1' subkey of SubSysKey is rewritten
    // with FSubSysID 1. The assertions below show that the run then skips the fixed-asset and cash
    // steps.
    const QString key = QString::fromUtf16(suite::LogServer::SubSysKey);
    registry::Write(key + u"\\1"_s, u"FSubSysID"_s, 1);
    MakeSource();
    KeyDict record = Finish();
    ASSERT_TRUE(BaseTransact::TransactAccount(record)) << BoxTexts().join(u"\n").toStdString();

    // The success text also appears later at 88, so the value 60 picks the earlier entry. mid(i,
    // 2) takes that entry and the one after it. If no match is found, around stays empty and the
    // comparison below fails.
    QList<std::pair<QString, int>> around;
    for (qsizetype i = 0; i < page.progress.size(); ++i)
        if (page.progress.at(i).first == u"结转新账套数据成功......"_s && page.progress.at(i).second == 60)
            around = page.progress.mid(i, 2);
    // Progress goes straight from 60 to the deletion step at 75, with none of the module steps at
    // 60, 65 and 75 that the full run shows.
    EXPECT_EQ(around,
              (QList<std::pair<QString, int>>{{u"结转新账套数据成功......"_s, 60}, {u"正在删除新账套不用的数据......"_s, 75}}));
    EXPECT_FALSE(page.lines.contains(u"固定资产结转新账套数据成功......"_s));
    // The fixed-asset year in the carried database is still the source's 2026.
    const auto connection = Connect(BaseTransact::g_strNewDBName);
    EXPECT_EQ(
        Scalar(connection, u"select FValue from t_SystemProfile where FCategory = 'FA' and FKey = 'CurrentYear'"_s).toString(),
        u"2026"_s);
    // Nor were the fixed-asset module's detail functions refreshed.
    EXPECT_EQ(Scalar(connection, u"select count(*) from sysobjects where name = 't_DetailFunc'"_s).toInt(), 0);
}

TEST_F(TransactAccountRun, ARefusalBeforeTheBackupMakesNothing)
{
    // Each case is a refusal that must come before the backup, so neither a backup file nor a new
    // database may exist afterwards.
    struct Case
    {
        const char* name;
        bool payrollAhead;
        const char* password;
        const char* box;
    };
    const Case cases[] = {
        {"payroll already in the new period", true, "Secret-1", "工资系统结转账套的新年期必须大于源账套的当前年期。"},
        {"wrong source password", false, "wrong", "登录的用户名/口令/数据库服务器名有误，请重新输入!\r\n错误描述:"},
    };
    // Every case builds a fresh source and drops it at the end of the loop, so the next case can
    // create it again under the same name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::SampleOptions options;
        options.payrollAhead = c.payrollAhead;
        MakeSource(options);
        KeyDict record = Finish();
        record.SetItem(u"SourcePassword"_s, QString::fromLatin1(c.password));
        // Boxes build up across cases, so the check expects exactly one more box than before the
        // run, not one box in total.
        const size_t shown = boxes.boxes().size();
        EXPECT_FALSE(BaseTransact::TransactAccount(record));
        ASSERT_EQ(boxes.boxes().size(), shown + 1);
        // Only the start of the text is compared, because the second message goes on with an error
        // description from the server.
        EXPECT_TRUE(boxes.boxes().back().text.startsWith(QString::fromUtf8(c.box))) << boxes.boxes().back().text.toStdString();
        EXPECT_FALSE(QFile::exists(hostFile(u"Ledger2027.Bak"_s)));
        EXPECT_TRUE(NewDatabases().isEmpty());
        Connect(u"master"_s)->Execute(u"drop database "_s + SourceDB);
    }
}

// Each case breaks a different step after the restore. Only the log-deletion and registration
// failures keep the new database; every other failure must drop it.
TEST_F(TransactAccountRun, AFailureAfterTheRestoreDropsOrKeepsTheNewDatabaseByItsStep)
{
    struct Case
    {
        const char* name;
        fixtures::SampleOptions options;
        // Run on the source before the carry.
        QString plant;
        const char* box;
        bool keepsNewDatabase;
        // Done on the server before the carry.
        std::function<void()> prepare = {};
    };
    // Takes a pointer to one bool member of SampleOptions and returns default options with just
    // that flag set.
    const auto withOption = [](bool fixtures::SampleOptions::*option) {
        fixtures::SampleOptions options;
        options.*option = true;
        return options;
    };
    // The settlement profile case expects an empty box prefix, which every text starts with, so
    // for that case only the single new box is checked.
    const Case cases[] = {
        {"balance carry", {}, u"drop table t_ProfitAndLoss"_s, "结转数据失败！\r\n错误描述:", false},
        {"fixed assets out of step",
         withOption(&fixtures::SampleOptions::fixedAssetsOutOfStep),
         {},
         "固定资产结转新账套数据失败。",
         false},
        {"cash out of step", withOption(&fixtures::SampleOptions::cashOutOfStep), {}, "现金管理结转新账套数据失败。", false},
        {"log deletion", {}, u"drop table t_Log"_s, "删除数据失败！\r\n错误描述:", true},
        {"settings: a subsystem past the new period",
         {},
         u"update t_SubSys set Fyear = 2027, Fperiod = 2 where Fnumber = 'IC' and Fcheckout = 0"_s,
         "物流的当前业务期间大于结转账套会计期间",
         false},
        {"settlement profile script", {}, u"drop table t_billsettle create table t_billsettle (fbilltype int)"_s, "", false},
        {"bill settlement raises",
         withOption(&fixtures::SampleOptions::billCycle),
         {},
         "账套结转失败。错误号：-2147221404 错误：",
         false},
        {"registration",
         {},
         {},
         "账套结转成功，但注册新结转账套不成功!",
         true,
         [] {
             // A set registered ahead of the run under 2027.01, the number the carried set takes,
             // makes registration the step that fails.
             Publics::GetAcctMgr()->AddAccount(u"2027.01"_s, u"Other"_s,
                                               u"Provider=SQLOLEDB.1;Data Source=(local);Initial Catalog=OTHERDB"_s, 1, 1,
                                               LocalServer, Login, Password, u"OTHERDB"_s, u"3.0.01.12"_s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSource(c.options);
        if (!c.plant.isEmpty())
            Connect(SourceDB)->Execute(c.plant);
        if (c.prepare)
            c.prepare();
        KeyDict record = Finish();
        const size_t shown = boxes.boxes().size();
        // page.lines is cleared so that index 2 refers to this run's third success line. value(2)
        // gives an empty string when there are fewer lines, so the check fails instead of reading
        // out of range.
        page.lines.clear();
        EXPECT_FALSE(BaseTransact::TransactAccount(record));
        ASSERT_EQ(boxes.boxes().size(), shown + 1);
        const QString text = boxes.boxes().back().text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.box))) << text.toStdString();
        // The restore success line must be present, which shows each failure happened after the
        // restore.
        EXPECT_EQ(page.lines.value(2), u"恢复账套成功......"_s);
        EXPECT_EQ(NewDatabases().size(), c.keepsNewDatabase ? 1 : 0);
        // Kept databases, the source and the backup file are removed, so the next case starts from
        // nothing.
        for (const QString& name : NewDatabases())
            Connect(u"master"_s)->Execute(u"drop database "_s + name);
        Connect(u"master"_s)->Execute(u"drop database "_s + SourceDB);
        QFile::remove(hostFile(u"Ledger2027.Bak"_s));
    }
}

// The registration clash makes the whole call return false, yet the carried database stays behind.
TEST_F(TransactAccountRun, AFailingRegistrationKeepsTheCarriedSet)
{
    MakeSource();
    Publics::GetAcctMgr()->AddAccount(u"2027.01"_s, u"Other"_s,
                                      u"Provider=SQLOLEDB.1;Data Source=(local);Initial Catalog=OTHERDB"_s, 1, 1, LocalServer,
                                      Login, Password, u"OTHERDB"_s, u"3.0.01.12"_s);

    KeyDict record = Finish();
    EXPECT_FALSE(BaseTransact::TransactAccount(record));
    EXPECT_EQ(BoxTexts(), QStringList{u"账套结转成功，但注册新结转账套不成功!"_s});
    EXPECT_EQ(NewDatabases(), QStringList{BaseTransact::g_strNewDBName});
    // Kept on purpose: the user's, never taken for a killed run's leftover.
    BaseTransact::DropUnfinishedDatabases();
    EXPECT_EQ(NewDatabases(), QStringList{BaseTransact::g_strNewDBName});
    // The kept database already holds the new period in its profile, so it is a finished carry and
    // not a half-made one.
    EXPECT_EQ(Scalar(Connect(BaseTransact::g_strNewDBName),
                     u"select FValue from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'YearPeriod'"_s)
                  .toString(),
              u"2027-01"_s);
}

// The error handler's box joins four looked-up fragments and the error's own texts; the
// settlement's cycle message is one the settlement does not translate.
TEST_F(TransactAccountRun, AFailingCarryForwardIsToldWhollyInTheUsersLanguage)
{
    // shown lists fragments the box must contain. simplified lists fragments that must not appear,
    // so a traditional-script box is not partly left in simplified forms.
    struct Case
    {
        QString language;
        QStringList shown;
        QStringList simplified;
    };
    const QString cycle = u"单据关联关系存循环引用，请重新设定单据间的关联关系！"_s;
    const Case cases[] = {
        {u"en"_s, {u"The carry-forward failed. Error number: "_s, u" Error: "_s + cycle, u"Source: "_s}, {}},
        {u"cht"_s, {u"帳套結轉失敗。錯誤號："_s, u" 錯誤："_s + cycle, u"錯誤來源："_s}, {u"账套"_s, u"错误"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        // The language switch affects the lookups used for every text built after it, including
        // the box built by the error handler.
        testing_support::UseLanguage(c.language);
        fixtures::SampleOptions options;
        options.billCycle = true;
        MakeSource(options);
        KeyDict record = Finish();
        const size_t shown = boxes.boxes().size();
        EXPECT_FALSE(BaseTransact::TransactAccount(record));
        ASSERT_EQ(boxes.boxes().size(), shown + 1);
        const QString text = boxes.boxes().back().text;
        for (const QString& fragment : c.shown)
            EXPECT_TRUE(text.contains(fragment)) << text.toStdString() << " lacks " << fragment.toStdString();
        for (const QString& fragment : c.simplified)
            EXPECT_FALSE(text.contains(fragment)) << text.toStdString();
        if (c.language == u"en") {
            // The range U+3000 to U+9FFF covers CJK punctuation and ideographs. Once the
            // untranslated cycle message is taken out, an English box must contain none of them.
            EXPECT_FALSE(QString(text).remove(cycle).contains(QRegularExpression(u"[\\x{3000}-\\x{9fff}]"_s)))
                << text.toStdString();
        }
        Connect(u"master"_s)->Execute(u"drop database "_s + SourceDB);
        QFile::remove(hostFile(u"Ledger2027.Bak"_s));
    }
}

// The fixed-asset failure is used here because its box is one fixed, translated text that can be
// compared whole, together with the first page line and the first progress text.
TEST_F(TransactAccountRun, ReportsInTheUsersLanguage)
{
    testing_support::UseLanguage(u"en"_s);
    fixtures::SampleOptions options;
    options.fixedAssetsOutOfStep = true;
    MakeSource(options);
    KeyDict record = Finish();
    EXPECT_FALSE(BaseTransact::TransactAccount(record));
    EXPECT_EQ(BoxTexts(), QStringList{u"Fixed assets could not be carried into the new account set."_s});
    EXPECT_EQ(page.lines.value(0), u"The source account set checked......"_s);
    EXPECT_EQ(page.progress.value(0).first, u"Checking the source account set......"_s);
}

} // namespace
} // namespace carry_test
