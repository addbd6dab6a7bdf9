// The provider registry behind ADO's "Provider=" entry. A name is compared without regard
// to case, and a version suffix (".1") may be left out on either side: "SQLOLEDB.1" finds a
// provider registered as "SQLOLEDB", and "SQLOLEDB" finds one registered as "SQLOLEDB.1".
// Two different versions never stand for each other.
#include "ado/Provider.h"

#include "ado/AdoError.h"

#include <QMutex>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ado {
namespace {

struct Registry
{
    QMutex mutex;
    QMap<QString, ProviderFactory> factories; // keyed by the lower-cased name as registered
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// "sqloledb.1" -> "sqloledb"; a name without a numeric suffix stays as it is.
QString WithoutVersion(const QString& name)
{
    static const QRegularExpression suffix(u"\\.\\d+$"_s);
    return QString(name).remove(suffix);
}

// ADO's default provider when the connection string names none.
QString RequestedProvider(const ConnectProperties& properties)
{
    const QString named = properties.value(u"provider"_s).trimmed();
    return named.isEmpty() ? u"msdasql"_s : named.toLower();
}

ProviderFactory FindFactory(const QString& requested)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    if (auto exact = r.factories.constFind(requested); exact != r.factories.cend())
        return exact.value();
    const QString base = WithoutVersion(requested);
    for (auto it = r.factories.cbegin(); it != r.factories.cend(); ++it) {
        const bool registeredUnversioned = it.key() == WithoutVersion(it.key());
        const bool requestedUnversioned = requested == base;
        if ((registeredUnversioned && it.key() == base) || (requestedUnversioned && WithoutVersion(it.key()) == requested))
            return it.value();
    }
    return {};
}

} // namespace

void RegisterProvider(const QString& name, ProviderFactory factory)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.factories.insert(name.trimmed().toLower(), std::move(factory));
}

void UnregisterProvider(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.factories.remove(name.trimmed().toLower());
}

std::unique_ptr<Session> OpenSession(const ConnectProperties& properties)
{
    const ProviderFactory factory = FindFactory(RequestedProvider(properties));
    if (!factory)
        Raise(err::ProviderNotFound, progid::Connection());
    std::unique_ptr<Session> session = factory(properties);
    if (!session)
        Raise(err::ProviderNotFound, progid::Connection());
    return session;
}

} // namespace ado
