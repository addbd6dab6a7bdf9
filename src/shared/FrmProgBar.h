// The progress window: a one-line message and a looping book animation, shown modally while
// its owner's job runs inside the window's activation (see Bar). It closes only when the
// job unloads it through the relay; the user cannot close it half-way.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class clsPass;

namespace Ui {
class FrmProgBar;
}

class FrmProgBar : public QDialog
{
    Q_OBJECT

public:
    explicit FrmProgBar(clsPass* relay, QWidget* parent = nullptr);
    ~FrmProgBar() override;

    // Escape and the window's close request would leave the job running behind a closed
    // window; the job's Unload is the one way out.
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void m_clsPass_SetMsg(const QString& msg);
    void m_clsPass_Unload();

    std::unique_ptr<Ui::FrmProgBar> ui;
    QPointer<clsPass> m_clsPass;
    // Active is raised once per showing, at its first activation: the window is modal and
    // its job shows nothing of its own, so a later activation can only come from another
    // application. A platform that never activates windows (offscreen) gets its one
    // activation from the show.
    bool m_activated = false;
};
