// T-SQL's "+", "-", "*", "/" and "%" reach SQLite as the engine's two-argument functions. A chain
// of one operator is written as one call with every operand ("tsql_add(a, b, c)") so that
// SQLite's parser meets no deep nesting; these variadic forms fold their operands left to
// right through the two-argument function itself, which keeps every rule of the operator.
#pragma once

struct sqlite3;

namespace sqlsrv {

// Registers tsql_add, tsql_subtract, tsql_multiply, tsql_div and tsql_mod of three operands and more.
void RegisterFolds(sqlite3* db);
// Lets go of the statements the folds keep; before the connection closes.
void ForgetFolds(sqlite3* db);

} // namespace sqlsrv
