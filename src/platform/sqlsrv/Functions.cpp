// T-SQL's text and date functions and CONVERT for SQLite (the arithmetic, comparison and
// aggregates are in FunctionsExact.cpp). Each takes SQLite values and answers as SQL Server
// would: datetimes are ISO texts at 1/300 second, read from the forms and styles SQL Server
// reads. Failures are reported as SQL Server's errors (241, 242, 245, 8114, 8152) through
// the text FunctionErrorText builds.
#include "sqlsrv/FunctionsPrivate.h"
#include "sqlsrv/SqlError.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <cstring>
#include <new>
#include <sqlite3.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace sqlsrv {

QString FunctionErrorText(int number, const QString& message)
{
    return u"tsql#"_s + QString::number(number) + u'#' + message;
}

namespace {

// A date and time read from text: well formed or not, and when well formed, possible or not
// (the 30th of February is well formed and impossible, which SQL Server tells apart).
struct DateReading
{
    bool wellFormed = false;
    QDateTime value;
};

int FullYear(const QString& digits)
{
    const int year = digits.toInt();
    return digits.size() > 2 ? year : year < 50 ? 2000 + year : 1900 + year; // two-digit years end at 2049
}

DateReading Assemble(int year, int month, int day, const QRegularExpressionMatch& m, int timeAt)
{
    DateReading reading;
    reading.wellFormed = true;
    const QString fraction = m.captured(timeAt + 3);
    const QDate date(year, month, day);
    const QTime time(m.captured(timeAt).toInt(), m.captured(timeAt + 1).toInt(), m.captured(timeAt + 2).toInt());
    if (!date.isValid() || !time.isValid() || year < 1753)
        return reading;
    // Milliseconds from up to three digits ("5" is 500); more digits are cut first.
    const int ms = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, u'0').toInt();
    reading.value = RoundedDateTime(QDateTime(date, time).addMSecs(ms));
    return reading;
}

// The forms SQL Server reads whatever its language: yyyymmdd, yyyy-mm-dd (also with / or .),
// mm/dd/yyyy, each with an optional time hh:mi[:ss[.mmm]]; and the input styles of CONVERT.
DateReading ReadDateTime(const QString& input, int style)
{
    static const QString time = uR"((?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.:](\d+))?)?)?\s*$)"_s;
    static const QRegularExpression iso(uR"(^\s*(\d{4})([-/.])(\d{1,2})\2(\d{1,2}))"_s + time);
    static const QRegularExpression compact(uR"(^\s*(\d{4}|\d{2})(\d{2})(\d{2}))"_s + time);
    static const QRegularExpression separated(uR"(^\s*(\d{1,2})([-/.])(\d{1,2})\2(\d{4}|\d{2}))"_s + time);
    static const QRegularExpression timeOnly(uR"(^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.:](\d+))?)?\s*$)"_s);
    QRegularExpressionMatch m;
    if ((m = iso.match(input)).hasMatch())
        return Assemble(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), m, 5);
    if ((m = compact.match(input)).hasMatch() && (m.captured(1).size() == 4 || style == 12))
        return Assemble(FullYear(m.captured(1)), m.captured(2).toInt(), m.captured(3).toInt(), m, 4);
    if ((m = separated.match(input)).hasMatch()) {
        const int first = m.captured(1).toInt(), second = m.captured(3).toInt();
        const int year = FullYear(m.captured(4));
        switch (style % 100) {
        case 3:
        case 4:
        case 5: return Assemble(year, second, first, m, 5);                                     // dd/mm/yy(yy)
        case 11: return Assemble(FullYear(m.captured(1)), second, m.captured(4).toInt(), m, 5); // yy/mm/dd
        default: return Assemble(year, first, second, m, 5);                                    // mm/dd/yy(yy)
        }
    }
    if ((m = timeOnly.match(input)).hasMatch())
        return Assemble(1900, 1, 1, m, 1);
    return DateReading();
}

// The day a datetime counts its days from, and a blank text converts to: 1900-01-01.
QDateTime DayZero()
{
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

} // namespace

QDateTime RoundedDateTime(const QDateTime& value)
{
    // datetime counts 1/300 seconds: .999 becomes the next second, .002 is .003.
    const int ms = value.time().msec();
    const int ticks = (ms * 3 + 5) / 10;
    return value.addMSecs(qint64((ticks * 10 + 1) / 3) - ms);
}

QDateTime ParseDateTime(const QString& input)
{
    return ReadDateTime(input, 0).value;
}

QDateTime DateTimeFromText(const QString& input, int style)
{
    if (functions::IsBlank(input)) // as T-SQL reads it: the first day it counts from
        return DayZero();
    const DateReading reading = ReadDateTime(input, style);
    if (!reading.wellFormed)
        throw SqlError(241, u"Conversion failed when converting date and/or time from character string."_s);
    if (!reading.value.isValid())
        throw SqlError(242,
                       u"The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."_s);
    return reading.value;
}

QString FormatDateTime(const QDateTime& value)
{
    return value.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
}

namespace {

using namespace functions;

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

// A datetime as CONVERT writes it in a style: SQL Server's 100 to 114, 120, 121 and 126, the
// ones below 100 with a two-digit year where that has one, 23 and 24; 0 and 100 are its
// default ("Jan  1 2026 12:00AM"). 281 for a style it does not write.
QString StyledDate(const QDateTime& value, int style)
{
    const auto shown = [&](const QString& format) { return QLocale::c().toString(value, format); };
    if (style == 126)
        return shown(value.time().msec() == 0 ? u"yyyy-MM-dd'T'HH:mm:ss"_s : u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
    if (style == 23)
        return shown(u"yyyy-MM-dd"_s);
    if (style == 24)
        return shown(u"HH:mm:ss"_s);
    const int form = style % 100;
    const bool known =
        style >= 0 && (style < 100 ? form <= 14 || form == 20 || form == 21 : style <= 114 || form == 20 || form == 21);
    if (!known)
        throw SqlError(281, u"%1 is not a valid style number when converting from datetime to a character string."_s.arg(style));
    // The default's kind: the day and the hour of twelve padded with a blank.
    const auto twelveHour = [&](const QString& afterHour) -> QString {
        const int hour = value.time().hour() % 12 == 0 ? 12 : value.time().hour() % 12;
        return shown(u"MMM "_s) + QString::number(value.date().day()).rightJustified(2, u' ') + shown(u" yyyy "_s)
               + QString::number(hour).rightJustified(2, u' ') + shown(afterHour)
               + (value.time().hour() < 12 ? u"AM"_s : u"PM"_s);
    };
    const bool twoDigits = style < 100 && ((form >= 1 && form <= 7) || (form >= 10 && form <= 12));
    const QString y = twoDigits ? u"yy"_s : u"yyyy"_s;
    switch (form) {
    case 1: return shown(u"MM/dd/"_s + y);
    case 2: return shown(y + u".MM.dd"_s);
    case 3: return shown(u"dd/MM/"_s + y);
    case 4: return shown(u"dd.MM."_s + y);
    case 5: return shown(u"dd-MM-"_s + y);
    case 6: return shown(u"dd MMM "_s + y);
    case 7: return shown(u"MMM dd, "_s + y);
    case 8: return shown(u"HH:mm:ss"_s);
    case 9: return twelveHour(u":mm:ss:zzz"_s);
    case 10: return shown(u"MM-dd-"_s + y);
    case 11: return shown(y + u"/MM/dd"_s);
    case 12: return shown(y + u"MMdd"_s);
    case 13: return shown(u"dd MMM yyyy HH:mm:ss:zzz"_s);
    case 14: return shown(u"HH:mm:ss:zzz"_s);
    case 20: return shown(u"yyyy-MM-dd HH:mm:ss"_s);
    case 21: return shown(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    default: return twelveHour(u":mm"_s);
    }
}

// Days since 1900-01-01 as a datetime (a float's fraction is a part of a day).
QDateTime DateFromDays(sqlite3_value* v)
{
    const double days = NumberValue(v);
    return RoundedDateTime(DayZero().addMSecs(std::llround(days * 86400000.0)));
}

// A value already in the stored form, on the 1/300-second grid and a real date, stays as it is.
bool IsKeptDateTime(sqlite3_value* value)
{
    if (!IsStoredDateTime(value))
        return false;
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const auto number = [t](int at, int digits) {
        int n = 0;
        for (int i = at; i < at + digits; ++i)
            n = n * 10 + (t[i] - '0');
        return n;
    };
    const int ms = number(20, 3);
    const int ticks = (ms * 3 + 5) / 10;
    return QDate(number(0, 4), number(5, 2), number(8, 2)).isValid() && number(0, 4) >= 1753 && number(11, 2) < 24
           && number(14, 2) < 60 && number(17, 2) < 60 && (ticks * 10 + 1) / 3 == ms;
}

void ConvertToDate(sqlite3_context* context, const QString& type, sqlite3_value* value, int style)
{
    if (type == u"datetime"_s && IsKeptDateTime(value)) {
        sqlite3_result_value(context, value);
        return;
    }
    QDateTime when = IsNumber(value) ? DateFromDays(value) : DateTimeFromText(Text(value), style);
    if (type == u"date"_s)
        when.setTime(QTime(0, 0));
    if (type == u"smalldatetime"_s)
        when = when.addSecs(when.time().second() >= 30 ? 60 - when.time().second() : -when.time().second())
                   .addMSecs(-when.time().msec());
    ResultText(context, FormatDateTime(when));
}

// A text's length as a type counts it: in char and varchar a character from code 256 up
// takes two bytes, as in the ANSI code page; in a Unicode type (`wide`) every one is one.
int CharLength(QChar c, bool wide)
{
    return !wide && c.unicode() >= 256 ? 2 : 1;
}

qsizetype TypeLength(const QString& text, bool wide)
{
    qsizetype units = 0;
    for (const QChar c : text)
        units += CharLength(c, wide);
    return units;
}

// A text cut to what `limit` units of its type hold.
QString CutToLength(const QString& text, qsizetype limit, bool wide)
{
    qsizetype units = 0;
    qsizetype kept = 0;
    while (kept < text.size() && (units += CharLength(text.at(kept), wide)) <= limit)
        ++kept;
    return text.left(kept);
}

// A number whose text is longer than the character type it is converted to: a whole
// number shows "*" in char and varchar, any other conversion fails.
QString NumberTooLong(sqlite3_value* value, const QString& type)
{
    if (sqlite3_value_type(value) == SQLITE_INTEGER && (type == u"char"_s || type == u"varchar"_s))
        return u"*"_s;
    const auto exact = ExactOf(value);
    const QString from = exact && !exact->isMoney() ? u"numeric"_s : u"expression"_s;
    throw SqlError(8115, u"Arithmetic overflow error converting %1 to data type %2."_s.arg(from, type));
}

// A value as text of a character type: exact numbers with their scale (money in its style),
// stored datetimes in the style asked for, or SQL Server's default one.
QString ConvertToText(sqlite3_value* value, int style, bool styled)
{
    if (const auto exact = ExactOf(value))
        return exact->isMoney() ? exact->moneyText(style) : exact->text();
    if (IsStoredDateTime(value))
        return StyledDate(ParseDateTime(Text(value)), styled ? style : 0);
    if (sqlite3_value_type(value) == SQLITE_FLOAT)
        return FloatText(sqlite3_value_double(value), styled ? style : 0);
    if (styled && !IsNumber(value)) {
        const QDateTime when = ParseDateTime(Text(value));
        if (when.isValid())
            return StyledDate(when, style);
    }
    return NumberText(value);
}

// A value that the conversion would give back unchanged: an int in the int's range, an exact
// number of the very type (as a column's values are when copied into a column like it).
bool IsAlreadyOfType(sqlite3_value* value, const TsqlType& type)
{
    if (sqlite3_value_type(value) == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(value);
        return type.name == u"bigint"_s || (type.name == u"int"_s && n == qint64(qint32(n)));
    }
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return false;
    const auto stored = Exact::TypeOfStored(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    const char kind = type.name == u"money"_s                                  ? Exact::Money
                      : type.name == u"smallmoney"_s                           ? Exact::SmallMoney
                      : type.name == u"decimal"_s || type.name == u"numeric"_s ? Exact::Decimal
                                                                               : 0;
    if (!stored || kind == 0 || stored->kind != kind)
        return false;
    if (kind != Exact::Decimal)
        return true;
    const int precision = type.precision > 0 ? type.precision : 18;
    return stored->precision == precision && stored->scale == std::max(type.scale, 0);
}

void Convert(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    sqlite3_value* value = argv[1];
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const TsqlType type = TypeArgument(argv[0]);
    const QString& t = type.name;
    const bool styled = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL;
    const int style = styled ? sqlite3_value_int(argv[2]) : 0;
    if (IsAlreadyOfType(value, type)) {
        sqlite3_result_value(context, value);
        return;
    }
    if (ConvertToNumber(context, type, value))
        return;
    try {
        if (t == u"datetime"_s || t == u"smalldatetime"_s || t == u"date"_s) {
            ConvertToDate(context, t, value, style);
            return;
        }
        if (type.isText() || t == u"uniqueidentifier"_s) {
            QString result = ConvertToText(value, style, styled);
            const int length = type.length == -1 ? 30 : type.length;
            // In char and varchar a character from code 256 up takes two of the length.
            const bool wide = t.startsWith(u'n');
            if (length > 0 && (t == u"char"_s || t == u"varchar"_s || t == u"nchar"_s || t == u"nvarchar"_s)) {
                if (type.length > 0 && result.size() > length && IsNumber(value))
                    result = NumberTooLong(value, t);
                result = CutToLength(result, length, wide);
            }
            if (length > 0 && (t == u"char"_s || t == u"nchar"_s))
                result += QString(length - TypeLength(result, wide), u' ');
            ResultText(context, result);
            return;
        }
    } catch (const SqlError& error) {
        Fail(context, error);
        return;
    }
    // binary types
    const QByteArray bytes = sqlite3_value_type(value) == SQLITE_BLOB
                                 ? QByteArray(static_cast<const char*>(sqlite3_value_blob(value)), sqlite3_value_bytes(value))
                                 : Text(value).toUtf8();
    sqlite3_result_blob(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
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

// The bytes SQL Server keeps a value in: 4 for an int (8 for a bigint), 8 for a float, 5 to
// 17 for a decimal by its precision, 8 for money, 4 for smallmoney; a character string one
// byte per character, two from code 256 up as in the ANSI code page, or two for every
// character of a Unicode string (`wide`, from tsql_datalength's second argument: 1). A
// negative second argument is the size of the value's type where that is fixed (a real's 4
// bytes, a datetime's 8), which the value itself does not tell.
void DataLength(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int mode = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    const bool wide = mode > 0;
    if (mode < 0 && sqlite3_value_type(v) != SQLITE_NULL) {
        sqlite3_result_int(context, -mode); // a type of fixed size, whatever the value
        return;
    }
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: sqlite3_result_null(context); return;
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_value_int64(v);
        sqlite3_result_int(context, n == qint64(qint32(n)) ? 4 : 8);
        return;
    }
    case SQLITE_FLOAT: sqlite3_result_int(context, 8); return;
    case SQLITE_BLOB: sqlite3_result_int(context, sqlite3_value_bytes(v)); return;
    default: break;
    }
    if (const auto exact = ExactOf(v)) {
        const int p = exact->precision;
        const int decimalBytes = p <= 9 ? 5 : p <= 19 ? 9 : p <= 28 ? 13 : 17;
        sqlite3_result_int(context, exact->kind == Exact::Money ? 8 : exact->kind == Exact::SmallMoney ? 4 : decimalBytes);
        return;
    }
    const QString text = Text(v);
    qsizetype bytes = 0;
    for (const QChar c : text)
        bytes += wide || c.unicode() >= 256 ? 2 : 1;
    sqlite3_result_int64(context, bytes);
}

// tsql_cut(text, limit, wide): a text cut where its type ends, at `limit` bytes of varchar or
// characters of nvarchar (`wide`), as two texts joined are where neither is max.
void Cut(sqlite3_context* context, int, sqlite3_value** argv)
{
    const qsizetype limit = sqlite3_value_int64(argv[1]);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_bytes(argv[0]) <= limit) {
        sqlite3_result_value(context, argv[0]); // no text of so few bytes is longer
        return;
    }
    ResultText(context, CutToLength(Text(argv[0]), limit, sqlite3_value_int(argv[2]) != 0));
}

// A text written into a char or varchar column must fit its length, or the statement fails
// with 8152 as in SQL Server; blanks at its end beyond the length are dropped, and a char(n)
// is filled with blanks to n. A number written there becomes its text. In char and
// varchar a character from code 256 up takes two bytes, as in the ANSI code page.
void Fit(sqlite3_context* context, int, sqlite3_value** argv)
{
    sqlite3_value* value = argv[1];
    const TsqlType type = TypeArgument(argv[0]);
    if (sqlite3_value_type(value) == SQLITE_NULL || type.length <= 0) {
        sqlite3_result_value(context, value);
        return;
    }
    const bool wide = type.name.startsWith(u'n');
    const bool padded = type.name == u"char"_s || type.name == u"nchar"_s;
    const QString text = NumberText(value);
    if (TypeLength(text, wide) <= type.length) {
        if (padded && TypeLength(text, wide) < type.length)
            ResultText(context, text + QString(type.length - TypeLength(text, wide), u' ')); // char(n) holds n
        else if (IsNumber(value))
            ResultText(context, text);
        else
            sqlite3_result_value(context, value);
        return;
    }
    const QString trimmed = RightTrimmed(text);
    if (TypeLength(trimmed, wide) > type.length) {
        Fail(context, 8152, u"String or binary data would be truncated."_s);
        return;
    }
    ResultText(context, text.left(trimmed.size() + (type.length - TypeLength(trimmed, wide))));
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

void Left(sqlite3_context* c, int n, sqlite3_value** v)
{
    LeftOrRight(c, n, v, true);
}
void Right(sqlite3_context* c, int n, sqlite3_value** v)
{
    LeftOrRight(c, n, v, false);
}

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
    const QString to = NumberText(argv[2]);
    // Each character is a byte at least: a result of more characters than a value holds
    // bytes is refused before it is made.
    if (!from.isEmpty() && to.size() > from.size()
        && text.count(from, Qt::CaseInsensitive) > (MaxValueBytes - text.size()) / (to.size() - from.size())) {
        sqlite3_result_error_toobig(context);
        return;
    }
    if (!from.isEmpty())
        text.replace(from, to, Qt::CaseInsensitive);
    ResultText(context, text);
}

void Str(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Its result is a character type that is not max: 8,000 at most.
    const int length = argc > 1 ? qMin(sqlite3_value_int(argv[1]), 8000) : 10;
    const int decimals = argc > 2 ? qMin(sqlite3_value_int(argv[2]), 16) : 0;
    const QString number = QString::number(NumberValue(argv[0]), 'f', qMax(decimals, 0));
    ResultText(context, number.size() > length ? QString(length, u'*') : number.rightJustified(length, u' '));
}

// REPLICATE(text, count, limit): a type's bound, `limit` characters, takes only as many
// copies as it holds; without one (-1, or no third argument), the result may be as long as a
// value may be, and longer fails before anything is made.
void Replicate(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const qint64 count = sqlite3_value_int64(argv[1]);
    if (count < 0) {
        sqlite3_result_null(context);
        return;
    }
    const QString unit = NumberText(argv[0]);
    const qint64 limit = argc > 2 ? sqlite3_value_int64(argv[2]) : -1;
    if (unit.isEmpty() || count == 0) {
        ResultText(context, QString());
    } else if (limit >= 0) {
        const QString bounded = unit.left(limit);
        ResultText(context, bounded.repeated(qMin(count, limit / qMax(bounded.size(), 1) + 1)).left(limit));
    } else {
        const QByteArray bytes = unit.toUtf8();
        if (count > MaxValueBytes / bytes.size()) {
            sqlite3_result_error_toobig(context);
            return;
        }
        const auto size = sqlite3_uint64(bytes.size() * count);
        char* result = static_cast<char*>(sqlite3_malloc64(size));
        if (!result) {
            sqlite3_result_error_nomem(context);
            return;
        }
        // The copies made so far are copied on, doubling them each time.
        std::memcpy(result, bytes.constData(), size_t(bytes.size()));
        for (sqlite3_uint64 made = sqlite3_uint64(bytes.size()); made < size; made *= 2)
            std::memcpy(result + made, result, size_t(qMin(made, size - made)));
        sqlite3_result_text64(context, result, size, sqlite3_free, SQLITE_UTF8);
    }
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
    bool isFloat = false;
    const int type = sqlite3_value_type(argv[0]);
    isFloat = std::isfinite(Text(argv[0]).trimmed().toDouble(&isFloat)) && isFloat;
    const bool numeric = IsNumber(argv[0]) || (type == SQLITE_TEXT && (isFloat || Exact::FromText(Text(argv[0]))));
    sqlite3_result_int(context, numeric ? 1 : 0);
}

void NewId(sqlite3_context* context, int, sqlite3_value**)
{
    ResultText(context, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// The date of a value: an ISO text, or a number of days since 1900-01-01.
QDateTime DateOf(sqlite3_value* v)
{
    return IsNumber(v) ? DateFromDays(v) : ParseDateTime(Text(v));
}

bool DateArgument(sqlite3_context* context, sqlite3_value* v, QDateTime& when)
{
    when = DateOf(v);
    if (!when.isValid())
        Fail(context, 241, u"Conversion failed when converting date and/or time from character string."_s);
    return when.isValid();
}

// tsql_days(datetime): the days since 1900-01-01, the time of day as the fraction, as a
// datetime made a number counts them.
void Days(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    QDateTime when;
    if (!DateArgument(context, argv[0], when))
        return;
    sqlite3_result_double(context, double(DayZero().msecsTo(when)) / 86400000.0);
}

// tsql_dates(a, b, sign): two datetimes added or subtracted as their days since
// 1900-01-01 ("-" of two days' datetimes is the datetime that many days after 1900-01-01).
void AddDates(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    QDateTime a, b;
    if (!DateArgument(context, argv[0], a) || !DateArgument(context, argv[1], b))
        return;
    ResultText(context, FormatDateTime(RoundedDateTime(a.addMSecs(sqlite3_value_int(argv[2]) * DayZero().msecsTo(b)))));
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
    if (part == u"year"_s)
        result = d.year();
    else if (part == u"quarter"_s)
        result = (d.month() - 1) / 3 + 1;
    else if (part == u"month"_s)
        result = d.month();
    else if (part == u"dayofyear"_s)
        result = d.dayOfYear();
    else if (part == u"day"_s)
        result = d.day();
    else if (part == u"weekday"_s)
        result = d.dayOfWeek() % 7 + 1; // Sunday is 1
    else if (part == u"week"_s)
        result = (d.dayOfYear() + QDate(d.year(), 1, 1).dayOfWeek() % 7 - 1) / 7 + 1;
    else if (part == u"hour"_s)
        result = t.hour();
    else if (part == u"minute"_s)
        result = t.minute();
    else if (part == u"second"_s)
        result = t.second();
    else if (part == u"millisecond"_s)
        result = t.msec();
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
    if (part == u"year"_s)
        when = when.addYears(int(n));
    else if (part == u"quarter"_s)
        when = when.addMonths(int(n * 3));
    else if (part == u"month"_s)
        when = when.addMonths(int(n));
    else if (part == u"day"_s || part == u"dayofyear"_s || part == u"weekday"_s)
        when = when.addDays(n);
    else if (part == u"week"_s)
        when = when.addDays(n * 7);
    else if (part == u"hour"_s)
        when = when.addSecs(n * 3600);
    else if (part == u"minute"_s)
        when = when.addSecs(n * 60);
    else if (part == u"second"_s)
        when = when.addSecs(n);
    else if (part == u"millisecond"_s)
        when = when.addMSecs(n);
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
    if (part == u"year"_s)
        result = b.date().year() - a.date().year();
    else if (part == u"quarter"_s)
        result = (b.date().year() - a.date().year()) * 4 + (b.date().month() - 1) / 3 - (a.date().month() - 1) / 3;
    else if (part == u"month"_s)
        result = (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
    else if (part == u"day"_s || part == u"dayofyear"_s || part == u"weekday"_s)
        result = days;
    else if (part == u"week"_s) {
        const QDate sundayA = a.date().addDays(-(a.date().dayOfWeek() % 7));
        const QDate sundayB = b.date().addDays(-(b.date().dayOfWeek() % 7));
        result = sundayA.daysTo(sundayB) / 7;
    } else if (part == u"hour"_s)
        result = days * 24 + b.time().hour() - a.time().hour();
    else if (part == u"minute"_s)
        result = (days * 24 + b.time().hour() - a.time().hour()) * 60 + b.time().minute() - a.time().minute();
    else if (part == u"second"_s)
        result = a.secsTo(b);
    else if (part == u"millisecond"_s)
        result = a.msecsTo(b);
    sqlite3_result_int64(context, result);
}

// LIKE as T-SQL has it: % and _ with [abc], [a-z] and [^a] classes, without regard to case;
// blanks that end the text match nothing and are ignored, unless it is Unicode.
bool Like(const QString& pattern, int p, const QString& text, int t, QChar escape, bool unicode)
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
                if (Like(pattern, p, text, i, escape, unicode))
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
    while (!unicode && t < text.size() && text.at(t) == u' ')
        ++t;
    return t == text.size();
}

// like(pattern, text[, escape]), as SQLite calls it for a view stored with LIKE; and
// tsql_like(text, pattern, escape, unicode) (nonzero: either is Unicode).
void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (AnyNull(std::min(argc, 2), argv)) {
        sqlite3_result_null(context);
        return;
    }
    const bool called = argc == 4;
    sqlite3_value* text = argv[called ? 0 : 1];
    sqlite3_value* pattern = argv[called ? 1 : 0];
    const QString escape = argc > 2 ? Text(argv[2]) : QString();
    const bool unicode = called && sqlite3_value_int(argv[3]) != 0;
    sqlite3_result_int(context, Like(NumberText(pattern).toCaseFolded(), 0, NumberText(text).toCaseFolded(), 0,
                                     escape.isEmpty() ? QChar() : escape.at(0), unicode));
}

} // namespace

namespace functions {

namespace {

void Guarded(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    try {
        static_cast<const ScalarFunction*>(sqlite3_user_data(context))->function(context, argc, argv);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

} // namespace

void RegisterScalarFunctions(sqlite3* db, const ScalarFunction* begin, const ScalarFunction* end)
{
    for (const ScalarFunction* f = begin; f != end; ++f)
        sqlite3_create_function_v2(db, f->name, f->args, SQLITE_UTF8 | (f->deterministic ? SQLITE_DETERMINISTIC : 0),
                                   const_cast<ScalarFunction*>(f), Guarded, nullptr, nullptr, nullptr);
}

} // namespace functions

void RegisterFunctions(sqlite3* db)
{
    static const ScalarFunction entries[] = {
        {"tsql_datelike", 2, DateLike, true},
        {"tsql_convert", 2, Convert, true},
        {"tsql_convert", 3, Convert, true},
        {"tsql_len", 1, Len, true},
        {"tsql_datalength", 1, DataLength, true},
        {"tsql_datalength", 2, DataLength, true},
        {"tsql_charindex", 2, CharIndex, true},
        {"tsql_charindex", 3, CharIndex, true},
        {"tsql_substring", 3, Substring, true},
        {"tsql_left", 2, Left, true},
        {"tsql_right", 2, Right, true},
        {"tsql_upper", 1, Upper, true},
        {"tsql_lower", 1, Lower, true},
        {"tsql_replace", 3, Replace, true},
        {"tsql_str", 1, Str, true},
        {"tsql_str", 2, Str, true},
        {"tsql_str", 3, Str, true},
        {"tsql_replicate", 2, Replicate, true},
        {"tsql_replicate", 3, Replicate, true},
        {"tsql_reverse", 1, Reverse, true},
        {"tsql_isnumeric", 1, IsNumeric, true},
        {"tsql_newid", 0, NewId, false},
        {"tsql_datepart", 2, DatePart, true},
        {"tsql_dateadd", 3, DateAdd, true},
        {"tsql_datediff", 3, DateDiff, true},
        {"tsql_days", 1, Days, true},
        {"tsql_dates", 3, AddDates, true},
        {"like", 2, LikeFunction, true},
        {"like", 3, LikeFunction, true},
        {"tsql_like", 4, LikeFunction, true},
        {"tsql_fit", 2, Fit, true},
        {"tsql_cut", 3, Cut, true},
    };
    functions::RegisterScalarFunctions(db, std::begin(entries), std::end(entries));
    functions::RegisterExactFunctions(db);
    RegisterCollation(db);
}

} // namespace sqlsrv
