// The target page's own controls: the length limits of the account number and name as
// typed, and the folder browser on this computer and on a server it cannot log in to.
#include "WizardFixture.h"

#include "com/Com.h"
#include "vb/Error.h"

#include <QInputMethodEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

using TargetTest = WizardTest;

// Sends each character as its own key click, with no key code and the character as text, so the
// field's keyboard filtering judges every character as if typed; setText would go round it.
void Type(QLineEdit* field, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, c, Qt::NoModifier);
}

TEST_F(TargetTest, TheNameFieldsTakeKeysUpToTheirLengthInDoubleByteUnits)
{
    struct Case
    {
        const char* field;
        QString typed;
        QString kept;
    };
    const QString number40 = QString(40, u'号');
    const QString name127 = QString(127, u'名');
    // Lengths count Chinese characters as two units and ASCII as one. The account number holds 80:
    // 40 '号' fill it, so both the further '号' and the '1' are refused. The name holds 255: 127 '名'
    // make 254, so another '名' (256) is refused but 'b' (255) is kept. The other two cases show
    // that '-', spaces and parentheses are dropped while digits, letters, '.' and '_' stay.
    const Case cases[] = {
        {"txtAcctNum", number40 + u"号1"_s, number40},
        {"txtAcctNum", u"2027.A_b-c d"_s, u"2027.A_bcd"_s},
        {"TxtAccName", name127 + u"名b"_s, name127 + u'b'},
        {"TxtAccName", u"新公司 (2027)"_s, u"新公司2027"_s},
    };
    Run([&](frmTransactWizard& w) {
        // Index 4 is the target page, the same number that Page(w) reports for it.
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        for (const Case& c : cases) {
            QLineEdit* field = Edit(w, c.field);
            field->clear();
            Type(field, c.typed);
            EXPECT_EQ(field->text(), c.kept) << c.field;
        }
        // A full field can still be corrected from the keyboard, backwards and forwards.
        QLineEdit* number = Edit(w, "txtAcctNum");
        // A field already at its limit must still accept Backspace at the end and Delete at the
        // start: 40 becomes 39, then 38.
        number->setText(number40);
        number->setCursorPosition(number40.size());
        QTest::keyClick(number, Qt::Key_Backspace);
        EXPECT_EQ(number->text(), QString(39, u'号'));
        number->setCursorPosition(0);
        QTest::keyClick(number, Qt::Key_Delete);
        EXPECT_EQ(number->text(), QString(38, u'号'));
        // What an input method commits is held to the same limit and the same characters.
        number->setText(QString(35, u'号'));
        number->setCursorPosition(number->text().size());
        // 35 '号' use 70 of the 80 units, so only 5 of the ten committed '账' fit. The input
        // method's text is cut to the room left, not refused whole.
        QInputMethodEvent commit;
        commit.setCommitString(QString(10, u'账'));
        QApplication::sendEvent(number, &commit);
        EXPECT_EQ(number->text(), QString(35, u'号') + QString(5, u'账'));
        QLineEdit* name = Edit(w, "TxtAccName");
        name->clear();
        // The space inside an input method's commit is dropped just as a typed space is.
        QInputMethodEvent spaced;
        spaced.setCommitString(u"新 公司"_s);
        QApplication::sendEvent(name, &spaced);
        EXPECT_EQ(name->text(), u"新公司"_s);
        Button(w, "cmdCancel")->click();
    });
}

TEST_F(TargetTest, TheYearAndPeriodFieldsTakeOnlyWholeNumbersThatFit)
{
    QString year, period;
    Run([&](frmTransactWizard& w) {
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        for (QLineEdit* field : {Edit(w, "TxtYear"), Edit(w, "TxtPeriod")})
            field->clear();
        // Eleven nines leave four, so the year takes at most four digits. In "1.5" the dot is
        // refused, which leaves "15".
        QTest::keyClicks(Edit(w, "TxtYear"), u"99999999999"_s);
        QTest::keyClicks(Edit(w, "TxtPeriod"), u"1.5"_s);
        year = Edit(w, "TxtYear")->text();
        period = Edit(w, "TxtPeriod")->text();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(year, u"9999"_s);
    EXPECT_EQ(period, u"15"_s);
    // Neither field raises a message box for what it refuses.
    EXPECT_EQ(TakeBoxes(), Texts());
}

// The year's up-down control steps the year the way its arrows point, clicked or by key.
TEST_F(TargetTest, TheYearsUpArrowRaisesTheYearAndItsDownArrowLowersIt)
{
    QStringList years;
    Run([&](frmTransactWizard& w) {
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        QLineEdit* year = Edit(w, "TxtYear");
        auto* upDown = Find<QScrollBar>(w, "UpYear");
        year->setText(u"2027"_s);
        // Builds the scroll bar's style option from its current state, so subControlRect gives the
        // arrow's rectangle in whatever style is active. Clicking its centre hits that arrow and
        // not the track.
        const auto click = [upDown](QStyle::SubControl arrow) {
            QStyleOptionSlider option;
            option.initFrom(upDown);
            option.orientation = upDown->orientation();
            option.minimum = upDown->minimum();
            option.maximum = upDown->maximum();
            option.sliderPosition = option.sliderValue = upDown->value();
            option.upsideDown = upDown->invertedAppearance();
            const QRect rect = upDown->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, upDown);
            QTest::mouseClick(upDown, Qt::LeftButton, {}, rect.center());
        };
        // The sub-line arrow raises the year (2027 to 2028) and each add-line click lowers it (to
        // 2026). The Up key then gives 2027, and two Down presses give 2025.
        click(QStyle::SC_ScrollBarSubLine);
        years << year->text();
        click(QStyle::SC_ScrollBarAddLine);
        click(QStyle::SC_ScrollBarAddLine);
        years << year->text();
        upDown->setFocus();
        QTest::keyClick(upDown, Qt::Key_Up);
        years << year->text();
        QTest::keyClick(upDown, Qt::Key_Down);
        QTest::keyClick(upDown, Qt::Key_Down);
        years << year->text();
        // The wheel turned up, then down, a few years a notch.
        for (const int delta : {120, -120, -120}) {
            // Each wheel notch moves three years: +120 takes 2025 to 2028, then each -120 goes
            // down to 2025 and 2022.
            const QPointF at = upDown->rect().center();
            QWheelEvent wheel(at, upDown->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(upDown, &wheel);
            years << year->text();
        }
        Button(w, "cmdCancel")->click();
    });
    // The up arrow is the one at the top of the control.
    EXPECT_EQ(Texts(years), (Texts{u"2028"_s, u"2026"_s, u"2027"_s, u"2025"_s, u"2028"_s, u"2025"_s, u"2022"_s}));
}

// The first Next is refused because the account name is the source's own name. The second is
// refused because creating the account-set manager fails. Neither refusal may move the page off 4
// or take the focus off the account number, and each shows exactly one box.
TEST_F(TargetTest, ARefusedAccountKeepsThePageAndTheFocusAndIsToldOnce)
{
    MakeSource();
    QTemporaryDir folder;
    QStringList focused;
    Texts shown;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        Edit(w, "TxtAccName")->setText(SourceName);
        Edit(w, "txtAcctNum")->setText(u"2027"_s);
        Edit(w, "txtDBDir")->setText(folder.path());
        Edit(w, "txtAcctNum")->setFocus();
        // A duplicate name, then an account-set manager that cannot be reached.
        Button(w, "cmdNext")->click();
        focused << (w.focusWidget() ? w.focusWidget()->objectName() : QString());
        {
            // The braces limit the failing factory to the second click. While it is in place,
            // creating the manager's ProgId raises "RPC server unavailable".
            const com::ScopedRegistration broken{QString::fromUtf16(suite::AcctMgr::ProgId),
                                                 []() -> com::ObjectPtr { vb::Raise(vb::err::RpcServerUnavailable); }};
            Button(w, "cmdNext")->click();
        }
        shown = TakeBoxes();
        focused << (w.focusWidget() ? w.focusWidget()->objectName() : QString()) << QString::number(Page(w));
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(Texts(focused), (Texts{u"txtAcctNum"_s, u"txtAcctNum"_s, u"4"_s}));
    ASSERT_EQ(shown.size(), 2) << testing::PrintToString(shown);
    EXPECT_EQ(shown[0], u"目标数据库的账套名重复！"_s);
    EXPECT_FALSE(shown[1].isEmpty());
}

TEST_F(TargetTest, TheFolderBrowserGivesTheChosenFolderAndRefusesAServerItCannotLogInTo)
{
    MakeSource();
    QTemporaryDir folder;
    // The browser's path field gets the Windows form of the folder with a trailing backslash, and
    // the wizard's folder field must equal it exactly.
    const QString path = winfs::ToWindowsPath(folder.path()) + u'\\';
    QStringList dirs;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        // Cancel keeps the field, OK gives the path shown.
        for (const char* button : {"CmdExit", "CmdOk"}) {
            // The button is captured by value because each loop pass sets up its own handler,
            // which runs when the browser opens.
            WhenDialogOpens([&, button](QWidget& browser) {
                browser.findChild<QLineEdit*>(u"txtPath"_s)->setText(path);
                browser.findChild<QPushButton*>(QString::fromLatin1(button))->click();
            });
            Button(w, "cmdSelDir")->click();
            dirs << Edit(w, "txtDBDir")->text();
        }
        // Another server, where the source's login is not known.
        Combo(w, "Cobdbserver_1")->setEditText(u"FARHOST"_s);
        // Nothing is set up to answer the dialog here: the failed login on FARHOST shows its box,
        // and the folder field keeps the path chosen before.
        Button(w, "cmdSelDir")->click();
        dirs << Edit(w, "txtDBDir")->text();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(Texts(dirs), (Texts{QString(), path, path}));
    EXPECT_EQ(TakeBoxes(), (Texts{u"登录失败：用户名或口令错误！"_s}));
}

} // namespace
} // namespace wizard_test
