// The language the suite runs in: set up in the registry store, else taken from the locale.
#include "suite/LangInfo.h"

#include "registry/Registry.h"

using namespace Qt::StringLiterals;

namespace suite {

QString LangInfo::CurrentLanguage()
{
    const QString configured =
        registry::Read(QString::fromUtf16(LanguageKey), QString::fromUtf16(LanguageValue)).value_or(QVariant()).toString();
    if (!configured.isEmpty())
        return configured;
    // QLocale() is the system locale unless the application chose another.
    return LanguageOfLocale(QLocale());
}

QString LangInfo::LanguageOfLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::English)
        return u"en"_s;
    if (locale.language() == QLocale::Chinese && locale.script() == QLocale::TraditionalChineseScript)
        return u"cht"_s;
    return u"chs"_s;
}

} // namespace suite
