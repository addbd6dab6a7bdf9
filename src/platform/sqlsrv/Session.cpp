// Sessions of the embedded server and the batches they run (see Session.h).
#include "sqlsrv/Session.h"
#include "sqlsrv/Backup.h"
#include "sqlsrv/Restore.h"
#include "sqlsrv/ServerSqlite.h"
#include "sqlsrv/SqlOleDb.h"

#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// Every live session of this process, for the "in use" checks. Never destroyed: a session
// held by an object of static storage (the shared account-set object) ends at exit, after
// function-local statics made later than it are gone.
QMutex& LiveLock()
{
    static auto* lock = new QMutex;
    return *lock;
}

QList<const Session*>& Live()
{
    static auto* sessions = new QList<const Session*>;
    return *sessions;
}

// Trims and lowercases the value, so " SSPI " or "True" count as yes; "no", an empty value and
// anything else count as no.
bool IsYes(const QString& value)
{
    const QString v = value.trimmed().toLower();
    return v == u"yes" || v == u"true" || v == u"sspi";
}

// The database a new session opens: 4060 (with the login failure) when it is missing,
// 927 while it is restoring.
QString DatabaseAtLogin(Server& server, const ConnectionSettings& settings)
{
    // The login is checked before any database is looked up, so a refused login fails here
    // whatever database was asked for, and loginName() below names the signed-in login.
    server.signIn(settings.login);
    // A missing or blank database falls back to master: "  " opens "master".
    const QString name = settings.database.trimmed().isEmpty() ? u"master"_s : settings.database.trimmed();
    try {
        return server.openableDatabase(name).name;
    } catch (const SqlError& error) {
        // Only 911 from openableDatabase becomes the pair 4060 plus 18456; any other error, such
        // as 927 for a restoring database, passes on unchanged.
        if (error.number() != 911)
            throw;
        throw SqlErrors({CannotOpenDatabase(name, server.loginName()),
                         SqlError(18456, u"Login failed for user '%1'."_s.arg(server.loginName()), 14)});
    }
}

// The name of a procedure without its owner or database ("master..sp_detach_db").
QString BareProcedureName(const QString& name)
{
    // Example: " master..[SP_Detach_DB] " is trimmed, cut after its last dot to "[SP_Detach_DB]",
    // unbracketed and lowercased to "sp_detach_db"; a name with no dot keeps its whole text, since
    // lastIndexOf gives -1 and the cut starts at 0.
    QString bare = name.trimmed();
    bare = bare.mid(bare.lastIndexOf(u'.') + 1);
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    return bare.toLower();
}

bool IsServerProcedure(const QString& bareName)
{
    // Compared against BareProcedureName's lowercase result; sp_configure and sp_dboption are
    // listed only so that runServerProcedure accepts them and does nothing.
    static const QStringList names = {u"sp_detach_db"_s, u"sp_attach_db"_s, u"sp_attach_single_file_db"_s, u"sp_configure"_s,
                                      u"sp_dboption"_s};
    return names.contains(bareName);
}

SqlError WrongArgumentCount(const QString& procedure)
{
    return SqlError(201, u"Procedure or function '%1' expects parameter which was not supplied."_s.arg(procedure));
}

} // namespace

ConnectionSettings ConnectionSettings::From(const ado::ConnectProperties& properties)
{
    // Returns the value of the first key in the list that is non-empty, in list order: with both
    // "server" and "data source" given, "server" wins; an empty string when none is set.
    auto first = [&](std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            const QString value = properties.value(QLatin1String(key));
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    ConnectionSettings settings;
    settings.server = first({"server", "data source", "address", "addr"});
    const QString database = first({"database", "initial catalog"});
    // Without either key the default "master" from ConnectionSettings stays.
    if (!database.isEmpty())
        settings.database = database;
    // The properties' own userId and password take precedence; the string keys are read only when
    // those are empty.
    settings.login.user = properties.userId.isEmpty() ? first({"user id", "uid"}) : properties.userId;
    settings.login.password = properties.password.isEmpty() ? first({"password", "pwd"}) : properties.password;
    settings.login.integrated = IsYes(first({"integrated security"})) || IsYes(first({"trusted_connection"}));
    return settings;
}

// m_server is declared before m_engine, so it is built and signed in by DatabaseAtLogin before the
// engine opens that database; reordering the members would pass an unbuilt server.
Session::Session(const ConnectionSettings& settings)
    : m_server(settings.server), m_engine(m_server, DatabaseAtLogin(m_server, settings))
{
    // BACKUP, RESTORE, DROP DATABASE ... met inside IF, BEGIN ... END or a procedure.
    m_engine.setAdminHandler([this](const AdminStatement& statement) { return runAdmin(statement); });
    // The session joins Live only after its engine is built, so a failed connection never appears
    // to the in-use checks and needs no removal.
    QMutexLocker locker(&LiveLock());
    Live().append(this);
}

Session::~Session()
{
    QMutexLocker locker(&LiveLock());
    Live().removeOne(this);
}

bool Session::uses(const QString& database) const
{
    return m_engine.currentDatabase().compare(database.trimmed(), Qt::CaseInsensitive) == 0 || m_engine.holds(database.trimmed());
}

// No session of this process may use the database, and none of another process (the lock
// returned, held while the caller drops or replaces the database).
std::unique_ptr<DatabaseLock> Session::claimExclusive(const QString& database, const SqlError& refusal)
{
    // This session's own current database cannot be released, so it refuses at once.
    if (m_engine.currentDatabase().compare(database.trimmed(), Qt::CaseInsensitive) == 0)
        throw refusal;
    {
        QMutexLocker locker(&LiveLock());
        for (const Session* other : Live()) {
            // Only sessions of the same server count; the scan runs under LiveLock so no session
            // joins or leaves the list while it is walked.
            if (other != this && other->serverName() == serverName() && other->uses(database))
                throw refusal;
        }
    }
    // This session's other holds on the database are dropped so that holdUnused can succeed; a
    // null lock from it means another process still uses the database.
    m_engine.release(database.trimmed());
    if (auto lock = m_server.holdUnused(database))
        return lock;
    throw refusal;
}

// Waited for as long as a statement waits for another connection's lock.
std::unique_ptr<DatabaseLock> Session::ownName(const QString& database)
{
    std::unique_ptr<DatabaseLock> lock;
    try {
        // A failed OS call while taking the lock is reported as 1105 or 823 naming the database.
        lock = m_server.ownName(database, m_engine.lockTimeout());
    } catch (const OsFailure& failure) {
        throw StorageFailure(failure, database.trimmed());
    }
    // A lock that is not held means the wait reached the engine's lock timeout.
    if (!lock->held())
        throw LockTimeout();
    return lock;
}

QList<ado::Result> Session::run(const QString& batch, const QList<ado::Parameter>& parameters)
{
    std::optional<BatchReader> reader;
    try {
        reader.emplace(batch);
    } catch (const SqlError& error) {
        throw BatchError({error}, 1, {});
    }
    QList<ado::Result> results;
    QList<SqlError> errors;
    int line = 1;
    // Every failed statement's messages reach the caller, after the batch has run as far as
    // SQL Server would run it.
    const auto collect = [&](const Statement& statement) {
        const QList<SqlError> failed = m_engine.takeErrors();
        if (!failed.isEmpty() && errors.isEmpty())
            line = statement.line;
        errors += failed;
    };
    // A statement whose errors the engine only recorded lets the batch go on; BatchAborted stops
    // it after its errors are collected; an exception of any other type leaves run uncollected.
    while (const std::optional<Statement> statement = reader->next()) {
        try {
            results += m_engine.execute(*statement, parameters);
        } catch (const BatchAborted&) {
            collect(*statement);
            break;
        }
        collect(*statement);
    }
    if (!errors.isEmpty())
        throw BatchError(errors, line, results);
    return results;
}

QList<ado::Result> Session::runProcedure(const QString& name, const QList<ado::Parameter>& parameters)
{
    QList<ado::Result> results;
    try {
        const QString bare = BareProcedureName(name);
        if (!IsServerProcedure(bare)) {
            results = m_engine.executeProcedure(name, parameters);
        } else {
            // Server procedures take their arguments by position as strings; parameter names are
            // ignored.
            ServerProcedureStatement statement{bare, {}};
            for (const ado::Parameter& parameter : parameters)
                statement.arguments.append(parameter.value.toString());
            results = runServerProcedure(statement);
        }
    } catch (const SqlError& error) {
        // Errors the engine recorded are discarded so they do not surface on a later call; the
        // thrown error alone is reported.
        m_engine.takeErrors();
        throw BatchError({error}, 1, {});
    } catch (const SqlErrors& errors) {
        m_engine.takeErrors();
        throw BatchError(errors.errors(), 1, {});
    } catch (const BatchAborted&) {
    }
    if (const QList<SqlError> errors = m_engine.takeErrors(); !errors.isEmpty())
        throw BatchError(errors, 1, results);
    return results;
}

QList<ado::Result> Session::runAdmin(const AdminStatement& statement)
{
    if (const auto* create = std::get_if<CreateDatabaseStatement>(&statement)) {
        // The name's owner lock lives until the end of this branch, covering createDatabase.
        const auto owner = ownName(create->name);
        m_server.createDatabase(*create);
    } else if (const auto* drop = std::get_if<DropDatabaseStatement>(&statement)) {
        for (const QString& name : drop->names) {
            // Each name is locked, checked and dropped in turn, so names dropped before a failing
            // one stay dropped; a name master does not know skips the in-use check.
            const auto owner = ownName(name);
            std::unique_ptr<DatabaseLock> lock;
            if (m_server.master().database(name))
                lock = claimExclusive(name,
                                      SqlError(3702, u"Cannot drop database \"%1\" because it is currently in use."_s.arg(name)));
            m_server.dropDatabase(name);
        }
    } else if (const auto* backup = std::get_if<BackupStatement>(&statement)) {
        BackupDatabase(m_server, *backup);
    } else if (const auto* restore = std::get_if<RestoreStatement>(&statement)) {
        // FILELISTONLY, HEADERONLY and VERIFYONLY only read the backup and take no locks.
        const bool writes = !restore->fileListOnly && !restore->headerOnly && !restore->verifyOnly;
        std::unique_ptr<DatabaseLock> owner, lock;
        if (writes) {
            try {
                owner = ownName(restore->database);
                if (m_server.master().database(restore->database))
                    lock = claimExclusive(
                        restore->database,
                        SqlError(3101, u"Exclusive access could not be obtained because the database is in use."_s));
            } catch (const SqlError& refusal) {
                // Any refusal here, including a lock timeout or a storage failure from ownName, is
                // followed by 3013 naming RESTORE LOG or RESTORE DATABASE.
                throw SqlErrors({refusal, SqlError(3013, (restore->log ? u"RESTORE LOG"_s : u"RESTORE DATABASE"_s)
                                                             + u" is terminating abnormally."_s)});
            }
        }
        // owner and lock stay held until RestoreDatabase returns.
        return RestoreDatabase(m_server, *restore);
    } else if (const auto* procedure = std::get_if<ServerProcedureStatement>(&statement)) {
        return runServerProcedure(*procedure);
    }
    return {};
}

QList<ado::Result> Session::runServerProcedure(const ServerProcedureStatement& statement)
{
    const QStringList& arguments = statement.arguments;
    if (statement.procedure == u"sp_detach_db") {
        // sp_detach_db without a database name raises 201.
        if (arguments.isEmpty())
            throw WrongArgumentCount(statement.procedure);
        const auto owner = ownName(arguments[0]);
        std::unique_ptr<DatabaseLock> lock;
        if (m_server.master().database(arguments[0]))
            lock = claimExclusive(
                arguments[0],
                SqlError(3703, u"Cannot detach the database '%1' because it is currently in use."_s.arg(arguments[0])));
        m_server.detachDatabase(arguments[0]);
    } else if (statement.procedure == u"sp_attach_single_file_db" || statement.procedure == u"sp_attach_db") {
        if (arguments.size() < 2)
            throw WrongArgumentCount(statement.procedure);
        const auto owner = ownName(arguments[0]);
        // Attaching takes only the owner lock, with no in-use check; the third argument is
        // optional, and value(2) gives an empty string when it is missing.
        m_server.attachDatabase(arguments[0], arguments[1], arguments.value(2));
    }
    // sp_configure and sp_dboption change nothing that this server has: accepted.
    return {};
}

// The timeout is not used; only the errors of the BatchError reach the provider, without its line
// or completed results.
QList<ado::Result> Session::Execute(const QString& text, const QList<ado::Parameter>& parameters, int)
{
    try {
        return run(text, parameters);
    } catch (const BatchError& error) {
        throw ToProviderError(error.errors());
    }
}

QList<ado::Result> Session::ExecuteProcedure(const QString& name, const QList<ado::Parameter>& parameters, int)
{
    try {
        return runProcedure(name, parameters);
    } catch (const BatchError& error) {
        throw ToProviderError(error.errors());
    }
}

namespace {
// Only a single SqlError is converted for the provider; exceptions of any other type pass through
// unchanged.
template <typename F>
void Guarded(F&& action)
{
    try {
        action();
    } catch (const SqlError& error) {
        throw ToProviderError({error});
    }
}
} // namespace

void Session::BeginTrans()
{
    Guarded([&] { m_engine.beginTrans(); });
}

void Session::CommitTrans()
{
    Guarded([&] { m_engine.commitTrans(); });
}

void Session::RollbackTrans()
{
    Guarded([&] { m_engine.rollbackTrans(); });
}

QString Session::currentDatabase() const
{
    return m_engine.currentDatabase();
}

void Session::setCurrentDatabase(const QString& name)
{
    Guarded([&] { m_engine.use(name); });
}

} // namespace sqlsrv
