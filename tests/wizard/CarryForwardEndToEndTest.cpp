// The product's main job through the wizard's own buttons: the demo set with planted
// problems, as the sampleset tool makes it, is chosen, checked, repaired in the results
// window (repair all, the template of a warning looked at, checked again), checked anew,
// given a target with the folder
// browser and carried into the new year by Finish. The new set is registered and opens with
// the source's closing balances, the result page shows the engine's lines in order, and
// the carry-forward leaves the source database's file as it was.
#include "WizardFixture.h"

#include "carry/ResultReporter.h"
#include "check/frmCheckResult.h"
#include "check/frmDisplaySQL.h"
#include "ui/CommandBar.h"
#include "ui/Grid.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

const QString Trade = u"DEMO_TRADE"_s;
const QString TradeName = u"青岚示范商贸有限公司"_s;

class EndToEnd : public WizardTest
{
protected:
    // The bytes of the database's file, as a digest.
    static QByteArray FileDigest(const QString& dbName)
    {
        const QString file =
            Scalar(Connect(u"master"_s), u"select filename from sysdatabases where name = '"_s + dbName + u"'"_s).toString();
        QFile data(winfs::ToHostPath(file));
        EXPECT_TRUE(data.open(QIODevice::ReadOnly)) << file.toStdString();
        return QCryptographicHash::hash(data.readAll(), QCryptographicHash::Sha256);
    }

    static void Tool(QWidget& results, const char16_t* key)
    {
        results.findChild<ui::CommandBar*>(u"ABar"_s)->BandToolAction(u"BandToolBar"_s, QString::fromUtf16(key))->trigger();
    }

    // Closes the SQL viewers that a template repair opens, once each shows.
    static void CloseViewersAsTheyOpen(QObject& owner, int& seen)
    {
        auto* poll = new QTimer(&owner);
        QObject::connect(poll, &QTimer::timeout, [&seen] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* viewer = qobject_cast<frmDisplaySQL*>(widget); viewer && viewer->isVisible()) {
                    ++seen;
                    viewer->close();
                }
        });
        poll->start(20);
    }
};

TEST_F(EndToEnd, TheDemoSetWithProblemsIsCarriedIntoTheNewYearThroughTheWizard)
{
    // The demo set as the sampleset tool makes it.
    MakeSource(Trade, 2026, 12, {.companyName = TradeName, .acctType = u"Commerce"_s, .plantProblems = true}, TradeName);

    QStringList engineLines;
    const QMetaObject::Connection listening =
        QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::AppendResultInfoMation,
                         [&](const QString& line) { engineLines << line; });
    QTemporaryDir folder;
    const QString dbDir = winfs::ToWindowsPath(folder.path()) + u'\\';
    QString firstVerdict, secondVerdict, result, cancelCaption;
    QStringList afterRepair;
    int viewers = 0;
    QByteArray sourceBefore, sourceAfter;
    QList<int> pages;

    Run([&](frmTransactWizard& w) {
        // The source, from the chooser.
        ChooseSource(w, Trade);
        // Next starts the check at once: the planted problems fail it.
        Button(w, "cmdNext")->click();
        pages << Page(w);
        firstVerdict = Find<QLabel>(w, "lblDisplayResult")->text();
        Button(w, "cmdNext")->click();
        pages << Page(w);

        // The results window: repair all, the duplicate users' template looked at and the
        // warning left as it is, checked again, and left: nothing outside the tool.
        WhenDialogOpens([&](QWidget& results) {
            EXPECT_NE(qobject_cast<frmCheckResult*>(&results), nullptr);
            CloseViewersAsTheyOpen(results, viewers);
            Tool(results, u"mnuEditRepair");
            auto* grid = results.findChild<ui::Grid*>(u"Spread"_s);
            ASSERT_NE(grid, nullptr);
            // The duplicate users' row: its repair shows the template.
            for (int row = 1; row <= grid->MaxRows(); ++row)
                if (grid->Text(4, row) == u"用户名称重复"_s) {
                    grid->view()->scrollTo(grid->view()->model()->index(row - 1, 9));
                    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->CellRect(10, row).center());
                }
            Tool(results, u"mnuDataRefesh");
            for (int row = 1; row <= grid->MaxRows(); ++row)
                afterRepair << grid->Text(6, row);
            Tool(results, u"mnuFileExit");
        });
        Button(w, "CmdShow")->click();

        // Only a new check opens the gate.
        Button(w, "cmdCheck")->click();
        secondVerdict = Find<QLabel>(w, "lblDisplayResult")->text();
        Button(w, "cmdNext")->click();
        pages << Page(w);

        // The target, its folder from the browser.
        Edit(w, "txtAcctNum")->setText(u"02.2027"_s);
        Edit(w, "TxtAccName")->setText(u"青岚示范商贸2027"_s);
        WhenDialogOpens([&](QWidget& browser) {
            browser.findChild<QLineEdit*>(u"txtPath"_s)->setText(dbDir);
            browser.findChild<QPushButton*>(u"CmdOk"_s)->click();
        });
        Button(w, "cmdSelDir")->click();
        Button(w, "cmdNext")->click();
        pages << Page(w);

        sourceBefore = FileDigest(Trade);
        Button(w, "cmdFinished")->click();
        sourceAfter = FileDigest(Trade);
        result = Find<QLabel>(w, "lblResult")->text();
        cancelCaption = Button(w, "cmdCancel")->text();
        Button(w, "cmdCancel")->click();
    });
    QObject::disconnect(listening);

    EXPECT_EQ(pages, (QList<int>{3, 3, 4, 5}));
    EXPECT_EQ(firstVerdict, u"一部分检查点未通过检查，建议点击[检查结果]查看检查结果，并执行数据修复后再进行账套结转操作。"_s);
    EXPECT_GE(viewers, 1) << "the template repair showed no SQL viewer";
    EXPECT_FALSE(afterRepair.contains(u"不通过"_s)) << afterRepair.join(u' ').toStdString();
    EXPECT_TRUE(afterRepair.contains(u"警告"_s)) << afterRepair.join(u' ').toStdString();
    EXPECT_NE(secondVerdict, QString());
    EXPECT_EQ(cancelCaption, u"完成"_s);
    EXPECT_EQ(sourceAfter, sourceBefore) << "the carry-forward changed the source database";

    // The result page: an empty first line, the wizard's own line, the engine's lines in
    // the order it reported them, and the wizard's last line.
    QStringList expected{QString(), u"账套数据一致性检查成功完成。"_s};
    expected << engineLines << u"结转新账套成功！"_s;
    EXPECT_EQ(Texts(result.split(u"\r\n"_s)), Texts(expected));
    EXPECT_GE(engineLines.size(), 5);

    // The new set is registered and opens, and it opens the new year with the closing
    // balances of the source.
    QString newDB, connectString;
    for (auto sets = suite::AcctMgr().GetAccountList(); !sets->Eof(); sets->MoveNext())
        if (sets->Fields()[u"FAcctName"_s].Value().toString() == u"青岚示范商贸2027"_s) {
            newDB = sets->Fields()[u"FDBName"_s].Value().toString();
            connectString = sets->Fields()[u"FConnectString"_s].Value().toString();
        }
    ASSERT_FALSE(newDB.isEmpty()) << "the new set is not registered";
    const auto opened = fixtures::SampleSet::Connect(connectString);
    EXPECT_GT(Scalar(opened, u"select count(*) from t_Balance where FYear = 2027 and FPeriod = 1"_s).toInt(), 0);
    EXPECT_EQ(Scalar(opened, u"select count(*) from t_Balance n left join "_s + Trade
                                 + u"..t_Balance o on o.FYear = 2026 and o.FPeriod = 12 and o.FAccountID = n.FAccountID"
                                   " and o.FDetailID = n.FDetailID and o.FCurrencyID = n.FCurrencyID"
                                   " where n.FYear = 2027 and n.FPeriod = 1 and (o.FAccountID is null"
                                   " or n.FBeginBalance <> o.FEndBalance)"_s)
                  .toInt(),
              0);
}

} // namespace
} // namespace wizard_test
