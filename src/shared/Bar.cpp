// Bar wires a fresh relay and window for each Show. Show's own frame owns both for as long
// as the modal loop runs, so Unload, called from deep inside that loop, only lets go of
// them; they are destroyed once the loop has ended.
#include "shared/Bar.h"

#include "shared/FrmProgBar.h"
#include "shared/clsPass.h"
#include "vb/vb.h"

#include <memory>

using namespace Qt::StringLiterals;

void Bar::Show()
{
    auto relay = std::make_unique<clsPass>();
    auto form = std::make_unique<FrmProgBar>(relay.get());
    connect(relay.get(), &clsPass::Active, this, &Bar::m_clsPass_Active);
    m_clsPass = relay.get();
    m_Frm = form.get();
    m_jobError = nullptr;
    m_Frm->exec();
    if (m_jobError)
        std::rethrow_exception(std::exchange(m_jobError, nullptr));
}

void Bar::SetMsg(const QString& msg)
{
    if (!m_clsPass)
        vb::Raise(vb::err::ObjectVariableNotSet, u"Bar.SetMsg"_s);
    m_clsPass->SetMsg(msg);
}

void Bar::Unload()
{
    if (!m_clsPass)
        vb::Raise(vb::err::ObjectVariableNotSet, u"Bar.Unload"_s);
    m_clsPass->Unload();
    m_Frm = nullptr;
    m_clsPass = nullptr;
    vb::DoEvents();
}

void Bar::m_clsPass_Active()
{
    // An error thrown through the window's activation would leave the modal loop running
    // with no job left to end it; keep it for Show to raise instead.
    try {
        Q_EMIT Active();
    } catch (...) {
        m_jobError = std::current_exception();
        if (m_clsPass)
            Unload();
    }
}
