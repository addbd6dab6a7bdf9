// The "ANSI" code page as the system measures text: a character of code 256 or more is a
// double-byte character, taking two bytes where one below 256 takes one. Length checks on
// names and keys, and VB's Asc, go through here so that they all agree.
#pragma once

#include <QChar>
#include <QString>

namespace winfs {

// True when the character counts as double-byte.
constexpr bool IsDoubleByte(QChar c)
{
    return c.unicode() >= 256;
}

// The byte count of the text in the "ANSI" code page: 1 per character below 256, 2 for
// each other UTF-16 unit (as VB's Len, text is counted in UTF-16 units).
inline int AnsiLength(const QString& text)
{
    int bytes = 0;
    for (const QChar c : text)
        bytes += IsDoubleByte(c) ? 2 : 1;
    return bytes;
}

// VB's Asc: a single-byte character gives its code; a double-byte one always gives a
// negative 16-bit code, as Windows does for a DBCS lead byte pair.
constexpr int AnsiCode(QChar c)
{
    const int code = c.unicode();
    if (!IsDoubleByte(c))
        return code;
    return code >= 0x8000 ? code - 0x10000 : -code;
}

} // namespace winfs
