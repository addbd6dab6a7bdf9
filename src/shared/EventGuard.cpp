// The failure box of the handlers' guard.
#include "shared/EventGuard.h"

#include "shared/Publics.h"
#include "ui/MsgBox.h"
#include "vb/Error.h"

namespace Publics {

void ShowEscapedError() noexcept
{
    // The outer catch swallows a failure of the box itself, which keeps the noexcept promise.
    try {
        QString description;
        try {
            // Rethrowing the exception being handled lets the typed catches below choose its
            // description.
            throw;
        } catch (const vb::Error& error) {
            description = error.description().isEmpty() ? vb::ErrorText(error.number()) : error.description();
        } catch (const std::exception& error) {
            description = QString::fromLocal8Bit(error.what());
        } catch (...) {
            description = vb::ErrorText(51);
        }
        ShowMsgBox(description, vb::mb::Exclamation);
    } catch (...) {
    }
}

} // namespace Publics
