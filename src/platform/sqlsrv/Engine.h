// The engine runs one session's T-SQL statements on SQLite. It owns the session's SQLite
// handles: the current database's file as "main", other databases ATTACHed under their own
// names when a statement names them (db.dbo.t, db..t, master's sysdatabases), and the
// session's temporary tables. BatchReader checks a whole batch before anything runs, so a
// syntax error anywhere runs nothing; execute() then runs one statement at a time, each
// inside a savepoint, so a statement that fails leaves no trace. As in SQL Server, most
// failures end only their statement and the batch goes on; conversion errors, missing
// objects and any failure under SET XACT_ABORT ON end the batch.
#pragma once

#include "ado/Provider.h"
#include "sqlsrv/Catalog.h"
#include "sqlsrv/SqlError.h"
#include "sqlsrv/Statement.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace sqlsrv {

// The batch ended at a failed statement; its messages wait in Engine::takeErrors().
class BatchAborted : public std::exception
{
public:
    const char* what() const noexcept override { return "the batch was aborted"; }
};

// Whether SQL Server ends the whole batch at this error rather than only its statement,
// and whether it also rolls back the open transaction.
bool EndsBatch(const SqlError& error);
bool RollsBackTransaction(const SqlError& error);

struct Batch;
class BatchCompiler;

// A batch read statement by statement. The whole text is checked for syntax first, keeping
// nothing but the databases it names, so that a syntax error anywhere runs nothing; each
// statement is compiled again when it is reached, so that memory stays flat however long
// the batch is.
class BatchReader
{
public:
    // Raises SqlError 102/156 (and the lexer's errors) for the first syntax error.
    explicit BatchReader(const QString& text);
    ~BatchReader();
    BatchReader(const BatchReader&) = delete;
    BatchReader& operator=(const BatchReader&) = delete;
    // The next statement; nothing after the last.
    std::optional<Statement> next();

private:
    std::shared_ptr<Batch> m_batch;
    std::unique_ptr<BatchCompiler> m_compiler;
};

// Splits and compiles a short batch whole (a procedure's or trigger's definition); raises
// SqlError 102/156 for the first syntax error.
QList<Statement> ParseBatch(const QString& text);

class Engine
{
public:
    Engine(Catalog& catalog, const QString& database);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    QString currentDatabase() const;
    void use(const QString& database);

    // Runs one statement of a parsed batch; "?" markers take `parameters` in order. A
    // statement that fails leaves no trace; its messages wait in takeErrors(). Raises
    // BatchAborted when the failure ends the batch.
    QList<ado::Result> execute(const Statement& statement, const QList<ado::Parameter>& parameters);
    // Runs a stored procedure of the current database; parameters by position, or by
    // name when a parameter's name starts with "@".
    QList<ado::Result> executeProcedure(const QString& name, const QList<ado::Parameter>& parameters);

    // SQLite's plan for a query or data change of a parsed batch as it would be placed now,
    // one line of EXPLAIN QUERY PLAN a step: tells which indexes serve it.
    QStringList queryPlan(const Statement& statement);

    // A batch still running `seconds` after this call fails with "Query timeout expired."
    // and ends (a command's timeout); 0 lets it run as long as it takes.
    void setTimeout(int seconds);
    // How long a statement waits for another connection's lock, in milliseconds (SET
    // LOCK_TIMEOUT; ten seconds unless set).
    int lockTimeout() const;

    // SQL Server's messages of the statements that failed since the last call, in order.
    QList<SqlError> takeErrors();

    void beginTrans();
    void commitTrans();
    void rollbackTrans();

    // Whether this engine has the database's file open (DROP DATABASE refuses then).
    bool holds(const QString& database) const;
    // Closes the engine's handle on the database (detaches it; the current one is left
    // for master).
    void release(const QString& database);

    // Carries out a server statement met inside a compound statement (IF EXISTS (...)
    // DROP DATABASE x; a procedure body); top-level ones come to the server directly.
    // Without a handler such a statement fails.
    using AdminHandler = std::function<QList<ado::Result>(const AdminStatement&)>;
    void setAdminHandler(AdminHandler handler);

    // Lays a new database file's own system tables: stored procedures and switched-off
    // triggers.
    static void InitializeDatabaseFile(const QString& hostPath);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace sqlsrv
