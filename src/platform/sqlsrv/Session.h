// One connection to the embedded SQL Server: the login checked, a database opened, and the
// session's Engine. A batch is checked whole (a syntax error runs nothing), then compiled and
// run statement by statement: the administrative ones (CREATE/DROP DATABASE, BACKUP, RESTORE,
// attach and detach) by the server, the rest by the Engine. The first failure ends the batch;
// what ran before it stays. Live sessions are known to each other so that a database in use
// is not dropped, detached or restored over.
#pragma once

#include "ado/Provider.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Engine.h"
#include "sqlsrv/Logins.h"
#include "sqlsrv/Server.h"

#include <QList>
#include <QString>
#include <exception>
#include <memory>

namespace sqlsrv {

using namespace Qt::StringLiterals;

// Where and as whom to connect, from a connection string's properties.
struct ConnectionSettings
{
    QString server;
    QString database = u"master"_s;
    LoginRequest login;

    static ConnectionSettings From(const ado::ConnectProperties& properties);
};

// A batch with failures: SQL Server's messages of every failed statement, the line of the
// first of them in the batch, and the results of the statements that ran.
class BatchError : public std::exception
{
public:
    BatchError(QList<SqlError> errors, int line, QList<ado::Result> completed)
        : m_errors(std::move(errors)), m_line(line), m_completed(std::move(completed))
    {}
    const QList<SqlError>& errors() const { return m_errors; }
    int line() const { return m_line; }
    const QList<ado::Result>& completed() const { return m_completed; }
    const char* what() const noexcept override { return m_errors.isEmpty() ? "" : m_errors.first().what(); }

private:
    QList<SqlError> m_errors;
    int m_line;
    QList<ado::Result> m_completed;
};

class Session : public ado::Session
{
public:
    // Connects; raises SqlError 17 (no server), 18456 (login refused), SqlErrors 4060 +
    // 18456 (no such database) or SqlError 927 (database restoring).
    explicit Session(const ConnectionSettings& settings);
    ~Session() override;

    // Runs a batch; raises BatchError.
    QList<ado::Result> run(const QString& batch, const QList<ado::Parameter>& parameters);
    // Runs a stored procedure (the server's own or the database's); raises BatchError.
    QList<ado::Result> runProcedure(const QString& name, const QList<ado::Parameter>& parameters);

    QList<ado::Result> Execute(const QString& text, const QList<ado::Parameter>& parameters, int timeoutSeconds) override;
    QList<ado::Result> ExecuteProcedure(const QString& name, const QList<ado::Parameter>& parameters,
                                        int timeoutSeconds) override;
    void BeginTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    QString currentDatabase() const override;
    void setCurrentDatabase(const QString& name) override;

    const QString& serverName() const { return m_server.name(); }
    QString loginName() const { return m_server.loginName(); }
    bool uses(const QString& database) const;

private:
    QList<ado::Result> runAdmin(const AdminStatement& statement);
    QList<ado::Result> runServerProcedure(const ServerProcedureStatement& statement);
    // Raises `refusal` when this or another session of this process uses the database;
    // otherwise this session's engine lets go of it.
    [[nodiscard]] std::unique_ptr<DatabaseLock> claimExclusive(const QString& database, const SqlError& refusal);
    // The name's owner lock (Server::ownName); 1222 when another statement holds it longer
    // than this session waits for a lock.
    [[nodiscard]] std::unique_ptr<DatabaseLock> ownName(const QString& database);

    Server m_server;
    Engine m_engine;
};

} // namespace sqlsrv
