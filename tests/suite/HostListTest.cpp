// The server enumeration and ReadTcp over the product home's servers and the registry.
#include "registry/Registry.h"
#include "sqlsrv/Server.h"
#include "suite/HostList.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(HostList, ListsEmbeddedServersThenRecordedOnesOnce)
{
    // beta is created in lower case and is also recorded in the registry as BETA with no address.
    // It still appears once, spelled BETA, so the two sources are merged without regard to case.
    sqlsrv::Server::Create(u"beta"_s, u"sa"_s, u"pw"_s);
    sqlsrv::Server::Create(u"ALPHA\\SQL2000"_s, u"sa"_s, u"pw"_s);
    registry::Write(QString::fromUtf16(suite::HostsKey), u"Gamma"_s, u"10.0.0.7"_s);
    registry::Write(QString::fromUtf16(suite::HostsKey), u"BETA"_s, QString());
    suite::HostList hosts;
    QStringList names;
    for (const suite::HostItem& item : hosts.Items())
        names.append(item.Name);
    EXPECT_EQ(names, (QStringList{u"ALPHA\\SQL2000"_s, u"BETA"_s, u"Gamma"_s}));
    EXPECT_EQ(hosts.count(), 3);

    QString address = u"untouched"_s;
    // ReadTcp matches gamma without regard to case, fills address with the registry value and
    // returns 1. An embedded server gets this host's address.
    EXPECT_EQ(suite::ReadTcp(u"gamma"_s, address), 1);
    EXPECT_EQ(address, u"10.0.0.7");
    EXPECT_EQ(suite::ReadTcp(u"ALPHA\\SQL2000"_s, address), 1);
    EXPECT_EQ(address, win32::HostAddress());
    EXPECT_EQ(suite::ReadTcp(u"localhost"_s, address), 1);
    // An unknown name and a dotted address with an octet above 255 both return 0.
    EXPECT_EQ(suite::ReadTcp(u"NOWHERE"_s, address), 0);
    EXPECT_EQ(suite::ReadTcp(u"300.1.1.1"_s, address), 0);
}
