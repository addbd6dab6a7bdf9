// Every page of the wizard, the chooser, the folder browser, the results window and the
// login's message boxes in Simplified Chinese, Traditional Chinese and English: no caption is
// cut off or left untranslated, no control a screen reader announces is without a name, and
// each is grabbed to a PNG ($MIROVANE_SHOTS, else a folder in the temporary folder) for a
// person to look at.
#include "WizardFixture.h"

#include "carry/ResultReporter.h"
#include "shared/mdlLanguage.h"

#include <QAbstractButton>
#include <QAccessible>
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

// Chinese, other than the sample set's own name.
bool IsChinese(const QString& text)
{
    static const QRegularExpression chinese(u"[\\x{4e00}-\\x{9fff}]"_s);
    return text.contains(chinese) && !text.contains(SourceName);
}

// The captions of the shown page and of the window around it that do not fit their
// control, and those left in Chinese in English.
QStringList Faults(QWidget& window, const QString& language)
{
    QStringList faults;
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
        if (language == u"en"_s && IsChinese(text))
            faults << u"untranslated: "_s + control->objectName() + u" " + text;
    }
    return faults;
}

// The controls a screen reader finds in the window's accessible tree and announces by name
// that have none, and in English those it would read in Chinese. A table's cells are the
// grid's own concern.
void FindUnnamed(QAccessibleInterface* node, const QString& language, QStringList& faults)
{
    static const QList<QAccessible::Role> announced = {
        QAccessible::PushButton,   QAccessible::CheckBox, QAccessible::ComboBox,    QAccessible::EditableText,
        QAccessible::SpinBox,      QAccessible::ScrollBar, QAccessible::ProgressBar, QAccessible::List,
        QAccessible::Tree,         QAccessible::Table,    QAccessible::PageTab,     QAccessible::Slider,
    };
    if (!node || node->state().invisible)
        return;
    if (announced.contains(node->role())) {
        QObject* object = node->object();
        const QString what = object ? QString(object->objectName() + u' ' + QString::fromLatin1(object->metaObject()->className()))
                                    : QString(u"role "_s + QString::number(node->role()));
        const QString name = node->text(QAccessible::Name);
        if (name.trimmed().isEmpty())
            faults << u"unnamed: "_s + what;
        else if (language == u"en"_s && IsChinese(name))
            faults << u"untranslated: "_s + what + u' ' + name;
    }
    if (node->tableInterface())
        return;
    for (int i = 0; i < node->childCount(); ++i)
        FindUnnamed(node->child(i), language, faults);
}

QStringList Unnamed(QWidget& window, const QString& language)
{
    QStringList faults;
    FindUnnamed(QAccessible::queryAccessibleInterface(&window), language, faults);
    return faults;
}

class ShotsTest : public WizardTest
{
protected:
    // Grabs the window and checks what a user sees and what a screen reader hears in it.
    void Look(QWidget& window, const QString& language, const QString& name)
    {
        QApplication::processEvents();
        Save(window, name + u'-' + language);
        EXPECT_EQ(Texts(Faults(window, language) + Unnamed(window, language)), Texts())
            << name.toStdString() << " " << language.toStdString();
    }
    void Grab(frmTransactWizard& w, const QString& language, const QString& page)
    {
        Look(w, language, u"wizard-"_s + page);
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
                // Each tab has an access key; in Simplified Chinese the data check's text stands
                // as "数据检查(C)", without one.
                auto* tabs = Find<QTabWidget>(w, "StbItem");
                for (int i = 0; i < tabs->count(); ++i)
                    EXPECT_TRUE(tabs->tabText(i).contains(u'&') || (language == u"chs"_s && i == 3))
                        << language.toStdString() << " " << tabs->tabText(i).toStdString();
                Button(w, "cmdNext")->click();
                ChooseSource(w, SourceDB, [&](QWidget& chooser) { Look(chooser, language, u"chooser"_s); });
                Grab(w, language, u"1-source"_s);
                tabs->setTabEnabled(2, true);
                tabs->setCurrentIndex(2);
                Grab(w, language, u"2-summary"_s);
                tabs->setCurrentIndex(1);
                Button(w, "cmdNext")->click();
                Grab(w, language, u"3-check"_s);
                WhenDialogOpens([&](QWidget& results) {
                    Look(results, language, u"results"_s);
                    static_cast<QDialog&>(results).reject();
                });
                Button(w, "CmdShow")->click();
                Button(w, "cmdNext")->click();
                WhenDialogOpens([&](QWidget& browser) {
                    Look(browser, language, u"folders"_s);
                    browser.findChild<QAbstractButton*>(u"CmdExit"_s)->click();
                });
                Button(w, "cmdSelDir")->click();
                Edit(w, "txtAcctNum")->setText(u"N%1"_s.arg(n));
                Edit(w, "TxtAccName")->setText(u"New%1"_s.arg(n));
                Edit(w, "txtDBDir")->setText(winfs::ToWindowsPath(folder.path()));
                Grab(w, language, u"4-target"_s);
                Button(w, "cmdNext")->click();
                // Once during the carry, as it runs (its progress line shown, the window held).
                bool carrying = false;
                const auto during = QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::RefreshpbarTag, &w,
                                                     [&](const QString&, int value) {
                                                         if (value >= 40 && !std::exchange(carrying, true))
                                                             Grab(w, language, u"5-carrying"_s);
                                                     });
                Button(w, "cmdFinished")->click();
                QObject::disconnect(during);
                EXPECT_TRUE(carrying) << language.toStdString();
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
