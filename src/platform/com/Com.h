// The component registry: VB's CreateObject by ProgID. Components are C++ classes derived
// from com::Object behind small abstract interfaces; a ProgID without a factory fails as
// VB does, with error 429. Tests bind a ProgID to a fake of their own with
// ScopedRegistration.
#pragma once

#include "vb/Error.h"

#include <QString>
#include <functional>
#include <memory>

namespace com {

class Object
{
public:
    virtual ~Object() = default;
};

using ObjectPtr = std::shared_ptr<Object>;
using Factory = std::function<ObjectPtr()>;

// Binds a ProgID (compared without regard to case) to a factory, replacing any earlier one.
void Register(const QString& progId, Factory factory);
void Unregister(const QString& progId);
bool IsRegistered(const QString& progId);

// CreateObject(progId): error 429 when nothing is registered or the factory gives nothing.
ObjectPtr CreateObject(const QString& progId);

// CreateObject and the late-bound call's interface in one: error 13 (type mismatch) when
// the object does not offer the interface the caller speaks to.
template <class Interface>
std::shared_ptr<Interface> CreateObjectAs(const QString& progId)
{
    auto object = std::dynamic_pointer_cast<Interface>(CreateObject(progId));
    if (!object)
        vb::Raise(vb::err::TypeMismatch, progId);
    return object;
}

// Replaces a ProgID's factory for the lifetime of the guard and restores the earlier one.
class ScopedRegistration
{
public:
    ScopedRegistration(const QString& progId, Factory factory);
    ~ScopedRegistration();
    ScopedRegistration(const ScopedRegistration&) = delete;
    ScopedRegistration& operator=(const ScopedRegistration&) = delete;

private:
    QString m_progId;
    Factory m_previous;
};

} // namespace com
