// The file members CRZAc shares with its remote twin (drives, folders, free space, the
// default backup folder and its file path.lst, the backup description file), exercised
// through the twin, the one concrete class of this layer.
#include "registry/Registry.h"
#include "suite/FarFolder.h"
#include "support/SuiteLanguage.h"
#include "win32/Win32.h"
#include "winfs/Drives.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(RZAcFiles, FormatPathEndsAPathWithOneBackslash)
{
    // FormatPath trims surrounding spaces and adds a backslash only when the trimmed path lacks
    // one. An empty or all-space path stays empty rather than becoming a lone backslash.
    const std::pair<QString, QString> cases[] = {
        {u"  D:\\bak "_s, u"D:\\bak\\"_s}, {u"D:\\bak\\"_s, u"D:\\bak\\"_s}, {u""_s, u""_s}, {u"   "_s, u""_s}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(suite::RZAcFiles::FormatPath(in), out) << in.toStdString();
}

TEST(RZAcFiles, ExistFileDropsATrailingBackslash)
{
    QTemporaryDir data;
    // MapDrive makes D: stand for the temporary folder, so the Windows-style paths below resolve
    // on the host.
    winfs::MapDrive(u"D:"_s, data.path());
    QDir(data.path()).mkdir(u"backup"_s);
    suite::FarFolder files;
    QString folder = u"D:\\backup\\"_s;
    // ExistFile takes the path by reference and rewrites it without its trailing backslash. That
    // is why the later ExistFolder call receives D:\backup.
    EXPECT_TRUE(files.ExistFile(folder));
    EXPECT_EQ(folder, u"D:\\backup");
    QString missing = u"D:\\backup\\x.bak"_s;
    // A missing file and a path on an unmapped drive both report false rather than raising.
    EXPECT_FALSE(files.ExistFile(missing));
    QString unmapped = u"Q:\\x.bak"_s;
    EXPECT_FALSE(files.ExistFile(unmapped));
    EXPECT_TRUE(files.ExistFolder(folder));
}

TEST(RZAcFiles, ListsFixedDrivesOrAFoldersFoldersAndDescriptions)
{
    QTemporaryDir data;
    winfs::MapDrive(u"D:"_s, data.path());
    winfs::MapShare(u"\\\\db\\bak"_s, data.path());
    suite::FarFolder files;
    // Five entries go in and four come out. Index 0 keeps its value and the rest are replaced by
    // the fixed drives.
    QStringList drives{u"kept"_s, u"old"_s, u"older"_s, u"oldest"_s, u"gone"_s};
    files.GetDriverList(QString(), drives);
    EXPECT_EQ(drives, (QStringList{u"kept"_s, u"C:\\"_s, u"D:\\"_s, u"Z:\\"_s}));

    QStringList untouched{u""_s, u"as passed"_s};
    // Asked for a folder that holds nothing, the list is left exactly as passed.
    files.GetDriverList(u"D:\\"_s, untouched);
    EXPECT_EQ(untouched, (QStringList{u""_s, u"as passed"_s}));

    // The listing is an empty entry at index 0, then subfolders, then files. The hidden folder is
    // skipped. The extension matches without regard to case, and .DBB is used when none is given.
    QDir(data.path()).mkdir(u"2010"_s);
    QDir(data.path()).mkdir(u".hidden"_s);
    for (const QString& name : {u"a.DBB"_s, u"a.bak"_s, u"b.dbb"_s}) {
        QFile file(data.path() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList found;
    files.GetDriverList(u"D:\\"_s, found);
    EXPECT_EQ(found, (QStringList{u""_s, u"2010"_s, u"a.DBB"_s, u"b.dbb"_s}));
    QStringList backups;
    files.GetDriverList(u"D:\\"_s, backups, u".BAK"_s);
    EXPECT_EQ(backups, (QStringList{u""_s, u"2010"_s, u"a.bak"_s}));
}

TEST(RZAcFiles, DefaultFolderComesFromTheRegistryAndPathList)
{
    suite::FarFolder files;
    // With no registry value and no DBMS name, the default folder is empty.
    EXPECT_EQ(files.GetSQLPath(), u"");
    // The registry value is returned trimmed. SetSQLPath also trims, and its folder then takes
    // precedence over the registry value.
    registry::Write(u"HKEY_LOCAL_MACHINE\\SoftWare\\Microsoft\\MSSQLServer\\Setup"_s, u"SQLPath"_s, u" C:\\MSSQL "_s);
    EXPECT_EQ(files.GetSQLPath(), u"C:\\MSSQL");
    EXPECT_TRUE(files.SetSQLPath(u" D:\\Backups "_s));
    EXPECT_EQ(files.GetSQLPath(), u"D:\\Backups");
    registry::Write(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE"_s, u"ORACLE_HOME"_s, u"C:\\ORANT"_s);
    // The name Oracle8 switches the source to ORACLE_HOME. Orac does not, so the folder set
    // earlier comes back.
    files.setDBMSName(u"Oracle8"_s);
    EXPECT_EQ(files.GetSQLPath(), u"C:\\ORANT");
    files.setDBMSName(u"Orac"_s);
    EXPECT_EQ(files.GetSQLPath(), u"D:\\Backups");

    // Without the rzsql folder nothing is read or written.
    files.StrPath = u"unchanged"_s;
    files.RReadPath();
    EXPECT_EQ(files.StrPath, u"unchanged");

    // path.lst lives in an rzsql folder under the system directory, and RReadPath touches it only
    // when that folder exists.
    const QString listFile = winfs::ToHostPath(win32::SystemDirectory()) + u"/rzsql/path.lst";
    QDir().mkpath(QFileInfo(listFile).path());
    QFile(listFile).open(QIODevice::WriteOnly); // an empty list is filled from GetSQLPath
    // An empty list file gets the default folder followed by CRLF, and StrPath takes that folder.
    files.RReadPath();
    EXPECT_EQ(files.StrPath, u"D:\\Backups");
    QFile written(listFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("D:\\Backups\r\n"));

    suite::FarFolder other;
    // A fresh instance reads the folder back from path.lst.
    other.RReadPath();
    EXPECT_EQ(other.StrPath, u"D:\\Backups");
}

TEST(RZAcFiles, FreeSpaceIsInWholeMegabytes)
{
    QTemporaryDir data;
    winfs::MapDrive(u"D:"_s, data.path());
    suite::FarFolder files;
    const winfs::DiskSpace space = winfs::GetDiskSpace(u"D:\\"_s);
    // Results are in megabytes of 2^20 bytes. The default kind is space available to the user,
    // kind 1 is free space, and a trailing backslash on the drive is accepted.
    EXPECT_NEAR(files.GetDiskInformation(u"D:"_s), double(space.availableToUser) / (1 << 20), 64);
    EXPECT_NEAR(files.GetDiskInformation(u"D:\\"_s, 1), double(space.free) / (1 << 20), 64);
    // An unmapped drive raises vb::Error.
    EXPECT_THROW(files.GetDiskInformation(u"Q:"_s), vb::Error);
}

TEST(RZAcFiles, AShortDescriptionIsAFullBackupInTheTwinsLanguage)
{
    testing_support::UseSuiteLanguage(u"en"_s);
    QTemporaryDir data;
    QFile file(data.path() + u"/five.dbb");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Five name:value lines with no backup-kind line make RReadFile report a full backup, worded
    // in the suite language, English here.
    file.write(u"账套名称:A\r\n数据库实体:B\r\n数据库文件名:C\r\n数据库日志文件名:D\r\n域名:E\r\n"_s.toUtf8());
    file.close();
    suite::FarFolder twin;
    // RReadFile is given a Windows-form path, so the host file name is converted first.
    QString path = winfs::ToWindowsPath(file.fileName());
    ASSERT_TRUE(twin.RReadFile(path));
    EXPECT_EQ(twin.StrIncDup, u"Full backup");
}

} // namespace
