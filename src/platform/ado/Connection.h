// ADO's Connection: opens a provider's session from a connection string, runs command
// texts and procedures on it, keeps the transaction calls and the session's current
// database (DefaultDatabase), and keeps the records of the provider's last failure in
// Errors. It is always held by a ConnectionPtr, as VB holds it by reference; recordsets
// opened on it close with it unless they were cut off (ActiveConnection = Nothing).
#pragma once

#include "ado/Constants.h"
#include "ado/Errors.h"
#include "ado/Provider.h"
#include "ado/Recordset.h"

#include <functional>
#include <memory>
#include <vector>

namespace ado {

using namespace Qt::StringLiterals;

class Connection : public std::enable_shared_from_this<Connection>
{
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QString ConnectionString() const { return m_connectionString; }
    void setConnectionString(const QString& connectionString);
    int Mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    // Kept for the system's settings; every recordset here is client-side.
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location) { m_cursorLocation = location; }
    // Seconds; 0 waits without limit.
    int ConnectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    // The provider named by the connection string's "Provider=", else this one.
    QString Provider() const { return m_provider; }
    void setProvider(const QString& provider);

    // The session's current database; setting it switches databases as "USE" does.
    QString DefaultDatabase() const;
    void setDefaultDatabase(const QString& database);

    int State() const { return m_session ? adStateOpen : adStateClosed; }

    // userId and password, when given, take the place of those in the string.
    void Open(const QString& connectionString = QString(), const QString& userId = QString(), const QString& password = QString(),
              int options = adOptionUnspecified);
    void Close();

    // Runs a command text (or with adCmdStoredProc a procedure, with adCmdTable a table's
    // rows). Gives the first result that has rows, or a closed recordset; nothing at all
    // with adExecuteNoRecords. recordsAffected receives the counts of the statements
    // passed over (-1 when none reported one).
    RecordsetPtr Execute(const QString& commandText, qint64* recordsAffected = nullptr, int options = adOptionUnspecified);

    // BeginTrans gives the new nesting level.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    ado::Errors& Errors() { return m_errors; }

private:
    friend class Recordset;
    friend class Command;

    // The one path of every statement: the session must be open (3709 otherwise, from the
    // named object), options choose text, table or procedure, a provider's failure fills
    // Errors and is raised.
    QList<Result> Run(const QString& text, const QList<Parameter>& parameters, int options, int timeoutSeconds,
                      const QString& caller);
    // What an execution gives back (see Execute).
    RecordsetPtr Answer(QList<Result> results, int options, qint64* recordsAffected);
    // Runs a provider call with Errors cleared first and filled from its failure.
    void Guarded(const std::function<void()>& call);
    void RequireOpen() const;
    void Track(const std::weak_ptr<Recordset>& recordset);

    QString m_connectionString;
    QString m_provider = u"MSDASQL"_s;
    int m_mode = adModeUnknown;
    int m_cursorLocation = adUseServer;
    int m_connectionTimeout = 15;
    int m_commandTimeout = 30;
    int m_transactionLevel = 0;
    std::unique_ptr<Session> m_session;
    ado::Errors m_errors;
    std::vector<std::weak_ptr<Recordset>> m_recordsets;
};

} // namespace ado
