// ExportDatabase: a backup of a sample set leaves the backup, its description file and the
// backup date in the registry; an unknown backup type backs nothing up. Oracle's export
// is checked by the command line the export tool receives and the statement that follows.
#include "CRZAcBackupSampleSet.h"
#include "support/RecordedServer.h"
#include "registry/Registry.h"
#include "suite/FarFolder.h"
#include "vb/vb.h"
#include "win32/Win32.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

namespace {

// Returns the description file's lines, or one marker line naming the first problem found, so a
// failing EXPECT_EQ shows the reason. The file must start with the UTF-16LE byte-order mark, and
// every line, the last included, must end in CR LF.
QStringList DescriptionLines(const QString& hostPath)
{
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly))
        return {u"(missing)"_s};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xFF\xFE"))
        return {u"(no UTF-16LE byte-order mark)"_s};
    // Skips the two mark bytes and reads (size - 2) / 2 code units, so an odd trailing byte is
    // dropped.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    if (!text.endsWith(u"\r\n"))
        return {u"(last line not ended by CR LF)"_s};
    // Removing the final CR LF first keeps split from adding an empty last element: "a\r\nb\r\n"
    // gives ["a", "b"].
    return text.chopped(2).split(u"\r\n"_s);
}

} // namespace

class CRZAcBackup : public SampleServer
{};

TEST_F(CRZAcBackup, BackupTypesWriteTheBackupItsDescriptionAndTheDate)
{
    // This value is what the description's domain line is expected to carry ("域名:CORP").
    registry::Write(u"HKEY_LOCAL_MACHINE\\SoftWare\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"_s, u"CachePrimaryDomain"_s,
                    u"CORP"_s);
    rzac().setDBMSName(u"Microsoft Sql Server"_s);
    // An old date here means the final check can only pass if ExportDatabase wrote today's date
    // itself.
    master->Execute(u"update t_RZAccount_gl set DDuplicateDate = '2001-01-01'"_s);
    const struct
    {
        qint32 type;
        QString file;
        QString typeLine;
    } cases[] = {{0, u"full.bak"_s, u"完全备份"_s}, {1, u"diff.bak"_s, u"增量备份"_s}, {2, u"log.bak"_s, u"日志备份"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(rzac().ExportDatabase(folder() + c.file, folder(), QString(), u"3.0.01.12"_s, SampleName, u"Acc2010"_s,
                                          QString(), c.type))
            << rzac().strMsg.toStdString();
        EXPECT_TRUE(QFile::exists(hostFile(c.file)));
        // The description sits beside the backup with ".bak" replaced by ".dbb", and holds nine
        // lines in a fixed order.
        EXPECT_EQ(DescriptionLines(hostFile(QString(c.file).replace(u".bak"_s, u".dbb"_s))),
                  (QStringList{u"账套名称:"_s + SampleName, u"数据库实体:Acc2010"_s, u"数据库文件名:Acc2010"_s,
                               u"数据库日志文件名:Acc2010_log"_s, u"域名:CORP"_s, u"备份时间:"_s + Today(),
                               u"数据库版本:3.0.01.12"_s, c.typeLine, u"数据库类型:Microsoft Sql Server"_s}));
    }
    // Style 120 truncated to ten characters gives yyyy-mm-dd, the same form as Today().
    EXPECT_EQ(Scalar(master, u"select convert(varchar(10), DDuplicateDate, 120) from t_RZAccount_gl where cdbname = 'Acc2010'"_s)
                  .toString(),
              Today());
}

TEST_F(CRZAcBackup, TheServerTwinWritesTheDescriptionUnlessTheBackupIsOnANetworkShare)
{
    const QString local = folder() + u"local.bak"_s; // named before the share covers the folder
    // The share is mapped onto the backup folder itself, so both cases write into the same host
    // folder.
    winfs::MapShare(u"\\\\SRV\\BAK"_s, QFileInfo(hostFile(u"x"_s)).path());
    rzac().setDBMSName(u"Microsoft Sql Server"_s);
    const auto twin = std::make_shared<suite::FarFolder>();
    twin->setDBMSName(u"the twin"_s);
    // The twin takes the global accessor's place; TearDown resets it.
    Publics::g_objDirAccessor = twin;
    const struct
    {
        QString backup;
        QString writer;
    } cases[] = {{local, u"数据库类型:the twin"_s}, {u"\\\\SRV\\BAK\\shared.bak"_s, u"数据库类型:Microsoft Sql Server"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backup.toStdString());
        ASSERT_TRUE(rzac().ExportDatabase(c.backup, QString(), QString(), u"3.0.01.12"_s, SampleName, u"Acc2010"_s, QString(), 0))
            << rzac().strMsg.toStdString();
        // Takes the part after the last backslash: "\\\\SRV\\BAK\\shared.bak" gives "shared.dbb".
        const QString name = c.backup.section(u'\\', -1).replace(u".bak"_s, u".dbb"_s);
        // Index 8 is the ninth line, the database type. value() returns an empty string when there
        // are fewer lines, such as a single marker, so a missing file fails the comparison instead
        // of crashing.
        EXPECT_EQ(DescriptionLines(hostFile(name)).value(8), c.writer);
    }
}

TEST_F(CRZAcBackup, AnUnknownTypeOrAMissingDatabaseBacksNothingUp)
{
    // With the date NULL, the IsNull check at the end shows that neither failed call recorded a
    // date.
    master->Execute(u"update t_RZAccount_gl set DDuplicateDate = NULL"_s);
    // Type 3 lies outside the 0–2 range used above.
    EXPECT_FALSE(rzac().ExportDatabase(folder() + u"x.bak"_s, folder(), QString(), u"3.0.01.12"_s, SampleName, u"Acc2010"_s,
                                       QString(), 3));
    EXPECT_TRUE(rzac().strMsg.startsWith(u"备份失败！\r\n错误描述:"_s)) << rzac().strMsg.toStdString();
    EXPECT_FALSE(rzac().ExportDatabase(folder() + u"x.bak"_s, folder(), QString(), u"3.0.01.12"_s, SampleName, u"NoSuchSet"_s,
                                       QString(), 0));
    EXPECT_TRUE(rzac().strMsg.startsWith(u"备份失败！\r\n错误描述:"_s)) << rzac().strMsg.toStdString();
    // Neither failed call left a backup or a description behind.
    EXPECT_FALSE(QFile::exists(hostFile(u"x.bak"_s)));
    EXPECT_FALSE(QFile::exists(hostFile(u"x.dbb"_s)));
    EXPECT_TRUE(vb::IsNull(Registry(u"DDuplicateDate"_s, u"Acc2010"_s)));
}

// An outside tool found in the Windows system folder that records its arguments, one a
// line, beside itself and exits with the given code.
QString InstallRecordingTool(const QString& name, int exitCode)
{
    // When the tool cannot be created, this returns an empty string and RecordedArguments then
    // reports that the tool did not run.
    const QString folder = winfs::ToHostPath(win32::SystemDirectory());
    QFile tool(QDir(folder).filePath(name));
    if (!tool.open(QIODevice::WriteOnly))
        return QString();
    // The script writes one argument per line to its own path plus ".args", which is the path this
    // function returns. arg() fills only %1, so printf's %s stays as it is.
    tool.write(u"#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit %1\n"_s.arg(exitCode).toUtf8());
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    return tool.fileName() + u".args";
}

QStringList RecordedArguments(const QString& argsFile)
{
    QFile file(argsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {u"(the tool did not run)"_s};
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Uses its own CRZAc rather than the global one. Its statements go to the fixture's server, and
// the tests read them back through Statements().
class CRZAcBackupOracle : public RecordedServer
{
protected:
    void SetUp() override
    {
        RecordedServer::SetUp();
        rzac.setDBMSName(u"Oracle8"_s);
        ASSERT_TRUE(rzac.CheckRight(u"system"_s, u"pw"_s, u"ORASVC"_s, true));
    }

    QTemporaryDir dumps;
    CRZAc rzac;
};

TEST_F(CRZAcBackupOracle, TheExportToolGetsTheSchemaAndTheDescriptionHasSixLines)
{
    const QString argsFile = InstallRecordingTool(u"exp80.exe"_s, 0);
    // The date update is answered as affecting one row.
    server.OnMatch(u"^update t_RZAccount_gl"_s).Affect(1);
    const QString dir = winfs::ToWindowsPath(dumps.path());
    const QString dump = dir + u"\\scott.dmp"_s;
    // The folder argument starts with a space, yet the expected log path is dir + "\\err.log"
    // without it.
    ASSERT_TRUE(rzac.ExportDatabase(dump, u" "_s + dir, u"ORASVC"_s, u"3.0"_s, u"Acc"_s, u"scott"_s, u"tiger"_s, 0))
        << rzac.strMsg.toStdString();
    // Four arguments in this order: user/password@service, the dump file, the owner and the log
    // file.
    EXPECT_EQ(RecordedArguments(argsFile),
              (QStringList{u"scott/tiger@ORASVC"_s, u"file="_s + dump, u"Owner=scott"_s, u"log="_s + dir + u"\\err.log"_s}));
    EXPECT_EQ(server.Statements(), QStringList{u"update t_RZAccount_gl set DDuplicateDate=SYSDATE where CDbName='scott'"_s});
    // Six lines: unlike the SQL Server description, this one has no file-name lines, and the
    // domain line is empty here.
    EXPECT_EQ(DescriptionLines(dumps.filePath(u"scott.dbb"_s)),
              (QStringList{u"账套名称:Acc"_s, u"数据库实体:scott"_s, u"域名:"_s, u"备份时间:"_s + Today(), u"数据库版本:3.0"_s,
                           u"数据库类型:Oracle8"_s}));
}

TEST_F(CRZAcBackupOracle, AFailingExportToolWritesNothingMore)
{
    InstallRecordingTool(u"exp80.exe"_s, 2);
    const QString dir = winfs::ToWindowsPath(dumps.path());
    // The tool exits with code 2, so the export must fail.
    EXPECT_FALSE(rzac.ExportDatabase(dir + u"\\scott.dmp"_s, dir, u"ORASVC"_s, u"3.0"_s, u"Acc"_s, u"scott"_s, u"tiger"_s, 0));
    // The message is exactly the failure prefix, with nothing after it.
    EXPECT_EQ(rzac.strMsg, u"备份失败！\r\n错误描述:"_s);
    // No date update was issued and no description was written.
    EXPECT_TRUE(server.Statements().isEmpty());
    EXPECT_FALSE(QFile::exists(dumps.filePath(u"scott.dbb"_s)));
}

} // namespace dbadmin_test
