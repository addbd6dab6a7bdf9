// Small pieces the wizard's page files share: the information box of the page's notices and
// the re-raising of an error under the procedure that passes it on.
#pragma once

#include "vb/Error.h"

#include <QString>

namespace WizardSupport {

// The text translated in an information box under the translated standard title.
void ShowNotice(const QString& text);

// Raises the error again with ":" and the procedure as its source, keeping its number,
// description and help.
[[noreturn]] void RaiseFrom(const vb::Error& error, const QString& procedure);

} // namespace WizardSupport
