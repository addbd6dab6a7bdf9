// The VB Err object as a C++ exception. A procedure that "raises" throws vb::Error with the
// number, source and description the caller will read; "On Error Resume Next" becomes a
// guard per statement (vb::RunOn) so the next statement still runs.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string>

namespace vb {

class Error : public std::exception
{
public:
    Error() = default;
    Error(qint32 number, QString source, QString description)
        : m_number(number), m_source(std::move(source)), m_description(std::move(description))
    {}

    qint32 number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }
    const QString& helpFile() const { return m_helpFile; }
    qint32 helpContext() const { return m_helpContext; }

    void setHelp(const QString& file, qint32 context)
    {
        m_helpFile = file;
        m_helpContext = context;
    }

    const char* what() const noexcept override;

private:
    qint32 m_number = 0;
    QString m_source;
    QString m_description;
    QString m_helpFile;
    qint32 m_helpContext = 0;
    mutable std::string m_what;
};

// VB's own run-time errors that the system relies on.
namespace err {
constexpr qint32 InvalidCall = 5; // Invalid procedure call or argument
constexpr qint32 Overflow = 6;
constexpr qint32 SubscriptOutOfRange = 9;
constexpr qint32 TypeMismatch = 13;
constexpr qint32 FileNotFound = 53;
constexpr qint32 FileAlreadyOpen = 55;
constexpr qint32 DeviceIoError = 57;
constexpr qint32 FileAlreadyExists = 58;
constexpr qint32 BadFileMode = 54;
constexpr qint32 DiskFull = 61;
constexpr qint32 InputPastEnd = 62;
constexpr qint32 PermissionDenied = 70;
constexpr qint32 PathFileAccessError = 75;
constexpr qint32 PathNotFound = 76;
constexpr qint32 ObjectRequired = 424;
constexpr qint32 CantCreateObject = 429;
constexpr qint32 MethodNotSupported = 438; // Object doesn't support this property or method
constexpr qint32 InvalidUseOfNull = 94;
constexpr qint32 ObjectVariableNotSet = 91;
constexpr qint32 RpcServerUnavailable = 462; // The remote server machine does not exist or is unavailable
} // namespace err

// VB's standard description of one of its own error numbers ("Overflow", ...).
QString ErrorText(qint32 number);

// Raises one of VB's own errors with its standard description.
[[noreturn]] void Raise(qint32 number, const QString& source = QString());

// The error object as a procedure under "On Error Resume Next" sees it: the last error
// that a guarded statement swallowed, cleared with Clear().
class ErrObject
{
public:
    bool pending() const { return m_error.number() != 0; }
    qint32 Number() const { return m_error.number(); }
    const Error& error() const { return m_error; }
    void set(const Error& e) { m_error = e; }
    void Clear() { m_error = Error(); }

private:
    Error m_error;
};

// VB's Err object of the calling thread, for code that carries a swallowed error over to
// its caller (Resume Next style) and for code that must leave it as it found it.
ErrObject& Err();

// Runs one statement; a vb::Error it raises is stored in err and execution goes on.
// Returns true when the statement completed.
bool RunOn(ErrObject& err, const std::function<void()>& statement);

} // namespace vb
