// The account-set chooser's handlers: the list filled on the first showing from the
// account-set manager or the server's account registry table, every other database of the
// server added by "所有(&A)", the columns sorted by a click on their titles, and the chosen
// item's name and database given back on OK or a double-click.
#include "wizard/frmSelDB.h"

#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "shared/EventGuard.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "suite/AcctMgr.h"
#include "ui_frmSelDB.h"
#include "vb/vb.h"

#include <QHeaderView>
#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;
using mdlLanguage::GetLangText;

namespace {

constexpr int NameColumn = 0;
constexpr int DatabaseColumn = 1;

QPointer<frmSelDB>& GlobalInstance()
{
    static QPointer<frmSelDB> instance;
    return instance;
}

// A field as VB's "&" joins it: Null gives no text.
QString TextOf(const ado::RecordsetPtr& rows, const QString& field)
{
    const vb::Variant value = rows->Fields()[field].Value();
    return vb::IsNull(value) ? QString() : vb::CStr(value);
}

bool HasRows(const ado::RecordsetPtr& rows)
{
    return rows && rows->State() == ado::adStateOpen;
}

} // namespace

frmSelDB::frmSelDB(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmSelDB>())
{
    ui->setupUi(this);
    using Publics::Handler;
    connect(ui->OKButton, &QPushButton::clicked, this, Handler(this, &frmSelDB::OKButton_Click));
    connect(ui->CancelButton, &QPushButton::clicked, this, Handler(this, &frmSelDB::CancelButton_Click));
    connect(ui->cmdAll, &QPushButton::clicked, this, Handler(this, &frmSelDB::cmdAll_Click));
    connect(ui->lvDB, &QTreeWidget::itemDoubleClicked, this, Handler(this, &frmSelDB::lvDB_DblClick));
    ui->lvDB->header()->setSectionsClickable(true);
    connect(ui->lvDB->header(), &QHeaderView::sectionClicked, this, Handler(this, &frmSelDB::lvDB_ColumnClick));
    Form_Load();
}

frmSelDB::~frmSelDB() = default;

frmSelDB& frmSelDB::Instance()
{
    QPointer<frmSelDB>& instance = GlobalInstance();
    if (!instance)
        instance = new frmSelDB;
    return *instance;
}

void frmSelDB::Unload()
{
    delete GlobalInstance().data();
}

void frmSelDB::setUseMidServer(bool useMidServer)
{
    m_bUseMidServer = useMidServer;
}

void frmSelDB::LoadCaptions()
{
    setWindowTitle(GetLangText(u"选择数据库实体"_s));
    ui->lblDB->setText(GetLangText(u"账套列表："_s));
    // A list is not named by its label the way a field is.
    ui->lvDB->setAccessibleName(ui->lblDB->text());
    ui->cmdAll->setText(GetLangText(u"所有(&A)"_s));
    ui->OKButton->setText(GetLangText(u"确定(&O)"_s));
    ui->CancelButton->setText(GetLangText(u"取消(&C)"_s));
}

void frmSelDB::Form_Load()
{
    LoadCaptions();
    vb::ErrObject err;
    vb::RunOn(err, [&] {
        com::ObjectPtr none;
        mdlLanguage::LoadFormText(this, none);
    });
    m_bFirstActivate = true;
    ui->lvDB->setHeaderLabels({GetLangText(u"账套名称"_s), GetLangText(u"数据库实体"_s)});
    // Wide enough for the longest translation of its title and a usual account-set name.
    ui->lvDB->setColumnWidth(NameColumn, std::max(200, ui->lvDB->header()->sectionSizeHint(NameColumn)));
}

void frmSelDB::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bFirstActivate)
        Publics::Guarded([this] { Form_Activate(); });
}

void frmSelDB::Form_Activate()
{
    m_bFirstActivate = false;
    try {
        if (m_bUseMidServer)
            ListMgrAccounts();
        else
            ListAcctDatabases();
    } catch (const vb::Error&) {
    }
}

void frmSelDB::AddItem(const QString& text, const QString& dbName)
{
    new QTreeWidgetItem(ui->lvDB, QStringList{text, dbName});
}

// As a list view does, the first item is selected once the list holds one, so that Enter
// or OK chooses the item the keyboard stands on.
void frmSelDB::EnableOkForList()
{
    const bool listed = ui->lvDB->topLevelItemCount() > 0;
    ui->OKButton->setEnabled(listed);
    if (listed && ui->lvDB->selectedItems().isEmpty())
        ui->lvDB->setCurrentItem(ui->lvDB->topLevelItem(0));
}

void frmSelDB::ListMgrAccounts()
{
    try {
        const ado::RecordsetPtr accounts = Publics::GetAcctMgr()->GetAccountList();
        for (; HasRows(accounts) && !accounts->Eof(); accounts->MoveNext())
            AddItem(TextOf(accounts, u"FAcctName"_s), TextOf(accounts, u"FDBName"_s));
        accounts->Close();
    } catch (const vb::Error& error) {
        Publics::ShowWarning(error.description());
    }
    SortList();
    EnableOkForList();
}

void frmSelDB::ListAcctDatabases()
{
    // A connection or query that fails lists nothing: the rows are added only once the
    // query has answered.
    try {
        const auto connection = std::make_shared<ado::Connection>();
        connection->Open(SysConnect);
        if (!IsOracle) {
            const ado::RecordsetPtr rows = connection->Execute(
                u"Select distinct g.cacc_name,g.cdbname From t_RzAccount_gl g,sysdatabases u where g.cdbname=u.name "_s);
            for (; HasRows(rows) && !rows->Eof(); rows->MoveNext())
                AddItem(TextOf(rows, u"cacc_name"_s), TextOf(rows, u"cdbname"_s));
        }
    } catch (const vb::Error&) {
    }
    SortList();
    EnableOkForList();
}

void frmSelDB::cmdAll_Click()
{
    ui->cmdAll->setEnabled(false);
    try {
        ListAllDatabases();
    } catch (const vb::Error& error) {
        Publics::ShowWarning(error.description());
        EnableOkForList();
    }
}

void frmSelDB::ListAllDatabases()
{
    const auto connection = std::make_shared<ado::Connection>();
    connection->Open(SysConnect);
    const ado::RecordsetPtr rows = connection->Execute(IsOracle ? u"Select * from All_Users"_s : u"Select * from Sysdatabases"_s);
    const QString nameField = IsOracle ? u"UserName"_s : u"Name"_s;
    // Only items of account sets count as listed: a database added here with an empty
    // name is not a reason to leave out another of the same name.
    for (; HasRows(rows) && !rows->Eof(); rows->MoveNext()) {
        const QString name = TextOf(rows, nameField);
        bool listed = false;
        for (int i = 0; i < ui->lvDB->topLevelItemCount() && !listed; ++i) {
            const QTreeWidgetItem* item = ui->lvDB->topLevelItem(i);
            listed = !item->text(NameColumn).isEmpty() && item->text(DatabaseColumn).compare(name, Qt::CaseInsensitive) == 0;
        }
        if (!listed)
            AddItem(QString(), name);
    }
    SortList();
    EnableOkForList();
}

void frmSelDB::lvDB_ColumnClick(int column)
{
    if (column == m_sortKey)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else {
        m_sortKey = column;
        m_sortOrder = Qt::AscendingOrder;
    }
    m_bSorted = true;
    SortList();
}

// Once a column has been clicked the list stays sorted by it, also after rows are added.
void frmSelDB::SortList()
{
    if (!m_bSorted)
        return;
    ui->lvDB->sortItems(m_sortKey, m_sortOrder);
    ui->lvDB->header()->setSortIndicator(m_sortKey, m_sortOrder);
    ui->lvDB->header()->setSortIndicatorShown(true);
}

void frmSelDB::lvDB_DblClick()
{
    OKButton_Click();
}

void frmSelDB::OKButton_Click()
{
    const QTreeWidgetItem* item = ui->lvDB->currentItem();
    if (!item || !item->isSelected())
        return;
    DataBaseName = item->text(DatabaseColumn);
    AcctName = item->text(NameColumn);
    accept();
}

void frmSelDB::CancelButton_Click()
{
    reject();
}
