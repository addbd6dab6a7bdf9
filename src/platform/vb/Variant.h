// VB's Variant on top of QVariant. Empty (never assigned) is an invalid QVariant; Null (the
// database's missing value) is a QVariant holding vb::NullValue, so the two stay apart.
// Conversions follow VB: CLng and CInt round halves to even and overflow with error 6,
// Null refuses conversion with error 94, texts convert when they are numeric. A database's
// decimal and money values are held exactly, as Decimal and Currency (Decimal.h).
#pragma once

#include "vb/Decimal.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace vb {

struct NullValue
{
    bool operator==(const NullValue&) const { return true; }
};

using Variant = QVariant;

inline Variant Empty()
{
    return QVariant();
}
Variant Null();

inline bool IsEmpty(const Variant& v)
{
    return !v.isValid();
}
bool IsNull(const Variant& v);
bool IsNumeric(const Variant& v);

// The leading number of a text, as Val reads it: spaces are skipped, reading stops at the
// first character that cannot continue the number; "&H" hex is accepted. No number gives 0.
double Val(const QString& text);

// Round half to even, as VB's CLng/CInt/Round do.
double RoundHalfEven(double value);

qint32 CLng(const Variant& v);
qint16 CInt(const Variant& v);
double CDbl(const Variant& v);
bool CBool(const Variant& v);
QString CStr(const Variant& v);
// CDec: the value as a Decimal; a Double gives its 15 significant digits. Overflow (6)
// beyond Decimal's range, type mismatch (13) for what is no number.
Decimal CDec(const Variant& v);

// The order of two numbers (negative, zero, positive) as VB's comparison operators give it:
// as Decimals when either is a Decimal, else as Doubles when either is a Double or Single,
// else exactly (whole numbers, Currency, numeric texts). Raises as CDbl does.
int CompareNumbers(const Variant& a, const Variant& b);

// VB's own Round(x, digits): half to even at the given decimal place.
double Round(double value, int digits = 0);

} // namespace vb

Q_DECLARE_METATYPE(vb::NullValue)
