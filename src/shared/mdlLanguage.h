// mdlLanguage: every text the system shows is written in Simplified Chinese, and that text
// is the key of its translation. This module finds the suite's language once, translates
// texts through the suite's resource loader (falling back to the source text), fills the
// placeholders of messages ("%s"/"%n" in message boxes, "%1".."%n" elsewhere), expands
// composite texts, and gives forms their language's font and captions.
#pragma once

#include "com/Com.h"
#include "vb/Variant.h"

#include <QString>
#include <QVariantList>
#include <memory>

class QWidget;

namespace suite {
class IFormTextLoader;
class IResLoader;
} // namespace suite

namespace mdlLanguage {

// LanguageNumber.
constexpr int LanguageChs = 1; // Simplified Chinese: the source texts, and the default
constexpr int LanguageEn = 2;
constexpr int LanguageCht = 3;

// Shown in a message for a "%s" that has no parameter.
inline constexpr auto MissingParameter = u"/参数有误/";

// Asks a new language-information component; "cht" and "en" (exactly) give 3 and 2, any
// other answer or any failure 1. Not cached.
int QueryCurrentLanguage();
// QueryCurrentLanguage on the first call, the same number for the rest of the process. The
// first call also gives Qt's own texts (message-box buttons and the like) that language.
int GetLanguage();
// "chs", "en" or "cht" for the current language number.
QString GetLanguageCode();

// The translation of the text into the current language; the text itself in Simplified
// Chinese or when it has no translation.
QString GetLangText(const QString& text);
// The translation through LoadString (mode 0) or LoadString2 (mode 1) into the language of
// the code ("" for the current one). Spaces around the text stay around the translation;
// any failure gives the text unchanged; an error pending in vb::Err() is still pending,
// unchanged, afterwards.
QString GetLangTextEx(const QString& text, int mode, const QString& languageCode);

// The translated template with each "%s" replaced by the next parameter and each "%n" by a
// line break. Parameters are a QVariantList or QStringList; anything else leaves the
// placeholders as they are. A "%s" without a parameter shows MissingParameter (translated).
QString FormatLangMsg(const QString& templateText, const vb::Variant& parameters);
// The parameter at the index as text, or MissingParameter (translated) when there is none
// or it cannot be shown as text.
QString GetMsgParam(const QVariantList& parameters, int index);

// The translated template with "%1".."%n" replaced by the arguments; errors of the
// formatting (a Null argument) are raised.
QString FormatLangText(const QString& templateText, const QVariantList& arguments);
template <class... Arguments>
QString FormatLangText(const QString& templateText, const Arguments&... arguments)
{
    return FormatLangText(templateText, QVariantList{vb::Variant(arguments)...});
}

// A composite text: pieces separated by "^|^", of which those beginning with "~$~" are
// translated (without the marker). A text without "^|^" comes back unchanged.
QString ExpandLangTokens(const QString& text);

// Gives the form its language's font; returns the loader's text, "" on any failure.
QString SetFormFont(QWidget* form);
// SetFormFont, then the form's captions, each followed by CR LF; what was gathered before
// a failure. The extra object is passed on untouched.
QString LoadFormText(QWidget* form, com::ObjectPtr& extra);

// The process's resource loader (created on first use, folder "" and base "Z9Uzud"), set
// to the language of the code ("" for the current one); null when it cannot be had.
std::shared_ptr<suite::IResLoader> GetResLoader(const QString& languageCode);
// The process's form-text loader, created on first use; null when it cannot be had.
std::shared_ptr<suite::IFormTextLoader> GetFormResLoader();

// For tests: forgets the cached language number, both loaders and Qt's translation, as a
// new process would.
void ResetLanguageState();

} // namespace mdlLanguage
