// The account-set chooser driven through its real widgets, headless, on this computer's
// embedded server: the manager's account sets listed and chosen by OK or double-click, an
// empty or failing list leaving OK disabled, Cancel keeping the earlier choice, "所有(&A)"
// adding the server's other databases once, the registry-table listing, and the column sort.
#include "wizard/frmSelDB.h"

#include "support/EmbeddedServer.h"
#include "support/LanguageFixture.h"
#include "suite/AcctMgr.h"
#include "support/MsgBoxRecorder.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Rows = QList<QStringList>;

// TearDown unloads the process-wide chooser, so the next test's Instance lists its sets anew.
class frmSelDBTest : public testing_support::EmbeddedServer
{
protected:
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        // Chinese texts are the ones the tests expect unless a test switches the language.
        testing_support::UseLanguage(u"chs"_s);
    }

    void TearDown() override
    {
        // Unload comes before the server's teardown, while the chooser's state can still be
        // dropped.
        frmSelDB::Unload();
        EmbeddedServer::TearDown();
    }

    // Adds a set to the account-set manager, listed as name and dbName in registration order.
    static void Register(const QString& number, const QString& name, const QString& dbName)
    {
        suite::AcctMgr().AddAccount(number, name, u"Provider=SQLOLEDB.1;Server=(local);database="_s + dbName, 0, 1, u"(local)"_s,
                                    testing_support::Login, testing_support::Password, dbName, u"2000"_s);
    }

    // This string becomes SysConnect for All and for the registry-table listing. A wrong password
    // makes the server refuse the login.
    static QString MasterConnect(const QString& password = testing_support::Password)
    {
        return u"Provider=SQLOLEDB.1;User ID=sa;Password="_s + password + u";Server=(local);database=master"_s;
    }

    // Shows the global chooser modally and lets the user act in it; the result of exec().
    static int Run(bool useMidServer, const std::function<void(frmSelDB&)>& user)
    {
        // Instance is one chooser for the process. useMidServer picks where it lists from: true
        // takes the manager's sets, false takes t_RZAccount_gl in master.
        frmSelDB& dialog = frmSelDB::Instance();
        dialog.setUseMidServer(useMidServer);
        // The user acts once the chooser itself is up, after any box its listing showed.
        std::function<void()> act = [&] {
            if (QApplication::activeModalWidget() != &dialog)
                QTimer::singleShot(10, &dialog, act);
            else
                user(dialog);
        };
        QTimer::singleShot(0, &dialog, act);
        // A dialog that wrongly stays open fails the test instead of hanging it.
        QTimer::singleShot(10000, &dialog, [&] {
            ADD_FAILURE() << "the dialog stayed open";
            dialog.reject();
        });
        return dialog.exec();
    }

    static QTreeWidget* List(frmSelDB& dialog) { return dialog.findChild<QTreeWidget*>(u"lvDB"_s); }
    static QPushButton* Button(frmSelDB& dialog, const QString& name) { return dialog.findChild<QPushButton*>(name); }

    // Each row is column 0, the set's name (empty for an unregistered database), and column 1, the
    // database.
    static Rows RowsOf(frmSelDB& dialog)
    {
        Rows rows;
        for (int i = 0; i < List(dialog)->topLevelItemCount(); ++i)
            rows << QStringList{List(dialog)->topLevelItem(i)->text(0), List(dialog)->topLevelItem(i)->text(1)};
        return rows;
    }

    // OK takes the current item, so setting it is enough to choose a row.
    static void Select(frmSelDB& dialog, int row)
    {
        QTreeWidgetItem* item = List(dialog)->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        List(dialog)->setCurrentItem(item);
    }

    // A plain click comes first, then the double-click, both at the same viewport point, as a
    // mouse sends them.
    static void DoubleClick(frmSelDB& dialog, const QPoint& at)
    {
        QWidget* viewport = List(dialog)->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    }

    // The point is in viewport coordinates, which is what DoubleClick expects.
    static QPoint CentreOf(frmSelDB& dialog, int row)
    {
        return List(dialog)->visualItemRect(List(dialog)->topLevelItem(row)).center();
    }
};

TEST_F(frmSelDBTest, GivesTheChosenAccountSetOnOkOrDoubleClick)
{
    Register(u"001"_s, u"甲公司"_s, u"ACC_A"_s);
    Register(u"002"_s, u"乙公司"_s, u"ACC_B"_s);
    // Both ways choose row 1, the second registered set, 乙公司.
    const std::pair<const char*, std::function<void(frmSelDB&)>> ways[] = {
        {"OK",
         [](frmSelDB& d) {
             Select(d, 1);
             Button(d, u"OKButton"_s)->click();
         }},
        {"double-click", [](frmSelDB& d) { DoubleClick(d, CentreOf(d, 1)); }},
    };
    for (const auto& [way, choose] : ways) {
        Rows listed;
        bool okEnabled = false;
        const int result = Run(true, [&](frmSelDB& d) {
            listed = RowsOf(d);
            okEnabled = Button(d, u"OKButton"_s)->isEnabled();
            choose(d);
        });
        EXPECT_EQ(result, QDialog::Accepted) << way;
        EXPECT_EQ(listed, (Rows{{u"甲公司"_s, u"ACC_A"_s}, {u"乙公司"_s, u"ACC_B"_s}})) << way;
        EXPECT_TRUE(okEnabled) << way;
        EXPECT_EQ(frmSelDB::Instance().AcctName, u"乙公司"_s) << way;
        EXPECT_EQ(frmSelDB::Instance().DataBaseName, u"ACC_B"_s) << way;
        // Unload between the two ways, so the second way starts from a freshly listed chooser.
        frmSelDB::Unload();
    }
}

// With nothing registered, OK is disabled. A double-click on empty space and a click on OK both
// leave the chooser open, and no database is chosen.
TEST_F(frmSelDBTest, AnEmptyListLeavesOkDisabledAndADoubleClickOnNothingKeepsTheDialogOpen)
{
    bool okEnabled = true, stillOpen = false;
    Run(true, [&](frmSelDB& d) {
        okEnabled = Button(d, u"OKButton"_s)->isEnabled();
        DoubleClick(d, List(d)->viewport()->rect().center());
        Button(d, u"OKButton"_s)->click();
        stillOpen = d.isVisible();
        Button(d, u"CancelButton"_s)->click();
    });
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(frmSelDB::Instance().DataBaseName.isEmpty());
}

TEST_F(frmSelDBTest, CancelKeepsTheEarlierChoiceAndTheListIsFilledOnce)
{
    Register(u"001"_s, u"甲公司"_s, u"ACC_A"_s);
    Run(true, [](frmSelDB& d) {
        Select(d, 0);
        Button(d, u"OKButton"_s)->click();
    });
    // Registered after the first showing: the kept list does not show it.
    Register(u"002"_s, u"乙公司"_s, u"ACC_B"_s);
    Rows second;
    const int result = Run(true, [&](frmSelDB& d) {
        second = RowsOf(d);
        Button(d, u"CancelButton"_s)->click();
    });
    // Cancel gives Rejected and keeps AcctName and DataBaseName from the earlier OK.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(second, (Rows{{u"甲公司"_s, u"ACC_A"_s}}));
    EXPECT_EQ(frmSelDB::Instance().AcctName, u"甲公司"_s);
    EXPECT_EQ(frmSelDB::Instance().DataBaseName, u"ACC_A"_s);

    // Unloaded, the next chooser lists the manager's sets anew.
    frmSelDB::Unload();
    Rows third;
    Run(true, [&](frmSelDB& d) {
        third = RowsOf(d);
        d.reject();
    });
    EXPECT_EQ(third.size(), 2);
}

TEST_F(frmSelDBTest, AFailingManagerIsReportedAndLeavesOkDisabled)
{
    testing_support::MsgBoxRecorder boxes;
    // The binding makes creating the manager yield a null object. The listing reports this in one
    // box with the VB-style text and leaves OK disabled.
    com::ScopedRegistration broken(QString::fromUtf16(suite::AcctMgr::ProgId), [] { return com::ObjectPtr(); });
    bool okEnabled = true;
    Run(true, [&](frmSelDB& d) {
        okEnabled = Button(d, u"OKButton"_s)->isEnabled();
        d.reject();
    });
    EXPECT_FALSE(okEnabled);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"ActiveX component can't create object"_s);
}

TEST_F(frmSelDBTest, AllAddsTheServersOtherDatabasesOnce)
{
    // ACC_A is created in upper case and registered as acc_a. All does not add the server's ACC_A
    // again, so matching a registered set ignores case.
    for (const QString& db : {u"ACC_A"_s, u"Scratch"_s})
        Connect(u"master"_s)->Execute(u"CREATE DATABASE "_s + db);
    Register(u"001"_s, u"甲公司"_s, u"acc_a"_s);
    Rows listed;
    bool allEnabled = true;
    frmSelDB::Instance().SysConnect = MasterConnect();
    Run(true, [&](frmSelDB& d) {
        Button(d, u"cmdAll"_s)->click();
        listed = RowsOf(d);
        allEnabled = Button(d, u"cmdAll"_s)->isEnabled();
        d.reject();
    });
    // All disables itself after one use, so the databases are added once.
    EXPECT_FALSE(allEnabled);
    ASSERT_FALSE(listed.isEmpty());
    // The registered set stays first. Unregistered databases follow with an empty name column,
    // master among them.
    EXPECT_EQ(listed.first(), (QStringList{u"甲公司"_s, u"acc_a"_s}));
    EXPECT_TRUE(listed.contains(QStringList{QString(), u"Scratch"_s}));
    EXPECT_TRUE(listed.contains(QStringList{QString(), u"master"_s}));
    EXPECT_FALSE(listed.contains(QStringList{QString(), u"ACC_A"_s}));
}

TEST_F(frmSelDBTest, AllOnAServerThatRefusesTheLoginIsReported)
{
    testing_support::MsgBoxRecorder boxes;
    Register(u"001"_s, u"甲公司"_s, u"ACC_A"_s);
    frmSelDB::Instance().SysConnect = MasterConnect(u"wrong"_s);
    Rows listed;
    Run(true, [&](frmSelDB& d) {
        Button(d, u"cmdAll"_s)->click();
        listed = RowsOf(d);
        d.reject();
    });
    // A refused login leaves the registered list as it was and shows one box whose text names the
    // sa login.
    EXPECT_EQ(listed, (Rows{{u"甲公司"_s, u"ACC_A"_s}}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(u"sa"_s)) << boxes.boxes()[0].text.toStdString();
}

TEST_F(frmSelDBTest, ListsTheRegistryTableOrNothingWhenTheServerRefuses)
{
    const auto master = Connect(u"master"_s);
    master->Execute(u"CREATE DATABASE ACC_A"_s);
    // Only cacc_name and cdbname feed the list. Row GONE names no database on the server and is
    // not listed.
    master->Execute(u"CREATE TABLE t_RZAccount_gl (cid varchar(10), cacc_name varchar(80), cdbname varchar(80), "
                    "DBuildDate datetime, DDuplicateDate datetime, cDBVersion varchar(20))"_s);
    master->Execute(u"INSERT INTO t_RZAccount_gl (cid, cacc_name, cdbname) VALUES ('1', '甲公司', 'ACC_A')"_s);
    master->Execute(u"INSERT INTO t_RZAccount_gl (cid, cacc_name, cdbname) VALUES ('2', '已删除', 'GONE')"_s);

    const std::tuple<const char*, QString, Rows> cases[] = {
        {"registry table", MasterConnect(), Rows{{u"甲公司"_s, u"ACC_A"_s}}},
        {"refused login", MasterConnect(u"wrong"_s), Rows{}},
    };
    for (const auto& [name, connect, expected] : cases) {
        testing_support::MsgBoxRecorder boxes;
        frmSelDB::Instance().SysConnect = connect;
        Rows listed;
        bool okEnabled = false;
        Run(false, [&](frmSelDB& d) {
            listed = RowsOf(d);
            okEnabled = Button(d, u"OKButton"_s)->isEnabled();
            d.reject();
        });
        EXPECT_EQ(listed, expected) << name;
        EXPECT_EQ(okEnabled, !expected.isEmpty()) << name;
        EXPECT_TRUE(boxes.boxes().empty()) << name;
        // Unload so the next case lists again with its own SysConnect.
        frmSelDB::Unload();
    }
}

TEST_F(frmSelDBTest, AColumnTitleClickSortsAndASecondClickReversesTheOrder)
{
    // The registration order C, A, B is unsorted, so the first click must sort it.
    Register(u"001"_s, u"乙公司"_s, u"ACC_C"_s);
    Register(u"002"_s, u"甲公司"_s, u"ACC_A"_s);
    Register(u"003"_s, u"丙公司"_s, u"ACC_B"_s);
    const QStringList ascending{u"ACC_A"_s, u"ACC_B"_s, u"ACC_C"_s};
    const QStringList descending{u"ACC_C"_s, u"ACC_B"_s, u"ACC_A"_s};
    // Three clicks on the database column give ascending, then descending, then ascending again.
    const std::pair<int, QStringList> clicks[] = {{1, ascending}, {1, descending}, {1, ascending}};
    QList<QStringList> seen;
    Run(true, [&](frmSelDB& d) {
        for (const auto& click : clicks) {
            QHeaderView* header = List(d)->header();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(click.first) + 5, header->height() / 2));
            QStringList databases;
            for (const QStringList& row : RowsOf(d))
                databases << row[1];
            seen << databases;
        }
        d.reject();
    });
    ASSERT_EQ(seen.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(seen[i], clicks[i].second) << "click " << i + 1;
}

TEST_F(frmSelDBTest, WorksByKeysAlone)
{
    for (const QString& db : {u"ACC_A"_s, u"Scratch"_s})
        Connect(u"master"_s)->Execute(u"CREATE DATABASE "_s + db);
    Register(u"001"_s, u"甲公司"_s, u"ACC_A"_s);
    Register(u"002"_s, u"乙公司"_s, u"ACC_B"_s);
    frmSelDB::Instance().SysConnect = MasterConnect();
    Rows listed;
    const int result = Run(true, [&](frmSelDB& d) {
        d.activateWindow();
        // A mnemonic only works in the active window. A failed wait ends this lambda, and the
        // guard timer then closes the chooser.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier); // "所有(&A)", clicked as a user sees it
        // Waits up to two seconds for All to add rows beyond the two registered sets.
        EXPECT_TRUE(QTest::qWaitFor([&] { return List(d)->topLevelItemCount() > 2; }, 2000));
        listed = RowsOf(d);
        // The list is the first control: the first set stands selected, Down moves on.
        List(d)->setFocus();
        QTest::keyClick(List(d), Qt::Key_Down);
        // After All the second row is still ACC_B, so the added databases follow the registered
        // sets. Return presses the default OK.
        QTest::keyClick(List(d), Qt::Key_Return); // OK is the default button
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_GT(listed.size(), 2);
    EXPECT_EQ(frmSelDB::Instance().AcctName, u"乙公司"_s);
    EXPECT_EQ(frmSelDB::Instance().DataBaseName, u"ACC_B"_s);
}

TEST_F(frmSelDBTest, ShowsItsTextsInTheUsersLanguage)
{
    Register(u"001"_s, u"甲公司"_s, u"ACC_A"_s);
    // Title, label, the three buttons, the two column titles.
    const std::pair<QString, QStringList> cases[] = {
        {u"chs"_s,
         {u"选择数据库实体"_s, u"账套列表："_s, u"所有(&A)"_s, u"确定(&O)"_s, u"取消(&C)"_s, u"账套名称"_s, u"数据库实体"_s}},
        {u"cht"_s,
         {u"選擇資料庫實體"_s, u"帳套列表："_s, u"所有(&A)"_s, u"確定(&O)"_s, u"取消(&C)"_s, u"帳套名稱"_s, u"資料庫實體"_s}},
        {u"en"_s,
         {u"Select Database"_s, u"Account sets:"_s, u"&All"_s, u"&OK"_s, u"&Cancel"_s, u"Account Set Name"_s, u"Database"_s}},
    };
    const QString grabDir = qEnvironmentVariable("MIROVANE_GRAB_DIR");
    for (const auto& [language, expected] : cases) {
        testing_support::UseLanguage(language);
        QStringList shown;
        Run(true, [&](frmSelDB& d) {
            shown << d.windowTitle() << d.findChild<QLabel*>(u"lblDB"_s)->text();
            for (const QString& button : {u"cmdAll"_s, u"OKButton"_s, u"CancelButton"_s})
                shown << Button(d, button)->text();
            shown << List(d)->headerItem()->text(0) << List(d)->headerItem()->text(1);
            // Selecting row 0 before the grab shows a chosen row in the picture.
            Select(d, 0);
            if (!grabDir.isEmpty())
                d.grab().save(grabDir + u"/frmSelDB_"_s + language + u".png"_s);
            d.reject();
        });
        EXPECT_EQ(shown, expected) << language.toStdString();
        // Unload so the next language builds its texts anew.
        frmSelDB::Unload();
    }
}

} // namespace
