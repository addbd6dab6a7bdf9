// A server of this computer on the embedded SQL Server, reached through "SQLOLEDB.1" as
// CRZAc reaches every server: the tests see the effect of CRZAc's statements.
#pragma once

#include "ado/Connection.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/SqlOleDb.h"
#include "suite/SuiteComponents.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace testing_support {

inline const QString Login = u"sa"_s;
inline const QString Password = u"Secret-1"_s;

class EmbeddedServer : public ::testing::Test
{
protected:
    // Each test has a product home of its own, so that the binary can also run all its
    // tests in one process.
    void SetUp() override
    {
        m_previousHome = qgetenv("MIROVANE_HOME");
        qputenv("MIROVANE_HOME", m_home.path().toUtf8());
        suite::RegisterComponents();
        sqlsrv::RegisterProvider();
        sqlsrv::Server::Create(u"(local)"_s, Login, Password);
    }

    void TearDown() override { qputenv("MIROVANE_HOME", m_previousHome); }

    // A connection of the test's own to a database of the server.
    static ado::ConnectionPtr Connect(const QString& database, const QString& server = u"(local)"_s)
    {
        auto connection = std::make_shared<ado::Connection>();
        connection->Open(u"Provider=SQLOLEDB.1;User ID=" + Login + u";Password=" + Password + u";Server=" + server + u";database="
                         + database);
        return connection;
    }

    // The single value a query gives.
    static QVariant Scalar(const ado::ConnectionPtr& connection, const QString& query)
    {
        const ado::RecordsetPtr rows = connection->Execute(query);
        return rows->Eof() ? QVariant() : rows->Fields().Item(0).Value();
    }

private:
    QTemporaryDir m_home;
    QByteArray m_previousHome;
};

} // namespace testing_support
