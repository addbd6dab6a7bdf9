// FormText.FormTextLoader, the suite's form-text component: gives a form the UI font of a
// language and lists the form's captions.
#pragma once

#include "com/Com.h"
#include "runtime/ItemList.h"

#include <QString>
#include <memory>

class QWidget;

namespace suite {

class IFormTextLoader : public com::Object
{
public:
    // Sets the language's UI font family on the form and every widget in it, keeping each
    // widget's size and weight; returns the family set.
    virtual QString SetFrmFont(QWidget* form, const QString& languageCode) = 0;
    // The form's captions: its window title, then the texts of its labels and buttons and
    // the titles of its group boxes, in the order the widgets were created; empty captions
    // are left out. The extra object is handed back untouched.
    virtual std::shared_ptr<ItemList> LoadFormTextStrings(QWidget* form, const QString& languageCode, const QString& resDirectory,
                                                          const QString& baseName, com::ObjectPtr& extra) = 0;
};

class FormTextLoader : public IFormTextLoader
{
public:
    static constexpr auto ProgId = u"FormText.FormTextLoader";

    QString SetFrmFont(QWidget* form, const QString& languageCode) override;
    std::shared_ptr<ItemList> LoadFormTextStrings(QWidget* form, const QString& languageCode, const QString& resDirectory,
                                                  const QString& baseName, com::ObjectPtr& extra) override;

    // The UI font family of a language: a CJK family for "chs" and "cht", the
    // application's own font for anything else.
    static QString FontFamilyOf(const QString& languageCode);
};

} // namespace suite
