// The database-check component's work: find the account set, open it, look for unbalanced
// vouchers.
#include "suite/DbProbe.h"

#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "runtime/KeyDict.h"
#include "suite/AcctMgr.h"
#include "suite/SuiteText.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// The registered connection string of the account set whose database is dbName; raises
// when none is registered under it.
QString RegisteredConnectString(const QString& dbName)
{
    const ado::RecordsetPtr accounts = AcctMgr().GetAccountList();
    for (; !accounts->Eof(); accounts->MoveNext()) {
        if (vb::CStr(accounts->Fields().Item(u"FDBName"_s).Value()).compare(dbName, Qt::CaseInsensitive) == 0)
            return vb::CStr(accounts->Fields().Item(u"FConnectString"_s).Value());
    }
    throw vb::Error(AcctMgr::ErrUnknownAccount, QString::fromUtf16(CheckDB::Source),
                    LangText(u"没有以数据库“%1”登记的账套。"_s).arg(dbName));
}

} // namespace

bool HasUnbalancedVoucher(ado::Connection& connection)
{
    return !connection
                .Execute(u"select top 1 FVoucherID from t_VoucherEntry group by FVoucherID"
                         " having sum(case when FDC = 1 then FAmount else -FAmount end) <> 0"_s)
                ->Eof();
}

bool CheckDB::StartCheck(std::shared_ptr<KeyDict>& DctDbCheck)
{
    const QString dbName = vb::Trim(vb::CStr(DctDbCheck->Item(u"DbName"_s)));
    const auto connection = std::make_shared<ado::Connection>();
    connection->Open(RegisteredConnectString(dbName));
    const bool balanced = !HasUnbalancedVoucher(*connection);
    connection->Close();
    return balanced;
}

} // namespace suite
