// vb::MsgBox: the real box carries the style's icon, buttons and title, and the pressed
// button comes back as VB's result code.
#include "support/MsgBoxRecorder.h"
#include "ui/MsgBox.h"
#include "vb/Error.h"

#include <QCoreApplication>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::MsgBoxRecorder;

// With nothing queued the recorder answers each box with its default button, and every style here
// carries only icon bits, so each box offers just OK and MsgBox returns OK.
TEST(MsgBox, ShowsTheIconAndTitleOfItsStyle)
{
    const std::pair<int, QMessageBox::Icon> cases[] = {
        {vb::mb::Critical, QMessageBox::Critical},   {vb::mb::Question, QMessageBox::Question},
        {vb::mb::Exclamation, QMessageBox::Warning}, {vb::mb::Information, QMessageBox::Information},
        {vb::mb::OKOnly, QMessageBox::NoIcon},
    };
    MsgBoxRecorder recorder;
    for (const auto& [style, icon] : cases)
        EXPECT_EQ(vb::MsgBox(u"提示内容"_s, style, u"青岚提示"_s), vb::result::OK);

    // The recorder keeps the boxes in the order they were shown, so boxes()[i] belongs to
    // cases[i].
    ASSERT_EQ(recorder.boxes().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& box = recorder.boxes()[i];
        EXPECT_TRUE(box.visible);
        EXPECT_EQ(box.icon, cases[i].second) << "style " << cases[i].first;
        EXPECT_EQ(box.windowTitle, u"青岚提示"_s);
        EXPECT_EQ(box.text, u"提示内容"_s);
        // The recorded call keeps the style exactly as passed, icon bits included, so for these
        // cases it equals the style value itself.
        EXPECT_EQ(box.call.buttons, cases[i].first);
    }
}

TEST(MsgBox, AnEmptyTitleShowsTheApplicationName)
{
    // The application name is process-wide state and stays set for any test that runs after this
    // one.
    QCoreApplication::setApplicationName(u"carryforward"_s);
    MsgBoxRecorder recorder;
    // Only a prompt is passed, so the title is empty and the box falls back to the application
    // name set above.
    vb::MsgBox(u"x"_s);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].windowTitle, u"carryforward"_s);
}

TEST(MsgBox, ReturnsTheResultCodeOfThePressedButton)
{
    struct Case
    {
        int style;
        int pressed;
    };
    // Each pressed value is a VB result code the style can give (1 OK, 2 Cancel, 3 Abort, 4 Retry,
    // 5 Ignore, 6 Yes, 7 No); the YesNo plus Question rows check that icon bits leave the button
    // group readable.
    const Case cases[] = {
        {vb::mb::OKOnly, 1},
        {vb::mb::OKCancel, 1},
        {vb::mb::OKCancel, 2},
        {vb::mb::AbortRetryIgnore, 3},
        {vb::mb::AbortRetryIgnore, 4},
        {vb::mb::AbortRetryIgnore, 5},
        {vb::mb::YesNoCancel, 6},
        {vb::mb::YesNoCancel, 7},
        {vb::mb::YesNoCancel, 2},
        {vb::mb::YesNo + vb::mb::Question, 6},
        {vb::mb::YesNo + vb::mb::Question, 7},
        {vb::mb::RetryCancel, 4},
        {vb::mb::RetryCancel, 2},
    };
    MsgBoxRecorder recorder;
    for (const auto& c : cases) {
        // Each queued press is used by the next box, so every call gets its own answer.
        recorder.Queue(c.pressed);
        EXPECT_EQ(vb::MsgBox(u"继续吗?"_s, c.style, u"t"_s), c.pressed) << "style " << c.style;
    }
}

TEST(MsgBox, DefaultButtonFlagsCountInVbOrder)
{
    // Nothing is queued, so the recorder presses the default button. DefaultButtonN counts from
    // the group's first button: YesNoCancel plus DefaultButton2 picks No, and AbortRetryIgnore
    // plus DefaultButton2 picks Retry.
    const std::pair<int, int> cases[] = {
        {vb::mb::YesNoCancel, vb::result::Yes},
        {vb::mb::YesNoCancel + vb::mb::DefaultButton2, vb::result::No},
        {vb::mb::YesNoCancel + vb::mb::DefaultButton3, vb::result::Cancel},
        {vb::mb::YesNo + vb::mb::DefaultButton2, vb::result::No},
        {vb::mb::AbortRetryIgnore + vb::mb::DefaultButton2, vb::result::Retry},
        // A default beyond the group falls back to the first button.
        {vb::mb::OKOnly + vb::mb::DefaultButton3, vb::result::OK},
    };
    MsgBoxRecorder recorder;
    for (const auto& [style, expected] : cases)
        EXPECT_EQ(vb::MsgBox(u"?"_s, style), expected) << "style " << style;
}

TEST(MsgBox, AnAnswerTheBoxCannotGiveIsRaised)
{
    MsgBoxRecorder recorder;
    // Yes (6) is not a button an OK-only box has, so MsgBox raises InvalidCall instead of
    // returning 6.
    recorder.Queue(vb::result::Yes);
    try {
        vb::MsgBox(u"OK only"_s, vb::mb::OKOnly);
        FAIL() << "answering Yes to an OK box must raise";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), vb::err::InvalidCall);
    }
}

TEST(MsgBox, AnUnknownButtonStyleIsRefusedBeforeShowing)
{
    MsgBoxRecorder recorder;
    // 7 is not one of the button groups used above, so MsgBox raises before any box is built and
    // the recorder sees none.
    EXPECT_THROW(vb::MsgBox(u"x"_s, 7), vb::Error);
    EXPECT_TRUE(recorder.boxes().empty());
}

TEST(MsgBox, TheResponderItselfAnswersWithWhatItHolds)
{
    // The responder's own state must still be there while the box is up.
    const QString expectedPrompt = u"请确认"_s + QString(200, u'!');
    // SetMsgBoxResponder returns the responder it replaces; restoring it afterwards keeps later
    // tests on the recorder's responder. The lambda holds a 200-plus character copy of the prompt,
    // and answers No only if that copy still matches both the box text and the call's prompt.
    vb::MsgBoxResponder previous = vb::SetMsgBoxResponder([expectedPrompt](QMessageBox& box, const vb::MsgBoxCall& call) {
        return box.text() == expectedPrompt && call.prompt == expectedPrompt ? vb::result::No : vb::result::Yes;
    });
    const int answer = vb::MsgBox(expectedPrompt, vb::mb::YesNo);
    vb::SetMsgBoxResponder(std::move(previous));
    EXPECT_EQ(answer, vb::result::No);
}

// No recorder is active here, so the default responder reports "unexpected message box" as a
// non-fatal failure and presses DefaultButton2, which is No; EXPECT_NONFATAL_FAILURE passes only
// if that failure was reported.
TEST(MsgBox, ABoxNoTestExpectedFailsTheTestInsteadOfWaiting)
{
    // Outside a recorder the box is answered with its default button, and the test fails.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(vb::MsgBox(u"意外"_s, vb::mb::YesNo + vb::mb::DefaultButton2), vb::result::No),
                            "unexpected message box");
}
