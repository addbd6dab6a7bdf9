// The "ANSI" measures: byte lengths and VB's Asc codes for single- and double-byte characters.
#include "winfs/Ansi.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Ansi, CountsCharactersFrom256AsTwoBytes)
{
    const std::pair<QString, int> cases[] = {{u""_s, 0}, {u"abc"_s, 3}, {u"é\u00FF"_s, 2}, {u"\u0100"_s, 2}, {u"账套01"_s, 6}};
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(winfs::AnsiLength(text), bytes) << text.toStdString();
}

TEST(Ansi, GivesDoubleByteCharactersANegativeCode)
{
    const std::pair<char16_t, int> cases[] = {
        {u'A', 65}, {u'\u00FF', 255}, {u'\u0100', -256}, {u'\u8D26', 0x8D26 - 0x10000}, {u'\u5957', -0x5957}};
    for (const auto& [c, code] : cases)
        EXPECT_EQ(winfs::AnsiCode(QChar(c)), code) << int(c);
}
