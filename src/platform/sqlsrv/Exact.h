// Exact numbers: decimal/numeric (up to 38 digits), money and smallmoney, as SQL Server
// keeps and computes them. A value is a 128-bit count of units of its scale together with
// its type (kind, precision, scale), so no binary floating point ever stands between a
// literal or a stored value and a result.
//
// Inside SQLite an exact value is a short TEXT of 7-bit bytes: a marker byte that also
// tells its kind and sign, a byte for its precision and scale (three for a type outside the
// common ones: scales 0 to 2, money, smallmoney), then the magnitude of its units in base
// 100, a byte a pair of digits, most significant first: 1234.50 as decimal(20,2) is five
// bytes, a zero two. The marker tells an exact number from a character string wherever
// T-SQL decides by type ("+" adds or joins, a text compared with a number becomes a
// number). The "tsql" collation orders such texts by value, comparing the bytes as they are
// when two values share their type, so indexes, GROUP BY, ORDER BY, DISTINCT and MIN/MAX
// over exact columns are right without any conversion. Files written before this form kept
// the digits as text after a marker of their own ("\x01D\x26" "1234.50"); they are still
// read, and compare by value with the present form.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

struct sqlite3;

namespace sqlsrv {

struct Exact
{
    enum Kind : char { Decimal = 'D', Money = 'M', SmallMoney = 'S' };
    __int128 units = 0; // the value times 10^scale
    int precision = 1;
    int scale = 0;
    Kind kind = Decimal;

    static constexpr int MaxPrecision = 38;
    static constexpr char Marker = '\x02'; // the first of six: Marker + 2 * kind + sign
    static constexpr char DigitsMarker = '\x01'; // the earlier form, digits as text

    // A T-SQL literal or a text as CONVERT reads it ("12.50", " -3 ", "+.5"); no exponent.
    // Either reads a stored form (both forms) as well.
    static std::optional<Exact> FromText(QStringView text);
    static std::optional<Exact> FromBytes(const char* data, int size);
    // The kind, precision and scale of a value in the present stored form, without its
    // units; nothing for any other text (the earlier form included, so that a conversion
    // rewrites it).
    static std::optional<Exact> TypeOfStored(const char* data, int size);
    // An integer as SQL Server types it: int when it fits, else bigint (decimal(19,0)).
    static Exact FromInteger(qint64 value);
    static Exact OfType(__int128 units, int precision, int scale, Kind kind = Decimal);

    // The digits as SQL Server shows them: "1234.50", "-0.30", "7".
    QString text() const;
    // The SQLite form (above); `write` puts it into a buffer of EncodedSize bytes and gives
    // its length.
    QByteArray encoded() const;
    static constexpr int EncodedSize = 48;
    int write(char* out) const;
    // Money as CONVERT writes it: style 0 with 2 places, 1 with thousands separators and 2
    // places, 2 with 4 places.
    QString moneyText(int style) const;
    double toDouble() const;
    bool isMoney() const { return kind != Decimal; }

    // The value at another scale, rounded half away from zero.
    Exact rescaled(int newScale) const;
    // Whether the units have at most that many digits.
    bool fitsPrecision(int precision) const;
    // The value as a column or variable of the type keeps it; 8115 when it does not fit.
    Exact convertedTo(int newPrecision, int newScale, Kind newKind) const;

    // SQL Server's result types; 8115 on overflow, 8134 on a zero divisor.
    static Exact Add(const Exact& a, const Exact& b);
    static Exact Subtract(const Exact& a, const Exact& b);
    static Exact Multiply(const Exact& a, const Exact& b);
    static Exact Divide(const Exact& a, const Exact& b);
    static Exact Modulo(const Exact& a, const Exact& b);
    static int Compare(const Exact& a, const Exact& b);

private:
    int writeDigits(char* out) const;
};

// True when a text's first byte marks an exact number of the present form.
constexpr bool IsPackedMarker(unsigned char first)
{
    return first >= Exact::Marker && first < Exact::Marker + 6;
}

// True when SQLite's text is an exact number in either stored form.
inline bool IsExactText(const unsigned char* data, int size)
{
    return data && ((size >= 2 && IsPackedMarker(data[0])) || (size >= 4 && data[0] == Exact::DigitsMarker));
}

// A text as a user sees it: an exact number as its digits, any other text as it is.
QString ShownText(const QString& text);

// The order of two texts under the "tsql" collation: negative, zero or positive.
int CompareCollated(const void* a, int sizeA, const void* b, int sizeB);

// Registers the "tsql" collation: exact numbers by value; other texts without regard to case
// (A to Z) and to trailing blanks, as SQL Server's default collation compares them.
void RegisterCollation(sqlite3* db);

} // namespace sqlsrv
