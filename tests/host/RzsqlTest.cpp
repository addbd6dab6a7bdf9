// rzsql run as a process, as an administrator would: create a server, create a database,
// run a script of several GO batches, list sysdatabases, and read the exit codes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

struct Outcome
{
    int exitCode = -1;
    std::string out; // as UTF-8, so that a failing comparison shows the text
    std::string err;
};

Outcome Rzsql(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              const QByteArray& input = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("MIROVANE_APP_PATH") + u"/rzsql"_s, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

const QStringList Login = {u"-S"_s, u"(local)"_s, u"-U"_s, u"sa"_s, u"-P"_s, u"Secret-1"_s};

class RzsqlProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const Outcome created = Rzsql({u"--create-server"_s, u"(local)"_s, u"-U"_s, u"sa"_s, u"-P"_s, u"Secret-1"_s});
        ASSERT_EQ(created.exitCode, 0) << created.err;
    }

    Outcome query(const QString& text, const QStringList& more = {}) { return Rzsql(Login + more + QStringList{u"-Q"_s, text}); }
};

} // namespace

TEST_F(RzsqlProcess, CreatesADatabaseRunsAScriptAndListsSysdatabases)
{
    const Outcome created = query(u"CREATE DATABASE Books"_s);
    ASSERT_EQ(created.exitCode, 0) << created.err;

    QTemporaryDir folder;
    QFile script(folder.filePath(u"books.sql"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("create table t_Book (FID int, FName varchar(40))\n"
                 "go\n"
                 "insert into t_Book (FID, FName) values (1, 'Ledger')\n"
                 "insert into t_Book (FID, FName) values (2, 'Journal')\n"
                 "  GO  \n"
                 "select FID, FName from t_Book order by FID\n");
    script.close();
    const Outcome ran = Rzsql(Login + QStringList{u"-d"_s, u"Books"_s, u"-i"_s, script.fileName()});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "(1 rows affected)\n\n(1 rows affected)\n\n"
                       "FID FName  \n--- -------\n  1 Ledger \n  2 Journal\n\n(2 rows affected)\n\n");

    const Outcome listed = query(u"select name from sysdatabases order by dbid"_s);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "name  \n------\nmaster\nBooks \n\n(2 rows affected)\n\n");
}

TEST_F(RzsqlProcess, FailuresGoToStderrWithSqlServersHeaderAndANonZeroExitCode)
{
    const Outcome missing = query(u"select 1 as one\nselect * from t_Missing"_s);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "one\n---\n  1\n\n(1 rows affected)\n\n"); // what ran before the failure is shown
    EXPECT_EQ(missing.err, "Msg 208, Level 16, State 1, Line 2\nInvalid object name 't_Missing'.\n");

    const Outcome login = Rzsql({u"-U"_s, u"sa"_s, u"-P"_s, u"wrong"_s, u"-Q"_s, u"select 1"_s});
    EXPECT_EQ(login.exitCode, 1);
    EXPECT_EQ(login.err, "Msg 18456, Level 14, State 1, Line 1\nLogin failed for user 'sa'.\n");

    const Outcome server = Rzsql({u"-S"_s, u"elsewhere"_s, u"-U"_s, u"sa"_s, u"-P"_s, u"Secret-1"_s, u"-Q"_s, u"select 1"_s});
    EXPECT_EQ(server.exitCode, 1);
    EXPECT_NE(server.err.find("SQL Server does not exist or access denied."), std::string::npos);

    EXPECT_EQ(Rzsql({u"-Q"_s, u"select 1"_s}).exitCode, 2);                                                // no login given
    EXPECT_EQ(Rzsql({u"--create-server"_s, u"(local)"_s, u"-U"_s, u"sa"_s, u"-P"_s, u"x"_s}).exitCode, 1); // exists
}

// Without -P the password comes from SQLCMDPASSWORD, kept out of what ps shows; -P wins.
TEST_F(RzsqlProcess, TakesThePasswordFromSqlcmdpasswordWhenNoPIsGiven)
{
    const auto withPassword = [](const QString& password) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"SQLCMDPASSWORD"_s, password);
        return environment;
    };
    const QStringList user = {u"-S"_s, u"(local)"_s, u"-U"_s, u"sa"_s};
    const QStringList select = {u"-Q"_s, u"select 1 as one"_s};
    struct Case
    {
        const char* name;
        QStringList arguments;
        QString environment;
        int exitCode;
    };
    const Case cases[] = {
        {"from the environment", user + select, u"Secret-1"_s, 0},
        {"-P before the environment", user + QStringList{u"-PSecret-1"_s} + select, u"wrong"_s, 0},
        {"a wrong one from the environment", user + select, u"wrong"_s, 1},
        {"an empty -P is a password given", user + QStringList{u"-P"_s, QString()} + select, u"Secret-1"_s, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome ran = Rzsql(c.arguments, withPassword(c.environment));
        EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err;
    }

    const Outcome created = Rzsql({u"--create-server"_s, u"LEDGER"_s, u"-U"_s, u"clerk"_s}, withPassword(u"Other-2"_s));
    ASSERT_EQ(created.exitCode, 0) << created.err;
    const Outcome loggedIn = Rzsql(QStringList{u"-S"_s, u"LEDGER"_s, u"-U"_s, u"clerk"_s, u"-P"_s, u"Other-2"_s} + select);
    EXPECT_EQ(loggedIn.exitCode, 0) << loggedIn.err;

    EXPECT_NE(Rzsql({u"--help"_s}).out.find("SQLCMDPASSWORD"), std::string::npos);
}

// A script is read and run batch by batch: a long one is never held whole, and what it gives
// is what it gave read whole: every batch's results, each error with its line in its batch,
// and -b stopping at the first batch that fails.
TEST_F(RzsqlProcess, RunsALongScriptBatchByBatch)
{
    ASSERT_EQ(query(u"CREATE DATABASE Books"_s).exitCode, 0);
    QTemporaryDir folder;
    QFile script(folder.filePath(u"long.sql"_s));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    const QByteArray filler = "-- " + QByteArray(1000, 'x') + "\r\n";
    constexpr int Batches = 24000;
    script.write("create table #t (n int)\ngo\nbegin transaction\nGO\n");
    for (int i = 1; i <= Batches; ++i) {
        script.write(filler + "insert #t values (" + QByteArray::number(i) + ")\n");
        script.write(i == Batches / 2 ? "\nselect * from t_Missing\ngo\n" : "go\n");
    }
    script.write("commit transaction\nGO\nselect count(*) as c, sum(n) as s from #t\n");
    script.close();
    ASSERT_GT(script.size(), 20 << 20);

    const QStringList run = Login + QStringList{u"-d"_s, u"Books"_s, u"-i"_s, script.fileName()};
    const Outcome all = Rzsql(run);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_EQ(all.exitCode, 1);
    EXPECT_EQ(all.err, "Msg 208, Level 16, State 1, Line 4\nInvalid object name 't_Missing'.\n");
    const std::string last = "(1 rows affected)\n\nc     s        \n----- ---------\n24000 288012000\n\n(1 rows affected)\n\n";
    EXPECT_EQ(all.out.substr(all.out.size() - last.size()), last);
#ifndef __SANITIZE_ADDRESS__ // the sanitizer holds freed memory back in a quarantine
    EXPECT_LT(children.ru_maxrss, 96 * 1024) << "KiB at its peak, for a script of " << script.size() / 1024 << " KiB";
#endif

    const Outcome stopped = Rzsql(run + QStringList{u"-b"_s});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(stopped.err, all.err);
    EXPECT_EQ(stopped.out.find("24000"), std::string::npos);
}

// A script on a pipe (a shell's here-document, `-i /dev/stdin`, `-i <(...)`) is read as a
// file is, though the pipe has nothing to hand before its writer writes.
TEST_F(RzsqlProcess, RunsAScriptReadFromAPipe)
{
    const QByteArray script = "select 42 as answer\nGO\nselect 'two' as batch\n";
    const Outcome ran = Rzsql(Login + QStringList{u"-i"_s, u"/dev/stdin"_s}, QProcessEnvironment::systemEnvironment(), script);
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "answer\n------\n    42\n\n(1 rows affected)\n\nbatch\n-----\ntwo  \n\n(1 rows affected)\n\n");
}

// Under SET NOCOUNT ON neither a row set nor a change is followed by its count.
TEST_F(RzsqlProcess, PrintsNoCountsUnderNocount)
{
    const Outcome ran = query(u"set nocount on\ncreate table #t (n int)\ninsert #t values (7)\nselect n from #t"_s);
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "n\n-\n7\n\n");
}

// A float cell shows the float's whole value (a real's as a real holds it), where CONVERT
// keeps SQL Server's styles.
TEST_F(RzsqlProcess, ShowsFloatsInFull)
{
    const Outcome ran = query(u"set nocount on\ncreate table #f (f float, r real)\ninsert #f values (12345.678, 0.1)\n"
                              "select f, r, 123456789e0 as b, -2.5e-7 as c, 1e20 as d, convert(varchar(20), f) as s from #f"_s);
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "f         r   b         c        d     s      \n"
                       "--------- --- --------- -------- ----- -------\n"
                       "12345.678 0.1 123456789 -2.5e-07 1e+20 12345.7\n\n");
}
