// T-SQL's built-in functions and operators as SQLite functions: the ones SQLite lacks or
// does differently (convert with date styles, every arithmetic operator and the comparisons
// SQLite cannot make by itself, exact SUM and AVG, len without trailing spaces,
// case-insensitive charindex and replace, dateadd/datediff, LIKE with [] classes), and the
// "tsql" collation. The parser writes calls to them under the names "tsql_...".
#pragma once

#include <QDateTime>
#include <QString>

struct sqlite3;

namespace sqlsrv {

void RegisterFunctions(sqlite3* db);

// The longest value, in bytes, a connection holds (SQLite's length limit): every T-SQL
// function copies its operands as text, so a bound on each value bounds what any statement
// can ask of memory. A function that would make a longer one fails before making it.
constexpr int MaxValueBytes = 64 << 20;

// A function's failure travels through SQLite as a message of this form, which the engine
// turns back into SQL Server's error: "tsql#245#Conversion failed ...".
QString FunctionErrorText(int number, const QString& message);

// Datetimes are kept as ISO text "yyyy-mm-dd hh:mi:ss.mmm"; these read the forms T-SQL
// accepts for a date literal and write the stored form.
QDateTime ParseDateTime(const QString& text);
QString FormatDateTime(const QDateTime& value);
// The same reading for CONVERT (with its input style: 103 reads dd/mm/yyyy, 3 dd/mm/yy, 11
// yy/mm/dd); a text of no such form fails with 241, an impossible date with 242.
QDateTime DateTimeFromText(const QString& text, int style = 0);
// A datetime at SQL Server's precision of 1/300 second: .999 rounds up to the next second.
QDateTime RoundedDateTime(const QDateTime& value);

// A float as SQL Server writes it in text: style 0 (the default) up to 6 significant digits,
// in scientific form where needed ("1e+006"); 1 always scientific with 8 digits, 2 with 16.
QString FloatText(double value, int style = 0);

} // namespace sqlsrv
