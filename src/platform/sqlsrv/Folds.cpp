// The variadic arithmetic functions (see Folds.h).
#include "sqlsrv/Folds.h"

#include <QByteArray>
#include <sqlite3.h>

namespace sqlsrv {

namespace {

// One per registered name. SQLite owns it as the function's user data and hands it to Forget when
// the function is removed.
struct Fold
{
    QByteArray name;
    sqlite3_stmt* step = nullptr; // "SELECT name(?1, ?2)", prepared on first use
};

// Folds left to right. For tsql_add(1, 2, 3), 1 and 2 give 3, then 3 and 3 give 6. With a single
// argument, that argument comes back unchanged.
void Folded(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* fold = static_cast<Fold*>(sqlite3_user_data(context));
    sqlite3* db = sqlite3_context_db_handle(context);
    if (!fold->step) {
        QByteArray sql("SELECT ");
        sql.append(fold->name).append("(?1, ?2)");
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &fold->step, nullptr)
            != SQLITE_OK) {
            sqlite3_result_error(context, sqlite3_errmsg(db), -1);
            return;
        }
    }
    sqlite3_value* total = sqlite3_value_dup(argv[0]);
    for (int i = 1; i < argc; ++i) {
        sqlite3_bind_value(fold->step, 1, total);
        sqlite3_bind_value(fold->step, 2, argv[i]);
        // Binding copies the value, so the running total can be freed before the step.
        sqlite3_value_free(total);
        total = nullptr;
        if (sqlite3_step(fold->step) != SQLITE_ROW) {
            // The two-argument function's own error ("tsql#8134#Divide by zero ...").
            const QByteArray message = sqlite3_errmsg(db);
            // The message is copied first, then the reset readies the statement for the next call.
            sqlite3_reset(fold->step);
            sqlite3_result_error(context, message.constData(), int(message.size()));
            return;
        }
        // A column's value lasts only until the reset, so it is duplicated before it.
        total = sqlite3_value_dup(sqlite3_column_value(fold->step, 0));
        sqlite3_reset(fold->step);
    }
    sqlite3_result_value(context, total);
    sqlite3_value_free(total);
}

void Forget(void* data)
{
    auto* fold = static_cast<Fold*>(data);
    sqlite3_finalize(fold->step);
    delete fold;
}

constexpr const char* Names[] = {"tsql_add", "tsql_subtract", "tsql_multiply", "tsql_div", "tsql_mod"};

} // namespace

void RegisterFolds(sqlite3* db)
{
    // Arity -1 takes any count. SQLite prefers the exact two-argument function, so the prepared
    // "(?1, ?2)" call never reaches this fold.
    for (const char* name : Names)
        sqlite3_create_function_v2(db, name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, new Fold{name}, &Folded, nullptr, nullptr,
                                   &Forget);
}

void ForgetFolds(sqlite3* db)
{
    // Removing a function destroys its data, and with it the fold's statement.
    for (const char* name : Names)
        sqlite3_create_function_v2(db, name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace sqlsrv
