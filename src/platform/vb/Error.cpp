// VB's run-time error texts and the statement guard that stands in for "Resume Next".
#include "vb/Error.h"

using namespace Qt::StringLiterals;

namespace vb {

const char* Error::what() const noexcept
{
    if (m_what.empty())
        m_what = u"%1 (%2): %3"_s.arg(m_number).arg(m_source, m_description).toStdString();
    return m_what.c_str();
}

QString ErrorText(qint32 number)
{
    switch (number) {
    case err::InvalidCall: return u"Invalid procedure call or argument"_s;
    case err::Overflow: return u"Overflow"_s;
    case err::SubscriptOutOfRange: return u"Subscript out of range"_s;
    case err::TypeMismatch: return u"Type mismatch"_s;
    case err::FileNotFound: return u"File not found"_s;
    case err::BadFileMode: return u"Bad file mode"_s;
    case err::FileAlreadyOpen: return u"File already open"_s;
    case err::DeviceIoError: return u"Device I/O error"_s;
    case err::FileAlreadyExists: return u"File already exists"_s;
    case err::DiskFull: return u"Disk full"_s;
    case err::InputPastEnd: return u"Input past end of file"_s;
    case err::PermissionDenied: return u"Permission denied"_s;
    case err::PathFileAccessError: return u"Path/File access error"_s;
    case err::PathNotFound: return u"Path not found"_s;
    case err::ObjectVariableNotSet: return u"Object variable or With block variable not set"_s;
    case err::InvalidUseOfNull: return u"Invalid use of Null"_s;
    case err::ObjectRequired: return u"Object required"_s;
    case err::CantCreateObject: return u"ActiveX component can't create object"_s;
    case err::MethodNotSupported: return u"Object doesn't support this property or method"_s;
    case err::RpcServerUnavailable: return u"The remote server machine does not exist or is unavailable"_s;
    default: return u"Application-defined or object-defined error"_s;
    }
}

void Raise(qint32 number, const QString& source)
{
    throw Error(number, source.isEmpty() ? u"Mirovane"_s : source, ErrorText(number));
}

ErrObject& Err()
{
    // Each thread has its own, as in VB: a carry step on a worker thread neither sees nor
    // leaves an error pending in the window's thread, and no two threads share one object.
    thread_local ErrObject err;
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
