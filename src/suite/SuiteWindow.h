// What the suite's small windows share: their content above one close button on the right,
// captioned in the machine's language.
#pragma once

class QDialog;
class QWidget;

namespace suite {

// Lays the content out in the window above the close button "btnClose", which closes it
// (as Esc does).
void LayOutWithCloseButton(QDialog& window, QWidget* content);

} // namespace suite
