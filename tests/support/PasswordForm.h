// The stored form of a password as the suite's user records keep it: the UTF-16 bytes,
// low byte first, packed six bits to a character from code 32, behind a fixed
// 19-character prefix that the unpacking drops.
#pragma once

#include <QString>

using namespace Qt::StringLiterals;

namespace testing_support {

// The packed form of a text, without any prefix.
inline QString StoredForm(const QString& text)
{
    QString bits;
    for (const QChar c : text) {
        for (int byte : {c.unicode() & 0xFF, c.unicode() >> 8})
            bits += QString::number(byte | 0x100, 2).mid(1);
    }
    while (bits.size() % 6 != 0)
        bits += u'0';
    QString form;
    for (qsizetype i = 0; i < bits.size(); i += 6)
        form += QChar(char16_t(32 + bits.mid(i, 6).toInt(nullptr, 2)));
    return form;
}

// Any 19 characters: the prefix a stored password begins with.
inline const QString PasswordPrefix = u"Mirovane/LoginForm1"_s;

// The stored form of a password.
inline QString StoredPassword(const QString& password)
{
    return StoredForm(PasswordPrefix + password);
}

} // namespace testing_support
