// getConnection's settings and its one error, and the login part of CRZAc's strings.
#include "ado/Connection.h"
#include "shared/GlobalState.h"
#include "shared/Publics.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/SqlOleDb.h"
#include "vb/Error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Integrated security ignores user and password; otherwise both are trimmed and a password holding
// a semicolon is quoted, so a;b becomes "a;b".
TEST(PublicsLoginString, IsIntegratedOrTheTrimmedUserAndPassword)
{
    struct Case
    {
        bool integrated;
        QString user, password, loginPart;
    };
    const Case cases[] = {
        {true, u"sa"_s, u"pw"_s, u";Integrated Security=SSPI;Persist Security Info=False"_s},
        {false, u"  sa "_s, u" pw "_s, u";User ID=sa;Password=pw"_s},
        {false, u"sa"_s, u""_s, u";User ID=sa;Password="_s},
        {false, u"sa"_s, u"a;b"_s, u";User ID=sa;Password=\"a;b\""_s},
    };
    for (const Case& c : cases) {
        // SetLoginString leaves its result in the global login part, which is read after each
        // call.
        Publics::SetLoginString(c.integrated, c.user, c.password);
        EXPECT_EQ(Publics::g_strLoginPart, c.loginPart) << c.user.toStdString();
    }
}

TEST(PublicsConnection, OpensWithTheFixedSettingsOrRaisesOneError)
{
    // Registers the provider and creates a (local) server with this sa password, so the first
    // connection string can open.
    sqlsrv::RegisterProvider();
    sqlsrv::Server::Create(u"(local)"_s, u"sa"_s, u"Secret-1"_s);
    const auto connection =
        Publics::getConnection(u"Provider=SQLOLEDB.1;User ID=sa;Password=Secret-1;Server=(local);database=master"_s);
    EXPECT_EQ(connection->State(), ado::adStateOpen);
    EXPECT_EQ(connection->Mode(), ado::adModeReadWrite);
    EXPECT_EQ(connection->CursorLocation(), ado::adUseClient);
    // A connection timeout of 0 waits without limit, while each command gets 3600 seconds.
    EXPECT_EQ(connection->ConnectionTimeout(), 0);
    EXPECT_EQ(connection->CommandTimeout(), 3600);

    const QString refused[] = {
        u"Provider=SQLOLEDB.1;User ID=sa;Password=wrong;Server=(local);database=master"_s,
        u"Provider=SQLOLEDB.1;User ID=sa;Password=Secret-1;Server=NOSUCHBOX;database=master"_s,
        u"Provider=SQLOLEDB.1;User ID=sa;Password=\"unclosed"_s,
    };
    // A wrong password, an unknown server and an unclosed quote all end in the same error number,
    // source and message.
    for (const QString& connectString : refused) {
        try {
            Publics::getConnection(connectString);
            ADD_FAILURE() << connectString.toStdString();
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 1001);
            EXPECT_EQ(e.source(), u"getConnection");
            EXPECT_EQ(e.description(), u"数据库连接不成功，请确认数据库服务是否存在，并输入正确的用户名及密码。");
        }
    }
}
