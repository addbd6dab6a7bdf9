// The wizard by keyboard alone: each label's access key moves to the field it names, every
// button, field and list is reached by Tab, and a source is chosen, checked and carried by
// keys only.
#include "WizardFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

class KeysTest : public WizardTest
{
protected:
    static QWidget* Focused() { return QApplication::focusWidget(); }
    static QString FocusedName() { return Focused() ? Focused()->objectName() : QString(); }

    // Alt with a letter, as the user presses it in the window that has the focus. A button
    // pressed by its key clicks once its press has been shown, a moment later.
    static void Alt(Qt::Key key)
    {
        QWidget* target = Focused() ? Focused() : QApplication::activeWindow();
        QTest::keyClick(target, key, Qt::AltModifier);
        QTest::qWait(400);
    }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Focused(), key, modifiers);
    }
    static void Type(const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, Focused(), Qt::Key_unknown, c, Qt::NoModifier);
    }
    // Makes the wizard the active window, as the desktop does when it opens.
    static void Activate(frmTransactWizard& w)
    {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // The object names Tab visits from the widget, until it comes back.
    static QStringList TabChain(QWidget* start, int most = 60)
    {
        QStringList names;
        start->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < most && Focused(); ++i) {
            names << FocusedName();
            Press(Qt::Key_Tab);
            if (Focused() == start)
                break;
        }
        return names;
    }
};

TEST_F(KeysTest, EveryLabelsAccessKeyMovesToTheFieldItNames)
{
    QStringList sourceFields, targetFields;
    Run([&](frmTransactWizard& w) {
        Activate(w);
        for (Qt::Key key : {Qt::Key_V, Qt::Key_M, Qt::Key_H, Qt::Key_T, Qt::Key_P}) {
            Alt(key);
            sourceFields << FocusedName();
        }
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        for (Qt::Key key : {Qt::Key_V, Qt::Key_T, Qt::Key_M, Qt::Key_B, Qt::Key_D, Qt::Key_Y, Qt::Key_Z}) {
            Alt(key);
            targetFields << FocusedName();
        }
        Button(w, "cmdCancel")->click();
    });
    // On the source page Previous is off, so Alt+P names the password alone. The database
    // types are fixed (switched off), so their keys leave the focus where it was.
    EXPECT_EQ(Texts(sourceFields), (Texts{u"Cobdbserver_0"_s, u"Txtuid_0"_s, u"txtDB"_s, u"txtDB"_s, u"TxtPassword_0"_s}));
    EXPECT_EQ(Texts(targetFields), (Texts{u"Cobdbserver_1"_s, u"Cobdbserver_1"_s, u"Txtuid_1"_s, u"TxtAccName"_s, u"txtDBDir"_s,
                                          u"TxtYear"_s, u"TxtPeriod"_s}));
}

TEST_F(KeysTest, TabReachesEveryButtonFieldAndListOfTheSourceAndTargetPages)
{
    MakeSource();
    QStringList source, target;
    Run([&](frmTransactWizard& w) {
        Activate(w);
        ChooseSource(w);
        Activate(w);
        // The target page's server is locked to the source's once a source is chosen.
        source = TabChain(Edit(w, "Txtuid_0"));
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        target = TabChain(Edit(w, "Txtuid_1"));
        Button(w, "cmdCancel")->click();
    });
    for (const char* name : {"Cobdbserver_0", "Txtuid_0", "TxtPassword_0", "txtDB", "cmdSelDB", "txtYearPeriod", "chkLog",
                             "cmdHelp", "cmdCancel", "cmdNext", "StbItem"})
        EXPECT_TRUE(source.contains(QString::fromLatin1(name))
                    || (QString::fromLatin1(name) == u"StbItem"_s && source.contains(u"qt_tabwidget_tabbar"_s)))
            << name << " not in " << source.join(u' ').toStdString();
    for (const char* name : {"Txtuid_1", "TxtPassword_1", "txtAcctNum", "TxtAccName", "txtDBDir", "cmdSelDir", "TxtYear",
                             "TxtPeriod", "cmdPrev", "cmdNext"})
        EXPECT_TRUE(target.contains(QString::fromLatin1(name))) << name << " not in " << target.join(u' ').toStdString();
}

TEST_F(KeysTest, ASourceIsChosenCheckedAndCarriedByKeysAlone)
{
    MakeSource();
    QTemporaryDir folder;
    QList<int> pages;
    QString result;
    Run([&](frmTransactWizard& w) {
        Activate(w);
        // Source page: the administrator, then the chooser from the account field.
        Alt(Qt::Key_M);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(Login);
        Alt(Qt::Key_H);
        Press(Qt::Key_Tab);
        WhenDialogOpens([](QWidget& chooser) {
            chooser.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&chooser));
            // The one listed set, selected with Space, then OK by its key.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            Alt(Qt::Key_O);
            if (chooser.isVisible()) {
                ADD_FAILURE() << "the chooser stayed open; focus on " << FocusedName().toStdString();
                chooser.close();
            }
        });
        Press(Qt::Key_Space);
        Activate(w);
        pages << Page(w);
        // Next starts the check; after it, Next again to the target page.
        Alt(Qt::Key_N);
        pages << Page(w);
        Alt(Qt::Key_N);
        pages << Page(w);
        // Target page: number, name, folder; the new year and period are proposed.
        Alt(Qt::Key_B);
        Type(u"新公司2027"_s);
        Press(Qt::Key_Backtab);
        Type(u"2027"_s);
        Alt(Qt::Key_D);
        Type(winfs::ToWindowsPath(folder.path()));
        Alt(Qt::Key_N);
        pages << Page(w);
        Alt(Qt::Key_F);
        result = Find<QLabel>(w, "lblResult")->text();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(pages, (QList<int>{1, 3, 4, 5}));
    EXPECT_TRUE(result.endsWith(u"结转新账套成功！"_s)) << result.toStdString();
    EXPECT_EQ(TakeBoxes(), Texts());
}

} // namespace
} // namespace wizard_test
