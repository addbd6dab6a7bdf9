// The data-source maker over the registry store.
#include "suite/DsnMaker.h"

#include "registry/Registry.h"
#include "vb/Error.h"
#include "vb/Strings.h"

using namespace Qt::StringLiterals;

namespace suite {

namespace {

QString IniKey()
{
    return QString::fromUtf16(OdbcIniKey);
}

QString SourcesKey()
{
    return IniKey() + u"\\ODBC Data Sources"_s;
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
    // The name is trimmed in place, so the caller gets back the name actually registered; a blank
    // name or driver raises before any registry write.
    name = vb::Trim(name);
    if (name.isEmpty() || vb::Trim(driver).isEmpty())
        vb::Raise(vb::err::InvalidCall, QString::fromUtf16(ProgId));
    const QString key = IniKey() + u'\\' + name;
    registry::Write(key, u"Driver"_s, driver);
    registry::Write(key, u"Server"_s, name);
    registry::Write(key, u"Database"_s, database);
    registry::Write(key, u"Options"_s, options);
    registry::Write(key, u"UserID"_s, user);
    registry::Write(key, u"Password"_s, password);
    registry::Write(key, u"Description"_s, description);
    registry::Write(key, u"Attributes"_s, attributes);
    // Listing the name under "ODBC Data Sources" with its driver as the data is what makes
    // GetDataSourceList return this source.
    registry::Write(SourcesKey(), name, driver);
    if (asDefault)
        registry::Write(IniKey() + u"\\Default"_s, driver, name);
    return true;
}

} // namespace suite
