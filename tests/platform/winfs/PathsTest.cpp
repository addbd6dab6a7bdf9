// Windows path translation: case-insensitive resolution below Z:, mapped drives and shares,
// and refusal of paths no mapping covers.
#include "vb/Error.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The Windows spelling of a host folder below Z:, upper-cased as the system writes it.
QString UpperZ(const QString& hostPath)
{
    return (u"Z:" + QString(hostPath).replace(u'/', u'\\')).toUpper();
}

} // namespace

TEST(ToHostPath, FindsExistingFoldersWhateverTheLetterCase)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.path() + u"/srv/books/ledger"));
    const QString ledger = tmp.path() + u"/srv/books/ledger";
    const QString base = UpperZ(tmp.path());
    const std::pair<QString, QString> cases[] = {
        {base + u"\\SRV\\BOOKS\\Ledger\\", ledger},
        {base + u"/srv/BOOKS/LEDGER", ledger},
        {base + u"\\SRV\\.\\books\\x\\..\\LEDGER", ledger},
        // Names that do not exist yet keep their spelling so they can be created.
        {base + u"\\SRV\\BOOKS\\Ledger\\New.TXT", ledger + u"/New.TXT"},
        {base + u"\\SRV\\Missing\\Deeper", tmp.path() + u"/srv/Missing/Deeper"},
        // A POSIX absolute path stands as it is; a name joined to it with a backslash is a
        // file in that folder.
        {tmp.path() + u"/srv", tmp.path() + u"/srv"},
        {tmp.path() + u"/srv/books\\Acc.Bak", tmp.path() + u"/srv/books/Acc.Bak"},
    };
    for (const auto& [windows, host] : cases)
        EXPECT_EQ(winfs::ToHostPath(windows), host) << windows.toStdString();
}

TEST(ToHostPath, ResolvesMappedDrivesAndShares)
{
    QTemporaryDir data;
    QTemporaryDir share;
    ASSERT_TRUE(QDir().mkpath(data.path() + u"/Backup"));
    winfs::MapDrive(u"d"_s, data.path());
    winfs::MapShare(u"\\\\dbhost\\Bak"_s, share.path());

    EXPECT_EQ(winfs::ToHostPath(u"D:\\BACKUP\\a.bak"_s), data.path() + u"/Backup/a.bak");
    EXPECT_EQ(winfs::ToHostPath(u"d:"_s), data.path());
    EXPECT_EQ(winfs::ToHostPath(u"\\\\DBHOST\\bak\\x"_s), share.path() + u"/x");
    EXPECT_EQ(winfs::ToHostPath(u"//dbhost/BAK"_s), share.path());
    // ".." stops at the drive's root and never climbs out of the mapping.
    EXPECT_EQ(winfs::ToHostPath(u"D:\\..\\..\\etc"_s), data.path() + u"/etc");
}

TEST(ToHostPath, RefusesPathsNoMappingCovers)
{
    const QString cases[] = {u"Q:\\Data"_s, u"\\\\nowhere\\share\\f"_s, u"relative\\file.txt"_s, u"\\rooted"_s,
                             u""_s,         u"\\\\serveronly"_s};
    for (const QString& path : cases) {
        try {
            winfs::ToHostPath(path);
            ADD_FAILURE() << "resolved " << path.toStdString();
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 76);
            EXPECT_TRUE(e.description().contains(u"Path not found")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
        }
    }
}

TEST(ToWindowsPath, NamesAPathUnderTheLongestMapping)
{
    QTemporaryDir data;
    ASSERT_TRUE(QDir().mkpath(data.path() + u"/inner"));
    winfs::MapDrive(u"E:"_s, data.path());
    winfs::MapDrive(u"F:\\"_s, data.path() + u"/inner");

    EXPECT_EQ(winfs::ToWindowsPath(u"/usr/lib"_s), u"Z:\\usr\\lib"_s);
    EXPECT_EQ(winfs::ToWindowsPath(u"/"_s), u"Z:\\"_s);
    EXPECT_EQ(winfs::ToWindowsPath(data.path() + u"/x/y.txt"), u"E:\\x\\y.txt"_s);
    EXPECT_EQ(winfs::ToWindowsPath(data.path() + u"/inner/y.txt"), u"F:\\y.txt"_s);
    EXPECT_EQ(winfs::ToWindowsPath(data.path()), u"E:\\"_s);
    // C: exists by default, below the product home.
    EXPECT_EQ(winfs::ToHostPath(winfs::ToWindowsPath(data.path() + u"/x")), data.path() + u"/x");
    EXPECT_TRUE(QFileInfo(winfs::ToHostPath(u"C:\\"_s)).isDir());
}

TEST(MapDrive, RefusesBadLettersAndRelativeFolders)
{
    const std::pair<QString, QString> cases[] = {
        {u"Z"_s, u"/tmp"_s}, {u"DD"_s, u"/tmp"_s}, {u"1:"_s, u"/tmp"_s}, {u"D:"_s, u"relative"_s}};
    for (const auto& [letter, folder] : cases)
        EXPECT_THROW(winfs::MapDrive(letter, folder), vb::Error) << letter.toStdString();
    EXPECT_THROW(winfs::MapShare(u"\\\\server"_s, u"/tmp"_s), vb::Error);
}
