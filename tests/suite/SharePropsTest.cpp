// The shared-properties store is one per process: what one instance publishes under a
// process id, a new instance reads back; other ids and unknown names stay apart.
#include "suite/ShareProps.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ShareProps, InstancesShareOneStoreKeyedByProcessAndName)
{
    suite::ShareProps writer;
    writer.addproperty(100, u"UserName"_s, u"Administrator"_s);
    writer.addproperty(200, u"UserName"_s, u"Other"_s);
    writer.addproperty(100, u"UserName"_s, u"Latest"_s);

    suite::ShareProps reader;
    EXPECT_EQ(reader.getproperty(100, u"USERNAME"_s).toString(), u"Latest"_s);
    EXPECT_EQ(reader.getproperty(200, u"username"_s).toString(), u"Other"_s);
    EXPECT_FALSE(reader.getproperty(100, u"PropsString"_s).isValid());
    EXPECT_FALSE(reader.getproperty(300, u"UserName"_s).isValid());
}
