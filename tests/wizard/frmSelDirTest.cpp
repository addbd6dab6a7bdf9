// The backup-file browser driven through its real widgets, headless, on this computer's
// embedded server with a mapped drive D: holding folders and a backup description file:
// the drives listed, folders loaded on expansion, the chosen folder or file given back on
// OK and kept on cancel, and the message of a description that cannot be read.
#include "wizard/frmSelDir.h"

#include "dbadmin/CRZAc.h"
#include "registry/Registry.h"
#include "support/EmbeddedServer.h"
#include "shared/GlobalState.h"
#include "support/LanguageFixture.h"
#include "support/MsgBoxRecorder.h"
#include "registry/Registry.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class frmSelDirTest : public testing_support::EmbeddedServer
{
protected:
    // SetUp builds a fresh world for each test: the server from the base fixture, Chinese texts, a
    // temporary folder mapped as D: with Backup\2010 and Archive, one readable description and one
    // unreadable one.
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        // Chinese is the language every test starts in, so the Chinese message and title expected
        // below depend on it; the language test switches to English for itself.
        testing_support::UseLanguage(u"chs"_s);
        QDir drive(m_drive.path());
        drive.mkpath(u"Backup/2010"_s);
        drive.mkpath(u"Archive"_s);
        winfs::MapDrive(u"D:"_s, m_drive.path());
        // The dialog reaches descriptions through this global accessor. TearDown resets it, so no
        // test inherits another test's accessor or what it last read.
        Publics::g_objDirAccessor = GetRZAc();
        // Writes a readable description into D:\Backup. The file-choice test expects the data and
        // log names given here ("Acc2010_Data", "Acc2010_Log") back in the accessor after clicking
        // it. The ASSERT stops the fixture if the write fails.
        ASSERT_TRUE(GetRZAc()->RWriteFile(u"D:\\Backup\\Acc2010.dbb"_s, u"青岚"_s, u"Acc2010"_s, u"SARNOVA"_s, u"2010-12-31"_s,
                                          u"2.8"_s, u"Acc2010_Data"_s, u"Acc2010_Log"_s, 0));
        // Broken.dbb holds only the two bytes "no", so choosing it makes the dialog fail to read a
        // description and show its error box.
        QFile broken(m_drive.path() + u"/Backup/Broken.dbb"_s);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("no");
    }

    void TearDown() override
    {
        // The accessor is released before the base teardown, so it does not outlive the server it
        // was taken from.
        Publics::g_objDirAccessor.reset();
        EmbeddedServer::TearDown();
    }

    // Shows the dialog modally on this computer's server and lets the user act in it.
    void Run(frmSelDir& dialog, const std::function<void(frmSelDir&)>& user)
    {
        // The registry writes in these tests use the same upper-cased computer name as their key,
        // so the dialog finds the BKPath value they set.
        dialog.CurrServer = win32::ComputerName().toUpper();
        // Form_Load fills the tree before exec starts, so the queued user callback already finds
        // the drives and any default path opened.
        dialog.Form_Load();
        // A zero-delay timer fires only once exec's event loop turns, so the callback acts inside
        // the running modal dialog. The captured references stay valid because exec does not
        // return before the dialog closes.
        QTimer::singleShot(0, [&] { user(dialog); });
        // A dialog that wrongly stays open fails the test instead of hanging it.
        QTimer::singleShot(10000, &dialog, [&] {
            ADD_FAILURE() << "the dialog stayed open";
            dialog.reject();
        });
        dialog.exec();
    }

    static QTreeWidget* Tree(frmSelDir& dialog) { return dialog.findChild<QTreeWidget*>(u"TreeView1"_s); }
    static QString Path(frmSelDir& dialog) { return dialog.findChild<QLineEdit*>(u"txtPath"_s)->text(); }
    static QPushButton* Button(frmSelDir& dialog, const QString& name) { return dialog.findChild<QPushButton*>(name); }

    // Searches every loaded item depth-first by its Qt::UserRole key, which is an upper-cased full
    // path such as "D:\BACKUP\". Children the tree has not loaded yet cannot be found, and the
    // result is then null.
    static QTreeWidgetItem* Node(frmSelDir& dialog, const QString& key)
    {
        for (QTreeWidgetItemIterator it(Tree(dialog)); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == key)
                return *it;
        return nullptr;
    }

    static QStringList ChildTexts(QTreeWidgetItem* node)
    {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }

    // Opens the folders of a key, one after another, as the user would.
    static void Expand(frmSelDir& dialog, const QStringList& keys)
    {
        for (const QString& key : keys) {
            QTreeWidgetItem* node = Node(dialog, key);
            ASSERT_NE(node, nullptr) << key.toStdString();
            node->setExpanded(true);
        }
    }

    static void Click(frmSelDir& dialog, const QString& key)
    {
        QTreeWidgetItem* node = Node(dialog, key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        // The signal is emitted directly rather than through a mouse event, so the dialog's click
        // handling runs the same way without a visible window.
        Q_EMIT Tree(dialog)->itemClicked(node, 0);
    }

    // A temporary directory is created per test and removed when the fixture is destroyed, after
    // TearDown has reset the accessor.
    QTemporaryDir m_drive;
};

TEST_F(frmSelDirTest, ListsDrivesLoadsFoldersAndGivesTheChosenFolderOnOk)
{
    frmSelDir dialog;
    // The caller's path is one that does not exist on D:, so the test proves that OK replaces it.
    dialog.CurrFullPath = u"D:\\OLD\\"_s;
    // The default path is given in mixed case; the dialog shows and returns it upper-cased, as the
    // expectations below check.
    dialog.DefaultPath = u"d:\\Backup\\"_s;
    QStringList drives, backupChildren;
    QString shownPath;
    Run(dialog, [&](frmSelDir& d) {
        QTreeWidgetItem* root = Tree(d)->topLevelItem(0);
        drives = ChildTexts(root);
        // Read before anything is expanded: Backup's children are only there because the default
        // path was opened on load.
        backupChildren = ChildTexts(Node(d, u"D:\\BACKUP\\"_s));
        shownPath = Path(d);
        // Expanding D: loads Archive, so it can be found and clicked.
        Expand(d, {u"D:\\"_s});
        Click(d, u"D:\\ARCHIVE\\"_s);
        Button(d, u"CmdOk"_s)->click();
    });
    // A drive's text begins with its letter followed by "(", where its free space follows.
    EXPECT_TRUE(std::any_of(drives.begin(), drives.end(), [](const QString& t) { return t.startsWith(u"D:\\("_s); }))
        << drives.join(u' ').toStdString();
    // The default path is opened folder by folder; files stay out of a folder choice.
    EXPECT_EQ(shownPath, u"D:\\BACKUP\\"_s);
    EXPECT_EQ(backupChildren, QStringList{u"2010"_s});
    EXPECT_EQ(dialog.CurrFullPath, u"D:\\ARCHIVE\\"_s);
}

TEST_F(frmSelDirTest, TheDefaultFolderOpensAsFarAsItsFoldersExist)
{
    const QString server = win32::ComputerName().toUpper();
    // Each pair gives a BKPath setting and the deepest of its folders that exists. For example,
    // "Backup\Missing\Deeper" stops at "D:\BACKUP\" because Missing was never created.
    const std::pair<QString, QString> cases[] = {
        {u"D:\\Backup\\Missing\\Deeper\\"_s, u"D:\\BACKUP\\"_s},
        {u"D:\\Backup\\2010\\"_s, u"D:\\BACKUP\\2010\\"_s},
    };
    for (const auto& [setting, reached] : cases) {
        // The setting is written before the dialog is built and loaded. No default path is given,
        // so this setting decides where the tree opens.
        registry::Write(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\BKPath"_s, server, setting);
        frmSelDir dialog;
        QString shown, selected;
        Run(dialog, [&](frmSelDir& d) {
            shown = Path(d);
            // With no current item the key is an empty string, which fails against the expected
            // path instead of crashing.
            selected = Tree(d)->currentItem() ? Tree(d)->currentItem()->data(0, Qt::UserRole).toString() : QString();
            Button(d, u"CmdOk"_s)->click();
        });
        EXPECT_EQ(shown, reached) << setting.toStdString();
        EXPECT_EQ(selected, reached) << setting.toStdString();
        EXPECT_EQ(dialog.CurrFullPath, reached) << setting.toStdString();
    }
}

TEST_F(frmSelDirTest, CancelKeepsTheCallersPath)
{
    frmSelDir dialog;
    dialog.CurrFullPath = u"D:\\OLD\\"_s;
    Run(dialog, [](frmSelDir& d) {
        Expand(d, {u"D:\\"_s});
        Click(d, u"D:\\ARCHIVE\\"_s);
        Button(d, u"CmdExit"_s)->click();
    });
    // Exit after a click leaves the caller's path untouched, even though Archive was selected.
    EXPECT_EQ(dialog.CurrFullPath, u"D:\\OLD\\"_s);
}

// Without a default path the tree opens at the server's backup folder setting, else at the
// folder the accessor keeps, whatever path the caller holds.
TEST_F(frmSelDirTest, WithoutADefaultPathOpensAtTheServersBackupFolder)
{
    struct Case
    {
        const char* name;
        QString setting;  // BKPath's value for the server
        QString kept;     // the accessor's kept folder
        QString expected; // the path shown and given back on OK
    };
    const Case cases[] = {
        {"the setting", u"d:\\Backup\\2010\\"_s, u"D:\\Archive\\"_s, u"D:\\BACKUP\\2010\\"_s},
        {"the kept folder", QString(), u"D:\\Archive\\"_s, u"D:\\ARCHIVE\\"_s},
    };
    // The registry value and the kept folder are both rewritten for each case, so the second
    // case's empty setting leaves only the kept folder to fall back on.
    for (const Case& c : cases) {
        registry::Write(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\BKPath"_s, win32::ComputerName().toUpper(), c.setting);
        GetRZAc()->StrPath = c.kept;
        // RWritePath stores StrPath as the accessor's kept folder, and the dialog opens there when
        // BKPath is empty.
        GetRZAc()->RWritePath();
        frmSelDir dialog;
        dialog.CurrFullPath = u"D:\\OLD\\"_s;
        QString shown, selected;
        Run(dialog, [&](frmSelDir& d) {
            shown = Path(d);
            selected = Tree(d)->currentItem() ? Tree(d)->currentItem()->data(0, Qt::UserRole).toString() : QString();
            Button(d, u"CmdOk"_s)->click();
        });
        EXPECT_EQ(shown, c.expected) << c.name;
        EXPECT_EQ(selected, c.expected) << c.name;
        EXPECT_EQ(dialog.CurrFullPath, c.expected) << c.name;
    }
}

// The path box's folders opened and selected one after another; the last one found is
// clicked, also when a later folder of the path does not exist.
TEST_F(frmSelDirTest, SelectPathNodeOpensThePathBoxsFolders)
{
    // One dialog serves both cases, so the second starts from the tree and selection that the
    // first left behind.
    frmSelDir dialog;
    const std::pair<QString, QString> cases[] = {
        {u"d:\\backup\\2010\\"_s, u"D:\\BACKUP\\2010\\"_s},
        {u"d:\\Backup\\Gone\\"_s, u"D:\\BACKUP\\"_s},
    };
    QStringList selected, shown;
    bool opened = false;
    Run(dialog, [&](frmSelDir& d) {
        for (const auto& [typed, node] : cases) {
            // The path is typed in lower case; SelectPathNode matches it against the upper-cased
            // keys.
            d.findChild<QLineEdit*>(u"txtPath"_s)->setText(typed);
            d.SelectPathNode();
            selected << Tree(d)->currentItem()->data(0, Qt::UserRole).toString();
            shown << Path(d);
        }
        // D: and Backup are open only because SelectPathNode opened them; nothing here expanded
        // them by hand.
        opened = Node(d, u"D:\\"_s)->isExpanded() && Node(d, u"D:\\BACKUP\\"_s)->isExpanded();
        Button(d, u"CmdExit"_s)->click();
    });
    EXPECT_EQ(selected, (QStringList{cases[0].second, cases[1].second}));
    EXPECT_EQ(shown, selected);
    EXPECT_TRUE(opened);
}

TEST_F(frmSelDirTest, ChoosingADescriptionFileReadsItAndOnlyItEnablesOk)
{
    testing_support::MsgBoxRecorder boxes;
    frmSelDir dialog;
    // With JustExtName set, files are listed beside folders and OK is enabled only while a file is
    // chosen.
    dialog.JustExtName = true;
    bool okOnFolder = true;
    QString pathOnFolder = u"?"_s;
    QStringList backupChildren;
    Run(dialog, [&](frmSelDir& d) {
        Expand(d, {u"D:\\"_s, u"D:\\BACKUP\\"_s});
        backupChildren = ChildTexts(Node(d, u"D:\\BACKUP\\"_s));
        // Clicking a folder turns OK off and empties the path box, as the values recorded next
        // show.
        Click(d, u"D:\\BACKUP\\2010\\"_s);
        okOnFolder = Button(d, u"CmdOk"_s)->isEnabled();
        pathOnFolder = Path(d);
        // The key is upper-cased, while the shown text keeps the file's own case, as
        // backupChildren shows.
        Click(d, u"D:\\BACKUP\\ACC2010.DBB"_s);
        Button(d, u"CmdOk"_s)->click();
    });
    EXPECT_EQ(backupChildren, (QStringList{u"2010"_s, u"Acc2010.dbb"_s, u"Broken.dbb"_s}));
    EXPECT_FALSE(okOnFolder);
    EXPECT_EQ(pathOnFolder, QString());
    EXPECT_EQ(dialog.CurrFullPath, u"D:\\BACKUP\\ACC2010.DBB"_s);
    // These names can only come from reading the description written in SetUp, which happens when
    // its file is clicked.
    EXPECT_EQ(Publics::g_objDirAccessor->strDbDataFileName, u"Acc2010_Data"_s);
    EXPECT_EQ(Publics::g_objDirAccessor->strDbLogFileName, u"Acc2010_Log"_s);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(frmSelDirTest, AnUnreadableDescriptionIsReported)
{
    testing_support::MsgBoxRecorder boxes;
    frmSelDir dialog;
    dialog.JustExtName = true;
    // The error box appears on the click itself, so Exit is enough after it and nothing is chosen.
    Run(dialog, [](frmSelDir& d) {
        Expand(d, {u"D:\\"_s, u"D:\\BACKUP\\"_s});
        Click(d, u"D:\\BACKUP\\BROKEN.DBB"_s);
        Button(d, u"CmdExit"_s)->click();
    });
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"在读服务器端的备份说明文件时出错！"_s);
    EXPECT_EQ(boxes.boxes()[0].windowTitle, u"青岚提示"_s);
    EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Information);
}

TEST_F(frmSelDirTest, AnotherServerShowsItsWritableSharesAndTheirFolders)
{
    // Shares are mapped onto folders of the drive. Gone points at a folder that does not exist,
    // and OTHERBOX belongs to another server, so FARBOX is expected to offer only BACKUPS.
    winfs::MapShare(u"\\\\FARBOX\\Backups"_s, m_drive.path() + u"/Backup"_s);
    winfs::MapShare(u"\\\\FARBOX\\Gone"_s, m_drive.path() + u"/Missing"_s);
    winfs::MapShare(u"\\\\OTHERBOX\\Data"_s, m_drive.path());
    // The remote twin serves another server without the shared local instance ever made.
    g_objRZAc.reset();
    frmSelDir dialog;
    dialog.lOperType = 1;
    QStringList shares, folders;
    QString path;
    Run(dialog, [&](frmSelDir& d) {
        QComboBox* box = d.findChild<QComboBox*>(u"cboServerName"_s);
        box->setCurrentText(u"FARBOX"_s);
        // setCurrentText does not emit activated, which Qt sends only for user picks, so the
        // signal is emitted by hand to make the dialog switch servers.
        Q_EMIT box->activated(0);
        shares = ChildTexts(Tree(d)->topLevelItem(0));
        path = Path(d);
        Expand(d, {u"\\\\FARBOX\\BACKUPS"_s});
        folders = ChildTexts(Node(d, u"\\\\FARBOX\\BACKUPS"_s));
        Button(d, u"CmdOk"_s)->click();
    });
    ASSERT_EQ(shares.size(), 1);
    EXPECT_TRUE(shares[0].startsWith(u"BACKUPS("_s)) << shares[0].toStdString();
    // A share's path carries no trailing backslash, unlike the drive and folder keys.
    EXPECT_EQ(path, u"\\\\FARBOX\\BACKUPS"_s);
    EXPECT_EQ(folders, QStringList{u"2010"_s});
    EXPECT_EQ(dialog.CurrFullPath, u"\\\\FARBOX\\BACKUPS"_s);
}

TEST_F(frmSelDirTest, ShowsItsTextsInTheUsersLanguage)
{
    // Switched after the fixture set Chinese, so every text read in this test comes from the
    // English set.
    testing_support::UseLanguage(u"en"_s);
    testing_support::MsgBoxRecorder boxes;
    frmSelDir dialog;
    dialog.lOperType = 2;
    dialog.JustExtName = true;
    QString title, drive;
    Run(dialog, [&](frmSelDir& d) {
        title = d.windowTitle();
        drive = Node(d, u"D:\\"_s)->text(0);
        Expand(d, {u"D:\\"_s, u"D:\\BACKUP\\"_s});
        Click(d, u"D:\\BACKUP\\BROKEN.DBB"_s);
        d.reject();
    });
    EXPECT_EQ(title, u"Choose a Backup File"_s);
    // A drive's text ends with its free space in MB, also in English.
    EXPECT_TRUE(drive.startsWith(u"D:\\("_s) && drive.endsWith(u"MB free)"_s)) << drive.toStdString();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"An error occurred while reading the backup description file on the server!"_s);
}

TEST_F(frmSelDirTest, AServerWithoutSharesLeavesNothingToChoose)
{
    frmSelDir dialog;
    dialog.lOperType = 2;
    bool ok = true;
    int drives = -1;
    QString title;
    Run(dialog, [&](frmSelDir& d) {
        title = d.windowTitle();
        QComboBox* box = d.findChild<QComboBox*>(u"cboServerName"_s);
        // NOSUCHBOX is mapped to no share, so the tree under the root should stay empty.
        box->setCurrentText(u"NOSUCHBOX"_s);
        Q_EMIT box->activated(0);
        drives = Tree(d)->topLevelItem(0)->childCount();
        ok = Button(d, u"CmdOk"_s)->isEnabled();
        d.reject();
    });
    // lOperType 2 gives this title; the language test shows its English form for the same type.
    EXPECT_EQ(title, u"选择备份文件"_s);
    EXPECT_EQ(drives, 0);
    EXPECT_FALSE(ok);
}

} // namespace
