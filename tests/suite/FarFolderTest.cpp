// The remote twin of CRZAc: its sign-in on a server.
#include "sqlsrv/Server.h"
#include "sqlsrv/SqlOleDb.h"
#include "suite/FarFolder.h"
#include "vb/Error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FarFolder, SignsInOnlyWithTheServersLogin)
{
    // The provider and the server with its login must exist before InitPRZAc. A wrong password or
    // an unknown server name raises vb::Error.
    sqlsrv::RegisterProvider();
    sqlsrv::Server::Create(u"FARBOX"_s, u"sa"_s, u"Far-1"_s);
    suite::FarFolder twin;
    EXPECT_NO_THROW(twin.InitPRZAc(u"FARBOX"_s, u"sa"_s, u"Far-1"_s));
    EXPECT_THROW(twin.InitPRZAc(u"FARBOX"_s, u"sa"_s, u"wrong"_s), vb::Error);
    EXPECT_THROW(twin.InitPRZAc(u"NOBOX"_s, u"sa"_s, u"Far-1"_s), vb::Error);
}

} // namespace
