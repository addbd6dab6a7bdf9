// The remote twin's sign-in and its translations.
#include "suite/FarFolder.h"

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "suite/LangInfo.h"
#include "suite/ResLoader.h"
#include "vb/Strings.h"

using namespace Qt::StringLiterals;

namespace suite {

void FarFolder::InitPRZAc(const QString& server, const QString& user, const QString& password)
{
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(ado::SqlOleDbConnectString(ado::SqlOleDbLoginPart(user.isEmpty(), user, password),
                                                {{u"Server"_s, server}, {u"database"_s, u"master"_s}}));
    connection->Close();
}

// The twin translates in the language of its own machine, through the suite's language
// components; an untranslated text is shown as it is.
QString FarFolder::LangText(const QString& text) const
{
    try {
        const QString language = com::CreateObjectAs<ILangInfo>(QString::fromUtf16(LangInfo::ProgId))->CurrentLanguage();
        if (language != u"cht" && language != u"en")
            return text;
        const auto loader = com::CreateObjectAs<IResLoader>(QString::fromUtf16(ResLoader::ProgId));
        loader->SetResFileBaseName(u"Z9Uzud"_s);
        loader->SetLanguageID(language);
        return loader->LoadString(vb::Trim(text));
    } catch (const vb::Error&) {
        return text;
    }
}

} // namespace suite
