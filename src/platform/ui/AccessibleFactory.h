// Our own accessible interfaces stand in for Qt's where Qt's tells an assistive tool less
// than the screen shows. Each is installed through one factory that answers for its widget
// class alone and leaves every other class to Qt.
#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QString>

namespace ui {

// A caption as a screen reader says it: without the "&" that marks its mnemonic ("&&" is
// an ampersand).
inline QString AccessibleCaption(const QString& caption)
{
    QString name;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        name += caption[i];
    }
    return name;
}

// Makes every Widget created from now on answer through Interface. Once is enough; later
// calls change nothing.
template <typename Widget, typename Interface>
void InstallAccessibleInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (object && object->isWidgetType() && className == QLatin1String(Widget::staticMetaObject.className()))
                return new Interface(static_cast<Widget*>(object));
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

} // namespace ui
