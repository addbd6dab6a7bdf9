// The ground of the tests of the carry-forward's last steps: the embedded server of this
// computer that the account-set class's tests use, the engine's login set to it as the target check leaves it, the product's
// folders found from the build's install tree, and a recorder in place of the wizard's
// result page. The "new" account set is made directly under a restored set's name.
#pragma once

#include "carry/BaseTransact.h"
#include "dbadmin/CRZAc.h"
#include "support/EmbeddedServer.h"
#include "fixtures/SampleSet.h"
#include "shared/mdSysPath.h"
#include "winfs/Paths.h"

using namespace Qt::StringLiterals;

namespace carry_test {

inline const QString Server = u"(local)"_s;
using testing_support::Login;
using testing_support::Password;
// A name as the restore gives it.
inline const QString NewDB = u"REZ20100105093000"_s;

// Stands in for the wizard's result page: what the steps showed, in order, while it lives.
class ResultPageRecorder
{
public:
    ResultPageRecorder()
    {
        BaseTransact::ResultReporter& reporter = BaseTransact::Reporter();
        m_connections = {
            QObject::connect(&reporter, &BaseTransact::ResultReporter::RefreshpbarTag,
                             [this](const QString& text, int value) {
                                 progress.append({text, value});
                             }),
            QObject::connect(&reporter, &BaseTransact::ResultReporter::AppendResultInfoMation,
                             [this](const QString& text) { lines.append(text); }),
        };
    }
    ~ResultPageRecorder()
    {
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
    }
    ResultPageRecorder(const ResultPageRecorder&) = delete;
    ResultPageRecorder& operator=(const ResultPageRecorder&) = delete;

    void Clear()
    {
        progress.clear();
        lines.clear();
    }

    QList<std::pair<QString, int>> progress;
    QStringList lines;

private:
    QList<QMetaObject::Connection> m_connections;
};

// A connection of the test's own to a database of the server, the new set unless named.
inline ado::ConnectionPtr ConnectNew(const QString& database = NewDB)
{
    return fixtures::SampleSet::Connect(fixtures::SampleSet::ConnectString(Server, Login, Password, database));
}

// The single value a query on the new set gives; invalid when it gives no row.
inline QVariant ValueOf(const QString& query)
{
    const ado::RecordsetPtr rows = ConnectNew()->Execute(query);
    return rows->Eof() ? QVariant() : rows->Fields().Item(0).Value();
}

inline QStringList Column(const QString& query)
{
    QStringList values;
    for (ado::RecordsetPtr rows = ConnectNew()->Execute(query); !rows->Eof(); rows->MoveNext())
        values.append(rows->Fields().Item(0).Value().toString());
    return values;
}

class NewAccountSet : public testing_support::EmbeddedServer
{
protected:
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        BaseTransact::g_strServer = Server;
        BaseTransact::g_strUser = Login;
        BaseTransact::g_strPassword = Password;
        BaseTransact::g_strNewDBName = NewDB;
        UseProductFolder(qEnvironmentVariable("MIROVANE_APP_PATH"));
        g_objRZAc.reset();
    }

    void TearDown() override
    {
        mdSysPath::ResetForTest();
        g_objRZAc.reset();
        EmbeddedServer::TearDown();
    }

    // The product's working folder (RZSYSTEM\RZCOM) becomes the host folder given.
    static void UseProductFolder(const QString& rzComFolder)
    {
        mdSysPath::ResetForTest(winfs::ToWindowsPath(rzComFolder + u"/carryforward.exe"_s));
    }

    static fixtures::SampleSetInfo MakeSet(int year, int period, const fixtures::SampleOptions& options = {})
    {
        return fixtures::SampleSet::Create(Server, Login, Password, NewDB, year, period, options);
    }

    static void SetNewPeriod(qint32 year, qint32 period)
    {
        BaseTransact::g_lngNewYear = year;
        BaseTransact::g_lngNewPeriod = period;
    }

    ResultPageRecorder page;
};

} // namespace carry_test
