// What crosses the binary boundary: BSTRs (length-prefixed, embedded zeros kept, null as
// the empty text), the VARIANT subset both ways, VB's error numbers as HRESULTs and back,
// GUID texts, and the thread's error information taken once.
#include "com/Automation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace com;

// The three texts are the empty string, characters outside ASCII, and an embedded zero.
// QString(u"a\0b"_s) has size 3, so a length found by scanning for the first zero would give 1
// instead.
TEST(Bstr, KeepsLengthAndEveryCharacter)
{
    const QString texts[] = {u""_s, u"青岚 Ledger"_s, QString(u"a\0b"_s)};
    for (const QString& text : texts) {
        BSTR b = SysAllocString(text);
        // SysStringLen reports the stored length in UTF-16 units, which is why the embedded zero
        // is kept.
        EXPECT_EQ(SysStringLen(b), quint32(text.size()));
        EXPECT_EQ(FromBSTR(b), text);
        // Even with an explicit length, a zero unit follows the last character, so code that
        // treats the BSTR as zero-terminated still stops in bounds.
        EXPECT_EQ(b[text.size()], u'\0');
        SysFreeString(b);
    }
    // Both calls accept a null BSTR as the empty text.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(FromBSTR(nullptr), u""_s);
}

TEST(Variant, CarriesTheSubsetBothWays)
{
    // qint16 goes through fromValue because a plain integer literal would be qint32 and map to
    // VT_I4.
    const std::pair<vb::Variant, VARTYPE> cases[] = {
        {vb::Empty(), VT_EMPTY},        {vb::Null(), VT_NULL}, {QVariant::fromValue<qint16>(-7), VT_I2},
        {qint32(0x60030000), VT_I4},    {2.5, VT_R8},          {true, VT_BOOL},
        {u"/S srv /N 账套"_s, VT_BSTR},
    };
    for (const auto& [value, type] : cases) {
        VARIANT v = ToVARIANT(value);
        EXPECT_EQ(v.vt, type) << value.typeName();
        const vb::Variant back = FromVARIANT(v);
        // Empty and Null are compared through their predicates rather than by equality; only the
        // other values must round-trip equal.
        EXPECT_EQ(vb::IsEmpty(back), vb::IsEmpty(value));
        EXPECT_EQ(vb::IsNull(back), vb::IsNull(value));
        if (!vb::IsEmpty(value) && !vb::IsNull(value)) {
            EXPECT_EQ(back, value) << value.typeName();
        }
        // VariantClear releases whatever the conversion allocated and must leave the VARIANT as
        // VT_EMPTY.
        VariantClear(&v);
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    // By reference, as a caller passes a variable.
    BSTR text = SysAllocString(u"ByRef"_s);
    VARIANT ref;
    // FromVARIANT must follow pbstrVal through VT_BYREF. ref is never cleared because the BSTR
    // belongs to text, which is freed once below.
    ref.vt = VT_BSTR | VT_BYREF;
    ref.pbstrVal = &text;
    EXPECT_EQ(FromVARIANT(ref), QVariant(u"ByRef"_s));
    SysFreeString(text);

    try {
        // A type outside the subset raises TypeMismatch instead of producing a VARIANT.
        ToVARIANT(QVariant::fromValue(QStringList{u"x"_s}));
        FAIL() << "a list has no VARIANT here";
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.number(), vb::err::TypeMismatch);
    }
}

TEST(ErrorNumbers, TravelAsHResultsAndComeBack)
{
    // 429 becomes 0x800A01AD, with 429 (0x1AD) in the low bits. Numbers already shaped as HRESULTs
    // pass through unchanged, and 0 maps to E_FAIL.
    const std::pair<qint32, HRESULT> cases[] = {
        {429, qint32(0x800A01AD)},
        {qint32(0x80040065), qint32(0x80040065)},
        {qint32(0x80040E37), qint32(0x80040E37)},
        {0, E_FAIL},
    };
    for (const auto& [number, hr] : cases) {
        EXPECT_EQ(HResultOf(number), hr) << number;
        // For 0 only the trip one way is asserted, since reading E_FAIL back to 0 is not expected.
        if (number != 0) {
            EXPECT_EQ(ErrNumberOf(hr), number) << number;
        }
    }
}

TEST(ErrorInformation, ReachesTheCallerOnceWithSourceAndDescription)
{
    const vb::Error raised(qint32(0x80040065), u"BillSettle.CBillSettle2.LoadSettleDate"_s, u"没有设置帐套结转期间"_s);
    const HRESULT hr = SetErrorFrom(raised);
    const vb::Error seen = ErrorFromErrorInfo(hr);
    EXPECT_EQ(seen.number(), raised.number());
    EXPECT_EQ(seen.source(), raised.source());
    EXPECT_EQ(seen.description(), raised.description());
    // Reading the error information clears it, so a second reader on this thread finds none.
    EXPECT_EQ(GetErrorInfo(), nullptr);

    EXCEPINFO info;
    EXPECT_EQ(FillExcepInfo(raised, &info), DISP_E_EXCEPTION);
    const vb::Error fromInvoke = ErrorFromExcepInfo(DISP_E_EXCEPTION, info);
    EXPECT_EQ(fromInvoke.number(), raised.number());
    EXPECT_EQ(fromInvoke.source(), raised.source());
    // Through the EXCEPINFO path only number and source are compared, and bstrDescription is
    // expected to be null afterwards.
    EXPECT_EQ(info.bstrDescription, nullptr);
}

TEST(Guid, ReadsAndWritesTheRegistrysForm)
{
    bool ok = false;
    // Lowercase digits without braces are accepted; toString writes the braced uppercase form.
    const GUID guid = GUID::fromString(u"a21e3678-179e-4f93-99d8-999fe12c5464"_s, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(guid.toString(), u"{A21E3678-179E-4F93-99D8-999FE12C5464}"_s);
    EXPECT_EQ(GUID::fromString(guid.toString()), guid);
    // A ProgID is not GUID text, so ok turns false.
    GUID::fromString(u"Mirovane.CBillSettle"_s, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(IID_IDispatch.toString(), u"{00020400-0000-0000-C000-000000000046}"_s);
}
