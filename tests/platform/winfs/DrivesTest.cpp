// Drive list, drive types, disk space and folder listing with attributes.
#include "vb/Error.h"
#include "winfs/Drives.h"
#include "winfs/Folders.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The share mapping adds no letter to the list, so only C:, the mapped D: and Z: appear; C: and Z:
// are present without being mapped here.
TEST(Drives, ListsMappedLettersAndTellsTheirTypes)
{
    QTemporaryDir data;
    winfs::MapDrive(u"D:"_s, data.path());
    winfs::MapShare(u"\\\\db\\bak"_s, data.path());
    EXPECT_EQ(winfs::LogicalDriveStrings(), (QStringList{u"C:\\"_s, u"D:\\"_s, u"Z:\\"_s}));

    // A letter may be written with or without its colon or backslash and in either case, and a
    // share name matches regardless of case; an unmapped letter and text that is no path both give
    // DriveNoRootDir rather than raising.
    const std::pair<QString, winfs::DriveType> cases[] = {
        {u"C:\\"_s, winfs::DriveFixed},         {u"d:"_s, winfs::DriveFixed},       {u"Z"_s, winfs::DriveFixed},
        {u"\\\\DB\\BAK"_s, winfs::DriveRemote}, {u"Q:\\"_s, winfs::DriveNoRootDir}, {u"nonsense"_s, winfs::DriveNoRootDir},
    };
    for (const auto& [root, type] : cases)
        EXPECT_EQ(winfs::GetDriveType(root), type) << root.toStdString();
}

TEST(Drives, MeasuresTheHostFileSystem)
{
    QTemporaryDir data;
    winfs::MapDrive(u"D:"_s, data.path());
    const winfs::DiskSpace space = winfs::GetDiskSpace(u"D:\\"_s);
    // availableToUser can never exceed free, and free can never exceed total.
    EXPECT_GT(space.total, 0);
    EXPECT_LE(space.availableToUser, space.free);
    EXPECT_LE(space.free, space.total);
    // An unmapped drive and a missing folder on a mapped drive both raise instead of reporting
    // zero space.
    EXPECT_THROW(winfs::GetDiskSpace(u"Q:\\"_s), vb::Error);
    EXPECT_THROW(winfs::GetDiskSpace(u"D:\\missing\\folder"_s), vb::Error);
}

TEST(ListFolder, GivesEntriesWithAttributesByName)
{
    QTemporaryDir data;
    QDir(data.path()).mkdir(u"Sub"_s);
    // The expected order is .hidden, A.txt, b.DBB, Sub, so names sort without regard to case and
    // folders mix with files; a case-sensitive sort would put Sub before b.DBB.
    const std::pair<QString, QByteArray> files[] = {{u"b.DBB"_s, "12345"}, {u".hidden"_s, ""}, {u"A.txt"_s, "1"}};
    for (const auto& [name, bytes] : files) {
        QFile f(data.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Owner read as the only permission removes write access, which ListFolder reports as
    // readOnly.
    QFile::setPermissions(data.path() + u"/A.txt", QFileDevice::ReadOwner);

    // ListFolder takes a Windows path, so the host folder is first turned into its Windows
    // spelling.
    const auto entries = winfs::ListFolder(winfs::ToWindowsPath(data.path()));
    // Four entries means the three files plus Sub, and no "." or ".." entries.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, u".hidden"_s);
    // A leading dot is enough to make an entry hidden.
    EXPECT_TRUE(entries[0].hidden);
    EXPECT_EQ(entries[1].name, u"A.txt"_s);
    EXPECT_TRUE(entries[1].readOnly);
    EXPECT_EQ(entries[2].name, u"b.DBB"_s);
    EXPECT_EQ(entries[2].size, 5);
    EXPECT_FALSE(entries[2].readOnly || entries[2].hidden || entries[2].isDirectory);
    EXPECT_EQ(entries[3].name, u"Sub"_s);
    EXPECT_TRUE(entries[3].isDirectory);
    EXPECT_THROW(winfs::ListFolder(winfs::ToWindowsPath(data.path() + u"/none")), vb::Error);
}
