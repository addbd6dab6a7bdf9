// Q9ResLoader.Loader, the suite's string-resource loader: the translation of a source text
// into the asked language, from the compiled translation files "<base>_<language>.qm"
// (context "Z9Uzud") in the resource folder, by default the component's own folder.
#pragma once

#include "com/Com.h"

#include <QString>
#include <map>
#include <memory>

class QTranslator;

namespace suite {

class IResLoader : public com::Object
{
public:
    virtual QString ResDirectory() const = 0;
    virtual void SetResDirectory(const QString& directory) = 0;
    virtual QString ResFileBaseName() const = 0;
    virtual void SetResFileBaseName(const QString& baseName) = 0;
    virtual QString LanguageID() const = 0;
    virtual void SetLanguageID(const QString& languageCode) = 0;

    // The translation of the key. A missing translation file raises error 53; a key the
    // file does not translate raises error 326.
    virtual QString LoadString(const QString& key) = 0;
    // The suite's second lookup operation; the same translations serve it.
    virtual QString LoadString2(const QString& key) = 0;
};

class ResLoader : public IResLoader
{
public:
    static constexpr auto ProgId = u"Q9ResLoader.Loader";
    static constexpr auto Context = "Z9Uzud";

    ResLoader();
    ~ResLoader() override;

    QString ResDirectory() const override { return m_directory; }
    void SetResDirectory(const QString& directory) override { m_directory = directory; }
    QString ResFileBaseName() const override { return m_baseName; }
    void SetResFileBaseName(const QString& baseName) override { m_baseName = baseName; }
    QString LanguageID() const override { return m_language; }
    void SetLanguageID(const QString& languageCode) override { m_language = languageCode; }

    QString LoadString(const QString& key) override;
    QString LoadString2(const QString& key) override { return LoadString(key); }

private:
    // The translation file of the current settings, loaded once per file.
    const QTranslator& Translator();

    QString m_directory;
    QString m_baseName;
    QString m_language;
    std::map<QString, std::unique_ptr<QTranslator>> m_translators;
};

} // namespace suite
