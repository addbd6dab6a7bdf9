// The connection: opening a provider's session from the connection string, the one path
// by which every statement reaches the session, transactions, and the Errors collection.
#include "ado/Connection.h"

#include "ado/AdoError.h"
#include "ado/ConnectionString.h"

using namespace Qt::StringLiterals;

namespace ado {
namespace {

// The entry under the first of the keys that the string holds.
QString FirstEntry(const QMap<QString, QString>& entries, std::initializer_list<const char*> keys)
{
    // Keys are tried in the order given, so with {"user id", "uid"} the first wins when both are
    // present. Keys must be lower-case, because ParseConnectionString lowercases what it stores.
    for (const char* key : keys) {
        if (auto it = entries.constFind(QLatin1String(key)); it != entries.cend())
            return it.value();
    }
    // An absent key gives an empty string, which Open then passes on as the user or password.
    return {};
}

// The command type that execute options name; the rest of the bits are execute options.
int CommandTypeOf(int options)
{
    // adOptionUnspecified is matched whole before any masking, so it takes the text path and not
    // whatever bits the mask would leave.
    if (options == adOptionUnspecified)
        return adCmdUnknown;
    // Only command-type bits survive the mask. Run's switch handles adCmdStoredProc and
    // adCmdTable; any other value, including several bits at once, runs as text.
    return options & (adCmdText | adCmdTable | adCmdStoredProc | adCmdUnknown);
}

bool WantsNoRecords(int options)
{
    // adOptionUnspecified never asks for no records, whatever bits its value has.
    return options != adOptionUnspecified && (options & adExecuteNoRecords);
}

} // namespace

void Connection::setConnectionString(const QString& connectionString)
{
    // The string and the provider can change only while closed; otherwise the call raises 3705.
    if (m_session)
        Raise(err::ObjectOpen, progid::Connection());
    m_connectionString = connectionString;
}

void Connection::setProvider(const QString& provider)
{
    if (m_session)
        Raise(err::ObjectOpen, progid::Connection());
    m_provider = provider;
}

void Connection::RequireOpen() const
{
    if (!m_session)
        Raise(err::ObjectClosed, progid::Connection());
}

void Connection::Guarded(const std::function<void()>& call)
{
    // Errors is cleared before each provider call. After a successful call it is empty, and after
    // a failure it holds only that failure's records.
    m_errors.Clear();
    try {
        call();
    } catch (const ProviderError& failure) {
        // Only a ProviderError fills Errors and is turned into a vb::Error. ADO's own raises, such
        // as 3709, pass through and leave Errors empty.
        m_errors.Fill(failure.records());
        throw ToVbError(failure);
    }
}

void Connection::Open(const QString& connectionString, const QString& userId, const QString& password, int options)
{
    // Opening an open connection raises 3705 and keeps the current session.
    if (m_session)
        Raise(err::ObjectOpen, progid::Connection());
    // An empty argument keeps the string set through setConnectionString. A non-empty one is
    // stored before opening, so it stays even when the open fails.
    if (!connectionString.isEmpty())
        m_connectionString = connectionString;
    Guarded([&] {
        ConnectProperties properties;
        properties.entries = ParseConnectionString(m_connectionString);
        // A missing or blank Provider entry is filled with m_provider, "MSDASQL" unless
        // setProvider changed it.
        if (properties.value(u"provider"_s).trimmed().isEmpty())
            properties.entries.insert(u"provider"_s, m_provider);
        // Explicit arguments take the place of the string's entries. Empty arguments fall back to
        // the entries, "user id" before "uid" and "password" before "pwd".
        properties.userId = userId.isEmpty() ? FirstEntry(properties.entries, {"user id", "uid"}) : userId;
        properties.password = password.isEmpty() ? FirstEntry(properties.entries, {"password", "pwd"}) : password;
        properties.connectionTimeout = m_connectionTimeout;
        m_session = OpenSession(properties);
        // Reached only when OpenSession returns, so a failed open leaves m_provider as it was.
        m_provider = properties.value(u"provider"_s).trimmed();
    });
    // A new session starts with no transaction counted.
    m_transactionLevel = 0;
}

void Connection::Close()
{
    RequireOpen();
    // Only recordsets still bound to this connection and still open have their rows closed.
    // Recordsets cut off from it, or already closed, are left as they are.
    for (const std::weak_ptr<Recordset>& weak : m_recordsets) {
        const RecordsetPtr recordset = weak.lock();
        if (recordset && recordset->m_connection.get() == this && recordset->m_open)
            recordset->CloseRows();
    }
    m_recordsets.clear();
    // The session is dropped after its recordsets have been closed.
    m_session.reset();
    m_transactionLevel = 0;
}

void Connection::Track(const std::weak_ptr<Recordset>& recordset)
{
    // Expired entries are pruned on each Track, so the list holds no recordsets that were already
    // destroyed.
    std::erase_if(m_recordsets, [](const std::weak_ptr<Recordset>& weak) { return weak.expired(); });
    if (!recordset.expired())
        m_recordsets.push_back(recordset);
}

QString Connection::DefaultDatabase() const
{
    RequireOpen();
    return m_session->currentDatabase();
}

void Connection::setDefaultDatabase(const QString& database)
{
    RequireOpen();
    // Goes through Guarded, so a refused database fills Errors before the error is raised.
    Guarded([&] { m_session->setCurrentDatabase(database); });
}

QList<Result> Connection::Run(const QString& text, const QList<Parameter>& parameters, int options, int timeoutSeconds,
                              const QString& caller)
{
    // Raised with the caller's ProgID, so a Command without an open session reports ADODB.Command
    // as the source.
    if (!m_session)
        Raise(err::InvalidConnection, caller);
    QList<Result> results;
    switch (CommandTypeOf(options)) {
    case adCmdStoredProc:
        // Only procedure and table names are trimmed; the text path passes the text unchanged.
        Guarded([&] { results = m_session->ExecuteProcedure(text.trimmed(), parameters, timeoutSeconds); });
        break;
    case adCmdTable:
        // The table name is appended unquoted: "  Orders " runs as "select * from Orders". Any
        // parameters are still handed on.
        Guarded([&] { results = m_session->Execute(u"select * from "_s + text.trimmed(), parameters, timeoutSeconds); });
        break;
    default: Guarded([&] { results = m_session->Execute(text, parameters, timeoutSeconds); }); break;
    }
    return results;
}

RecordsetPtr Connection::Execute(const QString& commandText, qint64* recordsAffected, int options)
{
    RequireOpen();
    // Connection's own Execute passes no parameters and uses the connection's CommandTimeout.
    return Answer(Run(commandText, {}, options, m_commandTimeout, progid::Connection()), options, recordsAffected);
}

RecordsetPtr Connection::Answer(QList<Result> results, int options, qint64* recordsAffected)
{
    if (WantsNoRecords(options)) {
        // With no records wanted, every result's count is summed, not only those passed over
        // before a result with rows.
        if (recordsAffected)
            *recordsAffected = Recordset::RowsAffected(results, results.size());
        return nullptr;
    }
    auto recordset = std::make_shared<Recordset>();
    // shared_from_this requires the connection to be owned by a shared_ptr; otherwise it throws
    // std::bad_weak_ptr.
    recordset->Load(shared_from_this(), std::move(results), recordsAffected);
    Track(recordset);
    return recordset;
}

int Connection::BeginTrans()
{
    RequireOpen();
    Guarded([&] { m_session->BeginTrans(); });
    // The level rises only after the provider accepts the call: two BeginTrans calls return 1,
    // then 2.
    return ++m_transactionLevel;
}

void Connection::CommitTrans()
{
    RequireOpen();
    Guarded([&] { m_session->CommitTrans(); });
    // Clamped at 0, so a commit the provider accepts with no begin counted leaves the level at 0.
    m_transactionLevel = qMax(0, m_transactionLevel - 1);
}

void Connection::RollbackTrans()
{
    RequireOpen();
    Guarded([&] { m_session->RollbackTrans(); });
    // Counted like CommitTrans: the level falls by one and not below 0.
    m_transactionLevel = qMax(0, m_transactionLevel - 1);
}

} // namespace ado
