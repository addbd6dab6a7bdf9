// The check-data scripts as InitDB runs them from a product folder of the test's own: how a
// line ends a batch, what a failing batch leaves, the progress of a long list, and an empty
// list.
#include "CheckSampleSet.h"

#include "shared/mdSysPath.h"
#include "support/MsgBoxRecorder.h"
#include "ui/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using check_test::CheckSampleSet;
using check_test::SignalLog;

namespace {

const QString CrLf = u"\r\n"_s;

class clsUpgradeCheckScripts : public CheckSampleSet
{
protected:
    void SetUp() override
    {
        CheckSampleSet::SetUp();
        sqlDir = m_product.path() + u"/Z9IZUZEDUR/RZSYSTEM/RZCOM/SqlSrv"_s;
        QDir().mkpath(sqlDir);
        UseProductFolder(m_product.path() + u"/Z9IZUZEDUR/RZSYSTEM/RZCOM"_s);
        QFile::copy(fixtures::SampleSet::SqlDir() + u"/DBCheck_Profile_t.sql"_s, sqlDir + u"/DBCheck_Profile_t.sql"_s);
    }

    void Write(const QString& name, const QString& text)
    {
        QFile file(sqlDir + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    QString sqlDir;

private:
    QTemporaryDir m_product;
};

TEST_F(clsUpgradeCheckScripts, FailedBatchesAreCollectedAndTheRestRuns)
{
    // "GO" in capitals between blanks and "go" after tabs end a batch; "GO;" does not, so
    // it stays in the third batch's text and breaks it.
    Write(u"Batches.sql"_s, u"insert into t_Seen (x) values (1)\r\n  GO  \r\n\r\ninsert into t_Seen (x) values (2)\r\n"
                            "\t\tgo\r\ninsert into t_Seen (x) values (3)\r\nGO;\r\ngo\r\n"
                            "insert into t_NoSuchTable values (4)\r\ngo\r\ninsert into t_Seen (x) values (5)\r\n"_s);
    QString list = u"[DBSettleList_t]\r\nFile1=DBCheck_Profile_t.sql\r\n"_s;
    for (int i = 2; i <= 11; ++i)
        list += u"File"_s + QString::number(i) + u"=Batches.sql\r\n"_s;
    Write(u"DBCheckLst.Lst"_s, list);
    MakePlanted();
    db->Execute(u"create table t_Seen (x int)"_s);

    clsUpgradeCheck engine;
    SignalLog log(engine);
    QString sMsg = u"before"_s;
    ASSERT_TRUE(engine.InitDB(Dctpara, sMsg));

    EXPECT_EQ(Scalar(db, u"select count(*) from t_Seen where x in (1, 2, 5)"_s).toInt(), 30);
    EXPECT_EQ(Scalar(db, u"select count(*) from t_Seen"_s).toInt(), 30);
    const QString path = mdSysPath::GetRZComPath() + u"\\sqlsrv\\Batches.sql"_s;
    const QStringList failures = sMsg.mid(6).split(CrLf + CrLf);
    ASSERT_EQ(failures.size(), 21) << sMsg.toStdString();
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(failures[i].startsWith(u"执行"_s + path + u"出错,"_s)) << failures[i].toStdString();
    EXPECT_TRUE(failures[0].contains(u"GO"_s));
    EXPECT_TRUE(failures[1].contains(u"t_NoSuchTable"_s, Qt::CaseInsensitive));

    QStringList bars;
    for (const QString& line : log.lines)
        if (line.startsWith(u"bar:"_s))
            bars << line.mid(4);
    EXPECT_EQ(bars.join(u','), u"1,2,3,4,5,6,7,8,9,10,10,10"_s);
    EXPECT_EQ(Scalar(db, u"select FValue from t_SystemProfile where FCategory='Base' and FKey='SettleCheckInit'"_s).toString(),
              info.version);
}

TEST_F(clsUpgradeCheckScripts, AnEmptyListRunsNothingAndStillMarksTheVersion)
{
    Write(u"DBCheckLst.Lst"_s, u"[DBSettleList_t]\r\nFile2=DBCheck_Profile_t.sql\r\n"_s);
    MakePlanted();
    db->Execute(u"update t_SystemProfile set FValue = '' where FCategory = 'Base' and FKey = 'SettleCheckInit'"_s);
    clsUpgradeCheck engine;
    SignalLog log(engine);
    QString sMsg;
    ASSERT_TRUE(engine.InitDB(Dctpara, sMsg));
    EXPECT_EQ(log.lines, (QStringList{u"msg:正在初始化检查数据"_s, u"bar:10"_s}));
    EXPECT_EQ(sMsg, QString());
    EXPECT_EQ(Scalar(db, u"select FValue from t_SystemProfile where FCategory='Base' and FKey='SettleCheckInit'"_s).toString(),
              info.version);
}

// A script the list names but the folder lacks ends the preparation: the box tells it, the
// version is not marked and sMsg keeps what it had.
TEST_F(clsUpgradeCheckScripts, AMissingScriptEndsThePreparation)
{
    Write(u"DBCheckLst.Lst"_s, u"[DBSettleList_t]\r\nFile1=Missing.sql\r\nFile2=DBCheck_Profile_t.sql\r\n"_s);
    MakePlanted();
    db->Execute(u"update t_SystemProfile set FValue = '' where FCategory = 'Base' and FKey = 'SettleCheckInit'"_s);
    testing_support::MsgBoxRecorder boxes;
    clsUpgradeCheck engine;
    QString sMsg = u"kept"_s;
    EXPECT_FALSE(engine.InitDB(Dctpara, sMsg));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(u"初始化检查数据出错!原因:"_s)) << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::Information);
    EXPECT_EQ(sMsg, u"kept"_s);
    EXPECT_EQ(Scalar(db, u"select FValue from t_SystemProfile where FCategory='Base' and FKey='SettleCheckInit'"_s).toString(),
              QString());
}

} // namespace
