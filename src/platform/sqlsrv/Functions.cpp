// T-SQL's functions for SQLite. Each takes SQLite values and answers as SQL Server would,
// within what this system uses: integers stay integers, texts compare without regard to
// case, datetimes are ISO texts. Failures are reported as SQL Server's errors (245, 241,
// 8114, 8134) through the text FunctionErrorText builds.
#include "sqlsrv/Functions.h"
#include "sqlsrv/Parser.h"

#include <QRegularExpression>
#include <QUuid>
#include <sqlite3.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace sqlsrv {

QString FunctionErrorText(int number, const QString& message)
{
    return u"tsql#"_s + QString::number(number) + u'#' + message;
}

QDateTime ParseDateTime(const QString& input)
{
    static const QRegularExpression iso(
        uR"(^\s*(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3})\d*)?)?)?\s*$)"_s);
    static const QRegularExpression compact(uR"(^\s*(\d{4})(\d{2})(\d{2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"_s);
    static const QRegularExpression american(
        uR"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"_s);
    QRegularExpressionMatch m = iso.match(input);
    int y, mo, d;
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = compact.match(input)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = american.match(input)).hasMatch()) {
        mo = m.captured(1).toInt();
        d = m.captured(2).toInt();
        y = m.captured(3).toInt();
    } else {
        return QDateTime();
    }
    const QDate date(y, mo, d);
    const QString ms = m.lastCapturedIndex() >= 7 ? m.captured(7) : QString();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     ms.isEmpty() ? 0 : ms.leftJustified(3, u'0').toInt());
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

QString FormatDateTime(const QDateTime& value)
{
    return value.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
}

namespace {

void Fail(sqlite3_context* context, int number, const QString& message)
{
    const QByteArray text = FunctionErrorText(number, message).toUtf8();
    sqlite3_result_error(context, text.constData(), int(text.size()));
}

QString Text(sqlite3_value* value)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return data ? QString::fromUtf8(data, sqlite3_value_bytes(value)) : QString();
}

void ResultText(sqlite3_context* context, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_result_text(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

bool AnyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

bool IsNumber(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

// Rounds half away from zero at `digits` decimals, as T-SQL rounds decimals; the small
// nudge absorbs binary fractions (1.005 is kept a hair below itself and must give 1.01).
double RoundHalfAway(double value, int digits)
{
    const double factor = std::pow(10.0, digits);
    const double scaled = value * factor;
    return std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9)) / factor;
}

// A text as T-SQL reads it as a number: blanks around it allowed, "" is 0.
bool TextToNumber(const QString& text, double& number, bool& integral)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        number = 0;
        integral = true;
        return true;
    }
    static const QRegularExpression pattern(uR"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"_s);
    if (!pattern.match(trimmed).hasMatch())
        return false;
    number = trimmed.toDouble();
    integral = !trimmed.contains(u'.') && !trimmed.contains(u'e', Qt::CaseInsensitive);
    return true;
}

// Both operands as numbers: integers when both are, else doubles. A text that is no
// number fails as SQL Server's conversion does.
bool Numbers(sqlite3_context* context, sqlite3_value** argv, double (&values)[2], bool& integral)
{
    integral = true;
    for (int i = 0; i < 2; ++i) {
        sqlite3_value* v = argv[i];
        if (sqlite3_value_type(v) == SQLITE_INTEGER) {
            values[i] = double(sqlite3_value_int64(v));
        } else if (sqlite3_value_type(v) == SQLITE_FLOAT) {
            values[i] = sqlite3_value_double(v);
            integral = false;
        } else {
            bool textIntegral = false;
            if (!TextToNumber(Text(v), values[i], textIntegral)) {
                Fail(context, 245, u"Conversion failed when converting the varchar value '%1' to data type int."_s.arg(Text(v)));
                return false;
            }
            integral = integral && textIntegral;
        }
    }
    return true;
}

bool IsStoredDateTime(sqlite3_value* v)
{
    static const QRegularExpression pattern(uR"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}$)"_s);
    return sqlite3_value_type(v) == SQLITE_TEXT && pattern.match(Text(v)).hasMatch();
}

// A stored datetime plus or minus a number of days (fractions are parts of a day).
bool AddDays(sqlite3_context* context, sqlite3_value* date, sqlite3_value* days, int sign)
{
    if (!IsStoredDateTime(date) || !IsNumber(days))
        return false;
    const QDateTime when = ParseDateTime(Text(date));
    ResultText(context, FormatDateTime(when.addMSecs(qint64(sign * sqlite3_value_double(days) * 86400000.0))));
    return true;
}

void Add(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    if (AddDays(context, argv[0], argv[1], 1) || AddDays(context, argv[1], argv[0], 1))
        return;
    if (!IsNumber(argv[0]) && !IsNumber(argv[1])) {
        ResultText(context, Text(argv[0]) + Text(argv[1]));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        sqlite3_result_int64(context, sqlite3_value_int64(argv[0]) + sqlite3_value_int64(argv[1]));
        return;
    }
    double values[2];
    bool integral;
    if (!Numbers(context, argv, values, integral))
        return;
    if (integral)
        sqlite3_result_int64(context, qint64(values[0]) + qint64(values[1]));
    else
        sqlite3_result_double(context, values[0] + values[1]);
}

void Subtract(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    if (AddDays(context, argv[0], argv[1], -1))
        return;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        sqlite3_result_int64(context, sqlite3_value_int64(argv[0]) - sqlite3_value_int64(argv[1]));
        return;
    }
    double values[2];
    bool integral;
    if (!Numbers(context, argv, values, integral))
        return;
    if (integral)
        sqlite3_result_int64(context, qint64(values[0]) - qint64(values[1]));
    else
        sqlite3_result_double(context, values[0] - values[1]);
}

// The literal in the stored datetime form when the column's value is a stored datetime.
void DateLike(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (IsStoredDateTime(argv[0])) {
        const QDateTime when = ParseDateTime(Text(argv[1]));
        if (when.isValid()) {
            ResultText(context, FormatDateTime(when));
            return;
        }
    }
    sqlite3_result_value(context, argv[1]);
}

void DivideOrModulo(sqlite3_context* context, int argc, sqlite3_value** argv, bool modulo)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    double values[2];
    bool integral;
    if (!Numbers(context, argv, values, integral))
        return;
    if (values[1] == 0) {
        Fail(context, 8134, u"Divide by zero error encountered."_s);
        return;
    }
    if (integral) {
        const qint64 a = qint64(values[0]), b = qint64(values[1]);
        sqlite3_result_int64(context, modulo ? a % b : a / b); // truncates toward zero, as T-SQL
    } else {
        sqlite3_result_double(context, modulo ? std::fmod(values[0], values[1]) : values[0] / values[1]);
    }
}

void Divide(sqlite3_context* c, int n, sqlite3_value** v) { DivideOrModulo(c, n, v, false); }
void Modulo(sqlite3_context* c, int n, sqlite3_value** v) { DivideOrModulo(c, n, v, true); }

QString NumberText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_FLOAT)
        return QString::number(sqlite3_value_double(v), 'g', 15);
    return Text(v);
}

QString StyledDate(const QDateTime& value, int style)
{
    switch (style) {
    case 120: case 20: return value.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    case 121: case 21: case 126: return value.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    case 23: return value.toString(u"yyyy-MM-dd"_s);
    case 112: return value.toString(u"yyyyMMdd"_s);
    case 12: return value.toString(u"yyMMdd"_s);
    case 102: return value.toString(u"yyyy.MM.dd"_s);
    case 111: return value.toString(u"yyyy/MM/dd"_s);
    case 101: return value.toString(u"MM/dd/yyyy"_s);
    case 110: return value.toString(u"MM-dd-yyyy"_s);
    case 108: case 8: case 24: return value.toString(u"HH:mm:ss"_s);
    default: return FormatDateTime(value);
    }
}

void Convert(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    sqlite3_value* value = argv[1];
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const TsqlType type = ParseType(Text(argv[0]));
    const QString& t = type.name;
    const QString text = Text(value);
    if (t == u"int"_s || t == u"smallint"_s || t == u"tinyint"_s || t == u"bigint"_s || t == u"bit"_s) {
        qint64 result;
        if (sqlite3_value_type(value) == SQLITE_INTEGER) {
            result = sqlite3_value_int64(value);
        } else if (sqlite3_value_type(value) == SQLITE_FLOAT) {
            result = qint64(std::trunc(sqlite3_value_double(value)));
        } else {
            double number;
            bool integral;
            if (!TextToNumber(text, number, integral) || !integral) {
                Fail(context, 245, u"Conversion failed when converting the varchar value '%1' to data type %2."_s.arg(text, t));
                return;
            }
            result = text.trimmed().toLongLong();
        }
        sqlite3_result_int64(context, t == u"bit"_s ? (result != 0) : result);
        return;
    }
    if (t == u"decimal"_s || t == u"numeric"_s || t == u"money"_s || t == u"smallmoney"_s || t == u"float"_s
        || t == u"real"_s) {
        double number;
        bool integral;
        if (IsNumber(value)) {
            number = sqlite3_value_double(value);
        } else if (!TextToNumber(text, number, integral)) {
            Fail(context, 8114, u"Error converting data type varchar to %1."_s.arg(t == u"float"_s || t == u"real"_s ? t : u"numeric"_s));
            return;
        }
        const int scale = t == u"money"_s || t == u"smallmoney"_s ? 4 : (t == u"decimal"_s || t == u"numeric"_s) ? qMax(type.scale, 0) : -1;
        if (scale >= 0)
            number = RoundHalfAway(number, scale);
        sqlite3_result_double(context, number);
        return;
    }
    if (t == u"datetime"_s || t == u"smalldatetime"_s || t == u"date"_s) {
        QDateTime when;
        if (IsNumber(value))
            when = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(qint64(sqlite3_value_double(value) * 86400000.0));
        else
            when = ParseDateTime(text);
        if (!when.isValid()) {
            Fail(context, 241, u"Conversion failed when converting date and/or time from character string."_s);
            return;
        }
        if (t == u"date"_s)
            when.setTime(QTime(0, 0));
        ResultText(context, FormatDateTime(when));
        return;
    }
    if (type.isText() || t == u"uniqueidentifier"_s) {
        QString result = NumberText(value);
        if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL && !IsNumber(value)) {
            const QDateTime when = ParseDateTime(text);
            if (when.isValid())
                result = StyledDate(when, sqlite3_value_int(argv[2]));
        }
        const int length = type.length == -1 ? 30 : type.length;
        if (length > 0 && (t == u"char"_s || t == u"varchar"_s || t == u"nchar"_s || t == u"nvarchar"_s))
            result.truncate(length);
        ResultText(context, result);
        return;
    }
    // binary types
    const QByteArray bytes = sqlite3_value_type(value) == SQLITE_BLOB
                                 ? QByteArray(static_cast<const char*>(sqlite3_value_blob(value)), sqlite3_value_bytes(value))
                                 : text.toUtf8();
    sqlite3_result_blob(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void Round(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const int digits = sqlite3_value_int(argv[1]);
    const bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    auto round = [&](double v) {
        if (!truncate)
            return RoundHalfAway(v, digits);
        const double factor = std::pow(10.0, digits);
        return std::trunc(v * factor) / factor;
    };
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 v = sqlite3_value_int64(argv[0]);
        sqlite3_result_int64(context, digits >= 0 ? v : qint64(round(double(v))));
        return;
    }
    sqlite3_result_double(context, round(sqlite3_value_double(argv[0])));
}

void FloorOrCeiling(sqlite3_context* context, sqlite3_value* v, bool up)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        sqlite3_result_null(context);
    else if (sqlite3_value_type(v) == SQLITE_INTEGER)
        sqlite3_result_int64(context, sqlite3_value_int64(v));
    else
        sqlite3_result_double(context, up ? std::ceil(sqlite3_value_double(v)) : std::floor(sqlite3_value_double(v)));
}

void Floor(sqlite3_context* c, int, sqlite3_value** v) { FloorOrCeiling(c, v[0], false); }
void Ceiling(sqlite3_context* c, int, sqlite3_value** v) { FloorOrCeiling(c, v[0], true); }

void Sign(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const double v = sqlite3_value_double(argv[0]);
    sqlite3_result_int(context, v > 0 ? 1 : v < 0 ? -1 : 0);
}

void Power(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv))
        sqlite3_result_null(context);
    else
        sqlite3_result_double(context, std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

QString RightTrimmed(QString text)
{
    int n = int(text.size());
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    text.truncate(n);
    return text;
}

void Len(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, RightTrimmed(NumberText(argv[0])).size());
}

void DataLength(sqlite3_context* context, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(context); return;
    case SQLITE_INTEGER: sqlite3_result_int(context, 4); return;
    case SQLITE_FLOAT: sqlite3_result_int(context, 8); return;
    default: sqlite3_result_int(context, sqlite3_value_bytes(argv[0]));
    }
}

// A text written into a char or varchar column must fit its length, or the statement fails
// with 8152 as in SQL Server; blanks at its end beyond the length are dropped. In char and
// varchar a character from code 256 up takes two bytes, as in the ANSI code page.
void Fit(sqlite3_context* context, int, sqlite3_value** argv)
{
    sqlite3_value* value = argv[1];
    const TsqlType type = ParseType(Text(argv[0]));
    if (sqlite3_value_type(value) == SQLITE_NULL || type.length <= 0) {
        sqlite3_result_value(context, value);
        return;
    }
    const bool wide = type.name.startsWith(u'n');
    const auto size = [wide](const QString& text) {
        qsizetype units = 0;
        for (const QChar c : text)
            units += !wide && c.unicode() >= 256 ? 2 : 1;
        return units;
    };
    const QString text = NumberText(value);
    if (size(text) <= type.length) {
        sqlite3_result_value(context, value);
        return;
    }
    const QString trimmed = RightTrimmed(text);
    if (size(trimmed) > type.length) {
        Fail(context, 8152, u"String or binary data would be truncated."_s);
        return;
    }
    ResultText(context, text.left(trimmed.size() + (type.length - size(trimmed))));
}

void CharIndex(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(2, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const int start = argc > 2 ? qMax(1, sqlite3_value_int(argv[2])) : 1;
    const QString needle = Text(argv[0]);
    if (needle.isEmpty()) {
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3_result_int64(context, Text(argv[1]).indexOf(needle, start - 1, Qt::CaseInsensitive) + 1);
}

void Substring(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = NumberText(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 length = sqlite3_value_int64(argv[2]);
    if (length < 0) {
        Fail(context, 537, u"Invalid length parameter passed to the substring function."_s);
        return;
    }
    const qint64 first = qMax<qint64>(start, 1);
    const qint64 last = start + length - 1; // positions before 1 count against the length
    ResultText(context, last < first ? QString() : text.mid(first - 1, last - first + 1));
}

void LeftOrRight(sqlite3_context* context, int argc, sqlite3_value** argv, bool left)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        Fail(context, 536, u"Invalid length parameter passed to the %1 function."_s.arg(left ? u"left"_s : u"right"_s));
        return;
    }
    const QString text = NumberText(argv[0]);
    ResultText(context, left ? text.left(n) : text.right(n));
}

void Left(sqlite3_context* c, int n, sqlite3_value** v) { LeftOrRight(c, n, v, true); }
void Right(sqlite3_context* c, int n, sqlite3_value** v) { LeftOrRight(c, n, v, false); }

void Upper(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        ResultText(context, NumberText(argv[0]).toUpper());
}

void Lower(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        ResultText(context, NumberText(argv[0]).toLower());
}

void Replace(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    QString text = NumberText(argv[0]);
    const QString from = NumberText(argv[1]);
    if (!from.isEmpty())
        text.replace(from, NumberText(argv[2]), Qt::CaseInsensitive);
    ResultText(context, text);
}

void Str(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const int length = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    const int decimals = argc > 2 ? qMin(sqlite3_value_int(argv[2]), 16) : 0;
    const QString number = QString::number(sqlite3_value_double(argv[0]), 'f', qMax(decimals, 0));
    ResultText(context, number.size() > length ? QString(length, u'*') : number.rightJustified(length, u' '));
}

void Replicate(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        sqlite3_result_null(context);
    else
        ResultText(context, NumberText(argv[0]).repeated(n));
}

void Reverse(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    QString text = NumberText(argv[0]);
    std::reverse(text.begin(), text.end());
    ResultText(context, text);
}

void IsNumeric(sqlite3_context* context, int, sqlite3_value** argv)
{
    double number;
    bool integral;
    const int type = sqlite3_value_type(argv[0]);
    const bool numeric = type == SQLITE_INTEGER || type == SQLITE_FLOAT
                         || (type == SQLITE_TEXT && !Text(argv[0]).trimmed().isEmpty() && TextToNumber(Text(argv[0]), number, integral));
    sqlite3_result_int(context, numeric ? 1 : 0);
}

void NewId(sqlite3_context* context, int, sqlite3_value**)
{
    ResultText(context, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// The date of a value: an ISO text, or a number of days since 1900-01-01.
QDateTime DateOf(sqlite3_value* v)
{
    if (IsNumber(v))
        return QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(qint64(sqlite3_value_double(v) * 86400000.0));
    return ParseDateTime(Text(v));
}

bool DateArgument(sqlite3_context* context, sqlite3_value* v, QDateTime& when)
{
    when = DateOf(v);
    if (!when.isValid())
        Fail(context, 241, u"Conversion failed when converting date and/or time from character string."_s);
    return when.isValid();
}

void DatePart(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    QDateTime when;
    if (!DateArgument(context, argv[1], when))
        return;
    const QString part = Text(argv[0]);
    const QDate d = when.date();
    const QTime t = when.time();
    qint64 result = 0;
    if (part == u"year"_s) result = d.year();
    else if (part == u"quarter"_s) result = (d.month() - 1) / 3 + 1;
    else if (part == u"month"_s) result = d.month();
    else if (part == u"dayofyear"_s) result = d.dayOfYear();
    else if (part == u"day"_s) result = d.day();
    else if (part == u"weekday"_s) result = d.dayOfWeek() % 7 + 1; // Sunday is 1
    else if (part == u"week"_s) result = (d.dayOfYear() + QDate(d.year(), 1, 1).dayOfWeek() % 7 - 1) / 7 + 1;
    else if (part == u"hour"_s) result = t.hour();
    else if (part == u"minute"_s) result = t.minute();
    else if (part == u"second"_s) result = t.second();
    else if (part == u"millisecond"_s) result = t.msec();
    sqlite3_result_int64(context, result);
}

void DateAdd(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    QDateTime when;
    if (!DateArgument(context, argv[2], when))
        return;
    const QString part = Text(argv[0]);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (part == u"year"_s) when = when.addYears(int(n));
    else if (part == u"quarter"_s) when = when.addMonths(int(n * 3));
    else if (part == u"month"_s) when = when.addMonths(int(n));
    else if (part == u"day"_s || part == u"dayofyear"_s || part == u"weekday"_s) when = when.addDays(n);
    else if (part == u"week"_s) when = when.addDays(n * 7);
    else if (part == u"hour"_s) when = when.addSecs(n * 3600);
    else if (part == u"minute"_s) when = when.addSecs(n * 60);
    else if (part == u"second"_s) when = when.addSecs(n);
    else if (part == u"millisecond"_s) when = when.addMSecs(n);
    ResultText(context, FormatDateTime(when));
}

// The number of boundaries of the part crossed between the two dates, as T-SQL counts.
void DateDiff(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    QDateTime a, b;
    if (!DateArgument(context, argv[1], a) || !DateArgument(context, argv[2], b))
        return;
    const QString part = Text(argv[0]);
    const qint64 days = a.date().daysTo(b.date());
    qint64 result = 0;
    if (part == u"year"_s) result = b.date().year() - a.date().year();
    else if (part == u"quarter"_s) result = (b.date().year() - a.date().year()) * 4 + (b.date().month() - 1) / 3 - (a.date().month() - 1) / 3;
    else if (part == u"month"_s) result = (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
    else if (part == u"day"_s || part == u"dayofyear"_s || part == u"weekday"_s) result = days;
    else if (part == u"week"_s) {
        const QDate sundayA = a.date().addDays(-(a.date().dayOfWeek() % 7));
        const QDate sundayB = b.date().addDays(-(b.date().dayOfWeek() % 7));
        result = sundayA.daysTo(sundayB) / 7;
    } else if (part == u"hour"_s) result = days * 24 + b.time().hour() - a.time().hour();
    else if (part == u"minute"_s) result = (days * 24 + b.time().hour() - a.time().hour()) * 60 + b.time().minute() - a.time().minute();
    else if (part == u"second"_s) result = a.secsTo(b);
    else if (part == u"millisecond"_s) result = a.msecsTo(b);
    sqlite3_result_int64(context, result);
}

// LIKE as T-SQL has it: % and _ with [abc], [a-z] and [^a] classes, without regard to case.
bool Like(const QString& pattern, int p, const QString& text, int t, QChar escape)
{
    while (p < pattern.size()) {
        const QChar c = pattern.at(p);
        if (!escape.isNull() && c == escape && p + 1 < pattern.size()) {
            if (t >= text.size() || text.at(t) != pattern.at(p + 1))
                return false;
            p += 2;
            ++t;
        } else if (c == u'%') {
            while (p < pattern.size() && pattern.at(p) == u'%')
                ++p;
            if (p == pattern.size())
                return true;
            for (int i = t; i <= text.size(); ++i)
                if (Like(pattern, p, text, i, escape))
                    return true;
            return false;
        } else if (c == u'_') {
            if (t >= text.size())
                return false;
            ++p;
            ++t;
        } else if (c == u'[' && pattern.indexOf(u']', p + 1) > p + 1) {
            const int close = int(pattern.indexOf(u']', p + 2));
            if (t >= text.size())
                return false;
            QString set = pattern.mid(p + 1, close - p - 1);
            const bool negated = set.startsWith(u'^');
            if (negated)
                set.remove(0, 1);
            bool found = false;
            for (int i = 0; i < set.size(); ++i) {
                if (i + 2 < set.size() && set.at(i + 1) == u'-') {
                    found = found || (text.at(t) >= set.at(i) && text.at(t) <= set.at(i + 2));
                    i += 2;
                } else {
                    found = found || text.at(t) == set.at(i);
                }
            }
            if (found == negated)
                return false;
            p = close + 1;
            ++t;
        } else {
            if (t >= text.size() || text.at(t) != c)
                return false;
            ++p;
            ++t;
        }
    }
    return t == text.size();
}

void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const QString escape = argc > 2 ? Text(argv[2]) : QString();
    sqlite3_result_int(context, Like(NumberText(argv[0]).toCaseFolded(), 0, NumberText(argv[1]).toCaseFolded(), 0,
                                     escape.isEmpty() ? QChar() : escape.at(0)));
}

} // namespace

void RegisterFunctions(sqlite3* db)
{
    struct Entry
    {
        const char* name;
        int args;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    static const Entry entries[] = {
        {"tsql_add", 2, Add, true},           {"tsql_div", 2, Divide, true},
        {"tsql_subtract", 2, Subtract, true}, {"tsql_datelike", 2, DateLike, true},
        {"tsql_mod", 2, Modulo, true},        {"tsql_convert", 2, Convert, true},
        {"tsql_convert", 3, Convert, true},   {"tsql_round", 2, Round, true},
        {"tsql_round", 3, Round, true},       {"tsql_floor", 1, Floor, true},
        {"tsql_ceiling", 1, Ceiling, true},   {"tsql_sign", 1, Sign, true},
        {"tsql_power", 2, Power, true},       {"tsql_len", 1, Len, true},
        {"tsql_datalength", 1, DataLength, true}, {"tsql_charindex", 2, CharIndex, true},
        {"tsql_charindex", 3, CharIndex, true}, {"tsql_substring", 3, Substring, true},
        {"tsql_left", 2, Left, true},         {"tsql_right", 2, Right, true},
        {"tsql_upper", 1, Upper, true},       {"tsql_lower", 1, Lower, true},
        {"tsql_replace", 3, Replace, true},   {"tsql_str", 1, Str, true},
        {"tsql_str", 2, Str, true},           {"tsql_str", 3, Str, true},
        {"tsql_replicate", 2, Replicate, true}, {"tsql_reverse", 1, Reverse, true},
        {"tsql_isnumeric", 1, IsNumeric, true}, {"tsql_newid", 0, NewId, false},
        {"tsql_datepart", 2, DatePart, true}, {"tsql_dateadd", 3, DateAdd, true},
        {"tsql_datediff", 3, DateDiff, true}, {"like", 2, LikeFunction, true},
        {"like", 3, LikeFunction, true},      {"tsql_fit", 2, Fit, true},
    };
    for (const Entry& e : entries)
        sqlite3_create_function_v2(db, e.name, e.args, SQLITE_UTF8 | (e.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   nullptr, e.function, nullptr, nullptr, nullptr);
}

} // namespace sqlsrv
