// Publics: the connection every check and viewer opens, the login part of CRZAc's
// connection strings, and the process-wide hour-glass counter.
#include "shared/Publics.h"

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "shared/GlobalState.h"
#include "shared/mdlLanguage.h"
#include "vb/Interaction.h"
#include "vb/Strings.h"

using namespace Qt::StringLiterals;

namespace Publics {

namespace {
int g_waitCount = 0;
}

std::shared_ptr<ado::Connection> getConnection(const QString& connectString)
{
    try {
        auto connection = std::make_shared<ado::Connection>();
        connection->setMode(ado::adModeReadWrite);
        connection->setCursorLocation(ado::adUseClient);
        connection->setConnectionString(connectString);
        connection->setConnectionTimeout(0);
        connection->setCommandTimeout(3600);
        connection->Open(QString(), QString(), QString(), ado::adOptionUnspecified);
        return connection;
    } catch (const std::exception&) {
        throw vb::Error(1001, u"getConnection"_s,
                        mdlLanguage::GetLangText(u"数据库连接不成功，请确认数据库服务是否存在，并输入正确的用户名及密码。"_s));
    }
}

void SetLoginString(bool integrated, const QString& user, const QString& password)
{
    // A user or password holding ";" or a quote is quoted, so that it reaches the server
    // unchanged instead of cutting the string.
    g_strLoginPart = ado::SqlOleDbLoginPart(integrated, vb::Trim(user), vb::Trim(password));
}

QString SqlText(const QString& value)
{
    return QString(value).replace(u'\'', u"''"_s);
}

void BeginWaitCursor()
{
    ++g_waitCount;
    if (g_waitCount == 1)
        vb::SetMousePointer(vb::pointer::Hourglass);
}

void EndWaitCursor()
{
    // An End without its Begin leaves the counter below 0; the pointer changes only when
    // the counter comes back to exactly 0.
    --g_waitCount;
    if (g_waitCount == 0)
        vb::SetMousePointer(vb::pointer::Default);
}

} // namespace Publics
