// The database check's work: open the set, find its vouchers, look for one that does not
// balance.
#include "suite/DBCheck.h"

#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "suite/DbProbe.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace suite {

vb::Variant DBCheck::Check(const QString& connectString)
{
    const auto connection = std::make_shared<ado::Connection>();
    connection->Open(connectString);
    const bool hasVouchers =
        !connection->Execute(u"select 1 from sysobjects where xtype = 'U' and name = 't_VoucherEntry'"_s)->Eof();
    const vb::Variant answer = hasVouchers ? vb::Variant(!HasUnbalancedVoucher(*connection)) : vb::Null();
    connection->Close();
    return answer;
}

} // namespace suite
