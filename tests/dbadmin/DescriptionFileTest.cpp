// The backup description file: its exact bytes in both layouts, and reading it back.
#include "dbadmin/CRZAc.h"
#include "winfs/Paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks that CRZAc::RWriteFile writes a backup description as a byte-order mark followed by
// UTF-16LE lines ending in CR LF, and that RReadFile parses such a file back into CRZAc's public
// string fields. Each test uses the fixture's temporary folder: CRZAc members get the
// Windows-style path from windowsPath, and bytesOf and write reach the same file by its native
// path. A SQL Server writer adds data-file, log-file and backup-type lines that an Oracle writer
// leaves out. The reader accepts both layouts, and it fills defaults for any file of at least five
// lines.
class DescriptionFile : public ::testing::Test
{
protected:
    // CRZAc's file members are given Windows-style paths, so the folder path and name are joined
    // first and then converted.
    QString windowsPath(const QString& name) const { return winfs::ToWindowsPath(folder.path() + u'/' + name); }

    QByteArray bytesOf(const QString& name) const
    {
        QFile file(folder.path() + u'/' + name);
        // A file that cannot be opened yields an empty array, which can never equal an Expected
        // result, because that always holds at least the two mark bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The bytes a file of these lines must have: byte-order mark, UTF-16LE, CR LF each.
    static QByteArray Expected(const QStringList& lines)
    {
        // The line "A" becomes FF FE, then 41 00 0D 00 0A 00: eight bytes in all, two per UTF-16
        // code unit after the mark.
        QByteArray bytes("\xFF\xFE", 2);
        for (const QString& line : lines) {
            const QString text = line + u"\r\n";
            bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        }
        return bytes;
    }

    void write(const QString& name, const QStringList& lines)
    {
        QFile file(folder.path() + u'/' + name);
        // An ASSERT in a helper returns only from the helper, so the calling test goes on, though
        // it is already marked as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Expected(lines));
    }

    bool writeSample(CRZAc& rzac, const QString& name, qint32 backupType)
    {
        // The arguments go in this order: account name, database name, domain, backup date,
        // version, data file, log file, backup type. The reading test maps them to StrAccName,
        // StrDbName, strDomainName, Strdupdate and StrDBVersion.
        return rzac.RWriteFile(windowsPath(name), u"青岚制造"_s, u"Acc2010"_s, u"SARNOVA"_s, u"2010-12-31"_s, u"2.8.01.12"_s,
                               u"Acc2010_Data"_s, u"Acc2010_Log"_s, backupType);
    }

    QTemporaryDir folder;
};

TEST_F(DescriptionFile, IsWrittenInTheLayoutOfTheWritersDatabaseSystem)
{
    CRZAc sqlServer;
    sqlServer.setDBMSName(u"Microsoft Sql Server"_s);
    const QStringList head = {
        u"账套名称:青岚制造"_s, u"数据库实体:Acc2010"_s,  u"数据库文件名:Acc2010_Data"_s, u"数据库日志文件名:Acc2010_Log"_s,
        u"域名:SARNOVA"_s,      u"备份时间:2010-12-31"_s, u"数据库版本:2.8.01.12"_s};
    // Types 0, 1 and 2 each add their own label line. Type 7 adds none, so its expected file goes
    // straight from the version line to the database-system line.
    const std::pair<qint32, QStringList> types[] = {{0, {u"完全备份"_s}}, {1, {u"增量备份"_s}}, {2, {u"日志备份"_s}}, {7, {}}};
    for (const auto& [type, typeLine] : types) {
        // Every pass rewrites the same file, and each must match exactly, so a write replaces the
        // old content rather than appending to it.
        ASSERT_TRUE(writeSample(sqlServer, u"full.dbb"_s, type));
        EXPECT_EQ(bytesOf(u"full.dbb"_s), Expected(head + typeLine + QStringList{u"数据库类型:Microsoft Sql Server"_s})) << type;
    }

    CRZAc oracle;
    oracle.setDBMSName(u"Oracle8"_s);
    // The Oracle layout has no data-file, log-file or type line, even though writeSample passes
    // those values.
    ASSERT_TRUE(writeSample(oracle, u"ora.dbb"_s, 0));
    EXPECT_EQ(bytesOf(u"ora.dbb"_s), Expected({u"账套名称:青岚制造"_s, u"数据库实体:Acc2010"_s, u"域名:SARNOVA"_s,
                                               u"备份时间:2010-12-31"_s, u"数据库版本:2.8.01.12"_s, u"数据库类型:Oracle8"_s}));

    // A folder that does not exist makes the write return false, and strMsg stays empty.
    EXPECT_FALSE(sqlServer.RWriteFile(windowsPath(u"no such folder/x.dbb"_s), {}, {}, {}, {}, {}, {}, {}, 0));
    EXPECT_TRUE(sqlServer.strMsg.isEmpty());
}

TEST_F(DescriptionFile, ReadsBackWhatWasWrittenKeepingColonsInValues)
{
    CRZAc writer;
    writer.setDBMSName(u"Microsoft Sql Server"_s);
    ASSERT_TRUE(writer.RWriteFile(windowsPath(u"a.dbb"_s), u"青岚:制造"_s, u"db01:old"_s, u"SARNOVA"_s, u"2010-12-31"_s, u"2.8"_s,
                                  u"db01_Data"_s, u"db01_Log"_s, 2));
    CRZAc reader;
    QString path = windowsPath(u"a.dbb"_s);
    ASSERT_TRUE(reader.RReadFile(path));
    // The values hold colons, yet they come back whole, so each line is split only at its first
    // colon, just after the label.
    EXPECT_EQ(reader.StrAccName, u"青岚:制造");
    EXPECT_EQ(reader.StrDbName, u"db01:old");
    EXPECT_EQ(reader.strDbDataFileName, u"db01_Data");
    EXPECT_EQ(reader.strDbLogFileName, u"db01_Log");
    EXPECT_EQ(reader.strDomainName, u"SARNOVA");
    EXPECT_EQ(reader.Strdupdate, u"2010-12-31");
    EXPECT_EQ(reader.StrDBVersion, u"2.8");
    EXPECT_EQ(reader.StrIncDup, u"日志备份");
    EXPECT_EQ(reader.StrDBMSName, u"Microsoft Sql Server");
}

TEST_F(DescriptionFile, NeedsFiveLinesAndFillsWhatShorterFilesLeaveOut)
{
    const QStringList lines = {u"账套名称:A"_s, u"数据库实体:B"_s, u"数据库文件名:B_Data"_s, u"数据库日志文件名:B_Log"_s,
                               u"域名:D"_s};
    CRZAc reader;
    write(u"four.dbb"_s, lines.mid(0, 4));
    QString four = windowsPath(u"four.dbb"_s);
    EXPECT_FALSE(reader.RReadFile(four));
    // A four-line file is rejected, but the fields read before the check keep their values.
    EXPECT_EQ(reader.strDbLogFileName, u"B_Log"); // what was read stays

    write(u"five.dbb"_s, lines);
    QString five = windowsPath(u"five.dbb"_s);
    ASSERT_TRUE(reader.RReadFile(five));
    EXPECT_EQ(reader.strDomainName, u"D");
    // The lines a five-line file lacks get defaults: an empty date, the type-0 label and the SQL
    // Server name.
    EXPECT_EQ(reader.Strdupdate, u"");
    EXPECT_EQ(reader.StrIncDup, u"完全备份");
    EXPECT_EQ(reader.StrDBMSName, u"Microsoft Sql Server");

    QString missing = windowsPath(u"missing.dbb"_s);
    EXPECT_FALSE(reader.RReadFile(missing));
}

TEST_F(DescriptionFile, AnOracleDescriptionIsReadByItsLabels)
{
    CRZAc writer;
    writer.setDBMSName(u"ORACLE 9"_s);
    ASSERT_TRUE(writeSample(writer, u"ora.dbb"_s, 0));
    CRZAc reader;
    QString path = windowsPath(u"ora.dbb"_s);
    ASSERT_TRUE(reader.RReadFile(path));
    EXPECT_EQ(reader.StrDbName, u"Acc2010");
    // "ORACLE 9" also gives the Oracle layout, so no data-file line exists. The domain line comes
    // third here instead of fifth and is still found, which shows the reader matches labels rather
    // than positions.
    EXPECT_EQ(reader.strDbDataFileName, u"");
    EXPECT_EQ(reader.strDomainName, u"SARNOVA");
    EXPECT_EQ(reader.Strdupdate, u"2010-12-31");
    EXPECT_EQ(reader.StrDBVersion, u"2.8.01.12");
    EXPECT_EQ(reader.StrDBMSName, u"ORACLE 9");
}

} // namespace
