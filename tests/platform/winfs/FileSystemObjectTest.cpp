// The file-system object: VB's errors for each refusal, nothing changed by a refused call,
// and the path texts.
#include "support/ErrorNumber.h"
#include "vb/Error.h"
#include "winfs/FileSystemObject.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::ErrorNumberOf;

namespace {

// Each test gets a fresh temporary folder mapped as D:, holding Data/a.txt with the text "old".
class FileSystemObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        winfs::MapDrive(u"D:"_s, dir.path());
        Write(u"Data/a.txt"_s, "old");
    }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        // Parent folders are made first so that nested names such as "Data/a.txt" can be written.
        QDir().mkpath(QFileInfo(dir.path() + u'/' + name).absolutePath());
        QFile f(dir.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read(const QString& name) const
    {
        QFile f(dir.path() + u'/' + name);
        // "<missing>" tells an absent file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Owner read as the only permission takes away write access, which is how these tests make a
    // file read-only.
    void MakeReadOnly(const QString& name) const { QFile::setPermissions(dir.path() + u'/' + name, QFileDevice::ReadOwner); }

    QTemporaryDir dir;
    winfs::FileSystemObject fso;
};

} // namespace

TEST_F(FileSystemObjectTest, TestsExistenceWithoutRegardToCase)
{
    EXPECT_TRUE(fso.FileExists(u"D:\\DATA\\A.TXT"_s));
    // A folder is not a file and a file is not a folder, and a trailing backslash is accepted on a
    // folder.
    EXPECT_FALSE(fso.FileExists(u"D:\\DATA"_s));
    EXPECT_TRUE(fso.FolderExists(u"d:\\data\\"_s));
    EXPECT_FALSE(fso.FolderExists(u"D:\\DATA\\A.TXT"_s));
    EXPECT_FALSE(fso.FileExists(u"Q:\\DATA\\A.TXT"_s)); // unmapped: no error, just absent
    EXPECT_TRUE(fso.DriveExists(u"d"_s));
    // Z: exists without being mapped.
    EXPECT_TRUE(fso.DriveExists(u"Z:\\"_s));
    EXPECT_FALSE(fso.DriveExists(u"Q:"_s));
}

TEST_F(FileSystemObjectTest, RefusesWithVbErrorsAndChangesNothing)
{
    // The VB numbers are 53 for no such file (including a wildcard matching nothing), 76 for a
    // missing parent folder or unmapped drive, 58 for a name already taken (in any case, or a move
    // onto its own folder), 70 for opening a folder as text, and 5 for the out-of-range mode 3 and
    // special folder 7.
    const std::pair<qint32, std::function<void()>> cases[] = {
        {53, [&] { fso.OpenTextFile(u"D:\\Data\\none.txt"_s); }},
        {53, [&] { fso.DeleteFile(u"D:\\Data\\none.txt"_s); }},
        {53, [&] { fso.DeleteFile(u"D:\\Data\\*.bak"_s); }},
        {53, [&] { fso.CopyFile(u"D:\\Data\\none.txt"_s, u"D:\\b.txt"_s); }},
        {76, [&] { fso.OpenTextFile(u"D:\\NoFolder\\x.txt"_s, winfs::ForWriting, true); }},
        {76, [&] { fso.CreateFolder(u"D:\\NoFolder\\Sub"_s); }},
        {76, [&] { fso.CopyFile(u"D:\\Data\\a.txt"_s, u"D:\\NoFolder\\"_s); }},
        {76, [&] { fso.DeleteFolder(u"D:\\NoFolder"_s); }},
        {76, [&] { fso.CreateTextFile(u"Q:\\x.txt"_s); }},
        {58, [&] { fso.CreateFolder(u"D:\\DATA"_s); }},
        {58, [&] { fso.CreateTextFile(u"D:\\Data\\A.txt"_s, false); }},
        {58, [&] { fso.CopyFile(u"D:\\Data\\a.txt"_s, u"D:\\DATA\\A.TXT"_s, false); }},
        {58, [&] { fso.MoveFile(u"D:\\Data\\a.txt"_s, u"D:\\Data\\"_s); }},
        {70, [&] { fso.OpenTextFile(u"D:\\Data"_s); }},
        {5, [&] { fso.OpenTextFile(u"D:\\Data\\a.txt"_s, 3); }},
        {5, [&] { fso.GetSpecialFolder(7); }},
    };
    for (const auto& [number, call] : cases)
        EXPECT_EQ(ErrorNumberOf(call), number);
    // After every refusal a.txt still holds "old" and NoFolder was never made, so CreateFolder of
    // NoFolder\Sub does not create the parent partway.
    EXPECT_EQ(Read(u"Data/a.txt"_s), "old");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + u"/NoFolder"));
}

TEST_F(FileSystemObjectTest, ReadOnlyFilesNeedForce)
{
    MakeReadOnly(u"Data/a.txt"_s);
    Write(u"b.txt"_s, "new");
    // The differently cased name still finds the file; without force each of these four calls
    // refuses with 70, including DeleteFolder on a folder holding a read-only file.
    EXPECT_EQ(ErrorNumberOf([&] { fso.DeleteFile(u"D:\\Data\\A.TXT"_s); }), 70);
    EXPECT_EQ(ErrorNumberOf([&] { fso.DeleteFolder(u"D:\\Data"_s); }), 70);
    EXPECT_EQ(ErrorNumberOf([&] { fso.CopyFile(u"D:\\b.txt"_s, u"D:\\Data\\a.txt"_s); }), 70);
    EXPECT_EQ(ErrorNumberOf([&] { fso.OpenTextFile(u"D:\\Data\\a.txt"_s, winfs::ForAppending); }), 70);
    EXPECT_EQ(Read(u"Data/a.txt"_s), "old");

    // With force the upper-case wildcard matches a.txt and removes it even though it is read-only.
    fso.DeleteFile(u"D:\\Data\\*.TXT"_s, true);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + u"/Data/a.txt"));
}

TEST_F(FileSystemObjectTest, DeletesWhatWindowsWildcardsName)
{
    const QString names[] = {u"README"_s, u"b.BAK"_s, u"c.bak.txt"_s, u"[x].txt"_s, u"x.txt"_s, u"ab.sql"_s};
    for (const QString& name : names)
        Write(u"Many/"_s + name, "x");
    const auto remaining = [&] { return QDir(dir.path() + u"/Many"_s).entryList(QDir::Files, QDir::Name); };

    // Only "[x].txt" goes and x.txt stays, so brackets are plain characters.
    fso.DeleteFile(u"D:\\Many\\[x]*.txt"_s); // brackets are part of the name, no class
    EXPECT_EQ(remaining(), (QStringList{u"README"_s, u"ab.sql"_s, u"b.BAK"_s, u"c.bak.txt"_s, u"x.txt"_s}));
    // "*.bak" matches b.BAK without regard to case but not c.bak.txt, whose extension is txt.
    fso.DeleteFile(u"D:\\Many\\*.bak"_s);
    EXPECT_EQ(remaining(), (QStringList{u"README"_s, u"ab.sql"_s, u"c.bak.txt"_s, u"x.txt"_s}));
    // "?" stands for exactly one character, so ab.sql matches and the upper-case extension still
    // matches.
    fso.DeleteFile(u"D:\\Many\\a?.SQL"_s);
    EXPECT_EQ(remaining(), (QStringList{u"README"_s, u"c.bak.txt"_s, u"x.txt"_s}));
    fso.DeleteFile(u"D:\\Many\\*.*"_s); // every file, with an extension or without
    EXPECT_TRUE(remaining().isEmpty());
    // Once nothing matches, the same wildcard raises 53.
    EXPECT_EQ(ErrorNumberOf([&] { fso.DeleteFile(u"D:\\Many\\*.*"_s); }), 53);
}

TEST_F(FileSystemObjectTest, CopiesMovesCreatesAndDeletes)
{
    fso.CreateFolder(u"D:\\Bak"_s);
    // A target ending in a backslash copies into that folder under the source's name on disk,
    // a.txt.
    fso.CopyFile(u"D:\\DATA\\A.TXT"_s, u"D:\\BAK\\"_s);
    EXPECT_EQ(Read(u"Bak/a.txt"_s), "old");
    Write(u"Data/a.txt"_s, "newer");
    // A file already sits where a copy might put a temporary name; the copy must leave it alone
    // and add no file of its own.
    Write(u"Bak/a.txt.copying"_s, "mine"); // no name beside the target is used in passing
    // Overwriting is allowed when no third argument is given.
    fso.CopyFile(u"D:\\Data\\a.txt"_s, u"D:\\Bak\\a.txt"_s);
    EXPECT_EQ(Read(u"Bak/a.txt"_s), "newer");
    EXPECT_EQ(Read(u"Bak/a.txt.copying"_s), "mine");
    // Hidden files are counted too, so exactly a.txt and a.txt.copying remain.
    EXPECT_EQ(QDir(dir.path() + u"/Bak"_s).entryList(QDir::Files | QDir::Hidden).size(), 2);
    fso.MoveFile(u"D:\\Bak\\a.txt"_s, u"D:\\Bak\\moved.txt"_s);
    EXPECT_EQ(Read(u"Bak/moved.txt"_s), "newer");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + u"/Bak/a.txt"));
    // A folder that still holds files is deleted with everything in it.
    fso.DeleteFolder(u"D:\\BAK"_s);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + u"/Bak"));
}

TEST(FileSystemObjectPaths, SplitsPathTextsAsVbDoes)
{
    using Fso = winfs::FileSystemObject;
    // A trailing separator is ignored for the file name, a root has neither name nor parent,
    // forward slashes survive in the parent, and a bare name has no parent.
    const std::tuple<QString, QString, QString, QString> cases[] = {
        // path, GetFileName, GetParentFolderName, GetExtensionName
        {u"C:\\a\\b.tar.gz"_s, u"b.tar.gz"_s, u"C:\\a"_s, u"gz"_s},
        {u"C:\\a\\b\\"_s, u"b"_s, u"C:\\a"_s, u""_s},
        {u"C:\\a"_s, u"a"_s, u"C:\\"_s, u""_s},
        {u"C:\\"_s, u""_s, u""_s, u""_s},
        {u"D:/x/y.txt"_s, u"y.txt"_s, u"D:/x"_s, u"txt"_s},
        {u"name"_s, u"name"_s, u""_s, u""_s},
    };
    for (const auto& [path, name, parent, extension] : cases) {
        EXPECT_EQ(Fso::GetFileName(path), name) << path.toStdString();
        EXPECT_EQ(Fso::GetParentFolderName(path), parent) << path.toStdString();
        EXPECT_EQ(Fso::GetExtensionName(path), extension) << path.toStdString();
    }
    // A backslash is added only when the folder does not already end in one.
    EXPECT_EQ(Fso::BuildPath(u"C:\\a"_s, u"b"_s), u"C:\\a\\b"_s);
    EXPECT_EQ(Fso::BuildPath(u"C:\\a\\"_s, u"b"_s), u"C:\\a\\b"_s);
    // A temporary name is "rad", five upper-case hex digits and ".tmp"; nothing is created on
    // disk.
    EXPECT_TRUE(QRegularExpression(u"^rad[0-9A-F]{5}\\.tmp$"_s).match(Fso::GetTempName()).hasMatch());
}

TEST(FileSystemObjectPaths, SpecialFoldersExistOnDisk)
{
    winfs::FileSystemObject fso;
    // The system folder has a fixed spelling, and FolderExists finds it in another case, so a real
    // folder stands behind it.
    EXPECT_EQ(fso.GetSpecialFolder(winfs::SystemFolder), u"C:\\WINDOWS\\system32"_s);
    EXPECT_TRUE(fso.FolderExists(u"C:\\WINDOWS\\SYSTEM32"_s));
    EXPECT_TRUE(fso.FolderExists(fso.GetSpecialFolder(winfs::TemporaryFolder)));
}
