// carryforward run as a process, as the suite runs its client: usage and its exit codes,
// the one-line hint without a display, and SettleBills on a sample set through the
// registered component: the first call settles it, the second fails with the database's
// error for the dropped configuration table and a non-zero exit.
#include "fixtures/SampleSet.h"

#include "ado/ado.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/SqlOleDb.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Starts the carryforward program from the folder named by an environment variable, and gathers
// its exit code and both output streams into an Outcome. The tests check several things: --help
// exits 0; bad arguments exit 2 with a single stderr line; a run without a display exits 1 with a
// one-line hint; register followed by unregister leaves the registry store as it was. For settle,
// the process runs against a sample set on the embedded server. The first run settles it, and the
// second reports the error from the dropped configuration table.
struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome Carryforward(const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("MIROVANE_APP_PATH") + u"/carryforward"_s, arguments);
    // The wait allows 120000 ms, two minutes, before the process is killed.
    if (!process.waitForFinished(120000))
        process.kill();
    // A run that did not end normally reports -1, so no test can take it for a real exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()), QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(CarryforwardProcess, AnswersHelpAndRefusesBadArgumentsWithExitCode2)
{
    const Outcome help = Carryforward({u"--help"_s});
    EXPECT_EQ(help.exitCode, 0);
    // The usage text goes to standard output.
    EXPECT_TRUE(help.out.startsWith(u"Usage: carryforward show"_s)) << help.out.toStdString();

    const std::pair<QStringList, QString> bad[] = {
        {{}, u"a command is required"_s},
        {{u"settle"_s}, u"settle takes one connection string"_s},
        {{u"settle"_s, u"a"_s, u"b"_s}, u"settle takes one connection string"_s},
        {{u"register"_s, u"now"_s}, u"register takes no arguments"_s},
        {{u"ShowMain"_s}, u"unknown command \"ShowMain\""_s},
    };
    for (const auto& [arguments, problem] : bad) {
        const Outcome outcome = Carryforward(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << arguments.join(u' ').toStdString();
        // Each problem is followed by the help hint and exactly one newline on standard error.
        EXPECT_EQ(outcome.err, u"carryforward: "_s + problem + u" (carryforward --help gives the usage)\n"_s);
    }
}

TEST(CarryforwardProcess, WithoutADisplaySaysInOneLineHowToRunTheWizard)
{
    // No display at all, or a platform that draws nowhere.
    for (const QString& platform : {QString(), u"offscreen"_s}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three display variables are removed first, so the only platform left is the one the
        // loop sets, if any.
        for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            environment.remove(name);
        if (!platform.isEmpty())
            environment.insert(u"QT_QPA_PLATFORM"_s, platform);
        const Outcome outcome = Carryforward({u"show"_s, u"/S"_s, u"SRV"_s}, environment);
        EXPECT_EQ(outcome.exitCode, 1) << platform.toStdString();
        // The hint must be a single line, yet name all three ways to get a display.
        EXPECT_EQ(outcome.err.count(u'\n'), 1) << platform.toStdString();
        for (const QString& way : {u"desktop session"_s, u"ssh -X"_s, u"QT_QPA_PLATFORM=vnc"_s})
            EXPECT_TRUE(outcome.err.contains(way)) << outcome.err.toStdString();
    }
}

// The keys of the registry store, with their values, as the file holds them.
QByteArray RegistryStore()
{
    QFile store(qEnvironmentVariable("MIROVANE_HOME") + u"/registry.json"_s);
    if (!store.open(QIODevice::ReadOnly))
        return "{}";
    // Parsing and writing compactly removes differences in whitespace, and QJsonObject keeps its
    // keys sorted, so two stores with the same keys compare equal.
    return QJsonDocument::fromJson(store.readAll()).toJson(QJsonDocument::Compact);
}

TEST(CarryforwardProcess, RegisterThenUnregisterLeavesNoKey)
{
    ASSERT_EQ(Carryforward({u"unregister"_s}).exitCode, 0); // whatever the host itself writes at start
    const QByteArray before = RegistryStore();
    ASSERT_EQ(Carryforward({u"register"_s}).exitCode, 0);
    const QByteArray registered = RegistryStore();
    EXPECT_TRUE(registered.contains("Mirovane.CBillSettle")) << registered.toStdString();
    const Outcome unregistered = Carryforward({u"unregister"_s});
    EXPECT_EQ(unregistered.exitCode, 0) << unregistered.err.toStdString();
    // Unregistering must restore the store exactly as it was before registering.
    EXPECT_EQ(RegistryStore(), before);
}

TEST(CarryforwardProcess, SettlesASampleSetOnceAndThenFailsOnTheDroppedConfiguration)
{
    // The settle runs below need the component registered.
    ASSERT_EQ(Carryforward({u"register"_s}).exitCode, 0);
    sqlsrv::RegisterProvider();
    sqlsrv::Server::Create(u"(local)"_s, u"sa"_s, u"Sample-2026"_s);
    const fixtures::SampleSetInfo info =
        fixtures::SampleSet::Create(u"(local)"_s, u"sa"_s, u"Sample-2026"_s, u"DEMO_MFG"_s, 2026, 12);
    // The marks the carry-forward writes into a new set before it settles its bills.
    auto db = fixtures::SampleSet::Connect(info.connectString);
    // Four year and period marks for the first period of 2027, added to t_SystemProfile before the
    // first settle.
    for (const QString& mark : {u"'Year', '2027'"_s, u"'Period', '1'"_s, u"'YearPeriod', '2027-01'"_s, u"'Date', '2027-01-01'"_s})
        db->Execute(u"insert into t_SystemProfile (FCategory, FKey, FValue) values ('Ambervale', "_s + mark + u')');
    // Reads the first column of the first row as an integer.
    const auto count = [&](const QString& sql) { return db->Execute(sql)->Fields()[0].Value().toInt(); };
    const QString oldOrders = u"select count(*) from POOrder where FDate < '2027-01-01'"_s;
    const QString configuration = u"select count(*) from sysobjects where name in ('T_BillSettle', 'T_BillDepend')"_s;
    const int oldOrdersBefore = count(oldOrders);
    ASSERT_GT(oldOrdersBefore, 0);
    // Preconditions: at least one order dated before 2027 exists, and both configuration tables
    // are present.
    ASSERT_EQ(count(configuration), 2);

    const Outcome first = Carryforward({u"settle"_s, info.connectString});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_LT(count(oldOrders), oldOrdersBefore);
    // The first settle removes some of the older orders and drops both configuration tables.
    EXPECT_EQ(count(configuration), 0);

    const Outcome second = Carryforward({u"settle"_s, info.connectString});
    EXPECT_EQ(second.exitCode, 1);
    const QStringList lines = second.err.split(u'\n');
    ASSERT_GE(lines.size(), 3) << second.err.toStdString();
    // The error appears both as a signed decimal and as hex: 0x80040E37 is -2147217865.
    EXPECT_EQ(lines[0], u"carryforward: error -2147217865 (0x80040E37)"_s);
    EXPECT_TRUE(lines[1].startsWith(u"source: "_s)) << lines[1].toStdString();
    // The second run fails on the missing table, which the error names in lower case.
    EXPECT_EQ(lines[2], u"description: Invalid object name 't_billsettle'."_s);
}

} // namespace
