// The registered class as a client reaches it: libMirovane.so registered as regsvr32 does,
// created by ProgID through the registry store, and called through IDispatch and through
// the vtable slots of its dual interface. ShowMain opens the real wizard, found and closed
// here as a user would; SettleBills raises its errors across the boundary with number,
// source and description.
#include "component/MirovaneTypeLib.h"

#include "com/Activation.h"
#include "support/EmbeddedServer.h"
#include "registry/Registry.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace com;

// This test links the suite's libraries and loads libMirovane.so, which holds its own copy of
// them; the library binds to the copies this executable exports, as it does in the host, so
// the sanitizer's check for one definition twice does not apply here.
extern "C" const char* __asan_default_options()
{
    // Read by AddressSanitizer at startup; this turns off only its ODR check, leaving the other
    // checks on.
    return "detect_odr_violation=0";
}

namespace {

QString LibraryPath()
{
    // An unset MIROVANE_APP_PATH yields the empty string, giving "/libMirovane.so".
    return qEnvironmentVariable("MIROVANE_APP_PATH") + u"/libMirovane.so"_s;
}

struct Released
{
    // DispatchPtr gives up its single reference through Release, so an object leaving scope is
    // released; the unload test depends on this.
    void operator()(IUnknown* object) const { object->Release(); }
};
using DispatchPtr = std::unique_ptr<IDispatch, Released>;

class CBillSettleServerTest : public testing_support::EmbeddedServer
{
protected:
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        // Registered before each test; the registration test undoes it with the true flag.
        ASSERT_EQ(RegisterLibrary(LibraryPath()), S_OK);
    }

    // Creation goes by ProgID through the registry store; an unregistered class throws vb::Error,
    // whose number is checked below.
    static DispatchPtr Create() { return DispatchPtr(CreateDispatchObject(QString::fromUtf16(Mirovane::ProgId))); }

    // A database with a system profile but no carry-forward marks.
    static QString UnmarkedSet()
    {
        // The new database holds only an empty t_SystemProfile table, and the string returned logs
        // in as sa; SettleBills on it raises the missing-period error.
        Connect(u"master"_s)->Execute(u"CREATE DATABASE UNMARKED"_s);
        Connect(u"UNMARKED"_s)
            ->Execute(u"create table t_SystemProfile (FCategory varchar(30), FKey varchar(30), "
                      "FValue varchar(255), FDescription varchar(255))"_s);
        return u"Provider=SQLOLEDB.1;User ID=sa;Password="_s + testing_support::Password + u";Server=(local);database=UNMARKED"_s;
    }

    // What the wizard showed when it came up: its page and the source server and password.
    struct WizardSeen
    {
        QString className;
        int page = -1;
        QString server;
        QString password;
    };

    // Closes the wizard once it is up, after noting what it shows.
    static void CloseWizardWhenShown(WizardSeen& seen)
    {
        // The function is held by a shared_ptr it also captures, so copies handed to each re-armed
        // timer keep it alive while it polls every 10 ms for the modal wizard.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&seen, poll] {
            // ShowMain runs the wizard in a modal loop while the test waits in CallByName, so only
            // a timer callback can see it.
            auto* wizard = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!wizard) {
                QTimer::singleShot(10, *poll);
                return;
            }
            // Fields are read before reject, so the test can assert on them after CallByName
            // returns.
            seen.className = QString::fromLatin1(wizard->metaObject()->className());
            seen.page = wizard->findChild<QTabWidget*>(u"StbItem"_s)->currentIndex();
            seen.server = wizard->findChild<QComboBox*>(u"Cobdbserver_0"_s)->currentText();
            seen.password = wizard->findChild<QLineEdit*>(u"TxtPassword_0"_s)->text();
            const QString grabDir = qEnvironmentVariable("MIROVANE_GRAB_DIR");
            if (!grabDir.isEmpty())
                wizard->grab().save(grabDir + u"/ShowMain_"_s + (seen.password.isEmpty() ? u"empty"_s : u"ShowMe"_s) + u".png"_s);
            // Rejecting ends the wizard's modal loop, which lets ShowMain return.
            wizard->reject();
        };
        // The first check runs once an event loop starts, that is, inside ShowMain.
        QTimer::singleShot(0, *poll);
    }
};

TEST_F(CBillSettleServerTest, RegistrationNamesTheLibraryAndUnregistrationRemovesIt)
{
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"mirovane.cbillsettle"_s, &clsid), S_OK);
    EXPECT_EQ(clsid, Mirovane::CLSID_CBillSettle);
    const QString classKey = u"HKEY_CLASSES_ROOT\\CLSID\\{A21E3678-179E-4F93-99D8-999FE12C5464}"_s;
    // The InprocServer32 default value holds the library path in Windows form: a Z: prefix and
    // backslashes.
    EXPECT_EQ(registry::Read(classKey + u"\\InprocServer32"_s, QString())->toString(),
              u"Z:"_s + LibraryPath().replace(u'/', u'\\'));
    EXPECT_EQ(registry::Read(classKey + u"\\InprocServer32"_s, u"ThreadingModel"_s)->toString(), u"Apartment"_s);
    EXPECT_EQ(registry::Read(classKey + u"\\TypeLib"_s, QString())->toString(), u"{A8EC9348-952D-4E8F-8883-5CB31072CF27}"_s);
    // The type library's win64 entry names the same file as InprocServer32.
    EXPECT_EQ(registry::Read(u"HKEY_CLASSES_ROOT\\TypeLib\\{A8EC9348-952D-4E8F-8883-5CB31072CF27}\\1.0\\409\\win64"_s, QString())
                  ->toString(),
              registry::Read(classKey + u"\\InprocServer32"_s, QString())->toString());
    EXPECT_EQ(registry::Read(u"HKEY_CLASSES_ROOT\\Interface\\{DDBF093D-622A-4C3F-B142-2F31E2BE3EC8}"_s, QString())->toString(),
              u"_CBillSettle"_s);

    // The true flag unregisters; the class key then disappears and creation must throw.
    ASSERT_EQ(RegisterLibrary(LibraryPath(), true), S_OK);
    EXPECT_FALSE(registry::KeyExists(classKey));
    try {
        Create();
        // Reached only if Create did not throw.
        FAIL() << "created an unregistered class";
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.number(), 429);
    }
}

TEST_F(CBillSettleServerTest, TheLibraryCanBeUnloadedOnlyWithoutLiveObjects)
{
    // RTLD_NOLOAD returns a handle only if the library is already loaded in this process; it never
    // loads it anew.
    void* library = dlopen(LibraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(library, "DllCanUnloadNow"));
    ASSERT_NE(canUnloadNow, nullptr);
    {
        const DispatchPtr object = Create();
        // S_FALSE while an object lives; S_OK once the block releases it.
        EXPECT_EQ(canUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(canUnloadNow(), S_OK);
    // Drops the reference dlopen added above.
    dlclose(library);
}

TEST_F(CBillSettleServerTest, NamesGiveTheFixedDispatchIdsAndArgumentsAreChecked)
{
    const DispatchPtr object = Create();
    // "showmain" in lowercase still resolves, while the partial name "Settle" is unknown.
    const std::pair<const char16_t*, DISPID> names[] = {{u"SettleBills", Mirovane::DISPID_SettleBills},
                                                        {u"showmain", Mirovane::DISPID_ShowMain}};
    for (const auto& [name, expected] : names) {
        std::u16string text(name);
        char16_t* list[] = {text.data()};
        DISPID id = 0;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, list, 1, 0x0409, &id), S_OK);
        EXPECT_EQ(id, expected);
    }
    std::u16string unknown(u"Settle");
    char16_t* list[] = {unknown.data()};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, list, 1, 0x0409, &id), DISP_E_UNKNOWNNAME);

    VARIANT two[2];
    // The same two-slot array is passed with the count shown; each expected HRESULT follows from
    // the member and the count: zero arguments to SettleBills, two to either method, or a DISPID
    // that is not a member.
    const std::tuple<const char*, DISPID, quint32, HRESULT> calls[] = {
        {"SettleBills without its argument", Mirovane::DISPID_SettleBills, 0, DISP_E_PARAMNOTOPTIONAL},
        {"SettleBills with two", Mirovane::DISPID_SettleBills, 2, DISP_E_BADPARAMCOUNT},
        {"ShowMain with two", Mirovane::DISPID_ShowMain, 2, DISP_E_BADPARAMCOUNT},
        {"an unknown member", 0x60030001, 0, DISP_E_MEMBERNOTFOUND},
    };
    for (const auto& [name, member, count, expected] : calls) {
        // Arguments, no named arguments, the count, and zero named.
        DISPPARAMS params{two, nullptr, count, 0};
        VARIANT result;
        EXCEPINFO excepInfo;
        EXPECT_EQ(object->Invoke(member, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &excepInfo, nullptr), expected) << name;
    }
}

TEST_F(CBillSettleServerTest, SettleBillsRaisesTheMissingSettlePeriodThroughBothRoutes)
{
    const QString connection = UnmarkedSet();
    const DispatchPtr object = Create();

    // Late-bound, as the host calls it.
    std::vector<VARIANT> arguments(1);
    // ToVARIANT allocates; the catch keeps the error, so VariantClear below runs whether or not
    // the call threw.
    arguments[0] = ToVARIANT(connection);
    vb::Error raised;
    try {
        CallByName(object.get(), u"SettleBills"_s, arguments);
    } catch (const vb::Error& error) {
        raised = error;
    }
    VariantClear(&arguments[0]);
    // Compared as qint32 because the value has its high bit set and does not fit a positive int.
    EXPECT_EQ(raised.number(), qint32(0x80040065));
    EXPECT_EQ(raised.source(), u"BillSettle.CBillSettle2.LoadSettleDate"_s);
    EXPECT_EQ(raised.description(), u"没有设置帐套结转期间"_s);

    // Bound early, through slot 7 of the dual interface.
    Mirovane::_CBillSettle* settle = nullptr;
    // QueryInterface adds a reference, released at the end of the test.
    ASSERT_EQ(object->QueryInterface(Mirovane::IID__CBillSettle, reinterpret_cast<void**>(&settle)), S_OK);
    using SettleBillsSlot = HRESULT (*)(Mirovane::_CBillSettle*, BSTR);
    // The object's first pointer is its vtable; slots 0–2 belong to IUnknown and 3–6 to IDispatch,
    // so slot 7 is the dual interface's first own method, called here as SettleBills.
    const auto slot7 = reinterpret_cast<SettleBillsSlot>((*reinterpret_cast<void***>(settle))[7]);
    // The caller owns the BSTR and frees it right after the call.
    BSTR text = SysAllocString(connection);
    const HRESULT hr = slot7(settle, text);
    SysFreeString(text);
    EXPECT_EQ(hr, qint32(0x80040065));
    // The early-bound call returns only the HRESULT; source and description come back through the
    // error object the method set, read by ErrorFromErrorInfo.
    const vb::Error info = ErrorFromErrorInfo(hr);
    EXPECT_EQ(info.source(), u"BillSettle.CBillSettle2.LoadSettleDate"_s);
    EXPECT_EQ(info.description(), u"没有设置帐套结转期间"_s);
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(settle->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    // S_OK tells a caller that the error object after a failed call on this interface belongs to
    // that call.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(Mirovane::IID__CBillSettle), S_OK);
    support->Release();
    settle->Release();
}

TEST_F(CBillSettleServerTest, ShowMainOpensTheWizardThroughShowMeOnlyForACompleteArgumentString)
{
    // Only the string with /N fills the server and password fields; without /N, or with no
    // argument, the fields stay empty and the wizard opens at page 1; a page of -1 skips the page
    // check.
    const std::tuple<const char*, std::optional<QString>, int, QString, QString> cases[] = {
        // ShowMe fills the source fields from the arguments; its page is the wizard's choice.
        {"complete", u"/S SRV1 /U admin /P Secret-9 /N ACC_A /T 1"_s, -1, u"SRV1"_s, u"Secret-9"_s},
        {"without /N", u"/S SRV1 /U admin /P Secret-9"_s, 1, QString(), QString()},
        {"omitted", std::nullopt, 1, QString(), QString()},
    };
    for (const auto& [name, command, page, server, password] : cases) {
        const DispatchPtr object = Create();
        WizardSeen seen;
        CloseWizardWhenShown(seen);
        std::vector<VARIANT> arguments;
        // Passed by reference as VT_BSTR | VT_BYREF pointing at text; in the omitted case text
        // stays null and SysFreeString on null does nothing.
        BSTR text = command ? SysAllocString(*command) : nullptr;
        if (command) {
            VARIANT byRef;
            byRef.vt = VT_BSTR | VT_BYREF;
            byRef.pbstrVal = &text;
            arguments.push_back(byRef);
        }
        // Blocks while the wizard is modal; CloseWizardWhenShown's timer ends it.
        const vb::Variant result = CallByName(object.get(), u"ShowMain"_s, arguments);
        SysFreeString(text);
        // ShowMain returns an empty variant in every case.
        EXPECT_TRUE(vb::IsEmpty(result)) << name;
        EXPECT_EQ(seen.className, u"frmTransactWizard"_s) << name;
        if (page >= 0) {
            EXPECT_EQ(seen.page, page) << name;
        }
        // The server is checked only when a value is expected; the password is always checked, so
        // an empty one shows the fields were left blank.
        if (!server.isEmpty()) {
            EXPECT_EQ(seen.server, server) << name;
        }
        EXPECT_EQ(seen.password, password) << name;
    }
}

TEST_F(CBillSettleServerTest, ShowMainThroughItsSlotTakesAnOmittedArgumentAsEmpty)
{
    const DispatchPtr object = Create();
    Mirovane::_CBillSettle* settle = nullptr;
    ASSERT_EQ(object->QueryInterface(Mirovane::IID__CBillSettle, reinterpret_cast<void**>(&settle)), S_OK);
    using ShowMainSlot = HRESULT (*)(Mirovane::_CBillSettle*, BSTR*, VARIANT*);
    // Slot 8 follows SettleBills and takes the string by pointer plus an out VARIANT.
    const auto slot8 = reinterpret_cast<ShowMainSlot>((*reinterpret_cast<void***>(settle))[8]);
    WizardSeen seen;
    CloseWizardWhenShown(seen);
    VARIANT result;
    // Set to VT_I4 beforehand, so VT_EMPTY afterwards shows the method wrote the result.
    result.vt = VT_I4;
    // A null BSTR pointer stands for the omitted argument; it is taken as empty, and the wizard
    // opens at page 1 as in the omitted late-bound case.
    EXPECT_EQ(slot8(settle, nullptr, &result), S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY);
    EXPECT_EQ(seen.page, 1);
    settle->Release();
}

} // namespace
