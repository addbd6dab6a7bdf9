// The wizard's check before a carry-forward, with the suite's database check standing in by
// a fake that answers as told: the hour-glass while the check runs, the question (with the
// default pointer) whenever the answer is not True, and the result the answer decides.
#include "wizard/frmTransactWizard.h"

#include "com/Com.h"
#include "suite/DBCheck.h"
#include "support/LanguageFixture.h"
#include "ui/MsgBox.h"
#include "vb/vb.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the suite's database check under its ProgId. Each Check records the connection
// string it was given and the mouse pointer at that moment, then returns what the test's answer
// function gives, or lets its exception pass through to the wizard.
class FakeDBCheck : public suite::IDBCheck
{
public:
    std::function<vb::Variant()> answer;
    QStringList asked;
    // Stays -1 until Check runs, so a call that never happened cannot pass as the hour-glass.
    int pointerSeen = -1;

    vb::Variant Check(const QString& connectString) override
    {
        asked << connectString;
        pointerSeen = vb::MousePointer();
        return answer();
    }
};

// What each shown box held, with the pointer read while the box was up, so the test can see the
// pointer was put back before the question was asked.
struct Box
{
    QString title, text;
    int buttons = 0;
    int pointer = -1;
};

TEST(CheckDBBeforeCarry, AsksUnlessTheCheckAnswersTrueAndGoesOnUnlessTheAnswerIsNo)
{
    testing_support::UseLanguage(u"chs"_s);
    const QString question = u"账套检查中发现问题，\r\n建议您按照提示操作后再结转该账套，您是否继续?"_s;
    struct Case
    {
        const char* what;
        std::function<vb::Variant()> answer;
        // Also the VB result the responder hands back. With 0 the responder is never expected to
        // run.
        int reply; // 0: no box expected
        bool result;
    };
    // True is the only answer that asks nothing. False and Null both ask, and the reply alone
    // decides. A thrown error asks too, and No then refuses the carry.
    const Case cases[] = {
        {"True", [] { return vb::Variant(true); }, 0, true},
        {"False, Yes", [] { return vb::Variant(false); }, vb::result::Yes, true},
        {"False, No", [] { return vb::Variant(false); }, vb::result::No, false},
        {"Null, No", [] { return vb::Null(); }, vb::result::No, false},
        {"Null, Yes", [] { return vb::Null(); }, vb::result::Yes, true},
        {"an error, No", []() -> vb::Variant { throw vb::Error(5, u"DBCheck"_s, u"broken"_s); }, vb::result::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fake and registration for each case, so asked and pointerSeen start empty every
        // time.
        auto fake = std::make_shared<FakeDBCheck>();
        fake->answer = c.answer;
        com::ScopedRegistration binding(QString::fromUtf16(suite::DBCheck::ProgId), [fake] { return fake; });
        std::vector<Box> boxes;
        // The responder captures c and boxes by reference. It is put back before any assertion, so
        // an ASSERT that leaves the loop early never leaves a responder that points at dead
        // locals.
        const auto previous = vb::SetMsgBoxResponder([&](QMessageBox& box, const vb::MsgBoxCall& call) {
            boxes.push_back({box.windowTitle(), box.text(), call.buttons, vb::MousePointer()});
            return c.reply;
        });
        frmTransactWizard wizard;

        EXPECT_EQ(wizard.CheckDBBeforeCarry(u"Provider=SQLOLEDB.1;Server=(local);database=Acc2026"_s), c.result);
        vb::SetMsgBoxResponder(previous);

        EXPECT_EQ(fake->asked, QStringList{u"Provider=SQLOLEDB.1;Server=(local);database=Acc2026"_s});
        EXPECT_EQ(fake->pointerSeen, vb::pointer::Hourglass);
        ASSERT_EQ(boxes.size(), c.reply ? 1u : 0u);
        if (c.reply) {
            EXPECT_EQ(boxes[0].title, u"青岚提示"_s);
            EXPECT_EQ(boxes[0].text, question);
            EXPECT_EQ(boxes[0].buttons, 36);
            EXPECT_EQ(boxes[0].pointer, vb::pointer::Default);
        }
        // Whatever the answer, the pointer is back at the default once the check returns.
        EXPECT_EQ(vb::MousePointer(), vb::pointer::Default);
    }
}

TEST(CheckDBBeforeCarry, AsksInTheUsersLanguage)
{
    testing_support::UseLanguage(u"en"_s);
    auto fake = std::make_shared<FakeDBCheck>();
    fake->answer = [] { return vb::Variant(false); };
    com::ScopedRegistration binding(QString::fromUtf16(suite::DBCheck::ProgId), [fake] { return fake; });
    QString shown;
    const auto previous = vb::SetMsgBoxResponder([&](QMessageBox& box, const vb::MsgBoxCall&) {
        shown = box.windowTitle() + u'|' + box.text();
        return int(vb::result::No);
    });
    frmTransactWizard wizard;
    // The connection string plays no part here; only the language of the question is looked at.
    EXPECT_FALSE(wizard.CheckDBBeforeCarry(QString()));
    vb::SetMsgBoxResponder(previous);
    // No character of the CJK block range U+3000 to U+9FFF may appear in title or text, yet the
    // CRLF break of the question stays in the English text.
    EXPECT_FALSE(shown.contains(QRegularExpression(u"[\\x{3000}-\\x{9fff}]"_s))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"\r\n"_s)) << shown.toStdString();
}

} // namespace
