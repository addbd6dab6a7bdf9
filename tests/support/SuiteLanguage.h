// Puts a test process into one of the suite's languages the way an installation does (the
// registry store's language value), for the suite's components, which look it up on every text.
#pragma once

#include "registry/Registry.h"
#include "suite/LangInfo.h"
#include "suite/SuiteComponents.h"

namespace testing_support {

// The language of the code: "chs", "cht" or "en".
inline void UseSuiteLanguage(const QString& code)
{
    suite::RegisterComponents();
    registry::Write(QString::fromUtf16(suite::LangInfo::LanguageKey), QString::fromUtf16(suite::LangInfo::LanguageValue), code);
}

} // namespace testing_support
