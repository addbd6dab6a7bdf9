// Publics: the shared module of plain procedures. Here: the standard message boxes, the
// parser of the host's argument string, fixed-width packing of texts into one, name and
// key-stroke checks, path and extension helpers, and the unpacking of stored passwords.
#pragma once

#include "vb/Variant.h"

#include <QByteArray>
#include <QString>

class KeyDict;

namespace Publics {

// The title of every standard message box, translated when shown.
inline constexpr auto MessageTitle = u"青岚提示";

// A message box whose title is translated; the prompt is FormatLangMsg of the prompt and
// the parameters when formatPrompt is set, else shown as given.
int LangMsgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int context,
               const vb::Variant& parameters, bool& formatPrompt);
// The standard warning: the text translated, exclamation icon, translated MessageTitle.
void ShowWarning(const QString& text);
// A box with the prompt as given (the caller translates it), the buttons and icon asked
// for, and the translated MessageTitle; returns the VB result.
int ShowMsgBox(const QString& prompt, int buttons);

// Reads "/S server /U user /P password /N database [/D dbms] [/T type]" into the empty
// dictionary (keys Server, User, PWD, DBName, DBMS, ZTType; values trimmed). True when the
// text was read to its end without an unknown option letter and the four first keys exist.
bool ParseCmdLine(const QString& argumentText, KeyDict& dctCmdLine);

// The width of each of the first three packed fields.
constexpr int PackedFieldWidth = 255;
// a, b and c each cut or padded with spaces to PackedFieldWidth, then d as it is.
QString PackFields(const QString& a, const QString& b, const QString& c, const QString& d);
// Field 0..3 of a packed text: fields 0 to 2 come back trimmed at the end (field 0 also at
// the start), field 3 as it is; any other index, or an empty text, gives "".
QString GetPackedField(const QString& packed, int index);

// A name typed by the user: after trimming, at most maxLength "ANSI" bytes (when
// maxLength > 0), not empty and not ending with ".", and made of letters, digits and "_",
// plus double-byte characters and "." when allowed.
bool IsValidName(const QString& name, int maxLength, bool allowDoubleByte, bool allowDot);
// Whether a key typed into a name box is kept: letters, digits, ".", "_", Backspace,
// Enter, Ctrl+C, Ctrl+V and double-byte characters (negative codes).
bool IsValidNameKey(int keyCode);
// True when the text holds no double-byte character.
bool IsSingleByteText(const QString& text);

// Everything after the last "."; the whole text when it has none.
QString GetExtension(const QString& text);
// Appends "\" to the path unless it already ends with one.
void AppendBackslash(QString& path);
// The trimmed path ending with one "\"; "" for a blank path.
QString WithBackslash(const QString& path);

// The bytes packed six bits a character (codes 32 to 95) in a stored password form; four
// characters give three bytes. A character outside that range raises error 6.
QByteArray DecodeSixBit(const QString& text);
// The password in a stored password form: the unpacked UTF-16 text less its fixed
// 19-character prefix; "" for an empty form.
QString DecodePassword(const QString& text);

} // namespace Publics
