// The remote twin's sign-in and its translations.
#include "suite/FarFolder.h"

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "suite/SuiteText.h"

namespace suite {

void FarFolder::InitPRZAc(const QString& server, const QString& user, const QString& password)
{
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(ado::SqlOleDbConnectString(ado::SqlOleDbLoginPart(user.isEmpty(), user, password),
                                                {{u"Server"_s, server}, {u"database"_s, u"master"_s}}));
    connection->Close();
}

// The twin translates in the language of its own machine.
QString FarFolder::LangText(const QString& text) const
{
    return suite::LangText(text);
}

} // namespace suite
