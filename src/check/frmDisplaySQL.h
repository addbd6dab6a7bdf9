// The SQL viewer: a modal window showing SQL text (a check item's procedure or a repair
// template for the user to adapt) with its keywords and "?" marks highlighted. It can save
// the text as a ".sql" file and runs nothing. The toolbar, status panel and saving it shares
// with the note viewer are declared here too.
#pragma once

#include "runtime/KeyDict.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QStatusBar;
class QToolBar;

namespace ui {
class CodeEditor;
}

namespace Ui {
class frmDisplaySQL;
}

// What the SQL and note viewers have in common.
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
void SaveText(QWidget* parent, const QString& text, const QString& title, const QString& filter,
              const QString& defaultExtension);

} // namespace DisplayViewer

class frmDisplaySQL : public QDialog
{
    Q_OBJECT

public:
    explicit frmDisplaySQL(QWidget* parent = nullptr);
    ~frmDisplaySQL() override;

    std::shared_ptr<KeyDict> Dctpara() const { return m_Dctpara; }
    void setDctpara(std::shared_ptr<KeyDict> dctpara) { m_Dctpara = std::move(dctpara); }

    // The editor; reaching it loads the window, as reaching a control does.
    ui::CodeEditor* SqlEdit();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Runs once, on the first reach of a control or the first showing.
    void Load();
    void Form_Load();
    void SetupHighlighting();
    void SaveFile();

    std::unique_ptr<Ui::frmDisplaySQL> ui;
    std::shared_ptr<KeyDict> m_Dctpara;
    QLabel* m_statusPanel = nullptr;
    bool m_loaded = false;
};
