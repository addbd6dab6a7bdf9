// The progress window's handlers. Activation reaches the owner's job through the relay;
// the job's messages land in labMsg and pump the event loop so the window repaints.
#include "shared/FrmProgBar.h"

#include "shared/EventGuard.h"
#include "shared/clsPass.h"
#include "shared/mdlLanguage.h"
#include "ui_FrmProgBar.h"
#include "vb/vb.h"
#include "win32/Win32.h"

#include <QDir>
#include <QEvent>

using namespace Qt::StringLiterals;

FrmProgBar::FrmProgBar(clsPass* relay, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(std::make_unique<Ui::FrmProgBar>()),
      m_clsPass(relay)
{
    ui->setupUi(this);
    connect(relay, &clsPass::SetMsg, this, Publics::Handler(this, &FrmProgBar::m_clsPass_SetMsg));
    connect(relay, &clsPass::Unload, this, Publics::Handler(this, &FrmProgBar::m_clsPass_Unload));
    Form_Load();
}

FrmProgBar::~FrmProgBar() = default;

void FrmProgBar::reject()
{}

bool FrmProgBar::event(QEvent* e)
{
    // Qt also activates the window when the user comes back from another application; the
    // job is already running then and must not start again inside itself.
    if (e->type() == QEvent::WindowActivate && !m_activated)
        Publics::Guarded([this] { Form_Activate(); });
    return QDialog::event(e);
}

void FrmProgBar::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    QMetaObject::invokeMethod(
        this,
        Publics::Handler([this] {
            if (!m_activated)
                Form_Activate();
        }),
        Qt::QueuedConnection);
}

void FrmProgBar::Form_Load()
{
    mdlLanguage::SetFormFont(this);
    // The title names the window for the taskbar and a screen reader; the job's messages
    // say what it waits for.
    setWindowTitle(mdlLanguage::GetLangText(u"请稍候"_s));
    // Without its animation the window still shows the job's messages.
    try {
        ui->Ani->Open(QDir(win32::AppPath()).filePath(u"RZBook.Ani"_s));
        ui->Ani->Play();
    } catch (const vb::Error&) {
    }
}

void FrmProgBar::Form_Activate()
{
    m_activated = true;
    if (m_clsPass)
        m_clsPass->SetActive();
}

void FrmProgBar::Form_Unload()
{
    ui->Ani->Stop();
    ui->Ani->Close();
}

void FrmProgBar::m_clsPass_SetMsg(const QString& msg)
{
    ui->labMsg->setText(msg);
    vb::DoEvents();
}

void FrmProgBar::m_clsPass_Unload()
{
    vb::DoEvents();
    Form_Unload();
    done(QDialog::Accepted);
}
