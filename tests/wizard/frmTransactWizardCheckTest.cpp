// The data-check page when the check itself goes wrong: a check-data script with a failing
// batch, and a catalogue that cannot be read, from a product folder of the test's own.
#include "WizardFixture.h"

#include "registry/Registry.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

class CheckPageTest : public WizardTest
{
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // The installed product's SQL folder, copied into a product of the test's own.
        const QString rzCom = m_product.path() + u"/Z9IZUZEDUR/RZSYSTEM/RZCOM"_s;
        m_sqlDir = rzCom + u"/SqlSrv"_s;
        QDir().mkpath(m_sqlDir);
        const QDir installed(fixtures::SampleSet::SqlDir());
        for (const QString& name : installed.entryList(QDir::Files))
            QFile::copy(installed.filePath(name), m_sqlDir + u'/' + name);
        mdSysPath::ResetForTest(winfs::ToWindowsPath(rzCom + u"/carryforward.exe"_s));
        registry::Write(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\SARNOVA\\RZPRODUCT"_s, u"Path"_s,
                        winfs::ToWindowsPath(m_product.path() + u"/Z9IZUZEDUR"_s));
    }

    void Write(const QString& name, const QByteArray& text)
    {
        QFile file(m_sqlDir + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Runs the check from the source page's Next; the notation dialog's title and text, if
    // it showed, and whether Next then leaves the page.
    void Check(QString& title, QString& text, int& pageAfterNext)
    {
        MakeSource();
        Run([&](frmTransactWizard& w) {
            ChooseSource(w);
            WhenDialogOpens([&](QWidget& notation) {
                title = notation.windowTitle();
                if (auto* shown = notation.findChild<QPlainTextEdit*>())
                    text = shown->toPlainText();
                notation.close();
            });
            Button(w, "cmdNext")->click();
            Button(w, "cmdNext")->click();
            pageAfterNext = Page(w);
            Button(w, "cmdCancel")->click();
        });
    }

    QString m_sqlDir;

private:
    QTemporaryDir m_product;
};

TEST_F(CheckPageTest, AFailingCheckScriptIsShownInTheNotationDialogAndTheCheckDoesNotPass)
{
    Write(u"DBCheckLst.Lst"_s, "[DBSettleList_t]\r\nFile1=DBCheck_Profile_t.sql\r\nFile2=DBCheck_Catalog_t.sql\r\n"
                               "File3=Broken_t.sql\r\n");
    Write(u"Broken_t.sql"_s, "insert into t_NoSuchTable values (1)\r\ngo\r\n");
    QString title, text;
    int page = -1;
    Check(title, text, page);
    EXPECT_EQ(title, u"数据检查过程出现如下错误"_s);
    EXPECT_TRUE(text.contains(u"Broken_t.sql"_s, Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(page, 3);
    EXPECT_EQ(TakeBoxes(), (Texts{u"数据检查未通过，不能进行账套结转!"_s}));
    // The report of the run was taken over and saved all the same.
    EXPECT_GT(Scalar(Connect(SourceDB), u"select count(*) from t_DBUpgradeReport_t"_s).toInt(), 0);
}

TEST_F(CheckPageTest, ACatalogueThatCannotBePreparedStopsTheCheckWithItsReason)
{
    // The report rows cannot be made without the catalogue's table.
    Write(u"DBCheckLst.Lst"_s, "[DBSettleList_t]\r\nFile1=DBCheck_Profile_t.sql\r\nFile2=Drop_t.sql\r\n");
    Write(u"Drop_t.sql"_s, "drop table t_DBUpgradeCheck_t\r\ngo\r\n");
    QString title, text;
    int page = -1;
    Check(title, text, page);
    EXPECT_EQ(title, u"数据检查过程出现如下错误"_s);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(page, 3);
    EXPECT_EQ(TakeBoxes(), (Texts{u"数据检查未通过，不能进行账套结转!"_s}));
}

// The check's statements run while the window keeps answering: a screen reader asking
// for the page's message while a slow check runs is answered again and again, not once
// before the check and once after it.
TEST_F(CheckPageTest, AScreenReaderIsAnsweredWhileASlowCheckRuns)
{
    Write(u"DBCheckLst.Lst"_s, "[DBSettleList_t]\r\nFile1=DBCheck_Profile_t.sql\r\nFile2=DBCheck_Catalog_t.sql\r\n"
                               "File3=Slow_t.sql\r\n");
    // About a second and a half of rows to look through on the sample set, none of them found.
    Write(u"Slow_t.sql"_s, "insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FProcedureType, FProcedure, "
                           "FMustFix, FRelation)\r\nvalues (5900, '10.3ToNew', 99, 'Slow', 'PROC', "
                           "'select a.FAccountID from t_Balance a, t_Balance b, t_Account c "
                           "where a.FDebit + b.FDebit + c.FAccountID < 0', 0, '')\r\ngo\r\n");
    MakeSource();
    int answered = 0;
    QTimer reader;
    reader.setInterval(20);
    Run([&](frmTransactWizard& w) {
        QLabel* message = Find<QLabel>(w, "lblDisplayExecuteSQL");
        QObject::connect(&reader, &QTimer::timeout, [&answered, message] {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(message);
            if (accessible && accessible->text(QAccessible::Name).endsWith(u"Slow"_s))
                ++answered;
        });
        ChooseSource(w);
        reader.start();
        Button(w, "cmdNext")->click();
        reader.stop();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(TakeBoxes(), Texts());
    EXPECT_GE(answered, 10);
}

// While a slow check runs the user tries every way on: the window keeps its page. Escape
// (as Cancel and the close box) may still leave: the window goes with a false result, and
// the check ending behind it tells nothing and touches no control that is gone.
TEST_F(CheckPageTest, WhileTheCheckRunsOnlyCancelLeavesThePage)
{
    Write(u"DBCheckLst.Lst"_s, "[DBSettleList_t]\r\nFile1=DBCheck_Profile_t.sql\r\nFile2=DBCheck_Catalog_t.sql\r\n"
                               "File3=Slow_t.sql\r\n");
    Write(u"Slow_t.sql"_s, "insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FProcedureType, FProcedure, "
                           "FMustFix, FRelation)\r\nvalues (5900, '10.3ToNew', 99, 'Slow', 'PROC', "
                           "'select a.FAccountID from t_Balance a, t_Balance b, t_Account c "
                           "where a.FDebit + b.FDebit + c.FAccountID < 0', 0, '')\r\ngo\r\n");
    MakeSource();
    QStringList during;
    bool visibleAfter = true;
    QTimer watch;
    watch.setInterval(20);
    const bool result = Run([&](frmTransactWizard& w) {
        QObject::connect(&watch, &QTimer::timeout, &w, [&] {
            if (!during.isEmpty() || !Find<QLabel>(w, "lblDisplayExecuteSQL")->text().endsWith(u"Slow"_s))
                return;
            const int page = Page(w);
            for (const char* name : {"cmdNext", "cmdPrev", "cmdCheck", "cmdFinished"}) {
                Button(w, name)->click();
                during << u"%1 %2 %3"_s.arg(QString::fromLatin1(name)).arg(w.isVisible()).arg(Page(w) == page);
            }
            QTest::keyClick(&w, Qt::Key_Escape);
            during << u"escape %1"_s.arg(w.isVisible());
        });
        ChooseSource(w);
        watch.start();
        Button(w, "cmdNext")->click();
        watch.stop();
        visibleAfter = w.isVisible();
    });
    EXPECT_FALSE(result);
    EXPECT_FALSE(visibleAfter);
    EXPECT_EQ(TakeBoxes(), Texts());
    EXPECT_EQ(Texts(during),
              (Texts{u"cmdNext 1 1"_s, u"cmdPrev 1 1"_s, u"cmdCheck 1 1"_s, u"cmdFinished 1 1"_s, u"escape 0"_s}));
}

} // namespace
} // namespace wizard_test
