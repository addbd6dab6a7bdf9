// The wizard driven headless through its real widgets on the embedded server: a test opens
// the one wizard of the process modally and acts in it once it is up, answering the boxes
// it shows and the dialogs it opens above itself.
#pragma once

#include "dbadmin/CRZAc.h"
#include "registry/Registry.h"
#include "fixtures/SampleSet.h"
#include "shared/GlobalState.h"
#include "shared/mdSysPath.h"
#include "suite/AcctMgr.h"
#include "support/EmbeddedServer.h"
#include "support/LanguageFixture.h"
#include "support/MsgBoxRecorder.h"
#include "winfs/Paths.h"
#include "wizard/frmSelDB.h"
#include "wizard/frmTransactWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wizard_test {

// Message texts, printed as the texts they are when a comparison fails.
struct Texts : QStringList
{
    using QStringList::QStringList;
    Texts(const QStringList& texts) : QStringList(texts) {}
    friend void PrintTo(const Texts& texts, std::ostream* out) { *out << '[' << texts.join(u" | "_s).toStdString() << ']'; }
};

using testing_support::Login;
using testing_support::Password;
inline const QString Server = u"(local)"_s;
inline const QString SourceDB = u"SRC2026"_s;
inline const QString SourceName = u"源数据公司"_s;

class WizardTest : public testing_support::EmbeddedServer
{
protected:
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        testing_support::UseLanguage(u"chs"_s);
        // The product installed as the build lays it out, its path registered as an
        // installation registers it.
        const QString rzCom = qEnvironmentVariable("MIROVANE_APP_PATH");
        mdSysPath::ResetForTest(winfs::ToWindowsPath(rzCom + u"/carryforward.exe"_s));
        registry::Write(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\SARNOVA\\RZPRODUCT"_s, u"Path"_s,
                        winfs::ToWindowsPath(QDir(rzCom + u"/../.."_s).absolutePath()));
        g_objRZAc.reset();
        Publics::g_strMidServer.clear();
        Publics::g_objDirAccessor.reset();
        // The middle-tier login the installation names, which the wizard also offers for
        // the source: here the server's own.
        registry::Write(mdSysPath::GetEditionPath(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\RZMIDDLEWARE"_s, QString()),
                        u"LoginName"_s, Login);
    }

    void TearDown() override
    {
        frmTransactWizard::ReleaseDefaultInstance();
        frmSelDB::Unload();
        Publics::g_objDirAccessor.reset();
        g_objRZAc.reset();
        mdSysPath::ResetForTest();
        EmbeddedServer::TearDown();
    }

    // Opens the wizard (through ShowMe when params are given) and lets the user act once it
    // is up; the user's last act closes it. The result of ShowMe, or false.
    static bool Run(const std::function<void(frmTransactWizard&)>& user, KeyDict* params = nullptr)
    {
        frmTransactWizard& wizard = frmTransactWizard::DefaultInstance();
        std::function<void()> act = [&] {
            if (QApplication::activeModalWidget() != &wizard)
                QTimer::singleShot(10, &wizard, act);
            else
                user(wizard);
        };
        QTimer::singleShot(0, &wizard, act);
        // A window that wrongly stays open fails the test instead of hanging it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &wizard, [&] {
            ADD_FAILURE() << "the wizard stayed open";
            QWidget* modal = QApplication::activeModalWidget();
            while (modal && modal != &wizard) {
                modal->close();
                modal = QApplication::activeModalWidget();
            }
            wizard.reject();
        });
        guard.start(120000);
        if (params)
            return wizard.ShowMe(*params);
        wizard.ShowModal();
        return false;
    }

    // Acts in the next dialog that opens above the wizard (the chooser, the folder browser,
    // the results window, the long-text dialog), once it is up.
    static void WhenDialogOpens(std::function<void(QWidget&)> act)
    {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [act, poll] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == &frmTransactWizard::DefaultInstance())
                QTimer::singleShot(10, *poll);
            else
                act(*modal);
        };
        QTimer::singleShot(0, *poll);
    }

    template <class T>
    static T* Find(frmTransactWizard& wizard, const char* name)
    {
        T* control = wizard.Body()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    static QPushButton* Button(frmTransactWizard& wizard, const char* name) { return Find<QPushButton>(wizard, name); }
    static QLineEdit* Edit(frmTransactWizard& wizard, const char* name) { return Find<QLineEdit>(wizard, name); }
    static QComboBox* Combo(frmTransactWizard& wizard, const char* name) { return Find<QComboBox>(wizard, name); }
    static int Page(frmTransactWizard& wizard) { return Find<QTabWidget>(wizard, "StbItem")->currentIndex(); }

    // The texts of the boxes shown since the last call.
    Texts TakeBoxes()
    {
        Texts texts;
        for (; m_seen < boxes.boxes().size(); ++m_seen)
            texts.append(boxes.boxes()[m_seen].text);
        return texts;
    }

    // A sample set made on the server, registered with the account-set manager under a
    // number and name, as the suite registers its account sets.
    static fixtures::SampleSetInfo MakeSource(const QString& dbName = SourceDB, int year = 2026, int period = 12,
                                              const fixtures::SampleOptions& options = {}, const QString& name = SourceName)
    {
        static int registered = 0;
        const fixtures::SampleSetInfo info = fixtures::SampleSet::Create(Server, Login, Password, dbName, year, period, options);
        suite::AcctMgr().AddAccount(u"%1"_s.arg(++registered, 2, 10, QChar(u'0')), name,
                                    u"Provider=SQLOLEDB.1;User ID=%1;Password=%2;Data Source=%3;Initial Catalog=%4"_s.arg(
                                        Login, Password, Server, dbName),
                                    0, 1, Server, Login, Password, dbName, info.version);
        return info;
    }

    // Chooses the registered set in the chooser that cmdSelDB opens, after a look at the
    // chooser when one is asked for.
    static void ChooseSource(frmTransactWizard& wizard, const QString& dbName = SourceDB,
                             const std::function<void(QWidget&)>& look = {})
    {
        WhenDialogOpens([dbName, look](QWidget& chooser) {
            if (look)
                look(chooser);
            auto* list = chooser.findChild<QTreeWidget*>(u"lvDB"_s);
            for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(1) == dbName)
                    list->setCurrentItem(list->topLevelItem(i));
            chooser.findChild<QPushButton*>(u"OKButton"_s)->click();
        });
        Button(wizard, "cmdSelDB")->click();
    }

    testing_support::MsgBoxRecorder boxes;

private:
    size_t m_seen = 0;
};

} // namespace wizard_test
