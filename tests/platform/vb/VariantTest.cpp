// VB conversions and string functions as the system relies on them.
#include "vb/vb.h"

#include <QDateTime>
#include <limits>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Variant, EmptyAndNullStayApart)
{
    const vb::Variant empty = vb::Empty();
    const vb::Variant null = vb::Null();
    EXPECT_TRUE(vb::IsEmpty(empty));
    EXPECT_FALSE(vb::IsNull(empty));
    EXPECT_TRUE(vb::IsNull(null));
    EXPECT_FALSE(vb::IsEmpty(null));
    // Empty converts to an empty string and to 0, while CStr(Null) raises 94, VB's invalid use of
    // Null.
    EXPECT_EQ(vb::CStr(empty), QString());
    EXPECT_EQ(vb::CLng(empty), 0);
    try {
        vb::CStr(null);
        FAIL() << "CStr(Null) must raise";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 94);
    }
}

TEST(Variant, IntegerConversionsRoundHalfToEvenAndOverflow)
{
    // Worked: 0.5, 1.5 and 2.5 tie to the even 0, 2 and 2, and 2.51 goes up to 3. Texts are
    // trimmed and parsed, "&H10" is hexadecimal 16, and True is -1.
    const std::pair<QVariant, qint32> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {2.51, 3}, {u" 42 "_s, 42}, {u"3.5"_s, 4}, {true, -1}, {u"&H10"_s, 16},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(vb::CLng(in), out) << in.toString().toStdString();

    // 2147483648.0 is one past qint32's maximum; an empty text is a TypeMismatch, unlike the Empty
    // Variant, which gives 0.
    const std::pair<QVariant, qint32> failures[] = {
        {2147483648.0, vb::err::Overflow},
        {u"abc"_s, vb::err::TypeMismatch},
        {u""_s, vb::err::TypeMismatch},
    };
    for (const auto& [in, number] : failures) {
        try {
            vb::CLng(in);
            ADD_FAILURE() << "no error for " << in.toString().toStdString();
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), number) << in.toString().toStdString();
        }
    }
    EXPECT_THROW(vb::CInt(32768), vb::Error);
    EXPECT_EQ(vb::CInt(32767.4), 32767);
    EXPECT_EQ(vb::CInt(-32768.5), -32768);
    // 32767.5 ties to the even 32768, which overflows CInt; NaN has no integer value and raises
    // too.
    EXPECT_THROW(vb::CInt(32767.5), vb::Error);
    EXPECT_THROW(vb::CLng(std::numeric_limits<double>::quiet_NaN()), vb::Error);
}

TEST(Variant, CStrWritesNumbersAsVbDoes)
{
    // 0.1+0.2 writes as 0.3 because CStr keeps 15 significant digits. Large and small values
    // switch to E+20 and E-07 with two exponent digits, the float 0.1f writes as 0.1 rather than
    // its longer double value, and dates write as yyyy-mm-dd.
    const std::pair<QVariant, QString> cases[] = {
        {2.5, u"2.5"_s},
        {100.0, u"100"_s},
        {-1.25, u"-1.25"_s},
        {0.1 + 0.2, u"0.3"_s},
        {1e20, u"1E+20"_s},
        {1.5e-7, u"1.5E-07"_s},
        {0.1f, u"0.1"_s},
        {42, u"42"_s},
        {true, u"True"_s},
        {false, u"False"_s},
        {QDate(2026, 3, 7), u"2026-03-07"_s},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(vb::CStr(in), out) << out.toStdString();
}

TEST(Variant, ValReadsTheLeadingNumber)
{
    // Val skips spaces, tabs, CR and LF anywhere inside the number ("1 2 3" is 123, "- 5" is -5).
    // It stops at the first character that cannot continue the number ("1.2.3" is 1.2, and "1e"
    // with no exponent is 1), and "&HFF" reads as hexadecimal 255.
    const std::pair<QString, double> cases[] = {
        {u"  12abc"_s, 12}, {u"1 2 3"_s, 123}, {u"-3.5e2x"_s, -350},  {u"abc"_s, 0},  {u"&HFF"_s, 255}, {u"2009"_s, 2009},
        {u""_s, 0},         {u"1.2.3"_s, 1.2}, {u"1\r\n2\t3"_s, 123}, {u"- 5"_s, -5}, {u"1e"_s, 1},     {u"-"_s, 0},
    };
    for (const auto& [in, out] : cases)
        EXPECT_DOUBLE_EQ(vb::Val(in), out) << in.toStdString();
}

TEST(Variant, IsNumeric)
{
    EXPECT_TRUE(vb::IsNumeric(u" 12.5 "_s));
    EXPECT_TRUE(vb::IsNumeric(7));
    EXPECT_FALSE(vb::IsNumeric(u"12a"_s));
    EXPECT_FALSE(vb::IsNumeric(u""_s));
    EXPECT_FALSE(vb::IsNumeric(vb::Null()));
    // "inf" is not numeric, although the text is a valid infinity in some number parsers.
    EXPECT_FALSE(vb::IsNumeric(u"inf"_s));
}

TEST(Strings, TrimRemovesSpacesOnly)
{
    EXPECT_EQ(vb::Trim(u"  a b  "_s), u"a b"_s);
    // Only spaces are trimmed; tabs, CR and LF stay.
    EXPECT_EQ(vb::Trim(u"\ta\r\n"_s), u"\ta\r\n"_s);
    EXPECT_EQ(vb::LTrim(u"  a  "_s), u"a  "_s);
    EXPECT_EQ(vb::RTrim(u"  a  "_s), u"  a"_s);
}

TEST(Strings, OneBasedPositions)
{
    // Positions start at 1 and 0 means not found. A start past the end gives 0, a start of 0
    // raises, and the default comparison is binary, so "b" is not found in "ABC" unless
    // Compare::Text is given.
    EXPECT_EQ(vb::InStr(u"a/b/c"_s, u"/"_s), 2);
    EXPECT_EQ(vb::InStr(3, u"a/b/c"_s, u"/"_s), 4);
    EXPECT_EQ(vb::InStr(9, u"a/b/c"_s, u"/"_s), 0);
    EXPECT_EQ(vb::InStr(u"ABC"_s, u"b"_s, vb::Compare::Text), 2);
    EXPECT_EQ(vb::InStr(u"ABC"_s, u"b"_s), 0);
    EXPECT_EQ(vb::InStrRev(u"a.b.c"_s, u"."_s), 4);
    EXPECT_EQ(vb::InStrRev(u"abc"_s, u"."_s), 0);
    // The length is cut to what remains, a start past the end gives "", and a start of 0 raises.
    EXPECT_EQ(vb::Mid(u"abcdef"_s, 2, 3), u"bcd"_s);
    EXPECT_EQ(vb::Mid(u"abcdef"_s, 5), u"ef"_s);
    EXPECT_EQ(vb::Mid(u"abc"_s, 9), u""_s);
    EXPECT_EQ(vb::Mid(u"abc"_s, 2, 0), u""_s);
    EXPECT_EQ(vb::Mid(u"abc"_s, 2, 99), u"bc"_s);
    EXPECT_THROW(vb::Mid(u"abc"_s, 0), vb::Error);
    // An empty text to find is found where the search starts; nothing is found in "".
    EXPECT_EQ(vb::InStr(2, u"abc"_s, u""_s), 2);
    EXPECT_EQ(vb::InStr(1, u""_s, u""_s), 0);
    EXPECT_THROW(vb::InStr(0, u"abc"_s, u"a"_s), vb::Error);
    // InStrRev finds only what lies wholly within the first `start` characters.
    EXPECT_EQ(vb::InStrRev(u"a.b.c"_s, u"."_s, 3), 2);
    // In "abab" with start 3, the match at 3 would end at position 4, past the start, so only the
    // match at 1 counts.
    EXPECT_EQ(vb::InStrRev(u"abab"_s, u"ab"_s, 3), 1);
    EXPECT_EQ(vb::InStrRev(u"abc"_s, u"c"_s, 9), 0);
    EXPECT_EQ(vb::Left(u"abc"_s, 9), u"abc"_s);
    EXPECT_EQ(vb::Right(u"abc"_s, 2), u"bc"_s);
    EXPECT_THROW(vb::Left(u"abc"_s, -1), vb::Error);
}

TEST(Strings, ReplaceAndSplit)
{
    // Every match is replaced once and the result is not scanned again, so each single quote
    // becomes exactly two. An empty search text leaves the text unchanged.
    EXPECT_EQ(vb::Replace(u"a'b''c"_s, u"'"_s, u"''"_s), u"a''b''''c"_s);
    EXPECT_EQ(vb::Replace(u"Go go GO"_s, u"go"_s, u"x"_s, vb::Compare::Text), u"x x x"_s);
    EXPECT_EQ(vb::Replace(u"abc"_s, u""_s, u"x"_s), u"abc"_s);
    // Adjacent delimiters give an empty field, while an empty text gives no fields at all rather
    // than one empty field.
    EXPECT_EQ(vb::Split(u"a,,b"_s, u","_s), (QStringList{u"a"_s, u""_s, u"b"_s}));
    EXPECT_TRUE(vb::Split(u""_s, u","_s).isEmpty());
    EXPECT_EQ(vb::Space(3), u"   "_s);
}

TEST(Strings, FormatPatternsTheSystemUses)
{
    const QDateTime at(QDate(2026, 3, 7), QTime(9, 5, 4));
    // Worked: 0.125 is exact as a Double and rounds away from zero to 0.13. With at's 09:05:04,
    // "mm" after "hh" or before "ss" is the minute 05, and in "mm/dd" it is the month 03. Null
    // formats as "".
    const std::tuple<QVariant, QString, QString> cases[] = {
        {at, u"yyyy-mm-dd"_s, u"2026-03-07"_s},
        {at, u"yyyymmdd"_s, u"20260307"_s},
        {at, u"hhmmss"_s, u"090504"_s},
        {u"2026-12-31"_s, u"yyyy-mm-dd"_s, u"2026-12-31"_s},
        {5, u"0#"_s, u"05"_s},
        {12, u"0#"_s, u"12"_s},
        {3, u"00"_s, u"03"_s},
        {2.5, u"0.0#"_s, u"2.5"_s},
        // Format rounds halves away from zero.
        {2.5, u"0"_s, u"3"_s},
        {-2.5, u"0"_s, u"-3"_s},
        {0.125, u"0.00"_s, u"0.13"_s},
        {at, u"yyyy"_s, u"2026"_s},
        // "mm" next to an hour or seconds is the minute, elsewhere the month; "nn" the minute.
        {at, u"yyyy-mm-dd hh:mm:ss"_s, u"2026-03-07 09:05:04"_s},
        {at, u"hh:nn"_s, u"09:05"_s},
        {at, u"mm:ss"_s, u"05:04"_s},
        {at, u"mm/dd"_s, u"03/07"_s},
        {vb::Null(), u"yyyy-mm-dd"_s, u""_s},
    };
    for (const auto& [value, pattern, out] : cases)
        EXPECT_EQ(vb::Format(value, pattern), out) << pattern.toStdString();
}

TEST(Error, RunOnKeepsGoingAndRemembersTheError)
{
    vb::ErrObject err;
    int reached = 0;
    // RunOn catches the raised vb::Error, stores it in err and returns, so the next statement
    // still runs; the error stays pending until Clear.
    vb::RunOn(err, [] { vb::Raise(vb::err::Overflow); });
    vb::RunOn(err, [&] { ++reached; });
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(err.Number(), vb::err::Overflow);
    err.Clear();
    EXPECT_FALSE(err.pending());
}
