// VB's run-time error texts and the statement guard that stands in for "Resume Next".
#include "vb/Error.h"

namespace vb {

const char* Error::what() const noexcept
{
    if (m_what.empty())
        m_what = QStringLiteral("%1 (%2): %3").arg(m_number).arg(m_source, m_description).toStdString();
    return m_what.c_str();
}

QString ErrorText(qint32 number)
{
    switch (number) {
    case err::InvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case err::Overflow: return QStringLiteral("Overflow");
    case err::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case err::TypeMismatch: return QStringLiteral("Type mismatch");
    case err::FileNotFound: return QStringLiteral("File not found");
    case err::BadFileMode: return QStringLiteral("Bad file mode");
    case err::FileAlreadyOpen: return QStringLiteral("File already open");
    case err::FileAlreadyExists: return QStringLiteral("File already exists");
    case err::DiskFull: return QStringLiteral("Disk full");
    case err::InputPastEnd: return QStringLiteral("Input past end of file");
    case err::PermissionDenied: return QStringLiteral("Permission denied");
    case err::PathFileAccessError: return QStringLiteral("Path/File access error");
    case err::PathNotFound: return QStringLiteral("Path not found");
    case err::ObjectVariableNotSet: return QStringLiteral("Object variable or With block variable not set");
    case err::InvalidUseOfNull: return QStringLiteral("Invalid use of Null");
    case err::ObjectRequired: return QStringLiteral("Object required");
    case err::CantCreateObject: return QStringLiteral("ActiveX component can't create object");
    case err::MethodNotSupported: return QStringLiteral("Object doesn't support this property or method");
    case err::RpcServerUnavailable: return QStringLiteral("The remote server machine does not exist or is unavailable");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

void Raise(qint32 number, const QString& source)
{
    throw Error(number, source.isEmpty() ? QStringLiteral("Mirovane") : source, ErrorText(number));
}

ErrObject& Err()
{
    static ErrObject err;
    return err;
}

bool RunOn(ErrObject& err, const std::function<void()>& statement)
{
    try {
        statement();
        return true;
    } catch (const Error& e) {
        err.set(e);
        return false;
    }
}

} // namespace vb
