// Fonts and captions of a form, walked over its Qt widget tree.
#include "suite/FormTextLoader.h"

#include "vb/Error.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// Raises ObjectVariableNotSet with the source "FormTextLoader.<operation>" (for example
// "FormTextLoader.SetFrmFont") before the form is touched.
void RequireForm(const QWidget* form, const char* operation)
{
    if (!form)
        vb::Raise(vb::err::ObjectVariableNotSet, u"FormTextLoader.%1"_s.arg(QLatin1String(operation)));
}

// Only labels, buttons and group boxes have a caption; any other widget gives an empty string,
// which the caller drops.
QString CaptionOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return QString();
}

} // namespace

QString FormTextLoader::FontFamilyOf(const QString& languageCode)
{
    // The comparison is exact and case-sensitive, so "CHS" gets the application's font.
    if (languageCode == u"chs")
        return u"Noto Sans CJK SC"_s;
    if (languageCode == u"cht")
        return u"Noto Sans CJK TC"_s;
    return QApplication::font().family();
}

QString FormTextLoader::SetFrmFont(QWidget* form, const QString& languageCode)
{
    RequireForm(form, "SetFrmFont");
    const QString family = FontFamilyOf(languageCode);
    // findChildren searches recursively, so widgets nested in layouts and group boxes are
    // included; the form is put first so that it gets the family too.
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        // Starting from the widget's current font and changing only the family keeps its size and
        // weight: a 9-point bold label stays 9-point bold.
        QFont font = widget->font();
        font.setFamily(family);
        widget->setFont(font);
    }
    return family;
}

std::shared_ptr<ItemList> FormTextLoader::LoadFormTextStrings(QWidget* form, const QString& languageCode,
                                                              const QString& resDirectory, const QString& baseName,
                                                              com::ObjectPtr& extra)
{
    RequireForm(form, "LoadFormTextStrings");
    auto captions = std::make_shared<ItemList>();
    // The window title goes first, and only when it is not empty.
    if (!form->windowTitle().isEmpty())
        captions->Add(form->windowTitle());
    for (const QWidget* widget : form->findChildren<QWidget*>()) {
        const QString caption = CaptionOf(widget);
        if (!caption.isEmpty())
            captions->Add(caption);
    }
    return captions;
}

} // namespace suite
