// Variant conversions as VB performs them.
#include "vb/Variant.h"

#include "vb/Error.h"

#include <QDateTime>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vb {

Variant Null()
{
    // Null is a QVariant carrying the NullValue type; IsNull recognises it by that meta type
    // alone.
    return QVariant::fromValue(NullValue{});
}

bool IsNull(const Variant& v)
{
    return v.metaType() == QMetaType::fromType<NullValue>();
}

namespace {

// A text is numeric for VB when, trimmed of blanks, it is a decimal number (sign, digits,
// one point, exponent) or "&H" hex.
bool ParseNumber(QString text, double& out)
{
    // trimmed() strips all whitespace, tabs and line breaks included, unlike Trim in Strings.
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    if (text.startsWith(u"&H"_s, Qt::CaseInsensitive)) {
        bool ok = false;
        // Every character after "&H" must be a hex digit, or the parse fails; "&HFF" is 255.
        const qlonglong n = text.mid(2).toLongLong(&ok, 16);
        out = double(n);
        return ok;
    }
    bool ok = false;
    out = text.toDouble(&ok);
    if (!ok)
        return false;
    // QString::toDouble accepts "inf"/"nan", VB does not.
    return std::isfinite(out);
}

double ToNumber(const Variant& v)
{
    if (IsEmpty(v))
        return 0;
    if (IsNull(v))
        Raise(err::InvalidUseOfNull);
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? -1 : 0; // VB's True is -1
    case QMetaType::QString: {
        double d = 0;
        if (!ParseNumber(v.toString(), d))
            Raise(err::TypeMismatch);
        return d;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: Raise(err::TypeMismatch);
    default: break;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        Raise(err::TypeMismatch);
    return d;
}

bool IsExact(const Variant& v)
{
    // Only Decimal and Currency count as exact; integers take the double path in ToInteger.
    return v.metaType() == QMetaType::fromType<Decimal>() || v.metaType() == QMetaType::fromType<Currency>();
}

bool IsFloat(const Variant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Decimal and Currency are exact; an integer of up to 64 bits too.
Decimal ExactValue(const Variant& v)
{
    // The caller has checked IsExact, so anything but a Currency is read as a Decimal.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDecimal();
    return v.value<Decimal>();
}

template <typename T>
T ToInteger(const Variant& v)
{
    if (IsExact(v)) {
        // An exact value rounds on its own digits, then is range-checked against T. No double
        // precision is lost on the way.
        const std::optional<qint64> whole = ExactValue(v).toInteger();
        if (!whole || *whole < std::numeric_limits<T>::min() || *whole > std::numeric_limits<T>::max())
            Raise(err::Overflow);
        return T(*whole);
    }
    // Other values round half to even through a double: CLng(2.5) is 2 and CLng(3.5) is 4.
    // CInt(32767.5) becomes 32768 and raises 6.
    const double r = RoundHalfEven(ToNumber(v));
    // Written so that a NaN fails the range test too.
    if (!(r >= double(std::numeric_limits<T>::min()) && r <= double(std::numeric_limits<T>::max())))
        Raise(err::Overflow);
    return T(r);
}

} // namespace

bool IsNumeric(const Variant& v)
{
    // Empty and exact values are numeric, and Null is not. A text is numeric when ParseNumber
    // accepts it; any type not listed, dates among them, is not.
    if (IsEmpty(v) || IsExact(v))
        return true;
    if (IsNull(v))
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char: return true;
    case QMetaType::QString: {
        double d = 0;
        return ParseNumber(v.toString(), d);
    }
    default: return false;
    }
}

double Val(const QString& text)
{
    // Val ignores blanks, tabs and line breaks anywhere in the number ("1 2" is 12) and
    // stops at anything else.
    QString digits;
    int i = 0;
    const int n = text.size();
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (i < n && isBlank(text[i]))
        ++i;
    // After leading blanks, "&H" reads hex digits up to the first other character: Val("&H1FZ") is
    // 31. No hex digits give 0.
    if (i + 1 < n && text[i] == u'&' && (text[i + 1] == u'H' || text[i + 1] == u'h')) {
        i += 2;
        QString hex;
        while (i < n && u"0123456789abcdefABCDEF"_s.contains(text[i]))
            hex += text[i++];
        return hex.isEmpty() ? 0 : double(hex.toLongLong(nullptr, 16));
    }
    // A sign counts only at the start, before any digit.
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        digits += text[i++];
    bool point = false;
    bool exponent = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isBlank(c))
            continue;
        // Only ASCII digits are read, since QChar::isDigit alone would take digits of other
        // scripts.
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
        } else if (c == u'.' && !point && !exponent) {
            point = true;
            digits += c;
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && !exponent) {
            exponent = true;
            QString tail = u"e"_s;
            int j = i + 1;
            if (j < n && (text[j] == u'-' || text[j] == u'+'))
                tail += text[j++];
            if (j < n && text[j].isDigit()) {
                digits += tail;
                i = j - 1;
            } else {
                break;
            }
        } else {
            break;
        }
    }
    bool ok = false;
    const double d = digits.toDouble(&ok);
    return ok ? d : 0;
}

double RoundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode is to nearest, ties to even
}

double Round(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    // Example: Round(0.125, 2) gives 12.5, which rounds to even 12, so the result is 0.12.
    return RoundHalfEven(value * scale) / scale;
}

qint32 CLng(const Variant& v)
{
    return ToInteger<qint32>(v);
}

qint16 CInt(const Variant& v)
{
    return ToInteger<qint16>(v);
}

double CDbl(const Variant& v)
{
    return ToNumber(v);
}

Decimal CDec(const Variant& v)
{
    // Exact values pass through unchanged, the listed integer types go straight to FromInteger,
    // and a text goes to FromText. Everything else, including Bool, Double and a text FromText
    // refused, goes through ToNumber and FromDouble; ToNumber may raise 13 or 94, and an
    // unrepresentable result raises 6.
    if (IsExact(v))
        return ExactValue(v);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char: return Decimal::FromInteger(v.toLongLong());
    case QMetaType::QString: {
        const std::optional<Decimal> d = Decimal::FromText(v.toString().trimmed());
        if (d)
            return *d;
        break; // hex, or a number beyond Decimal's range
    }
    default: break;
    }
    const std::optional<Decimal> d = Decimal::FromDouble(ToNumber(v));
    if (!d)
        Raise(err::Overflow);
    return *d;
}

int CompareNumbers(const Variant& a, const Variant& b)
{
    // A Decimal on either side forces an exact compare. Otherwise a Double or Single on either
    // side compares as doubles, and other pairs compare exactly through CDec. Only an Overflow
    // falls back to doubles; other errors propagate.
    const bool asDecimal = a.metaType() == QMetaType::fromType<Decimal>() || b.metaType() == QMetaType::fromType<Decimal>();
    const bool asDouble = !asDecimal && (IsFloat(a) || IsFloat(b));
    if (!asDouble) {
        try {
            return Decimal::Compare(CDec(a), CDec(b));
        } catch (const Error& error) {
            // A Double beyond Decimal's range still has its place among Doubles.
            if (error.number() != err::Overflow)
                throw;
        }
    }
    const double x = CDbl(a);
    const double y = CDbl(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

bool CBool(const Variant& v)
{
    // "True" and "False" in any case, after trimming, are read as words. Other values must be
    // numeric, and any nonzero value is True.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(u"True"_s, Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"False"_s, Qt::CaseInsensitive) == 0)
            return false;
    }
    return ToNumber(v) != 0;
}

QString CStr(const Variant& v)
{
    if (IsEmpty(v))
        return QString();
    if (IsNull(v))
        Raise(err::InvalidUseOfNull);
    // A Decimal or Currency shows its digits without trailing zeros: 0.30 is "0.3".
    if (IsExact(v))
        return ExactValue(v).toString();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? u"True"_s : u"False"_s;
    // VB prints up to 15 significant digits of a Double and 7 of a Single, without a
    // trailing ".0", and a large or small number as "1E+20".
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15).toUpper();
    case QMetaType::Float: return QString::number(v.toFloat(), 'g', 7).toUpper();
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight prints as the date alone.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(u"yyyy-MM-dd"_s);
        return dt.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    }
    case QMetaType::QDate: return v.toDate().toString(u"yyyy-MM-dd"_s);
    default: return v.toString();
    }
}

} // namespace vb
