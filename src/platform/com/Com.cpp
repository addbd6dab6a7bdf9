// The process's table of ProgIDs and their factories.
#include "com/Com.h"

#include <map>

namespace com {

namespace {
// Keyed by lower-case ProgID; a function-local static, so it exists from the first call, even when
// that call comes from another static initializer.
std::map<QString, Factory>& Factories()
{
    static std::map<QString, Factory> factories;
    return factories;
}

Factory Lookup(const QString& progId)
{
    // A ProgID that is not registered yields an empty Factory, which tests false in IsRegistered
    // and CreateObject.
    const auto it = Factories().find(progId.toLower());
    return it == Factories().end() ? Factory() : it->second;
}
} // namespace

void Register(const QString& progId, Factory factory)
{
    Factories()[progId.toLower()] = std::move(factory);
}

void Unregister(const QString& progId)
{
    Factories().erase(progId.toLower());
}

bool IsRegistered(const QString& progId)
{
    return bool(Lookup(progId));
}

ObjectPtr CreateObject(const QString& progId)
{
    const Factory factory = Lookup(progId);
    // A missing factory and a factory that returns null both end in error 429.
    ObjectPtr object = factory ? factory() : nullptr;
    if (!object)
        throw vb::Error(vb::err::CantCreateObject, progId, vb::ErrorText(vb::err::CantCreateObject));
    return object;
}

// m_previous is read before Register replaces the entry; in the other order the guard would save
// its own factory.
ScopedRegistration::ScopedRegistration(const QString& progId, Factory factory) : m_progId(progId), m_previous(Lookup(progId))
{
    Register(progId, std::move(factory));
}

ScopedRegistration::~ScopedRegistration()
{
    // Nested guards on one ProgID restore correctly only when destroyed in reverse order of
    // creation.
    if (m_previous)
        Register(m_progId, std::move(m_previous));
    else
        Unregister(m_progId);
}

} // namespace com
