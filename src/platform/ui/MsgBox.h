// VB's MsgBox over QMessageBox: the style number chooses the buttons, the icon and the
// default button, and the result is VB's code of the button pressed. Every box is a real
// QMessageBox; a test answers it by installing a responder, which is handed the shown box
// and the call and names the button to press.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace vb {

// The parts of a MsgBox style that the system combines with "+".
namespace mb {
constexpr int OKOnly = 0;
constexpr int OKCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton1 = 0;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;
} // namespace mb

// MsgBox's results: the button pressed.
namespace result {
constexpr int OK = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace result

// One MsgBox call as the caller made it.
struct MsgBoxCall
{
    QString prompt;
    int buttons = 0;
    QString title;
    QString helpFile;
    int context = 0;
};

// Answers a shown box with the VB result of the button to press.
using MsgBoxResponder = std::function<int(QMessageBox& box, const MsgBoxCall& call)>;

// Installs the responder that answers every box from now on; an empty one gives the boxes
// back to the user. Returns the responder it replaces.
MsgBoxResponder SetMsgBoxResponder(MsgBoxResponder responder);

// The VB result that a standard button of the box stands for; 0 for none.
int MsgBoxResult(QMessageBox::StandardButton button);

// Shows the box modally and returns the result code of the button pressed. An empty title
// shows the application's name. A responder answer naming a button the box does not have
// raises error 5 once the box is closed.
int MsgBox(const QString& prompt, int buttons = 0, const QString& title = QString(), const QString& helpFile = {},
           int context = 0);

} // namespace vb
