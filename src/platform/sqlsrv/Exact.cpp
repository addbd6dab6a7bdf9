// Exact numbers (see Exact.h): parsing, the SQLite form, SQL Server's result types for
// + - * / %, rounding half away from zero, and the "tsql" collation.
#include "sqlsrv/Exact.h"
#include "sqlsrv/SqlError.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

using Int128 = __int128;

constexpr std::array<Int128, 39> Powers = [] {
    std::array<Int128, 39> powers{};
    powers[0] = 1;
    for (int i = 1; i < 39; ++i)
        powers[i] = powers[i - 1] * 10;
    return powers;
}();

Int128 Pow10(int n)
{
    return Powers[size_t(n)];
}

Int128 Abs(Int128 v)
{
    return v < 0 ? -v : v;
}

QString TypeName(Exact::Kind kind)
{
    return kind == Exact::Money ? u"money"_s : kind == Exact::SmallMoney ? u"smallmoney"_s : u"numeric"_s;
}

[[noreturn]] void Overflow(Exact::Kind kind)
{
    if (kind == Exact::Decimal)
        throw SqlError(8115, u"Arithmetic overflow error converting expression to data type numeric."_s);
    throw SqlError(8115, u"Arithmetic overflow error converting expression to data type %1."_s.arg(TypeName(kind)));
}

// units / divisor, rounded half away from zero.
Int128 DivideRounded(Int128 units, Int128 divisor)
{
    const Int128 quotient = units / divisor;
    const Int128 remainder = units % divisor;
    if (Abs(remainder) * 2 >= Abs(divisor))
        return quotient + (((units < 0) != (divisor < 0)) ? -1 : 1);
    return quotient;
}

Int128 Scaled(Int128 units, int by, Exact::Kind kind)
{
    if (by == 0)
        return units;
    if (by > 38)
        Overflow(kind);
    Int128 result;
    if (__builtin_mul_overflow(units, Pow10(by), &result))
        Overflow(kind);
    return result;
}

// The result kind of two operands: decimal outranks money, money outranks smallmoney.
Exact::Kind ResultKind(const Exact& a, const Exact& b)
{
    if (a.kind == Exact::Decimal || b.kind == Exact::Decimal)
        return Exact::Decimal;
    return a.kind == Exact::Money || b.kind == Exact::Money ? Exact::Money : Exact::SmallMoney;
}

// A decimal result type over 38 digits keeps its integral digits and gives up scale, but
// keeps at least 6 places (or all it had, when it had fewer).
void Reduce(int& precision, int& scale)
{
    if (precision <= Exact::MaxPrecision)
        return;
    const int integral = precision - scale;
    scale = std::min(scale, std::max(Exact::MaxPrecision - integral, std::min(scale, 6)));
    precision = Exact::MaxPrecision;
}

// The value in a result type: rounded to its scale, 8115 when it outgrows its precision.
Exact Fitted(Int128 units, int fromScale, int precision, int scale, Exact::Kind kind)
{
    if (kind == Exact::Money) {
        precision = 19;
        scale = 4;
    } else if (kind == Exact::SmallMoney) {
        kind = Exact::Money; // arithmetic on smallmoney gives money
        precision = 19;
        scale = 4;
    }
    Reduce(precision, scale);
    if (scale < fromScale)
        units = DivideRounded(units, Pow10(fromScale - scale));
    else if (scale > fromScale)
        units = Scaled(units, scale - fromScale, kind);
    if (Abs(units) >= Pow10(precision))
        Overflow(kind);
    return Exact::OfType(units, precision, scale, kind);
}

// The stored form (Exact.h). The first byte is Marker + 2 * kind + 1 for a value below zero.
// The second gives the precision and scale: TypeBase + scale * 38 + precision - 1 for the
// scales 0 to 2; money's (19, 4) and smallmoney's (10, 4) have a byte each; any other type
// is OtherType followed by 0x20 + precision and 0x20 + scale. Pairs of digits are PairBase +
// 0..99. Every byte is below 0x80, so the form passes through UTF-8 and SQL text unchanged.
constexpr int TypeBase = 0x08;
constexpr int MoneyType = 0x7a;
constexpr int SmallMoneyType = 0x7b;
constexpr int OtherType = 0x7c;
constexpr int OtherBase = 0x20;
constexpr int PairBase = 0x10;
constexpr int MaxPairs = 20;
constexpr Exact::Kind Kinds[] = {Exact::Decimal, Exact::Money, Exact::SmallMoney};

int KindIndex(Exact::Kind kind)
{
    return kind == Exact::Decimal ? 0 : kind == Exact::Money ? 1 : 2;
}

bool IsNegativeStored(const unsigned char* data)
{
    return (data[0] - Exact::Marker) % 2 != 0;
}

// The header's length: 2, or 4 for a type of its own.
int HeaderSize(const unsigned char* data)
{
    return data[1] == OtherType ? 4 : 2;
}

// The type a value of the present form carries and the length of its header; 0 for a
// header no value has.
int ReadHeader(const unsigned char* data, int size, Exact& e)
{
    if (size < 2 || !IsPackedMarker(data[0]))
        return 0;
    e.kind = Kinds[(data[0] - Exact::Marker) / 2];
    const int type = data[1];
    if (type >= TypeBase && type < TypeBase + 3 * 38) {
        e.scale = (type - TypeBase) / 38;
        e.precision = (type - TypeBase) % 38 + 1;
    } else if (type == MoneyType || type == SmallMoneyType) {
        e.precision = type == MoneyType ? 19 : 10;
        e.scale = 4;
    } else if (type == OtherType && size >= 4) {
        e.precision = data[2] - OtherBase;
        e.scale = data[3] - OtherBase;
        if (e.precision < 1 || e.precision > Exact::MaxPrecision || e.scale < 0 || e.scale > Exact::MaxPrecision)
            return 0;
    } else {
        return 0;
    }
    return HeaderSize(data);
}

// A value of the present form: the header, then the pairs of digits.
std::optional<Exact> FromPairs(const unsigned char* data, int size)
{
    Exact e;
    const int header = ReadHeader(data, size, e);
    if (header == 0 || size - header > MaxPairs)
        return std::nullopt;
    quint64 low = 0; // nine pairs fit 64 bits, and 128-bit work is slow
    Int128 units = 0;
    for (int i = header; i < size; ++i) {
        const int pair = data[i] - PairBase;
        if (pair < 0 || pair > 99)
            return std::nullopt;
        if (i < header + 9)
            low = low * 100 + quint64(pair);
        else if (__builtin_mul_overflow(i == header + 9 ? Int128(low) : units, 100, &units))
            return std::nullopt; // more than a value of 38 digits holds
        else
            units += pair;
    }
    if (size <= header + 9)
        units = Int128(low);
    e.units = IsNegativeStored(data) ? -units : units;
    return e;
}

// Whether two texts are values of the present form of one kind, precision and scale, which
// their bytes order.
bool AreStoredAlike(const unsigned char* x, int sizeX, const unsigned char* y, int sizeY)
{
    if (sizeX < 2 || sizeY < 2 || !IsPackedMarker(x[0]) || ((x[0] ^ y[0]) & ~1) != 0 || x[1] != y[1])
        return false;
    return x[1] != OtherType || (sizeX >= 4 && sizeY >= 4 && x[2] == y[2] && x[3] == y[3]);
}

// The order of two values AreStoredAlike: with no leading zero pair, more pairs is a greater
// magnitude, and equally many compare as bytes.
int CompareStored(const unsigned char* x, int sizeX, const unsigned char* y, int sizeY)
{
    const bool negative = IsNegativeStored(x);
    if (negative != IsNegativeStored(y))
        return negative ? -1 : 1;
    const int header = HeaderSize(x);
    const int order = sizeX != sizeY ? sizeX - sizeY : std::memcmp(x + header, y + header, size_t(sizeX - header));
    return negative ? -order : order;
}

} // namespace

Exact Exact::OfType(Int128 units, int precision, int scale, Kind kind)
{
    Exact e;
    e.units = units;
    e.precision = precision;
    e.scale = scale;
    e.kind = kind;
    return e;
}

Exact Exact::FromInteger(qint64 value)
{
    const bool fitsInt = value >= -2147483648LL && value <= 2147483647LL;
    return OfType(value, fitsInt ? 10 : 19, 0);
}

std::optional<Exact> Exact::FromText(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return FromBytes(bytes.constData(), int(bytes.size()));
}

std::optional<Exact> Exact::FromBytes(const char* data, int size)
{
    if (size >= 2 && IsPackedMarker(static_cast<unsigned char>(data[0])))
        return FromPairs(reinterpret_cast<const unsigned char*>(data), size);
    int i = 0;
    Exact e;
    if (size >= 3 && data[0] == DigitsMarker) {
        e.kind = Kind(data[1]);
        e.precision = data[2] - 0x20;
        i = 3;
    }
    const bool marked = i == 3;
    while (i < size && data[i] == ' ')
        ++i;
    bool negative = false;
    if (i < size && (data[i] == '-' || data[i] == '+'))
        negative = data[i++] == '-';
    int digits = 0;
    int scale = -1;
    int significant = 0;
    Int128 units = 0;
    quint64 low = 0; // the digits gather in 64 bits while they fit, as 128-bit work is slow
    for (; i < size; ++i) {
        const char c = data[i];
        if (c >= '0' && c <= '9') {
            if (significant > 0 || c != '0')
                ++significant;
            if (significant > MaxPrecision)
                return std::nullopt;
            if (significant < 19)
                low = low * 10 + quint64(c - '0');
            else
                units = (significant == 19 ? Int128(low) : units) * 10 + (c - '0');
            ++digits;
            if (scale >= 0)
                ++scale;
        } else if (c == '.' && scale < 0) {
            scale = 0;
        } else {
            break;
        }
    }
    while (i < size && data[i] == ' ')
        ++i;
    if (i != size || digits == 0)
        return std::nullopt;
    if (significant < 19)
        units = Int128(low);
    e.units = negative ? -units : units;
    e.scale = std::max(scale, 0);
    if (!marked) {
        const int integral = std::max(significant - e.scale, 0);
        e.precision = std::max(integral + e.scale, 1);
    }
    return e;
}

int Exact::writeDigits(char* out) const
{
    char buffer[48];
    int n = 0;
    Int128 v = Abs(units);
    // 128-bit division is slow: digits come from 64-bit parts of up to 19 digits.
    constexpr quint64 Part = 10000000000000000000ULL; // 10^19
    int digits = 0;
    const auto emit = [&](quint64 part, bool last) {
        // A part within the value has 19 digits; the last one as many as it and the scale need.
        for (int i = 0; (last || i < 19) && (part != 0 || !last || digits <= scale); ++i) {
            buffer[n++] = char('0' + int(part % 10));
            part /= 10;
            if (++digits == scale)
                buffer[n++] = '.';
            if (part == 0 && last && digits > scale)
                break;
        }
    };
    while (v >= Int128(Part)) {
        emit(quint64(v % Int128(Part)), false);
        v /= Int128(Part);
    }
    emit(quint64(v), true);
    if (buffer[n - 1] == '.')
        buffer[n++] = '0';
    if (units < 0)
        buffer[n++] = '-';
    std::reverse_copy(buffer, buffer + n, out);
    return n;
}

std::optional<Exact> Exact::TypeOfStored(const char* data, int size)
{
    Exact e;
    if (ReadHeader(reinterpret_cast<const unsigned char*>(data), size, e) == 0)
        return std::nullopt;
    return e;
}

int Exact::write(char* out) const
{
    int n = 0;
    out[n++] = char(Marker + 2 * KindIndex(kind) + (units < 0 ? 1 : 0));
    const int p = std::clamp(precision, 1, MaxPrecision);
    if (scale <= 2)
        out[n++] = char(TypeBase + scale * 38 + p - 1);
    else if (scale == 4 && (p == 19 || p == 10))
        out[n++] = char(p == 19 ? MoneyType : SmallMoneyType);
    else {
        out[n++] = char(OtherType);
        out[n++] = char(OtherBase + p);
        out[n++] = char(OtherBase + scale);
    }
    // Pairs come least significant first from 64-bit parts of nine pairs, as 128-bit
    // division is slow; then they are turned round.
    constexpr quint64 Part = 1000000000000000000ULL; // 10^18
    char pairs[MaxPairs + 4];
    int count = 0;
    Int128 v = Abs(units);
    while (v >= Int128(Part)) {
        quint64 part = quint64(v % Int128(Part));
        for (int i = 0; i < 9; ++i, part /= 100)
            pairs[count++] = char(PairBase + int(part % 100));
        v /= Int128(Part);
    }
    for (quint64 part = quint64(v); part != 0; part /= 100)
        pairs[count++] = char(PairBase + int(part % 100));
    std::reverse_copy(pairs, pairs + count, out + n);
    return n + count;
}

QString Exact::text() const
{
    char buffer[48];
    return QString::fromLatin1(buffer, writeDigits(buffer));
}

QByteArray Exact::encoded() const
{
    char buffer[EncodedSize];
    return QByteArray(buffer, write(buffer));
}

QString Exact::moneyText(int style) const
{
    const Exact shown = rescaled(style == 2 ? 4 : 2);
    QString digits = shown.text();
    if (style != 1)
        return digits;
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    int point = int(digits.indexOf(u'.'));
    for (int at = point - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return negative ? u'-' + digits : digits;
}

double Exact::toDouble() const
{
    return text().toDouble();
}

Exact Exact::rescaled(int newScale) const
{
    if (newScale == scale)
        return *this;
    Exact e = *this;
    e.units = newScale < scale ? DivideRounded(units, Pow10(scale - newScale)) : Scaled(units, newScale - scale, kind);
    e.precision = std::min(std::max(precision - scale + newScale, 1), MaxPrecision);
    e.scale = newScale;
    return e;
}

bool Exact::fitsPrecision(int precision) const
{
    return Abs(units) < Pow10(precision);
}

Exact Exact::convertedTo(int newPrecision, int newScale, Kind newKind) const
{
    if (newKind != Decimal) {
        newPrecision = newKind == Money ? 19 : 10;
        newScale = 4;
    }
    const Int128 result =
        newScale < scale ? DivideRounded(units, Pow10(scale - newScale)) : Scaled(units, newScale - scale, newKind);
    if (Abs(result) >= Pow10(newPrecision)) {
        if (newKind == Decimal)
            throw SqlError(8115, u"Arithmetic overflow error converting numeric to data type numeric."_s);
        Overflow(newKind);
    }
    if (newKind == SmallMoney && (result > Int128(2147483647) || result < -Int128(2147483648LL)))
        Overflow(newKind);
    if (newKind == Money && (result > Int128(INT64_MAX) || result < Int128(INT64_MIN)))
        Overflow(newKind);
    return OfType(result, newPrecision, newScale, newKind);
}

Exact Exact::Add(const Exact& a, const Exact& b)
{
    const int scale = std::max(a.scale, b.scale);
    const int precision = std::max(a.precision - a.scale, b.precision - b.scale) + scale + 1;
    Int128 sum;
    if (__builtin_add_overflow(Scaled(a.units, scale - a.scale, a.kind), Scaled(b.units, scale - b.scale, b.kind), &sum))
        Overflow(ResultKind(a, b));
    return Fitted(sum, scale, precision, scale, ResultKind(a, b));
}

Exact Exact::Subtract(const Exact& a, const Exact& b)
{
    Exact negated = b;
    negated.units = -b.units;
    return Add(a, negated);
}

Exact Exact::Multiply(const Exact& a, const Exact& b)
{
    Int128 product;
    if (__builtin_mul_overflow(a.units, b.units, &product))
        Overflow(ResultKind(a, b));
    return Fitted(product, a.scale + b.scale, a.precision + b.precision + 1, a.scale + b.scale, ResultKind(a, b));
}

Exact Exact::Divide(const Exact& a, const Exact& b)
{
    if (b.units == 0)
        throw SqlError(8134, u"Divide by zero error encountered."_s);
    int scale = std::max(6, a.scale + b.precision + 1);
    int precision = a.precision - a.scale + b.scale + scale;
    const Kind kind = ResultKind(a, b);
    if (kind == Decimal)
        Reduce(precision, scale);
    else
        scale = 4;
    // a / b at `scale` places, with one place more for rounding: a * 10^(scale + 1 + b.scale - a.scale) / b.
    const int shift = scale + 1 + b.scale - a.scale;
    Int128 numerator = a.units;
    Int128 divisor = b.units;
    if (shift >= 0)
        numerator = Scaled(numerator, shift, kind);
    else
        divisor = Scaled(divisor, -shift, kind);
    const Int128 tenfold = numerator / divisor;
    return Fitted(DivideRounded(tenfold, 10), scale, precision, scale, kind);
}

Exact Exact::Modulo(const Exact& a, const Exact& b)
{
    if (b.units == 0)
        throw SqlError(8134, u"Divide by zero error encountered."_s);
    const int scale = std::max(a.scale, b.scale);
    const Int128 x = Scaled(a.units, scale - a.scale, a.kind);
    const Int128 y = Scaled(b.units, scale - b.scale, b.kind);
    const int precision = std::min(b.precision - b.scale, a.precision - a.scale) + scale;
    return Fitted(x % y, scale, std::max(precision, 1), scale, ResultKind(a, b));
}

int Exact::Compare(const Exact& a, const Exact& b)
{
    // Mostly both have one scale (values of one column type), or one fits the other's.
    Int128 x = a.units, y = b.units;
    if (a.scale == b.scale
        || (a.scale < b.scale ? !__builtin_mul_overflow(a.units, Pow10(b.scale - a.scale), &x)
                              : !__builtin_mul_overflow(b.units, Pow10(a.scale - b.scale), &y)))
        return x < y ? -1 : x > y ? 1 : 0;
    const int scale = std::max(a.scale, b.scale);
    // Values of up to 38 digits rescaled to a common scale can outgrow 128 bits only when
    // their integral parts differ greatly; compare those by their integral parts first.
    const Int128 ia = a.units / Pow10(a.scale);
    const Int128 ib = b.units / Pow10(b.scale);
    if (ia != ib)
        return ia < ib ? -1 : 1;
    const Int128 fa = (a.units % Pow10(a.scale)) * Pow10(scale - a.scale);
    const Int128 fb = (b.units % Pow10(b.scale)) * Pow10(scale - b.scale);
    return fa < fb ? -1 : fa > fb ? 1 : 0;
}

namespace {

int CompareTexts(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    return CompareCollated(a, sizeA, b, sizeB);
}

} // namespace

QString ShownText(const QString& text)
{
    const char16_t first = text.isEmpty() ? 0 : text.front().unicode();
    if (first != Exact::DigitsMarker && (first > 0x7f || !IsPackedMarker(static_cast<unsigned char>(first))))
        return text;
    const auto exact = Exact::FromText(text);
    return !exact ? text : exact->isMoney() ? exact->moneyText(0) : exact->text();
}

// SQL Server's default collation for the texts stored here: letters A to Z without regard
// to case, trailing blanks ignored, exact numbers by value.
int CompareCollated(const void* a, int sizeA, const void* b, int sizeB)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    // Values of one column share their type: their bytes give the order.
    if (AreStoredAlike(x, sizeA, y, sizeB))
        return CompareStored(x, sizeA, y, sizeB);
    if (IsExactText(x, sizeA) || IsExactText(y, sizeB)) {
        const auto ex = Exact::FromBytes(reinterpret_cast<const char*>(x), sizeA);
        const auto ey = Exact::FromBytes(reinterpret_cast<const char*>(y), sizeB);
        if (ex && ey)
            return Exact::Compare(*ex, *ey);
        if (ex || ey)
            return ex ? -1 : 1; // numbers before texts that are none
    }
    while (sizeA > 0 && x[sizeA - 1] == ' ')
        --sizeA;
    while (sizeB > 0 && y[sizeB - 1] == ' ')
        --sizeB;
    const int n = std::min(sizeA, sizeB);
    for (int i = 0; i < n; ++i) {
        unsigned char cx = x[i], cy = y[i];
        if (cx >= 'A' && cx <= 'Z')
            cx += 32;
        if (cy >= 'A' && cy <= 'Z')
            cy += 32;
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    return sizeA < sizeB ? -1 : sizeA > sizeB ? 1 : 0;
}

void RegisterCollation(sqlite3* db)
{
    sqlite3_create_collation_v2(db, "tsql", SQLITE_UTF8, nullptr, CompareTexts, nullptr);
}

} // namespace sqlsrv
