// What the SQL and note viewers have in common: their toolbar, status panel and saving.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QLabel;
class QStatusBar;
class QToolBar;
class QWidget;

namespace DisplayViewer {

// Fills the toolbar with the viewers' buttons, captions and tooltips translated; each
// button's action is named by its key ("save", "exec", "stop", "close", "copy", ...).
void LoadToolbar(QToolBar* tb);
// Makes the toolbar's "save" run the save and "close" hide the window, which ends its modal
// showing; the other buttons do nothing.
void ConnectButtons(QDialog* window, QToolBar* tb, std::function<void()> save);
// Adds status panel 1 to the status bar.
QLabel* AddStatusPanel(QStatusBar* statusBar);
// Asks for a file name (title and VB-style filter "text|pattern" as given, the extension
// added to a name without one), asks before overwriting, and writes the text with Windows
// line breaks followed by one line break. A failure is told in a stop box; nothing is
// written when the user cancels or declines.
void SaveText(QWidget* parent, const QString& text, const QString& title, const QString& filter, const QString& defaultExtension);

} // namespace DisplayViewer
