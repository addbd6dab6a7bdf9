// What the two carry-forward benchmarks share: the server and set they carry, the product as
// the build lays it out, the making of the set, the steps read from the progress texts and
// the printing of a row. bench/carry_vs.sh copies it into an earlier tree with carry.cpp,
// so it uses only what both trees have.
#pragma once

#include "Spread.h"
#include "fixtures/SampleSet.h"
#include "registry/Registry.h"
#include "shared/mdSysPath.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace carrybench {

using namespace Qt::StringLiterals;

inline const QString Server = u"(local)"_s;
inline const QString Login = u"sa"_s;
inline const QString Password = u"Bench-2026"_s;
inline const QString Database = u"BIG_CARRY"_s;

// The product installed as the build lays it out, registered as an installation registers
// it, with the server's own login as the middle tier's.
inline void InstallProduct()
{
    const QString rzCom = QStringLiteral(MIROVANE_RZCOM_DIR);
    qputenv("MIROVANE_APP_PATH", rzCom.toUtf8());
    mdSysPath::ResetForTest(winfs::ToWindowsPath(rzCom + u"/carryforward.exe"_s));
    registry::Write(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\SARNOVA\\RZPRODUCT"_s, u"Path"_s,
                    winfs::ToWindowsPath(QDir(rzCom + u"/../.."_s).absolutePath()));
    registry::Write(mdSysPath::GetEditionPath(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\RZMIDDLEWARE"_s, QString()),
                    u"LoginName"_s, Login);
}

// The sample set (the large one, or the test-size one) made on the server, and told.
inline fixtures::SampleSetInfo MakeSampleSet(bool small)
{
    fixtures::SampleOptions options;
    options.size = small ? fixtures::SampleSize::Small() : fixtures::SampleSize::Large();
    const fixtures::SampleSetInfo info = fixtures::SampleSet::Create(Server, Login, Password, Database, 2026, 12, options);
    std::printf("made %s in %.1f s: %lld bills, %lld balance rows, %.0f MiB\n", qPrintable(Database), info.seconds,
                static_cast<long long>(info.bills), static_cast<long long>(info.balanceRows), info.fileBytes / 1048576.0);
    std::fflush(stdout);
    return info;
}

struct Step
{
    QString text;
    double seconds = 0;
};

// Each progress text starts a step that lasts to the next text, the last one to `end`
// (nanoseconds on the clock that timed the starts).
inline std::vector<Step> StepsOf(const std::vector<std::pair<QString, qint64>>& starts, qint64 end)
{
    std::vector<Step> steps;
    for (size_t i = 0; i < starts.size(); ++i)
        steps.push_back({starts[i].first, ((i + 1 < starts.size() ? starts[i + 1].second : end) - starts[i].second) / 1e9});
    return steps;
}

// Whether every run reported the steps of the first, in its order; the runs do not compare
// otherwise (a text reported twice is two steps).
template <class Run>
bool SameSteps(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.steps.size() != runs.front().steps.size()
            || !std::equal(run.steps.begin(), run.steps.end(), runs.front().steps.begin(),
                           [](const Step& a, const Step& b) { return a.text == b.text; })) {
            std::fprintf(stderr, "the runs reported different steps\n");
            return false;
        }
    }
    return true;
}

// A row of seconds: median, min, max and, given the whole's median, the median's share of it.
inline void PrintRow(const QString& name, const std::vector<double>& values, double totalMedian = 0)
{
    const figures::Spread s = figures::SpreadOf(values);
    const QString share = totalMedian > 0 ? u"%1%"_s.arg(100 * s.median / totalMedian, 5, 'f', 1) : QString(6, u' ');
    std::printf("  %7.2f %7.2f %7.2f  %s  %s\n", s.median, s.min, s.max, qPrintable(share), qPrintable(name));
}

} // namespace carrybench
