// SQLite functions that raise SQL Server's errors where SQLite would go on silently: a
// subquery used as a value gives its only row's value, NULL without rows, and fails with
// 512 when it returns more than one row (SQLite would take the first).
#pragma once

struct sqlite3;

namespace sqlsrv {

// Registers tsql_single(v), the aggregate over the rows of a subquery used as a value.
void RegisterChecks(sqlite3* db);

} // namespace sqlsrv
