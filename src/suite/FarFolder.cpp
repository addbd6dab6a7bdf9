// The remote twin's sign-in and its translations.
#include "suite/FarFolder.h"

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "suite/SuiteText.h"

namespace suite {

void FarFolder::InitPRZAc(const QString& server, const QString& user, const QString& password)
{
    const QString login = user.isEmpty()
        ? QStringLiteral(";Integrated Security=SSPI;Persist Security Info=False")
        : u";User ID=" + ado::QuoteConnectionValue(user) + u";Password=" + ado::QuoteConnectionValue(password);
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(u"Provider=SQLOLEDB.1" + login + u";Server=" + ado::QuoteConnectionValue(server)
                     + u";database=master");
    connection->Close();
}

// The twin translates in the language of its own machine.
QString FarFolder::LangText(const QString& text) const
{
    return suite::LangText(text);
}

} // namespace suite
