// The log server lists the installed subsystems from the registry store: a full
// installation by default (so the carry-forward finds fixed assets and cash management), and
// exactly what the set-up listed otherwise, filterable by FSubSysID as the carry-forward
// filters it.
#include "suite/LogServer.h"

#include "com/Com.h"
#include "registry/Registry.h"
#include "suite/SuiteComponents.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LogServer : public ::testing::Test
{
protected:
    // Each test starts with the subsystem key deleted, so a test that writes nothing sees a full
    // installation.
    void SetUp() override { registry::DeleteKey(QString::fromUtf16(suite::LogServer::SubSysKey)); }

    static ado::RecordsetPtr List()
    {
        suite::RegisterComponents();
        QString props = u"ConnectString={Provider=SQLOLEDB.1;Server=.;database=X};LANGUAGE=chs"_s;
        return com::CreateObjectAs<suite::ILogServer>(QString::fromUtf16(suite::LogServer::ProgId))->GetObjectList(props);
    }

    static QList<qint32> Ids(const ado::RecordsetPtr& rs)
    {
        QList<qint32> ids;
        // Only FSubSysID is read, as an integer, in record order from the first row.
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            ids.append(rs->Fields().Item(u"FSubSysID"_s).Value().toInt());
        return ids;
    }
};

TEST_F(LogServer, AFullInstallationListsEverySubsystemAndWritesTheList)
{
    const ado::RecordsetPtr rs = List();
    // With the key absent, subsystems 1 through 7 are listed. The listing also writes them back
    // under the key, one subkey per ID, as the check on subkey 3 shows.
    EXPECT_EQ(Ids(rs), (QList<qint32>{1, 2, 3, 4, 5, 6, 7}));
    rs->setFilter(u"FSubSysID=3"_s);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields().Item(u"FNumber"_s).Value().toString(), u"FA"_s);
    rs->setFilter(u"FSubSysID=4"_s);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields().Item(u"FName"_s).Value().toString(), u"现金管理"_s);
    EXPECT_TRUE(registry::KeyExists(QString::fromUtf16(suite::LogServer::SubSysKey) + u"\\3"_s));
}

TEST_F(LogServer, ListsWhatTheSetUpListedAndSkipsKeysWithoutAnId)
{
    const QString key = QString::fromUtf16(suite::LogServer::SubSysKey);
    registry::Write(key + u"\\GL"_s, u"FSubSysID"_s, 1);
    registry::Write(key + u"\\Cash"_s, u"FSubSysID"_s, 4);
    registry::Write(key + u"\\Cash"_s, u"FNumber"_s, u"CN"_s);
    // Broken's FSubSysID is not a number, so that subkey is skipped. The ID value, not the
    // subkey's name, decides each entry.
    registry::Write(key + u"\\Broken"_s, u"FSubSysID"_s, u"x"_s);
    const ado::RecordsetPtr rs = List();
    EXPECT_EQ(Ids(rs), (QList<qint32>{1, 4}));
    // Filtering on an ID the set-up did not list leaves the recordset at Eof. The filter is
    // cleared with adFilterNone before the next one, and then subsystem 4 is found.
    rs->setFilter(u"FSubSysID=3"_s);
    EXPECT_TRUE(rs->Eof());
    rs->setFilter(ado::adFilterNone);
    rs->setFilter(u"FSubSysID=4"_s);
    EXPECT_FALSE(rs->Eof());
}

} // namespace
