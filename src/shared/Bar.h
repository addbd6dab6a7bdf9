// The progress window as its owner sees it. The owner handles Active and calls Show; Show
// keeps the modal window up until the job, which runs inside the owner's Active handler,
// calls Unload. SetMsg changes the window's message while the job runs.
#pragma once

#include <QObject>
#include <QPointer>
#include <exception>

class FrmProgBar;
class clsPass;

class Bar : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Shows the window modally and returns once the job has unloaded it. An error that the
    // owner's Active handler let escape closes the window and is raised here.
    void Show();
    // Error 91 outside Show, once Unload has run.
    void SetMsg(const QString& msg);
    void Unload();

Q_SIGNALS:
    void Active();

private:
    void m_clsPass_Active();

    QPointer<FrmProgBar> m_Frm;
    QPointer<clsPass> m_clsPass;
    std::exception_ptr m_jobError;
};
