// Product path discovery: the folder walk from the host to its edition folder, the registry
// fallback when the host sits outside any edition tree, the registry read once the edition
// is known, the per-edition registry key, and the caches asked from two threads at once.
#include "shared/mdSysPath.h"
#include "shared/Publics.h"

#include "registry/Registry.h"
#include "support/TwoThreads.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString ProductKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\SARNOVA\\RZPRODUCT"_s;

QString UpperAppPath()
{
    return winfs::ToWindowsPath(win32::AppPath()).toUpper();
}

class MdSysPath : public ::testing::Test
{
protected:
    void SetUp() override { registry::DeleteKey(ProductKey); }
    void TearDown() override { mdSysPath::ResetForTest(); }
};

struct WalkCase
{
    QString host;
    QString productPath; // registry value, "" for none
    QString path;
    QString edition;
    QString key;
};

} // namespace

TEST_F(MdSysPath, FindsTheEditionFromTheHostsFolders)
{
    // Where the build installs the component: RZCOM under RZSYSTEM under the edition folder.
    const QString installed = UpperAppPath().section(u'\\', 0, -3);
    const WalkCase cases[] = {
        {u"z:\\Opt\\Suite\\Z9izuzedur\\RZSystem\\rzcom\\carryforward.exe"_s, u""_s, u"Z:\\OPT\\SUITE\\Z9IZUZEDUR"_s,
         u"Z9IZUZEDUR"_s, u"QUE"_s},
        {u"Z:\\Opt\\Z9AVOVEZI\\host.exe"_s, u""_s, u"Z:\\OPT\\Z9AVOVEZI"_s, u"Z9AVOVEZI"_s, u"QEE"_s},
        {u"Z:\\Opt\\R9IRODIZUR\\Bin\\host.exe"_s, u""_s, u"Z:\\OPT\\R9IRODIZUR"_s, u"R9IRODIZUR"_s, u"QSE"_s},
        // RZSYSTEM names its parent as the edition, whatever that is called.
        {u"Z:\\Opt\\Suite\\RZSYSTEM\\RZCOM\\host.exe"_s, u""_s, u"Z:\\OPT\\SUITE"_s, u"SUITE"_s, u"QUE"_s},
        // No edition on the way up: the registry's path, as written there.
        {u"Z:\\usr\\bin\\host.exe"_s, u"D:\\Sarnova\\Suite"_s, u"D:\\Sarnova\\Suite"_s, u"Z9IZUZEDUR"_s, u"QUE"_s},
        {u"Z:\\usr\\bin\\host.exe"_s, u""_s, UpperAppPath(), u"Z9IZUZEDUR"_s, u"QUE"_s},
        {u"host.exe"_s, u""_s, UpperAppPath(), u"Z9IZUZEDUR"_s, u"QUE"_s},
        // The development environment and the COM+ surrogate walk from the component.
        {u"C:\\Program Files\\VB98\\VB6.EXE"_s, u""_s, installed, u"Z9IZUZEDUR"_s, u"QUE"_s},
        {u"C:\\WINDOWS\\system32\\dllhost.exe"_s, u""_s, installed, u"Z9IZUZEDUR"_s, u"QUE"_s},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        registry::DeleteKey(ProductKey);
        if (!c.productPath.isEmpty())
            registry::Write(ProductKey, u"Path"_s, c.productPath);
        mdSysPath::ResetForTest(c.host);
        QString path;
        QString edition;
        mdSysPath::GetProductPathAndEdition(path, edition);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(edition, c.edition);
        EXPECT_EQ(mdSysPath::GetInstallPath(), c.path + u'\\');
        EXPECT_EQ(mdSysPath::GetRZComPath(), c.path + u"\\RZSYSTEM\\RZCOM"_s);
        EXPECT_EQ(mdSysPath::GetEdition(), c.key);
    }
    EXPECT_TRUE(installed.endsWith(u"\\PRODUCT\\Z9IZUZEDUR"_s)) << installed.toStdString();
}

TEST_F(MdSysPath, AKnownEditionReadsItsPathFromItsOwnProductKey)
{
    registry::Write(ProductKey + u"\\QEE"_s, u"Path"_s, u"e:\\Sarnova\\Qee"_s);
    registry::Write(ProductKey, u"Path"_s, u"d:\\Sarnova\\Que\\"_s);
    const std::pair<QString, QString> cases[] = {
        {u"Z:\\Opt\\Z9AVOVEZI\\host.exe"_s, u"e:\\Sarnova\\Qee"_s},
        {u"Z:\\Opt\\Z9IZUZEDUR\\host.exe"_s, u"d:\\Sarnova\\Que\\"_s},
        // No value under the edition's key: an empty path.
        {u"Z:\\Opt\\R9IRODIZUR\\host.exe"_s, u""_s},
    };
    for (const auto& [host, registryPath] : cases) {
        SCOPED_TRACE(host.toStdString());
        mdSysPath::ResetForTest(host);
        mdSysPath::GetEdition();
        QString path;
        QString edition;
        mdSysPath::GetProductPathAndEdition(path, edition);
        EXPECT_EQ(path, registryPath);
        EXPECT_EQ(mdSysPath::GetInstallPath(), mdSysPath::AddBackslash(registryPath));
        EXPECT_EQ(mdSysPath::GetRZComPath(), mdSysPath::AddBackslash(registryPath) + u"RZSYSTEM\\RZCOM"_s);
    }
}

// A carry's steps ask for the paths on a worker thread while the window's thread may: whichever
// comes first fills the caches, and neither sees a half-made value.
TEST_F(MdSysPath, TwoThreadsFillAndReadTheCachesAtOnce)
{
    // The walk and the edition's own key give one path, so the order of the two does not matter.
    const QString host = u"Z:\\Opt\\Z9AVOVEZI\\RZSYSTEM\\RZCOM\\host.exe"_s;
    registry::Write(ProductKey + u"\\QEE"_s, u"Path"_s, u"Z:\\OPT\\Z9AVOVEZI"_s);
    const QString rzCom = u"Z:\\OPT\\Z9AVOVEZI\\RZSYSTEM\\RZCOM"_s;
    mdSysPath::ResetForTest(host);
    int wrongOnWorker = 0;
    int wrongHere = 0;
    testing_support::RunWhileAnotherThreadRepeats(
        [&] {
            if (mdSysPath::GetRZComPath() != rzCom || mdSysPath::GetEdition() != u"QEE"_s)
                ++wrongOnWorker;
        },
        [&] {
            for (int i = 0; i < 50; ++i) {
                mdSysPath::ResetForTest(host);
                if (mdSysPath::GetEdition() != u"QEE"_s || mdSysPath::GetRZComPath() != rzCom)
                    ++wrongHere;
            }
        });
    EXPECT_EQ(wrongOnWorker, 0);
    EXPECT_EQ(wrongHere, 0);
}

TEST_F(MdSysPath, EditionPathAddsTheEditionKeyExceptForTheStandardEdition)
{
    const QString base = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\RZMIDDLEWARE"_s;
    const std::pair<QString, QString> cases[] = {
        {u"QUE"_s, base},
        {u"QEE"_s, base + u"\\QEE"_s},
        {u"QSE"_s, base + u"\\QSE"_s},
        {u"qee"_s, base},
    };
    for (const auto& [edition, expected] : cases)
        EXPECT_EQ(mdSysPath::GetEditionPath(base, edition), expected) << edition.toStdString();

    mdSysPath::ResetForTest(u"Z:\\Opt\\R9IRODIZUR\\host.exe"_s);
    EXPECT_EQ(mdSysPath::GetEditionPath(base, QString()), base + u"\\QSE"_s);
}

TEST(AddBackslash, EndsAPathWithOneBackslash)
{
    const std::pair<QString, QString> cases[] = {
        {u"D:\\Data"_s, u"D:\\Data\\"_s},
        {u"D:\\Data\\"_s, u"D:\\Data\\"_s},
        {u""_s, u"\\"_s},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(mdSysPath::AddBackslash(in), out) << in.toStdString();
}

TEST(GetBackupPathSetting, ReadsTheFolderRememberedForTheServer)
{
    const QString key = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\BKPath"_s;
    registry::Write(key, u"ACC01"_s, u"D:\\Backup\\Acc01"_s);
    EXPECT_EQ(Publics::GetBackupPathSetting(u"acc01"_s), u"D:\\Backup\\Acc01"_s);
    EXPECT_EQ(Publics::GetBackupPathSetting(u"ACC02"_s), u""_s);
}
