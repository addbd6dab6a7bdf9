// Publics: the procedures that reach other machines: this computer's name and address,
// the known database servers, the account-set manager on the middle-tier machine, and the
// checks and reads of account-set records it keeps.
#include "shared/Publics.h"

#include "ado/Recordset.h"
#include "runtime/KeyDict.h"
#include "runtime/ObjFactory.h"
#include "shared/GlobalState.h"
#include "shared/WaitCursor.h"
#include "shared/mdlLanguage.h"
#include "suite/AcctMgr.h"
#include "suite/HostList.h"
#include "vb/Strings.h"
#include "win32/Win32.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace Publics {

namespace {

// The fields of an account record, in the order DctAcctInfo receives them.
const char* const AcctInfoFields[] = {"FAcctName", "FAcctNumber",    "FDBName",  "FAcctID", "FDBType",
                                      "FDBMSName", "FConnectString", "FVersion", "FServer", "FDBVersion",
                                      "FSysUser",  "FSysPwd",        "FNodeID"};

// Whether a field holds the text; Null matches no name or number, not even an empty one.
bool FieldIs(const ado::RecordsetPtr& records, const char* name, const QString& text)
{
    // The field is read from the row the recordset currently stands on, so the caller's MoveNext
    // decides which row is tested.
    const vb::Variant value = records->Fields().Item(QString::fromLatin1(name)).Value();
    return !vb::IsNull(value) && vb::CStr(value) == text;
}

} // namespace

QString GetComputerNameStr()
{
    return win32::ComputerName();
}

QString GetComputerNameUpper()
{
    // Upper-cased so that IsLocalServer can compare names without regard to case.
    return GetComputerNameStr().toUpper();
}

QString GetServerMachine(const QString& name)
{
    // InStr is 1-based and gives 0 when there is no backslash. For "HOST\INST" slash is 5 and
    // Left(name, 4) gives "HOST". A name with no backslash, or one that starts with it (slash 1),
    // comes back whole.
    const int slash = vb::InStr(name, u"\\"_s);
    return slash >= 2 ? vb::Left(name, slash - 1) : name;
}

QString GetHostAddress(const QString& host)
{
    QString address;
    // ReadTcp fills address through its out parameter. Any result other than 1 gives an empty
    // text.
    return suite::ReadTcp(host, address) == 1 ? address : QString();
}

bool IsLocalServer(const QString& name)
{
    // A dotless name is taken as a machine name and compared with this computer's name. A dotted
    // one is compared with the address returned for an empty host name, and an empty address never
    // matches.
    const QString server = name.toUpper();
    if (!server.contains(u'.'))
        return server == GetComputerNameUpper();
    const QString address = GetHostAddress(QString());
    return !address.isEmpty() && server == address.toUpper();
}

QStringList GetServerList(bool allowDoubleByte)
{
    // The hour-glass stays up while the host list is created and read, and ends on every return,
    // the error return included.
    WaitCursor wait;
    QStringList names;
    try {
        // Creating or reading the host list can raise vb::Error. Any such error empties the whole
        // result, so no partial list comes back.
        const auto hosts = com::CreateObjectAs<suite::IHostList>(QString::fromUtf16(suite::HostList::ProgId));
        hosts->SetName(QString());
        for (const suite::HostItem& item : hosts->Items()) {
            // With allowDoubleByte false, names that IsSingleByteText rejects are dropped and do
            // not count toward the check below.
            if (!allowDoubleByte && !IsSingleByteText(item.Name))
                continue;
            names.append(item.Name);
        }
    } catch (const vb::Error&) {
        return {};
    }
    // With fewer than two names the list is replaced by this computer's name alone. For example, a
    // list holding only "SRV1" comes back as the local name, not "SRV1".
    if (names.size() < 2)
        return {GetComputerNameStr()};
    return names;
}

bool FillServerList(QComboBox& combo, bool selectFirst)
{
    WaitCursor wait;
    const QStringList names = GetServerList(false);
    // The typed text is kept across clear() so the user's entry survives the refill.
    const QString text = combo.currentText();
    combo.clear();
    combo.setEditText(text);
    for (const QString& name : names) {
        // Blank names are skipped and the rest are trimmed, so combo.count() can be lower than
        // names.size().
        if (!vb::Trim(name).isEmpty())
            combo.addItem(vb::Trim(name));
    }
    // The first item is selected only with at least two entries and selectFirst set. Otherwise the
    // typed text is put back.
    if (combo.count() >= 2 && selectFirst)
        combo.setCurrentIndex(0);
    else
        combo.setEditText(text);
    return false;
}

std::shared_ptr<suite::IAcctMgr> GetAcctMgr()
{
    com::ObjectPtr object;
    // Fills object with an instance of the account manager's ProgId, created through the factory
    // on the machine named by g_strMidServer.
    GetObjFactory().CreateObject(QString::fromUtf16(suite::AcctMgr::ProgId), g_strMidServer, true, object);
    auto manager = std::dynamic_pointer_cast<suite::IAcctMgr>(object);
    // An object that is not an IAcctMgr raises TypeMismatch with the ProgId as its text, so a null
    // manager is never returned.
    if (!manager)
        vb::Raise(vb::err::TypeMismatch, QString::fromUtf16(suite::AcctMgr::ProgId));
    return manager;
}

bool CheckAcctUnique(const QString& number, const QString& name, QString& message)
{
    // Cleared first, so a true result leaves message empty.
    message.clear();
    try {
        const ado::RecordsetPtr accounts = GetAcctMgr()->GetAccountList();
        bool unique = true;
        // A list that is not open counts as unique with nothing checked. Otherwise the loop stops
        // at the first row matching either value.
        for (; accounts->State() == ado::adStateOpen && !accounts->Eof(); accounts->MoveNext()) {
            // The name is tested before the number, so a row matching both reports the duplicate
            // name.
            if (FieldIs(accounts, "FAcctName", name)) {
                message = mdlLanguage::GetLangText(u"目标数据库的账套名重复！"_s);
                unique = false;
                break;
            }
            if (FieldIs(accounts, "FAcctNumber", number)) {
                message = mdlLanguage::GetLangText(u"目标数据库的账套号重复！"_s);
                unique = false;
                break;
            }
        }
        // Close runs on both the duplicate and the unique path. An error from the manager or the
        // recordset goes to the handler instead.
        accounts->Close();
        return unique;
    } catch (const vb::Error& e) {
        // Errors are shown to the user and reported as not unique. message keeps whatever was set
        // before the error.
        ShowWarning(e.description());
        return false;
    }
}

bool GetAcctInfo(const QVariant&, const QString& dbName, KeyDict& DctAcctInfo)
{
    try {
        // The set is found by dbName together with the ACCTName already held in DctAcctInfo.
        const ado::RecordsetPtr accounts = GetAcctMgr()->GetAccountList();
        // A list that is not open gives false without Close being called.
        if (accounts->State() != ado::adStateOpen)
            return false;
        bool found = false;
        // With no rows no filter is set, and false is returned after Close.
        if (accounts->RecordCount() > 0) {
            // The values are quoted so that a name holding an apostrophe is looked up as it is.
            accounts->setFilter(QString(u"FDBNAME='" + SqlText(dbName) + u"' AND FACCTNAME='"
                                        + SqlText(vb::CStr(DctAcctInfo.Item(u"ACCTName"_s))) + u"'"));
            // Only the first row passing the filter is copied.
            if (!accounts->Eof()) {
                // Keys are set in AcctInfoFields order, overwriting any value already held under
                // the same key.
                for (const char* field : AcctInfoFields) {
                    const QString key = QString::fromLatin1(field);
                    vb::Variant value = accounts->Fields().Item(key).Value();
                    // An empty but non-Null FSysUser becomes "sa". A Null one is stored as Null.
                    if (key == u"FSysUser" && !vb::IsNull(value) && vb::CStr(value).isEmpty())
                        value = u"sa"_s;
                    DctAcctInfo.SetItem(key, value);
                }
                found = true;
            }
        }
        accounts->Close();
        return found;
    } catch (const vb::Error& e) {
        ShowWarning(e.description());
        return false;
    }
}

} // namespace Publics
