// A provider that answers from a script and records everything that reaches it: the
// connect properties of every session, each statement and procedure call with its
// parameters and time-out, transactions and database switches. It serves the code paths
// that no server here can answer (Oracle) and the tests of the ADO layer itself.
//
// The script is a list of expectations, tried in the order given: an exact text or a
// regular expression for a kind of call, and its answer (row sets, counts, or a provider
// failure). An expectation marked Once answers a single time. A statement or procedure
// that no expectation answers fails with a ProviderError naming it and is listed in
// Unscripted(); connections, transactions and database switches succeed unless an
// expectation makes them fail.
#pragma once

#include "ado/Provider.h"

#include <QRegularExpression>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

namespace ado {

class RecordingProvider
{
public:
    enum class CallKind { Connect, Statement, Procedure, BeginTrans, CommitTrans, RollbackTrans, UseDatabase };

    struct Call
    {
        CallKind kind = CallKind::Statement;
        QString text; // statement text, procedure name or database name
        QList<Parameter> parameters;
        int timeoutSeconds = -1;
        ConnectProperties properties; // for Connect
    };

    class Expectation
    {
    public:
        Expectation& Return(RowSet rows);         // adds a row set to the answer
        Expectation& Affect(qint64 rowsAffected); // adds a count to the answer
        Expectation& Fail(QList<ErrorRecord> records);
        Expectation& Fail(const ErrorRecord& record) { return Fail(QList<ErrorRecord>{record}); }
        Expectation& Once();

    private:
        friend class RecordingProvider;
        bool Matches(CallKind kind, const QString& text) const;

        CallKind m_kind = CallKind::Statement;
        std::optional<QString> m_exact;
        QRegularExpression m_pattern;
        QList<Result> m_results;
        QList<ErrorRecord> m_failure;
        bool m_once = false;
        bool m_spent = false;
    };

    // Registers the provider under name (e.g. "MSDAORA.1") until destroyed.
    explicit RecordingProvider(const QString& name);
    ~RecordingProvider();
    RecordingProvider(const RecordingProvider&) = delete;
    RecordingProvider& operator=(const RecordingProvider&) = delete;

    // Answers calls of the kind whose text is exactly text.
    Expectation& On(const QString& text, CallKind kind = CallKind::Statement);
    // Answers calls of the kind whose text the regular expression matches (anywhere; use
    // ^...$ and (?i) as needed). An empty pattern matches every call of the kind.
    Expectation& OnMatch(const QString& pattern, CallKind kind = CallKind::Statement);

    QList<Call> Calls() const;
    QList<Call> Calls(CallKind kind) const;
    // The texts of the statements run, in order.
    QStringList Statements() const;
    // Statements and procedures that found no answer.
    QStringList Unscripted() const;

    struct State;

private:
    QString m_name;
    std::shared_ptr<State> m_state;
};

} // namespace ado
