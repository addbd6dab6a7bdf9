// ADO's error texts and the raising of ADO's own errors and of providers' failures.
#include "ado/AdoError.h"

namespace ado {

QString ErrorText(qint32 code)
{
    switch (code) {
    case err::InvalidArgument:
        return QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
    case err::NoCurrentRecord:
        return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
    case err::ItemNotFound:
        return QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal.");
    case err::DataConversion:
        return QStringLiteral("Application uses a value of the wrong type for the current operation.");
    case err::ObjectClosed:
        return QStringLiteral("Operation is not allowed when the object is closed.");
    case err::ObjectOpen:
        return QStringLiteral("Operation is not allowed when the object is open.");
    case err::ProviderNotFound:
        return QStringLiteral("Provider cannot be found. It may not be properly installed.");
    case err::ImproperParameter:
        return QStringLiteral("Parameter object is improperly defined. Inconsistent or incomplete information was provided.");
    case err::InvalidConnection:
        return QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
    default:
        return QStringLiteral("Unknown error.");
    }
}

void Raise(qint32 code, const QString& source)
{
    throw vb::Error(HResult(code), source, ErrorText(code));
}

vb::Error ToVbError(const ProviderError& failure)
{
    if (failure.records().isEmpty())
        return vb::Error(qint32(0x80004005u), QString(), QStringLiteral("Unspecified error"));
    const ErrorRecord& first = failure.records().first();
    return vb::Error(first.number, first.source, first.description);
}

} // namespace ado
