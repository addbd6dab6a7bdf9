// The standard message boxes: translated title, the prompt translated and formatted or
// shown as given, and VB's result codes, through the real QMessageBox.
#include "support/LanguageFixture.h"

#include "shared/Publics.h"
#include "support/MsgBoxRecorder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

// The Exclamation flag is shown with Qt's Warning icon, and both title and text go through the
// current translation.
TEST(ShowWarning, ShowsTheTranslatedTextUnderTheTranslatedTitle)
{
    UseLanguage(u"en"_s);
    MsgBoxRecorder recorder;
    Publics::ShowWarning(u"执行%1出错,%2"_s);
    Publics::ShowWarning(u"第%s行有误%n"_s); // no translation, no parameters: placeholders stay

    // The first box shows the English translation, with %1 and %2 left in place because no
    // parameters are given.
    ASSERT_EQ(recorder.boxes().size(), 2u);
    const ShownBox& box = recorder.boxes()[0];
    EXPECT_TRUE(box.visible);
    EXPECT_EQ(box.windowTitle, u"Qinglan Message"_s);
    EXPECT_EQ(box.text, u"Error executing %1, %2"_s);
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.call.buttons, vb::mb::Exclamation);
    EXPECT_EQ(recorder.boxes()[1].text, u"第%s行有误%n"_s);
}

TEST(ShowWarning, InSimplifiedChineseShowsTheSourceTexts)
{
    // Simplified Chinese is the language of the source texts, so title and text appear as written.
    UseLanguage(u"chs"_s);
    MsgBoxRecorder recorder;
    Publics::ShowWarning(u"备份失败"_s);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].windowTitle, u"青岚提示"_s);
    EXPECT_EQ(recorder.boxes()[0].text, u"备份失败"_s);
}

TEST(ShowMsgBox, ShowsThePromptAsGivenAndReturnsThePressedButton)
{
    UseLanguage(u"cht"_s);
    MsgBoxRecorder recorder;
    // Queued results answer the boxes in order, so the first box returns No and the second Retry.
    recorder.Queue(vb::result::No);
    recorder.Queue(vb::result::Retry);
    EXPECT_EQ(Publics::ShowMsgBox(u"青岚提示"_s, vb::mb::YesNo + vb::mb::Question), vb::result::No);
    EXPECT_EQ(Publics::ShowMsgBox(u"重试?"_s, vb::mb::RetryCancel + vb::mb::Critical), vb::result::Retry);

    ASSERT_EQ(recorder.boxes().size(), 2u);
    // In traditional Chinese the prompt keeps its simplified characters, so it is not translated,
    // while the title is.
    EXPECT_EQ(recorder.boxes()[0].text, u"青岚提示"_s);
    EXPECT_EQ(recorder.boxes()[0].windowTitle, u"青嵐提示"_s);
    // The icon follows the flag added to the buttons value: Question for the first box, Critical
    // for the second.
    EXPECT_EQ(recorder.boxes()[0].icon, QMessageBox::Question);
    EXPECT_EQ(recorder.boxes()[1].icon, QMessageBox::Critical);
}

// Qt's own captions of the buttons follow the language as the rest of the box does.
TEST(ShowMsgBox, CaptionsTheButtonsInTheLanguageInUse)
{
    const std::pair<QString, QStringList> cases[] = {
        {u"chs"_s, {u"取消"_s, u"否(&N)"_s, u"是(&Y)"_s, u"确定"_s}},
        {u"cht"_s, {u"取消"_s, u"否(&N)"_s, u"是(&Y)"_s, u"確定"_s}},
        {u"en"_s, {u"&No"_s, u"&Yes"_s, u"Cancel"_s, u"OK"_s}},
    };
    for (const auto& [language, captions] : cases) {
        UseLanguage(language);
        MsgBoxRecorder recorder;
        Publics::ShowMsgBox(u"青岚提示"_s, vb::mb::OKCancel);
        Publics::ShowMsgBox(u"青岚提示"_s, vb::mb::YesNo);
        ASSERT_EQ(recorder.boxes().size(), 2u);
        // The captions of both boxes are sorted before comparing, since the order Qt lays the
        // buttons out is not under test.
        QStringList shown = recorder.boxes()[0].buttons + recorder.boxes()[1].buttons;
        shown.sort();
        QStringList expected = captions;
        expected.sort();
        EXPECT_EQ(shown, expected) << language.toStdString();
    }
}

// With format true the prompt is translated and each %s is replaced in turn by the parameters;
// help file and context pass through to the call.
TEST(LangMsgBox, FormatsThePromptOnlyWhenAsked)
{
    UseLanguage(u"en"_s);
    MsgBoxRecorder recorder;
    bool format = true;
    Publics::LangMsgBox(u"从%s到%s"_s, vb::mb::Information, u"青岚提示"_s, u"rz.chm"_s, 12, QVariantList{u"2024"_s, u"2025"_s},
                        format);
    format = false;
    Publics::LangMsgBox(u"正在执行:%1"_s, vb::mb::Information, u"青岚提示"_s, u""_s, 0, QVariantList{u"Carry.sql"_s}, format);

    ASSERT_EQ(recorder.boxes().size(), 2u);
    EXPECT_EQ(recorder.boxes()[0].text, u"从2024到2025"_s);
    EXPECT_EQ(recorder.boxes()[0].call.helpFile, u"rz.chm"_s);
    EXPECT_EQ(recorder.boxes()[0].call.context, 12);
    // Not formatted means not translated either.
    EXPECT_EQ(recorder.boxes()[1].text, u"正在执行:%1"_s);
    for (const ShownBox& box : recorder.boxes()) {
        // The given title is not shown as it stands: in English both boxes carry the translated
        // suite title.
        EXPECT_EQ(box.windowTitle, u"Qinglan Message"_s);
        EXPECT_EQ(box.icon, QMessageBox::Information);
    }
}
