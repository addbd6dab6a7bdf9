// The checking functions (see Checks.h).
#include "sqlsrv/Checks.h"
#include "sqlsrv/Functions.h"

#include <QByteArray>
#include <sqlite3.h>

namespace sqlsrv {

namespace {

// The per-query state of tsql_single, which SQLite allocates zero-filled on the first row, so seen
// starts false.
struct Single
{
    sqlite3_value* value;
    bool seen;
};

void SingleStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* single = static_cast<Single*>(sqlite3_aggregate_context(context, sizeof(Single)));
    if (!single)
        return sqlite3_result_error_nomem(context);
    // A second row means the subquery gave more than one value, so the query fails with SQL
    // Server's error 512 instead of keeping the first.
    if (single->seen) {
        const QByteArray message =
            FunctionErrorText(
                512,
                QStringLiteral(
                    "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= , >, >= "
                    "or when the subquery is used as an expression."))
                .toUtf8();
        sqlite3_result_error(context, message.constData(), int(message.size()));
        return;
    }
    single->seen = true;
    // Duplicated because argv values are valid only during this step call.
    single->value = sqlite3_value_dup(argv[0]);
}

void SingleFinal(sqlite3_context* context)
{
    // A size of 0 allocates nothing: with no rows this gives null and the result is NULL.
    auto* single = static_cast<Single*>(sqlite3_aggregate_context(context, 0));
    if (!single || !single->seen) {
        sqlite3_result_null(context);
        return;
    }
    // SQLite copies the value into the result, so the duplicate is freed right after.
    sqlite3_result_value(context, single->value);
    sqlite3_value_free(single->value);
}

} // namespace

void RegisterChecks(sqlite3* db)
{
    sqlite3_create_function_v2(db, "tsql_single", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, &SingleStep,
                               &SingleFinal, nullptr);
}

} // namespace sqlsrv
