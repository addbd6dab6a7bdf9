// The inside of the T-SQL functions, shared by their files: reading SQLite's values as
// T-SQL's types and answering through SQLite. Functions.cpp holds the text and date
// functions and CONVERT; FunctionsExact.cpp the arithmetic, comparison, rounding and
// aggregates over numbers.
#pragma once

#include "sqlsrv/Exact.h"
#include "sqlsrv/Functions.h"
#include "sqlsrv/Parser.h"
#include "sqlsrv/SqlError.h"

#include <QRegularExpression>
#include <cmath>
#include <sqlite3.h>

namespace sqlsrv::functions {

inline void Fail(sqlite3_context* context, int number, const QString& message)
{
    const QByteArray text = FunctionErrorText(number, message).toUtf8();
    sqlite3_result_error(context, text.constData(), int(text.size()));
}

inline void Fail(sqlite3_context* context, const SqlError& error)
{
    Fail(context, error.number(), error.message());
}

inline QString Text(sqlite3_value* value)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return data ? QString::fromUtf8(data, sqlite3_value_bytes(value)) : QString();
}

inline void ResultText(sqlite3_context* context, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_result_text(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

inline void ResultExact(sqlite3_context* context, const Exact& value)
{
    char bytes[Exact::EncodedSize];
    sqlite3_result_text(context, bytes, value.write(bytes), SQLITE_TRANSIENT);
}

// A text of blanks alone (or empty), which T-SQL converts to a zero or to 1900-01-01.
inline bool IsBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

inline bool AnyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// An exact number kept as SQLite text (see Exact.h), or nothing.
inline std::optional<Exact> ExactOf(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    const auto* data = sqlite3_value_text(v);
    const int size = sqlite3_value_bytes(v);
    if (!IsExactText(data, size))
        return std::nullopt;
    return Exact::FromBytes(reinterpret_cast<const char*>(data), size);
}

inline bool IsNumber(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT
           || (type == SQLITE_TEXT && IsExactText(sqlite3_value_text(v), sqlite3_value_bytes(v)));
}

// A value as T-SQL shows it in text: exact numbers with their scale (money with 2 places),
// floats in the default style (FloatText).
inline QString NumberText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_FLOAT)
        return FloatText(sqlite3_value_double(v));
    if (const auto exact = ExactOf(v))
        return exact->isMoney() ? exact->moneyText(0) : exact->text();
    return Text(v);
}

[[noreturn]] inline void InvalidFloatOperation()
{
    throw SqlError(3623, QStringLiteral("An invalid floating point operation occurred."));
}

// Every float a function makes passes here: T-SQL has no infinity and no NaN. Past the
// type's range a result is an overflow (8115); one without a value, an invalid operation.
inline double Finite(double value, const char* type = "float")
{
    if (std::isnan(value))
        InvalidFloatOperation();
    if (std::isinf(value))
        throw SqlError(
            8115, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(QLatin1String(type)));
    return value;
}

// A value read as a double, whatever number or text holds it (0 for no number).
inline double NumberValue(sqlite3_value* v)
{
    if (const auto exact = ExactOf(v))
        return exact->toDouble();
    return sqlite3_value_type(v) == SQLITE_TEXT ? Text(v).trimmed().toDouble() : sqlite3_value_double(v);
}

// A text in the stored datetime form "yyyy-mm-dd hh:mi:ss.mmm" (read byte by byte: this is
// asked of every value a datetime column is given).
inline bool IsStoredDateTime(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 23)
        return false;
    const unsigned char* text = sqlite3_value_text(v);
    static constexpr char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
    for (int i = 0; i < 23; ++i)
        if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i])
            return false;
    return true;
}

// The type named by a function's first argument ("decimal(18,2)"), parsed once per thread
// and found again by its text. Not kept as the call's auxiliary data: SQLite finds that by
// a search through every call of the statement, so thousands of conversions in one
// statement would cost by their square.
inline TsqlType TypeArgument(sqlite3_value* name)
{
    thread_local QHash<QByteArray, TsqlType> known;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(name));
    const QByteArray key = QByteArray::fromRawData(bytes ? bytes : "", sqlite3_value_bytes(name));
    auto found = known.constFind(key);
    if (found == known.cend()) {
        if (known.size() >= 1024)
            known.clear();
        found = known.insert(QByteArray(key.constData(), key.size()), ParseType(Text(name)));
    }
    return *found;
}

// CONVERT to a number type (int family, decimal/numeric, money, float); false when the
// type is none of them.
bool ConvertToNumber(sqlite3_context* context, const TsqlType& type, sqlite3_value* value);

void RegisterExactFunctions(sqlite3* db);

// A T-SQL function as SQLite calls it.
struct ScalarFunction
{
    const char* name;
    int args;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic = true;
};
// Registers functions kept in static storage; a function that finds no memory for its
// result fails its statement (701) rather than unwinding through SQLite.
void RegisterScalarFunctions(sqlite3* db, const ScalarFunction* begin, const ScalarFunction* end);

} // namespace sqlsrv::functions
