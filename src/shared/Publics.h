// Publics: the shared module of plain procedures. Here: the standard message boxes, the
// parser of the host's argument string, fixed-width packing of texts into one, name and
// key-stroke checks, path and extension helpers, and the unpacking of stored passwords;
// connections, the hour-glass, servers and account-set records.
#pragma once

#include "vb/Variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class KeyDict;
class QComboBox;

namespace ado {
class Connection;
}
namespace suite {
class IAcctMgr;
}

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
// The trimmed path ending with one separator of its form ("\", or "/" for a host path written
// with slashes); "" for a blank path.
QString WithBackslash(const QString& path);

// The bytes packed six bits a character (codes 32 to 95) in a stored password form; four
// characters give three bytes. Characters outside that range are not refused, but one
// that would make a byte above 255 or below 0 raises error 6, as storing it in a byte does.
QByteArray DecodeSixBit(const QString& text);
// The password in a stored password form: the unpacked UTF-16 text less its fixed
// 19-character prefix; "" for an empty form.
QString DecodePassword(const QString& text);

// Connections, login part and hour-glass (PublicsConnection.cpp).

// A new open connection: read-write, client-side cursors, no connection time limit, an hour
// of command time. Any failure raises 1001 from "getConnection" with the translated
// connection message.
std::shared_ptr<ado::Connection> getConnection(const QString& connectString);
// Sets g_strLoginPart: integrated security, or the trimmed user and password (quoted where
// a connection string needs it).
void SetLoginString(bool integrated, const QString& user, const QString& password);
// A value for a quoted SQL literal: its apostrophes doubled.
QString SqlText(const QString& value);
// The hour-glass counter: the first Begin shows the hour-glass, the End that brings the
// counter back to 0 the default pointer. Neither raises.
void BeginWaitCursor();
void EndWaitCursor();

// Servers, directory accessor and account-set records (PublicsServers.cpp).

QString GetComputerNameStr();
QString GetComputerNameUpper();
// The machine of "machine\instance" (a backslash from the second character on), else the
// whole name.
QString GetServerMachine(const QString& name);
// The host's network address, "" when it cannot be read; "" names this computer.
QString GetHostAddress(const QString& host);
// Whether the server name means this computer: by name, or by address for a name with ".".
bool IsLocalServer(const QString& name);
// The known servers in enumeration order, without double-byte names unless allowed; this
// computer alone when fewer than two are found; empty when the enumeration fails.
QStringList GetServerList(bool allowDoubleByte);
// Fills the box's list with the single-byte server names, keeping its text; selects the
// first when asked and there are two or more. Always False.
bool FillServerList(QComboBox& combo, bool selectFirst);
// A new account-set manager on g_strMidServer; failures are raised.
std::shared_ptr<suite::IAcctMgr> GetAcctMgr();
// True when no account set has the name or the number; message names the duplicate.
bool CheckAcctUnique(const QString& number, const QString& name, QString& message);
// Fills DctAcctInfo (holding ACCTName) with the record of the set on the database.
bool GetAcctInfo(const QVariant& unused, const QString& dbName, KeyDict& DctAcctInfo);

// The backup folder last used on the server, "" when none (PublicsBackupPath.cpp).
QString GetBackupPathSetting(const QString& serverName);

} // namespace Publics
