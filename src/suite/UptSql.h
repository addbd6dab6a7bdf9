// VopAutoUpt.CUptSql, the suite's update component as the wizard meets it: it tells the
// current service-pack version of the installed product, which is the version the
// installed upgrade list (SqlSrv\Upgrade.Lst beside the component) brings account sets to.
#pragma once

#include "com/Com.h"

#include <QString>

class KeyDict;

namespace suite {

class IUptSql : public com::Object
{
public:
    // The current service-pack version; the record holds IsOracle and sSPVer (the asking
    // set's version), which do not change the answer. Raises when the list cannot be read.
    virtual QString GetSPVersion(KeyDict& parameters) = 0;
};

class UptSql : public IUptSql
{
public:
    static constexpr auto ProgId = u"VopAutoUpt.CUptSql";

    QString GetSPVersion(KeyDict& parameters) override;
};

} // namespace suite
