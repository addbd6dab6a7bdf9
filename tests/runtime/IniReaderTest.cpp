// IniReader over real list files: case-insensitive sections and keys, trimmed values,
// comments, Unicode files, and empty values for anything missing.
#include "runtime/IniReader.h"
#include "winfs/Paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The helper returns the full host path of the written file; the result of open is not checked.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.path() + u'/' + name);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

} // namespace

TEST(IniReader, FindsSectionsAndKeysWithoutRegardToCase)
{
    QTemporaryDir dir;
    // The content mixes CR LF and LF line ends, a ";" comment and a commented-out key, spaces
    // around "=", a repeated File1, an empty value and a value that contains "=".
    WriteFile(dir, u"Upgrade.Lst"_s,
              "; service-pack scripts\r\n"
              "[3.0.05.12]\r\n"
              "File1 = Carry01.sql  \r\n"
              "file2=Carry02.sql\n"
              ";File3=Commented.sql\r\n"
              "File1=Duplicate.sql\r\n"
              "[AcctType]\r\n"
              "Item2=AcctType_Industry\r\n"
              "Empty=\r\n"
              "Path=C:\\a=b\r\n");
    winfs::MapDrive(u"D:"_s, dir.path());

    IniReader ini;
    // The file is reached through the mapped drive and named in another case.
    ASSERT_TRUE(ini.Load(u"D:\\UPGRADE.LST"_s));
    // The first File1 wins over the duplicate, the split falls at the first "=" only, and a key is
    // looked up only in its own section.
    const std::tuple<QString, QString, QString> cases[] = {
        {u"3.0.05.12"_s, u"FILE1"_s, u"Carry01.sql"_s},
        {u"3.0.05.12"_s, u"File2"_s, u"Carry02.sql"_s},
        {u"3.0.05.12"_s, u"File3"_s, u""_s},
        {u"accttype"_s, u"item2"_s, u"AcctType_Industry"_s},
        {u"AcctType"_s, u"Empty"_s, u""_s},
        {u"AcctType"_s, u"Path"_s, u"C:\\a=b"_s},
        {u"AcctType"_s, u"File1"_s, u""_s},
        {u"Missing"_s, u"File1"_s, u""_s},
    };
    for (const auto& [section, key, value] : cases)
        EXPECT_EQ(ini.GetValue(section, key, u""_s), value) << section.toStdString() << "/" << key.toStdString();
}

TEST(IniReader, ReadsUnicodeFilesAndGivesNothingForMissingOnes)
{
    QTemporaryDir dir;
    const QString text = u"[列表]\r\nFile1=结转.sql\r\n"_s;
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString unicodeFile = WriteFile(dir, u"u.lst"_s, utf16);
    const QString ansiFile = WriteFile(dir, u"a.lst"_s, text.toUtf8());

    IniReader ini;
    // One reader loads both files, so each load replaces what the previous one read.
    for (const QString& file : {unicodeFile, ansiFile}) {
        ASSERT_TRUE(ini.Load(file));
        EXPECT_EQ(ini.GetValue(u"列表"_s, u"file1"_s), u"结转.sql"_s);
    }

    // A failed load forgets what an earlier one read.
    EXPECT_FALSE(ini.Load(dir.path() + u"/none.lst"));
    // The failed load cleared the earlier sections, so the key read before is now empty.
    EXPECT_EQ(ini.GetValue(u"列表"_s, u"File1"_s), u""_s);
    EXPECT_FALSE(ini.Load(u"Q:\\unmapped\\x.lst"_s));
    // A missing key gives the caller's default.
    EXPECT_EQ(ini.GetValue(u"列表"_s, u"File1"_s, u"dflt"_s), u"dflt"_s);
}
