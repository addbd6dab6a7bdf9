// The ground of BaseTransact's tests: this computer's embedded server with a login, the
// engine's module state as a new process has it, sample account sets made on demand, a
// folder for backups and new data files, and the DctTransact record that carries the
// source and target login between them.
#pragma once

#include "carry/BaseTransact.h"
#include "support/EmbeddedServer.h"
#include "fixtures/SampleSet.h"
#include "runtime/KeyDict.h"
#include "winfs/Paths.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace carry_test {

using testing_support::Login;
using testing_support::Password;
inline const QString LocalServer = u"(local)"_s;

class BaseTransactServer : public testing_support::EmbeddedServer
{
protected:
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        ResetModuleState();
    }

    void TearDown() override
    {
        ResetModuleState();
        EmbeddedServer::TearDown();
    }

    static void ResetModuleState()
    {
        using namespace BaseTransact;
        g_strServer.clear();
        g_strUser.clear();
        g_strPassword.clear();
        g_strMsg.clear();
        g_strMasterConnectString.clear();
        g_cnnMaster.reset();
        g_rsMaster.reset();
        g_strBackupDir.clear();
        g_strBackupFile.clear();
        g_strSourceDB.clear();
        g_strNewDBName.clear();
        g_strSourceConnectString.clear();
    }

    static fixtures::SampleSetInfo MakeSample(const QString& dbName, int year, int period,
                                              const fixtures::SampleOptions& options = {})
    {
        return fixtures::SampleSet::Create(LocalServer, Login, Password, dbName, year, period, options);
    }

    // The backup folder as the server names it, without the closing backslash.
    QString folder() const { return winfs::ToWindowsPath(m_folder.path()); }
    QString hostFile(const QString& name) const { return m_folder.filePath(name); }

    // The record Finish hands over: the source set on this server, and the same server and
    // login as the target.
    KeyDict Transact(const QString& sourceDB, const QString& objDbName = u"Ledger2011"_s) const
    {
        KeyDict record;
        record.SetItem(u"User"_s, Login);
        record.SetItem(u"SourcePassword"_s, Password);
        record.SetItem(u"Sourcedbserver"_s, LocalServer);
        record.SetItem(u"SourceDB"_s, sourceDB);
        record.SetItem(u"ObjUid"_s, Login);
        record.SetItem(u"ObjPassword"_s, Password);
        record.SetItem(u"Objdbserver"_s, LocalServer);
        record.SetItem(u"ObjDbName"_s, objDbName);
        record.SetItem(u"ObjDbDir"_s, folder());
        return record;
    }

    // The registry table's column names as master lists them, in order.
    static QStringList RegistryColumns()
    {
        const auto rows = Connect(u"master"_s)->Execute(u"select * from t_RZAccount_gl"_s);
        QStringList names;
        for (int i = 0; i < rows->Fields().Count(); ++i)
            names.append(rows->Fields().Item(i).Name());
        return names;
    }

private:
    QTemporaryDir m_folder;
};

} // namespace carry_test
