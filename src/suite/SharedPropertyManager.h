// MTxSpm.SharedPropertyGroupManager.1, the shared property manager: named groups of named
// properties that live in this process and are seen by every component in it. A group is
// created with an isolation mode (how access is locked) and a release mode (whether it
// lives while referenced or as long as the process); asking again for an existing group or
// property hands out the existing one and says so.
#pragma once

#include "com/Com.h"
#include "vb/Variant.h"

#include <memory>

namespace suite {

namespace spm {
// Isolation: lock on each get and set of a value, or for the caller's whole method. One
// thread runs the system, so both take the group's lock around each access here.
constexpr qint32 LockSetGet = 0;
constexpr qint32 LockMethod = 1;
// Release: the group goes with its last reference, or lives until the process ends.
constexpr qint32 Standard = 0;
constexpr qint32 Process = 1;
} // namespace spm

class ISharedProperty : public com::Object
{
public:
    virtual vb::Variant Value() = 0;
    virtual void setValue(const vb::Variant& value) = 0;
};

class ISharedPropertyGroup : public com::Object
{
public:
    // The property of that name, created Empty when new; exists tells whether it was there.
    virtual std::shared_ptr<ISharedProperty> CreateProperty(const QString& name, bool& exists) = 0;
};

class ISharedPropertyGroupManager : public com::Object
{
public:
    // The group of that name, created with the given modes when new. For an existing group
    // exists becomes True and the two modes are set to those the group was created with.
    // Error 5 for a mode outside the two of each kind.
    virtual std::shared_ptr<ISharedPropertyGroup> CreatePropertyGroup(const QString& name, qint32& isolation, qint32& release,
                                                                      bool& exists) = 0;
};

class SharedPropertyGroupManager : public ISharedPropertyGroupManager
{
public:
    static constexpr auto ProgId = u"MTxSpm.SharedPropertyGroupManager.1";

    std::shared_ptr<ISharedPropertyGroup> CreatePropertyGroup(const QString& name, qint32& isolation, qint32& release,
                                                              bool& exists) override;
};

} // namespace suite
