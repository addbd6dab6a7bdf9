// The backup-file browser: a modal dialog that walks the drives and folders of a database
// server through the directory accessor and gives back a folder, or a backup description
// file (".dbb") whose description it reads on selection.
#pragma once

#include <QDialog>
#include <memory>

class QTreeWidgetItem;

namespace Ui {
class frmSelDir;
}

class frmSelDir : public QDialog
{
    Q_OBJECT

public:
    explicit frmSelDir(QWidget* parent = nullptr);
    ~frmSelDir() override;

    // Set by the caller before exec(); CurrFullPath is the chosen path after OK and stays
    // as set after cancel.
    QString CurrFullPath;
    QString CurrServer;
    QString CurrExtName;
    bool JustExtName = false;
    QString DefaultPath;
    // 0 and 3: the server box is locked; 1: free; 2: free, and the caption asks for a backup file.
    qint32 lOperType = 0;

    // Loads the form for lOperType; call after setting it, before exec().
    void Form_Load();
    // Expands and selects the node of each backslash-ended prefix of the path box's text
    // (keys are upper case), then acts as on a click of the last node found.
    void SelectPathNode();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Activate();
    bool ServerBoxEvent(QEvent* event);
    void SetCaptions();
    void ListDrive();
    void ListLocalDrives();
    void ListShares();
    void ShowDefaultFolder();
    void OpenAlongPath(const QString& path);
    QTreeWidgetItem* OpenPrefixes(const QString& path, bool stopAtMissing);
    void LoadChildren(QTreeWidgetItem* node);
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void TreeView1_Expand(QTreeWidgetItem* node);
    void CmdOk_Click();
    void SetOkForSelection();
    QTreeWidgetItem* AddRoot();
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& key, const QString& text, int image);
    QTreeWidgetItem* FindNode(const QString& key) const;
    void ClickSecondNode();

    std::unique_ptr<Ui::frmSelDir> ui;
    bool m_bFirstActivate = true;
};
