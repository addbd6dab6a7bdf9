// Repair of all rows in the check results window on a benchmark-size account set (the
// large sample set, a million bills and some three million balance rows) that holds the
// planted problems. Each run restores the set as it was made, checks it as the wizard does,
// opens the results window and presses "repair all"; it times the repair and watches the
// progress window while it runs: how many frames its animation showed and the longest
// time the window could not paint (the longest gap between two turns of its event loop).
// The re-check tool then runs on what is left to repair by hand, timed and watched alike.
// Prints each run and the medians with their spread.
//
//   MIROVANE_APP_PATH=<install tree's RZCOM> MIROVANE_HOME=<folder> bench_repair_all [runs]
//
// The set is made once in the product home and kept with a backup there; runs default to 3.
// --small makes the test-size set instead, to try the benchmark out.
#include "Spread.h"
#include "check/clsUpgradeCheck.h"
#include "check/frmCheckResult.h"
#include "fixtures/SampleSet.h"
#include "shared/FrmProgBar.h"
#include "shared/mdSysPath.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/SqlOleDb.h"
#include "suite/SuiteComponents.h"
#include "ui/Animation.h"
#include "ui/CommandBar.h"
#include "ui/MsgBox.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMovie>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString Server = u"(local)"_s;
const QString Login = u"sa"_s;
const QString Password = u"Bench-2026"_s;
const QString Database = u"BIG_REPAIR"_s;

struct Run
{
    double checkSeconds = 0;
    double repairSeconds = 0;
    int frames = 0;
    double longestStallMs = 0;
    int stillFailing = 0;
    double recheckSeconds = 0;
    double recheckStallMs = 0;
};

QString BackupFile()
{
    return QDir(qEnvironmentVariable("MIROVANE_HOME")).filePath(u"big_repair.bak"_s);
}

void Execute(const QString& database, const QString& sql)
{
    fixtures::SampleSet::Connect(fixtures::SampleSet::ConnectString(Server, Login, Password, database))->Execute(sql);
}

void MakeSetOnce(bool small)
{
    if (!sqlsrv::Server::Exists(Server))
        sqlsrv::Server::Create(Server, Login, Password);
    if (QFile::exists(BackupFile()))
        return;
    fixtures::SampleOptions options;
    options.size = small ? fixtures::SampleSize::Small() : fixtures::SampleSize::Large();
    options.plantProblems = true;
    const fixtures::SampleSetInfo info = fixtures::SampleSet::Create(Server, Login, Password, Database, 2026, 12, options);
    std::printf("made %s in %.1f s: %lld bills, %lld balance rows, %.0f MiB\n", qPrintable(Database), info.seconds, info.bills,
                info.balanceRows, info.fileBytes / 1048576.0);
    Execute(u"master"_s, u"BACKUP DATABASE %1 TO DISK = '%2' WITH INIT"_s.arg(Database, BackupFile()));
}

void RestoreSet()
{
    Execute(u"master"_s, u"RESTORE DATABASE %1 FROM DISK = '%2' WITH REPLACE"_s.arg(Database, BackupFile()));
}

Run RepairAllOnce()
{
    Run run;
    auto parameters = std::make_shared<KeyDict>();
    parameters->SetItem(u"sCnn"_s, fixtures::SampleSet::ConnectString(Server, Login, Password, Database));
    QElapsedTimer clock;
    clock.start();
    clsUpgradeCheck engine;
    QString sMsg;
    if (!engine.InitDB(*parameters, sMsg) || !engine.InitTemplate(*parameters, sMsg)
        || !engine.UpgradeCheck(*parameters, sMsg, false, true))
        std::exit(1);
    run.checkSeconds = clock.elapsed() / 1000.0;

    frmCheckResult window;
    window.setDctpara(parameters);
    window.setVctCheckRpt(engine.VctCheckRpt());
    window.show();
    QApplication::processEvents();

    // Every turn of the event loop: a frame the animation moved to, and the time since the
    // last turn.
    int lastFrame = -1;
    QElapsedTimer sinceTurn;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (sinceTurn.isValid())
            run.longestStallMs = std::max(run.longestStallMs, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.start();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<FrmProgBar*>(widget); progress && progress->isVisible()) {
                const auto* movie = progress->findChild<ui::Animation*>(u"Ani"_s)->movie();
                if (movie && movie->currentFrameNumber() != lastFrame) {
                    lastFrame = movie->currentFrameNumber();
                    ++run.frames;
                }
            }
    });
    vb::SetMsgBoxResponder([&](QMessageBox&, const vb::MsgBoxCall& call) {
        ++run.stillFailing;
        std::printf("  box: %s\n", qPrintable(call.prompt));
        return vb::result::OK;
    });
    probe.start();
    clock.restart();
    window.findChild<ui::CommandBar*>(u"ABar"_s)->BandToolAction(u"BandToolBar"_s, u"mnuEditRepair"_s)->trigger();
    run.repairSeconds = clock.elapsed() / 1000.0;

    // Then the re-check of what is left to repair by hand (the voucher and the users).
    const double repairStall = std::exchange(run.longestStallMs, 0);
    sinceTurn.invalidate();
    clock.restart();
    window.findChild<ui::CommandBar*>(u"ABar"_s)->BandToolAction(u"BandToolBar"_s, u"mnuDataRefesh"_s)->trigger();
    run.recheckSeconds = clock.elapsed() / 1000.0;
    run.recheckStallMs = std::exchange(run.longestStallMs, repairStall);
    probe.stop();
    vb::SetMsgBoxResponder({});
    return run;
}

void PrintFigure(const char* name, const std::vector<double>& values)
{
    const figures::Spread s = figures::SpreadOf(values);
    std::printf("%-22s median %9.2f  min %9.2f  max %9.2f\n", name, s.median, s.min, s.max);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("MIROVANE_HOME")) {
        std::fprintf(stderr, "set MIROVANE_HOME to the folder that keeps the benchmark set\n");
        return 2;
    }
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool small = arguments.removeAll(u"--small"_s) > 0;
    const int runs = arguments.isEmpty() ? 3 : std::max(1, arguments.first().toInt());
    suite::RegisterComponents();
    sqlsrv::RegisterProvider();
    // The product's working folder, where the check-data scripts are, is the install tree's.
    mdSysPath::ResetForTest(winfs::ToWindowsPath(win32::AppPath() + u"/carryforward.exe"_s));
    MakeSetOnce(small);

    std::vector<double> check, repair, frames, stall, recheck, recheckStall;
    for (int i = 1; i <= runs; ++i) {
        RestoreSet();
        const Run run = RepairAllOnce();
        std::printf("run %d: check %.2f s, repair all %.2f s, %d animation frames, longest stall %.0f ms, %d boxes;"
                    " re-check %.2f s, longest stall %.0f ms\n",
                    i, run.checkSeconds, run.repairSeconds, run.frames, run.longestStallMs, run.stillFailing, run.recheckSeconds,
                    run.recheckStallMs);
        std::fflush(stdout);
        check.push_back(run.checkSeconds);
        repair.push_back(run.repairSeconds);
        frames.push_back(run.frames);
        stall.push_back(run.longestStallMs);
        recheck.push_back(run.recheckSeconds);
        recheckStall.push_back(run.recheckStallMs);
    }
    PrintFigure("check (s)", check);
    PrintFigure("repair all (s)", repair);
    PrintFigure("animation frames", frames);
    PrintFigure("longest stall (ms)", stall);
    PrintFigure("re-check (s)", recheck);
    PrintFigure("re-check stall (ms)", recheckStall);
    return 0;
}
