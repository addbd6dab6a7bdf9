// The wizard's shell: loading and unloading the window, its captions and first-load
// defaults, the host's arguments, the page flow of Next and Previous with the gates of the
// source and check pages, help, Cancel and the progress line the carry-forward drives.
// The pages' own commands are in the frmTransactWizard*.cpp files named after them.
#include "wizard/frmTransactWizard.h"

#include "carry/BaseTransact.h"
#include "runtime/RegEditor.h"
#include "shared/EventGuard.h"
#include "shared/MMTS.h"
#include "shared/Publics.h"
#include "shared/mdSysPath.h"
#include "shared/mdlLanguage.h"
#include "ui/AccessibleLineEdit.h"
#include "ui/AccessibleTabBar.h"
#include "ui_frmTransactWizard.h"
#include "vb/Interaction.h"
#include "vb/vb.h"
#include "wizard/WizardSupport.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using mdlLanguage::GetLangText;

namespace {

constexpr int TwipsPerPixel = 15;
constexpr int HeightWithProgress = 6460;
constexpr int HeightWithoutProgress = 6135;
constexpr int HelpTopic = 380126;
constexpr qint16 KeyF1 = 112;

std::unique_ptr<frmTransactWizard>& DefaultWizard()
{
    static std::unique_ptr<frmTransactWizard> wizard;
    return wizard;
}

// A dictionary value as text; Empty and Null give the empty text.
QString TextOf(const KeyDict& dict, const QString& key)
{
    const vb::Variant value = dict.GetValue(key, QString());
    return vb::IsNull(value) || vb::IsEmpty(value) ? QString() : vb::CStr(value);
}

} // namespace

frmTransactWizard& frmTransactWizard::DefaultInstance()
{
    if (!DefaultWizard()) {
        DefaultWizard() = std::make_unique<frmTransactWizard>();
        // A window must go before the application object that it belongs to.
        qAddPostRoutine(&frmTransactWizard::ReleaseDefaultInstance);
    }
    return *DefaultWizard();
}

void frmTransactWizard::ReleaseDefaultInstance()
{
    DefaultWizard().reset();
}

frmTransactWizard::frmTransactWizard(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

frmTransactWizard::~frmTransactWizard()
{
    Unload();
}

// Builds the window's controls afresh and runs Form_Load; nothing when loaded already.
void frmTransactWizard::Load()
{
    if (m_body)
        return;
    // The page headers and the fields switched off are told as off to assistive tools too,
    // and take nothing from them.
    ui::UseAccessibleTabBars();
    ui::UseAccessibleLineEdits();
    m_body = std::make_unique<QWidget>();
    ui = std::make_unique<Ui::frmTransactWizard>();
    ui->setupUi(m_body.get());
    layout()->addWidget(m_body.get());
    m_bCarried = false;
    ConnectHandlers();
    SetBuddies();
    Form_Load();
}

// Drops the window's controls; the wizard's fields stay.
void frmTransactWizard::Unload()
{
    hide();
    ui.reset();
    m_body.reset();
}

bool frmTransactWizard::ShowMe(KeyDict& params)
{
    hide();
    Load();
    m_bResult = false;
    SelectPage(WelcomePage);
    InitBaseInfo(params);
    ShowTagProgress(false);
    exec();
    Unload();
    return m_bResult;
}

void frmTransactWizard::ShowModal()
{
    Load();
    exec();
    Unload();
}

void frmTransactWizard::Form_Load()
{
    // What a carry-forward killed in an earlier process left half-made goes first.
    BaseTransact::DropUnfinishedDatabases();
    vb::ErrObject err;
    vb::RunOn(err, [&] {
        com::ObjectPtr none;
        mdlLanguage::LoadFormText(this, none);
    });
    LoadCaptions();
    vb::RunOn(err, [&] { mdlLanguage::SetFormFont(this); });
    ui->lblDisplayResult->setVisible(false);
    // The progress line shows only while a carry-forward runs.
    ui->lblTag->setVisible(false);
    ui->pbarTag->setVisible(false);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48));
    QFont title = ui->Label2->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.3);
    ui->Label2->setFont(title);
    // The page headers are never cut off or scrolled: the window is at least as wide as they
    // are in the language shown, however it was opened.
    ui->StbItem->tabBar()->setUsesScrollButtons(false);
    ui->StbItem->tabBar()->setElideMode(Qt::ElideNone);
    if (!m_bBaseInfoLoaded)
        InitialData();
    SelectPage(SourcePage);
}

void frmTransactWizard::LoadCaptions()
{
    const std::pair<QWidget*, const char16_t*> captions[] = {
        {ui->cmdCancel, u"取消(&C)"},
        {ui->cmdPrev, u"上一步(&P)"},
        {ui->cmdNext, u"下一步(&N)"},
        {ui->cmdFinished, u"执行(&F)"},
        {ui->cmdHelp, u"帮助(F1)"},
        {ui->cmdCheck, u"开始检查"},
        {ui->CmdShow, u"检查结果"},
        {ui->Label2, u"欢迎使用Q/9账套结转工具"},
        {ui->Label3, u"Q/9账套结转工具是专为Q/9老用户定制的历史数据结转工具。它主要完成以下工作："},
        {ui->Label4, u"主要适用于以下情形："},
        {ui->Label5, u"您可以按以下步骤使用此工具。"},
        {ui->Label7_0, u"1.总账一定要启用,否则不能结转"},
        {ui->Label7_1, u"2.除现金、固定资产外所有子系统的期间，都要比总账期间大一期。否则不能结转"},
        {ui->Label7_2, u"3.现金、固定资产系统和总账系统相同期间。否则不能结转"},
        {ui->Label7_3, u"4.有进行序列号管理的物料，在结转期间及之后期间不能有业务发生。否则不能结转"},
        {ui->lblLog, u"上机日志是否结转："},
        {ui->lblYearFlag, u"当前会计年度期间："},
        {ui->lblitem_0, u"账套管理用户名(&M)："},
        {ui->lblitem_1, u"账套管理口令(&P)："},
        {ui->lblitem_2, u"中间层服务器(&V)："},
        {ui->lblitem_3, u"账套(&H)："},
        {ui->lblitem_4, u"数据库类型(&T)："},
        {ui->lblTip_2, u"工具将自动执行数据检查，只有当账套通过检查时，系统才能执行账套结转"},
        {ui->Label14, u"说明："},
        {ui->lblDisplayExecuteSQL, u"执行数据检查："},
        {ui->lblDisplayResult, u"[显示结果]"},
        {ui->lblitem_5, u"数据服务器(&V)："},
        {ui->lblitem_6, u"数据库类型(&T)："},
        {ui->lblitem_7, u"系统用户名(&M)："},
        {ui->lblitem_8, u"系统口令(&P)："},
        {ui->lblitem_9, u"账套号(&C)："},
        {ui->Label1, u"账套名(&B)："},
        {ui->Label6, u"数据库文件路径(&D)："},
        {ui->lblitem_10, u"结转账套会计年度(&Y)："},
        {ui->lblitem_11, u"结转账套会计期间(&Z)："},
    };
    vb::ErrObject err;
    vb::RunOn(err, [&] { setWindowTitle(GetLangText(u"账套结转工具"_s)); });
    for (const auto& [control, text] : captions) {
        const QString caption = GetLangText(QString::fromUtf16(text));
        vb::RunOn(err, [&] {
            if (auto* label = qobject_cast<QLabel*>(control))
                label->setText(caption);
            else if (auto* button = qobject_cast<QAbstractButton*>(control))
                button->setText(caption);
        });
    }
    const char16_t* tabs[] = {u"欢迎使用(&W)", u"源数据库(&S)",   u"结转前摘要(&Y)",
                              u"数据检查(C)",  u"目标数据库(&O)", u"结转成效(&R)"};
    for (int page = 0; page < 6; ++page)
        vb::RunOn(err, [&] { ui->StbItem->setTabText(page, GetLangText(QString::fromUtf16(tabs[page]))); });
    NameUnlabelledControls();
}

// Each label's access key moves to the field it names; the fields without a key of their
// own are named by their label too, so that assistive tools find each field by its label.
void frmTransactWizard::SetBuddies()
{
    const std::pair<QLabel*, QWidget*> buddies[] = {
        {ui->lblitem_0, ui->Txtuid_0},
        {ui->lblitem_1, ui->TxtPassword_0},
        {ui->lblitem_2, ui->Cobdbserver_0},
        {ui->lblitem_3, ui->txtDB},
        {ui->lblitem_4, ui->cobDBMS_0},
        {ui->lblYearFlag, ui->txtYearPeriod},
        {ui->lblLog, ui->chkLog},
        {ui->lblitem_5, ui->Cobdbserver_1},
        {ui->lblitem_6, ui->cobDBMS_1},
        {ui->lblitem_7, ui->Txtuid_1},
        {ui->lblitem_8, ui->TxtPassword_1},
        {ui->lblitem_9, ui->txtAcctNum},
        {ui->Label1, ui->TxtAccName},
        {ui->Label6, ui->txtDBDir},
        {ui->lblitem_10, ui->TxtYear},
        {ui->lblitem_11, ui->TxtPeriod},
        {ui->lblDisplayExecuteSQL, ui->pgbShow},
        {ui->lblTag, ui->pbarTag},
    };
    for (const auto& [label, field] : buddies)
        label->setBuddy(field);
}

// The controls no label names get a name for screen readers: each "..." button the title of
// the window it opens, the year's up-down control the year's, a server box's edit field its
// box's.
void frmTransactWizard::NameUnlabelledControls()
{
    ui->cmdSelDB->setAccessibleName(GetLangText(u"选择数据库实体"_s));
    ui->cmdSelDir->setAccessibleName(GetLangText(u"选择路径"_s));
    WizardSupport::NameAs(*ui->UpYear, *ui->TxtYear);
    for (QComboBox* server : {ui->Cobdbserver_0, ui->Cobdbserver_1})
        WizardSupport::NameEditField(*server);
    // The page headers and the result's scrolling area take the focus too.
    const QString steps = GetLangText(u"结转步骤"_s);
    ui->StbItem->setAccessibleName(steps);
    ui->StbItem->tabBar()->setAccessibleName(steps);
    ui->resultArea->setAccessibleName(GetLangText(u"结转结果"_s));
}

void frmTransactWizard::ConnectHandlers()
{
    using Publics::Handler;
    connect(ui->cmdNext, &QPushButton::clicked, this, Handler(this, &frmTransactWizard::cmdNext_Click));
    connect(ui->cmdPrev, &QPushButton::clicked, this, Handler(this, &frmTransactWizard::cmdPrev_Click));
    connect(ui->cmdHelp, &QPushButton::clicked, this, Handler(this, &frmTransactWizard::cmdHelp_Click));
    connect(ui->cmdCancel, &QPushButton::clicked, this, Handler(this, &frmTransactWizard::cmdCancel_Click));
    connect(ui->cmdFinished, &QPushButton::clicked, this, Handler(this, &frmTransactWizard::cmdFinished_Click));
    connect(ui->cmdSelDB, &QPushButton::clicked, this, Handler(this, &frmTransactWizard::cmdSelDB_Click));
    connect(ui->cmdCheck, &QPushButton::clicked, this, Handler(this, &frmTransactWizard::cmdCheck_Click));
    connect(ui->CmdShow, &QPushButton::clicked, this, Handler(this, &frmTransactWizard::CmdShow_Click));
    connect(ui->cmdSelDir, &QPushButton::clicked, this, Handler(this, &frmTransactWizard::cmdSelDir_Click));
    connect(ui->StbItem, &QTabWidget::currentChanged, this, Handler(this, &frmTransactWizard::StbItem_Click));
    // The up-down control follows the year typed beside it and steps it. A scroll bar steps
    // down from its top arrow, the Up key and the wheel turned up; an up-down control steps
    // up: each step (all but a drag of the handle, which already follows the inverted bar) is
    // turned round before it is taken.
    connect(ui->UpYear, &QScrollBar::actionTriggered, this, Handler([this](int action) {
        const bool dragged = action == QAbstractSlider::SliderMove && ui->UpYear->isSliderDown();
        if (action != QAbstractSlider::SliderNoAction && action != QAbstractSlider::SliderToMinimum
            && action != QAbstractSlider::SliderToMaximum && !dragged)
            ui->UpYear->setSliderPosition(2 * ui->UpYear->value() - ui->UpYear->sliderPosition());
    }));
    // Off, the control only follows the field, whatever value a screen reader gives it.
    connect(ui->UpYear, &QScrollBar::valueChanged, this, Handler([this](int year) {
                if (ui->UpYear->isEnabled())
                    ui->TxtYear->setText(QString::number(year));
                else
                    FollowYearField(ui->TxtYear->text());
            }));
    connect(ui->TxtYear, &QLineEdit::textChanged, this, Handler(this, &frmTransactWizard::FollowYearField));
    // A year has four digits at most and a period two: the fields take nothing else.
    ui->TxtYear->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,4}"_s), ui->TxtYear));
    ui->TxtPeriod->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,2}"_s), ui->TxtPeriod));
    ui->StbItem->installEventFilter(this);
    ui->StbItem->tabBar()->installEventFilter(this);
    ui->txtAcctNum->installEventFilter(this);
    ui->TxtAccName->installEventFilter(this);
}

void frmTransactWizard::InitialData()
{
    try {
        for (QComboBox* dbms : {ui->cobDBMS_0, ui->cobDBMS_1}) {
            dbms->addItem(u"MS SQLServer"_s);
            dbms->setCurrentIndex(0);
            dbms->setEnabled(false);
        }
        const RegEditor registry;
        const QString key = mdSysPath::GetEditionPath(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\RZMIDDLEWARE"_s, QString());
        ui->Txtuid_0->setText(vb::CStr(registry.Read(key, u"LoginName"_s, u"Admin"_s)));
        ui->Cobdbserver_0->setEditText(Publics::GetComputerNameStr());
    } catch (const vb::Error& error) {
        Publics::ShowWarning(u"frmTransactWizard::InitialData"_s + error.description());
    }
}

void frmTransactWizard::InitBaseInfo(KeyDict& params)
{
    // Each statement on its own: a failure is told and the next one still runs.
    const auto step = [](const std::function<void()>& statement) {
        vb::ErrObject err;
        if (!vb::RunOn(err, statement))
            Publics::ShowWarning(u"frmTransactWizard::InitBaseInfo()"_s);
    };
    step([&] { m_strZTType = TextOf(params, u"ZTType"_s); });
    step([&] {
        QString user = TextOf(params, u"User"_s);
        if (vb::Trim(user).isEmpty())
            user = BaseTransact::GetActMgrUserID();
        ui->Txtuid_1->setText(user);
    });
    step([&] {
        const QString password = TextOf(params, u"PWD"_s);
        ui->TxtPassword_0->setText(password);
        ui->TxtPassword_1->setText(password);
    });
    step([&] {
        QString server = TextOf(params, u"Server"_s);
        if (vb::Trim(server).isEmpty())
            server = BaseTransact::GetActMgrServerName();
        const QString computer = Publics::GetComputerNameStr().toUpper();
        for (QComboBox* combo : {ui->Cobdbserver_0, ui->Cobdbserver_1}) {
            combo->addItem(computer);
            combo->setEditText(server.isEmpty() ? computer : server);
        }
        if (server.compare(computer, Qt::CaseInsensitive) == 0)
            ui->Cobdbserver_0->setCurrentIndex(0);
    });
    step([&] {
        const QString dbms = BaseTransact::GetActMgrDBMSName();
        const ado::RecordsetPtr list = BaseTransact::GetDBMSList();
        if (!list) {
            // The list starts empty at every opening after the first: append rather than
            // insert behind an entry that is not there.
            for (QComboBox* combo : {ui->cobDBMS_0, ui->cobDBMS_1}) {
                combo->insertItem(std::min(1, combo->count()), u"SQL Server 7.0/2000"_s, 1);
                combo->setCurrentIndex(std::min(1, combo->count() - 1));
            }
            return;
        }
        // Each entry carries its own row's type, and the manager's system is selected (the
        // first row when none matches), also behind the fixed entry of the first opening.
        const int first = ui->cobDBMS_0->count();
        int selected = 0;
        for (int i = 0; !list->Eof(); ++i, list->MoveNext()) {
            const QString name = vb::CStr(list->Fields()[u"FName"_s].Value());
            const QString entry = name + u' ' + vb::CStr(list->Fields()[u"FVersion"_s].Value());
            if (name == dbms)
                selected = i;
            const qint32 typeId = vb::CLng(list->Fields()[u"FTypeID"_s].Value());
            for (QComboBox* combo : {ui->cobDBMS_0, ui->cobDBMS_1})
                combo->addItem(entry, typeId);
        }
        ui->cobDBMS_0->setCurrentIndex(std::min(first + selected, ui->cobDBMS_0->count() - 1));
        ui->cobDBMS_1->setCurrentIndex(std::min(first + selected, ui->cobDBMS_1->count() - 1));
    });
    step([&] {
        if (!vb::Trim(ui->cobDBMS_0->currentText()).isEmpty())
            return;
        const QString dbms = TextOf(params, u"DBMS"_s);
        const QString entry = vb::Trim(dbms).isEmpty() ? u"SQL Server 7.0/2000"_s : dbms;
        for (QComboBox* combo : {ui->cobDBMS_0, ui->cobDBMS_1}) {
            const int at = std::min(1, combo->count());
            combo->insertItem(at, entry, 1);
            combo->setCurrentIndex(at);
        }
    });
    step([&] { ui->txtDB->setText(TextOf(params, u"DBName"_s)); });
    if (!vb::Trim(ui->txtDB->text()).isEmpty()) {
        step([&] {
            KeyDict source;
            source.SetItem(u"User"_s, ui->Txtuid_0->text());
            source.SetItem(u"SourcePassword"_s, ui->TxtPassword_0->text());
            source.SetItem(u"Sourcedbserver"_s, ui->Cobdbserver_0->currentText());
            source.SetItem(u"SourceDB"_s, ui->txtDB->text());
            source.SetItem(u"SourceDBMS"_s, ui->cobDBMS_0->currentText());
            source.SetItem(u"SourceDBType"_s, ui->cobDBMS_0->currentData().toInt());
            BaseTransact::GetSourcePeriodInfo(source);
            const qint32 year = vb::CLng(source.GetValue(u"Year"_s, 0));
            const qint32 period = vb::CLng(source.GetValue(u"Period"_s, 0));
            m_lPeriodConst = vb::CLng(source.GetValue(u"PeriodConst"_s, 12));
            ui->lblYearFlag->setText(GetLangText(u"源数据库当前会计年度期间："_s));
            ShowYearPeriod(year, period);
        });
    }
    m_bBaseInfoLoaded = true;
}

// The source's year and period on the source page; empty when both are 0.
void frmTransactWizard::ShowYearPeriod(qint32 year, qint32 period)
{
    ui->txtYearPeriod->setText(year != 0 || period != 0 ? QString::number(year) + GetLangText(u"年第"_s) + QString::number(period)
                                                              + GetLangText(u"期"_s)
                                                        : QString());
}

frmTransactWizard::Page frmTransactWizard::CurrentPage() const
{
    return Page(ui->StbItem->currentIndex());
}

void frmTransactWizard::SelectPage(Page page)
{
    // The header of the welcome or summary page is switched on while the buttons show it.
    ui->StbItem->setTabEnabled(page, true);
    ui->StbItem->setCurrentIndex(page);
    RefreshButtons();
}

void frmTransactWizard::StbItem_Click()
{
    RefreshButtons();
}

// The welcome and summary pages cannot be chosen by their headers: a header that is not the
// shown page's is switched off (a tab bar moves away from a current tab switched off). While
// a page's work runs every other page is off, with its fields and commands, so that nothing
// the work reads changes under it.
void frmTransactWizard::SwitchHeaders()
{
    for (int page = WelcomePage; page <= ResultPage; ++page) {
        const bool buttonsOnly = page == WelcomePage || page == SummaryPage;
        ui->StbItem->setTabEnabled(page, m_workingPage ? page == *m_workingPage : !buttonsOnly || page == CurrentPage());
    }
}

// The window is held on the page until EndPageWork: the other pages, Previous, Next and
// Finish are off; Help and Cancel stay.
void frmTransactWizard::BeginPageWork(Page page)
{
    m_workingPage = page;
    m_bFinishBeforeWork = ui->cmdFinished->isEnabled();
    ui->cmdFinished->setEnabled(false);
    SelectPage(page);
}

void frmTransactWizard::EndPageWork()
{
    // Clicks and keys held back while a statement ran land now, on the pages still off,
    // rather than on the pages given back.
    vb::DoEvents();
    m_workingPage.reset();
    if (!ui)
        return;
    ui->cmdFinished->setEnabled(m_bFinishBeforeWork);
    RefreshButtons();
}

void frmTransactWizard::RefreshButtons()
{
    SwitchHeaders();
    if (m_workingPage) {
        ui->cmdPrev->setEnabled(false);
        ui->cmdNext->setEnabled(false);
        return;
    }
    switch (CurrentPage()) {
    case WelcomePage:
        ui->Frame1_0->setEnabled(true);
        ui->Frame1_1->setEnabled(false);
        ui->cmdPrev->setEnabled(false);
        ui->cmdNext->setEnabled(true);
        break;
    case SourcePage:
        ui->Frame1_0->setEnabled(false);
        ui->Frame1_1->setEnabled(true);
        ui->cmdPrev->setEnabled(false);
        ui->cmdNext->setEnabled(true);
        break;
    case SummaryPage:
    case CheckPage:
    case TargetPage:
        ui->cmdPrev->setEnabled(true);
        ui->cmdNext->setEnabled(true);
        break;
    case ResultPage:
        ui->cmdPrev->setEnabled(true);
        ui->cmdNext->setEnabled(false);
        break;
    }
}

void frmTransactWizard::cmdNext_Click()
{
    vb::ErrObject err;
    vb::RunOn(err, [&] {
        switch (CurrentPage()) {
        case SourcePage:
            if (vb::Trim(ui->txtDB->text()).isEmpty()) {
                SelectPage(SourcePage);
                ui->txtDB->setFocus();
                Publics::ShowWarning(u"源数据库的数据实体不能为空！"_s);
            } else if (ui->txtYearPeriod->text().isEmpty()) {
                Publics::ShowWarning(u"该账套未启用,不能进行结转!"_s);
            } else if (m_strSrcConnect.isEmpty()) {
                Publics::ShowWarning(u"没有选择源账套"_s);
            } else {
                SelectPage(CheckPage);
                cmdCheck_Click();
            }
            break;
        case CheckPage:
            if (!m_bChecked)
                Publics::ShowWarning(u"未进行数据检查，不能进行账套结转!"_s);
            else if (!m_bPassed)
                Publics::ShowWarning(u"数据检查未通过，不能进行账套结转!"_s);
            else
                SelectPage(TargetPage);
            break;
        case TargetPage:
            if (ValidateTarget()) {
                // A set carried forward in this window is not carried again from it.
                ui->cmdFinished->setEnabled(!m_bCarried);
                SelectPage(ResultPage);
            }
            break;
        case WelcomePage:
        case SummaryPage:
        case ResultPage: SelectPage(Page(CurrentPage() + 1)); break;
        }
    });
}

void frmTransactWizard::cmdPrev_Click()
{
    switch (CurrentPage()) {
    case WelcomePage:
    case SourcePage: return;
    case CheckPage: SelectPage(SourcePage); return;
    default: SelectPage(Page(CurrentPage() - 1));
    }
}

void frmTransactWizard::cmdHelp_Click()
{
    vb::ErrObject err;
    if (!vb::RunOn(err, [] { MMTS::ShowHelpKey(KeyF1, HelpTopic, QString(), 0, QString(), 2); }))
        Publics::ShowWarning(err.error().description());
}

void frmTransactWizard::cmdCancel_Click()
{
    if (RefusedWhileCarrying())
        return;
    m_bResult = false;
    done(QDialog::Rejected);
}

// Escape and the window's close button come here too.
void frmTransactWizard::reject()
{
    Publics::Guarded([this] {
        if (!RefusedWhileCarrying())
            QDialog::reject();
    });
}

// A carry-forward cannot be stopped halfway: while it runs the window stays, and the result
// page says why (once per carry-forward).
bool frmTransactWizard::RefusedWhileCarrying()
{
    if (m_workingPage != ResultPage)
        return false;
    SelectPage(ResultPage);
    if (!m_bToldCarrying)
        AppendResultInfoMation(CarryingNotice());
    m_bToldCarrying = true;
    return true;
}

QString frmTransactWizard::CarryingNotice()
{
    return GetLangText(u"账套结转正在进行，请等待结转完成后再关闭。"_s);
}

void frmTransactWizard::Form_KeyDown(int keyCode, Qt::KeyboardModifiers)
{
    if (keyCode == Qt::Key_F1)
        cmdHelp_Click();
}

void frmTransactWizard::keyPressEvent(QKeyEvent* event)
{
    Publics::Guarded([&] {
        if (event->key() == Qt::Key_F1) {
            Form_KeyDown(event->key(), event->modifiers());
            return;
        }
        // Escape closes the window as Cancel does.
        if (event->key() == Qt::Key_Escape) {
            cmdCancel_Click();
            return;
        }
        QDialog::keyPressEvent(event);
    });
}

bool frmTransactWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (ui && Publics::Guarded([&] { return FilterEvent(watched, event); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

// F1 on the tab control; the typing limits of the account number and name, for keys and
// for what an input method commits. True when the event is consumed.
bool frmTransactWizard::FilterEvent(QObject* watched, QEvent* event)
{
    const bool keyPress = event->type() == QEvent::KeyPress;
    if (keyPress && (watched == ui->StbItem || watched == ui->StbItem->tabBar())) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1)
            return false;
        Form_KeyDown(key->key(), key->modifiers());
        return true;
    }
    if (watched != ui->txtAcctNum && watched != ui->TxtAccName)
        return false;
    const qint32 limit = watched == ui->TxtAccName ? 255 : 80;
    const QString text = static_cast<QLineEdit*>(watched)->text();
    if (keyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        return !typed.isEmpty() && !AcceptNameKey(text, typed.at(0), limit);
    }
    if (event->type() == QEvent::InputMethod) {
        // Each committed character passes as a typed key would, and none beyond the limit.
        auto* input = static_cast<QInputMethodEvent*>(event);
        QString kept;
        for (const QChar c : input->commitString())
            if (AcceptNameKey(text + kept, c, limit))
                kept += c;
        if (kept != input->commitString())
            input->setCommitString(kept, input->replacementStart(), input->replacementLength());
    }
    return false;
}

void frmTransactWizard::ShowTagProgress(bool show)
{
    ui->lblTag->setVisible(show);
    ui->pbarTag->setVisible(show);
    if (show)
        ui->pbarTag->setValue(0);
    const int height = (show ? HeightWithProgress : HeightWithoutProgress) / TwipsPerPixel;
    resize(width(), std::max(height, minimumSizeHint().height()));
}

// The year's up-down control stands on the year typed, when it is a whole number.
void frmTransactWizard::FollowYearField(const QString& year)
{
    bool whole = false;
    const int value = year.toInt(&whole);
    const QSignalBlocker quiet(ui->UpYear);
    if (whole)
        ui->UpYear->setValue(value);
}

void frmTransactWizard::RefreshpbarTag(const QString& text, int value)
{
    if (!ui)
        return;
    ui->lblTag->setText(text);
    ui->pbarTag->setValue(value);
    ui->lblTag->repaint();
    ui->pbarTag->repaint();
    vb::DoEvents();
}

void frmTransactWizard::AppendResultInfoMation(const QString& text)
{
    if (!ui)
        return;
    SetResultText(ui->lblResult->text() + u"\r\n"_s + text);
}

// The result text takes the focus (to be read and copied by keys) once there is some: an
// empty stop would be a control without a name.
void frmTransactWizard::SetResultText(const QString& text)
{
    ui->lblResult->setText(text);
    ui->lblResult->setFocusPolicy(text.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
}

qint32 frmTransactWizard::GetLength(const QString& text)
{
    return TransactRules::GetLength(text);
}
