// T-SQL's arithmetic, comparison, rounding and aggregates for SQLite. Operands take T-SQL's
// types from their values: integers, floats, exact numbers (Exact.h) and texts, a text
// becoming the other operand's type (245 or 8114 when it is no such number). Integers that
// fit int stay int (2147483647 + 1 is 8115); exact numbers follow SQL Server's result
// precision and scale; a float makes the result a float. SUM and AVG of exact numbers are
// exact; AVG of integers is an integer.
#include "sqlsrv/FunctionsPrivate.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

using namespace Qt::StringLiterals;

namespace sqlsrv::functions {

namespace {

struct Number
{
    enum Type { Integer, Float, Decimal } type = Integer;
    qint64 integer = 0;
    double real = 0;
    Exact exact;

    Exact asExact() const { return type == Decimal ? exact : Exact::FromInteger(integer); }
    double asDouble() const { return type == Float ? real : type == Decimal ? exact.toDouble() : double(integer); }
};

std::optional<Number> NumberOf(sqlite3_value* v)
{
    Number n;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: n.integer = sqlite3_value_int64(v); return n;
    case SQLITE_FLOAT:
        n.type = Number::Float;
        n.real = sqlite3_value_double(v);
        return n;
    default:
        if (const auto exact = ExactOf(v)) {
            n.type = Number::Decimal;
            n.exact = *exact;
            return n;
        }
        return std::nullopt;
    }
}

// A whole number's text; a blank text is 0, as T-SQL converts it to an integer.
bool IsWholeNumberText(const QString& text, qint64& value)
{
    if (IsBlank(text)) {
        value = 0;
        return true;
    }
    static const QRegularExpression pattern(uR"(^\s*[+-]?\d+\s*$)"_s);
    if (!pattern.match(text).hasMatch())
        return false;
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

// A text as a number of `type`, as T-SQL converts it for an operator or a comparison.
Number TextAs(const QString& text, Number::Type type)
{
    Number n;
    n.type = type;
    switch (type) {
    case Number::Integer:
        if (!IsWholeNumberText(text, n.integer))
            throw SqlError(245, u"Conversion failed when converting the varchar value '%1' to data type int."_s.arg(text));
        return n;
    case Number::Decimal:
        if (const auto exact = Exact::FromText(text)) {
            n.exact = *exact;
            return n;
        }
        throw SqlError(8114, u"Error converting data type varchar to numeric."_s);
    case Number::Float: {
        bool ok = IsBlank(text); // a blank text is 0
        n.real = ok ? 0 : text.trimmed().toDouble(&ok);
        // "inf" and "nan" are no numbers to T-SQL.
        if (!ok || !std::isfinite(n.real))
            throw SqlError(8114, u"Error converting data type varchar to float."_s);
        return n;
    }
    }
    return n;
}

// A text standing alone as a number: whole, else exact.
Number TextAsNumber(const QString& text)
{
    Number n;
    if (IsWholeNumberText(text, n.integer))
        return n;
    return TextAs(text, Number::Decimal);
}

// Both operands as numbers; a text takes the other operand's type.
std::pair<Number, Number> Operands(sqlite3_value* a, sqlite3_value* b)
{
    const auto x = NumberOf(a);
    const auto y = NumberOf(b);
    if (x && y)
        return {*x, *y};
    if (x)
        return {*x, TextAs(NumberText(b), x->type)};
    if (y)
        return {TextAs(NumberText(a), y->type), *y};
    return {TextAsNumber(Text(a)), TextAsNumber(Text(b))};
}

enum class Op { Add, Subtract, Multiply, Divide, Modulo };

// 8115: an int, bigint, float or real expression past its type's range.
[[noreturn]] void IntegerOverflow(const char* type)
{
    throw SqlError(8115, u"Arithmetic overflow error converting expression to data type %1."_s.arg(QLatin1String(type)));
}

bool FitsInt(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// Integers as T-SQL's int when both operands fit one (the result must too), else bigint.
qint64 IntegerResult(qint64 a, qint64 b, Op op)
{
    qint64 result = 0;
    bool overflow = false;
    switch (op) {
    case Op::Add: overflow = __builtin_add_overflow(a, b, &result); break;
    case Op::Subtract: overflow = __builtin_sub_overflow(a, b, &result); break;
    case Op::Multiply: overflow = __builtin_mul_overflow(a, b, &result); break;
    case Op::Divide:
    case Op::Modulo:
        if (b == 0)
            throw SqlError(8134, u"Divide by zero error encountered."_s);
        if (a == std::numeric_limits<qint64>::min() && b == -1)
            IntegerOverflow("bigint");
        result = op == Op::Divide ? a / b : a % b; // truncates toward zero, as T-SQL
        break;
    }
    if (overflow)
        IntegerOverflow("bigint");
    if (FitsInt(a) && FitsInt(b) && !FitsInt(result))
        IntegerOverflow("int");
    return result;
}

double FloatResult(double a, double b, Op op)
{
    switch (op) {
    case Op::Add: return Finite(a + b);
    case Op::Subtract: return Finite(a - b);
    case Op::Multiply: return Finite(a * b);
    case Op::Divide:
    case Op::Modulo:
        if (b == 0)
            throw SqlError(8134, u"Divide by zero error encountered."_s);
        return Finite(op == Op::Divide ? a / b : std::fmod(a, b));
    }
    return 0;
}

// A float as a real holds it: rounded to single precision, 8115 past its range.
double AsReal(double value)
{
    if (std::fabs(Finite(value)) > double(std::numeric_limits<float>::max()))
        IntegerOverflow("real");
    return double(float(value));
}

// A value as a float operand: a number's value, a text read as a float (8114 when it is none).
double FloatOf(sqlite3_value* v)
{
    const auto n = NumberOf(v);
    return n ? n->asDouble() : TextAs(Text(v), Number::Float).real;
}

Exact ExactResult(const Exact& a, const Exact& b, Op op)
{
    switch (op) {
    case Op::Add: return Exact::Add(a, b);
    case Op::Subtract: return Exact::Subtract(a, b);
    case Op::Multiply: return Exact::Multiply(a, b);
    case Op::Divide: return Exact::Divide(a, b);
    case Op::Modulo: return Exact::Modulo(a, b);
    }
    return a;
}

// An operand as an exact number beside another: an integer beside money becomes money,
// as T-SQL converts the operand of the lower type.
Exact AsExactBeside(const Number& n, const Number& other)
{
    Exact e = n.asExact();
    if (n.type == Number::Integer && other.type == Number::Decimal && other.exact.isMoney())
        e.kind = other.exact.kind;
    return e;
}

void ResultNumber(sqlite3_context* context, const Number& n)
{
    switch (n.type) {
    case Number::Integer: sqlite3_result_int64(context, n.integer); return;
    case Number::Float: sqlite3_result_double(context, n.real); return;
    case Number::Decimal: ResultExact(context, n.exact); return;
    }
}

void Arithmetic(sqlite3_context* context, sqlite3_value** argv, Op op)
{
    const auto [a, b] = Operands(argv[0], argv[1]);
    Number result;
    if (a.type == Number::Float || b.type == Number::Float) {
        result.type = Number::Float;
        result.real = FloatResult(a.asDouble(), b.asDouble(), op);
    } else if (a.type == Number::Decimal || b.type == Number::Decimal) {
        result.type = Number::Decimal;
        result.exact = ExactResult(AsExactBeside(a, b), AsExactBeside(b, a), op);
    } else {
        result.integer = IntegerResult(a.integer, b.integer, op);
    }
    ResultNumber(context, result);
}

// A stored datetime plus or minus a number of days (fractions are parts of a day).
bool AddDays(sqlite3_context* context, sqlite3_value* date, sqlite3_value* days, int sign)
{
    if (!IsStoredDateTime(date) || !IsNumber(days))
        return false;
    const QDateTime when = ParseDateTime(Text(date));
    const qint64 msecs = std::llround(sign * NumberOf(days)->asDouble() * 86400000.0);
    ResultText(context, FormatDateTime(RoundedDateTime(when.addMSecs(msecs))));
    return true;
}

template <Op op>
void ArithmeticFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        try { // the common case first: two integers
            sqlite3_result_int64(context, IntegerResult(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), op));
        } catch (const SqlError& error) {
            Fail(context, error);
        }
        return;
    }
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    if constexpr (op == Op::Add) {
        if (AddDays(context, argv[0], argv[1], 1) || AddDays(context, argv[1], argv[0], 1))
            return;
        if (!IsNumber(argv[0]) && !IsNumber(argv[1])) {
            ResultText(context, Text(argv[0]) + Text(argv[1])); // "+" joins two texts
            return;
        }
    }
    if constexpr (op == Op::Subtract) {
        if (AddDays(context, argv[0], argv[1], -1))
            return;
    }
    try {
        Arithmetic(context, argv, op);
    } catch (const SqlError& error) {
        Fail(context, error);
    }
}

void Negate(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        Number n = NumberOf(argv[0]).value_or(Number());
        if (!NumberOf(argv[0]))
            n = TextAsNumber(Text(argv[0]));
        if (n.type == Number::Integer)
            n.integer = IntegerResult(0, n.integer, Op::Subtract);
        else if (n.type == Number::Float)
            n.real = -n.real;
        else
            n.exact.units = -n.exact.units;
        ResultNumber(context, n);
    } catch (const SqlError& error) {
        Fail(context, error);
    }
}

int CompareNumbers(const Number& a, const Number& b)
{
    if (a.type == Number::Float || b.type == Number::Float) {
        const double x = a.asDouble(), y = b.asDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.type == Number::Integer && b.type == Number::Integer)
        return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    return Exact::Compare(a.asExact(), b.asExact());
}

// Two values compared as T-SQL compares them: numbers by value (a text becoming the
// number's type), a stored datetime with a text read as a datetime, texts by the collation.
int CompareValues(sqlite3_value* a, sqlite3_value* b)
{
    const auto x = NumberOf(a);
    const auto y = NumberOf(b);
    if (x || y) {
        const auto [p, q] = Operands(a, b);
        return CompareNumbers(p, q);
    }
    if (IsStoredDateTime(a) != IsStoredDateTime(b)) {
        const bool left = IsStoredDateTime(a);
        const QString stored = Text(left ? a : b);
        const QString other = FormatDateTime(DateTimeFromText(Text(left ? b : a)));
        const int order = QString::compare(stored, other);
        return left ? order : -order;
    }
    if (sqlite3_value_type(a) == SQLITE_BLOB || sqlite3_value_type(b) == SQLITE_BLOB) {
        const int n = std::min(sqlite3_value_bytes(a), sqlite3_value_bytes(b));
        const int order = n ? std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(n)) : 0;
        return order ? order : sqlite3_value_bytes(a) - sqlite3_value_bytes(b);
    }
    return CompareCollated(sqlite3_value_text(a), sqlite3_value_bytes(a), sqlite3_value_text(b), sqlite3_value_bytes(b));
}

void Compare(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        sqlite3_result_int(context, a < b ? -1 : a > b ? 1 : 0);
        return;
    }
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    try {
        const int order = CompareValues(argv[0], argv[1]);
        sqlite3_result_int(context, order < 0 ? -1 : order > 0 ? 1 : 0);
    } catch (const SqlError& error) {
        Fail(context, error);
    }
}

// tsql_between(x, low, high): x >= low AND x <= high as T-SQL compares, with SQL's NULL
// (unknown unless one side is already false).
void Between(sqlite3_context* context, int, sqlite3_value** argv)
{
    try {
        const auto holds = [](sqlite3_value* a, sqlite3_value* b, bool atLeast) -> std::optional<bool> {
            if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL)
                return std::nullopt;
            const int order = CompareValues(a, b);
            return atLeast ? order >= 0 : order <= 0;
        };
        const std::optional<bool> low = holds(argv[0], argv[1], true);
        const std::optional<bool> high = holds(argv[0], argv[2], false);
        if (low == false || high == false)
            sqlite3_result_int(context, 0);
        else if (!low || !high)
            sqlite3_result_null(context);
        else
            sqlite3_result_int(context, 1);
    } catch (const SqlError& error) {
        Fail(context, error);
    }
}

// ROUND(x, n[, truncate]): an exact number keeps its type, rounded half away from zero at
// n places (n may be negative); an integer stays an integer.
void Round(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const int digits = sqlite3_value_int(argv[1]);
    const bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    try {
        Number n = NumberOf(argv[0]) ? *NumberOf(argv[0]) : TextAs(Text(argv[0]), Number::Float);
        if (n.type == Number::Float) {
            // Places beyond every digit of the value keep it; a place above the largest
            // float leaves nothing.
            const double factor = std::pow(10.0, digits);
            const double scaled = n.real * factor;
            if (factor == 0)
                n.real = 0;
            else if (std::isfinite(scaled))
                n.real = Finite((truncate ? std::trunc(scaled) : std::round(scaled)) / factor);
            ResultNumber(context, n);
            return;
        }
        const Exact value = n.asExact();
        if (digits >= value.scale) {
            ResultNumber(context, n);
            return;
        }
        const int drop = std::min(value.scale - digits, 38);
        Exact cut = value.rescaled(value.scale - drop);
        if (truncate) {
            cut.units = value.units;
            for (int i = 0; i < drop; ++i)
                cut.units /= 10;
        }
        Exact result = cut.rescaled(value.scale);
        if (n.type == Number::Integer) {
            n.integer = qint64(result.units);
            ResultNumber(context, n);
            return;
        }
        result.precision = std::min(std::max(value.precision, result.precision), Exact::MaxPrecision);
        // The result keeps the argument's type: ROUND(748.58, -3) does not fit decimal(5,2).
        if (value.kind == Exact::Decimal && !result.fitsPrecision(value.precision))
            throw SqlError(8115, u"Arithmetic overflow error converting expression to data type numeric."_s);
        ResultExact(context, result);
    } catch (const SqlError& error) {
        Fail(context, error);
    }
}

// A float as an exact number, to 17 places at most.
Exact ExactOfFloat(double value)
{
    const auto exact = Exact::FromText(QString::number(value, 'f', 17).remove(QRegularExpression(u"0+$"_s)));
    if (!exact)
        throw SqlError(8115, u"Arithmetic overflow error converting float to data type numeric."_s);
    return *exact;
}

// POWER(x, y) has x's type, computed as a float: a whole number's result is cut toward zero
// to a whole number, an exact number's rounded to x's scale as decimal(38, s) (money stays
// money), a float's and a text's a float; 8115 past the range, 3623 where it has no value
// (a pole, an even root of a negative number).
void Power(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    try {
        const double base = FloatOf(argv[0]);
        const double exponent = FloatOf(argv[1]);
        if (base == 0 && exponent < 0)
            InvalidFloatOperation();
        const double result = Finite(std::pow(base, exponent));
        const auto n = NumberOf(argv[0]);
        if (n && n->type == Number::Integer) {
            const double whole = std::trunc(result);
            const bool fits = FitsInt(n->integer) ? whole >= -2147483648.0 && whole < 2147483648.0
                                                  : whole >= -9223372036854775808.0 && whole < 9223372036854775808.0;
            if (!fits)
                IntegerOverflow(FitsInt(n->integer) ? "int" : "bigint");
            sqlite3_result_int64(context, qint64(whole));
        } else if (n && n->type == Number::Decimal) {
            const Exact& x = n->exact;
            const int precision = x.kind == Exact::Decimal ? Exact::MaxPrecision : x.precision;
            ResultExact(context, ExactOfFloat(result).convertedTo(precision, x.scale, x.kind));
        } else {
            sqlite3_result_double(context, result);
        }
    } catch (const SqlError& error) {
        Fail(context, error);
    }
}

void FloorOrCeiling(sqlite3_context* context, sqlite3_value* v, bool up)
{
    const auto n = NumberOf(v);
    if (sqlite3_value_type(v) == SQLITE_NULL || !n) {
        sqlite3_result_null(context);
        return;
    }
    if (n->type == Number::Integer) {
        sqlite3_result_int64(context, n->integer);
    } else if (n->type == Number::Float) {
        sqlite3_result_double(context, up ? std::ceil(n->real) : std::floor(n->real));
    } else {
        Exact whole = n->exact.rescaled(n->exact.scale); // a copy
        __int128 units = whole.units;
        for (int i = 0; i < whole.scale; ++i)
            units /= 10;
        const Exact truncated = Exact::OfType(units, std::max(whole.precision - whole.scale, 1), 0, whole.kind);
        const bool exact = Exact::Compare(truncated, whole) == 0;
        Exact result = truncated;
        if (!exact && up && whole.units > 0)
            result.units += 1;
        if (!exact && !up && whole.units < 0)
            result.units -= 1;
        result.precision = std::min(result.precision + 1, Exact::MaxPrecision);
        ResultExact(context, result);
    }
}

void Floor(sqlite3_context* c, int, sqlite3_value** v)
{
    FloorOrCeiling(c, v[0], false);
}
void Ceiling(sqlite3_context* c, int, sqlite3_value** v)
{
    FloorOrCeiling(c, v[0], true);
}

void AbsOrSign(sqlite3_context* context, sqlite3_value* v, bool sign)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        Number n = NumberOf(v) ? *NumberOf(v) : TextAs(Text(v), Number::Float);
        const int s = n.type == Number::Integer ? (n.integer > 0) - (n.integer < 0)
                      : n.type == Number::Float ? (n.real > 0) - (n.real < 0)
                                                : (n.exact.units > 0) - (n.exact.units < 0);
        if (n.type == Number::Integer)
            n.integer = sign ? s : IntegerResult(0, n.integer < 0 ? n.integer : -n.integer, Op::Subtract);
        else if (n.type == Number::Float)
            n.real = sign ? s : std::fabs(n.real);
        else
            n.exact = sign ? Exact::FromInteger(s).convertedTo(n.exact.precision, n.exact.scale, n.exact.kind)
                           : Exact::OfType(n.exact.units < 0 ? -n.exact.units : n.exact.units, n.exact.precision, n.exact.scale,
                                           n.exact.kind);
        ResultNumber(context, n);
    } catch (const SqlError& error) {
        Fail(context, error);
    }
}

void Abs(sqlite3_context* c, int, sqlite3_value** v)
{
    AbsOrSign(c, v[0], false);
}
void Sign(sqlite3_context* c, int, sqlite3_value** v)
{
    AbsOrSign(c, v[0], true);
}

// ---- aggregates ----------------------------------------------------------------------

// SUM and AVG: integers add as bigint, floats as floats, exact numbers exactly at the
// largest scale met (decimal(38, s); money stays money).
struct Total
{
    enum Type : int { Empty = 0, Integer, Float, Decimal } type = Empty;
    qint64 count = 0;
    qint64 integer = 0;
    double real = 0;
    __int128 units = 0;
    int scale = 0;
    Exact::Kind kind = Exact::Decimal;
    bool failed = false;
};

// SQLite's aggregate memory is aligned for 8 bytes, a 128-bit count needs 16: the total
// lives on the heap and the aggregate holds its address.
Total* TotalOf(sqlite3_context* context, bool create)
{
    auto** slot = static_cast<Total**>(sqlite3_aggregate_context(context, create ? int(sizeof(Total*)) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new Total;
    return *slot;
}

// Ends the aggregate's total, giving it to `answer` first when there is one.
template <typename Answer>
void FinishTotal(sqlite3_context* context, Answer answer)
{
    Total* total = TotalOf(context, false);
    if (!total || total->type == Total::Empty || total->failed)
        sqlite3_result_null(context);
    else
        answer(*total);
    delete total;
}

// 10^38: exact numbers have at most 38 digits.
const __int128 Limit = __int128(10000000000000000000ULL) * 10000000000000000000ULL;

void AddToTotal(Total& total, const Number& n)
{
    if (total.type == Total::Empty) {
        total.type = Total::Type(int(n.type) + 1);
        total.kind = Exact::Decimal;
        if (n.type == Number::Decimal) {
            total.kind = n.exact.kind == Exact::SmallMoney ? Exact::Money : n.exact.kind;
            total.scale = n.exact.scale;
        }
    } else if (n.type == Number::Float && total.type != Total::Float) {
        total.real =
            total.type == Total::Integer ? double(total.integer) : Exact::OfType(total.units, 38, total.scale).toDouble();
        total.type = Total::Float;
    } else if (n.type == Number::Decimal && total.type == Total::Integer) {
        total.units = total.integer;
        total.scale = 0;
        total.kind = n.exact.kind;
        total.type = Total::Decimal;
    }
    ++total.count;
    switch (total.type) {
    case Total::Integer:
        if (__builtin_add_overflow(total.integer, n.integer, &total.integer))
            IntegerOverflow("bigint");
        return;
    case Total::Float: total.real = Finite(total.real + n.asDouble()); return;
    default: {
        if (n.type == Number::Decimal && n.exact.kind == Exact::Decimal)
            total.kind = Exact::Decimal;
        Exact value = n.asExact();
        if (value.scale > total.scale) {
            total.units = Exact::OfType(total.units, 38, total.scale).rescaled(value.scale).units;
            total.scale = value.scale;
        }
        value = value.rescaled(total.scale);
        if (__builtin_add_overflow(total.units, value.units, &total.units) || total.units >= Limit || total.units <= -Limit)
            throw SqlError(8115, u"Arithmetic overflow error converting expression to data type numeric."_s);
    }
    }
}

void TotalStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    Total* total = TotalOf(context, true);
    if (!total || total->failed)
        return;
    try {
        const auto n = NumberOf(argv[0]);
        AddToTotal(*total, n ? *n : TextAsNumber(Text(argv[0])));
    } catch (const SqlError& error) {
        total->failed = true;
        Fail(context, error);
    }
}

void SumFinal(sqlite3_context* context)
{
    FinishTotal(context, [context](const Total& total) {
        switch (total.type) {
        case Total::Integer: sqlite3_result_int64(context, total.integer); return;
        case Total::Float: sqlite3_result_double(context, total.real); return;
        default:
            ResultExact(context, total.kind == Exact::Decimal ? Exact::OfType(total.units, 38, total.scale)
                                                              : Exact::OfType(total.units, 19, 4, Exact::Money));
        }
    });
}

void AvgFinal(sqlite3_context* context)
{
    FinishTotal(context, [context](const Total& total) {
        switch (total.type) {
        case Total::Integer: sqlite3_result_int64(context, total.integer / total.count); return;
        case Total::Float: sqlite3_result_double(context, total.real / double(total.count)); return;
        default: {
            const int scale = total.kind == Exact::Decimal ? std::max(total.scale, 6) : 4;
            try {
                const Exact sum = Exact::OfType(total.units, 38, total.scale).rescaled(scale);
                __int128 quotient = sum.units / total.count;
                const __int128 remainder = sum.units % total.count;
                if ((remainder < 0 ? -remainder : remainder) * 2 >= total.count)
                    quotient += sum.units < 0 ? -1 : 1;
                ResultExact(context, Exact::OfType(quotient, total.kind == Exact::Decimal ? 38 : 19, scale, total.kind));
            } catch (const SqlError& error) {
                Fail(context, error);
            }
        }
        }
    });
}

// MIN and MAX keep the extreme value as T-SQL compares values.
struct Extreme
{
    sqlite3_value* value;
};

template <bool max>
void ExtremeStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    auto* extreme = static_cast<Extreme*>(sqlite3_aggregate_context(context, sizeof(Extreme)));
    if (!extreme)
        return;
    try {
        if (extreme->value) {
            const int order = CompareValues(argv[0], extreme->value);
            if (max ? order <= 0 : order >= 0)
                return;
            sqlite3_value_free(extreme->value);
        }
        extreme->value = sqlite3_value_dup(argv[0]);
    } catch (const SqlError& error) {
        Fail(context, error);
    }
}

void ExtremeFinal(sqlite3_context* context)
{
    auto* extreme = static_cast<Extreme*>(sqlite3_aggregate_context(context, 0));
    if (!extreme || !extreme->value) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_value(context, extreme->value);
    sqlite3_value_free(extreme->value);
    extreme->value = nullptr;
}

// The integer types' ranges; tinyint and smallint fail with 220, the others with 8115.
bool ConvertToInteger(sqlite3_context* context, const QString& type, sqlite3_value* value)
{
    qint64 result = 0;
    bool outOfRange = false;
    const auto n = NumberOf(value);
    if (!n) {
        const QString text = Text(value);
        // A bit also takes the words TRUE and FALSE.
        const QString word = text.trimmed();
        if (type == u"bit"_s && (word.compare(u"true"_s, Qt::CaseInsensitive) == 0 || word.compare(u"false"_s, Qt::CaseInsensitive) == 0))
            result = word.size() == 4;
        else if (!IsWholeNumberText(text, result))
            throw SqlError(245, u"Conversion failed when converting the varchar value '%1' to data type %2."_s.arg(text, type));
    } else if (n->type == Number::Integer) {
        result = n->integer;
    } else if (n->type == Number::Float) {
        const double whole = std::trunc(n->real);
        outOfRange = !(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0);
        result = outOfRange ? 0 : qint64(whole);
    } else {
        // Money is rounded to a whole number, a decimal truncated toward zero, as T-SQL
        // converts them.
        __int128 units = n->exact.units;
        if (n->exact.isMoney())
            units = n->exact.rescaled(0).units;
        else
            for (int i = 0; i < n->exact.scale; ++i)
                units /= 10;
        outOfRange = units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min();
        result = qint64(units);
    }
    if (type == u"bit"_s) {
        sqlite3_result_int64(context, result != 0);
        return true;
    }
    const auto range = [&](qint64 low, qint64 high) { return !outOfRange && result >= low && result <= high; };
    if (type == u"tinyint"_s || type == u"smallint"_s) {
        const bool tiny = type == u"tinyint"_s;
        if (!range(tiny ? 0 : -32768, tiny ? 255 : 32767))
            throw SqlError(220, u"Arithmetic overflow error for data type %1, value = %2."_s.arg(type, NumberText(value)));
    } else if (type == u"int"_s ? !range(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()) : outOfRange) {
        IntegerOverflow(type == u"int"_s ? "int" : "bigint");
    }
    sqlite3_result_int64(context, result);
    return true;
}

Exact ExactFromValue(sqlite3_value* value)
{
    const auto n = NumberOf(value);
    if (!n)
        return TextAs(Text(value), Number::Decimal).exact;
    return n->type == Number::Float ? ExactOfFloat(n->real) : n->asExact();
}

// tsql_integer('int', a + b): SQLite's own integer arithmetic checked against the T-SQL type
// of its result, 8115 (int, bigint) or 220 (smallint, tinyint) past its range. A sum or
// product past 64 bits SQLite makes a float, which is past bigint's range too.
void IntegerOfType(sqlite3_context* context, int, sqlite3_value** argv)
{
    struct Range
    {
        qint64 low;
        qint64 high;
    };
    const int kind = sqlite3_value_type(argv[1]);
    if (kind == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Read from the name's bytes on every call: SQLite finds a call's auxiliary data by a
    // search through every call of the statement, which would make thousands of calls in one
    // statement cost by their square.
    const char* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string_view type = name ? name : "";
    const Range known = type == "tinyint"    ? Range{0, 255}
                        : type == "smallint" ? Range{-32768, 32767}
                        : type == "int"      ? Range{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()}
                                             : Range{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    if (kind == SQLITE_INTEGER) {
        const qint64 value = sqlite3_value_int64(argv[1]);
        if (value >= known.low && value <= known.high) {
            sqlite3_result_int64(context, value);
            return;
        }
    }
    const QString shown = QLatin1StringView(type.data(), qsizetype(type.size()));
    if (known.low >= -32768)
        Fail(context, 220, u"Arithmetic overflow error for data type %1, value = %2."_s.arg(shown, NumberText(argv[1])));
    else
        Fail(context, 8115, u"Arithmetic overflow error converting expression to data type %1."_s.arg(shown));
}

} // namespace

bool ConvertToNumber(sqlite3_context* context, const TsqlType& type, sqlite3_value* value)
{
    static const QStringList integers = {u"int"_s, u"smallint"_s, u"tinyint"_s, u"bigint"_s, u"bit"_s};
    const QString& t = type.name;
    try {
        if (integers.contains(t))
            return ConvertToInteger(context, t, value);
        if (t == u"decimal"_s || t == u"numeric"_s || t == u"money"_s || t == u"smallmoney"_s) {
            const Exact::Kind kind = t == u"money"_s ? Exact::Money : t == u"smallmoney"_s ? Exact::SmallMoney : Exact::Decimal;
            const int precision = type.precision > 0 ? std::min(type.precision, Exact::MaxPrecision) : 18;
            ResultExact(context, ExactFromValue(value).convertedTo(precision, std::max(type.scale, 0), kind));
            return true;
        }
        if (t == u"float"_s || t == u"real"_s) {
            const double real = FloatOf(value);
            // float(1) to float(24) is a real.
            const bool single = t == u"real"_s || (type.precision > 0 && type.precision <= 24);
            sqlite3_result_double(context, single ? AsReal(real) : Finite(real));
            return true;
        }
    } catch (const SqlError& error) {
        Fail(context, error);
        return true;
    }
    return false;
}

void RegisterExactFunctions(sqlite3* db)
{
    static const ScalarFunction entries[] = {
        {"tsql_add", 2, ArithmeticFunction<Op::Add>},
        {"tsql_subtract", 2, ArithmeticFunction<Op::Subtract>},
        {"tsql_multiply", 2, ArithmeticFunction<Op::Multiply>},
        {"tsql_div", 2, ArithmeticFunction<Op::Divide>},
        {"tsql_mod", 2, ArithmeticFunction<Op::Modulo>},
        {"tsql_negate", 1, Negate},
        {"tsql_integer", 2, IntegerOfType},
        {"tsql_compare", 2, Compare},
        {"tsql_between", 3, Between},
        {"tsql_round", 2, Round},
        {"tsql_round", 3, Round},
        {"tsql_floor", 1, Floor},
        {"tsql_ceiling", 1, Ceiling},
        {"tsql_abs", 1, Abs},
        {"tsql_power", 2, Power},
        {"tsql_sign", 1, Sign},
    };
    RegisterScalarFunctions(db, std::begin(entries), std::end(entries));
    const auto aggregate = [db](const char* name, void (*step)(sqlite3_context*, int, sqlite3_value**),
                                void (*final)(sqlite3_context*)) {
        sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, step, final, nullptr);
    };
    aggregate("tsql_sum", TotalStep, SumFinal);
    aggregate("tsql_avg", TotalStep, AvgFinal);
    aggregate("tsql_min", ExtremeStep<false>, ExtremeFinal);
    aggregate("tsql_max", ExtremeStep<true>, ExtremeFinal);
}

} // namespace sqlsrv::functions

namespace sqlsrv {

QString FloatText(double value, int style)
{
    QString text = style == 1 || style == 2 ? QString::number(value, 'e', style == 1 ? 7 : 15) : QString::number(value, 'g', 6);
    // The exponent has at least three digits ("1e+006").
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0 && text.size() - (e + 2) < 3)
        text.insert(e + 2, QString(3 - (text.size() - (e + 2)), u'0'));
    return text;
}

} // namespace sqlsrv
