// The scripted, recording provider and its sessions.
#include "ado/RecordingProvider.h"

using namespace Qt::StringLiterals;

namespace ado {

// Shared by the provider, its registered factory and every session it opens, so all their calls
// land in one log and are answered from one script.
struct RecordingProvider::State
{
    std::deque<Expectation> expectations; // a deque keeps handed-out references valid
    QList<Call> calls;
    QStringList unscripted;

    // Records the call and gives its scripted answer; unscripted statements and procedures
    // fail, other calls succeed with no results.
    QList<Result> Answer(Call call)
    {
        // Kind and text are copied first because the call is moved into the log; logging before
        // matching means failed calls show in Calls too.
        const CallKind kind = call.kind;
        const QString text = call.text;
        calls.append(std::move(call));
        // Expectations are tried in the order they were added and the first match answers, so an
        // earlier broad OnMatch shadows a later exact On; a spent Once expectation no longer
        // matches.
        for (Expectation& expectation : expectations) {
            if (!expectation.Matches(kind, text))
                continue;
            if (expectation.m_once)
                expectation.m_spent = true;
            // A scripted failure wins over any results of the same expectation.
            if (!expectation.m_failure.isEmpty())
                throw ProviderError(expectation.m_failure);
            return expectation.m_results;
        }
        // Connect, transaction and UseDatabase calls succeed without a script; only statements and
        // procedures are noted as unscripted and fail.
        if (kind != CallKind::Statement && kind != CallKind::Procedure)
            return {};
        unscripted.append(text);
        throw ProviderError(
            ErrorRecord{qint32(0x80004005u), 0, u"HY000"_s, u"RecordingProvider"_s, u"No answer is scripted for: "_s + text});
    }
};

namespace {

class RecordingSession : public Session
{
public:
    RecordingSession(std::shared_ptr<RecordingProvider::State> state, const ConnectProperties& properties)
        : m_state(std::move(state))
    {
        const QString catalog = properties.value(u"initial catalog"_s);
        // Initial Catalog wins over Database; ConnectProperties::value lower-cases the key, so
        // either spelling of it matches.
        m_database = catalog.isEmpty() ? properties.value(u"database"_s) : catalog;
    }

    QList<Result> Execute(const QString& text, const QList<Parameter>& parameters, int timeoutSeconds) override
    {
        return m_state->Answer({RecordingProvider::CallKind::Statement, text, parameters, timeoutSeconds, {}});
    }

    QList<Result> ExecuteProcedure(const QString& name, const QList<Parameter>& parameters, int timeoutSeconds) override
    {
        return m_state->Answer({RecordingProvider::CallKind::Procedure, name, parameters, timeoutSeconds, {}});
    }

    void BeginTrans() override { m_state->Answer({RecordingProvider::CallKind::BeginTrans, {}, {}, -1, {}}); }
    void CommitTrans() override { m_state->Answer({RecordingProvider::CallKind::CommitTrans, {}, {}, -1, {}}); }
    void RollbackTrans() override { m_state->Answer({RecordingProvider::CallKind::RollbackTrans, {}, {}, -1, {}}); }

    QString currentDatabase() const override { return m_database; }

    void setCurrentDatabase(const QString& name) override
    {
        // The change is recorded first; if its scripted answer fails, the exception leaves
        // m_database unchanged.
        m_state->Answer({RecordingProvider::CallKind::UseDatabase, name, {}, -1, {}});
        m_database = name;
    }

private:
    std::shared_ptr<RecordingProvider::State> m_state;
    QString m_database;
};

} // namespace

RecordingProvider::Expectation& RecordingProvider::Expectation::Return(RowSet rows)
{
    // Each call appends, so chained Return and Affect calls build a batch whose results come back
    // in that order.
    m_results.append(Result{true, std::move(rows), -1});
    return *this;
}

RecordingProvider::Expectation& RecordingProvider::Expectation::Affect(qint64 rowsAffected)
{
    m_results.append(Result{false, {}, rowsAffected});
    return *this;
}

RecordingProvider::Expectation& RecordingProvider::Expectation::Fail(QList<ErrorRecord> records)
{
    // Replaces any failure set before.
    m_failure = std::move(records);
    return *this;
}

RecordingProvider::Expectation& RecordingProvider::Expectation::Once()
{
    m_once = true;
    return *this;
}

bool RecordingProvider::Expectation::Matches(CallKind kind, const QString& text) const
{
    if (m_spent || kind != m_kind)
        return false;
    // An exact expectation needs the whole text equal with case; a pattern matches anywhere in the
    // text unless it is anchored itself.
    return m_exact ? *m_exact == text : m_pattern.match(text).hasMatch();
}

RecordingProvider::RecordingProvider(const QString& name) : m_name(name), m_state(std::make_shared<State>())
{
    // Each open is recorded as a Connect call with the user id as its text; a scripted failure for
    // Connect throws before any session exists.
    RegisterProvider(m_name, [state = m_state](const ConnectProperties& properties) -> std::unique_ptr<Session> {
        Call call;
        call.kind = CallKind::Connect;
        call.text = properties.userId;
        call.properties = properties;
        state->Answer(std::move(call));
        return std::make_unique<RecordingSession>(state, properties);
    });
}

RecordingProvider::~RecordingProvider()
{
    // After this, OpenSession for the name raises ProviderNotFound unless another factory is
    // registered under it.
    UnregisterProvider(m_name);
}

RecordingProvider::Expectation& RecordingProvider::On(const QString& text, CallKind kind)
{
    // The reference stays valid for chaining, as the deque does not move elements on emplace_back.
    Expectation& expectation = m_state->expectations.emplace_back();
    expectation.m_kind = kind;
    expectation.m_exact = text;
    return expectation;
}

RecordingProvider::Expectation& RecordingProvider::OnMatch(const QString& pattern, CallKind kind)
{
    Expectation& expectation = m_state->expectations.emplace_back();
    expectation.m_kind = kind;
    expectation.m_pattern = QRegularExpression(pattern);
    return expectation;
}

QList<RecordingProvider::Call> RecordingProvider::Calls() const
{
    return m_state->calls;
}

// Keeps the log's order, restricted to one kind.
QList<RecordingProvider::Call> RecordingProvider::Calls(CallKind kind) const
{
    QList<Call> matching;
    for (const Call& call : m_state->calls) {
        if (call.kind == kind)
            matching.append(call);
    }
    return matching;
}

QStringList RecordingProvider::Statements() const
{
    QStringList texts;
    for (const Call& call : Calls(CallKind::Statement))
        texts.append(call.text);
    return texts;
}

QStringList RecordingProvider::Unscripted() const
{
    return m_state->unscripted;
}

} // namespace ado
