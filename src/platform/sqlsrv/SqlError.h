// An error of the embedded SQL Server, with SQL Server's own number, severity, state and
// message text ("Invalid object name 't_x'." is 208, severity 16). The provider turns it
// into an ADO error record (NativeError, SQLState, HRESULT, Source, Description).
#pragma once

#include <QList>
#include <QString>
#include <exception>
#include <string>

namespace sqlsrv {

using namespace Qt::StringLiterals;

class SqlError : public std::exception
{
public:
    SqlError(qint32 number, QString message, int severity = 16, int state = 1)
        : m_number(number), m_severity(severity), m_state(state), m_message(std::move(message))
    {}
    qint32 number() const { return m_number; }
    int severity() const { return m_severity; }
    int state() const { return m_state; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override
    {
        if (m_what.empty())
            m_what = u"Msg %1: %2"_s.arg(m_number).arg(m_message).toStdString();
        return m_what.c_str();
    }

private:
    qint32 m_number;
    int m_severity;
    int m_state;
    QString m_message;
    mutable std::string m_what;
};

// One failure reported as SQL Server reports it: several messages, the cause first and the
// statement's own "... is terminating abnormally." last.
class SqlErrors : public std::exception
{
public:
    explicit SqlErrors(QList<SqlError> errors) : m_errors(std::move(errors)) {}
    const QList<SqlError>& errors() const { return m_errors; }
    const char* what() const noexcept override { return m_errors.isEmpty() ? "" : m_errors.first().what(); }

private:
    QList<SqlError> m_errors;
};

// SQL Server's messages that more than one part of the server raises.
SqlError SyntaxErrorNear(const QString& token);                         // 102 Incorrect syntax near '%.*ls'.
SqlError InvalidObjectName(const QString& name);                        // 208
SqlError NestedTooDeeply();                                             // 191
SqlError AggregateOfAggregate();                                        // 130
SqlError OutOfMemory();                                                 // 701: no memory for what a statement asked for
SqlError QueryTimeout();                                                // the command ran past its timeout
SqlError LockTimeout();                                                 // 1222: a lock waited for past LOCK_TIMEOUT
SqlError CouldNotFindProcedure(const QString& name);                    // 2812
SqlError DatabaseDoesNotExist(const QString& name);                     // 911
SqlError CannotOpenDatabase(const QString& name, const QString& login); // 4060

} // namespace sqlsrv
