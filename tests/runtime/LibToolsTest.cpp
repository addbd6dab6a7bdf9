// LibTools' formatting, length and Null-safe value, and the registry classes over the
// registry store of this test's own product home.
#include "runtime/LibTools.h"
#include "runtime/RegReader.h"
#include "vb/Error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// out starts as "stale", so the check shows that FormatText replaces the text rather than
// appending to it.
QString Formatted(const QString& templateText, const QVariantList& arguments)
{
    QString out = u"stale"_s;
    GetLibTools().FormatText(templateText, arguments, out);
    return out;
}
} // namespace

TEST(LibTools, FormatTextReplacesNumberedPlaceholders)
{
    struct Case
    {
        QString templateText;
        QVariantList arguments;
        QString expected;
    };
    const QVariantList ten{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s, u"j"_s};
    // Replacement is one pass from left to right: "%10" takes the tenth argument only when ten
    // exist, numbers with no argument stay as written, and text taken from an argument is not
    // scanned again.
    const Case cases[] = {
        {u"正在执行:%1"_s, {u"Carry.sql"_s}, u"正在执行:Carry.sql"_s},
        {u"执行%1出错,%2"_s, {u"A"_s, 42}, u"执行A出错,42"_s},
        {u"%2-%1-%2"_s, {u"x"_s, u"y"_s}, u"y-x-y"_s},
        // With ten arguments "%10" is the tenth; with fewer it is "%1" and a "0".
        {u"%10|%1"_s, ten, u"j|a"_s},
        {u"%10"_s, {u"x"_s}, u"x0"_s},
        // Placeholders naming no argument, and a lone "%", stay.
        {u"%3 %0 100%"_s, {u"x"_s}, u"%3 %0 100%"_s},
        // An argument's own "%2" is not replaced again.
        {u"%1 %2"_s, {u"%2"_s, u"b"_s}, u"%2 b"_s},
        {u"无参数"_s, {}, u"无参数"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Formatted(c.templateText, c.arguments), c.expected) << c.templateText.toStdString();
}

TEST(LibTools, FormatTextRaisesOnANullArgument)
{
    QString out;
    try {
        // VB error 94, Invalid use of Null, is expected here instead of the Null being formatted
        // as empty text.
        GetLibTools().FormatText(u"%1"_s, {vb::Null()}, out);
        FAIL() << "a Null argument must raise";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), vb::err::InvalidUseOfNull);
    }
}

TEST(LibTools, TextLengthCountsDoubleByteCharactersAsTwo)
{
    EXPECT_EQ(GetLibTools().TextLength(u"abc"_s), 3);
    // 账 and 套 count two each and a counts one, making 5.
    EXPECT_EQ(GetLibTools().TextLength(u"账套a"_s), 5);
    EXPECT_EQ(GetLibTools().TextLength(u""_s), 0);
}

TEST(LibTools, IfNullReplacesOnlyNull)
{
    const LibTools& tools = GetLibTools();
    // Only Null is replaced; Empty and 0 come back as they are.
    EXPECT_EQ(tools.IfNull(vb::Null(), u"d"_s).toString(), u"d"_s);
    EXPECT_TRUE(vb::IsEmpty(tools.IfNull(vb::Empty(), u"d"_s)));
    EXPECT_EQ(tools.IfNull(0, u"d"_s).toInt(), 0);
}

TEST(RegEditor, WritesAndReadsFullKeyPaths)
{
    const RegEditor editor = GetLibTools().NewRegEditor();
    const QString key = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\BKPath"_s;
    // The value is expected to be absent at first, so the default "" is returned.
    EXPECT_EQ(editor.Read(key, u"SRV1"_s, u""_s).toString(), u""_s);
    editor.Write(key, u"SRV1"_s, u"D:\\Backup\\"_s);
    EXPECT_EQ(editor.Read(key, u"SRV1"_s, u""_s).toString(), u"D:\\Backup\\"_s);
    // Case is ignored in the key and the value name, and a trailing backslash on the key is
    // ignored.
    EXPECT_EQ(editor.Read(u"hkey_local_machine\\software\\sarnova\\bkpath\\"_s, u"srv1"_s, {}).toString(), u"D:\\Backup\\"_s);

    // The key must start with a root spelt in full; a relative key, the HKLM abbreviation and an
    // empty key all raise.
    for (const QString& bad : {u"SOFTWARE\\Sarnova"_s, u"HKLM\\SOFTWARE"_s, u""_s})
        EXPECT_THROW(editor.Read(bad, u"x"_s, {}), vb::Error) << bad.toStdString();
    EXPECT_THROW(editor.Write(u"Sarnova\\BKPath"_s, u"x"_s, 1), vb::Error);
}

TEST(RegReader, ReadsByRootHandle)
{
    // RegEditor writes with the root spelt out as text; RegReader reads the same value by root
    // handle.
    RegEditor().Write(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\RZPRODUCT"_s, u"Path"_s, u"C:\\RZ"_s);
    const RegReader reader;
    vb::Variant value = u"untouched"_s;
    EXPECT_TRUE(reader.Read(hkey::LocalMachine, u"SOFTWARE\\Sarnova\\RZPRODUCT"_s, u"Path"_s, value));
    EXPECT_EQ(value.toString(), u"C:\\RZ"_s);

    value = u"untouched"_s;
    // A different root, a missing value name and an unknown handle each give false.
    EXPECT_FALSE(reader.Read(hkey::CurrentUser, u"SOFTWARE\\Sarnova\\RZPRODUCT"_s, u"Path"_s, value));
    EXPECT_FALSE(reader.Read(hkey::LocalMachine, u"SOFTWARE\\Sarnova\\RZPRODUCT"_s, u"Nope"_s, value));
    EXPECT_FALSE(reader.Read(0x12345678, u"SOFTWARE\\Sarnova\\RZPRODUCT"_s, u"Path"_s, value));
    // A failed read leaves the caller's variable untouched.
    EXPECT_EQ(value.toString(), u"untouched"_s);
}
