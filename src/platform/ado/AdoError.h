// ADO's own run-time errors and the conversion of a provider's failure into the error that
// VB code sees. ADO raises its errors with the HRESULT as the number (0x800A0E78 for
// "object is closed", read by VB as a negative Long), the failing object's ProgID as the
// source and ADO's fixed English text; a provider's failure is raised as its first record.
#pragma once

#include "ado/Provider.h"
#include "vb/Error.h"

namespace ado {

using namespace Qt::StringLiterals;

// ADO's error codes (ErrorValueEnum); the raised number is the HRESULT 0x800A0000 | code.
namespace err {
constexpr qint32 InvalidArgument = 3001; // wrong type, out of range or in conflict
constexpr qint32 NoCurrentRecord = 3021; // BOF or EOF is True
constexpr qint32 ItemNotFound = 3265;    // no such name or ordinal in a collection
constexpr qint32 DataConversion = 3421;  // a value of the wrong type for the operation
constexpr qint32 ObjectClosed = 3704;
constexpr qint32 ObjectOpen = 3705;
constexpr qint32 ProviderNotFound = 3706;
constexpr qint32 ImproperParameter = 3708; // a parameter defined inconsistently
constexpr qint32 InvalidConnection = 3709; // no usable connection for the operation
} // namespace err

// ProgIDs that ADO names as the source of its errors.
namespace progid {
inline QString Connection()
{
    return u"ADODB.Connection"_s;
}
inline QString Recordset()
{
    return u"ADODB.Recordset"_s;
}
inline QString Command()
{
    return u"ADODB.Command"_s;
}
inline QString Field()
{
    return u"ADODB.Field"_s;
}
inline QString Parameters()
{
    return u"ADODB.Parameters"_s;
}
} // namespace progid

// The HRESULT that carries an ADO error code, as the signed number VB reads.
constexpr qint32 HResult(qint32 code)
{
    return qint32(0x800A0000u | quint32(code));
}

// ADO's fixed text for one of its error codes.
QString ErrorText(qint32 code);

// Raises ADO's own error code from the named object.
[[noreturn]] void Raise(qint32 code, const QString& source);

// The run-time error that a provider's failure becomes: its first record's HRESULT,
// source and text.
vb::Error ToVbError(const ProviderError& failure);

} // namespace ado
