// A carry-forward killed at a chosen moment, then the next start: no half-made database on
// the server, nor its files or its line in the account registry table; the source byte for
// byte as it was; and a plain retry that carries the set. A set the run had registered stays.
#include "TransactAccountFixture.h"
#include "shared/Publics.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Server.h"
#include "suite/AcctMgr.h"

#include <QCryptographicHash>
#include <QDir>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace carry_test {

namespace {

// Where a run is killed: when the progress first reaches a value, or at a step of the
// server's RESTORE.
struct KillPoint
{
    const char* name;
    int progress;
    const char* restoreStep;
};

void PrintTo(const KillPoint& point, std::ostream* out)
{
    *out << point.name;
}

// Kills this process when the carry-forward's progress first reaches the value.
void KillAtProgress(int at)
{
    QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::RefreshpbarTag, [at](const QString&, int value) {
        if (value == at)
            ::raise(SIGKILL);
    });
}

QByteArray Digest(const QString& hostPath)
{
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

class TransactAccountKilled : public TransactAccountRun, public testing::WithParamInterface<KillPoint>
{
protected:
    // Runs the carry-forward in a child process killed at the point.
    void runKilled(const KillPoint& point)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            KillAtProgress(point.progress);
            if (point.restoreStep) {
                sqlsrv::SetFaultHook([step = point.restoreStep](const char* asked, pid_t) {
                    if (std::strcmp(asked, step) == 0)
                        ::raise(SIGKILL);
                    return 0;
                });
            }
            KeyDict record = Finish();
            BaseTransact::TransactAccount(record);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed, status " << status;
    }

    // The files a run made in the target folder: the new database's.
    QStringList newDatabaseFiles() const { return QDir(QFileInfo(hostFile(u"x"_s)).path()).entryList({u"REZ*"_s}, QDir::Files); }

    static int RegistryLines()
    {
        return Scalar(Connect(u"master"_s), u"select count(*) from t_RZAccount_gl where CDbName like 'REZ%'"_s).toInt();
    }
};

TEST_P(TransactAccountKilled, LeavesNoHalfMadeDatabaseOnceTheNextRunStarts)
{
    MakeSource();
    const QString sourceFile = sqlsrv::Server(LocalServer).hostDataFile(SourceDB);
    const QByteArray source = Digest(sourceFile);
    runKilled(GetParam());

    BaseTransact::DropUnfinishedDatabases();
    EXPECT_TRUE(NewDatabases().isEmpty());
    EXPECT_TRUE(newDatabaseFiles().isEmpty()) << newDatabaseFiles().join(u' ').toStdString();
    EXPECT_EQ(RegistryLines(), 0);
    EXPECT_EQ(Digest(sourceFile), source);

    KeyDict record = Finish();
    EXPECT_TRUE(BaseTransact::TransactAccount(record));
    EXPECT_EQ(NewDatabases(), QStringList{BaseTransact::g_strNewDBName});
    EXPECT_EQ(Publics::GetAcctMgr()->GetAccountList()->RecordCount(), 1);
    EXPECT_EQ(Digest(sourceFile), source);
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, TransactAccountKilled,
                         testing::Values(KillPoint{"Backup", 18, nullptr}, KillPoint{"BeforeRestore", 40, nullptr},
                                         KillPoint{"RestoreWritten", 0, "register"}, KillPoint{"Restored", 50, nullptr},
                                         KillPoint{"Balances", 55, nullptr}, KillPoint{"Modules", 60, nullptr},
                                         KillPoint{"UnusedData", 75, nullptr}, KillPoint{"Settings", 80, nullptr},
                                         KillPoint{"Scripts", 95, nullptr}, KillPoint{"Registration", 98, nullptr}),
                         [](const testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

TEST_F(TransactAccountKilled, ARunKilledOnceItsSetIsRegisteredKeepsIt)
{
    MakeSource();
    runKilled({"Registered", 100, nullptr});
    BaseTransact::DropUnfinishedDatabases();
    EXPECT_EQ(NewDatabases().size(), 1);
    EXPECT_EQ(Publics::GetAcctMgr()->GetAccountList()->RecordCount(), 1);
}

} // namespace carry_test
