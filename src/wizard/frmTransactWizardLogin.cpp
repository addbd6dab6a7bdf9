// The wizard's user login: the user of the source page's name and password boxes is looked
// up in the suite's user manager and checked the way the user's record asks: a stored
// password, a dynamic-password device or an e-key.
#include "wizard/frmTransactWizard.h"

#include "shared/Publics.h"
#include "shared/WaitCursor.h"
#include "shared/mdlLanguage.h"
#include "suite/LoginDevices.h"
#include "suite/UserMgr.h"
#include "ui/MsgBox.h"
#include "ui_frmTransactWizard.h"
#include "vb/vb.h"
#include "wizard/WizardSupport.h"

using namespace Qt::StringLiterals;
using mdlLanguage::GetLangText;

namespace {

enum SafeMode { StoredPassword = 0, DynamicPassword = 1, EKey = 2 };

// A text cut or padded with spaces to a fixed width, as a fixed-length string holds it.
QString Fixed(const QString& text, int width)
{
    return text.left(width).leftJustified(width, u' ');
}

// A login message: information icon and the translated title; the text is shown as given.
void Tell(const QString& text)
{
    Publics::ShowMsgBox(text, vb::mb::Information);
}

// A login device's component; null, after telling the message, when it cannot be created.
template <class Device>
std::shared_ptr<Device> CreateDevice(const char16_t* progId, const char16_t* message)
{
    try {
        return com::CreateObjectAs<Device>(QString::fromUtf16(progId));
    } catch (const vb::Error&) {
        WizardSupport::ShowNotice(QString::fromUtf16(message));
        return nullptr;
    }
}

// The message of an e-key's result code 1 to 7, and the general one for any other.
QString EKeyMessage(qint32 code)
{
    static const char16_t* const messages[] = {
        u"eKey没有插好，请插好再试。",
        u"复位eKey错误，请稍后再试。",
        u"取eKey序列号错误，请稍后再试",
        u"校验eKey密码错误,请重新校验。",
        u"读eKey中的用户ID错误，请稍后再试。",
        u"用户名称与eKey中的用户ID不相等，拒绝登录系统。",
        u"签名出错，请稍后再试。",
    };
    if (code >= 1 && code <= 7)
        return QString::fromUtf16(messages[code - 1]);
    return u"eKey验证失败。"_s;
}

} // namespace

bool frmTransactWizard::UserLogin()
{
    const QString name = vb::Trim(ui->Txtuid_0->text());
    if (name.contains(u'\'')) {
        Tell(GetLangText(u"用户名中包含非法字符,请重新输入用户名。"_s));
        return false;
    }
    const WaitCursor hourGlass;
    try {
        const auto manager = com::CreateObjectAs<suite::IUserMgr>(QString::fromUtf16(suite::UserMgr::ProgId));
        const ado::RecordsetPtr users = manager->getusers(0, name);
        if (!users)
            return false;
        if (users->Eof()) {
            Tell(GetLangText(u"用户："_s) + name + GetLangText(u"不存在，请以其他用户登录。"_s));
            return false;
        }
        const auto field = [&](const QString& column) { return users->Fields().Item(column).Value(); };
        const qint32 safeMode = vb::CLng(field(u"FSafeMode"_s));
        const QString storedPassword = vb::CStr(field(u"FPassword"_s));
        const vb::Variant forbidden = field(u"FForbidden"_s);
        if (!vb::IsNull(forbidden) && vb::CBool(forbidden)) {
            Tell(GetLangText(u"用户："_s) + name + GetLangText(u"已禁用，请以其他用户登录。"_s));
            return false;
        }
        QString password = ui->TxtPassword_0->text();
        switch (safeMode) {
        case StoredPassword: {
            const QString unpacked = Publics::DecodePassword(storedPassword);
            if (vb::Trim(password).isEmpty() && vb::Trim(unpacked).isEmpty())
                return true;
            if (unpacked == vb::Trim(password))
                return true;
            WizardSupport::ShowNotice(u"密码错误, 请重试！"_s);
            ui->TxtPassword_0->setFocus();
            ui->TxtPassword_0->selectAll();
            return false;
        }
        case DynamicPassword: {
            const auto token =
                CreateDevice<suite::IAuthentication>(suite::AuthenticationProgId, u"动态密码组件不能创建，请检查该组件状态。");
            if (!token)
                return false;
            QString user = name;
            QString code = Fixed(password, 12);
            if (token->UserSyncAuthCheck(u"全局操作员组"_s, user, code) == 0)
                return true;
            WizardSupport::ShowNotice(u"密码错误, 请重试！"_s);
            ui->TxtPassword_0->setFocus();
            ui->TxtPassword_0->setSelection(0, 12);
            return false;
        }
        case EKey: {
            const auto key = CreateDevice<suite::ISignKey>(suite::SignKeyProgId, u"智能钥匙组件不能创建，请检查该组件状态。");
            if (!key)
                return false;
            QString user = Fixed(name, 30);
            QString code = Fixed(password, 12);
            QString serial = Fixed(QString(), 16);
            qint32 keyId = 0;
            QString keyUser = Fixed(QString(), 30);
            qint32 flags = 0;
            QString stamp = Fixed(QString(), 14);
            QString signature;
            const qint32 result = key->eKeyClientSign(user, code, serial, keyId, keyUser, flags, stamp, signature);
            if (result == 0)
                return true;
            throw vb::Error(5, u"SignKey.ClsSignKey.eKeyClientSign"_s, GetLangText(EKeyMessage(result)));
        }
        default: return false;
        }
    } catch (const vb::Error& error) {
        Tell(GetLangText(u"用户验证错误："_s) + error.description());
        return false;
    }
}
