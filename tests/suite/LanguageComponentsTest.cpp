// The three language components: the language set up or taken from the locale, lookups in
// the compiled translation files installed beside the component, and a form's fonts and
// captions.
#include "suite/FormTextLoader.h"
#include "suite/LangInfo.h"
#include "suite/ResLoader.h"
#include "suite/SuiteComponents.h"
#include "support/ErrorNumber.h"
#include "support/SuiteLanguage.h"
#include "vb/Error.h"
#include "win32/Win32.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::ErrorNumberOf;

namespace {

// The empty directory makes the loader read the translation files installed beside the component.
// Each file is named by base name, underscore, language and .qm, as the Z9Uzud_en.qm copy in a
// later test shows.
std::shared_ptr<suite::IResLoader> NewLoader(const QString& language)
{
    suite::RegisterComponents();
    auto loader = com::CreateObjectAs<suite::IResLoader>(u"Q9ResLoader.Loader"_s);
    loader->SetResDirectory(u""_s);
    loader->SetResFileBaseName(u"Z9Uzud"_s);
    loader->SetLanguageID(language);
    return loader;
}

} // namespace

// The configured language comes back with its case unchanged: CHT, not cht.
TEST(LangInfo, AnswersTheConfiguredLanguageAsWritten)
{
    testing_support::UseSuiteLanguage(u"CHT"_s);
    EXPECT_EQ(com::CreateObjectAs<suite::ILangInfo>(u"Q9LangInfo.LangInfo"_s)->CurrentLanguage(), u"CHT"_s);
}

TEST(LangInfo, FallsBackToTheLocale)
{
    // Taiwan and Hong Kong give cht, mainland China and Singapore give chs, and any English region
    // gives en. Every other locale, C included, falls back to chs.
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW", "cht"}, {"zh_HK", "cht"}, {"zh_CN", "chs"}, {"zh_SG", "chs"},
        {"en_US", "en"},  {"en_GB", "en"},  {"de_DE", "chs"}, {"C", "chs"},
    };
    for (const auto& [locale, code] : cases)
        EXPECT_EQ(suite::LangInfo::LanguageOfLocale(QLocale(QLatin1String(locale))), QLatin1String(code)) << locale;

    // A LangInfo built directly answers from QLocale's default locale, as the two calls with
    // different defaults show.
    QLocale::setDefault(QLocale(u"zh_HK"_s));
    EXPECT_EQ(suite::LangInfo().CurrentLanguage(), u"cht"_s);
    QLocale::setDefault(QLocale(u"en_US"_s));
    EXPECT_EQ(suite::LangInfo().CurrentLanguage(), u"en"_s);
}

TEST(ResLoader, TranslatesFromTheInstalledTranslationFiles)
{
    auto loader = NewLoader(u"en"_s);
    // Lookups are keyed on the Simplified Chinese source text. LoadString2 returns the translation
    // with %1 left in place for the caller to fill.
    EXPECT_EQ(loader->LoadString(u"青岚提示"_s), u"Qinglan Message"_s);
    EXPECT_EQ(loader->LoadString2(u"正在执行:%1"_s), u"Executing: %1"_s);
    // Changing the language on the same loader switches the file that later lookups read. A source
    // wrapped in slashes is translated as a whole, slashes included.
    loader->SetLanguageID(u"cht"_s);
    EXPECT_EQ(loader->LoadString(u"青岚提示"_s), u"青嵐提示"_s);
    EXPECT_EQ(loader->LoadString(u"/参数有误/"_s), u"/參數有誤/"_s);
}

TEST(ResLoader, RaisesForAMissingTranslationOrFile)
{
    auto loader = NewLoader(u"en"_s);
    // A source text that is missing from an existing file raises 326, which is distinct from the
    // FileNotFound raised when the file itself is absent.
    EXPECT_EQ(ErrorNumberOf([&] { loader->LoadString(u"没有这条文字"_s); }), 326);
    loader->SetLanguageID(u"chs"_s); // Simplified Chinese is the source: no file exists for it
    EXPECT_EQ(ErrorNumberOf([&] { loader->LoadString(u"青岚提示"_s); }), vb::err::FileNotFound);
}

TEST(ResLoader, ReadsAGivenFolderAndKeepsWhatItLoaded)
{
    // The copy carries another base name, so the first lookup in this folder fails with
    // FileNotFound until the base name is switched to Other.
    QTemporaryDir folder;
    const QString copy = folder.filePath(u"Other_en.qm"_s);
    ASSERT_TRUE(QFile::copy(win32::AppPath() + u"/Z9Uzud_en.qm"_s, copy));

    auto loader = NewLoader(u"en"_s);
    loader->SetResDirectory(folder.path());
    EXPECT_EQ(ErrorNumberOf([&] { loader->LoadString(u"青岚提示"_s); }), vb::err::FileNotFound);
    loader->SetResFileBaseName(u"Other"_s);
    EXPECT_EQ(loader->LoadString(u"青岚提示"_s), u"Qinglan Message"_s);

    // The lookup still succeeds after the file is deleted, so the loader keeps what it loaded
    // rather than rereading the file on each call.
    ASSERT_TRUE(QFile::remove(copy));
    EXPECT_EQ(loader->LoadString(u"青岚提示"_s), u"Qinglan Message"_s);
}

namespace {
// A small form: a title, a label, a button, a group box and an edit box whose content is
// the user's, not a caption.
struct SampleForm
{
    QDialog form;
    QLabel* label = new QLabel(u"账套名称"_s);
    QPushButton* button = new QPushButton(u"确定"_s);
    QGroupBox* group = new QGroupBox(u"目标账套"_s);
    QLineEdit* edit = new QLineEdit(u"用户输入"_s);
    // A label with no text contributes no caption to the list.
    QLabel* empty = new QLabel;

    SampleForm()
    {
        form.setWindowTitle(u"结转向导"_s);
        // The widgets are created without a parent. The layouts reparent them to the form, so
        // destroying the form deletes them.
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(label);
        layout->addWidget(button);
        layout->addWidget(group);
        auto* inner = new QVBoxLayout(group);
        inner->addWidget(edit);
        inner->addWidget(empty);
        // Bold at 15 points lets the font test show that SetFrmFont changes only the family and
        // keeps weight and size.
        QFont bold = label->font();
        bold.setBold(true);
        bold.setPointSize(15);
        label->setFont(bold);
    }
};
} // namespace

TEST(FormTextLoader, GivesEveryWidgetTheLanguagesFontKeepingItsSize)
{
    suite::RegisterComponents();
    auto loader = com::CreateObjectAs<suite::IFormTextLoader>(u"FormText.FormTextLoader"_s);
    SampleForm sample;

    // SetFrmFont returns the family it applied to the form and every widget under it: a
    // Traditional CJK face for cht, a Simplified one for chs, and the application's UI font for
    // en.
    EXPECT_EQ(loader->SetFrmFont(&sample.form, u"cht"_s), u"Noto Sans CJK TC"_s);
    for (const QWidget* widget :
         {static_cast<QWidget*>(&sample.form), static_cast<QWidget*>(sample.label), static_cast<QWidget*>(sample.edit)})
        EXPECT_EQ(widget->font().family(), u"Noto Sans CJK TC"_s) << widget->metaObject()->className();
    EXPECT_TRUE(sample.label->font().bold());
    EXPECT_EQ(sample.label->font().pointSize(), 15);

    EXPECT_EQ(loader->SetFrmFont(&sample.form, u"chs"_s), u"Noto Sans CJK SC"_s);
    EXPECT_EQ(sample.button->font().family(), u"Noto Sans CJK SC"_s);
    const QString uiFamily = QApplication::font().family();
    EXPECT_EQ(loader->SetFrmFont(&sample.form, u"en"_s), uiFamily);
    EXPECT_EQ(sample.group->font().family(), uiFamily);

    // A null form raises ObjectVariableNotSet rather than being ignored.
    EXPECT_EQ(ErrorNumberOf([&] { loader->SetFrmFont(nullptr, u"en"_s); }), vb::err::ObjectVariableNotSet);
}

TEST(FormTextLoader, ListsTheFormsCaptions)
{
    suite::RegisterComponents();
    auto loader = com::CreateObjectAs<suite::IFormTextLoader>(u"FormText.FormTextLoader"_s);
    SampleForm sample;
    com::ObjectPtr extra;
    const auto captions = loader->LoadFormTextStrings(&sample.form, u"en"_s, u""_s, u"Z9Uzud"_s, extra);

    QStringList listed;
    // The array is walked from LBound to UBound inclusive, so no lower bound of zero is assumed.
    for (int i = captions->LBound(); i <= captions->UBound(); ++i)
        listed << captions->Item(i).toString();
    // The captions come in the order title, label, button, group box. The edit box's content and
    // the empty label are left out. The texts are the form's own and stay untranslated even though
    // en was asked for.
    EXPECT_EQ(listed, (QStringList{u"结转向导"_s, u"账套名称"_s, u"确定"_s, u"目标账套"_s}));
    // extra starts empty and is still empty after the call.
    EXPECT_FALSE(extra);
}
