// Publishing the session: the property string gains the current language's clause unless it
// names one, both stores receive the latest values, the "Info" group is reused, and a missing
// shared-properties component is passed over while a missing manager is raised. F1 opens help
// through one help component; any other key creates nothing.
#include "shared/MMTS.h"

#include "support/ErrorNumber.h"
#include "suite/ChmHelp.h"
#include "suite/LangInfo.h"
#include "suite/ShareProps.h"
#include "suite/SharedPropertyManager.h"
#include "suite/SuiteComponents.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::ErrorNumberOf;

namespace {

// The property string every case starts from; it holds no LANGUAGE clause, so SetSharedProps has
// to add one.
const QString Props = u"ConnectString={Provider=SQLOLEDB.1;Server=ACC01;database=AIS2026};"
                      "UserName=Administrator;UserID=16394"_s;

// Stands in for the language component, so each case chooses the code that CurrentLanguage
// returns.
class FixedLanguage : public suite::ILangInfo
{
public:
    explicit FixedLanguage(QString code) : m_code(std::move(code)) {}
    QString CurrentLanguage() override { return m_code; }

private:
    QString m_code;
};

// The real manager, noting what each CreatePropertyGroup answered.
class RecordingManager : public suite::ISharedPropertyGroupManager
{
public:
    struct Answer
    {
        bool exists;
        qint32 isolation;
        qint32 release;
    };

    // Forwards to a fresh real manager, so the group is the real shared one, then records the out
    // values the call left; a later call that finds the group again shows exists as true.
    std::shared_ptr<suite::ISharedPropertyGroup> CreatePropertyGroup(const QString& name, qint32& isolation, qint32& release,
                                                                     bool& exists) override
    {
        auto group = suite::SharedPropertyGroupManager().CreatePropertyGroup(name, isolation, release, exists);
        answers.push_back({exists, isolation, release});
        return group;
    }

    std::vector<Answer> answers;
};

class CountingHelp : public suite::IChmHelp
{
public:
    // Records each call as one line of its six arguments in order, so the test can check both the
    // values passed on and how many calls reached the component.
    void ShowHELP(qint32 helpNumber, qint16 reserved, const QString& text1, qint32 number2, const QString& text2,
                  qint32 kind) override
    {
        calls << u"%1 %2 [%3] %4 [%5] %6"_s.arg(helpNumber).arg(reserved).arg(text1).arg(number2).arg(text2).arg(kind);
    }

    QStringList calls;
};

// Reads a value from the first store, keyed by this process's ID, as SetSharedProps left it.
QString Published(const QString& name)
{
    return suite::ShareProps().getproperty(win32::GetCurrentProcessId(), name).toString();
}

// Reads a value from the second store by opening the "Info" group with the isolation and release
// modes the tests expect SetSharedProps to use; CreateProperty on a name already there gives its
// stored value.
QString InInfoGroup(const QString& name)
{
    qint32 isolation = suite::spm::LockSetGet;
    qint32 release = suite::spm::Process;
    bool exists = false;
    auto group = suite::SharedPropertyGroupManager().CreatePropertyGroup(u"Info"_s, isolation, release, exists);
    return group->CreateProperty(name, exists)->Value().toString();
}

class SharedProps : public ::testing::Test
{
protected:
    // Registers the suite components before each test, so every store and the manager are found
    // unless a test replaces one with a ScopedRegistration.
    void SetUp() override { suite::RegisterComponents(); }
};

} // namespace

TEST_F(SharedProps, PublishesTheUserAndThePropertyStringWithItsLanguage)
{
    struct Case
    {
        QString props;
        QString language;
        QString published;
    };
    // A clause is appended after a semicolon with the code the language component returns; the
    // code is matched case-sensitively, so "CHT" is not taken as cht and the clause falls back to
    // chs.
    const Case cases[] = {
        {Props, u"chs"_s, Props + u";LANGUAGE=chs"_s},
        {Props, u"en"_s, Props + u";LANGUAGE=en"_s},
        {Props, u"cht"_s, Props + u";LANGUAGE=cht"_s},
        {Props, u"CHT"_s, Props + u";LANGUAGE=chs"_s},
        // A language already named, in any case, stays as it is.
        {Props + u";language=cht"_s, u"en"_s, Props + u";language=cht"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.toStdString() + " " + c.props.toStdString());
        // The registration lasts one pass of the loop, so each case's SetSharedProps reads its own
        // language.
        const com::ScopedRegistration language(u"Q9LangInfo.LangInfo"_s,
                                               [&] { return std::make_shared<FixedLanguage>(c.language); });
        MMTS::SetSharedProps(c.props, u"Administrator"_s);
        EXPECT_EQ(Published(u"UserName"_s), u"Administrator"_s);
        EXPECT_EQ(Published(u"PropsString"_s), c.published);
        EXPECT_EQ(InInfoGroup(u"UserName"_s), u"Administrator"_s);
        EXPECT_EQ(InInfoGroup(u"PropsString"_s), c.published);
    }
}

TEST_F(SharedProps, ASecondCallPublishesTheLatestValuesInTheSameGroup)
{
    auto manager = std::make_shared<RecordingManager>();
    const com::ScopedRegistration spm(u"MTxSpm.SharedPropertyGroupManager.1"_s, [&] { return manager; });
    const com::ScopedRegistration language(u"Q9LangInfo.LangInfo"_s, [] { return std::make_shared<FixedLanguage>(u"en"_s); });
    MMTS::SetSharedProps(Props, u"Administrator"_s);
    MMTS::SetSharedProps(Props + u";LANGUAGE=chs"_s, u"张三"_s);

    // Both calls reach the recording manager, so the second answer shows whether the group made by
    // the first call was found again.
    ASSERT_EQ(manager->answers.size(), 2u);
    EXPECT_TRUE(manager->answers[1].exists);
    EXPECT_EQ(manager->answers[1].isolation, suite::spm::LockSetGet);
    EXPECT_EQ(manager->answers[1].release, suite::spm::Process);
    // The second call's values replace the first's in both stores.
    EXPECT_EQ(InInfoGroup(u"UserName"_s), u"张三"_s);
    EXPECT_EQ(InInfoGroup(u"PropsString"_s), Props + u";LANGUAGE=chs"_s);
    EXPECT_EQ(Published(u"UserName"_s), u"张三"_s);
}

TEST_F(SharedProps, OnlyAMissingPropertyManagerReachesTheCaller)
{
    {
        const com::ScopedRegistration missing(u"PropHub.ShareProps"_s, [] { return nullptr; });
        // Without the shared-properties component the call raises nothing and still writes the
        // Info group.
        EXPECT_EQ(ErrorNumberOf([] { MMTS::SetSharedProps(Props, u"李四"_s); }), 0);
        EXPECT_EQ(InInfoGroup(u"UserName"_s), u"李四"_s);
    }
    const com::ScopedRegistration missing(u"MTxSpm.SharedPropertyGroupManager.1"_s, [] { return nullptr; });
    // A missing manager raises CantCreateObject, yet the first store already holds the new user,
    // so that store is written before the manager is created.
    EXPECT_EQ(ErrorNumberOf([] { MMTS::SetSharedProps(Props, u"王五"_s); }), vb::err::CantCreateObject);
    EXPECT_EQ(Published(u"UserName"_s), u"王五"_s);
}

TEST(ShowHelpKey, OpensHelpOnF1OnlyThroughOneHelpComponent)
{
    int created = 0;
    auto help = std::make_shared<CountingHelp>();
    const com::ScopedRegistration registration(u"Q9CHMResTool.ClsCHMHelp"_s, [&] {
        ++created;
        return help;
    });

    // 112 and 113 are the Windows key codes of F1 and F2; any key but F1 returns false without
    // creating the help component.
    EXPECT_FALSE(MMTS::ShowHelpKey(113, 380126, QString(), 0, QString(), 2));
    EXPECT_EQ(created, 0);

    EXPECT_TRUE(MMTS::ShowHelpKey(112, 380126, QString(), 0, QString(), 0));
    EXPECT_TRUE(MMTS::ShowHelpKey(112, 42, u"结转"_s, 7, u"向导"_s, 5));
    // Two F1 calls create the component once, so it is kept from one call to the next.
    EXPECT_EQ(created, 1);
    // The second argument becomes the help number, the reserved value passed on is 0, and a kind
    // of 0 arrives as 2 while 5 passes unchanged.
    EXPECT_EQ(help->calls, (QStringList{u"380126 0 [] 0 [] 2"_s, u"42 0 [结转] 7 [向导] 5"_s}));
}
