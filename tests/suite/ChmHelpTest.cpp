// The help component opens a topic in a window of its own, titled by the topic, and shows
// the next topic in the same window.
#include "suite/ChmHelp.h"

#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ChmHelp, ShowsTheTopicInOneNonModalWindow)
{
    suite::ChmHelp help;
    help.ShowHELP(380126, 0, QString(), 0, QString(), 2);
    QTextBrowser* window = help.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), u"Help topic 380126"_s);
    EXPECT_EQ(window->toPlainText(), u"Help topic 380126"_s);

    help.ShowHELP(42, 0, u"结转"_s, 7, u"向导"_s, 2);
    EXPECT_EQ(help.window(), window);
    EXPECT_EQ(window->windowTitle(), u"Help topic 42"_s);
    EXPECT_EQ(window->toPlainText(), u"Help topic 42\n结转\n7\n向导"_s);
    if (!qEnvironmentVariableIsEmpty("MIROVANE_GRAB_DIR"))
        window->grab().save(qEnvironmentVariable("MIROVANE_GRAB_DIR") + u"/ChmHelp.png"_s);
}
