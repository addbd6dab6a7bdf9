// DoEvents and the screen pointer over Qt's event loop and override cursor.
#include "vb/Interaction.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace vb {

namespace {
int g_mousePointer = pointer::Default;
}

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void SetMousePointer(int value)
{
    if (value == g_mousePointer)
        return;
    const bool guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (guiApp && g_mousePointer == pointer::Hourglass)
        QGuiApplication::restoreOverrideCursor();
    if (guiApp && value == pointer::Hourglass)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    g_mousePointer = value;
}

int MousePointer()
{
    return g_mousePointer;
}

} // namespace vb
