// The ADO provider "SQLOLEDB.1": opens sessions of the embedded SQL Server and turns the
// server's messages into ADO error records as the OLE DB provider for SQL Server reports
// them (NativeError = the server's number, SQLState, HRESULT, Source, Description).
#pragma once

#include "ado/Provider.h"
#include "sqlsrv/SqlError.h"

#include <QList>

namespace sqlsrv {

inline constexpr auto ProviderName = "SQLOLEDB.1";
inline constexpr auto ProviderSource = "Microsoft OLE DB Provider for SQL Server";

// Registers "SQLOLEDB.1" with ADO; called once at start-up.
void RegisterProvider();

ado::ErrorRecord ToErrorRecord(const SqlError& error);
ado::ProviderError ToProviderError(const QList<SqlError>& errors);

} // namespace sqlsrv
