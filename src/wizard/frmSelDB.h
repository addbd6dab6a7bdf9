// The account-set chooser: a small modal dialog listing account sets, either the
// account-set manager's or those of the server's account registry table, from which the
// user picks the source of a carry-forward. "所有(&A)" adds every other database of the
// server. One global instance, created on first use and kept (hidden, with its list) until
// it is unloaded.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class frmSelDB;
}

class frmSelDB : public QDialog
{
    Q_OBJECT

public:
    explicit frmSelDB(QWidget* parent = nullptr);
    ~frmSelDB() override;

    // The global instance, created (and loaded) on first use.
    static frmSelDB& Instance();
    // Unloads and releases the global instance, so the next use lists the account sets anew.
    static void Unload();

    // The chosen account set's name and database; set by OK, kept by Cancel.
    QString AcctName;
    QString DataBaseName;
    // The connection string of the registry-table and "all databases" listings; the caller
    // sets it before using either.
    QString SysConnect;
    // The Oracle form of the "all databases" listing, and no registry-table listing.
    bool IsOracle = false;
    // UseMidServer (write-only): True lists the manager's account sets on the first
    // showing, False the server's registry table.
    void setUseMidServer(bool useMidServer);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadCaptions();
    void CancelButton_Click();
    void cmdAll_Click();
    void Form_Activate();
    void Form_Load();
    void ListAllDatabases();
    void ListAcctDatabases();
    void lvDB_ColumnClick(int column);
    void ListMgrAccounts();
    void lvDB_DblClick();
    void OKButton_Click();
    void AddItem(const QString& text, const QString& dbName);
    void EnableOkForList();
    void SortList();

    std::unique_ptr<Ui::frmSelDB> ui;
    bool m_bUseMidServer = false;
    bool m_bFirstActivate = false;
    // The list's sort: column and order, and whether a column click has sorted it yet.
    int m_sortKey = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_bSorted = false;
};
