// Decimal and Currency as a Variant holds a database's decimal and money values: what they
// keep, how VB converts and compares them, and what QVariant's own conversions give.
#include "vb/vb.h"

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A text that does not parse is reported without stopping the test, and a default-constructed
// Decimal is returned so the caller still gets a value.
vb::Decimal Dec(const QString& text)
{
    const std::optional<vb::Decimal> d = vb::Decimal::FromText(text);
    if (!d)
        ADD_FAILURE() << "no Decimal: " << text.toStdString();
    return d.value_or(vb::Decimal());
}

vb::Variant DecVar(const QString& text)
{
    return QVariant::fromValue(Dec(text));
}

// Currency counts in ten-thousandths, so 15000 is 1.5 and -5 is -0.0005.
vb::Variant CurVar(qint64 tenThousandths)
{
    return QVariant::fromValue(vb::Currency::FromUnits(tenThousandths));
}

// Returns the number of the vb::Error that f raises, or 0 when f returns normally; any other
// exception passes through.
template <typename F>
qint32 ErrorOf(F&& f)
{
    try {
        f();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

} // namespace

// The digits are kept at their scale; what 96 bits and 28 places cannot hold is rounded
// away once, ties to even, and a whole part beyond 96 bits is no Decimal.
TEST(Decimal, KeepsItsDigitsAndRoundsOnlyWhatCannotBeHeld)
{
    // Worked: 79228162514264337593543950335 is 2^96-1, the largest whole part, so one more gives
    // no Decimal. "0.000…15" has 29 places; the 29th-place tie rounds to the even 2 in the 28th,
    // as does "…25". "2.5e-30" becomes zero but keeps 28 places. "…789.5" has 30 digits and ties
    // to the even 790, while "…788.5" stays 788. A comma is not read as a decimal point.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"0.30"_s, u"0.30"_s},
        {u" -12.5 "_s, u"-12.5"_s},
        {u"+.5"_s, u"0.5"_s},
        {u"1e3"_s, u"1000"_s},
        {u"1.5E-2"_s, u"0.015"_s},
        {u"79228162514264337593543950335"_s, u"79228162514264337593543950335"_s},
        {u"-79228162514264337593543950335"_s, u"-79228162514264337593543950335"_s},
        {u"0.00000000000000000000000000015"_s, u"0.0000000000000000000000000002"_s},
        {u"0.00000000000000000000000000025"_s, u"0.0000000000000000000000000002"_s},
        {u"2.5e-30"_s, u"0.0000000000000000000000000000"_s},
        // decimal(38,10): 38 digits, of which 29 fit
        {u"1234567890123456789012345678.9012345678"_s, u"1234567890123456789012345678.9"_s},
        {u"12345678901234567890123456789.5"_s, u"12345678901234567890123456790"_s},
        {u"12345678901234567890123456788.5"_s, u"12345678901234567890123456788"_s},
        {u"79228162514264337593543950336"_s, std::nullopt},
        {u"99999999999999999999999999999.9"_s, std::nullopt},
        {u"12345678901234567890123456789012345678"_s, std::nullopt},
        {u"1e29"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"."_s, std::nullopt},
        {u"1e"_s, std::nullopt},
        {u"1,5"_s, std::nullopt},
        {u"abc"_s, std::nullopt},
    };
    for (const auto& [text, digits] : cases) {
        const std::optional<vb::Decimal> d = vb::Decimal::FromText(text);
        ASSERT_EQ(d.has_value(), digits.has_value()) << text.toStdString();
        if (d) {
            EXPECT_EQ(d->digits(), *digits) << text.toStdString();
        }
    }
    // 2^100 whole units need 101 bits, so scale 0 fails. At scale 10 it is
    // 126765060022822940149.6703205376, 31 digits, so the scale drops to 8 and .67032053|76 rounds
    // up to .67032054.
    const __int128 beyond = __int128(1) << 100;
    EXPECT_FALSE(vb::Decimal::FromUnits(beyond, 0));
    EXPECT_EQ(vb::Decimal::FromUnits(beyond, 10)->digits(), u"126765060022822940149.67032054"_s);
}

TEST(Decimal, ConvertsAsVbDoes)
{
    struct Case
    {
        vb::Variant value;
        QString cstr;
        double cdbl;
        std::optional<qint32> clng; // nothing: overflow
    };
    // Worked: 2.5 and -2.50 round half to even to 2 and -2, and 3.50 rounds to 4.
    // 2.5000000000000000000000001 becomes exactly 2.5 as a Double yet CLng gives 3, so CLng rounds
    // the Decimal itself. 2147483647.5 ties to the even 2147483648 and overflows. CStr drops
    // trailing zeros and writes -0.00 as 0.
    const Case cases[] = {
        {DecVar(u"0.30"_s), u"0.3"_s, 0.3, 0},
        {DecVar(u"100.00"_s), u"100"_s, 100, 100},
        {DecVar(u"2.5"_s), u"2.5"_s, 2.5, 2},
        {DecVar(u"3.50"_s), u"3.5"_s, 3.5, 4},
        {DecVar(u"-2.50"_s), u"-2.5"_s, -2.5, -2},
        {DecVar(u"2.5000000000000000000000001"_s), u"2.5000000000000000000000001"_s, 2.5, 3},
        {DecVar(u"-0.00"_s), u"0"_s, 0, 0},
        {DecVar(u"0.0000000000000000000000000001"_s), u"0.0000000000000000000000000001"_s, 1e-28, 0},
        {DecVar(u"1234567890123456789.01"_s), u"1234567890123456789.01"_s, 1234567890123456789.01, std::nullopt},
        {DecVar(u"2147483647.4999"_s), u"2147483647.4999"_s, 2147483647.4999, 2147483647},
        {DecVar(u"2147483647.5"_s), u"2147483647.5"_s, 2147483647.5, std::nullopt},
        {CurVar(15000), u"1.5"_s, 1.5, 2},
        {CurVar(25000), u"2.5"_s, 2.5, 2},
        {CurVar(123400), u"12.34"_s, 12.34, 12},
        {CurVar(0), u"0"_s, 0, 0},
        {CurVar(-5), u"-0.0005"_s, -0.0005, 0},
        {CurVar(std::numeric_limits<qint64>::max()), u"922337203685477.5807"_s, 922337203685477.5807, std::nullopt},
        {CurVar(std::numeric_limits<qint64>::min()), u"-922337203685477.5808"_s, -922337203685477.5808, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string name = c.cstr.toStdString();
        EXPECT_EQ(vb::CStr(c.value), c.cstr) << name;
        EXPECT_EQ(c.value.toString(), c.cstr) << name;
        EXPECT_EQ(vb::CDbl(c.value), c.cdbl) << name;
        EXPECT_EQ(c.value.toDouble(), c.cdbl) << name;
        EXPECT_TRUE(vb::IsNumeric(c.value)) << name;
        EXPECT_EQ(vb::CBool(c.value), c.cdbl != 0) << name;
        EXPECT_EQ(c.value.toBool(), c.cdbl != 0) << name;
        bool ok = false;
        const int viaQt = c.value.toInt(&ok);
        EXPECT_EQ(ok, c.clng.has_value()) << name;
        if (c.clng) {
            EXPECT_EQ(vb::CLng(c.value), *c.clng) << name;
            EXPECT_EQ(viaQt, *c.clng) << name;
        } else {
            EXPECT_EQ(ErrorOf([&] { vb::CLng(c.value); }), vb::err::Overflow) << name;
        }
    }
    // CInt's range is -32768 to 32767: -32768.5 ties to the even -32768, while 32767.5 ties to
    // 32768 and overflows.
    EXPECT_EQ(vb::CInt(DecVar(u"-32768.5"_s)), -32768);
    EXPECT_EQ(ErrorOf([] { vb::CInt(DecVar(u"32767.5"_s)); }), vb::err::Overflow);
    EXPECT_EQ(vb::Val(vb::CStr(DecVar(u"12.50"_s))), 12.5);
    EXPECT_EQ(vb::Format(DecVar(u"5.00"_s), u"0#"_s), u"05"_s);
}

TEST(Decimal, CDecTakesWhatVbTakes)
{
    // 0.1+0.2 is a little above 0.3 as a Double, but CDec takes its 15 significant digits and gets
    // 0.3. Text keeps its scale (12.50), -9007199254740993 is 2^53+1 and comes through exactly
    // although no Double can hold it, and True is -1.
    const std::pair<vb::Variant, QString> cases[] = {
        {0.1 + 0.2, u"0.3"_s}, // a Double's 15 significant digits
        {u" 12.50 "_s, u"12.50"_s},
        {u"&H10"_s, u"16"_s},
        {qint64(-9007199254740993), u"-9007199254740993"_s},
        {true, u"-1"_s},
        {CurVar(12345), u"1.2345"_s},
        {vb::Empty(), u"0"_s},
    };
    for (const auto& [in, digits] : cases)
        EXPECT_EQ(vb::CDec(in).digits(), digits) << digits.toStdString();
    // 1e30 is beyond the largest Decimal (about 7.9e28), whether it comes as a Double or as text.
    EXPECT_EQ(ErrorOf([] { vb::CDec(1e30); }), vb::err::Overflow);
    EXPECT_EQ(ErrorOf([] { vb::CDec(u"1e30"_s); }), vb::err::Overflow);
    EXPECT_EQ(ErrorOf([] { vb::CDec(u"abc"_s); }), vb::err::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { vb::CDec(vb::Null()); }), vb::err::InvalidUseOfNull);
}

// A Decimal decides the comparison (a Double meets it with its 15 digits); two Doubles
// compare as Doubles; whole numbers, Currency and texts compare exactly.
TEST(Decimal, ComparesByValueAsVbsOperatorsDo)
{
    struct Case
    {
        vb::Variant a;
        vb::Variant b;
        int order;
    };
    // Worked: Decimal 0.3 against the Double 0.1+0.2 meets its 15 digits and is equal, but that
    // Double against the text "0.3" compares as Doubles and is greater. The .01 and .02 values
    // differ beyond a Double's precision, so the Decimal decides. "10" against "9" is 1, so texts
    // compare as numbers, not in text order.
    const Case cases[] = {
        {DecVar(u"0.30"_s), u"0.3"_s, 0},
        {DecVar(u"0.30"_s), DecVar(u"0.3"_s), 0},
        {DecVar(u"0.3"_s), 0.1 + 0.2, 0},
        {0.1 + 0.2, u"0.3"_s, 1},
        {DecVar(u"12345678901234567.01"_s), DecVar(u"12345678901234567.02"_s), -1},
        {DecVar(u"12345678901234567.02"_s), u"12345678901234567.01"_s, 1},
        {CurVar(15000), 1, 1},
        {DecVar(u"-0.5"_s), CurVar(-5000), 0},
        {DecVar(u"1"_s), 1e300, -1},
        {u"10"_s, u"9"_s, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vb::CompareNumbers(c.a, c.b), c.order) << vb::CStr(c.a).toStdString() << " vs " << vb::CStr(c.b).toStdString();
    // Variant equality goes by value, so 0.30 and 0.3 are equal despite their different scales.
    EXPECT_EQ(DecVar(u"0.30"_s), DecVar(u"0.3"_s));
    EXPECT_NE(DecVar(u"0.30"_s), DecVar(u"0.31"_s));
    EXPECT_EQ(CurVar(10000), CurVar(10000));
}

TEST(Decimal, CurrencyTakesFourPlacesRoundingTiesToEven)
{
    // Worked: 1.23455 ties at the fifth place and rounds to the even 12346, and 1.23445 stays
    // 12344. 922337203685477.58075 ties up to one past qint64's maximum and so gives no Currency.
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {u"1.23455"_s, 12346},
        {u"1.23445"_s, 12344},
        {u"-1.23455"_s, -12346},
        {u"922337203685477.5807"_s, std::numeric_limits<qint64>::max()},
        {u"922337203685477.58075"_s, std::nullopt},
        {u"-922337203685477.5808"_s, std::numeric_limits<qint64>::min()},
        {u"-922337203685477.5809"_s, std::nullopt},
    };
    for (const auto& [text, units] : cases) {
        const std::optional<vb::Currency> money = vb::Currency::FromDecimal(Dec(text));
        ASSERT_EQ(money.has_value(), units.has_value()) << text.toStdString();
        if (money) {
            EXPECT_EQ(money->units(), *units) << text.toStdString();
        }
    }
    // digits() writes all four places here, where CStr writes 1.5.
    EXPECT_EQ(vb::Currency::FromUnits(15000).digits(), u"1.5000"_s);
}
