// Q9LangInfo.LangInfo, the suite's language-information component: the language the suite
// runs in, as the code "chs", "cht" or "en".
#pragma once

#include "com/Com.h"

#include <QLocale>
#include <QString>

namespace suite {

class ILangInfo : public com::Object
{
public:
    virtual QString CurrentLanguage() = 0;
};

class LangInfo : public ILangInfo
{
public:
    static constexpr auto ProgId = u"Q9LangInfo.LangInfo";
    // Where the suite's set-up records the chosen language; the value is returned as
    // written there.
    static constexpr auto LanguageKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\RZPRODUCT";
    static constexpr auto LanguageValue = u"Language";

    // The registry store's language value when it is set, else the language of the locale.
    QString CurrentLanguage() override;

    // "cht" for Chinese in Traditional script (zh_TW, zh_HK, zh_MO), "en" for English,
    // "chs" for everything else.
    static QString LanguageOfLocale(const QLocale& locale);
};

} // namespace suite
