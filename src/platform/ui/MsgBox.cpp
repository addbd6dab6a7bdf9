// VB's MsgBox on a real QMessageBox, with the one seam through which tests answer it.
#include "ui/MsgBox.h"

#include "vb/Error.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vb {

namespace {

MsgBoxResponder& Responder()
{
    static MsgBoxResponder responder;
    return responder;
}

constexpr std::pair<int, QMessageBox::StandardButton> kResultButtons[] = {
    {result::OK, QMessageBox::Ok},       {result::Cancel, QMessageBox::Cancel}, {result::Abort, QMessageBox::Abort},
    {result::Retry, QMessageBox::Retry}, {result::Ignore, QMessageBox::Ignore}, {result::Yes, QMessageBox::Yes},
    {result::No, QMessageBox::No},
};

QMessageBox::StandardButton ButtonFor(int vbResult)
{
    for (const auto& [code, button] : kResultButtons) {
        if (code == vbResult)
            return button;
    }
    return QMessageBox::NoButton;
}

// The buttons of a style's button group, in VB's order (the order the default-button
// flags count in).
std::vector<QMessageBox::StandardButton> ButtonGroup(int buttons)
{
    switch (buttons & 15) {
    case mb::OKOnly: return {QMessageBox::Ok};
    case mb::OKCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case mb::AbortRetryIgnore: return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case mb::YesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case mb::YesNo: return {QMessageBox::Yes, QMessageBox::No};
    case mb::RetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
    default: throw Error(err::InvalidCall, u"MsgBox"_s, u"Invalid MsgBox button style %1"_s.arg(buttons & 15));
    }
}

QMessageBox::Icon IconFor(int buttons)
{
    switch (buttons & 0x70) {
    case mb::Critical: return QMessageBox::Critical;
    case mb::Question: return QMessageBox::Question;
    case mb::Exclamation: return QMessageBox::Warning;
    case mb::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

void BuildBox(QMessageBox& box, const MsgBoxCall& call)
{
    const auto group = ButtonGroup(call.buttons);
    box.setIcon(IconFor(call.buttons));
    box.setWindowTitle(call.title.isEmpty() ? QCoreApplication::applicationName() : call.title);
    box.setText(call.prompt);
    QMessageBox::StandardButtons standard;
    for (const auto button : group)
        standard |= button;
    box.setStandardButtons(standard);
    const std::size_t defaultIndex = std::size_t((call.buttons & 0x300) >> 8);
    box.setDefaultButton(group[defaultIndex < group.size() ? defaultIndex : 0]);
}

} // namespace

MsgBoxResponder SetMsgBoxResponder(MsgBoxResponder responder)
{
    return std::exchange(Responder(), std::move(responder));
}

int MsgBoxResult(QMessageBox::StandardButton button)
{
    for (const auto& [code, standard] : kResultButtons) {
        if (standard == button)
            return code;
    }
    return 0;
}

int MsgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int context)
{
    const MsgBoxCall call{prompt, buttons, title, helpFile, context};
    QMessageBox box;
    BuildBox(box, call);

    // The responder runs once the box is up, inside its modal loop, and presses a button
    // the way a user would; anything it cannot press closes the box and is raised here.
    std::optional<int> refusedAnswer;
    std::exception_ptr responderFailure;
    const MsgBoxResponder responder = Responder(); // lives until the box is closed
    if (responder) {
        QTimer::singleShot(0, &box, [&] {
            try {
                const int answer = responder(box, call);
                if (QAbstractButton* button = box.button(ButtonFor(answer)))
                    button->click();
                else {
                    refusedAnswer = answer;
                    box.done(0);
                }
            } catch (...) {
                responderFailure = std::current_exception();
                box.done(0);
            }
        });
    }
    box.exec();

    if (responderFailure)
        std::rethrow_exception(responderFailure);
    if (refusedAnswer)
        throw Error(err::InvalidCall, u"MsgBox"_s, u"The box has no button for the answer %1"_s.arg(*refusedAnswer));
    // Closing the box without a button counts as its Cancel.
    QAbstractButton* clicked = box.clickedButton();
    return clicked ? MsgBoxResult(box.standardButton(clicked)) : result::Cancel;
}

} // namespace vb
