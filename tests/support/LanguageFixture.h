// Puts a test process into one of the suite's languages the way an installation does
// (the registry store's language value, the real components), and fakes of the language
// components for tests that must see what is asked of them.
#pragma once

#include "shared/mdlLanguage.h"
#include "suite/ResLoader.h"
#include "support/SuiteLanguage.h"
#include "vb/Error.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace testing_support {

// Runs the process in the language of the code ("chs", "en", "cht"), from a fresh start.
inline void UseLanguage(const QString& code)
{
    UseSuiteLanguage(code);
    mdlLanguage::ResetLanguageState();
}

class FakeLangInfo : public suite::ILangInfo
{
public:
    explicit FakeLangInfo(QString answer) : m_answer(std::move(answer)) {}
    QString CurrentLanguage() override
    {
        if (m_answer.isNull())
            throw vb::Error(70, u"FakeLangInfo"_s, u"Permission denied"_s);
        return m_answer;
    }

private:
    QString m_answer;
};

// The real loader's properties, answering "<key>@<language>" (LoadString2: "<key>#2@...")
// instead of reading files, recording the keys asked, and raising error 326 for keys
// listed as untranslated.
class FakeResLoader : public suite::ResLoader
{
public:
    QString LoadString(const QString& key) override { return Answer(key); }
    QString LoadString2(const QString& key) override { return Answer(key + u"#2"_s); }

    QStringList asked;
    QStringList untranslated;

private:
    QString Answer(const QString& key)
    {
        asked << key;
        if (untranslated.contains(key))
            throw vb::Error(326, u"FakeResLoader"_s, u"not found"_s);
        return key + u'@' + LanguageID();
    }
};

} // namespace testing_support
