/*
 * Translates the suite's own texts through the language-information component and the resource
 * loader. The given text comes back unchanged when the language needs no translation or when
 * either component raises.
 */
#include "suite/SuiteText.h"

#include "suite/LangInfo.h"
#include "suite/ResLoader.h"
#include "vb/Strings.h"

using namespace Qt::StringLiterals;

namespace suite {

QString LangText(const QString& text)
{
    try {
        const QString language = com::CreateObjectAs<ILangInfo>(QString::fromUtf16(LangInfo::ProgId))->CurrentLanguage();
        // For any other language the text comes back as written, and no loader is created.
        if (language != u"cht" && language != u"en")
            return text;
        const auto loader = com::CreateObjectAs<IResLoader>(QString::fromUtf16(ResLoader::ProgId));
        // No directory is set, so the loader reads "Z9Uzud_<language>.qm" from its default folder.
        loader->SetResFileBaseName(u"Z9Uzud"_s);
        loader->SetLanguageID(language);
        return loader->LoadString(vb::Trim(text));
    } catch (const vb::Error&) {
        return text;
    }
}

} // namespace suite
