// The copy of the source set: a backup into the chosen folder and a restore under a new
// "REZ" name with its files in that folder, both recorded in the server's registry table,
// on a sample set; the refusals and failure texts of both; and the path helpers.
#include "BaseTransactSampleServer.h"

#include "vb/vb.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace BaseTransact;

namespace carry_test {

// A host folder written with slashes ends with one, so that the names made from it stay in
// its form; any other ends with a backslash.
TEST(AddPathSlash, EndsEveryFolderWithOneSeparatorOfItsForm)
{
    const std::pair<QString, QString> cases[] = {
        {u"D:\\Data"_s, u"D:\\Data\\"_s},
        {u"  D:\\Data\\ "_s, u"D:\\Data\\"_s},
        {u""_s, u""_s},
        {u"   "_s, u""_s},
        {u"/srv/books"_s, u"/srv/books/"_s},
        {u" /srv/books/ "_s, u"/srv/books/"_s},
        {u"/"_s, u"/"_s},
        {u"/srv\\books"_s, u"/srv\\books\\"_s},
        {u"Z:\\srv/books"_s, u"Z:\\srv/books\\"_s},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AddPathSlash(in), out) << in.toStdString();
}

class BackupRestore : public BaseTransactServer
{
protected:
    void SetUp() override
    {
        BaseTransactServer::SetUp();
        MakeSample(u"Acc2010"_s, 2010, 12);
        QString failure;
        ASSERT_TRUE(ConnectMaster(Login, Password, LocalServer, failure)) << failure.toStdString();
    }

    static QVariant Registered(const QString& column, const QString& database)
    {
        return Scalar(Connect(u"master"_s), u"select " + column + u" from t_RZAccount_gl where cdbname = '" + database + u"'");
    }

    static QString Today() { return QDate::currentDate().toString(u"yyyy-MM-dd"_s); }

    static qint64 Vouchers(const QString& database)
    {
        return Scalar(Connect(database), u"select count(*) from t_Voucher"_s).toLongLong();
    }
};

TEST_F(BackupRestore, TheNewDatabaseHoldsTheSourcesDataWithItsFilesInTheFolderAndIsRegistered)
{
    KeyDict transact = Transact(u"Acc2010"_s);
    // The folder as typed, with blanks around it: the backup file and the new files are
    // still named from the trimmed folder.
    transact.SetItem(u"ObjDbDir"_s, QString(u" " + folder() + u" "));
    QString failure;
    ASSERT_TRUE(BackupAccount(transact, failure)) << failure.toStdString();
    EXPECT_EQ(g_strBackupFile, folder() + u"\\Ledger2011.Bak");
    EXPECT_TRUE(FileExists(g_strBackupFile));
    EXPECT_EQ(vb::Format(Registered(u"DDuplicateDate"_s, u"Acc2010"_s), u"yyyy-mm-dd"_s), Today());

    ASSERT_TRUE(RestoreAccount(transact, failure)) << failure.toStdString();
    EXPECT_TRUE(QRegularExpression(u"^REZ\\d{14}$"_s).match(g_strNewDBName).hasMatch()) << g_strNewDBName.toStdString();
    EXPECT_TRUE(DatabaseExists(g_strNewDBName));
    EXPECT_EQ(Vouchers(g_strNewDBName), Vouchers(u"Acc2010"_s));
    EXPECT_TRUE(QFile::exists(hostFile(g_strNewDBName + u"_Data.mdf")));
    EXPECT_TRUE(QFile::exists(hostFile(g_strNewDBName + u"_log.ldf")));
    EXPECT_EQ(Registered(u"cacc_name"_s, g_strNewDBName).toString(), u"Ledger2011");
    EXPECT_EQ(Registered(u"cdbversion"_s, g_strNewDBName).toString(),
              Scalar(Connect(u"Acc2010"_s), u"select FValue from t_SystemProfile where FCategory='Base' and FKey='Version'"_s)
                  .toString());
    EXPECT_EQ(vb::Format(Registered(u"DBuildDate"_s, g_strNewDBName), u"yyyy-mm-dd"_s), Today());
}

// A folder typed as a host path names the backup and the new files in that form: the
// server's database list records a path every reader finds, with no backslash in it.
TEST_F(BackupRestore, AHostFolderNamesTheFilesInItsOwnForm)
{
    KeyDict transact = Transact(u"Acc2010"_s);
    const QString hostFolder = QFileInfo(hostFile(u"x"_s)).absolutePath();
    transact.SetItem(u"ObjDbDir"_s, hostFolder);
    QString failure;
    ASSERT_TRUE(BackupAccount(transact, failure)) << failure.toStdString();
    EXPECT_EQ(g_strBackupFile, hostFolder + u"/Ledger2011.Bak");
    ASSERT_TRUE(RestoreAccount(transact, failure)) << failure.toStdString();
    EXPECT_EQ(Scalar(Connect(u"master"_s), u"select filename from sysdatabases where name = '"_s + g_strNewDBName + u"'"_s),
              QString(hostFolder + u'/' + g_strNewDBName + u"_Data.mdf"_s));
    EXPECT_EQ(Vouchers(g_strNewDBName), Vouchers(u"Acc2010"_s));
}

TEST_F(BackupRestore, ANewDatabaseWithoutAVersionIsRegisteredAsOnePointZero)
{
    Connect(u"Acc2010"_s)->Execute(u"delete from t_SystemProfile where FCategory='Base' and FKey='Version'"_s);
    KeyDict transact = Transact(u"Acc2010"_s);
    QString failure;
    ASSERT_TRUE(BackupAccount(transact, failure)) << failure.toStdString();
    ASSERT_TRUE(RestoreAccount(transact, failure)) << failure.toStdString();
    EXPECT_EQ(Registered(u"cdbversion"_s, g_strNewDBName).toString(), u"1.0");
}

TEST_F(BackupRestore, AnApostropheInTheAccountSetsNameReachesFileAndRegistryUnchanged)
{
    KeyDict transact = Transact(u"Acc2010"_s, u"O'Neil"_s);
    QString failure;
    ASSERT_TRUE(BackupAccount(transact, failure)) << failure.toStdString();
    EXPECT_TRUE(QFile::exists(hostFile(u"O'Neil.Bak"_s)));
    ASSERT_TRUE(RestoreAccount(transact, failure)) << failure.toStdString();
    EXPECT_EQ(Registered(u"cacc_name"_s, g_strNewDBName).toString(), u"O'Neil");
}

TEST_F(BackupRestore, ATakenNewNameRestoresNothing)
{
    KeyDict transact = Transact(u"Acc2010"_s);
    QString failure;
    ASSERT_TRUE(BackupAccount(transact, failure)) << failure.toStdString();
    const qint64 before = Vouchers(u"Acc2010"_s);
    Connect(u"Acc2010"_s)->Execute(u"delete from t_Voucher"_s);

    // Two runs within one second would give the same name.
    EXPECT_FALSE(RestoreDatabase(g_strBackupFile, folder(), u"Ledger2011"_s, u"Acc2010"_s, u"Acc2010"_s, failure));
    EXPECT_EQ(failure, u"恢复账套失败！");
    EXPECT_EQ(Vouchers(u"Acc2010"_s), 0);
    EXPECT_NE(before, 0);
}

TEST_F(BackupRestore, ABackupOfAMissingDatabaseFailsWithTheBackupText)
{
    QString failure;
    EXPECT_FALSE(BackupDatabase(folder() + u"\\None.Bak", u"NoSuchSet"_s, failure));
    EXPECT_TRUE(failure.startsWith(u"备份失败！\r\n错误描述:"_s)) << failure.toStdString();
    EXPECT_GT(failure.size(), u"备份失败！\r\n错误描述:"_s.size());
    EXPECT_FALSE(QFile::exists(hostFile(u"None.Bak"_s)));
}

TEST_F(BackupRestore, ARestoreFromAMissingBackupFailsWithItsDescription)
{
    QString failure;
    EXPECT_FALSE(
        RestoreDatabase(folder() + u"\\Missing.Bak", folder(), u"Ledger2011"_s, u"REZ20100101000000"_s, u"Acc2010"_s, failure));
    EXPECT_TRUE(failure.startsWith(u"恢复账套失败！错误描述:"_s)) << failure.toStdString();
    EXPECT_GT(failure.size(), u"恢复账套失败！错误描述:"_s.size());
    EXPECT_FALSE(DatabaseExists(u"REZ20100101000000"_s));
}

TEST_F(BackupRestore, ARestoreFailingAfterItsStatementLeavesTheNewDatabaseFreeToDrop)
{
    // Without a profile table the version cannot be read from the restored copy.
    Connect(u"Acc2010"_s)->Execute(u"drop table t_SystemProfile"_s);
    KeyDict transact = Transact(u"Acc2010"_s);
    QString failure;
    ASSERT_TRUE(BackupAccount(transact, failure)) << failure.toStdString();
    EXPECT_FALSE(RestoreAccount(transact, failure));
    EXPECT_TRUE(failure.startsWith(u"恢复账套失败！错误描述:"_s)) << failure.toStdString();
    ASSERT_TRUE(DatabaseExists(g_strNewDBName));

    Connect(u"master"_s)->Execute(u"drop database "_s + g_strNewDBName);
    EXPECT_FALSE(DatabaseExists(g_strNewDBName));
}

TEST_F(BackupRestore, ASourceMissingOnTheServerNamesNoNewDatabase)
{
    // A name left by an earlier run must not stand for this one's database: a failure drops it.
    g_strNewDBName = u"Acc2010"_s;
    KeyDict transact = Transact(u"NoSuchSet"_s);
    QString failure;
    EXPECT_FALSE(RestoreAccount(transact, failure));
    EXPECT_EQ(failure, u"恢复账套失败！");
    EXPECT_EQ(g_strNewDBName, u"");
}

TEST_F(BackupRestore, FileExistsIsTrueForFilesOnly)
{
    QFile file(hostFile(u"Some.Bak"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(FileExists(folder() + u"\\Some.Bak"));
    EXPECT_TRUE(FileExists(folder() + u"\\Some.Bak\\"));
    EXPECT_FALSE(FileExists(folder() + u"\\"));
    EXPECT_FALSE(FileExists(folder()));
    EXPECT_FALSE(FileExists(folder() + u"\\Other.Bak"));
}

TEST_F(BackupRestore, OpenConnectionHandsBackAClosedConnectionWhenRefused)
{
    const auto refused = OpenConnection(fixtures::SampleSet::ConnectString(LocalServer, Login, u"wrong"_s, u"Acc2010"_s));
    EXPECT_EQ(refused->State(), ado::adStateClosed);
    const auto opened = OpenConnection(fixtures::SampleSet::ConnectString(LocalServer, Login, Password, u"Acc2010"_s));
    EXPECT_EQ(opened->State(), ado::adStateOpen);
    EXPECT_EQ(opened->CursorLocation(), ado::adUseClient);
    EXPECT_EQ(opened->CommandTimeout(), 0);
}

} // namespace carry_test
