// The T-SQL engine: runs compiled statements on the session's SQLite connection. Simple
// statements run inside a savepoint each, so a failure leaves no trace of its statement;
// control flow and variables are carried out here. Variables live for one batch (the
// statements ParseBatch compiled together).
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/Exact.h"
#include "sqlsrv/Checks.h"
#include "sqlsrv/Folds.h"
#include "sqlsrv/ServerSqlite.h"
#include "sqlsrv/SqlError.h"
#include "vb/Variant.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <limits>

using namespace Qt::StringLiterals;

namespace sqlsrv {

// ---- connection ------------------------------------------------------------------
void Engine::Private::open(const QString& database)
{
    // The shared lock is taken before the file is opened, so a database that a drop, detach or
    // restore holds whole is refused here and is never opened under it. If the open then fails,
    // the catch below erases the map entry, which destroys the lock held for the name before the
    // error goes on.
    holdInUse(database);
    sqlite3* handle = nullptr;
    try {
        const QString path = catalog.hostDataFile(database);
        // Opened read-write without SQLITE_OPEN_CREATE, so a missing data file fails instead of
        // being made empty. SQLite may hand back a handle even when the open fails, so it is
        // closed before throwing.
        if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, FileSystemName()) != SQLITE_OK) {
            sqlite3_close(handle);
            throw CannotOpenDatabase(database, catalog.loginName());
        }
    } catch (...) {
        inUse.erase(database.toLower());
        throw;
    }
    // The previous connection's attachments, triggers and trigger caches belong to a handle that
    // is gone, so they are cleared for the new one.
    db = handle;
    mainDatabase = database;
    attached.clear();
    triggers.clear();
    triggerSignatures.clear();
    staleTriggers.clear();
    triggerChecks.clear();
    // The busy timeout is set per connection, so the session's LOCK_TIMEOUT is applied again each
    // time the main file is reopened (after USE or release).
    sqlite3_busy_timeout(db, lockTimeout);
    // Caps any single text or blob on this connection at MaxValueBytes; a longer value makes
    // SQLite fail the statement.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    // A statement that changes more pages than the cache holds writes them out each time it
    // fills, syncing the journal first: with SQLite's 2 MiB that is a sync every 500 pages
    // of a large delete. 16 MiB makes those syncs few; the commit syncs as before.
    Exec(db, u"PRAGMA cache_size = -16384"_s);
    // This SQLite zeroes every page a delete frees, journaling and writing it again: a large
    // delete cost nearly twice its writes. Freed pages keep their bytes, as SQL Server's
    // deallocated pages do; what stays on pages in use is still cleared (FAST). Databases
    // attached later take the main one's setting.
    Exec(db, u"PRAGMA secure_delete = FAST"_s);
    // SQLite calls Interrupt about every 10000 virtual machine steps; a nonzero answer aborts the
    // running statement with SQLITE_INTERRUPT. This is how setTimeout's deadline stops a long
    // SQLite statement.
    sqlite3_progress_handler(db, 10000, &Interrupt, this);
    // "x" is a name, never a text (SQLite would otherwise take an unknown name as one).
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // SQLite's Bloom filter for joins hashes a text by its length, so under a collation that
    // takes texts of different lengths as equal ('a' = 'a  ', an exact number in two stored
    // forms) a join would miss rows: switched off.
    constexpr int BloomFilter = 0x00080000, BloomPulldown = 0x00100000;
    // The test control switches off the optimizations whose bits are set, here only the two named
    // above.
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, BloomFilter | BloomPulldown);
    // Functions are registered per connection, so each open registers them again; the session
    // functions get `this` as their user data.
    RegisterFunctions(db);
    RegisterFolds(db);
    RegisterChecks(db);
    registerSessionFunctions();
    // Loads the main schema's triggers into the session's caches that were cleared above.
    syncTriggers(u"main"_s);
}

void Engine::Private::holdInUse(const QString& database)
{
    // An empty lock file means the catalog gives this database no lock, so none is taken. A name
    // already in inUse (keyed lower-case) is not locked a second time by the same session.
    const QString lockFile = catalog.databaseLockFile(database);
    if (lockFile.isEmpty() || inUse.count(database.toLower()))
        return;
    try {
        // Waits up to 10 seconds for a drop, detach or restore holding the lock whole. Both a lock
        // not taken in time and a lock file that cannot be made end in the same
        // CannotOpenDatabase.
        auto lock = std::make_unique<DatabaseLock>(lockFile, DatabaseLock::Mode::Shared, 10000);
        if (lock->held()) {
            inUse[database.toLower()] = std::move(lock);
            return;
        }
    } catch (const OsFailure&) {
    }
    throw CannotOpenDatabase(database, catalog.loginName());
}

// SET LOCK_TIMEOUT: how long a statement waits for another connection's lock before 1222;
// -1 waits for as long as it takes.
void Engine::Private::waitForLocks(int milliseconds)
{
    // A negative value becomes INT_MAX milliseconds, which in practice is no limit. For example -1
    // gives INT_MAX, 500 waits half a second, and 0 makes a locked table fail at once.
    lockTimeout = milliseconds < 0 ? std::numeric_limits<int>::max() : milliseconds;
    sqlite3_busy_timeout(db, lockTimeout);
}

int Engine::Private::Interrupt(void* self)
{
    // This is a C callback for SQLite's progress handler, so the session arrives as the void
    // pointer registered in open.
    return static_cast<Private*>(self)->deadline.hasExpired() ? 1 : 0;
}

void Engine::Private::checkDeadline() const
{
    // The progress handler stops only statements that SQLite itself runs; loops carried out here
    // check the deadline between passes.
    if (deadline.hasExpired())
        throw QueryTimeout();
}

void Engine::Private::close()
{
    // The folds and the cached catalog are forgotten while the handle is still valid.
    ForgetFolds(db);
    forgetCatalog();
    // sqlite3_close_v2 defers the real close until every statement still prepared on the handle is
    // finalized, instead of failing as sqlite3_close would.
    sqlite3_close_v2(db);
    db = nullptr;
    // The shared locks are let go only after the files are closed, so no other process can take a
    // database whole while this connection still has it open.
    inUse.clear(); // the files attached to it are closed with it
}

void Engine::Private::use(const QString& database)
{
    // Called for its check alone, before anything changes.
    catalog.hostDataFile(database); // raises 911 for a database that does not exist
    // schemaOf runs before `current` changes, so if it throws, the session stays in its old
    // database.
    schemaOf(database);
    const QString left = current;
    current = database;
    // The database just left is given up only now, after the new one has been made current.
    letGo(left);
}

// A database the session has left stays open only while something of the session still
// needs it: a transaction, or #temp tables (which live on the connection of the main file,
// so that file stays until they are gone, even past several USEs).
void Engine::Private::letGo(const QString& database)
{
    // While a transaction is open, every file it touched stays; a later USE or release looks at
    // them again.
    if (inTransaction())
        return;
    // A USE of the database already current leaves its attachment alone; only a different database
    // that is attached is detached.
    if (database.compare(current, Qt::CaseInsensitive) != 0 && attached.contains(database.toLower()))
        detach(database);
    // The main file is swapped for the current database once no #temp tables tie the session to
    // it. For example, with main A, USE B attaches B; letGo(A) then closes A, and open(B) makes B
    // the main file with no attachments.
    if (mainDatabase.compare(current, Qt::CaseInsensitive) != 0 && !hasTempTables()) {
        close();
        open(current);
    }
}

void Engine::Private::detach(const QString& database)
{
    // `attached` maps a lower-cased database name to its schema name on this connection.
    const QString schema = attached.take(database.toLower());
    // Triggers, their caches and the catalog are dropped before DETACH, so no cached state still
    // names a schema that is gone.
    forgetTriggers(schema);
    triggerSignatures.remove(schema);
    staleTriggers.remove(schema);
    triggerChecks.remove(schema);
    forgetCatalog();
    Exec(db, u"DETACH DATABASE "_s + schema);
    // The shared lock is released only after the file is detached.
    inUse.erase(database.toLower());
}

bool Engine::Private::hasTempTables()
{
    return !tempTables().isEmpty();
}

void Engine::Private::registerSessionFunctions()
{
    // Each function is registered in both its argument counts under one C function, which tells
    // the two apart by argc.
    sqlite3_create_function_v2(db, "tsql_db_name", 0, SQLITE_UTF8, this, &DbName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_db_name", 1, SQLITE_UTF8, this, &DbName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_suser_sname", 0, SQLITE_UTF8, this, &LoginName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_suser_sname", 1, SQLITE_UTF8, this, &LoginName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_object_id", 1, SQLITE_UTF8, this, &ObjectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_object_id", 2, SQLITE_UTF8, this, &ObjectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_object_name", 1, SQLITE_UTF8, this, &ObjectNameOf, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_objectproperty", 2, SQLITE_UTF8, this, &ObjectProperty, nullptr, nullptr, nullptr);
    // tsql_type_fact depends on nothing of the session, so it gets no user data and is marked
    // deterministic, which lets SQLite fold or reuse its result.
    sqlite3_create_function_v2(db, "tsql_type_fact", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &TypeFact, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "tsql_fire", 3, SQLITE_UTF8, this, &Fire, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_identity", 1, SQLITE_UTF8, this, &DrawIdentity, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_ident", 2, SQLITE_UTF8, this, &IdentityFact, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_variable", 1, SQLITE_UTF8, this, &VariableValue, nullptr, nullptr, nullptr);
}

// DB_NAME(): the current database; DB_NAME(id): master's sysdatabases names it.
void Engine::Private::DbName(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    // With no argument the answer is the session's current database, read without a query.
    if (argc == 0) {
        const QByteArray name = self->current.toUtf8();
        sqlite3_result_text(context, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        return;
    }
    AnswerFunction(context, [&] {
        // The name is looked up in master's sysdatabases through whatever schema master has on
        // this connection; an unknown id gives NULL.
        Prepared query(self->db, u"SELECT name FROM "_s + self->schemaOf(u"master"_s) + u".sysdatabases WHERE dbid = ?1"_s,
                       QString(), self->current);
        // The argument is read as a 64-bit integer, so a text or real id is converted by SQLite's
        // usual rules.
        sqlite3_bind_int64(query.handle(), 1, sqlite3_value_int64(argv[0]));
        if (query.step())
            sqlite3_result_value(context, sqlite3_column_value(query.handle(), 0));
        else
            sqlite3_result_null(context);
    });
}

void Engine::Private::LoginName(sqlite3_context* context, int, sqlite3_value**)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    // SQLITE_TRANSIENT makes SQLite copy the text, since `name` is freed when the function
    // returns.
    const QByteArray name = self->catalog.loginName().toUtf8();
    sqlite3_result_text(context, name.constData(), int(name.size()), SQLITE_TRANSIENT);
}

void Engine::Private::VariableValue(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    AnswerFunction(context, [&] {
        // The argument is the variable's name as text; lookup raises 137 for an undeclared one.
        const QVariant value = self->lookup(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))));
        // Handed over as a bound variable is, through a statement that only gives it back.
        Prepared given(self->ownStatements, self->db, u"SELECT ?1"_s, self->current);
        BindValue(given.handle(), 1, value);
        given.step();
        // sqlite3_result_value copies the value, so the result stays valid after `given` is
        // finalized.
        sqlite3_result_value(context, sqlite3_column_value(given.handle(), 0));
    });
}

// ---- running ---------------------------------------------------------------------
QVariant Engine::Private::lookup(const QString& name)
{
    // Names beginning with "@__" are read as the server's globals, not as declared variables.
    if (name.startsWith(u"@__"_s)) {
        const QString global = name.mid(3);
        if (global == u"rowcount"_s)
            return rowCount;
        if (global == u"identity"_s)
            return identity;
        if (global == u"scope_identity"_s)
            return scopeIdentity;
        if (global == u"error"_s)
            return lastError;
        if (global == u"trancount"_s)
            return tranCount;
        if (global == u"version"_s)
            return u"Microsoft SQL Server (embedded, on SQLite " SQLITE_VERSION ")"_s;
        if (global == u"servername"_s)
            return QString();
        if (global == u"spid"_s)
            return 51;
        if (global == u"fetch_status"_s)
            return fetchStatus;
        // An unknown global gives 0, not an error.
        return 0;
    }
    // `types` holds the batch's declarations. A variable that is declared but never assigned gives
    // an invalid QVariant, which is bound as NULL.
    if (!types.contains(name))
        throw SqlError(137, u"Must declare the scalar variable \"%1\"."_s.arg(name), 15);
    return variables.value(name);
}

std::unique_ptr<Prepared> Engine::Private::prepare(const QString& sql, const TsqlNode& node)
{
    // The statement gets the session's parameter markers and its variables, each variable read
    // through lookup as it is bound.
    auto prepared = std::make_unique<Prepared>(db, sql, node.text, current);
    prepared->bind(markers, [this](const QString& name) { return lookup(name); });
    return prepared;
}

void Engine::Private::addCount(qint64 count)
{
    // @@ROWCOUNT is always set; a rows-affected result is added only when NOCOUNT is off and a
    // caller is collecting results.
    rowCount = count;
    if (!noCount && results) {
        ado::Result result;
        result.rowsAffected = count;
        results->append(result);
    }
}

QVariant Engine::Private::evaluate(const SqlText& expression, const TsqlNode& node)
{
    auto query = prepare(u"SELECT "_s + render(expression), node);
    // An expression that yields no row, as when its FROM is empty, counts as NULL.
    if (!query->step())
        return QVariant();
    return ReadCell(query->handle(), 0);
}

QVariant Engine::Private::ReadCell(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_NULL: return QVariant();
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    // The default case is SQLITE_TEXT. The length is passed, so the text is not cut short at a
    // zero byte.
    default: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
    }
}

// A value converted to a variable's declared type, as T-SQL assigns.
QVariant Engine::Private::converted(const QVariant& value, const TsqlType& type)
{
    // NULL stays NULL under any declared type, without a call to tsql_convert.
    if (!value.isValid() || vb::IsNull(value))
        return QVariant();
    Prepared convert(ownStatements, db, u"SELECT tsql_convert(?1, ?2)"_s, current);
    // The declared type goes in as its declaration text, and tsql_convert does the conversion on
    // the SQL side.
    BindValue(convert.handle(), 1, type.declaration());
    BindValue(convert.handle(), 2, value);
    convert.step();
    return ReadCell(convert.handle(), 0);
}

void Engine::Private::assign(const QString& variable, const QVariant& value)
{
    if (!types.contains(variable))
        throw SqlError(137, u"Must declare the scalar variable \"%1\"."_s.arg(variable), 15);
    variables.insert(variable, converted(value, types.value(variable)));
}

bool Engine::Private::condition(const TsqlNode& node)
{
    // The CASE turns false and NULL (unknown) both into 0, so only a true condition runs the
    // branch. For example, `@x = 1` with @x NULL gives 0.
    return evaluate(SqlText(u"CASE WHEN "_s) << node.sql << u" THEN 1 ELSE 0 END"_s, node).toInt() == 1;
}

Flow Engine::Private::runBlock(const QList<TsqlNodePtr>& statements)
{
    // Stops at the first statement whose flow is not Next, so Break, Continue and Return reach the
    // enclosing WHILE or the caller.
    for (const TsqlNodePtr& statement : statements) {
        const Flow flow = run(*statement);
        if (flow != Flow::Next)
            return flow;
    }
    return Flow::Next;
}

void Engine::Private::runQuery(const TsqlNode& node)
{
    auto query = prepare(render(node.sql), node);
    ado::Result result;
    result.hasRows = true;
    result.countSent = !noCount;
    // All rows are read into memory before the result is handed on; @@ROWCOUNT is their number.
    result.rowSet = query->readAll();
    rowCount = result.rowSet.rows.size();
    if (results)
        results->append(result);
}

// Each row assigns its values in turn. Where the items read no variable only the last row's
// values can remain, so only they are converted; where they do, each row is computed after
// the one before it has assigned (see tsql_variable).
void Engine::Private::runSelectAssign(const TsqlNode& node)
{
    auto query = prepare(render(node.sql), node);
    // `count` counts every row read, even when only the last row's values are assigned.
    qint64 count = 0;
    QList<QVariant> last;
    while (query->step()) {
        ++count;
        last.clear();
        for (int i = 0; i < node.variables.size(); ++i)
            last.append(ReadCell(query->handle(), i));
        // node.flag marks items that read a variable, and then each row is assigned before the
        // next is computed.
        if (node.flag)
            assignAll(node.variables, last);
    }
    // With no rows, `last` is empty and nothing is assigned, so the variables keep their old
    // values. With 3 rows and no flag, only the third row's values are converted and assigned, and
    // @@ROWCOUNT is 3.
    if (!node.flag)
        assignAll(node.variables, last);
    rowCount = count;
}

void Engine::Private::assignAll(const QStringList& variables, const QList<QVariant>& values)
{
    // Walks the values, so `variables` must have at least as many names as there are values.
    for (int i = 0; i < values.size(); ++i)
        assign(variables.at(i), values.at(i));
}

void Engine::Private::runDeclare(const TsqlNode& node)
{
    for (int i = 0; i < node.variables.size(); ++i) {
        const QString& name = node.variables.at(i);
        // `types` is cleared only when a new batch starts, so a second DECLARE of a name in one
        // batch fails here, even in another branch.
        if (types.contains(name))
            throw SqlError(
                134,
                u"The variable name '%1' has already been declared. Variable names must be unique within a query batch or stored procedure."_s
                    .arg(name),
                15);
        // The type is known, and the variable set to NULL, before its initial value is evaluated,
        // so an initializer that reads the variable sees NULL.
        types.insert(name, node.types.at(i));
        variables.insert(name, QVariant());
        if (!node.initialValues.at(i).isEmpty())
            assign(name, evaluate(node.initialValues.at(i), node));
    }
}

// RAISERROR (message, severity, state, arguments...): the message with its %d and %s
// markers filled; a severity up to 10 is information only, and the batch goes on.
void Engine::Private::raiseError(const TsqlNode& node)
{
    const QString format = ShownText(evaluate(node.sql, node).toString());
    // values[0] is the severity and values[1] the state; the message's own arguments start at
    // index 2.
    const int severity = evaluate(node.values.at(0), node).toInt();
    const int state = evaluate(node.values.at(1), node).toInt();
    // Matches %% and printf-style markers; flags, width, precision and size are matched but not
    // applied, and the argument's text goes in as it is.
    static const QRegularExpression marker(uR"(%%|%[-+ 0#]*\d*(?:\.\d+)?(?:I64|h|l)?[dixXuso])"_s);
    QString message;
    int from = 0;
    int argument = 2;
    for (auto it = marker.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The text between markers is copied as is. For example, 'Row %d of %s' with 5 and 'x'
        // gives 'Row 5 of x'.
        message += format.mid(from, m.capturedStart() - from);
        from = int(m.capturedEnd());
        if (m.captured() == u"%%"_s)
            message += u'%';
        else if (argument < node.values.size())
            message += ShownText(evaluate(node.values.at(argument++), node).toString());
        else
            message += u"(null)"_s;
    }
    message += format.mid(from);
    // A severity of 10 or less raises nothing and sets no @@ERROR; the batch simply goes on.
    if (severity <= 10)
        return;
    const SqlError error(50000, message, severity, state);
    // In a trigger the message reaches the caller and the trigger goes on: only a ROLLBACK
    // undoes the statement that fired it.
    if (!firing.isEmpty()) {
        // Inside a trigger the error is recorded and @@ERROR set, and the trigger's next statement
        // runs.
        errors.append(error);
        lastError = error.number();
        return;
    }
    throw error;
}

Engine::Private::Cursor& Engine::Private::cursor(const QString& name)
{
    if (!cursors.contains(name))
        throw SqlError(16916, u"A cursor with the name '%1' does not exist."_s.arg(name));
    return cursors[name];
}

void Engine::Private::runCursor(const TsqlNode& node)
{
    switch (node.kind) {
    case TsqlNode::DeclareCursor:
        if (cursors.contains(node.name))
            throw SqlError(16915, u"A cursor with the name '%1' already exists."_s.arg(node.name));
        // The declaration node is copied, so the cursor keeps its query after the batch's nodes
        // are gone; it starts with no rows, at position 0 and closed.
        cursors.insert(node.name, Cursor{std::make_shared<const TsqlNode>(node), {}, 0, false});
        return;
    case TsqlNode::OpenCursor: {
        Cursor& c = cursor(node.name);
        if (c.open)
            throw SqlError(16905, u"The cursor is already open."_s);
        // The query runs once, at OPEN, and all its rows are kept; later changes to the tables do
        // not show in FETCH.
        auto query = prepare(render(c.declaration->sql), node);
        const int count = sqlite3_column_count(query->handle());
        c.rows.clear();
        while (query->step()) {
            QList<QVariant> row;
            for (int i = 0; i < count; ++i)
                row.append(ReadCell(query->handle(), i));
            c.rows.append(row);
        }
        // Reopening a closed cursor reruns its query and starts from the first row again.
        c.position = 0;
        c.open = true;
        return;
    }
    case TsqlNode::FetchCursor: {
        Cursor& c = cursor(node.name);
        if (!c.open)
            throw SqlError(16917, u"Cursor is not open."_s);
        // Past the last row, @@FETCH_STATUS is -1 and the INTO variables keep their values.
        if (c.position >= c.rows.size()) {
            fetchStatus = -1;
            return;
        }
        // The position moves on before the count check, so a mismatched FETCH still uses up its
        // row.
        const QList<QVariant>& row = c.rows.at(c.position++);
        if (row.size() != node.variables.size())
            throw SqlError(
                16924, u"Cursorfetch: The number of variables declared in the INTO list must match that of selected columns."_s);
        for (int i = 0; i < row.size(); ++i)
            assign(node.variables.at(i), row.at(i));
        fetchStatus = 0;
        return;
    }
    case TsqlNode::CloseCursor:
        // CLOSE drops the rows but keeps the declaration, so the cursor can be opened again.
        cursor(node.name).open = false;
        cursor(node.name).rows.clear();
        return;
    default:
        // Only DEALLOCATE reaches this case; the lookup raises 16916 for an unknown name before
        // anything is removed.
        cursor(node.name);
        cursors.remove(node.name);
        return;
    }
}

bool RollsBackTransaction(const SqlError& error)
{
    // Conversion errors, a deadlock, nesting too deep, a rollback in a trigger, and anything
    // fatal.
    static const QList<qint32> numbers = {241, 242, 245, 248, 295, 8114, 217, 1205, 3609};
    // Any severity of 20 or more counts, whatever the number.
    return error.severity() >= 20 || numbers.contains(error.number());
}

bool EndsBatch(const SqlError& error)
{
    // Besides those, names that do not resolve and a grouping found wrong only when the
    // statement runs end the batch but leave the transaction; a syntax error of dynamic SQL
    // ends only its EXEC.
    static const QList<qint32> numbers = {207, 208, 209, 4104, 107, 137, 195, 8120, 8121};
    // Every error that rolls the transaction back also ends the batch.
    return RollsBackTransaction(error) || numbers.contains(error.number());
}

void Engine::Private::failed(const QList<SqlError>& failure)
{
    // `undoings` counts statements undone.
    ++undoings;
    lastError = failure.last().number();
    rowCount = 0; // a failed statement changed no rows
    errors += failure;
    const auto any = [&](bool (*test)(const SqlError&)) { return std::any_of(failure.cbegin(), failure.cend(), test); };
    // Without XACT_ABORT, an error that does not end the batch leaves the batch running with the
    // next statement. For example, 2627 is recorded, @@ERROR is set and the batch goes on.
    if (!xactAbort && !any(&EndsBatch))
        return;
    // A rollback undoes every nesting level at once. For example, 1205 at @@TRANCOUNT 2 rolls back
    // and sets the count to 0, while 208 with XACT_ABORT off ends the batch but leaves the
    // transaction open.
    if ((xactAbort || any(&RollsBackTransaction)) && tranCount > 0) {
        tranCount = 0;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // BatchAborted is thrown after the errors are stored, so the caller can still read them with
    // takeErrors.
    throw BatchAborted();
}

template <typename Work>
Flow Engine::Private::guarded(bool setsError, Work work)
{
    // Inside a trigger the firing statement fails as a whole.
    if (!firing.isEmpty())
        return work();
    try {
        const Flow flow = work();
        // A successful simple statement clears @@ERROR; compound statements leave it as their last
        // inner statement set it.
        if (setsError)
            lastError = 0;
        return flow;
    } catch (const SqlError& error) {
        failed({error});
    } catch (const SqlErrors& failure) {
        failed(failure.errors());
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a statement error instead of ending the process.
        failed({OutOfMemory()});
    }
    // Reached only when failed returns, that is after an error that lets the batch go on.
    return Flow::Next;
}

bool Engine::Private::undoneWhole(const TsqlNode& change, bool insert)
{
    // With no triggers loaded on the session, the answer is always true.
    if (triggers.isEmpty())
        return true;
    // An insert changes only its own table (a foreign key's check changes nothing).
    if (!insert || change.object.isTemp())
        return false;
    const QString schema = schemaOf(change.object.database);
    // An insert into a named table is true only when no loaded trigger is on that table in the
    // same schema; the name is compared without case.
    return std::none_of(triggers.cbegin(), triggers.cend(), [&](const Trigger& trigger) {
        return trigger.schema == schema && trigger.node->table.name.compare(change.object.name, Qt::CaseInsensitive) == 0;
    });
}

// Control flow, procedures, triggers and dynamic SQL all nest through run(): together they
// may use this much of the stack (some 500 levels in a build with sanitizers, several
// thousand without), and deeper the statement fails with 191 rather than the process.
constexpr std::uintptr_t MaxRunStackBytes = 4 << 20;

Flow Engine::Private::run(const TsqlNode& node)
{
    // A compound statement leaves @@ERROR to the statements inside it.
    static const QList<TsqlNode::Kind> compound = {TsqlNode::If, TsqlNode::While, TsqlNode::Block, TsqlNode::Exec,
                                                   TsqlNode::ExecDynamic};
    const char here = 0;
    // The address of a local stands for the current stack depth.
    const auto position = reinterpret_cast<std::uintptr_t>(&here);
    // The outermost run records the base, and nested runs measure how far below it they are.
    if (runDepth++ == 0)
        stackBase = position;
    // The guard runs on every exit, exceptions included, so the depth count stays right.
    const auto leave = qScopeGuard([this] {
        --runDepth;
        keepDrawnValues();
    });
    return guarded(!compound.contains(node.kind), [&] {
        // The check assumes the stack grows downward. Being inside guarded, going too deep fails
        // only this statement with 191.
        if (stackBase > position && stackBase - position > MaxRunStackBytes)
            throw NestedTooDeeply();
        const Flow flow = carryOut(node);
        // The row count is set only after the statement succeeds; failed sets it to 0 otherwise.
        countStatement(node);
        return flow;
    });
}

// @@ROWCOUNT after statements that touch no rows: a simple assignment counts one, and
// options, transactions, messages and a cursor's closing count none.
void Engine::Private::countStatement(const TsqlNode& node)
{
    static const QList<TsqlNode::Kind> countNone = {
        TsqlNode::SetOption, TsqlNode::Use,        TsqlNode::Print,       TsqlNode::RaiseError,
        TsqlNode::BeginTran, TsqlNode::CommitTran, TsqlNode::CloseCursor, TsqlNode::DeallocateCursor};
    // Kinds not listed here keep the @@ROWCOUNT that their own runner set.
    if (node.kind == TsqlNode::SetVariable)
        rowCount = 1;
    else if (countNone.contains(node.kind))
        rowCount = 0;
}

Flow Engine::Private::carryOut(const TsqlNode& node)
{
    switch (node.kind) {
    case TsqlNode::Query: runQuery(node); return Flow::Next;
    case TsqlNode::Change: runChange(node); return Flow::Next;
    case TsqlNode::Definition: {
        const QString sql = render(node.sql, node.flag);
        // The definition and its extra statements in node.values run inside one atomically call.
        atomically([&] {
            prepare(sql, node)->run();
            for (const SqlText& also : node.values)
                prepare(render(also, node.flag), node)->run();
        });
        return Flow::Next;
    }
    case TsqlNode::SelectAssign: runSelectAssign(node); return Flow::Next;
    case TsqlNode::SelectInto: runSelectInto(node); return Flow::Next;
    case TsqlNode::CreateTable: runCreateTable(node); return Flow::Next;
    case TsqlNode::AlterTableAdd: {
        const QString target = tableReference(node.object, false);
        atomically([&] {
            for (const ColumnDefinition& column : node.columns) {
                // Each column is checked just before it is added, inside the same atomically call
                // as the columns added before it.
                if (column.identity || column.primaryKey || column.unique)
                    throw SqlError(
                        4901,
                        u"ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition specified, or the column being added is an identity or timestamp column. Column '%1' cannot be added here."_s
                            .arg(column.name));
                Exec(db, u"ALTER TABLE "_s + target + u" ADD COLUMN "_s + columnSql(column, false), node.text, current);
            }
        });
        // A change to a #temp table leaves the triggers of the database schemas alone.
        if (!node.object.isTemp())
            syncTriggers(schemaOf(node.object.database));
        return Flow::Next;
    }
    case TsqlNode::AlterConstraint:
        runAlterConstraint(node);
        syncTriggers(node.object.isTemp() ? u"temp"_s : schemaOf(node.object.database));
        return Flow::Next;
    case TsqlNode::AlterColumn:
        runAlterColumn(node);
        syncTriggers(node.object.isTemp() ? u"temp"_s : schemaOf(node.object.database));
        return Flow::Next;
    case TsqlNode::DropTable:
        runDropTable(node);
        for (const ObjectName& object : node.objects)
            if (!object.isTemp())
                syncTriggers(schemaOf(object.database));
        return Flow::Next;
    case TsqlNode::TriggerSwitch:
        runTriggerSwitch(node);
        triggersSwitched(node.object.isTemp() ? u"temp"_s : schemaOf(node.object.database));
        return Flow::Next;
    case TsqlNode::Truncate: {
        const QString target = tableReference(node.object, false);
        // The schema is the part before the last dot of the reference; for example "s.orders"
        // gives "s".
        const QString schema = target.left(target.lastIndexOf(u'.'));
        atomically([&] {
            // TRUNCATE fires no DELETE trigger: switched off for the statement's span.
            const bool triggered = exists(schema, u"__tsql_disabled_triggers"_s);
            const QString switchSql = u" "_s + schema + u".__tsql_disabled_triggers "_s;
            bool switched = false;
            // The switch table may not exist, and then there is nothing to switch off.
            if (triggered) {
                Prepared off(db, u"INSERT OR IGNORE INTO"_s + switchSql + u"(table_name, trigger_name) VALUES (?1, '*')"_s,
                             node.text, current);
                BindValue(off.handle(), 1, node.object.name);
                off.run();
                // `switched` is true only when this statement added the '*' row. A table whose
                // triggers were already all off keeps its row after the TRUNCATE.
                switched = sqlite3_changes(db) > 0;
            }
            Exec(db, u"DELETE FROM "_s + target, node.text, current);
            if (switched) {
                Prepared on(db, u"DELETE FROM"_s + switchSql + u"WHERE table_name = ?1 AND trigger_name = '*'"_s, node.text,
                            current);
                BindValue(on.handle(), 1, node.object.name);
                on.run();
            }
            // Removing the table's row from sqlite_sequence restarts its AUTOINCREMENT numbering.
            if (exists(schema, u"sqlite_sequence"_s)) {
                Prepared reset(db, u"DELETE FROM "_s + schema + u".sqlite_sequence WHERE name = ?1"_s, node.text, current);
                BindValue(reset.handle(), 1, node.object.name);
                reset.run();
            }
            forgetIdentityValues(node.object, false);
        });
        return Flow::Next;
    }
    case TsqlNode::If:
        // children[0] is the THEN branch and children[1], when there is one, the ELSE branch.
        if (condition(node))
            return run(*node.children.at(0));
        if (node.children.size() > 1)
            return run(*node.children.at(1));
        return Flow::Next;
    case TsqlNode::While:
        while (condition(node)) {
            // Each pass checks the query deadline, so an endless loop ends in a timeout.
            checkDeadline();
            const Flow flow = run(*node.children.at(0));
            if (flow == Flow::Break)
                break;
            // Continue needs no case of its own: the loop simply tests its condition again.
            if (flow == Flow::Return)
                return flow;
        }
        return Flow::Next;
    case TsqlNode::Block: return runBlock(node.children);
    case TsqlNode::Break: return Flow::Break;
    case TsqlNode::Continue: return Flow::Continue;
    case TsqlNode::Declare: runDeclare(node); return Flow::Next;
    case TsqlNode::SetVariable: assign(node.variables.first(), evaluate(node.sql, node)); return Flow::Next;
    case TsqlNode::SetOption:
        if (node.name == u"nocount"_s)
            noCount = node.flag;
        else if (node.name == u"xact_abort"_s)
            xactAbort = node.flag;
        else if (node.name == u"identity_insert"_s)
            setIdentityInsert(node);
        else if (node.name == u"lock_timeout"_s)
            waitForLocks(node.source.toInt());
        return Flow::Next;
    // The value is evaluated, so its errors are raised, but it is not kept here.
    case TsqlNode::Print: evaluate(node.sql, node); return Flow::Next;
    // A RETURN without a value gives 0.
    case TsqlNode::Return: returnValue = node.sql.isEmpty() ? QVariant(0) : evaluate(node.sql, node); return Flow::Return;
    case TsqlNode::Exec: runExec(node); return Flow::Next;
    case TsqlNode::ExecDynamic: runExecDynamic(node); return Flow::Next;
    case TsqlNode::InsertExec:
        // The cached triggers are brought up to date before the inserted rows can fire them.
        refreshTriggers();
        runInsertExec(node);
        return Flow::Next;
    case TsqlNode::Use:
        // USE is refused inside a procedure or a trigger with 154.
        if (procedureDepth > 0 || !firing.isEmpty())
            throw SqlError(154, u"a USE database statement is not allowed in a procedure, function or trigger."_s, 15);
        use(node.name);
        return Flow::Next;
    case TsqlNode::BeginTran:
        // Only the outermost BEGIN records a name; nested ones only count.
        if (tranCount == 0)
            transactionName = node.sql.isEmpty() ? QString() : evaluate(node.sql, node).toString();
        // SQLite's transaction starts only on the step from 0 to 1.
        if (tranCount++ == 0)
            Exec(db, u"BEGIN"_s);
        return Flow::Next;
    case TsqlNode::CommitTran:
        if (tranCount == 0)
            throw SqlError(3902, u"The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."_s);
        // Only the commit that brings the count to 0 writes the drawn identity values and really
        // commits; inner commits only count down.
        if (--tranCount == 0) {
            writeDrawnValues();
            ++commits;
            Exec(db, u"COMMIT"_s);
            drawn.clear();
        }
        return Flow::Next;
    case TsqlNode::RollbackTran:
        if (tranCount == 0 && firing.isEmpty())
            throw SqlError(3903, u"The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."_s);
        // A name rolls back only the outermost transaction's own (names are case sensitive);
        // there are no savepoints to roll back to.
        if (!node.sql.isEmpty()) {
            const QString name = evaluate(node.sql, node).toString();
            // Names must match exactly. For example, BEGIN TRAN T1 followed by ROLLBACK TRAN t1
            // fails with 6401.
            if (tranCount == 0 || name != transactionName)
                throw SqlError(6401, u"Cannot roll back %1. No transaction or savepoint of that name was found."_s.arg(name));
        }
        // In a trigger it undoes the firing statement and the transaction around it once the
        // trigger has run to its end, and ends the batch (see fire).
        if (!firing.isEmpty()) {
            rolledBackInTrigger = true;
            return Flow::Next;
        }
        // An unnamed rollback outside a trigger undoes every nesting level and sets the count to
        // 0.
        tranCount = 0;
        ++undoings;
        Exec(db, u"ROLLBACK"_s);
        return Flow::Next;
    case TsqlNode::CreateProcedure: runCreateProcedure(node); return Flow::Next;
    case TsqlNode::DropProcedure: runDropObject(node, u"__tsql_procedures"_s, u"procedure"_s); return Flow::Next;
    case TsqlNode::CreateTrigger: runCreateTrigger(node); return Flow::Next;
    case TsqlNode::DropTrigger:
        runDropObject(node, u"__tsql_triggers"_s, u"trigger"_s);
        syncTriggers(schemaOf(node.object.database));
        return Flow::Next;
    case TsqlNode::RaiseError: raiseError(node); return Flow::Next;
    case TsqlNode::DeclareCursor:
    case TsqlNode::OpenCursor:
    case TsqlNode::FetchCursor:
    case TsqlNode::CloseCursor:
    case TsqlNode::DeallocateCursor: runCursor(node); return Flow::Next;
    case TsqlNode::Nothing: return Flow::Next;
    case TsqlNode::Admin:
        if (!adminHandler)
            throw SqlError(50000, u"This statement is carried out by the server."_s);
        // Rows from the handler are appended to the batch's results; without a collector the
        // handler still runs.
        if (results)
            *results += adminHandler(*node.admin);
        else
            adminHandler(*node.admin);
        return Flow::Next;
    }
    return Flow::Next;
}

Engine::Engine(Catalog& catalog, const QString& database) : d(new Private(catalog, database))
{
    // The database is opened in the constructor, so a database that cannot be opened or locked
    // makes construction throw.
    d->open(database);
}

Engine::~Engine()
{
    // Closing also lets go of every shared database lock the session holds.
    d->close();
}

QString Engine::currentDatabase() const
{
    return d->current;
}

void Engine::use(const QString& database)
{
    d->use(database);
}

QList<ado::Result> Engine::execute(const Statement& statement, const QList<ado::Parameter>& parameters)
{
    QList<ado::Result> results;
    // Server statements skip the engine's parsing but still pass through guarded, so their errors
    // set @@ERROR and are stored for takeErrors.
    if (statement.admin) {
        d->guarded(true, [&] {
            if (!d->adminHandler)
                throw SqlError(50000, u"This statement is carried out by the server."_s);
            results = d->adminHandler(*statement.admin);
            return Flow::Next;
        });
        return results;
    }
    if (!statement.parsed) {
        d->markers = parameters;
        // `results` points at a local, so it is cleared on every way out, the exception path
        // included.
        d->results = &results;
        try {
            d->guarded(true, [&] {
                d->runBatchText(statement.text);
                return Flow::Next;
            });
        } catch (...) {
            d->results = nullptr;
            throw;
        }
        d->results = nullptr;
        return results;
    }
    const auto parsed = std::static_pointer_cast<const Parsed>(statement.parsed);
    // A statement from a different batch starts a new scope: its variables, declarations,
    // SCOPE_IDENTITY and a batch-ending RETURN are all reset.
    if (parsed->batch != d->batch) {
        d->batch = parsed->batch;
        d->returned = false;
        d->variables.clear();
        d->types.clear();
        d->scopeIdentity = QVariant(); // a batch is a scope of its own
        d->attachNamed(parsed->batch->databases);
    }
    // Once RETURN has run, the batch's remaining statements give empty results.
    if (d->returned)
        return results; // RETURN ended the batch
    d->markers = parameters;
    d->results = &results;
    try {
        d->returned = d->run(*parsed->node) == Flow::Return;
    } catch (...) {
        d->results = nullptr;
        throw;
    }
    d->results = nullptr;
    return results;
}

QStringList Engine::queryPlan(const Statement& statement)
{
    const auto* parsed = static_cast<const Parsed*>(statement.parsed.get());
    if (!parsed)
        return {};
    const TsqlNode& node = *parsed->node;
    // The column types of a change's table are set before it is rendered for the plan.
    if (node.kind == TsqlNode::Change && !node.object.name.isEmpty())
        d->valueTypes = d->columnTypes(node.object);
    Prepared plan(d->db, u"EXPLAIN QUERY PLAN "_s + d->render(node.ownSql()), statement.text, d->current);
    QStringList steps;
    while (plan.step())
        steps.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan.handle(), 3))));
    return steps;
}

QList<ado::Result> Engine::executeProcedure(const QString& name, const QList<ado::Parameter>& parameters)
{
    QList<Private::Argument> arguments;
    for (const ado::Parameter& p : parameters) {
        if (p.direction == 4) // the return value
            continue;
        // Named arguments are lower-cased; an argument whose name does not start with '@' gets an
        // empty name and is passed by its position.
        arguments.append({p.name.startsWith(u'@') ? p.name.toLower() : QString(), p.value});
    }
    const QList<Token> tokens = Tokenize(name);
    ObjectName object;
    QStringList parts;
    for (const Token& t : tokens)
        if (t.kind == Token::Word || t.kind == Token::QuotedName)
            parts.append(t.text);
    // The last name part is the procedure and the third from the end is the database; the part
    // between is not used. For example "db.dbo.p" gives p in db, and "dbo.p" gives p with no
    // database.
    object.name = parts.value(parts.size() - 1);
    if (parts.size() >= 3)
        object.database = parts.at(parts.size() - 3);
    QList<ado::Result> results;
    d->results = &results;
    d->variables.clear();
    d->types.clear();
    // With no current batch, the next parsed statement always counts as a new batch.
    d->batch.reset();
    try {
        d->callProcedure(object, arguments, nullptr);
    } catch (...) {
        d->results = nullptr;
        throw;
    }
    d->results = nullptr;
    return results;
}

void Engine::setTimeout(int seconds)
{
    // The deadline starts counting when this is called; 0 or less means no limit. For example, 30
    // gives a deadline 30000 ms from now.
    d->deadline = seconds > 0 ? QDeadlineTimer(seconds * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
}

int Engine::lockTimeout() const
{
    return d->lockTimeout;
}

QList<SqlError> Engine::takeErrors()
{
    // The stored errors are handed over and the list is left empty.
    return std::exchange(d->errors, {});
}

void Engine::beginTrans()
{
    // Transactions begun through this call carry no name, so a named ROLLBACK later fails with
    // 6401.
    if (d->tranCount == 0)
        d->transactionName.clear();
    if (d->tranCount++ == 0)
        Exec(d->db, u"BEGIN"_s);
}

void Engine::commitTrans()
{
    if (d->tranCount == 0)
        throw SqlError(3902, u"The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."_s);
    // As with COMMIT TRANSACTION, only the outermost commit writes the drawn identity values and
    // commits.
    if (--d->tranCount == 0) {
        d->writeDrawnValues();
        ++d->commits;
        Exec(d->db, u"COMMIT"_s);
        d->drawn.clear();
    }
}

void Engine::rollbackTrans()
{
    if (d->tranCount == 0)
        throw SqlError(3903, u"The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."_s);
    // Every nesting level is undone at once.
    d->tranCount = 0;
    ++d->undoings;
    Exec(d->db, u"ROLLBACK"_s);
    d->keepDrawnValues();
}

bool Engine::holds(const QString& database) const
{
    // Both names are compared without case.
    return database.compare(d->mainDatabase, Qt::CaseInsensitive) == 0 || d->attached.contains(database.toLower());
}

void Engine::release(const QString& database)
{
    // The current database is never released.
    if (d->current.compare(database, Qt::CaseInsensitive) == 0)
        return;
    // A main file left this way takes the session's #temp tables with it.
    if (d->attached.contains(database.toLower())) {
        d->detach(database);
    } else if (database.compare(d->mainDatabase, Qt::CaseInsensitive) == 0 && !d->inTransaction()) {
        d->close();
        d->open(d->current);
    }
}

void Engine::setAdminHandler(AdminHandler handler)
{
    d->adminHandler = std::move(handler);
}

void Engine::InitializeDatabaseFile(const QString& hostPath)
{
    sqlite3* db = nullptr;
    // SQLITE_OPEN_CREATE makes the file when it is missing; an existing file is opened as it is.
    if (sqlite3_open_v2(hostPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, FileSystemName())
        != SQLITE_OK) {
        // The message is read before the close frees the handle it belongs to.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw SqlError(
            5123,
            u"CREATE FILE encountered operating system error while attempting to open or create the physical file '%1': %2"_s.arg(
                hostPath, message));
    }
    try {
        // Any failure while creating the system tables closes the handle before the error goes on.
        CreateSystemTables(db, u"main"_s);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

} // namespace sqlsrv
