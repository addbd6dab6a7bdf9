// The ground of the carry-forward procedure's tests: this computer's embedded server with a
// sample source set, the shared account-set class logged in to it (it drops a half-made
// database), the product's folders from the build's install tree, the process in Simplified
// Chinese, a recorder in place of the wizard's result page and one for the warning boxes,
// and the record Finish hands over for a carry into 2027/1.
#pragma once

#include "BaseTransactCarryTest.h"
#include "BaseTransactSampleServer.h"
#include "support/LanguageFixture.h"
#include "support/MsgBoxRecorder.h"

using namespace Qt::StringLiterals;

namespace carry_test {

inline const QString SourceDB = u"LEDGER2026"_s;

class TransactAccountRun : public BaseTransactServer
{
protected:
    void SetUp() override
    {
        BaseTransactServer::SetUp();
        testing_support::UseLanguage(u"chs"_s);
        mdSysPath::ResetForTest(winfs::ToWindowsPath(qEnvironmentVariable("MIROVANE_APP_PATH") + u"/carryforward.exe"_s));
        g_objRZAc.reset();
        ASSERT_TRUE(GetRZAc()->CheckRight(Login, Password, LocalServer));
    }

    void TearDown() override
    {
        mdSysPath::ResetForTest();
        g_objRZAc.reset();
        BaseTransactServer::TearDown();
    }

    // The source set, standing at 2026/12.
    static void MakeSource(const fixtures::SampleOptions& options = {}) { MakeSample(SourceDB, 2026, 12, options); }

    KeyDict Finish() const
    {
        KeyDict record = Transact(SourceDB, u"Ledger2027"_s);
        record.SetItem(u"NewYear"_s, 2027);
        record.SetItem(u"NewPeriod"_s, 1);
        record.SetItem(u"ObjNumber"_s, u"2027.01"_s);
        record.SetItem(u"objDBType"_s, 1);
        record.SetItem(u"TranLog"_s, true);
        return record;
    }

    // The databases the restore made ("REZ" names) that the server lists.
    static QStringList NewDatabases()
    {
        QStringList names;
        for (auto rows = Connect(u"master"_s)->Execute(u"select name from sysdatabases where name like 'REZ%'"_s); !rows->Eof();
             rows->MoveNext())
            names.append(rows->Fields().Item(0).Value().toString());
        return names;
    }

    // The texts of the boxes shown so far.
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const testing_support::ShownBox& box : boxes.boxes())
            texts.append(box.text);
        return texts;
    }

    ResultPageRecorder page;
    testing_support::MsgBoxRecorder boxes;
};

} // namespace carry_test
