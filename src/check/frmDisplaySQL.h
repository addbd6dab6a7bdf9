// The SQL viewer: a modal window showing SQL text (a check item's procedure or a repair
// template for the user to adapt) with its keywords and "?" marks highlighted. It can save
// the text as a ".sql" file; its toolbar runs nothing. Three operations have no control or
// key bound to them: the editor's select-all, running the whole text on the set, and the
// blanking of "go" lines that running it needs.
#pragma once

#include "runtime/KeyDict.h"

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;

namespace ui {
class CodeEditor;
}

namespace Ui {
class frmDisplaySQL;
}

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

    // Ctrl alone with key code 65 (Ctrl+A) selects the editor's whole text.
    void SqlEdit_KeyDown(int KeyCode, Qt::KeyboardModifiers Shift);
    // Asks first; on Yes disables "exec" and "close", runs the whole text, its "go" lines
    // blanked, as one command on a connection to sCnn of Dctpara, and tells the outcome.
    void ExecuteSql();
    // The text with every "go" (any case) that stands alone between a line break and the
    // next line break or the end replaced by two spaces, so that a script runs as one batch.
    static QString BlankGoLines(const QString& text);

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
