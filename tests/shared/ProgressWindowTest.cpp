// The progress window runs its owner's job inside Active while the modal window is up,
// shows each message, closes on Unload and lets Show return; without its animation file it
// works the same, and a job's escaped error closes it and reaches the owner.
#include "shared/Bar.h"
#include "support/ErrorNumber.h"
#include "support/LanguageFixture.h"
#include "ui/Animation.h"
#include "vb/Error.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QDialog* OpenProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"FrmProgBar"_s && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// What the job saw of the window while it ran.
struct JobView
{
    int actives = 0;
    bool modalWhileRunning = false;
    QStringList messagesShown;
    bool animationPlaying = false;
    QString name; // as a screen reader reads the window
};

// Shows a new Bar whose job posts the messages, looks at the window after each, and unloads.
JobView RunJob(const QStringList& messages, const QString& grabFile = QString())
{
    JobView view;
    Bar bar;
    QObject::connect(&bar, &Bar::Active, [&] {
        ++view.actives;
        QDialog* form = OpenProgressWindow();
        view.modalWhileRunning = form && form->isModal();
        if (!form)
            return bar.Unload();
        view.animationPlaying = form->findChild<ui::Animation*>(u"Ani"_s)->isPlaying();
        view.name = QAccessible::queryAccessibleInterface(form)->text(QAccessible::Name);
        for (const QString& msg : messages) {
            bar.SetMsg(msg);
            view.messagesShown << form->findChild<QLabel*>(u"labMsg"_s)->text();
        }
        if (!grabFile.isEmpty())
            form->grab().save(grabFile);
        bar.Unload();
    });
    bar.Show();
    return view;
}

class ScopedAppPath
{
public:
    explicit ScopedAppPath(const QString& path) : m_saved(qgetenv("MIROVANE_APP_PATH"))
    {
        qputenv("MIROVANE_APP_PATH", path.toUtf8());
    }
    ~ScopedAppPath() { qputenv("MIROVANE_APP_PATH", m_saved); }

private:
    QByteArray m_saved;
};

} // namespace

TEST(ProgressWindow, RunsTheJobInsideActiveAndReturnsAfterUnload)
{
    const QString grabDir = qEnvironmentVariable("MIROVANE_GRAB_DIR");
    const QStringList messages{u"正在检查: 凭证号是否连续"_s, u"正在修复: 凭证号是否连续"_s};
    // A second Bar after the first runs its own window and job the same way.
    for (int round = 0; round < 2; ++round) {
        const JobView view = RunJob(messages, grabDir.isEmpty() ? QString() : grabDir + u"/FrmProgBar.png"_s);
        EXPECT_EQ(view.actives, 1) << round;
        EXPECT_TRUE(view.modalWhileRunning) << round;
        EXPECT_TRUE(view.animationPlaying) << round;
        EXPECT_EQ(view.messagesShown, messages) << round;
        EXPECT_EQ(OpenProgressWindow(), nullptr) << round;
    }
}

TEST(ProgressWindow, IsNamedInTheLanguageOfTheSuite)
{
    // MIROVANE_GRAB_DIR names a folder for PNGs of the window in each language.
    const QString grabDir = qEnvironmentVariable("MIROVANE_GRAB_DIR");
    const std::pair<QString, QString> cases[] = {{u"chs"_s, u"请稍候"_s}, {u"cht"_s, u"請稍候"_s}, {u"en"_s, u"Please wait"_s}};
    for (const auto& [language, name] : cases) {
        testing_support::UseLanguage(language);
        const QString grabFile = grabDir.isEmpty() ? QString() : grabDir + u"/FrmProgBar_"_s + language + u".png"_s;
        EXPECT_EQ(RunJob({u"正在修复"_s}, grabFile).name, name) << language.toStdString();
    }
}

TEST(ProgressWindow, ComingBackFromAnotherApplicationDoesNotStartTheJobAgain)
{
    int actives = 0;
    Bar bar;
    QObject::connect(&bar, &Bar::Active, [&] {
        ++actives;
        if (QDialog* form = OpenProgressWindow()) {
            QEvent away(QEvent::WindowDeactivate);
            QEvent back(QEvent::WindowActivate);
            QApplication::sendEvent(form, &away);
            QApplication::sendEvent(form, &back);
        }
        bar.SetMsg(u"正在修复"_s);
        bar.Unload();
    });
    bar.Show();
    EXPECT_EQ(actives, 1);
}

TEST(ProgressWindow, WorksWithoutItsAnimationFile)
{
    QTemporaryDir emptyComponentFolder;
    const ScopedAppPath appPath(emptyComponentFolder.path());
    const JobView view = RunJob({u"正在修复"_s});
    EXPECT_EQ(view.actives, 1);
    EXPECT_FALSE(view.animationPlaying);
    EXPECT_EQ(view.messagesShown, QStringList{u"正在修复"_s});
}

TEST(ProgressWindow, AnErrorEscapingTheJobClosesTheWindowAndReachesTheOwner)
{
    Bar bar;
    QObject::connect(&bar, &Bar::Active, [&] {
        bar.SetMsg(u"正在修复"_s);
        throw vb::Error(1001, u"getConnection"_s, u"登录失败"_s);
    });
    try {
        bar.Show();
        ADD_FAILURE() << "Show returned without the job's error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 1001);
        EXPECT_EQ(e.description(), u"登录失败"_s);
    }
    EXPECT_EQ(OpenProgressWindow(), nullptr);
}

TEST(ProgressWindow, MessagesNeedTheWindowUp)
{
    Bar bar;
    EXPECT_EQ(testing_support::ErrorNumberOf([&] { bar.SetMsg(u"x"_s); }), vb::err::ObjectVariableNotSet);
    EXPECT_EQ(testing_support::ErrorNumberOf([&] { bar.Unload(); }), vb::err::ObjectVariableNotSet);
}
