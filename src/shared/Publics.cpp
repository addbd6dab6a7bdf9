// The Publics procedures: message boxes over vb::MsgBox and mdlLanguage, and the plain
// text helpers.
#include "shared/Publics.h"

#include "runtime/KeyDict.h"
#include "runtime/LibTools.h"
#include "shared/mdlLanguage.h"
#include "ui/MsgBox.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "winfs/Ansi.h"
#include "winfs/Paths.h"

using namespace Qt::StringLiterals;

namespace Publics {

namespace {

// The stored password form starts with a fixed prefix of this many characters.
constexpr int PasswordPrefixLength = 19;

QString Title()
{
    return mdlLanguage::GetLangText(QString::fromUtf16(MessageTitle));
}

// The DctCmdLine key of an option letter (upper case); "" for a letter that is no option.
QString CmdLineKey(const QString& letter)
{
    static const std::pair<QChar, const char*> options[] = {
        {u'S', "Server"}, {u'U', "User"}, {u'P', "PWD"}, {u'N', "DBName"}, {u'D', "DBMS"}, {u'T', "ZTType"},
    };
    for (const auto& [option, key] : options) {
        if (letter == option)
            return QLatin1String(key);
    }
    return QString();
}

// The upper case of a character of a name: only a to z change. Other letters keep their
// code, so that neither "ß" (upper case "SS") nor "µ" (upper case a Greek letter beyond
// code 255) can pass for a Latin letter or a double-byte character.
QChar UpperLatin(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

QString PaddedField(const QString& field)
{
    return QString(field + QString(PackedFieldWidth, u' ')).left(PackedFieldWidth);
}

// The trimmed first `fields` fields of a packed text without the fields before the last
// one; when the trimmed text is too short for that, the trimmed text itself.
QString TrimmedField(const QString& packed, int fields)
{
    const QString trimmed = vb::Trim(packed.left(fields * PackedFieldWidth));
    const qsizetype keep = trimmed.size() - (fields - 1) * PackedFieldWidth;
    return keep < 0 ? trimmed : trimmed.right(keep);
}

} // namespace

int LangMsgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int context,
               const vb::Variant& parameters, bool& formatPrompt)
{
    const QString shownTitle = mdlLanguage::GetLangText(title);
    const QString shownPrompt = formatPrompt ? mdlLanguage::FormatLangMsg(prompt, parameters) : prompt;
    return vb::MsgBox(shownPrompt, buttons, shownTitle, helpFile, context);
}

void ShowWarning(const QString& text)
{
    bool formatPrompt = true;
    LangMsgBox(text, vb::mb::Exclamation, QString::fromUtf16(MessageTitle), QString(), 0, vb::Empty(), formatPrompt);
}

int ShowMsgBox(const QString& prompt, int buttons)
{
    return vb::MsgBox(prompt, buttons, Title());
}

bool ParseCmdLine(const QString& argumentText, KeyDict& dctCmdLine)
{
    // Values are measured from the current position, which stays on the "/" of the option
    // being read as long as the text begins with "/".
    int current = 1;
    int slash = vb::InStr(1, argumentText, u"/"_s);
    while (slash > 0) {
        const QString key = CmdLineKey(vb::UCase(vb::Mid(argumentText, slash + 1, 1)));
        if (key.isEmpty())
            return false;
        const int nextSlash = vb::InStr(current + 2, argumentText, u"/"_s);
        QString value;
        if (nextSlash > 0) {
            value = vb::Mid(argumentText, current + 2, nextSlash - current - 2);
            current = nextSlash;
        } else {
            value = vb::Mid(argumentText, current + 2);
            current = int(argumentText.size());
        }
        dctCmdLine.SetItem(key, vb::Trim(value));
        slash = vb::InStr(current, argumentText, u"/"_s);
    }
    for (const char* required : {"Server", "User", "PWD", "DBName"}) {
        if (!dctCmdLine.Exists(QLatin1String(required)))
            return false;
    }
    return true;
}

QString PackFields(const QString& a, const QString& b, const QString& c, const QString& d)
{
    return PaddedField(a) + PaddedField(b) + PaddedField(c) + d;
}

QString GetPackedField(const QString& packed, int index)
{
    if (packed.isEmpty())
        return QString();
    switch (index) {
    case 0:
    case 1:
    case 2: return TrimmedField(packed, index + 1);
    case 3: return packed.mid(3 * PackedFieldWidth);
    default: return QString();
    }
}

bool IsValidName(const QString& name, int maxLength, bool allowDoubleByte, bool allowDot)
{
    const QString trimmed = vb::Trim(name);
    if (maxLength > 0 && GetLibTools().TextLength(trimmed) > maxLength)
        return false;
    if (GetExtension(trimmed).isEmpty())
        return false;
    for (const QChar c : trimmed) {
        const int code = winfs::AnsiCode(UpperLatin(c));
        const bool valid = (code >= 65 && code <= 90) || (code >= 48 && code <= 57) || code == 95 || (code < 0 && allowDoubleByte)
                           || (code == 46 && allowDot);
        if (!valid)
            return false;
    }
    return true;
}

bool IsValidNameKey(int keyCode)
{
    return keyCode < 0 || keyCode == 46 || keyCode == 95 || (keyCode >= 48 && keyCode <= 57) || (keyCode >= 65 && keyCode <= 90)
           || (keyCode >= 97 && keyCode <= 122) || keyCode == 8 || keyCode == 13 || keyCode == 3 || keyCode == 22;
}

bool IsSingleByteText(const QString& text)
{
    return winfs::AnsiLength(text) == text.size();
}

QString GetExtension(const QString& text)
{
    const int dot = vb::InStrRev(text, u"."_s);
    return dot == 0 ? text : vb::Mid(text, dot + 1);
}

void AppendBackslash(QString& path)
{
    path = winfs::EndWithBackslash(path);
}

QString WithBackslash(const QString& path)
{
    return winfs::FolderWithSeparator(path);
}

QByteArray DecodeSixBit(const QString& text)
{
    const qsizetype n = text.size();
    // As many bytes as the six-bit groups fill, and never fewer than one.
    QByteArray bytes((n * 6 - 1) / 8 + 1, '\0');
    qint64 accumulator = 0;
    qint64 divisor = 1;
    qsizetype out = 0;
    for (const QChar c : text) {
        accumulator = accumulator * 64 + winfs::AnsiCode(c) - 32;
        divisor *= 64;
        if (divisor >= 256) {
            divisor /= 256;
            const qint64 byte = accumulator / divisor;
            if (byte < 0 || byte > 255)
                vb::Raise(vb::err::Overflow, u"DecodeSixBit"_s);
            bytes[out++] = char(byte);
            accumulator %= divisor;
        }
    }
    return bytes;
}

QString DecodePassword(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Two bytes, low byte first, make a character; the odd byte the unpacking may leave at
    // the end is no part of the text.
    const QByteArray bytes = DecodeSixBit(text);
    QString unpacked;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        unpacked += QChar(char16_t(quint8(bytes[i]) | quint8(bytes[i + 1]) << 8));
    return unpacked.mid(PasswordPrefixLength);
}

} // namespace Publics
