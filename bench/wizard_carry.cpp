// The whole carry-forward of the large sample set (about a million bills and some three
// million balance rows) through the wizard's Finish, driven headless through the real
// window's own controls: the chooser, Next (the check), Next, the target fields, Next,
// Finish. Each run times Finish from the click until it returns and, from the progress
// texts the engine reports while it runs, each step: a step lasts from its text to the next
// step's text (the last one to the end of Finish); what comes before the first text is the
// wizard's own work (its gates, the target's validation). Prints each run and, per step,
// the median over the runs with min and max and the median's share of the total.
//
//   bench_wizard_carry [runs]        runs default to 3
//
// The set is made once per invocation (about a minute) in a temporary product home; each
// run carries it into a new set of its own, which is dropped after the run. --small makes
// the test-size set instead, to try the benchmark out.
#include "CarryBench.h"
#include "carry/ResultReporter.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/SqlOleDb.h"
#include "suite/AcctMgr.h"
#include "suite/SuiteComponents.h"
#include "ui/MsgBox.h"
#include "winfs/Paths.h"
#include "wizard/frmSelDB.h"
#include "wizard/frmTransactWizard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace carrybench;

namespace {

const QString SetName = u"结转基准公司"_s;

struct Run
{
    double checkSeconds = 0;
    double finishSeconds = 0;
    double beforeFirstStep = 0;
    std::vector<Step> steps;
    bool carried = false;
};

QString ConnectString(const QString& database)
{
    return fixtures::SampleSet::ConnectString(Server, Login, Password, database);
}

// The sample set made on the server and registered with the account-set manager.
void MakeSet(bool small)
{
    sqlsrv::Server::Create(Server, Login, Password);
    const fixtures::SampleSetInfo info = MakeSampleSet(small);
    suite::AcctMgr().AddAccount(u"01"_s, SetName, ConnectString(Database), 0, 1, Server, Login, Password, Database, info.version);
}

// Acts in the next dialog that opens above the wizard, once it is up.
void WhenDialogOpens(frmTransactWizard& wizard, std::function<void(QWidget&)> act)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&wizard, act, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == &wizard)
            QTimer::singleShot(10, *poll);
        else
            act(*modal);
    };
    QTimer::singleShot(0, *poll);
}

template <class T>
T* Find(frmTransactWizard& wizard, const char* name)
{
    T* control = wizard.Body()->findChild<T*>(QString::fromLatin1(name));
    if (!control)
        qFatal("the wizard has no %s", name);
    return control;
}

QPushButton* Button(frmTransactWizard& wizard, const char* name)
{
    return Find<QPushButton>(wizard, name);
}

// The user's walk from the chooser to Finish, timing the check and Finish.
void CarryThroughTheWizard(frmTransactWizard& w, int number, const QString& folder, Run& run)
{
    WhenDialogOpens(w, [](QWidget& chooser) {
        auto* list = chooser.findChild<QTreeWidget*>(u"lvDB"_s);
        for (int i = 0; list && i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == Database)
                list->setCurrentItem(list->topLevelItem(i));
        chooser.findChild<QPushButton*>(u"OKButton"_s)->click();
    });
    Button(w, "cmdSelDB")->click();

    QElapsedTimer clock;
    clock.start();
    Button(w, "cmdNext")->click(); // the check runs
    run.checkSeconds = clock.elapsed() / 1000.0;
    Button(w, "cmdNext")->click();

    Find<QLineEdit>(w, "txtAcctNum")->setText(u"%1"_s.arg(number));
    Find<QLineEdit>(w, "TxtAccName")->setText(u"结转基准%1"_s.arg(number));
    Find<QLineEdit>(w, "txtDBDir")->setText(winfs::ToWindowsPath(folder));
    Button(w, "cmdNext")->click();

    // Each new progress text starts a step.
    std::vector<std::pair<QString, qint64>> starts;
    const QMetaObject::Connection listening =
        QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::RefreshpbarTag, [&](const QString& text, int) {
            if (starts.empty() || starts.back().first != text)
                starts.emplace_back(text, clock.nsecsElapsed());
        });
    clock.restart();
    Button(w, "cmdFinished")->click();
    const qint64 end = clock.nsecsElapsed();
    QObject::disconnect(listening);

    run.finishSeconds = end / 1e9;
    run.beforeFirstStep = (starts.empty() ? end : starts.front().second) / 1e9;
    run.steps = StepsOf(starts, end);
    run.carried = Find<QLabel>(w, "lblResult")->text().endsWith(u"结转新账套成功！"_s);
    Button(w, "cmdCancel")->click();
}

// The database of the set registered under the name, or empty.
QString RegisteredDatabase(const QString& name)
{
    for (auto sets = suite::AcctMgr().GetAccountList(); !sets->Eof(); sets->MoveNext())
        if (sets->Fields()[u"FAcctName"_s].Value().toString() == name)
            return sets->Fields()[u"FDBName"_s].Value().toString();
    return {};
}

Run CarryOnce(int number, const QString& folder)
{
    Run run;
    frmTransactWizard& wizard = frmTransactWizard::DefaultInstance();
    std::function<void()> act = [&] {
        if (QApplication::activeModalWidget() != &wizard)
            QTimer::singleShot(10, &wizard, act);
        else
            CarryThroughTheWizard(wizard, number, folder, run);
    };
    QTimer::singleShot(0, &wizard, act);
    wizard.ShowModal();
    frmTransactWizard::ReleaseDefaultInstance();
    frmSelDB::Unload();

    // The new set goes again, so that the runs do not fill the disk.
    const QString made = RegisteredDatabase(u"结转基准%1"_s.arg(number));
    if (!made.isEmpty())
        fixtures::SampleSet::Connect(ConnectString(u"master"_s))->Execute(u"DROP DATABASE "_s + made);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + u"/mirovane-carry-XXXXXX"_s);
    qputenv("MIROVANE_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool small = arguments.removeAll(u"--small"_s) > 0;
    const int runs = arguments.isEmpty() ? 3 : std::max(1, arguments.first().toInt());
    suite::RegisterComponents();
    sqlsrv::RegisterProvider();
    InstallProduct();
    MakeSet(small);
    // Boxes are answered as Enter answers them, and told.
    vb::SetMsgBoxResponder([](QMessageBox& box, const vb::MsgBoxCall& call) {
        std::printf("  box: %s\n", qPrintable(call.prompt));
        return vb::MsgBoxResult(box.standardButton(box.defaultButton()));
    });

    std::vector<Run> done;
    for (int i = 1; i <= runs; ++i) {
        QTemporaryDir folder(home.path() + u"/target-XXXXXX"_s);
        const Run run = CarryOnce(2026 + i, folder.path());
        std::printf("run %d: check %.2f s, Finish %.2f s (%s), %zu steps\n", i, run.checkSeconds, run.finishSeconds,
                    run.carried ? "carried" : "NOT carried", run.steps.size());
        std::fflush(stdout);
        if (!run.carried)
            return 1;
        done.push_back(run);
    }

    // Steps in the order the engine reported them.
    if (!SameSteps(done))
        return 1;
    std::vector<double> totals, before, checks;
    std::vector<std::vector<double>> steps(done.front().steps.size());
    for (const Run& run : done) {
        totals.push_back(run.finishSeconds);
        before.push_back(run.beforeFirstStep);
        checks.push_back(run.checkSeconds);
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i].push_back(run.steps[i].seconds);
    }
    const double total = figures::Median(totals);
    std::printf("%d run(s); seconds: median, min, max, the median's share of Finish's median\n", runs);
    PrintRow(u"the check (Next on the source page; not part of Finish)"_s, checks);
    PrintRow(u"Finish, in all"_s, totals, total);
    PrintRow(u"(the wizard, before the first step)"_s, before, total);
    for (size_t i = 0; i < steps.size(); ++i)
        PrintRow(done.front().steps[i].text, steps[i], total);
    return 0;
}
