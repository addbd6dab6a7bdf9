// Language lookup over the suite's language components, with the process-wide caches of
// the language number and the two loaders. The carry's steps translate on a worker thread
// while the window's thread may translate too: the caches and the one resource loader,
// whose language is set before each lookup, are used under one lock.
#include "shared/mdlLanguage.h"

#include "runtime/ItemList.h"
#include "runtime/LibTools.h"
#include "suite/FormTextLoader.h"
#include "suite/LangInfo.h"
#include "suite/ResLoader.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace mdlLanguage {

namespace {

constexpr auto ResFileBaseName = u"Z9Uzud";

struct LanguageState
{
    int language = 0; // 0 until the first GetLanguage
    std::shared_ptr<suite::IResLoader> resLoader;
    std::shared_ptr<suite::IFormTextLoader> formLoader;
    // Qt's own translation for the language, installed in the application while it is here.
    std::unique_ptr<QTranslator> qtTranslator;
};

LanguageState& State()
{
    static LanguageState state;
    return state;
}

// Held around every use of the state; recursive, as a lookup asks the language and the
// loader, which take it again.
std::recursive_mutex& StateLock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool IsParameterArray(const vb::Variant& parameters)
{
    return parameters.typeId() == QMetaType::QVariantList || parameters.typeId() == QMetaType::QStringList;
}

QString MissingParameterText()
{
    return GetLangText(QString::fromUtf16(MissingParameter));
}

// Qt's own texts (a message box's buttons, an edit field's menu) in the language in use, from
// the translations installed with Qt, as every Qt application loads them; English needs none.
void UseQtTranslation(LanguageState& state)
{
    state.qtTranslator.reset();
    if (state.language == LanguageEn || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    const QString file = state.language == LanguageCht ? u"qtbase_zh_TW"_s : u"qtbase_zh_CN"_s;
    if (translator->load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
        state.qtTranslator = std::move(translator);
}

} // namespace

int QueryCurrentLanguage()
{
    QString code;
    try {
        code = com::CreateObjectAs<suite::ILangInfo>(QString::fromUtf16(suite::LangInfo::ProgId))->CurrentLanguage();
    } catch (const vb::Error&) {
        return LanguageChs;
    }
    if (code == u"cht")
        return LanguageCht;
    if (code == u"en")
        return LanguageEn;
    return LanguageChs;
}

int GetLanguage()
{
    const std::scoped_lock lock(StateLock());
    LanguageState& state = State();
    if (state.language == 0) {
        state.language = QueryCurrentLanguage();
        UseQtTranslation(state);
    }
    return state.language;
}

QString GetLanguageCode()
{
    switch (GetLanguage()) {
    case LanguageEn: return u"en"_s;
    case LanguageCht: return u"cht"_s;
    default: return u"chs"_s;
    }
}

QString GetLangText(const QString& text)
{
    return GetLangTextEx(text, 0, QString());
}

QString GetLangTextEx(const QString& text, int mode, const QString& languageCode)
{
    if (languageCode == u"chs" || (languageCode.isEmpty() && GetLanguage() == LanguageChs))
        return text;
    const QString key = vb::Trim(text);
    if (key.isEmpty())
        return text;

    // A caller may translate its message inside its own error handler: whatever happens
    // here, the error it is handling must still be there afterwards.
    vb::ErrObject& err = vb::Err();
    const std::optional<vb::Error> pending = err.pending() ? std::optional(err.error()) : std::nullopt;

    QString result = text;
    const std::scoped_lock lock(StateLock()); // the loader keeps the language until its lookup
    const bool translated = vb::RunOn(err, [&] {
        const auto loader = GetResLoader(languageCode);
        if (!loader)
            vb::Raise(vb::err::ObjectVariableNotSet, u"GetLangTextEx"_s);
        const QString loaded = mode == 0 ? loader->LoadString(key) : loader->LoadString2(key);
        const qsizetype leading = text.size() - vb::LTrim(text).size();
        const qsizetype trailing = text.size() - vb::RTrim(text).size();
        result = text.left(leading) + loaded + text.right(trailing);
    });
    if (!translated)
        err.Clear();
    if (pending)
        err.set(*pending);
    return result;
}

QString FormatLangMsg(const QString& templateText, const vb::Variant& parameters)
{
    QString text = GetLangText(templateText);
    if (!IsParameterArray(parameters))
        return text;
    const QVariantList list = parameters.toList();
    int next = 0;
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        const QStringView pair = QStringView(text).mid(at, 2);
        QString replacement;
        if (pair == u"%s")
            replacement = GetMsgParam(list, next++);
        else if (pair == u"%n")
            replacement = u"\r\n"_s;
        else
            continue;
        text.replace(at, 2, replacement);
        // The inserted text is the caller's value: it is shown as it is, never scanned for
        // placeholders of its own.
        at += replacement.size() - 1;
    }
    return text;
}

QString GetMsgParam(const QVariantList& parameters, int index)
{
    if (index < 0 || index >= parameters.size())
        return MissingParameterText();
    try {
        return vb::CStr(parameters[index]);
    } catch (const vb::Error&) {
        return MissingParameterText();
    }
}

QString FormatLangText(const QString& templateText, const QVariantList& arguments)
{
    QString out;
    GetLibTools().FormatText(GetLangText(templateText), arguments, out);
    return out;
}

QString ExpandLangTokens(const QString& text)
{
    const QString separator = u"^|^"_s;
    if (!text.contains(separator))
        return text;
    QString result;
    for (const QString& piece : text.split(separator))
        result += piece.startsWith(u"~$~") ? GetLangText(piece.mid(3)) : piece;
    return result;
}

QString SetFormFont(QWidget* form)
{
    try {
        const auto loader = GetFormResLoader();
        return loader ? loader->SetFrmFont(form, GetLanguageCode()) : QString();
    } catch (const vb::Error&) {
        return QString();
    }
}

QString LoadFormText(QWidget* form, com::ObjectPtr& extra)
{
    QString text;
    try {
        SetFormFont(form);
        const auto loader = GetFormResLoader();
        if (!loader)
            return text;
        const auto captions =
            loader->LoadFormTextStrings(form, GetLanguageCode(), QString(), QString::fromUtf16(ResFileBaseName), extra);
        for (int i = captions->LBound(); i <= captions->UBound(); ++i)
            text += vb::CStr(captions->Item(i)) + u"\r\n"_s;
    } catch (const vb::Error&) {
    }
    return text;
}

std::shared_ptr<suite::IResLoader> GetResLoader(const QString& languageCode)
{
    const std::scoped_lock lock(StateLock());
    auto& loader = State().resLoader;
    try {
        if (!loader) {
            auto created = com::CreateObjectAs<suite::IResLoader>(QString::fromUtf16(suite::ResLoader::ProgId));
            created->SetResDirectory(QString());
            created->SetResFileBaseName(QString::fromUtf16(ResFileBaseName));
            loader = std::move(created);
        }
        loader->SetLanguageID(languageCode.isEmpty() ? GetLanguageCode() : languageCode);
    } catch (const vb::Error&) {
        return nullptr;
    }
    return loader;
}

std::shared_ptr<suite::IFormTextLoader> GetFormResLoader()
{
    const std::scoped_lock lock(StateLock());
    auto& loader = State().formLoader;
    try {
        if (!loader)
            loader = com::CreateObjectAs<suite::IFormTextLoader>(QString::fromUtf16(suite::FormTextLoader::ProgId));
    } catch (const vb::Error&) {
        return nullptr;
    }
    return loader;
}

void ResetLanguageState()
{
    const std::scoped_lock lock(StateLock());
    State() = LanguageState();
}

} // namespace mdlLanguage
