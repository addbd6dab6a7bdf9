// The data-source maker over the registry store.
#include "suite/DsnMaker.h"

#include "registry/Registry.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace suite {

namespace {

QString IniKey()
{
    return QString::fromUtf16(OdbcIniKey);
}

QString SourcesKey()
{
    return IniKey() + QStringLiteral("\\ODBC Data Sources");
}

} // namespace

void DsnMaker::GetDataSourceList(QStringList& names)
{
    names = registry::ValueNames(SourcesKey());
}

bool DsnMaker::CreateDsn(QString& name, const QString& driver, const QString& database, const QString& options,
                         const QString& user, const QString& password, const QString& description, bool asDefault,
                         const QString& attributes)
{
    name = vb::Trim(name);
    if (name.isEmpty() || vb::Trim(driver).isEmpty())
        vb::Raise(vb::err::InvalidCall, QString::fromUtf16(ProgId));
    const QString key = IniKey() + u'\\' + name;
    registry::Write(key, QStringLiteral("Driver"), driver);
    registry::Write(key, QStringLiteral("Server"), name);
    registry::Write(key, QStringLiteral("Database"), database);
    registry::Write(key, QStringLiteral("Options"), options);
    registry::Write(key, QStringLiteral("UserID"), user);
    registry::Write(key, QStringLiteral("Password"), password);
    registry::Write(key, QStringLiteral("Description"), description);
    registry::Write(key, QStringLiteral("Attributes"), attributes);
    registry::Write(SourcesKey(), name, driver);
    if (asDefault)
        registry::Write(IniKey() + QStringLiteral("\\Default"), driver, name);
    return true;
}

} // namespace suite
