// The directory accessor: this computer's shared CRZAc, or the remote twin signed in on
// another server, whose file members work on that server's folders.
#include "support/EmbeddedServer.h"
#include "dbadmin/CRZAc.h"
#include "dbadmin/DirAccessor.h"
#include "suite/FarFolder.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

// Publics::GetDirAccessor chooses an accessor from the server name. A name that is this computer,
// alone or with an instance after a backslash and in any case, gives the process's shared CRZAc
// from GetRZAc. Another server gives a suite::FarFolder, but only after the login works there.
// That accessor's RWriteFile, ExistFile, RReadFile and GetDriverList act on that server's data
// folder.
class DirAccessor : public EmbeddedServer
{};

TEST_F(DirAccessor, ThisComputersServerGivesTheSharedInstance)
{
    // Both a lower-cased name with an instance and the bare computer name count as this computer.
    const QString names[] = {win32::ComputerName().toLower() + u"\\ACCOUNTS", win32::ComputerName()};
    for (const QString& name : names) {
        const auto accessor = Publics::GetDirAccessor(name, Login, Password);
        ASSERT_TRUE(accessor) << name.toStdString();
        EXPECT_EQ(accessor, std::static_pointer_cast<suite::RZAcFiles>(GetRZAc()));
    }
}

TEST_F(DirAccessor, AnotherServerNeedsTheRightLoginThere)
{
    sqlsrv::Server::Create(u"FARBOX"_s, Login, u"Far-Secret"_s);
    // A wrong password on a server that exists and a server that does not exist both give a null
    // accessor.
    EXPECT_FALSE(Publics::GetDirAccessor(u"FARBOX"_s, Login, Password));
    EXPECT_FALSE(Publics::GetDirAccessor(u"NOSUCHBOX"_s, Login, Password));

    // The spaces around the server, login and password are dropped before signing in, so this
    // login works.
    const auto accessor = Publics::GetDirAccessor(u" FARBOX "_s, u" sa"_s, u"Far-Secret "_s);
    ASSERT_TRUE(accessor);
    EXPECT_TRUE(std::dynamic_pointer_cast<suite::FarFolder>(accessor));

    // Its file members work in the server's own data folder.
    const QString folder = winfs::ToWindowsPath(sqlsrv::Server::DataFolder(u"FARBOX"_s)) + u'\\';
    ASSERT_TRUE(accessor->RWriteFile(folder + u"Acc2010.dbb", u"青岚"_s, u"Acc2010"_s, u"SARNOVA"_s, u"2010-12-31"_s, u"2.8"_s,
                                     u"Acc2010_Data"_s, u"Acc2010_Log"_s, 0));
    // The name is upper-cased here and is still found, so these file members match names without
    // regard to case.
    QString written = folder + u"ACC2010.DBB";
    EXPECT_TRUE(accessor->ExistFile(written));
    ASSERT_TRUE(accessor->RReadFile(written));
    EXPECT_EQ(accessor->strDbDataFileName, u"Acc2010_Data");
    EXPECT_EQ(accessor->strDbLogFileName, u"Acc2010_Log");
    QStringList found;
    accessor->GetDriverList(folder, found);
    // The listing starts with an empty entry before the file names.
    EXPECT_EQ(found, (QStringList{QString(), u"Acc2010.dbb"_s}));
}

} // namespace dbadmin_test
