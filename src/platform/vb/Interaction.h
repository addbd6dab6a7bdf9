// The few VB interaction statements that reach the desktop: DoEvents and the screen's
// mouse pointer.
#pragma once

namespace vb {

// Lets the message loop run so that the window repaints during a long step; no input while
// an InputHeld lives.
void DoEvents();

// While one lives, DoEvents leaves keys and clicks waiting: work running beside the event
// loop on another thread must not have the window's handlers run meanwhile. Nests.
class InputHeld
{
public:
    InputHeld();
    ~InputHeld();
    InputHeld(const InputHeld&) = delete;
    InputHeld& operator=(const InputHeld&) = delete;
};

// Screen.MousePointer values the system uses.
namespace pointer {
constexpr int Default = 0;
constexpr int Hourglass = 11;
} // namespace pointer

// Screen.MousePointer: 11 shows the hour-glass over every window of the application.
void SetMousePointer(int pointer);
int MousePointer();

} // namespace vb
