// Process and machine facts, command-line splitting, and running real processes to their
// exit codes.
#include "vb/Error.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

TEST(Win32, TellsWhoAndWhereThisProcessIs)
{
    // AppPath comes from MIROVANE_APP_PATH made absolute; once that variable is unset, it is the
    // directory of the canonical /proc/self/exe.
    EXPECT_EQ(win32::AppPath(), QFileInfo(qEnvironmentVariable("MIROVANE_APP_PATH")).absoluteFilePath());
    qunsetenv("MIROVANE_APP_PATH");
    EXPECT_EQ(win32::AppPath(), QFileInfo(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath()).absolutePath());

    qputenv("MIROVANE_COMPUTERNAME", "acct-srv1");
    // The name from the variable comes back in upper case; without the variable a non-empty
    // upper-case name is still given.
    EXPECT_EQ(win32::ComputerName(), u"ACCT-SRV1"_s);
    qunsetenv("MIROVANE_COMPUTERNAME");
    EXPECT_FALSE(win32::ComputerName().isEmpty());
    EXPECT_EQ(win32::ComputerName(), win32::ComputerName().toUpper());

    EXPECT_EQ(win32::GetCurrentProcessId(), qint32(getpid()));
    // The module path is the running executable written as a Windows path on drive Z:, and
    // ToHostPath turns it back into a host file.
    const QString module = win32::GetModuleFileName();
    EXPECT_TRUE(module.startsWith(u"Z:\\"_s)) << module.toStdString();
    EXPECT_TRUE(module.endsWith(u"\\test_win32"_s)) << module.toStdString();
    EXPECT_TRUE(QFileInfo(winfs::ToHostPath(module)).isExecutable());

    // HostAddress is a dotted IPv4 address with three dots, and SystemDirectory is a fixed Windows
    // path that maps to a real host directory.
    EXPECT_EQ(win32::HostAddress().count(u'.'), 3);
    EXPECT_EQ(win32::SystemDirectory(), u"C:\\WINDOWS\\system32"_s);
    EXPECT_TRUE(QFileInfo(winfs::ToHostPath(win32::SystemDirectory())).isDir());
}

TEST(SplitCommandLine, FollowsWindowsQuotingRules)
{
    const std::pair<QString, QStringList> cases[] = {
        {u"Regsvr32 -s C:\\x\\dsnmaker.dll"_s, {u"Regsvr32"_s, u"-s"_s, u"C:\\x\\dsnmaker.dll"_s}},
        {u"\"C:\\Program Files\\a.exe\" \"two words\"  tail"_s, {u"C:\\Program Files\\a.exe"_s, u"two words"_s, u"tail"_s}},
        {u"p a\\\\\\\"b c\\\\\"d e\""_s, {u"p"_s, u"a\\\"b"_s, u"c\\d e"_s}},
        {u"p C:\\dir\\ \"x\"\"y\""_s, {u"p"_s, u"C:\\dir\\"_s, u"x\"y"_s}},
        {u"p \"\""_s, {u"p"_s, u""_s}},
        {u"   "_s, {}},
    };
    for (const auto& [line, parts] : cases)
        EXPECT_EQ(win32::SplitCommandLine(line), parts) << line.toStdString();
}

TEST(RunAndWait, GivesTheRealExitCode)
{
    const std::pair<QString, int> cases[] = {
        {u"/bin/sh -c \"exit 3\""_s, 3},
        {u"sh -c \"exit 0\""_s, 0},
        {u"SH.EXE -c \"exit 1\""_s, 1},
        {u"Z:\\BIN\\SH -c \"kill -9 $$\""_s, -1},
    };
    for (const auto& [line, code] : cases)
        EXPECT_EQ(win32::RunAndWait(line), code) << line.toStdString();
}

TEST(RunAndWait, PassesArgumentsAndRunsProgramsByWindowsPath)
{
    QTemporaryDir dir;
    // D: maps to the temporary directory, so the script is reached by a Windows path; it writes
    // each argument followed by | to args.txt beside itself and exits 7.
    winfs::MapDrive(u"D:"_s, dir.path());
    const QString script = dir.path() + u"/Tool.sh";
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit 7\n");
    f.close();
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // TOOL.SH matches Tool.sh without regard to case, and c\"d reaches the script as c"d.
    EXPECT_EQ(win32::RunAndWait(u"D:\\TOOL.SH \"a b\" c\\\"d"_s), 7);
    QFile args(dir.path() + u"/args.txt");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "a b|c\"d|");
}

TEST(RunAndWait, MissingProgramFailsClearly)
{
    const QString cases[] = {u"no-such-program-here.exe /x"_s, u"D:\\nowhere\\tool.exe"_s, u"C:\\missing.exe"_s, u""_s};
    for (const QString& line : cases) {
        try {
            win32::RunAndWait(line);
            ADD_FAILURE() << "ran " << line.toStdString();
        } catch (const vb::Error& e) {
            // A missing program raises 53 (file not found) or 76 (path not found), each with a
            // description, and so does an empty line.
            EXPECT_TRUE(e.number() == 53 || e.number() == 76) << e.number();
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
}
