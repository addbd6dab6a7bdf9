// Language lookup and message texts: the language number, translation through the real
// loader and the installed translation files, spaces and pending errors around a lookup,
// the two placeholder conventions, composite texts, and forms.
#include "support/LanguageFixture.h"

#include "com/Com.h"
#include "runtime/ItemList.h"
#include "shared/mdlLanguage.h"
#include "support/ErrorNumber.h"
#include "support/TwoThreads.h"
#include "suite/FormTextLoader.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace mdlLanguage;

namespace {

// Binds the language information to a fake answer and counts what else gets created.
struct ChineseWithCountedComponents
{
    // Counts every resource loader the lookup creates through the registration below, so a test
    // can show that simplified Chinese never creates one.
    int resLoaders = 0;
    int formLoaders = 0;
    // The fake answers "chs", which QueryCurrentLanguage maps to 1, the simplified Chinese number.
    com::ScopedRegistration langInfo{u"Q9LangInfo.LangInfo"_s, [] { return std::make_shared<FakeLangInfo>(u"chs"_s); }};
    com::ScopedRegistration resLoader{u"Q9ResLoader.Loader"_s, [this] {
                                          ++resLoaders;
                                          return std::make_shared<FakeResLoader>();
                                      }};
    com::ScopedRegistration formLoader{u"FormText.FormTextLoader"_s, [this] {
                                           ++formLoaders;
                                           return std::make_shared<suite::FormTextLoader>();
                                       }};
    // The member registrations are built before this body runs, so the reset makes the next
    // language question reach the fake above rather than a cached answer.
    ChineseWithCountedComponents() { ResetLanguageState(); }
};

} // namespace

TEST(QueryCurrentLanguage, MapsTheComponentsAnswerExactly)
{
    // Only the exact lowercase codes map: "chs" to 1, "en" to 2, "cht" to 3. A different case, an
    // empty answer, an unknown code or a raising component all fall back to 1.
    const std::pair<QString, int> cases[] = {
        {u"chs"_s, 1}, {u"en"_s, 2}, {u"cht"_s, 3}, {u"CHT"_s, 1},
        {u"En"_s, 1},  {u""_s, 1},   {u"jp"_s, 1},  {QString(), 1}, // the component raises
    };
    for (const auto& [answer, number] : cases) {
        com::ScopedRegistration fake(u"Q9LangInfo.LangInfo"_s, [answer] { return std::make_shared<FakeLangInfo>(answer); });
        EXPECT_EQ(QueryCurrentLanguage(), number) << answer.toStdString();
    }
    // A registration that yields no object also gives 1.
    com::ScopedRegistration absent(u"Q9LangInfo.LangInfo"_s, [] { return com::ObjectPtr(); });
    EXPECT_EQ(QueryCurrentLanguage(), 1);
}

TEST(GetLanguage, AsksOnceForTheWholeProcess)
{
    // Clears the cached language so the first GetLanguage below asks the "en" fake.
    ResetLanguageState();
    {
        com::ScopedRegistration fake(u"Q9LangInfo.LangInfo"_s, [] { return std::make_shared<FakeLangInfo>(u"en"_s); });
        EXPECT_EQ(GetLanguage(), 2);
        EXPECT_EQ(GetLanguageCode(), u"en"_s);
    }
    com::ScopedRegistration fake(u"Q9LangInfo.LangInfo"_s, [] { return std::make_shared<FakeLangInfo>(u"cht"_s); });
    // The "cht" fake is now registered, yet GetLanguage still gives 2 from its cache, while
    // QueryCurrentLanguage asks again and gets 3.
    EXPECT_EQ(GetLanguage(), 2);
    EXPECT_EQ(QueryCurrentLanguage(), 3);
}

TEST(GetLangText, InSimplifiedChineseReturnsTheTextWithoutCreatingAComponent)
{
    ChineseWithCountedComponents chinese;
    // In simplified Chinese the text comes back unchanged, blanks and the ~$~ marker included;
    // GetLangText does not expand markers itself.
    for (const QString& text : {u"青岚提示"_s, u"  青岚提示  "_s, u"   "_s, u""_s, u"~$~确定"_s})
        EXPECT_EQ(GetLangText(text), text) << text.toStdString();
    EXPECT_EQ(ExpandLangTokens(u"~$~青岚提示^|^ab"_s), u"青岚提示ab"_s);
    EXPECT_EQ(FormatLangText(u"正在执行:%1"_s, u"Carry.sql"_s), u"正在执行:Carry.sql"_s);
    // Both counts stay zero even though ExpandLangTokens and FormatLangText ran above.
    EXPECT_EQ(chinese.resLoaders, 0);
    EXPECT_EQ(chinese.formLoaders, 0);
}

TEST(GetLangText, TranslatesThroughTheInstalledTranslationFile)
{
    UseLanguage(u"en"_s);
    EXPECT_EQ(GetLanguage(), LanguageEn);
    // For "  青岚提示  " the key is "青岚提示", which translates to "Qinglan Message"; the two spaces on
    // each side are then put back.
    const std::pair<QString, QString> cases[] = {
        {u"青岚提示"_s, u"Qinglan Message"_s},
        // Spaces around the text are looked up without and put back around the translation.
        {u"  青岚提示  "_s, u"  Qinglan Message  "_s},
        {u" 正在执行:%1"_s, u" Executing: %1"_s},
        // Only spaces count: a tab is part of the key, which then has no translation.
        {u"\t青岚提示"_s, u"\t青岚提示"_s},
        {u"没有翻译的文字"_s, u"没有翻译的文字"_s},
        {u"    "_s, u"    "_s},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(GetLangText(text), expected) << text.toStdString();
    // Another language than the current one can be asked for directly.
    EXPECT_EQ(GetLangTextEx(u"青岚提示"_s, 0, u"cht"_s), u"青嵐提示"_s);
    // Mode 1 with "chs" returns the source text.
    EXPECT_EQ(GetLangTextEx(u"青岚提示"_s, 1, u"chs"_s), u"青岚提示"_s);
}

TEST(GetLangText, InTraditionalChineseUsesTheChtFile)
{
    UseLanguage(u"cht"_s);
    EXPECT_EQ(GetLangText(u"正在检查[%1]时执行%2出错，原因：%3"_s), u"正在檢查[%1]時執行%2出錯，原因：%3"_s);
}

TEST(GetLangText, LeavesAPendingErrorAsItWas)
{
    UseLanguage(u"en"_s);
    // The number, source, description, help file and help context are each checked after the
    // lookups, so a lookup must restore all five.
    vb::Error pending(1001, u"getConnection"_s, u"登录失败"_s);
    pending.setHelp(u"rz.chm"_s, 17);
    vb::Err().set(pending);

    EXPECT_EQ(GetLangText(u"青岚提示"_s), u"Qinglan Message"_s);
    EXPECT_EQ(GetLangText(u"没有翻译的文字"_s), u"没有翻译的文字"_s); // the lookup itself fails

    const vb::Error& after = vb::Err().error();
    EXPECT_EQ(after.number(), 1001);
    EXPECT_EQ(after.source(), u"getConnection"_s);
    EXPECT_EQ(after.description(), u"登录失败"_s);
    EXPECT_EQ(after.helpFile(), u"rz.chm"_s);
    EXPECT_EQ(after.helpContext(), 17);

    // A failed lookup leaves no error of its own behind.
    vb::Err().Clear();
    // With nothing pending beforehand, the failing lookup must not leave its own error pending.
    GetLangText(u"没有翻译的文字"_s);
    EXPECT_FALSE(vb::Err().pending());
}

// A carry's step translates on its worker thread while the window's thread translates too:
// each gets its own language, and an error pending on one thread stays pending there.
TEST(GetLangText, TwoThreadsTranslateAtOnce)
{
    UseLanguage(u"en"_s);
    ASSERT_EQ(GetLanguage(), LanguageEn);
    // The error is set only on this thread, so the worker's Err() is expected to show nothing
    // pending while this thread keeps seeing 1001.
    vb::Err().set(vb::Error(1001, u"getConnection"_s, u"登录失败"_s));
    int wrongOnWorker = 0;
    int wrongHere = 0;
    RunWhileAnotherThreadRepeats(
        [&] {
            if (GetLangTextEx(u"青岚提示"_s, 0, u"cht"_s) != u"青嵐提示"_s)
                ++wrongOnWorker;
            GetLangText(u"没有翻译的文字"_s); // a failing lookup, which swallows its error
            if (vb::Err().pending())
                ++wrongOnWorker;
        },
        [&] {
            // A loop of 300 lookups on this thread overlaps the worker's repeated work.
            for (int i = 0; i < 300; ++i)
                if (GetLangText(u"青岚提示"_s) != u"Qinglan Message"_s || vb::Err().Number() != 1001)
                    ++wrongHere;
        });
    EXPECT_EQ(wrongOnWorker, 0);
    EXPECT_EQ(wrongHere, 0);
    vb::Err().Clear();
}

TEST(GetLangTextEx, AsksTheLoaderForTheTrimmedKeyInTheAskedMode)
{
    auto loader = std::make_shared<FakeResLoader>();
    // The fake loader refuses this key, so the lookup's failure path is exercised.
    loader->untranslated << u"坏"_s;
    com::ScopedRegistration langInfo(u"Q9LangInfo.LangInfo"_s, [] { return std::make_shared<FakeLangInfo>(u"en"_s); });
    com::ScopedRegistration resLoader(u"Q9ResLoader.Loader"_s, [loader] { return loader; });
    ResetLanguageState();

    // An empty language code means the current one, "en". The key is trimmed to "好", and the
    // fake's answer "好@en" gets the blanks back on both ends.
    EXPECT_EQ(GetLangTextEx(u" 好 "_s, 0, u""_s), u" 好@en "_s);
    // In mode 1 with "cht" the loader is asked for "好#2", as the asked list below shows.
    EXPECT_EQ(GetLangTextEx(u"好"_s, 1, u"cht"_s), u"好#2@cht"_s);
    EXPECT_EQ(GetLangText(u" 坏"_s), u" 坏"_s);
    // A text of blanks only never reaches the loader: the asked list holds three keys, not four.
    EXPECT_EQ(GetLangText(u"   "_s), u"   "_s);
    EXPECT_EQ(loader->asked, (QStringList{u"好"_s, u"好#2"_s, u"坏"_s}));
    EXPECT_EQ(loader->ResDirectory(), u""_s);
    // The lookup leaves the loader's directory empty and its base name set to Z9Uzud.
    EXPECT_EQ(loader->ResFileBaseName(), u"Z9Uzud"_s);
}

TEST(GetLangText, WithoutALoaderReturnsTheText)
{
    com::ScopedRegistration langInfo(u"Q9LangInfo.LangInfo"_s, [] { return std::make_shared<FakeLangInfo>(u"en"_s); });
    com::ScopedRegistration noLoader(u"Q9ResLoader.Loader"_s, [] { return com::ObjectPtr(); });
    ResetLanguageState();
    // With no loader the text is returned unchanged, GetResLoader gives nothing, and no error is
    // left pending.
    EXPECT_EQ(GetLangText(u" 青岚提示"_s), u" 青岚提示"_s);
    EXPECT_FALSE(GetResLoader(u"en"_s));
    EXPECT_FALSE(vb::Err().pending());
}

TEST(FormatLangMsg, FillsSequentialPlaceholders)
{
    ChineseWithCountedComponents chinese;
    // The marker FormatLangMsg puts in place of a missing or Null parameter.
    const QString missing = QString::fromUtf16(MissingParameter);
    struct Case
    {
        QString templateText;
        vb::Variant parameters;
        QString expected;
    };
    // Each %s takes the next list item, and %n becomes "\r\n". An Empty or non-list parameter
    // leaves the template untouched. Surplus items are dropped. A lone % and the uppercase %S and
    // %N stay as written. An empty string fills its slot with nothing, which is not the same as a
    // missing value.
    const Case cases[] = {
        {u"从%s到%s"_s, QVariantList{u"A"_s}, u"从A到"_s + missing},
        {u"从%s到%s"_s, vb::Empty(), u"从%s到%s"_s},
        {u"从%s到%s"_s, u"not an array"_s, u"从%s到%s"_s},
        {u"第一行%n%s"_s, QVariantList{u"x"_s, u"surplus"_s}, u"第一行\r\nx"_s},
        {u"结尾%s"_s, QVariantList{1}, u"结尾1"_s},
        {u"结尾%n"_s, QVariantList{}, u"结尾\r\n"_s},
        {u"100%"_s, QVariantList{u"x"_s}, u"100%"_s},
        {u"%S and %N"_s, QVariantList{u"x"_s}, u"%S and %N"_s},
        {u"值:%s"_s, QVariantList{vb::Null()}, u"值:"_s + missing},
        {u"%s,%s"_s, QStringList{u"a"_s, u"b"_s}, u"a,b"_s},
        // A parameter is shown as it is, even when it holds placeholders itself.
        {u"文件%s,%s"_s, QVariantList{u"50%s%n"_s, u"b"_s}, u"文件50%s%n,b"_s},
        {u"%s%s"_s, QVariantList{u""_s, u"b"_s}, u"b"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLangMsg(c.templateText, c.parameters), c.expected) << c.templateText.toStdString();
}

TEST(FormatLangMsg, TranslatesTheTemplateAndTheMissingMarker)
{
    UseLanguage(u"en"_s);
    // In English the missing marker itself is translated, to "/invalid parameter/".
    EXPECT_EQ(FormatLangMsg(u"%s|%s"_s, QVariantList{u"a"_s}), u"a|/invalid parameter/"_s);
    EXPECT_EQ(GetMsgParam({}, 0), u"/invalid parameter/"_s);
    // Index -1, like index 0 of an empty list, is out of range and gives the marker.
    EXPECT_EQ(GetMsgParam({u"a"_s}, -1), u"/invalid parameter/"_s);
}

TEST(FormatLangText, TranslatesThenFillsNumberedPlaceholders)
{
    UseLanguage(u"en"_s);
    EXPECT_EQ(FormatLangText(u"正在执行:%1"_s, u"Carry.sql"_s), u"Executing: Carry.sql"_s);
    EXPECT_EQ(FormatLangText(u"执行%1出错,%2"_s, u"Upgrade.Lst"_s, u"超时"_s), u"Error executing Upgrade.Lst, 超时"_s);
    // The template is translated first, then %1 to %3 are filled from the list; the number 42 is
    // shown as text.
    EXPECT_EQ(FormatLangText(u"正在检查[%1]时执行%2出错，原因：%3"_s, QVariantList{u"凭证"_s, u"p_Check"_s, 42}),
              u"Error executing p_Check while checking [凭证]. Reason: 42"_s);
    // A Null value raises InvalidUseOfNull here, whereas FormatLangMsg shows the missing marker
    // instead.
    EXPECT_EQ(ErrorNumberOf([] { FormatLangText(u"正在执行:%1"_s, vb::Null()); }), vb::err::InvalidUseOfNull);
}

TEST(ExpandLangTokens, TranslatesMarkedPieces)
{
    UseLanguage(u"en"_s);
    // A piece opened by ~$~ and closed by ^|^ is translated and its markers are removed. Without a
    // closing ^|^ the text stays as written, "^|~" does not close a piece, and a bare ^|^ or an
    // empty piece leaves nothing behind.
    const std::pair<QString, QString> cases[] = {
        {u"~$~青岚提示^|^: 完成"_s, u"Qinglan Message: 完成"_s},
        {u"~$~青岚提示"_s, u"~$~青岚提示"_s},
        {u"a^|^^|^~$~正在执行:%1^|^"_s, u"aExecuting: %1"_s},
        {u"^|^~$~"_s, u""_s},
        {u"~$~青岚提示^|~"_s, u"~$~青岚提示^|~"_s},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ExpandLangTokens(text), expected) << text.toStdString();
}

TEST(LoadFormText, SetsTheFontAndListsTheCaptions)
{
    UseLanguage(u"cht"_s);
    QDialog form;
    form.setWindowTitle(u"结转向导"_s);
    auto* label = new QLabel(u"源账套"_s);
    (new QVBoxLayout(&form))->addWidget(label);

    com::ObjectPtr extra;
    // The captions come back in order, title then label, each followed by "\r\n".
    EXPECT_EQ(LoadFormText(&form, extra), u"结转向导\r\n源账套\r\n"_s);
    EXPECT_EQ(label->font().family(), u"Noto Sans CJK TC"_s);
    // Both calls return the same form loader, so it is kept after the first creation.
    EXPECT_EQ(GetFormResLoader(), GetFormResLoader());
}

TEST(LoadFormText, FailsQuietly)
{
    UseLanguage(u"en"_s);
    com::ObjectPtr extra;
    // A null form gives an empty result from both functions rather than an error.
    EXPECT_EQ(LoadFormText(nullptr, extra), u""_s);
    EXPECT_EQ(SetFormFont(nullptr), u""_s);

    com::ScopedRegistration noLoader(u"FormText.FormTextLoader"_s, [] { return com::ObjectPtr(); });
    // Drops the loader cached by earlier calls, so the empty registration above is what gets
    // asked.
    ResetLanguageState();
    QDialog form;
    EXPECT_EQ(LoadFormText(&form, extra), u""_s);
    EXPECT_FALSE(GetFormResLoader());
}

TEST(GetResLoader, KeepsOneLoaderAndSetsTheAskedLanguage)
{
    UseLanguage(u"en"_s);
    // The first call creates the loader and sets it to the asked language, "cht".
    const auto first = GetResLoader(u"cht"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->LanguageID(), u"cht"_s);
    // An empty code asks for the current language: the same loader comes back, now switched to
    // "en".
    const auto second = GetResLoader(u""_s);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->LanguageID(), u"en"_s);
    EXPECT_EQ(second->ResFileBaseName(), u"Z9Uzud"_s);
}
