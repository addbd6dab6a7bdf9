// The ground of the check engine's tests: this computer's embedded server with a sample
// account set that holds the planted problems, the parameters the wizard hands the engine,
// and a recorder of the engine's signals in the order they came.
#pragma once

#include "check/clsUpgradeCheck.h"
#include "support/EmbeddedServer.h"
#include "fixtures/SampleSet.h"
#include "shared/mdSysPath.h"
#include "winfs/Paths.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace check_test {

// Every signal as one line: "msg:<text>", "bar:<value>", "result:<pass>,<warning>".
class SignalLog
{
public:
    explicit SignalLog(clsUpgradeCheck& engine)
    {
        QObject::connect(&engine, &clsUpgradeCheck::SetCheckMsg, [this](const QString& text) { lines << u"msg:" + text; });
        QObject::connect(&engine, &clsUpgradeCheck::SetProcBar, [this](int value) { lines << u"bar:" + QString::number(value); });
        QObject::connect(&engine, &clsUpgradeCheck::SetCheckResult, [this](bool pass, bool warning) {
            lines << u"result:" + QString::number(pass) + u',' + QString::number(warning);
        });
    }
    QStringList lines;
};

class CheckSampleSet : public testing_support::EmbeddedServer
{
protected:
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        UseProductFolder(qEnvironmentVariable("MIROVANE_APP_PATH"));
    }

    void TearDown() override
    {
        mdSysPath::ResetForTest();
        EmbeddedServer::TearDown();
    }

    // The product's working folder (RZSYSTEM\RZCOM), where the check-data scripts are found.
    static void UseProductFolder(const QString& rzComFolder)
    {
        mdSysPath::ResetForTest(winfs::ToWindowsPath(rzComFolder + u"/carryforward.exe"_s));
    }

    // A set with the planted problems, its check data prepared and its report rows made.
    void MakePlanted(const QString& name = u"PLANTED"_s)
    {
        fixtures::SampleOptions options;
        options.plantProblems = options.unbalancedVoucher = true;
        info =
            fixtures::SampleSet::Create(u"(local)"_s, testing_support::Login, testing_support::Password, name, 2026, 6, options);
        Dctpara.SetItem(u"sCnn"_s, info.connectString);
        db = Connect(info.database);
    }

    void Prepare(clsUpgradeCheck& engine)
    {
        QString sMsg;
        ASSERT_TRUE(engine.InitDB(Dctpara, sMsg));
        ASSERT_TRUE(engine.InitTemplate(Dctpara, sMsg));
        ASSERT_EQ(sMsg, QString());
    }

    // The report item of a catalogue item.
    std::shared_ptr<KeyDict> ItemOf(const ItemList& report, int chkId) const
    {
        for (const auto& value : report) {
            auto item = ObjectAs<KeyDict>(value);
            if (vb::CLng(item->Item(u"FChkID"_s)) == chkId)
                return item;
        }
        return nullptr;
    }

    fixtures::SampleSetInfo info;
    KeyDict Dctpara;
    ado::ConnectionPtr db;
};

} // namespace check_test
