// The whole carry-forward of the large sample set (about a million bills and some three
// million balance rows) through the carry engine alone: TransactAccount with the record the
// wizard's Finish hands over, no window. Each run times the call and, from the progress
// texts the engine reports, each step: a step lasts from its text to the next step's text
// (the last one to the end of the call). Prints each run and, per step, the median over the
// runs with min and max and the median's share of the whole.
//
//   bench_carry [runs] [--small] [--home DIR]      runs default to 3
//
// The set is made once (about a minute) in a product home: a temporary one, or with --home
// a kept one, where a later invocation finds the set made and only carries it (the
// side-by-side script runs one carry per invocation that way). Each run carries into a new
// database of its own, which is dropped after the run. --small makes the test-size set.
// Besides the wall time each run shows the process's CPU time: the engine runs in-process,
// so it is the carry's own work however busy the machine is.
#include "CarryBench.h"
#include "carry/BaseTransact.h"
#include "dbadmin/CRZAc.h"
#include "runtime/KeyDict.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/SqlOleDb.h"
#include "suite/SuiteComponents.h"

#if __has_include("carry/ResultReporter.h")
#include "carry/ResultReporter.h"
#define CARRY_HAS_REPORTER 1
#endif

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace carrybench;

namespace {

struct Run
{
    double seconds = 0;
    double cpuSeconds = 0;
    std::vector<Step> steps;
    bool carried = false;
};

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Calls the listener with each progress text the engine reports while it lives.
class ProgressListener
#ifndef CARRY_HAS_REPORTER
    : public BaseTransact::IResultPage
#endif
{
public:
    explicit ProgressListener(std::function<void(const QString&)> listen) : m_listen(std::move(listen))
    {
#ifdef CARRY_HAS_REPORTER
        m_connection = QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::RefreshpbarTag,
                                        [this](const QString& text, int) { m_listen(text); });
#else
        BaseTransact::SetResultPage(this);
#endif
    }
    ~ProgressListener()
    {
#ifdef CARRY_HAS_REPORTER
        QObject::disconnect(m_connection);
#else
        BaseTransact::SetResultPage(nullptr);
#endif
    }
    ProgressListener(const ProgressListener&) = delete;
    ProgressListener& operator=(const ProgressListener&) = delete;

#ifndef CARRY_HAS_REPORTER
    void RefreshpbarTag(const QString& text, int) override { m_listen(text); }
    void AppendResultInfoMation(const QString&) override {}
#endif

private:
    std::function<void(const QString&)> m_listen;
#ifdef CARRY_HAS_REPORTER
    QMetaObject::Connection m_connection;
#endif
};

// The sample set, made unless the home holds it already.
void MakeSet(const QString& home, bool small)
{
    const QString made = home + u"/bench_carry.made"_s;
    if (QFile::exists(made)) {
        std::printf("using %s made before in %s\n", qPrintable(Database), qPrintable(home));
        return;
    }
    MakeSampleSet(small);
    QFile marker(made);
    marker.open(QIODevice::WriteOnly);
}

// The record Finish hands over: the set on this server carried into 2027/1 as a new set
// numbered and named for the run, its file in the folder.
KeyDict Record(int number, const QString& folder)
{
    KeyDict record;
    record.SetItem(u"User"_s, Login);
    record.SetItem(u"SourcePassword"_s, Password);
    record.SetItem(u"Sourcedbserver"_s, Server);
    record.SetItem(u"SourceDB"_s, Database);
    record.SetItem(u"ObjUid"_s, Login);
    record.SetItem(u"ObjPassword"_s, Password);
    record.SetItem(u"Objdbserver"_s, Server);
    record.SetItem(u"ObjDbName"_s, u"Carry%1"_s.arg(number));
    record.SetItem(u"ObjDbDir"_s, winfs::ToWindowsPath(folder));
    record.SetItem(u"NewYear"_s, 2027);
    record.SetItem(u"NewPeriod"_s, 1);
    record.SetItem(u"ObjNumber"_s, u"%1"_s.arg(number));
    record.SetItem(u"objDBType"_s, 1);
    record.SetItem(u"TranLog"_s, true);
    return record;
}

Run CarryOnce(int number, const QString& folder)
{
    BaseTransact::g_strNewDBName.clear();
    g_objRZAc.reset();
    if (!GetRZAc()->CheckRight(Login, Password, Server))
        qFatal("the account-set class cannot log in");
    KeyDict record = Record(number, folder);

    QElapsedTimer clock;
    std::vector<std::pair<QString, qint64>> starts;
    Run run;
    {
        const ProgressListener listener([&](const QString& text) {
            if (starts.empty() || starts.back().first != text)
                starts.emplace_back(text, clock.nsecsElapsed());
        });
        const double cpu = CpuSeconds();
        clock.start();
        run.carried = BaseTransact::TransactAccount(record);
        run.cpuSeconds = CpuSeconds() - cpu;
    }
    const qint64 end = clock.nsecsElapsed();
    run.seconds = end / 1e9;
    if (!starts.empty() && starts.front().second > 0)
        run.steps.push_back({u"(before the first step)"_s, starts.front().second / 1e9});
    for (const Step& step : StepsOf(starts, end))
        run.steps.push_back(step);

    // The new set goes again, so that the runs do not fill the disk.
    const QString made = BaseTransact::g_strNewDBName;
    if (!made.isEmpty() && fixtures::SampleSet::DatabaseExists(Server, Login, Password, made))
        fixtures::SampleSet::Connect(fixtures::SampleSet::ConnectString(Server, Login, Password, u"master"_s))
            ->Execute(u"DROP DATABASE "_s + made);
    return run;
}

// The number of the first run: above those of earlier invocations on a kept home, so that
// every new set has a name and number of its own.
int FirstRunNumber(const QString& home)
{
    QFile counter(home + u"/bench_carry.runs"_s);
    int done = 0;
    if (counter.open(QIODevice::ReadOnly))
        done = counter.readAll().trimmed().toInt();
    return 2100 + done;
}

void CountRuns(const QString& home, int first, int runs)
{
    QFile counter(home + u"/bench_carry.runs"_s);
    if (counter.open(QIODevice::WriteOnly | QIODevice::Truncate))
        counter.write(QByteArray::number(first - 2100 + runs));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool small = arguments.removeAll(u"--small"_s) > 0;
    std::optional<QTemporaryDir> temporary;
    QString home;
    if (const qsizetype at = arguments.indexOf(u"--home"_s); at >= 0 && at + 1 < arguments.size()) {
        home = QDir(arguments.at(at + 1)).absolutePath();
        arguments.remove(at, 2);
        QDir().mkpath(home);
    } else {
        temporary.emplace(QDir::tempPath() + u"/mirovane-benchcarry-XXXXXX"_s);
        home = temporary->path();
    }
    const int runs = arguments.isEmpty() ? 3 : std::max(1, arguments.first().toInt());
    qputenv("MIROVANE_HOME", home.toUtf8());
    QApplication app(argc, argv);
    suite::RegisterComponents();
    sqlsrv::RegisterProvider();
    if (!sqlsrv::Server::Exists(Server))
        sqlsrv::Server::Create(Server, Login, Password);
    InstallProduct();
    MakeSet(home, small);

    const int first = FirstRunNumber(home);
    std::vector<Run> done;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir folder(home + u"/target-XXXXXX"_s);
        const Run run = CarryOnce(first + i, folder.path());
        std::printf("run %d: %.2f s, CPU %.2f s (%s), %zu steps\n", i + 1, run.seconds, run.cpuSeconds,
                    run.carried ? "carried" : "NOT carried", run.steps.size());
        // One line a step for scripts: "step <seconds> <text>".
        for (const Step& step : run.steps)
            std::printf("step %.3f %s\n", step.seconds, qPrintable(step.text));
        std::fflush(stdout);
        if (!run.carried)
            return 1;
        done.push_back(run);
    }
    CountRuns(home, first, runs);

    // Steps in the order the engine reported them.
    if (!SameSteps(done))
        return 1;
    std::vector<double> totals, cpus;
    std::vector<std::vector<double>> steps(done.front().steps.size());
    for (const Run& run : done) {
        totals.push_back(run.seconds);
        cpus.push_back(run.cpuSeconds);
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i].push_back(run.steps[i].seconds);
    }
    const double total = figures::Median(totals);
    std::printf("%d run(s); seconds: median, min, max, the median's share of the whole's median\n", runs);
    PrintRow(u"the whole carry-forward"_s, totals, total);
    PrintRow(u"(its CPU time)"_s, cpus);
    for (size_t i = 0; i < steps.size(); ++i)
        PrintRow(done.front().steps[i].text, steps[i], total);
    return 0;
}
