// The few VB interaction statements that reach the desktop: DoEvents and the screen's
// mouse pointer.
#pragma once

namespace vb {

// Lets the message loop run so that the window repaints during a long step.
void DoEvents();

// Screen.MousePointer values the system uses.
namespace pointer {
constexpr int Default = 0;
constexpr int Hourglass = 11;
} // namespace pointer

// Screen.MousePointer: 11 shows the hour-glass over every window of the application.
void SetMousePointer(int pointer);
int MousePointer();

} // namespace vb
