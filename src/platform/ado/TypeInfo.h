// What the ADO layer needs to know of a data type (ado::type): whether its values are
// texts (wide or narrow), binaries, numbers or dates, and whether a parameter of it must
// be given a size.
#pragma once

#include "ado/Provider.h"

namespace ado::type {

constexpr bool IsWideText(int t)
{
    return t == WChar || t == VarWChar || t == LongVarWChar;
}

constexpr bool IsNarrowText(int t)
{
    return t == Char || t == VarChar || t == LongVarChar;
}

constexpr bool IsText(int t)
{
    return IsWideText(t) || IsNarrowText(t);
}

constexpr bool IsBinary(int t)
{
    return t == Binary || t == VarBinary || t == LongVarBinary;
}

constexpr bool IsNumber(int t)
{
    switch (t) {
    case SmallInt:
    case Integer:
    case Single:
    case Double:
    case Currency:
    case Boolean:
    case Decimal:
    case TinyInt:
    case BigInt:
    case Numeric: return true;
    default: return false;
    }
}

// adDate, adDBDate (133), adDBTime (134), adDBTimeStamp.
constexpr bool IsDate(int t)
{
    return t == Date || t == 133 || t == 134 || t == DBTimeStamp;
}

// Variable-length texts and binaries other than the long ones.
constexpr bool NeedsSize(int t)
{
    return (IsText(t) || IsBinary(t)) && t != LongVarChar && t != LongVarWChar && t != LongVarBinary;
}

} // namespace ado::type
