// The new database's name and its unfinished mark across processes: two carry-forwards in
// one second each get a name of their own; a run that finds its names held gives up after
// three seconds and says why; a mark outlives its run exactly while the run has not settled
// its database, however the process ends, and the next start's sweep acts on it alone.
#include "TransactAccountFixture.h"
#include "registry/Registry.h"
#include "sqlsrv/Durable.h"
#include "suite/AcctMgr.h"
#include "shared/Publics.h"

#include <QDateTime>
#include <QDir>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace carry_test {

namespace {

QString MarksFolder()
{
    return registry::ProductHome() + u"/unfinished"_s;
}

QStringList MarkFiles()
{
    return QDir(MarksFolder()).entryList(QDir::Files);
}

QString NameAt(const QDateTime& time)
{
    return u"REZ"_s + time.toString(u"yyyyMMddHHmmss"_s);
}

// Waits for the next second to begin and a little more; that second.
QDateTime StartOfNextSecond()
{
    const QDateTime now = QDateTime::currentDateTime();
    QThread::msleep(1020 - now.time().msec());
    const QDateTime started = QDateTime::currentDateTime();
    return started.addMSecs(-started.time().msec());
}

struct ChildEnd
{
    bool exited = false; // by exit(), not by a signal
    bool done = false;   // what the work returned
};

// Runs the work in a child process that then ends as a program ends by itself, static
// destructors and all, the shared account-set object among them.
ChildEnd RunInChild(const std::function<bool()>& work)
{
    int result[2];
    if (::pipe(result) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const char done = work() ? 1 : 0;
        if (::write(result[1], &done, 1) != 1)
            ::_exit(3);
        std::exit(0);
    }
    ::close(result[1]);
    ChildEnd end;
    char done = 0;
    end.done = ::read(result[0], &done, 1) == 1 && done == 1;
    ::close(result[0]);
    int status = 0;
    end.exited = ::waitpid(child, &status, 0) == child && WIFEXITED(status);
    return end;
}

// Calls `reached` when the carry-forward's progress first reaches the value.
void AtProgress(int at, std::function<void()> reached)
{
    auto once = std::make_shared<bool>(false);
    QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::RefreshpbarTag,
                     [at, once, reached = std::move(reached)](const QString&, int value) {
                         if (value == at && !*once) {
                             *once = true;
                             reached();
                         }
                     });
}

} // namespace

class TransactAccountMarks : public TransactAccountRun
{
protected:
    KeyDict finishAs(const QString& objDbName, const QString& number) const
    {
        KeyDict record = Finish();
        record.SetItem(u"ObjDbName"_s, objDbName);
        record.SetItem(u"ObjNumber"_s, number);
        return record;
    }

    static int RegistryLines()
    {
        return Scalar(Connect(u"master"_s), u"select count(*) from t_RZAccount_gl where CDbName like 'REZ%'"_s).toInt();
    }
};

// Both runs are held just before they name their database and let go together at the start
// of a second: one takes that second's name, the other the next second's, and both carry.
TEST_F(TransactAccountMarks, TwoCarriesInOneSecondEachGetANameOfTheirOwn)
{
    MakeSource();
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const auto carry = [&](const QString& objDbName, const QString& number) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(go[1]); // so that the read below ends should the test end first
            AtProgress(40, [&] {
                char byte = 0;
                if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                    ::_exit(3);
            });
            KeyDict record = finishAs(objDbName, number);
            ::_exit(BaseTransact::TransactAccount(record) ? 0 : 1);
        }
        return child;
    };
    const pid_t first = carry(u"LedgerA"_s, u"2027.01"_s);
    const pid_t second = carry(u"LedgerB"_s, u"2027.02"_s);
    ::close(go[0]);
    char bytes[2];
    for (char& byte : bytes) {
        pollfd waiting{ready[0], POLLIN, 0};
        ASSERT_TRUE(::poll(&waiting, 1, 120000) == 1 && ::read(ready[0], &byte, 1) == 1) << "a run never came to its restore";
    }
    const QDateTime second0 = StartOfNextSecond();
    ASSERT_EQ(::write(go[1], bytes, 2), 2);

    for (const pid_t child : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    // Named in that second and the next, or later ones should a busy machine hold them up.
    QStringList made = NewDatabases();
    made.sort();
    ASSERT_EQ(made.size(), 2) << made.join(u' ').toStdString();
    const QDateTime named = QDateTime::fromString(made[0].mid(3), u"yyyyMMddHHmmss"_s);
    EXPECT_GE(named, second0) << made[0].toStdString();
    EXPECT_EQ(made[1], NameAt(named.addSecs(1)));
    EXPECT_EQ(Publics::GetAcctMgr()->GetAccountList()->RecordCount(), 2);
    EXPECT_TRUE(MarkFiles().isEmpty()) << MarkFiles().join(u' ').toStdString();
    BaseTransact::DropUnfinishedDatabases();
    EXPECT_EQ(NewDatabases().size(), 2);
}

// This second's name held by a live run, the next one's by a database and the third's by a
// killed run's mark: the run fails at once after the third, without waiting for a fourth.
TEST_F(TransactAccountMarks, ARunWhoseNamesAreAllHeldGivesUpAfterThreeSecondsAndSaysWhy)
{
    MakeSource();
    std::unique_ptr<sqlsrv::Claim> live;
    QDateTime second0;
    std::chrono::steady_clock::time_point named;
    AtProgress(40, [&] {
        // The names of a second far enough ahead to hold them all before it begins.
        const QDateTime now = QDateTime::currentDateTime();
        second0 = now.addMSecs(2000 - now.time().msec());
        live = std::make_unique<sqlsrv::Claim>(MarksFolder(), NameAt(second0), QStringList{LocalServer, NameAt(second0)});
        Connect(u"master"_s)->Execute(u"CREATE DATABASE "_s + NameAt(second0.addSecs(1)));
        sqlsrv::Claim(MarksFolder(), NameAt(second0.addSecs(2)), {LocalServer, NameAt(second0.addSecs(2))}).leave();
        const qint64 ahead = QDateTime::currentDateTime().msecsTo(second0);
        ASSERT_GT(ahead, 0) << "holding the names took too long";
        QThread::msleep(ahead + 20);
        named = std::chrono::steady_clock::now();
    });

    KeyDict record = Finish();
    EXPECT_FALSE(BaseTransact::TransactAccount(record));
    const auto waited = std::chrono::steady_clock::now() - named;
    EXPECT_EQ(BoxTexts(), QStringList{u"恢复账套失败！错误描述:新账套的数据库名都已被同时进行的其他结转或已有的数据库占用："_s
                                      + NameAt(second0) + u", "_s + NameAt(second0.addSecs(1)) + u", "_s
                                      + NameAt(second0.addSecs(2))});
    // Two waits for the next second, each less than one.
    EXPECT_GT(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::milliseconds(2600));
    EXPECT_EQ(NewDatabases(), QStringList{NameAt(second0.addSecs(1))});
    EXPECT_EQ(MarkFiles().size(), 2) << MarkFiles().join(u' ').toStdString();
}

// A run in a child process settles its database, or cannot, and ends normally; the next
// start's sweep then drops only a database whose drop failed.
TEST_F(TransactAccountMarks, AMarkOutlivesItsProcessExactlyWhenTheRunCouldNotSettleItsDatabase)
{
    struct Case
    {
        const char* name;
        QString plant;
        bool holdNewDatabase;
        const char* box;
        bool keptAfterSweep;
    };
    const Case cases[] = {
        // The failure keeps the new database: it is the user's, never a killed run's.
        {"log deletion keeps it", u"drop table t_Log"_s, false, "删除数据失败！\r\n错误描述:", true},
        // The failure drops it, but the drop is refused while the database is in use.
        {"a failed drop", u"drop table t_ProfitAndLoss"_s, true, "结转数据失败！\r\n错误描述:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSource();
        Connect(SourceDB)->Execute(c.plant);
        const ChildEnd end = RunInChild([&] {
            ado::ConnectionPtr user;
            if (c.holdNewDatabase)
                AtProgress(55, [&] { user = Connect(BaseTransact::g_strNewDBName); });
            KeyDict record = Finish();
            const bool carried = BaseTransact::TransactAccount(record);
            user.reset();
            return !carried && BoxTexts().size() == 1 && BoxTexts().front().startsWith(QString::fromUtf8(c.box))
                   && NewDatabases().size() == 1;
        });
        ASSERT_TRUE(end.done) << "the child's run did not fail as it should";
        ASSERT_TRUE(end.exited);

        BaseTransact::DropUnfinishedDatabases();
        EXPECT_EQ(NewDatabases().size(), c.keptAfterSweep ? 1 : 0);
        EXPECT_EQ(RegistryLines(), c.keptAfterSweep ? 1 : 0);
        EXPECT_TRUE(MarkFiles().isEmpty()) << MarkFiles().join(u' ').toStdString();
        for (const QString& name : NewDatabases())
            Connect(u"master"_s)->Execute(u"drop database "_s + name);
        Connect(u"master"_s)->Execute(u"delete from t_RZAccount_gl drop database "_s + SourceDB);
        QFile::remove(hostFile(u"Ledger2027.Bak"_s));
    }
}

// The sweep drops a database as DROP DATABASE does: one that a session is using stays,
// whole and writable, and keeps its mark until a start finds it unused.
TEST_F(TransactAccountMarks, TheSweepLeavesADatabaseInUseWithItsMarkForALaterStart)
{
    const QString name = u"REZ20270101000000"_s;
    Connect(u"master"_s)->Execute(u"CREATE DATABASE "_s + name);
    sqlsrv::Claim(MarksFolder(), name, {LocalServer, name}).leave();
    ado::ConnectionPtr user = Connect(name);
    user->Execute(u"CREATE TABLE t (a int) INSERT INTO t VALUES (1)"_s);

    BaseTransact::DropUnfinishedDatabases();
    EXPECT_EQ(NewDatabases(), QStringList{name});
    EXPECT_EQ(MarkFiles().size(), 1);
    user->Execute(u"INSERT INTO t VALUES (2)"_s);
    EXPECT_EQ(Scalar(user, u"SELECT count(*) FROM t"_s).toInt(), 2);

    user.reset();
    BaseTransact::DropUnfinishedDatabases();
    EXPECT_TRUE(NewDatabases().isEmpty());
    EXPECT_TRUE(MarkFiles().isEmpty()) << MarkFiles().join(u' ').toStdString();
}

// A run whose mark cannot be written says why, and restores nothing.
TEST_F(TransactAccountMarks, AMarkThatCannotBeWrittenIsToldWithItsCause)
{
    MakeSource();
    AtProgress(40, [] {
        sqlsrv::SetFaultHook([](const char* step, pid_t) { return std::strcmp(step, "claim") == 0 ? ENOSPC : 0; });
    });
    KeyDict record = Finish();
    EXPECT_FALSE(BaseTransact::TransactAccount(record));
    sqlsrv::SetFaultHook({});
    EXPECT_EQ(BoxTexts(), QStringList{u"恢复账套失败！错误描述:Disk full"_s});
    EXPECT_TRUE(NewDatabases().isEmpty());
    EXPECT_TRUE(MarkFiles().isEmpty()) << MarkFiles().join(u' ').toStdString();
}

// The restore has made the new database when master, full, refuses its line in
// t_RZAccount_gl: the run drops the database, or, where the full master refuses the drop
// too, leaves its mark for the next start, which drops it.
TEST_F(TransactAccountMarks, ADatabaseTheRestoreMadeButTheRunCouldNotListIsNeverLeftBehind)
{
    for (const bool lasting : {false, true}) {
        SCOPED_TRACE(lasting ? "the master stays full" : "the master is full once");
        MakeSource();
        // Full once the restore has committed: its "register" step, then its journal's removal.
        auto stage = std::make_shared<int>(0);
        sqlsrv::SetFaultHook([stage, lasting](const char* step, pid_t) {
            if (std::strcmp(step, "register") == 0 && *stage == 0)
                *stage = 1;
            else if (std::strcmp(step, "master-journal-delete") == 0 && *stage == 1)
                *stage = 2;
            else if (std::strcmp(step, "master-journal-write") == 0 && *stage >= 2 && (lasting || *stage == 2)) {
                *stage = 3;
                return ENOSPC;
            }
            return 0;
        });
        const qsizetype earlier = BoxTexts().size();
        KeyDict record = Finish();
        EXPECT_FALSE(BaseTransact::TransactAccount(record));
        sqlsrv::SetFaultHook({});
        const QStringList shown = BoxTexts().mid(earlier);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().startsWith(u"恢复账套失败！错误描述:Could not allocate space"_s)) << shown.front().toStdString();
        EXPECT_EQ(NewDatabases().size(), lasting ? 1 : 0);
        EXPECT_EQ(MarkFiles().size(), lasting ? 1 : 0);
        BaseTransact::DropUnfinishedDatabases();
        EXPECT_TRUE(NewDatabases().isEmpty());
        EXPECT_TRUE(MarkFiles().isEmpty()) << MarkFiles().join(u' ').toStdString();
        EXPECT_EQ(RegistryLines(), 0);
        Connect(u"master"_s)->Execute(u"delete from t_RZAccount_gl drop database "_s + SourceDB);
        QFile::remove(hostFile(u"Ledger2027.Bak"_s));
    }
}

} // namespace carry_test
