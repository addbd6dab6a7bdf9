// ADO's error texts and the raising of ADO's own errors and of providers' failures.
#include "ado/AdoError.h"

using namespace Qt::StringLiterals;

namespace ado {

// Each ADO code in err gets its fixed English text. Any other code, including 0 or a negative one,
// falls to the default text instead of raising.
QString ErrorText(qint32 code)
{
    switch (code) {
    case err::InvalidArgument:
        return u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."_s;
    case err::NoCurrentRecord:
        return u"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record."_s;
    case err::ItemNotFound: return u"Item cannot be found in the collection corresponding to the requested name or ordinal."_s;
    case err::DataConversion: return u"Application uses a value of the wrong type for the current operation."_s;
    case err::ObjectClosed: return u"Operation is not allowed when the object is closed."_s;
    case err::ObjectOpen: return u"Operation is not allowed when the object is open."_s;
    case err::ProviderNotFound: return u"Provider cannot be found. It may not be properly installed."_s;
    case err::ImproperParameter:
        return u"Parameter object is improperly defined. Inconsistent or incomplete information was provided."_s;
    case err::InvalidConnection:
        return u"The connection cannot be used to perform this operation. It is either closed or invalid in this context."_s;
    default: return u"Unknown error."_s;
    }
}

void Raise(qint32 code, const QString& source)
{
    // Always throws. The number is HResult(code): for example ObjectClosed, 3704 or 0x0E78,
    // becomes 0x800A0E78, which VB reads as -2146824584. The text comes from ErrorText, so a code
    // missing from its switch is raised with "Unknown error.".
    throw vb::Error(HResult(code), source, ErrorText(code));
}

vb::Error ToVbError(const ProviderError& failure)
{
    // A failure with no records still becomes an error: a fixed generic HRESULT, an empty source
    // and a fixed text. Callers can therefore always throw the result.
    if (failure.records().isEmpty())
        return vb::Error(qint32(0x80004005u), QString(), u"Unspecified error"_s);
    // Only the first record becomes the run-time error. The other records can be reached only
    // through Connection's Errors, which Guarded fills from the same failure.
    const ErrorRecord& first = failure.records().first();
    return vb::Error(first.number, first.source, first.description);
}

} // namespace ado
