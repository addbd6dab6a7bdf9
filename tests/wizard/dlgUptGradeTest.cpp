// The upgrade-or-carry dialog driven through its real widgets, headless: what it preselects
// and shows from the caller's dictionary, what it writes back, how the check component's
// answer, Skip, Exit and a failing component decide its result.
#include "wizard/dlgUptGrade.h"

#include "com/Com.h"
#include "support/EmbeddedServer.h"
#include "fixtures/SampleSet.h"
#include "support/LanguageFixture.h"
#include "support/MsgBoxRecorder.h"
#include "suite/AcctMgr.h"
#include "suite/SuiteComponents.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Stands for the check component; answers as told and keeps what it was handed.
class FakeCheckDB : public suite::ICheckDB
{
public:
    // What StartCheck returns. By default every check passes; tests replace it to fail, to throw,
    // or to assign a new dictionary through the reference.
    std::function<bool(std::shared_ptr<KeyDict>&)> answer = [](std::shared_ptr<KeyDict>&) { return true; };
    // Each dictionary pointer StartCheck was handed, in call order. Tests compare pointers, so
    // this shows whether the dialog passed the caller's own dictionary.
    std::vector<std::shared_ptr<KeyDict>> calls;
    // bCheckGoOn as it stood when each call began. It is read before answer runs, so it is kept
    // even if answer swaps the dictionary.
    std::vector<vb::Variant> goOnSeen;

    // The call is recorded before answering. DctDbCheck is a reference, so an answer that assigns
    // it changes the dialog's pointer, and through it the caller's.
    bool StartCheck(std::shared_ptr<KeyDict>& DctDbCheck) override
    {
        calls.push_back(DctDbCheck);
        goOnSeen.push_back(DctDbCheck->Item(u"bCheckGoOn"_s));
        return answer(DctDbCheck);
    }
};

class DlgUptGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        suite::RegisterComponents();
        // RegisterComponents runs first, then the binding maps the check component's ProgId to the
        // fake; the optional keeps that mapping for the fixture's life, and a test can emplace it
        // again to replace it.
        binding.emplace(QString::fromUtf16(suite::CheckDB::ProgId), [this] { return fake; });
    }

    // Shows the dialog for the dictionary and, once it is up, does what the user does.
    bool Show(std::shared_ptr<KeyDict>& dict, std::function<void(dlgUptGrade&)> user)
    {
        // The zero timer fires only once ShowForm's modal loop runs, so the user acts on the
        // dialog while it is shown. The reference captures stay valid because ShowForm blocks
        // until the dialog closes.
        QTimer::singleShot(0, [&] { user(dialog); });
        // A dialog that wrongly stays open fails the test instead of hanging it.
        QTimer::singleShot(10000, &dialog, [&] {
            ADD_FAILURE() << "the dialog is still open";
            dialog.reject();
        });
        // ShowForm blocks until the dialog closes and gives its result. dict is passed by
        // reference, so the caller sees any dictionary swapped in during the check.
        return dialog.ShowForm(dict);
    }

    template <class Widget>
    Widget* Control(const char* name)
    {
        // The lookup is by objectName. A missing control records a failure that names it and
        // yields nullptr.
        auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // An invalid upGrade, the default Variant, leaves bUpGrade out of the dictionary.
    static std::shared_ptr<KeyDict> Dict(const vb::Variant& upGrade, const QString& acctName = u"甲公司"_s)
    {
        auto dict = std::make_shared<KeyDict>();
        if (upGrade.isValid())
            dict->SetItem(u"bUpGrade"_s, upGrade);
        dict->SetItem(u"DbName"_s, u"AIS20260001"_s);
        dict->SetItem(u"AcctName"_s, acctName);
        // 7 is neither of the values the options write (1 for optUptGrade, 2 for optTurnNew), so a
        // test can see whether the dialog wrote CheckType at all.
        dict->SetItem(u"CheckType"_s, 7);
        return dict;
    }

    std::shared_ptr<FakeCheckDB> fake = std::make_shared<FakeCheckDB>();
    std::optional<com::ScopedRegistration> binding;
    testing_support::MsgBoxRecorder boxes;
    // The dialog is declared last, so it is destroyed first, while the recorder and the binding
    // still exist.
    dlgUptGrade dialog;
};

TEST_F(DlgUptGrade, PreselectsFromBUpGradeAndLeavesCheckTypeAloneUntilAnOptionIsClicked)
{
    // Only true preselects the upgrade option. false, Empty and Null all select optTurnNew.
    const std::pair<vb::Variant, bool> cases[] = {
        {vb::Variant(true), true}, {vb::Variant(false), false}, {vb::Empty(), false}, {vb::Null(), false}};
    for (const auto& [upGrade, upgradeChosen] : cases) {
        // Each case gets its own dialog, so no checked option carries over from the case before.
        dlgUptGrade fresh;
        auto dict = Dict(upGrade);
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(fresh.findChild<QRadioButton*>(u"optUptGrade"_s)->isChecked(), upgradeChosen);
            EXPECT_EQ(fresh.findChild<QRadioButton*>(u"optTurnNew"_s)->isChecked(), !upgradeChosen);
            fresh.findChild<QPushButton*>(u"btnExit"_s)->click();
        });
        fresh.ShowForm(dict);
        // No option was clicked, so CheckType keeps the 7 that Dict put in.
        EXPECT_EQ(dict->Item(u"CheckType"_s).toInt(), 7) << upGrade.toString().toStdString();
    }
}

TEST_F(DlgUptGrade, ShowsTheAccountSetInTheTitleAndTheDatabaseInTheNotice)
{
    QString titleWithName;
    QString notice;
    auto dict = Dict(true);
    Show(dict, [&](dlgUptGrade& d) {
        titleWithName = d.windowTitle();
        notice = Control<QLabel>("lblAlert")->text();
        Control<QPushButton>("btnExit")->click();
    });
    // The title is the bare caption followed by "－[AcctName]". The notice names the log file as
    // Rplog, then DbName, then .Log.
    EXPECT_EQ(titleWithName, u"数据有效性检查－[甲公司]"_s);
    EXPECT_EQ(notice, u" 注意：在检测数据有效性的同时将尝试修复一些无效的数据，并生成日志文件RplogAIS20260001"
                      u".Log于系统目录的RZCOM目录中，请查看。"_s);

    dlgUptGrade unnamed;
    auto withoutName = Dict(true, QString());
    QTimer::singleShot(0, [&] {
        // An empty AcctName leaves the bare caption with no brackets.
        EXPECT_EQ(unnamed.windowTitle(), u"数据有效性检查"_s);
        unnamed.findChild<QPushButton*>(u"btnExit"_s)->click();
    });
    unnamed.ShowForm(withoutName);
}

TEST_F(DlgUptGrade, SpeaksTheUsersLanguage)
{
    testing_support::UseLanguage(u"en"_s);
    binding.emplace(QString::fromUtf16(suite::CheckDB::ProgId), [this] { return fake; });
    auto dict = Dict(true);
    QString title;
    QString notice;
    Show(dict, [&](dlgUptGrade& d) {
        title = d.windowTitle();
        notice = Control<QLabel>("lblAlert")->text();
        // MIROVANE_GRAB_EN names a PNG of the English dialog to look at.
        if (!qEnvironmentVariableIsEmpty("MIROVANE_GRAB_EN"))
            d.grab().save(qEnvironmentVariable("MIROVANE_GRAB_EN"));
        Control<QPushButton>("btnCheck")->click();
    });
    EXPECT_EQ(title.toStdString(), "Data Validity Check - [甲公司]");
    EXPECT_TRUE(notice.startsWith(u" Note: "_s)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(u"RplogAIS20260001.Log in the RZCOM folder"_s)) << notice.toStdString();
    // The fake passes by default, so Check shows exactly one box, the English completion text.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "The data validity check is complete; you can go on!");
}

TEST_F(DlgUptGrade, WritesTheClickedOptionAndTheGoOnBoxAndPassesWhenTheCheckPasses)
{
    auto dict = Dict(false);
    const bool result = Show(dict, [&](dlgUptGrade&) {
        // A click writes CheckType at once: 1 for the upgrade option, then 2 for the carry-over
        // option. The last click stands.
        Control<QRadioButton>("optUptGrade")->click();
        EXPECT_EQ(dict->Item(u"CheckType"_s).toInt(), 1);
        Control<QRadioButton>("optTurnNew")->click();
        EXPECT_EQ(dict->Item(u"CheckType"_s).toInt(), 2);
        Control<QCheckBox>("chkGoon")->setChecked(true);
        Control<QPushButton>("btnCheck")->click();
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(dialog.m_bSuccess);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(fake->calls.size(), 1u);
    // The very dictionary the caller passed reaches the component, not a copy.
    EXPECT_EQ(fake->calls[0], dict);
    // The checked Go-on box reaches the component as bCheckGoOn 1.
    EXPECT_EQ(fake->goOnSeen[0].toInt(), 1);
    EXPECT_EQ(dict->Item(u"CheckType"_s).toInt(), 2);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"数据有效性查完成，可以继续!"_s);
    // The completion box carries no icon.
    EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::NoIcon);
}

TEST_F(DlgUptGrade, StaysOpenAfterAFailedCheckAndTakesTheDictionaryTheComponentHandsBack)
{
    auto handedBack = std::make_shared<KeyDict>();
    int attempt = 0;
    // The first check fails. The second one replaces the dictionary and passes.
    fake->answer = [&](std::shared_ptr<KeyDict>& dct) {
        if (++attempt == 1)
            return false;
        dct = handedBack;
        return true;
    };
    auto dict = Dict(true);
    // The original pointer is kept because Show's dict is replaced by handedBack.
    const auto original = dict;
    bool openAfterFailure = false;
    const bool result = Show(dict, [&](dlgUptGrade& d) {
        Control<QPushButton>("btnCheck")->click();
        // The click runs the check synchronously, so right after it the dialog is still visible
        // and not marked successful, and its busy cursor is already restored.
        openAfterFailure = d.isVisible() && !d.m_bSuccess;
        EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
        Control<QPushButton>("btnCheck")->click();
    });
    EXPECT_TRUE(openAfterFailure);
    EXPECT_TRUE(result);
    EXPECT_EQ(fake->goOnSeen[0].toInt(), 0);
    EXPECT_EQ(dict, handedBack);
    // The dialog wrote bCheckGoOn 0 into the original dictionary, since Go-on was left unchecked.
    EXPECT_EQ(original->Item(u"bCheckGoOn"_s).toInt(), 0);
}

TEST_F(DlgUptGrade, ShowsAFailingComponentsErrorAndStaysOpen)
{
    fake->answer = [](std::shared_ptr<KeyDict>&) -> bool {
        // The error's description becomes the text of a Critical box.
        throw vb::Error(-2147221502, u"DbProbe.CheckDB"_s, u"No account set is registered."_s);
    };
    auto dict = Dict(true);
    bool open = false;
    const bool result = Show(dict, [&](dlgUptGrade& d) {
        Control<QPushButton>("btnCheck")->click();
        open = d.isVisible();
        EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
        Control<QPushButton>("btnExit")->click();
    });
    EXPECT_TRUE(open);
    // Exit after the failure gives false.
    EXPECT_FALSE(result);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "No account set is registered.");
    EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Critical);
}

TEST_F(DlgUptGrade, SkipGoesOnAndExitOrClosingStops)
{
    // Skip gives true. Exit and a plain reject give false. None of the three runs the component.
    const std::pair<const char*, bool> cases[] = {{"btnSkip", true}, {"btnExit", false}, {nullptr, false}};
    for (const auto& [button, goesOn] : cases) {
        dlgUptGrade fresh;
        auto dict = Dict(true);
        QTimer::singleShot(0, [&] {
            if (button)
                fresh.findChild<QPushButton*>(QString::fromLatin1(button))->click();
            else
                fresh.reject(); // the window's close box or Escape
        });
        EXPECT_EQ(fresh.ShowForm(dict), goesOn) << (button ? button : "closed");
        EXPECT_FALSE(fresh.isVisible());
    }
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(DlgUptGrade, PutsTheComponentsProgressLineInTheInformationLabel)
{
    // Mode 1 puts the text in lblInfo. Mode 9 leaves the label unchanged. Empty text in mode 2
    // shows no message box.
    dialog.ShowCheckInfo(u"正在检查凭证"_s, 1);
    EXPECT_EQ(Control<QLabel>("lblInfo")->text(), u"正在检查凭证"_s);
    dialog.ShowCheckInfo(u"不显示"_s, 9);
    EXPECT_EQ(Control<QLabel>("lblInfo")->text(), u"正在检查凭证"_s);
    dialog.ShowCheckInfo(QString(), 2);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DlgUptGrade, ShowsTheComponentsErrorTextInTheNotationDialog)
{
    // Mode 2 with text opens a modal notation dialog. Its caption follows the language, and
    // txtNote holds the text unchanged, line breaks included.
    const std::pair<QString, QString> languages[] = {{u"chs"_s, u"账套数据错误信息"_s}, {u"en"_s, u"Account Set Data Errors"_s}};
    for (const auto& [language, caption] : languages) {
        testing_support::UseLanguage(language);
        QString shownCaption;
        QString shownText;
        // ShowCheckInfo blocks while the notation dialog is open, so this timer reads and closes
        // it from inside that dialog's loop.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            shownCaption = window->windowTitle();
            shownText = window->findChild<QPlainTextEdit*>(u"txtNote"_s)->toPlainText();
            window->findChild<QPushButton*>(u"btnClose"_s)->click();
        });
        dialog.ShowCheckInfo(u"凭证 记-0001 借贷不平\n凭证 记-0017 借贷不平"_s, 2);
        EXPECT_EQ(shownCaption, caption);
        EXPECT_EQ(shownText, u"凭证 记-0001 借贷不平\n凭证 记-0017 借贷不平"_s);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// The real component on a sample account set holding an unbalanced voucher: the check
// fails and the user can only skip or leave.
class DlgUptGradeOnSampleSet : public testing_support::EmbeddedServer
{};

// The real check component runs against a sample set holding an unbalanced voucher. The check
// fails without any message box, the dialog stays open, and Exit then gives false.
TEST_F(DlgUptGradeOnSampleSet, RefusesASetWithAnUnbalancedVoucher)
{
    fixtures::SampleOptions planted;
    planted.unbalancedVoucher = true;
    const auto info = fixtures::SampleSet::Create(u"(local)"_s, testing_support::Login, testing_support::Password, u"FAULTSET"_s,
                                                  2026, 12, planted);
    suite::AcctMgr().AddAccount(u"01"_s, u"乙公司"_s, info.connectString, 0, 1, u"(local)"_s, testing_support::Login,
                                testing_support::Password, u"FAULTSET"_s, info.version);
    // The dictionary carries no bUpGrade and no CheckType, so the dialog starts from its defaults.
    auto dict = std::make_shared<KeyDict>();
    dict->SetItem(u"DbName"_s, u"FAULTSET"_s);
    dict->SetItem(u"AcctName"_s, u"乙公司"_s);
    // This fixture has no members, so the recorder and the dialog are local. Both are made before
    // ShowForm so every box is caught.
    testing_support::MsgBoxRecorder boxes;
    dlgUptGrade dialog;
    bool open = false;
    QTimer::singleShot(0, [&] {
        dialog.findChild<QPushButton*>(u"btnCheck"_s)->click();
        open = dialog.isVisible();
        // MIROVANE_GRAB names a PNG to look at the dialog as the user sees it here.
        if (!qEnvironmentVariableIsEmpty("MIROVANE_GRAB"))
            dialog.grab().save(qEnvironmentVariable("MIROVANE_GRAB"));
        dialog.findChild<QPushButton*>(u"btnExit"_s)->click();
    });
    EXPECT_FALSE(dialog.ShowForm(dict));
    EXPECT_TRUE(open);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
