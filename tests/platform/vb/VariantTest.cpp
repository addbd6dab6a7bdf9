// VB conversions and string functions as the system relies on them.
#include "vb/vb.h"

#include <QDateTime>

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
    const std::pair<QVariant, qint32> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {2.51, 3},
        {u" 42 "_s, 42}, {u"3.5"_s, 4}, {true, -1}, {u"&H10"_s, 16},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(vb::CLng(in), out) << in.toString().toStdString();

    const std::pair<QVariant, qint32> failures[] = {
        {2147483648.0, vb::err::Overflow}, {u"abc"_s, vb::err::TypeMismatch}, {u""_s, vb::err::TypeMismatch},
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
}

TEST(Variant, ValReadsTheLeadingNumber)
{
    const std::pair<QString, double> cases[] = {
        {u"  12abc"_s, 12}, {u"1 2 3"_s, 123}, {u"-3.5e2x"_s, -350}, {u"abc"_s, 0},
        {u"&HFF"_s, 255}, {u"2009"_s, 2009}, {u""_s, 0}, {u"1.2.3"_s, 1.2},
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
    EXPECT_FALSE(vb::IsNumeric(u"inf"_s));
}

TEST(Strings, TrimRemovesSpacesOnly)
{
    EXPECT_EQ(vb::Trim(u"  a b  "_s), u"a b"_s);
    EXPECT_EQ(vb::Trim(u"\ta\r\n"_s), u"\ta\r\n"_s);
    EXPECT_EQ(vb::LTrim(u"  a  "_s), u"a  "_s);
    EXPECT_EQ(vb::RTrim(u"  a  "_s), u"  a"_s);
}

TEST(Strings, OneBasedPositions)
{
    EXPECT_EQ(vb::InStr(u"a/b/c"_s, u"/"_s), 2);
    EXPECT_EQ(vb::InStr(3, u"a/b/c"_s, u"/"_s), 4);
    EXPECT_EQ(vb::InStr(9, u"a/b/c"_s, u"/"_s), 0);
    EXPECT_EQ(vb::InStr(u"ABC"_s, u"b"_s, vb::Compare::Text), 2);
    EXPECT_EQ(vb::InStr(u"ABC"_s, u"b"_s), 0);
    EXPECT_EQ(vb::InStrRev(u"a.b.c"_s, u"."_s), 4);
    EXPECT_EQ(vb::InStrRev(u"abc"_s, u"."_s), 0);
    EXPECT_EQ(vb::Mid(u"abcdef"_s, 2, 3), u"bcd"_s);
    EXPECT_EQ(vb::Mid(u"abcdef"_s, 5), u"ef"_s);
    EXPECT_EQ(vb::Mid(u"abc"_s, 9), u""_s);
    EXPECT_THROW(vb::Mid(u"abc"_s, 0), vb::Error);
}

TEST(Strings, FormatPatternsTheSystemUses)
{
    const QDateTime at(QDate(2026, 3, 7), QTime(9, 5, 4));
    const std::tuple<QVariant, QString, QString> cases[] = {
        {at, u"yyyy-mm-dd"_s, u"2026-03-07"_s},
        {at, u"yyyymmdd"_s, u"20260307"_s},
        {at, u"hhmmss"_s, u"090504"_s},
        {u"2026-12-31"_s, u"yyyy-mm-dd"_s, u"2026-12-31"_s},
        {5, u"0#"_s, u"05"_s},
        {12, u"0#"_s, u"12"_s},
        {3, u"00"_s, u"03"_s},
    };
    for (const auto& [value, pattern, out] : cases)
        EXPECT_EQ(vb::Format(value, pattern), out) << pattern.toStdString();
}

TEST(Error, RunOnKeepsGoingAndRemembersTheError)
{
    vb::ErrObject err;
    int reached = 0;
    vb::RunOn(err, [] { vb::Raise(vb::err::Overflow); });
    vb::RunOn(err, [&] { ++reached; });
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(err.Number(), vb::err::Overflow);
    err.Clear();
    EXPECT_FALSE(err.pending());
}
