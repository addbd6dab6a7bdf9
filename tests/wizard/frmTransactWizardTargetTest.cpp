// The target page's own controls: the length limits of the account number and name as
// typed, and the folder browser on this computer and on a server it cannot log in to.
#include "WizardFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

using TargetTest = WizardTest;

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
    const Case cases[] = {
        {"txtAcctNum", number40 + u"号1"_s, number40},
        {"txtAcctNum", u"2027.A_b-c d"_s, u"2027.A_bcd"_s},
        {"TxtAccName", name127 + u"名b"_s, name127 + u'b'},
        {"TxtAccName", u"新公司 (2027)"_s, u"新公司2027"_s},
    };
    Run([&](frmTransactWizard& w) {
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        for (const Case& c : cases) {
            QLineEdit* field = Edit(w, c.field);
            field->clear();
            Type(field, c.typed);
            EXPECT_EQ(field->text(), c.kept) << c.field;
        }
        // A full field can still be corrected from the keyboard.
        QLineEdit* number = Edit(w, "txtAcctNum");
        number->setText(number40);
        number->setCursorPosition(number40.size());
        QTest::keyClick(number, Qt::Key_Backspace);
        EXPECT_EQ(number->text(), QString(39, u'号'));
        Button(w, "cmdCancel")->click();
    });
}

TEST_F(TargetTest, TheFolderBrowserGivesTheChosenFolderAndRefusesAServerItCannotLogInTo)
{
    MakeSource();
    QTemporaryDir folder;
    const QString path = winfs::ToWindowsPath(folder.path()) + u'\\';
    QStringList dirs;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        // Cancel keeps the field, OK gives the path shown.
        for (const char* button : {"CmdExit", "CmdOk"}) {
            WhenDialogOpens([&, button](QWidget& browser) {
                browser.findChild<QLineEdit*>(u"txtPath"_s)->setText(path);
                browser.findChild<QPushButton*>(QString::fromLatin1(button))->click();
            });
            Button(w, "cmdSelDir")->click();
            dirs << Edit(w, "txtDBDir")->text();
        }
        // Another server, where the source's login is not known.
        Combo(w, "Cobdbserver_1")->setEditText(u"FARHOST"_s);
        Button(w, "cmdSelDir")->click();
        dirs << Edit(w, "txtDBDir")->text();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(Texts(dirs), (Texts{QString(), path, path}));
    EXPECT_EQ(TakeBoxes(), (Texts{u"登录失败：用户名或口令错误！"_s}));
}

} // namespace
} // namespace wizard_test
