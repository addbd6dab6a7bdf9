// The wizard's user login against the users of the chosen account set: refused names,
// forbidden and unknown users, stored passwords, and the devices that are not installed
// here (and, bound to fakes, what their answers mean).
#include "WizardFixture.h"

#include "com/Com.h"
#include "suite/LoginDevices.h"
#include "support/PasswordForm.h"

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

// Stands in for the dynamic-password device once bound under its prog id: it records the group,
// user and password it is handed and returns whatever answer the test has set, so zero lets the
// login pass and a nonzero answer refuses it.
class FakeToken : public suite::IAuthentication
{
public:
    qint32 answer = 0;
    QStringList seen;
    qint32 UserSyncAuthCheck(const QString& group, QString& user, QString& password) override
    {
        seen << group << user << password;
        return answer;
    }
};

// Stands in for the signing key: it records the five string arguments it is handed and returns the
// test's answer, where zero passes and codes 1 to 8 each give their own refusal message.
class FakeKey : public suite::ISignKey
{
public:
    qint32 answer = 0;
    QStringList seen;
    qint32 eKeyClientSign(QString& user, QString& password, QString& serial, qint32&, QString& keyUser, qint32&, QString& stamp,
                          QString&) override
    {
        seen << user << password << serial << keyUser << stamp;
        return answer;
    }
};

class LoginTest : public WizardTest
{
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        MakeSource();
        const auto db = Connect(SourceDB);
        // Quotes inside the stored password are doubled so the value stays one SQL string literal;
        // the cases below log in with the plain li-2026.
        db->Execute(u"update t_User set FSafeMode = 0, FPassword = N'"_s
                    + testing_support::StoredPassword(u"li-2026"_s).replace(u"'"_s, u"''"_s) + u"' where FUserID = 1"_s);
        db->Execute(u"update t_User set FForbidden = 1 where FUserID = 2"_s);
        // Safe modes 1, 2 and 7 give the cases a user for the token device, one for the signing
        // key and one of a mode that is refused without any box.
        db->Execute(u"insert into t_User (FUserID, FName, FSafeMode) values (20, 'token', 1)"_s);
        db->Execute(u"insert into t_User (FUserID, FName, FSafeMode) values (21, 'ekey', 2)"_s);
        db->Execute(u"insert into t_User (FUserID, FName, FSafeMode) values (22, 'other', 7)"_s);
    }

    using LoginFn = std::function<bool(const QString& user, const QString& password)>;

    // Opens the wizard on the chosen set and hands the test a login with the name and
    // password typed into the source page's boxes.
    void WithLogin(const std::function<void(const LoginFn&, frmTransactWizard&)>& test)
    {
        Run([&](frmTransactWizard& w) {
            ChooseSource(w);
            // Throws away any boxes that choosing the source raised, so each case sees only the
            // boxes its own login shows.
            TakeBoxes();
            test(
                [&](const QString& user, const QString& password) {
                    Edit(w, "Txtuid_0")->setText(user);
                    Edit(w, "TxtPassword_0")->setText(password);
                    // Calls UserLogin directly after filling both boxes, so each case checks the
                    // login alone without moving between pages.
                    return w.UserLogin();
                },
                w);
            Button(w, "cmdCancel")->click();
        });
    }
};

TEST_F(LoginTest, TellsEveryRefusalInOneBox)
{
    struct Case
    {
        QString user, password;
        bool passes;
        QString message; // empty: no box
    };
    // Spaces around the name and password are ignored (the padded Administrator and li-2026 pass),
    // case matters (LI-2026 fails), and a quote in the name is refused before any user is looked
    // up.
    const Case cases[] = {
        {u"Administrator"_s, u""_s, true, {}},
        {u"  Administrator "_s, u"  "_s, true, {}},
        {u"李明"_s, u"li-2026"_s, true, {}},
        {u"李明"_s, u" li-2026 "_s, true, {}},
        {u"李明"_s, u"LI-2026"_s, false, u"密码错误, 请重试！"_s},
        {u"Administrator"_s, u"x"_s, false, u"密码错误, 请重试！"_s},
        {u"o'brien"_s, u""_s, false, u"用户名中包含非法字符,请重新输入用户名。"_s},
        {u"nobody"_s, u""_s, false, u"用户：nobody不存在，请以其他用户登录。"_s},
        {u"王芳"_s, u""_s, false, u"用户：王芳已禁用，请以其他用户登录。"_s},
        {u"token"_s, u"123456"_s, false, u"动态密码组件不能创建，请检查该组件状态。"_s},
        {u"ekey"_s, u"123456"_s, false, u"智能钥匙组件不能创建，请检查该组件状态。"_s},
        {u"other"_s, u""_s, false, {}},
    };
    WithLogin([&](const LoginFn& login, frmTransactWizard&) {
        for (const Case& c : cases) {
            EXPECT_EQ(login(c.user, c.password), c.passes) << c.user.toStdString();
            EXPECT_EQ(TakeBoxes(), c.message.isEmpty() ? Texts() : Texts{c.message}) << c.user.toStdString();
        }
    });
    // Each recorded box is expected to use the Information icon, whatever the refusal was.
    for (const testing_support::ShownBox& box : boxes.boxes())
        EXPECT_EQ(box.icon, QMessageBox::Information) << box.text.toStdString();
}

TEST_F(LoginTest, AWrongPasswordSelectsItForTheNextTry)
{
    WithLogin([&](const LoginFn& login, frmTransactWizard& w) {
        EXPECT_FALSE(login(u"李明"_s, u"wrong"_s));
        // After a wrong password the focus goes back to the password box with its text selected,
        // so the next thing typed replaces it.
        EXPECT_EQ(w.focusWidget(), Edit(w, "TxtPassword_0"));
        EXPECT_EQ(Edit(w, "TxtPassword_0")->selectedText(), u"wrong"_s);
    });
}

TEST_F(LoginTest, TheDevicesAnswerDecides)
{
    auto token = std::make_shared<FakeToken>();
    auto key = std::make_shared<FakeKey>();
    // For the scope of the test, each prog id creates the shared fake, so the test can read what
    // the wizard passed and set what it gets back.
    com::ScopedRegistration tokenBinding(QString::fromUtf16(suite::AuthenticationProgId), [token] { return token; });
    com::ScopedRegistration keyBinding(QString::fromUtf16(suite::SignKeyProgId), [key] { return key; });

    WithLogin([&](const LoginFn& login, frmTransactWizard&) {
        EXPECT_TRUE(login(u"token"_s, u"123456"_s));
        // The password arrives padded to 12 characters: 123456 followed by six spaces.
        EXPECT_EQ(token->seen, (QStringList{u"全局操作员组"_s, u"token"_s, u"123456      "_s}));
        token->answer = 1;
        EXPECT_FALSE(login(u"token"_s, u"123456"_s));
        EXPECT_EQ(TakeBoxes(), (Texts{u"密码错误, 请重试！"_s}));

        EXPECT_TRUE(login(u"ekey"_s, u"pin"_s));
        // Fixed widths are expected: user 30, password 12, then blank serial 16, key user 30 and
        // stamp 14; mid keeps the first call's five entries, since seen keeps growing with later
        // calls.
        EXPECT_EQ(key->seen.mid(0, 5), (QStringList{u"ekey"_s.leftJustified(30), u"pin"_s.leftJustified(12), QString(16, u' '),
                                                    QString(30, u' '), QString(14, u' ')}));
        const std::pair<qint32, QString> codes[] = {
            {1, u"eKey没有插好，请插好再试。"_s},
            {2, u"复位eKey错误，请稍后再试。"_s},
            {3, u"取eKey序列号错误，请稍后再试"_s},
            {4, u"校验eKey密码错误,请重新校验。"_s},
            {5, u"读eKey中的用户ID错误，请稍后再试。"_s},
            {6, u"用户名称与eKey中的用户ID不相等，拒绝登录系统。"_s},
            {7, u"签名出错，请稍后再试。"_s},
            {8, u"eKey验证失败。"_s},
        };
        // Each code from 1 to 8 refuses the login and shows its message after the same fixed
        // prefix.
        for (const auto& [code, message] : codes) {
            key->answer = code;
            EXPECT_FALSE(login(u"ekey"_s, u"pin"_s)) << code;
            EXPECT_EQ(TakeBoxes(), (Texts{u"用户验证错误："_s + message})) << code;
        }
    });
}

} // namespace
} // namespace wizard_test
