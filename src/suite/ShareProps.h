// PropHub.ShareProps, the suite's shared-properties component: components running in one
// process publish named values (the user name, the property string) under that process's
// id for each other to read. Every instance works on the one store of this process, so a
// value one caller publishes is what the next caller reads.
#pragma once

#include "com/Com.h"
#include "vb/Variant.h"

namespace suite {

class IShareProps : public com::Object
{
public:
    // Publishes a value under a name for a process, replacing the earlier one.
    virtual void addproperty(qint32 processId, const QString& name, const vb::Variant& value) = 0;
    // The value published last under the name for the process; Empty when none was.
    virtual vb::Variant getproperty(qint32 processId, const QString& name) = 0;
};

class ShareProps : public IShareProps
{
public:
    static constexpr auto ProgId = u"PropHub.ShareProps";

    void addproperty(qint32 processId, const QString& name, const vb::Variant& value) override;
    vb::Variant getproperty(qint32 processId, const QString& name) override;
};

// The connection string of a property text, between "ConnectString={" and the last "}";
// "" when the text holds none.
QString PropsConnectString(const QString& propsText);

} // namespace suite
