// The help component opens a topic in a window of its own, titled by the topic in the
// interface's language, and shows the next topic in the same window.
#include "suite/ChmHelp.h"

#include "support/SuiteLanguage.h"

#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testing_support::UseSuiteLanguage;

// MIROVANE_GRAB_DIR names a folder for PNGs of the window as the user sees it.
void Grab(QWidget& window, const QString& language)
{
    if (!qEnvironmentVariableIsEmpty("MIROVANE_GRAB_DIR"))
        window.grab().save(qEnvironmentVariable("MIROVANE_GRAB_DIR") + u"/ChmHelp_"_s + language + u".png"_s);
}

} // namespace

TEST(ChmHelp, ShowsTheTopicInOneNonModalWindow)
{
    UseSuiteLanguage(u"chs"_s);
    suite::ChmHelp help;
    help.ShowHELP(380126, 0, QString(), 0, QString(), 2);
    QTextBrowser* window = help.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), u"帮助主题380126"_s);
    EXPECT_EQ(window->toPlainText(), u"帮助主题380126"_s);

    help.ShowHELP(42, 0, u"结转"_s, 7, u"向导"_s, 2);
    EXPECT_EQ(help.window(), window);
    EXPECT_EQ(window->windowTitle(), u"帮助主题42"_s);
    EXPECT_EQ(window->toPlainText(), u"帮助主题42\n结转\n7\n向导"_s);
    Grab(*window, u"chs"_s);
}

TEST(ChmHelp, TitlesTheTopicInTheInterfacesLanguage)
{
    const std::pair<QString, QString> languages[] = {{u"cht"_s, u"幫助主題42"_s}, {u"en"_s, u"Help topic 42"_s}};
    for (const auto& [language, title] : languages) {
        UseSuiteLanguage(language);
        suite::ChmHelp help;
        help.ShowHELP(42, 0, QString(), 0, QString(), 2);
        EXPECT_EQ(help.window()->windowTitle(), title);
        EXPECT_EQ(help.window()->toPlainText(), title);
        Grab(*help.window(), language);
    }
}
