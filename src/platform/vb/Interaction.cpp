// DoEvents and the screen pointer over Qt's event loop and override cursor.
#include "vb/Interaction.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <atomic>

namespace vb {

namespace {
// The pointer last set here. Only a change to or from Hourglass touches Qt's override cursor, so
// this records whether one override is pushed.
int g_mousePointer = pointer::Default;
// Count of live InputHeld objects. It is atomic because a hold may be taken on a thread other than
// the one calling DoEvents.
std::atomic<int> g_inputHolds = 0;
} // namespace

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(g_inputHolds > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

InputHeld::InputHeld()
{
    ++g_inputHolds;
}

InputHeld::~InputHeld()
{
    --g_inputHolds;
}

void SetMousePointer(int value)
{
    // The early return keeps setOverrideCursor and restoreOverrideCursor paired: setting Hourglass
    // twice pushes only one override.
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
