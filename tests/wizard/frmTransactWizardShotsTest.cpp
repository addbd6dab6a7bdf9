// Every page of the wizard and the login's message boxes in Simplified Chinese, Traditional
// Chinese and English: no caption is cut off or left untranslated, and each is grabbed to a
// PNG ($MIROVANE_SHOTS, else a folder in the temporary folder) for a person to look at.
#include "WizardFixture.h"

#include "shared/mdlLanguage.h"

#include <QAbstractButton>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

QString ShotsFolder()
{
    const QString folder = qEnvironmentVariable("MIROVANE_SHOTS", QDir::temp().filePath(u"mirovane-shots"_s)) + u"/wizard"_s;
    QDir().mkpath(folder);
    return folder;
}

void Save(QWidget& widget, const QString& name)
{
    EXPECT_TRUE(widget.grab().save(ShotsFolder() + u'/' + name + u".png"_s)) << name.toStdString();
}

// The captions of the shown page and of the window around it that do not fit their
// control, and those left in Chinese in English.
QStringList Faults(QWidget& window, const QString& language)
{
    QStringList faults;
    const QRegularExpression chinese(u"[\\x{4e00}-\\x{9fff}]"_s);
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window))
            continue;
        QString text;
        bool fits = true;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
            fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                     : label->width() >= label->minimumSizeHint().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            text = button->text();
            fits = button->width() >= button->minimumSizeHint().width();
        } else {
            continue;
        }
        if (!fits)
            faults << u"cut: "_s + control->objectName() + u" " + text;
        if (language == u"en"_s && text.contains(chinese) && !text.contains(SourceName))
            faults << u"untranslated: "_s + control->objectName() + u" " + text;
    }
    return faults;
}

class ShotsTest : public WizardTest
{
protected:
    void Grab(frmTransactWizard& w, const QString& language, const QString& page)
    {
        QApplication::processEvents();
        Save(w, u"wizard-"_s + page + u'-' + language);
        EXPECT_EQ(Texts(Faults(w, language)), Texts()) << page.toStdString() << " " << language.toStdString();
    }
};

TEST_F(ShotsTest, EveryPageFitsItsCaptionsInEachLanguage)
{
    MakeSource();
    int n = 0;
    for (const QString& language : {u"chs"_s, u"cht"_s, u"en"_s}) {
        testing_support::UseLanguage(language);
        QTemporaryDir folder;
        KeyDict params;
        ++n;
        Run(
            [&](frmTransactWizard& w) {
                Grab(w, language, u"0-welcome"_s);
                Button(w, "cmdNext")->click();
                ChooseSource(w);
                Grab(w, language, u"1-source"_s);
                auto* tabs = Find<QTabWidget>(w, "StbItem");
                tabs->setTabEnabled(2, true);
                tabs->setCurrentIndex(2);
                Grab(w, language, u"2-summary"_s);
                tabs->setCurrentIndex(1);
                Button(w, "cmdNext")->click();
                Grab(w, language, u"3-check"_s);
                Button(w, "cmdNext")->click();
                Edit(w, "txtAcctNum")->setText(u"N%1"_s.arg(n));
                Edit(w, "TxtAccName")->setText(u"New%1"_s.arg(n));
                Edit(w, "txtDBDir")->setText(winfs::ToWindowsPath(folder.path()));
                Grab(w, language, u"4-target"_s);
                Button(w, "cmdNext")->click();
                Button(w, "cmdFinished")->click();
                Grab(w, language, u"5-result"_s);
                Button(w, "cmdCancel")->click();
            },
            &params);
        EXPECT_EQ(TakeBoxes(), Texts()) << language.toStdString();
        frmTransactWizard::ReleaseDefaultInstance();
    }
}

TEST_F(ShotsTest, TheLoginsBoxesInEachLanguage)
{
    MakeSource();
    Connect(SourceDB)->Execute(u"update t_User set FForbidden = 1 where FUserID = 2"_s);
    Connect(SourceDB)->Execute(u"insert into t_User (FUserID, FName, FSafeMode) values (21, 'ekey', 2)"_s);
    for (const QString& language : {u"chs"_s, u"cht"_s, u"en"_s}) {
        testing_support::UseLanguage(language);
        int shot = 0;
        QStringList texts;
        const vb::MsgBoxResponder previous = vb::SetMsgBoxResponder([&](QMessageBox& box, const vb::MsgBoxCall&) {
            box.adjustSize();
            Save(box, u"login-%1-%2"_s.arg(++shot).arg(language));
            texts << box.windowTitle() + u' ' + box.text();
            return vb::result::OK;
        });
        Run([&](frmTransactWizard& w) {
            ChooseSource(w);
            for (const auto& [user, password] : {std::pair{u"o'brien"_s, u""_s},
                                                 {u"nobody"_s, u""_s},
                                                 {u"王芳"_s, u""_s},
                                                 {u"Administrator"_s, u"x"_s},
                                                 {u"ekey"_s, u"1"_s}}) {
                Edit(w, "Txtuid_0")->setText(user);
                Edit(w, "TxtPassword_0")->setText(password);
                w.UserLogin();
            }
            Button(w, "cmdCancel")->click();
        });
        vb::SetMsgBoxResponder(previous);
        EXPECT_EQ(texts.size(), 5) << language.toStdString();
        if (language == u"en"_s) {
            for (const QString& text : texts)
                EXPECT_FALSE(text.contains(QRegularExpression(u"[\\x{4e00}-\\x{9fff}]"_s)) && !text.contains(u"王芳"_s))
                    << text.toStdString();
        }
        frmTransactWizard::ReleaseDefaultInstance();
    }
}

} // namespace
} // namespace wizard_test
