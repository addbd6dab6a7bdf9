// The time from the host's ShowMain call to the carry-forward wizard painted, on the demo
// server with a complete argument string (ShowMe's path). Two figures: the first call in a
// fresh process (the library loaded, its components registered and the translations read on
// the way: what a user waits for) and later calls in one process. Each is the median of
// its repetitions with min and max (the manual_time rows); the goal is under 0.3 s.
//
// The demo is made once in a temporary product home with the install tree's sampleset, and
// the component registered there; each fresh-process run is this program again with --once.
#include "com/Activation.h"
#include "win32/Win32.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

const QString RzcomDir = QStringLiteral(MIROVANE_RZCOM_DIR);

QString ArgumentString()
{
    return u"/S "_s + win32::ComputerName() + u" /U sa /P Sample-2026 /N DEMO_MFG"_s;
}

// Seconds from the ShowMain call until the wizard has painted itself; the wizard is closed
// right after.
class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted && watched->isWidgetType()
            && qstrcmp(watched->metaObject()->className(), "frmTransactWizard") == 0) {
            painted = true;
            seconds = clock.nsecsElapsed() / 1e9;
            QTimer::singleShot(0, static_cast<QDialog*>(watched), &QDialog::reject);
        }
        return false;
    }
    QElapsedTimer clock;
    bool painted = false;
    double seconds = 0;
};

double TimeShowMain(com::IDispatch* object)
{
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    com::BSTR text = com::SysAllocString(ArgumentString());
    std::vector<com::VARIANT> arguments(1);
    arguments[0].vt = com::VT_BSTR | com::VT_BYREF;
    arguments[0].pbstrVal = &text;
    watch.clock.start();
    com::CallByName(object, u"ShowMain"_s, arguments);
    com::SysFreeString(text);
    qApp->removeEventFilter(&watch);
    if (!watch.painted)
        qFatal("the wizard was never painted");
    return watch.seconds;
}

com::IDispatch* Create()
{
    return com::CreateDispatchObject(u"Mirovane.CBillSettle"_s);
}

void LaterCalls(benchmark::State& state)
{
    com::IDispatch* object = Create();
    TimeShowMain(object); // the library's first call is the other figure
    for (auto _ : state)
        state.SetIterationTime(TimeShowMain(object));
    object->Release();
}

void FirstCallInAFreshProcess(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--once"_s});
        child.waitForFinished(60000);
        bool ok = false;
        const double seconds = child.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok || child.exitCode() != 0) {
            state.SkipWithError("the child run failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void Register(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(15)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

BENCHMARK(FirstCallInAFreshProcess)->Apply(Register);
BENCHMARK(LaterCalls)->Apply(Register);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MIROVANE_APP_PATH", RzcomDir.toUtf8());
    QApplication app(argc, argv);

    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
        com::IDispatch* object = Create();
        std::printf("%.6f\n", TimeShowMain(object));
        object->Release();
        return 0;
    }

    QTemporaryDir home(QDir::tempPath() + u"/mirovane-bench-XXXXXX"_s);
    qputenv("MIROVANE_HOME", home.path().toUtf8());
    QProcess demo;
    demo.start(RzcomDir + u"/sampleset"_s, {u"--demo"_s});
    demo.waitForFinished(300000);
    if (demo.exitCode() != 0 || com::Failed(com::RegisterLibrary(RzcomDir + u"/libMirovane.so"_s))) {
        std::fprintf(stderr, "could not make the demo or register the component\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
