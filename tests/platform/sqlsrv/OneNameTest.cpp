// One database name, several sessions at once, each in a process of its own: CREATE,
// RESTORE and DROP of one name each find what the one before them left, so exactly one of
// them makes (or drops) the database, the others fail with SQL Server's errors, a loser
// removes no file it did not make, and the rows the winner wrote stay.
#include "ServerFixture.h"
#include "sqlsrv/Backup.h"
#include "sqlsrv/Durable.h"

#include <QDataStream>
#include <QDir>
#include <cstring>
#include <functional>
#include <list>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sqlsrv::test {

namespace {

using Rows = QList<QVariantList>;

// A session's part: its server statement and, should that succeed, what it then writes into
// the database it made; `rows` are what that database then holds.
struct Contender
{
    QString database;
    QString statement;
    QString then;
    Rows rows;
};

// What a session's statements came to: the messages of its server statement, and of what it
// wrote afterwards when it won.
struct Outcome
{
    QList<qint32> numbers;
    QStringList messages;
    QList<qint32> afterwards;
    bool won() const { return numbers.isEmpty(); }
};

QList<SqlError> Errors(Session& session, const QString& batch)
{
    try {
        session.run(batch, {});
    } catch (const BatchError& error) {
        return error.errors();
    }
    return {};
}

QByteArray Encode(const Outcome& outcome)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << outcome.numbers << outcome.messages << outcome.afterwards;
    return bytes;
}

Outcome Decode(const QByteArray& bytes)
{
    Outcome outcome;
    QDataStream in(bytes);
    in >> outcome.numbers >> outcome.messages >> outcome.afterwards;
    if (in.status() != QDataStream::Ok)
        outcome.numbers = {-1}; // the child ended without telling
    return outcome;
}

QByteArray ReadAll(int descriptor)
{
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

// Work run in a child process; its outcome comes back through a pipe.
class Child
{
public:
    explicit Child(const std::function<Outcome()>& work)
    {
        int result[2];
        if (::pipe(result) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(result[0]);
            const QByteArray bytes = Encode(work());
            const bool told = ::write(result[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
            ::_exit(told ? 0 : 3);
        }
        ::close(result[1]);
        m_result = result[0];
    }

    Outcome outcome()
    {
        const Outcome outcome = Decode(ReadAll(m_result));
        ::close(m_result);
        ::waitpid(m_pid, nullptr, 0);
        return outcome;
    }

private:
    pid_t m_pid = -1;
    int m_result = -1;
};

bool WaitForByte(int descriptor, int milliseconds)
{
    pollfd waiting{descriptor, POLLIN, 0};
    char byte = 0;
    return ::poll(&waiting, 1, milliseconds) == 1 && ::read(descriptor, &byte, 1) == 1;
}

} // namespace

class OneName : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        createDatabase(u"Ledger"_s, backedUp);
        BackupDatabase(*server, DiskBackup(u"Ledger"_s, windowsPath(u"Ledger.bak"_s)));
    }

    void TearDown() override { SetFaultHook({}); }

    // RESTORE of the backup as the database, its files where CREATE DATABASE would put them
    // unless named.
    Contender restore(const QString& database, int key, QString data = {}, QString log = {}) const
    {
        if (data.isEmpty()) {
            data = server->windowsPathInDataFolder(database + u".mdf");
            log = server->windowsPathInDataFolder(database + u"_log.ldf");
        }
        return {database,
                u"RESTORE DATABASE %1 FROM DISK = '%2' WITH MOVE 'Ledger' TO '%3', MOVE 'Ledger_log' TO '%4'"_s.arg(
                    database, windowsPath(u"Ledger.bak"_s), data, log),
                u"INSERT INTO %1.dbo.t VALUES (%2, 'won')"_s.arg(database).arg(key),
                backedUp + Rows{{key, u"won"_s}}};
    }

    static Contender create(const QString& database, int key, const QString& files = QString())
    {
        return {database, u"CREATE DATABASE "_s + database + files,
                u"USE %1 CREATE TABLE t (a int, b nvarchar(20)) INSERT INTO t VALUES (%2, 'won')"_s.arg(database).arg(key),
                {{key, u"won"_s}}};
    }

    static Contender drop(const QString& database) { return {database, u"DROP DATABASE "_s + database, {}, {}}; }

    // Connects, calls `ready`, then runs the contender's statements.
    static Outcome contend(const Contender& contender, const std::function<void()>& ready = {})
    {
        const auto session = connect(u"master"_s);
        if (ready)
            ready();
        Outcome outcome;
        for (const SqlError& error : Errors(*session, contender.statement)) {
            outcome.numbers.append(error.number());
            outcome.messages.append(error.message());
        }
        if (outcome.won() && !contender.then.isEmpty()) {
            for (const SqlError& error : Errors(*session, contender.then))
                outcome.afterwards.append(error.number());
        }
        return outcome;
    }

    // Runs `slow` in a child process until it comes to the step, holds it there until `fast`,
    // run here meanwhile, has ended (or, should `fast` wait for `slow`, for two seconds), then
    // lets it go on.
    std::pair<Outcome, Outcome> heldAt(const char* step, const Contender& slow, const Contender& fast)
    {
        int reached[2], done[2];
        if (::pipe(reached) != 0 || ::pipe(done) != 0)
            return {};
        Child child([&] {
            return contend(slow, [&] {
                SetFaultHook([&, held = false](const char* asked, pid_t) mutable {
                    if (held || std::strcmp(asked, step) != 0)
                        return 0;
                    held = true;
                    (void)::write(reached[1], "r", 1);
                    WaitForByte(done[0], 2000);
                    return 0;
                });
            });
        });
        const bool slowReached = WaitForByte(reached[0], 60000);
        const Outcome fastOutcome = slowReached ? contend(fast) : Outcome{{-1}, {}, {}};
        (void)::write(done[1], "d", 1);
        const Outcome slowOutcome = child.outcome();
        for (const int descriptor : {reached[0], reached[1], done[0], done[1]})
            ::close(descriptor);
        EXPECT_TRUE(slowReached) << step;
        return {slowOutcome, fastOutcome};
    }

    // Runs the contenders each in a child process, let go together once all have connected.
    static QList<Outcome> atOnce(const QList<Contender>& contenders)
    {
        int gate[2];
        if (::pipe(gate) != 0)
            return {};
        std::list<Child> children;
        for (const Contender& contender : contenders) {
            children.emplace_back([&] {
                ::close(gate[1]);
                return contend(contender, [&] {
                    char byte = 0;
                    (void)::read(gate[0], &byte, 1); // the end of the file: all go
                });
            });
        }
        ::close(gate[0]);
        ::close(gate[1]);
        QList<Outcome> outcomes;
        for (Child& child : children)
            outcomes.append(child.outcome());
        return outcomes;
    }

    // Exactly one of the contenders won, wrote what it meant to, and the database holds its
    // rows; the others failed with one of the errors allowed for their statement.
    void expectOneWinner(const QList<Contender>& contenders, const QList<Outcome>& outcomes,
                         const std::function<bool(const Contender&, const QList<qint32>&)>& allowed)
    {
        int winners = 0;
        for (qsizetype i = 0; i < contenders.size(); ++i) {
            const Outcome& outcome = outcomes.value(i, {{-1}, {}, {}});
            SCOPED_TRACE(contenders[i].statement.toStdString());
            if (outcome.won()) {
                ++winners;
                EXPECT_EQ(outcome.afterwards, QList<qint32>{});
                if (!contenders[i].then.isEmpty()) {
                    EXPECT_EQ(rowsOf(contenders[i].database), contenders[i].rows);
                }
            } else {
                EXPECT_TRUE(allowed(contenders[i], outcome.numbers))
                    << QStringList(outcome.messages).join(u" | ").toStdString();
            }
        }
        EXPECT_EQ(winners, 1);
    }

    QStringList filesOf(const QString& database) const
    {
        return QDir(server->dataFolder()).entryList({database + u"*"}, QDir::Files);
    }

    const Rows backedUp = {{1, u"one"_s}, {2, u"two"_s}};
};

// A session held after its checks, before it makes its files, while another makes the
// database: the other waits for the name, or the held one finds the file made and leaves it.
TEST_F(OneName, ASessionHeldMidwayNeverTakesOrRemovesWhatAnotherMade)
{
    const QString files = u" ON (NAME = Shared, FILENAME = '%1') LOG ON (NAME = Shared_log, FILENAME = '%2')"_s;
    const QString shared = windowsPath(u"Shared.mdf"_s);
    const struct
    {
        const char* name;
        const char* step;
        Contender slow, fast;
        QList<qint32> loser;
    } cases[] = {
        {"two restores of a new name", "claim", restore(u"Race"_s, 10), restore(u"Race"_s, 20), {3154, 3013}},
        {"two creates of one name", "create", create(u"Race"_s, 10), create(u"Race"_s, 20), {1801}},
        {"two names on one file", "create", create(u"RaceA"_s, 10, files.arg(shared, windowsPath(u"A_log.ldf"_s))),
         create(u"RaceB"_s, 20, files.arg(shared, windowsPath(u"B_log.ldf"_s))), {5170, 1802}},
        {"a restore and a create of other names on one file", "claim",
         restore(u"RaceA"_s, 10, shared, windowsPath(u"A_log.ldf"_s)),
         create(u"RaceB"_s, 20, files.arg(shared, windowsPath(u"B_log.ldf"_s))), {3142, 3119, 3013}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [slow, fast] = heldAt(c.step, c.slow, c.fast);
        expectOneWinner({c.slow, c.fast}, {slow, fast}, [&](const Contender&, const QList<qint32>& numbers) {
            return numbers == c.loser || numbers == QList<qint32>{3101, 3013};
        });
        for (const Outcome& loser : {slow, fast}) {
            if (!loser.won() && loser.numbers.first() == 5170) {
                EXPECT_EQ(loser.messages.first(), u"Cannot create file '" + shared
                                                      + u"' because it already exists. Change the file path or "
                                                        "the file name, and retry the operation.");
            }
        }
        for (const QString& database : {c.slow.database, c.fast.database}) {
            if (server->master().database(database))
                server->dropDatabase(database);
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"Ledger.bak"_s});
        EXPECT_EQ(filesOf(u"Race"_s), QStringList{});
    }
}

// A session waits for a name another holds as long as it waits for any lock.
TEST_F(OneName, ANameHeldPastTheLockTimeoutFailsWith1222)
{
    const auto held = server->ownName(u"race "_s, 0);
    ASSERT_TRUE(held->held());
    const auto session = connect(u"master"_s);
    Errors(*session, u"SET LOCK_TIMEOUT 100"_s);
    const std::pair<Contender, QList<qint32>> cases[] = {
        {create(u"Race"_s, 1), {1222}},
        {restore(u"RACE"_s, 1), {1222, 3013}},
        {drop(u"Race"_s), {1222}},
    };
    for (const auto& [contender, numbers] : cases) {
        QList<qint32> got;
        for (const SqlError& error : Errors(*session, contender.statement))
            got.append(error.number());
        EXPECT_EQ(got, numbers) << contender.statement.toStdString();
    }
    EXPECT_EQ(filesOf(u"Race"_s), QStringList{});
}

// Six sessions make one name at once by RESTORE and CREATE, then six drop it, round after
// round: each time exactly one succeeds and the rest fail as SQL Server fails them.
TEST_F(OneName, SixSessionsAtOnceMakeAndDropOneNameExactlyOnce)
{
    const QString name = u"Race"_s;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        QList<Contender> makers;
        for (int i = 0; i < 6; ++i)
            makers.append(i % 2 == 0 ? restore(name, 100 + i) : create(name, 100 + i));
        expectOneWinner(makers, atOnce(makers), [](const Contender& contender, const QList<qint32>& numbers) {
            if (contender.statement.startsWith(u"CREATE"))
                return numbers == QList<qint32>{1801} || numbers == QList<qint32>{1222};
            return numbers.size() == 2 && QList<qint32>{3154, 3101, 1222}.contains(numbers[0]) && numbers[1] == 3013;
        });

        const QList<Contender> droppers(6, drop(name));
        expectOneWinner(droppers, atOnce(droppers), [](const Contender&, const QList<qint32>& numbers) {
            return numbers == QList<qint32>{3701} || numbers == QList<qint32>{1222};
        });
        EXPECT_FALSE(server->master().database(name));
        EXPECT_EQ(filesOf(name), QStringList{});
        if (HasFailure())
            break;
    }
}

} // namespace sqlsrv::test
