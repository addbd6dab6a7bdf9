// Small pieces the wizard's forms share: the information box of the page's notices, the
// re-raising of an error under the procedure that passes it on, and names for assistive tools.
#pragma once

#include "vb/Error.h"

#include <QString>

class QComboBox;
class QWidget;

namespace WizardSupport {

// The text translated in an information box under the translated standard title.
void ShowNotice(const QString& text);

// Raises the error again with ":" and the procedure as its source, keeping its number,
// description and help.
[[noreturn]] void RaiseFrom(const vb::Error& error, const QString& procedure);

// Gives the widget the name a screen reader reads for another, as it stands now: an up-down
// control the name of the field it steps. Call once the captions are loaded.
void NameAs(QWidget& widget, QWidget& namedLike);
// The edit field of an editable box is a control of its own to a screen reader: it takes the
// box's name (its label's, or its group's).
void NameEditField(QComboBox& box);

} // namespace WizardSupport
