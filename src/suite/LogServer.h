// VOPBase.LogServer, the suite's log server, here its one service the carry-forward asks:
// the list of the suite's installed subsystems. The suite's set-up lists them in the
// registry store under SubSysKey, one subkey per subsystem with the values FSubSysID,
// FNumber and FName; a home without the list gets the subsystems a full installation has,
// written as the set-up would. The ids are those of an account set's t_SubSys (1 general
// ledger, 2 logistics, 3 fixed assets, 4 cash management, 5 receivables, 6 payables,
// 7 payroll), which is how the carry-forward knows which modules carry their own data.
#pragma once

#include "ado/Recordset.h"
#include "com/Com.h"

#include <QString>

namespace suite {

class ILogServer : public com::Object
{
public:
    // The installed subsystems, one row each in ascending FSubSysID: FSubSysID, FNumber,
    // FName. The property text names the account set the caller works on; the list is the
    // installation's, the same for every set.
    virtual ado::RecordsetPtr GetObjectList(QString& PropsString) = 0;
};

class LogServer : public ILogServer
{
public:
    static constexpr auto ProgId = u"VOPBase.LogServer";
    static constexpr auto SubSysKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\RZPRODUCT\\SubSys";

    ado::RecordsetPtr GetObjectList(QString& PropsString) override;
};

} // namespace suite
