// The argument-string parser and the text helpers of Publics: option letters, packed
// fields, name and key checks, paths, extensions and stored passwords.
#include "runtime/KeyDict.h"
#include "shared/Publics.h"
#include "support/ErrorNumber.h"
#include "support/PasswordForm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Publics;
using testing_support::ErrorNumberOf;

namespace {

// One argument string, whether ParseCmdLine accepts it, and what it stores.
struct CmdLineCase
{
    QString text;
    bool parsed;
    QStringList keys;   // in the order stored
    QStringList values; // of those keys
};

} // namespace

TEST(ParseCmdLine, ReadsTheHostsOptions)
{
    // The keys stored for S, U, P and N; all four must be read for the parse to return true.
    const QStringList four{u"Server"_s, u"User"_s, u"PWD"_s, u"DBName"_s};
    // Letters match in either case, a value runs to the next slash and is trimmed, so "SQL Server"
    // keeps its inner space and "/P   " stores empty; keys keep the order they were first met.
    const CmdLineCase cases[] = {
        {u"/S srv /U sa /P   /N db"_s, true, four, {u"srv"_s, u"sa"_s, u""_s, u"db"_s}},
        {u"/s srv /u sa /p pw /n db /t 2"_s,
         true,
         four + QStringList{u"ZTType"_s},
         {u"srv"_s, u"sa"_s, u"pw"_s, u"db"_s, u"2"_s}},
        {u"/D SQL Server/S a/U b/P c/N d"_s,
         true,
         QStringList{u"DBMS"_s} + four,
         {u"SQL Server"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        // Side by side options store an empty value; a letter given twice keeps its last value.
        {u"/S/S two/U u/P p/N n"_s, true, four, {u"two"_s, u"u"_s, u"p"_s, u"n"_s}},
        // An unknown letter ends the parse, keeping what was read before it.
        {u"/S a /U b /P c /N d /X e"_s, false, four, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {u"/S a /U b /P c"_s, false, {u"Server"_s, u"User"_s, u"PWD"_s}, {u"a"_s, u"b"_s, u"c"_s}},
        {u"/S a /U b /P c /N d/"_s, false, four, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {u"no options"_s, false, {}, {}},
        {u""_s, false, {}, {}},
    };
    for (const auto& c : cases) {
        KeyDict dct;
        EXPECT_EQ(ParseCmdLine(c.text, dct), c.parsed) << c.text.toStdString();
        QStringList keys, values;
        // Keys are one-based and read in stored order.
        for (int i = 1; i <= dct.Count(); ++i) {
            keys << dct.Key(i);
            values << dct.Item(dct.Key(i)).toString();
        }
        EXPECT_EQ(keys, c.keys) << c.text.toStdString();
        EXPECT_EQ(values, c.values) << c.text.toStdString();
    }
}

TEST(PackFields, KeepsThreeFixedWidthFieldsAndATail)
{
    const QString packed = PackFields(u"默认方案"_s, u"12|1"_s, u"SQL|p_Fix"_s, u"tail "_s);
    // Three padded fields, then the tail as given, whose five characters include its trailing
    // space.
    EXPECT_EQ(packed.size(), 3 * PackedFieldWidth + 5);
    const std::pair<int, QString> fields[] = {
        {0, u"默认方案"_s}, {1, u"12|1"_s}, {2, u"SQL|p_Fix"_s}, {3, u"tail "_s}, {4, u""_s}, {-1, u""_s},
    };
    for (const auto& [index, expected] : fields)
        EXPECT_EQ(GetPackedField(packed, index), expected) << index;

    // A field longer than the width is cut to 255 characters.
    EXPECT_EQ(GetPackedField(PackFields(QString(300, u'x'), u"b"_s, u"c"_s, u""_s), 0), QString(255, u'x'));
}

TEST(GetPackedField, KeepsItsTrimmingRules)
{
    for (int index : {0, 1, 2, 3})
        EXPECT_EQ(GetPackedField(u""_s, index), u""_s);
    const QString exact = PackFields(u"a"_s, u"b"_s, u"c"_s, u""_s);
    // 765 is three fields of 255 with an empty tail, so field 3 starts at the end and is empty.
    ASSERT_EQ(exact.size(), 765);
    EXPECT_EQ(GetPackedField(exact, 3), u""_s);
    // Fields 1 and 2 lose trailing spaces but keep leading ones.
    EXPECT_EQ(GetPackedField(PackFields(u"a"_s, u" b"_s, u"  c"_s, u""_s), 1), u" b"_s);
    EXPECT_EQ(GetPackedField(PackFields(u"a"_s, u" b"_s, u"  c"_s, u""_s), 2), u"  c"_s);
    // A blank field after a short one yields the trimmed text before it.
    EXPECT_EQ(GetPackedField(PackFields(u"a"_s, u""_s, u""_s, u""_s), 1), u"a"_s);
    // Text shorter than the three fields has no tail.
    EXPECT_EQ(GetPackedField(u"short"_s, 3), u""_s);
}

TEST(IsValidName, AcceptsLettersDigitsAndUnderscoreAndWhatIsAllowed)
{
    struct Case
    {
        QString name;
        int maxLength;
        bool allowDoubleByte;
        bool allowDot;
        bool valid;
    };
    // A maxLength of 0 sets no limit, outer spaces are trimmed before the check, and a dot needs
    // allowDot and may not be last.
    const Case cases[] = {
        {u"ACCT_01"_s, 0, false, false, true},
        {u"  acct  "_s, 0, false, false, true},
        {u"a b"_s, 0, true, true, false},
        {u"a-b"_s, 0, true, true, false},
        {u""_s, 0, true, true, false},
        {u"   "_s, 0, true, true, false},
        {u"a.b"_s, 0, false, true, true},
        {u"a.b"_s, 0, false, false, false},
        {u"ab."_s, 0, false, true, false},
        {u"账套1"_s, 0, true, false, true},
        {u"账套1"_s, 0, false, false, false},
        {u"账套12"_s, 5, true, false, false},
        {u"账套12"_s, 6, true, false, true},
        {u"abcdef"_s, 5, false, false, false},
        {u"é"_s, 0, true, true, false},
        // Upper-casing makes no Latin letter or double-byte character of these.
        {u"straße"_s, 0, false, false, false},
        {u"µ"_s, 0, true, false, false},
    };
    // Each Chinese character counts two towards maxLength: 账套12 is 2×2+2 = 6, so a limit of 5
    // fails and 6 passes.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidName(c.name, c.maxLength, c.allowDoubleByte, c.allowDot), c.valid) << c.name.toStdString();
}

TEST(IsValidNameKey, KeepsNameCharactersAndEditingKeys)
{
    // Accepted: '.', '_', the ends of the digit and both letter ranges, backspace, carriage
    // return, control codes 3 and 22, and negative codes.
    for (int key : {46, 95, 48, 57, 65, 90, 97, 122, 8, 13, 3, 22, -1, -20000})
        EXPECT_TRUE(IsValidNameKey(key)) << key;
    // Rejected: zero, space, the characters just outside each accepted range, DEL, 200 and control
    // code 24.
    for (int key : {0, 32, 45, 47, 58, 64, 91, 96, 123, 127, 200, 24})
        EXPECT_FALSE(IsValidNameKey(key)) << key;
}

TEST(TextHelpers, SingleByteExtensionAndBackslashes)
{
    EXPECT_TRUE(IsSingleByteText(u"abc"_s));
    // é counts as single-byte; only the Chinese character fails.
    EXPECT_TRUE(IsSingleByteText(u"é"_s));
    EXPECT_TRUE(IsSingleByteText(u""_s));
    EXPECT_FALSE(IsSingleByteText(u"ab账"_s));

    // The extension is the text after the last dot; with no dot the whole text comes back, and a
    // trailing dot gives empty.
    const std::pair<QString, QString> extensions[] = {
        {u"Carry.sql"_s, u"sql"_s}, {u"a.b.lst"_s, u"lst"_s}, {u"README"_s, u"README"_s}, {u"name."_s, u""_s}, {u""_s, u""_s},
    };
    for (const auto& [text, extension] : extensions)
        EXPECT_EQ(GetExtension(text), extension) << text.toStdString();

    // AppendBackslash changes the path in place and turns an empty path into a lone backslash.
    const std::pair<QString, QString> appended[] = {
        {u""_s, u"\\"_s},
        {u"D:\\Data"_s, u"D:\\Data\\"_s},
        {u"D:\\Data\\"_s, u"D:\\Data\\"_s},
    };
    for (auto [path, expected] : appended) {
        AppendBackslash(path);
        EXPECT_EQ(path, expected);
    }

    // WithBackslash trims first and leaves blank text empty; a path written with slashes gets a
    // slash.
    const std::pair<QString, QString> with[] = {
        {u"   "_s, u""_s},
        {u""_s, u""_s},
        {u" D:\\Data "_s, u"D:\\Data\\"_s},
        {u"D:\\Data\\"_s, u"D:\\Data\\"_s},
        {u" /srv/books "_s, u"/srv/books/"_s},
    };
    for (const auto& [path, expected] : with)
        EXPECT_EQ(WithBackslash(path), expected) << path.toStdString();
}

namespace {

// The stored form of a text: its UTF-16 bytes (low byte first), six bits a character
// from the top, each group as the character of code 32 + group.
using testing_support::StoredForm;
const QString& Prefix = testing_support::PasswordPrefix;

} // namespace

TEST(DecodeSixBit, UnpacksFourCharactersIntoThreeBytes)
{
    // '!' is code 33, group 1, so four give 000001 four times: bits 00000100 00010000 01000001,
    // bytes 0x04 0x10 0x41; a space is group 0.
    EXPECT_EQ(DecodeSixBit(u"!!!!"_s), QByteArray("\x04\x10\x41", 3));
    EXPECT_EQ(DecodeSixBit(u"    "_s), QByteArray(3, '\0'));
    // Empty input still gives one zero byte, and a fifth character starts a fourth byte.
    EXPECT_EQ(DecodeSixBit(u""_s), QByteArray(1, '\0'));
    EXPECT_EQ(DecodeSixBit(u"!!!!!"_s), QByteArray("\x04\x10\x41\x00", 4));
    // Characters outside the six-bit range are taken as they come while the bytes fit.
    EXPECT_EQ(DecodeSixBit(u"!!!`"_s), QByteArray("\x04\x10\x80", 3));
    // 'z' is group 90 and 0x1f is group −1; both raise Overflow.
    EXPECT_EQ(ErrorNumberOf([] { DecodeSixBit(u"zzzz"_s); }), vb::err::Overflow);
    EXPECT_EQ(ErrorNumberOf([] { DecodeSixBit(u"\x1f!!!"_s); }), vb::err::Overflow);
}

TEST(DecodePassword, GivesThePasswordBehindTheFixedPrefix)
{
    // The stored form covers prefix and password together; DecodePassword gives back only what
    // follows the 19 prefix characters.
    ASSERT_EQ(Prefix.size(), 19);
    for (const QString& password : {u""_s, u"a"_s, u"ab"_s, u"abc"_s, u"Secret密码1"_s, u" spaced "_s})
        EXPECT_EQ(DecodePassword(StoredForm(Prefix + password)), password) << password.toStdString();
    // An empty stored form gives an empty password.
    EXPECT_EQ(DecodePassword(u""_s), u""_s);
}
