// The backup-file browser's handlers: the drive or share list of the chosen server, folders
// loaded when first expanded, the chosen node's path, and the description read when a
// backup description file is chosen. All file access goes through g_objDirAccessor, so the
// same dialog browses this computer or a remote server.
#include "wizard/frmSelDir.h"

#include "dbadmin/CRZAc.h"
#include "shared/EventGuard.h"
#include "shared/GlobalState.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "suite/RZAcFiles.h"
#include "ui/MsgBox.h"
#include "ui_frmSelDir.h"
#include "vb/vb.h"
#include "winfs/Paths.h"
#include "wizard/WizardSupport.h"

#include <QKeyEvent>
#include <QStyle>

using namespace Qt::StringLiterals;
using mdlLanguage::GetLangText;

namespace {

constexpr int KeyRole = Qt::UserRole;
const QString RootKey = u"Server"_s;
constexpr int ClosedFolder = 1;
constexpr int OpenFolder = 2;
constexpr int FileImage = 3;

QString KeyOf(const QTreeWidgetItem* node)
{
    return node->data(0, KeyRole).toString();
}

bool IsPlaceholder(const QTreeWidgetItem* node)
{
    return KeyOf(node).startsWith(u'*');
}

bool EndsInExtension(const QString& name, const QString& extension)
{
    return name.right(4).toUpper() == extension.right(4).toUpper();
}

// The server's shares, from the share map of this machine's store.
QStringList SharesOf(const QString& server)
{
    const QString prefix = u"\\\\"_s + vb::Trim(server).toUpper() + u'\\';
    QStringList shares;
    for (const winfs::Mapping& mapping : winfs::Mappings())
        if (mapping.isShare && mapping.root.startsWith(prefix))
            shares << mapping.root.mid(prefix.size());
    return shares;
}

} // namespace

frmSelDir::frmSelDir(QWidget* parent) : QDialog(parent), CurrExtName(u".dbb"_s), ui(std::make_unique<Ui::frmSelDir>())
{
    ui->setupUi(this);
    using Publics::Handler;
    connect(ui->CmdOk, &QPushButton::clicked, this, Handler(this, &frmSelDir::CmdOk_Click));
    connect(ui->CmdExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->TreeView1, &QTreeWidget::itemClicked, this, Handler(this, &frmSelDir::TreeView1_NodeClick));
    connect(ui->TreeView1, &QTreeWidget::itemExpanded, this, Handler(this, &frmSelDir::TreeView1_Expand));
    connect(ui->TreeView1, &QTreeWidget::itemCollapsed, this,
            Handler([this](QTreeWidgetItem* node) { node->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon)); }));
    connect(ui->cboServerName, &QComboBox::activated, this, Handler([this] { ListDrive(); }));
    ui->cboServerName->installEventFilter(this);
    SetCaptions();
}

frmSelDir::~frmSelDir() = default;

void frmSelDir::SetCaptions()
{
    setWindowTitle(GetLangText(u"选择路径"_s));
    ui->Frame1->setTitle(GetLangText(u"服务器"_s));
    ui->CmdOk->setText(GetLangText(u"确定"_s));
    ui->CmdExit->setText(GetLangText(u"取消"_s));
    // The folders and the path sit in a plain widget inside the group: a field whose parent is
    // the group would be labelled by the group's title, the server's. The path has its label.
    ui->lblPath->setText(GetLangText(u"路径："_s));
    ui->lblPath->setBuddy(ui->txtPath);
    ui->txtPath->setAccessibleName(GetLangText(u"路径"_s));
    ui->TreeView1->setAccessibleName(GetLangText(u"文件夹"_s));
    WizardSupport::NameEditField(*ui->cboServerName);
}

void frmSelDir::Form_Load()
{
    com::ObjectPtr extra;
    mdlLanguage::LoadFormText(this, extra);
    m_bFirstActivate = true;
    const bool available = lOperType == 1 || lOperType == 2;
    ui->cboServerName->setEnabled(available);
    if (lOperType == 2)
        setWindowTitle(GetLangText(u"选择备份文件"_s));
    if (available)
        Publics::FillServerList(*ui->cboServerName, false);
}

void frmSelDir::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bFirstActivate)
        Publics::Guarded([this] { Form_Activate(); });
}

bool frmSelDir::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->cboServerName && Publics::Guarded([&] { return ServerBoxEvent(event); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

// The server box lists its server's drives when it loses the focus, and Enter moves on to
// the tree. True when the event is consumed.
bool frmSelDir::ServerBoxEvent(QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        ListDrive();
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    ui->TreeView1->setFocus();
    return true;
}

void frmSelDir::Form_Activate()
{
    try {
        ui->cboServerName->setCurrentText(CurrServer);
        ListDrive();
        if (!DefaultPath.isEmpty())
            OpenAlongPath(DefaultPath.toUpper());
        else
            ShowDefaultFolder();
        m_bFirstActivate = false;
        SetOkForSelection();
    } catch (const vb::Error&) {
        ShowDefaultFolder();
        m_bFirstActivate = false;
        Publics::ShowWarning(u"frmSelDir::Form_Activate()"_s);
    }
}

void frmSelDir::SetOkForSelection()
{
    const QTreeWidgetItem* node = ui->TreeView1->currentItem();
    ui->CmdOk->setEnabled(!JustExtName || (node && node->text(0).toUpper().endsWith(u"DBB"_s)));
}

QTreeWidgetItem* frmSelDir::AddRoot()
{
    ui->TreeView1->clear();
    auto* root = new QTreeWidgetItem(ui->TreeView1, QStringList{ui->cboServerName->currentText()});
    root->setData(0, KeyRole, RootKey);
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    root->setExpanded(true);
    return root;
}

QTreeWidgetItem* frmSelDir::AddNode(QTreeWidgetItem* parent, const QString& key, const QString& text, int image)
{
    auto* node = new QTreeWidgetItem(parent, QStringList{text});
    node->setData(0, KeyRole, key.toUpper());
    const QStyle::StandardPixmap icons[] = {QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon, QStyle::SP_FileIcon};
    node->setIcon(0, style()->standardIcon(icons[image - 1]));
    if (image == ClosedFolder) {
        auto* placeholder = new QTreeWidgetItem(node, QStringList{QString()});
        placeholder->setData(0, KeyRole, QString(u'*' + key.toUpper()));
    }
    parent->sortChildren(0, Qt::AscendingOrder);
    return node;
}

void frmSelDir::ListDrive()
{
    try {
        const QString boxText = ui->cboServerName->currentText();
        const bool accessorsServer =
            boxText.toUpper() == CurrServer || vb::Trim(boxText) == vb::Trim(Publics::GetHostAddress(CurrServer));
        if (accessorsServer)
            ListLocalDrives();
        else
            ListShares();
    } catch (const vb::Error& error) {
        Publics::ShowWarning(u"frmSelDir::ListDrive()"_s);
        if (error.number() != 9)
            Publics::ShowMsgBox(error.description(), vb::mb::Exclamation);
    }
}

void frmSelDir::ListLocalDrives()
{
    QStringList drives;
    try {
        Publics::g_objDirAccessor->GetDriverList(QString(), drives);
    } catch (const vb::Error&) {
    }
    QTreeWidgetItem* root = AddRoot();
    const QString freeText = GetLangText(u"MB空闲）"_s);
    for (int i = 1; i < drives.size(); ++i) {
        const QString drive = vb::Trim(drives[i]).left(3).toUpper();
        const qint32 free = Publics::g_objDirAccessor->GetDiskInformation(drive, 0);
        AddNode(root, drives[i], drives[i] + u'(' + QString::number(free) + freeText, ClosedFolder);
    }
    ClickSecondNode();
    ui->CmdOk->setEnabled(true);
}

void frmSelDir::ListShares()
{
    QTreeWidgetItem* root = AddRoot();
    const QString server = ui->cboServerName->currentText();
    const QStringList shares = SharesOf(server);
    if (shares.isEmpty()) {
        ui->CmdOk->setEnabled(false);
        ui->txtPath->clear();
        return;
    }
    const QString freeText = GetLangText(u"MB空闲）"_s);
    for (const QString& share : shares) {
        const QString path = u"\\\\"_s + server + u'\\' + share;
        bool writable = false;
        GetRZAc()->chkReadOnly(path, writable);
        if (writable) {
            const qint32 free = GetRZAc()->GetDiskInformation(path, 1);
            AddNode(root, path, share + u'(' + QString::number(free) + freeText, ClosedFolder);
        }
    }
    // The first listed share is chosen whenever one is listed, so that OK never hands back
    // an empty path while a share is there to take.
    ClickSecondNode();
    ui->CmdOk->setEnabled(true);
}

void frmSelDir::ClickSecondNode()
{
    QTreeWidgetItem* root = ui->TreeView1->topLevelItem(0);
    if (root && root->childCount() > 0)
        TreeView1_NodeClick(root->child(0));
}

void frmSelDir::ShowDefaultFolder()
{
    try {
        QString path = Publics::GetBackupPathSetting(CurrServer);
        if (path.isEmpty()) {
            Publics::g_objDirAccessor->RReadPath();
            path = Publics::g_objDirAccessor->StrPath;
        }
        OpenAlongPath(path.toUpper());
    } catch (const vb::Error&) {
    }
}

QTreeWidgetItem* frmSelDir::FindNode(const QString& key) const
{
    for (QTreeWidgetItemIterator it(ui->TreeView1); *it; ++it)
        if (KeyOf(*it) == key)
            return *it;
    return nullptr;
}

// Opens the tree one folder at a time: each prefix up to a backslash names a node that the
// previous expansion has just loaded. The walk stops at the first folder that is not there,
// so the path box never names a folder the tree does not hold.
void frmSelDir::OpenAlongPath(const QString& path)
{
    if (QTreeWidgetItem* last = OpenPrefixes(path, true))
        ui->txtPath->setText(KeyOf(last));
}

void frmSelDir::SelectPathNode()
{
    if (QTreeWidgetItem* last = OpenPrefixes(ui->txtPath->text().toUpper(), false))
        TreeView1_NodeClick(last);
}

// Expands and selects the node of each backslash-ended prefix of the path, passing over or
// (stopAtMissing) stopping at one the tree does not hold; the last node opened.
QTreeWidgetItem* frmSelDir::OpenPrefixes(const QString& path, bool stopAtMissing)
{
    QTreeWidgetItem* last = nullptr;
    for (int at = path.indexOf(u'\\'); at >= 0; at = path.indexOf(u'\\', at + 1)) {
        QTreeWidgetItem* node = FindNode(path.left(at + 1));
        if (!node) {
            if (stopAtMissing)
                break;
            continue;
        }
        node->setExpanded(true);
        ui->TreeView1->setCurrentItem(node);
        last = node;
    }
    return last;
}

void frmSelDir::TreeView1_Expand(QTreeWidgetItem* node)
{
    LoadChildren(node);
    node->setIcon(0, style()->standardIcon(node->childCount() > 0 ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

void frmSelDir::LoadChildren(QTreeWidgetItem* node)
{
    if (EndsInExtension(KeyOf(node), CurrExtName) || node->childCount() == 0 || !IsPlaceholder(node->child(0)))
        return;
    try {
        delete node->child(0);
        const QString parentPath = winfs::EndWithBackslash(KeyOf(node));
        QStringList names;
        Publics::g_objDirAccessor->GetDriverList(parentPath, names);
        for (int i = 1; i < names.size(); ++i) {
            if (!EndsInExtension(names[i], CurrExtName))
                AddNode(node, parentPath + names[i] + u'\\', names[i], ClosedFolder);
            else if (JustExtName)
                AddNode(node, parentPath + names[i], names[i], FileImage);
        }
    } catch (const vb::Error& error) {
        if (error.number() != 9)
            Publics::ShowMsgBox(error.description(), vb::mb::Exclamation);
    }
}

void frmSelDir::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (!node || KeyOf(node) == RootKey)
        return;
    try {
        ui->TreeView1->setCurrentItem(node);
        ui->txtPath->setText(KeyOf(node));
        if (!JustExtName)
            return;
        if (!KeyOf(node).right(4).toUpper().endsWith(u".DBB"_s)) {
            ui->txtPath->clear();
            ui->CmdOk->setEnabled(false);
            return;
        }
        ui->CmdOk->setEnabled(true);
        QString fileName = KeyOf(node);
        if (!Publics::g_objDirAccessor->RReadFile(fileName)) {
            bool format = true;
            Publics::LangMsgBox(u"在读服务器端的备份说明文件时出错！"_s, vb::mb::Information,
                                QString::fromUtf16(Publics::MessageTitle), QString(), 0, vb::Variant(), format);
            Publics::EndWaitCursor();
        }
    } catch (const vb::Error&) {
        Publics::ShowWarning(u"frmSelDir::TreeView1_NodeClick()"_s);
    }
}

void frmSelDir::CmdOk_Click()
{
    CurrFullPath = ui->txtPath->text();
    accept();
}
