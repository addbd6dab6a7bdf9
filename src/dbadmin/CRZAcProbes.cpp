// CRZAc's probes of a server and its account sets: the database list, an account set's
// version and type, the account registry table's rows, and whether a set is in use.
#include "dbadmin/CRZAc.h"

#include "ado/Command.h"
#include "runtime/IniReader.h"
#include "shared/Publics.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace {

QString ProfileQuery(const QString& key)
{
    // Selects one Base-category row of t_SystemProfile. The callers in this file pass fixed keys.
    return u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='" + key + u"'";
}

// A Null field becomes "" instead of going through CStr.
QString FieldText(const ado::RecordsetPtr& records, const QString& name)
{
    const vb::Variant value = records->Fields().Item(name).Value();
    return vb::IsNull(value) ? QString() : vb::CStr(value);
}

// Dates come back as yyyy-mm-dd, and Null or Empty as "".
QString DateText(const ado::RecordsetPtr& records, const QString& name)
{
    const vb::Variant value = records->Fields().Item(name).Value();
    return vb::IsNull(value) || vb::IsEmpty(value) ? QString() : vb::Format(value, u"yyyy-mm-dd"_s);
}

// This serves both as a loop condition and as a has-rows test. It is false for a null pointer, a
// closed recordset or end of data.
bool HasRow(const ado::RecordsetPtr& records)
{
    return records && records->State() == ado::adStateOpen && !records->Eof();
}

void CloseRecords(const ado::RecordsetPtr& records)
{
    if (records && records->State() == ado::adStateOpen)
        records->Close();
}

} // namespace

// The Command is given a connect string rather than mConnection, so it runs on a connection of its
// own. Errors are not caught here, and the caller owns the returned recordset. The Oracle query
// aliases UserName as Name, so callers read Name on both systems.
ado::RecordsetPtr CRZAc::GetDatabaseList()
{
    ado::Command command;
    command.setActiveConnection(mConnectString);
    command.setCommandText(isOracle() ? u"Select UserName Name from All_Users"_s : u"Select Name from Sysdatabases"_s);
    return command.Execute();
}

// Reconnects to the named set and prefers the Base ServicePack value, falling back to Version.
// Errors return "" with strMsg set.
QString CRZAc::GetDatabaseVersion(const QString& StrDbName)
{
    try {
        Connection().setCommandTimeout(3600);
        if (IsOpen())
            mConnection->Close();
        mConnection->Open(GetConnectString(vb::Trim(StrDbName)), QString(), QString(), ado::adOptionUnspecified);
        mRecordset = mConnection->Execute(ProfileQuery(u"ServicePack"_s));
        if (!HasRow(mRecordset)) {
            // The empty first result is closed before mRecordset is replaced.
            CloseRecords(mRecordset);
            mRecordset = mConnection->Execute(ProfileQuery(u"Version"_s));
        }
        // Without either row the read fails with "no current record".
        const QString version = FieldText(mRecordset, u"FValue"_s);
        mConnection->Close();
        mRecordset.reset();
        return version;
    } catch (const vb::Error& e) {
        mRecordset.reset();
        strMsg = e.description();
        return QString();
    }
}

// Returns the zero-based position of the set's type among Item1, Item2, … of the AcctType section
// in CreateDB.lst. Example: with Item1=AcctType_A and Item2=AcctType_B, type "b" stops the loop at
// i=2 and returns 1. An unknown type runs to the first empty item, so three items give 3. The
// result is 0 when neither the AcctType nor the Type row exists, and also on error.
qint32 CRZAc::GetDatabaseType(const QString& sConnect)
{
    ado::RecordsetPtr servicePack;
    try {
        OpenConnect(sConnect, false);
        // Set when only the older Type key exists; the service-pack path is then skipped.
        bool oldTypeRow = false;
        mRecordset = mConnection->Execute(ProfileQuery(u"AcctType"_s));
        if (HasRow(mRecordset)) {
            servicePack = mConnection->Execute(ProfileQuery(u"ServicePack"_s));
        } else {
            mRecordset = mConnection->Execute(ProfileQuery(u"Type"_s));
            oldTypeRow = true;
        }

        qint32 type = 0;
        if (HasRow(mRecordset)) {
            IniReader list;
            list.Load(AppSqlDir() + u"CreateDB.lst"_s);
            const QString section = u"AcctType"_s;
            QString typeName;
            if (!oldTypeRow && HasRow(servicePack)) {
                // Characters 5 and 6 of the service pack number the set's type in the list
                // of the release that made it; type 1 is kept as the row says.
                const QString pair = vb::Mid(vb::Trim(FieldText(servicePack, u"FValue"_s)), 5, 2);
                // vb::Mid is 1-based, so characters 5–6 of the trimmed text are read. A value of 1
                // leaves the type as stored.
                const qint16 n = vb::CInt(pair);
                if (n != 1) {
                    // The "AcctType_" prefix is removed case-insensitively, so the written FValue
                    // has the bare form read back below.
                    typeName = vb::Replace(vb::Trim(list.GetValue(section, u"Item" + QString::number(n))), u"AcctType_"_s,
                                           QString(), vb::Compare::Text);
                    // A number this list does not know would blank the stored type: keep it.
                    if (!typeName.isEmpty())
                        mConnection->Execute(u"update t_systemprofile set fvalue='" + Publics::SqlText(typeName)
                                             + u"' Where FCategory='Base' and FKey ='AcctType'");
                }
            }
            // Falls back to the stored value. The upper-casing is harmless because the comparison
            // below ignores case.
            if (typeName.isEmpty())
                typeName = vb::UCase(FieldText(mRecordset, u"FValue"_s));
            int i = 1;
            for (;; ++i) {
                const QString item = vb::Trim(list.GetValue(section, u"Item" + QString::number(i)));
                if (item.isEmpty() || item.compare(u"ACCTTYPE_" + typeName, Qt::CaseInsensitive) == 0)
                    break;
            }
            // Item1 maps to 0.
            type = i - 1;
        }
        CloseRecords(mRecordset);
        CloseRecords(servicePack);
        mConnection->Close();
        mRecordset.reset();
        return type;
    } catch (const vb::Error& e) {
        mRecordset.reset();
        strMsg = e.description();
        return 0;
    }
}

// Copies rows into local lists ordered by cdbname, and assigns the outputs only when at least one
// row was read. With no rows the caller's lists keep their contents and true is still returned.
// The query runs on the current connection.
bool CRZAc::GetListView(QStringList& StrAccName, QStringList& StrDbName, QStringList& DBuildDate, QStringList& DDuplicateDate,
                        QStringList& cDBVersion)
{
    try {
        mRecordset = Connection().Execute(u"select * from t_RZAccount_gl order by Cdbname"_s);
        QStringList names, databases, built, duplicated, versions;
        for (; HasRow(mRecordset); mRecordset->MoveNext()) {
            names.append(FieldText(mRecordset, u"cacc_name"_s));
            databases.append(FieldText(mRecordset, u"cdbname"_s));
            built.append(DateText(mRecordset, u"DBuildDate"_s));
            duplicated.append(DateText(mRecordset, u"DDuplicateDate"_s));
            versions.append(FieldText(mRecordset, u"cDBVersion"_s));
        }
        if (!names.isEmpty()) {
            StrAccName = names;
            StrDbName = databases;
            DBuildDate = built;
            DDuplicateDate = duplicated;
            cDBVersion = versions;
        }
        mRecordset.reset();
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

// Opens a new connection on the set when none is open; otherwise it switches the open connection's
// default database. Returns true only when GL/Closed reads numerically as 1, the mark CloseInit
// writes. Afterwards the default database is set back to Master and the connection stays open. On
// error it returns false with strMsg set.
bool CRZAc::ifUse(const QString& StrDbName)
{
    bool inUse = false;
    try {
        if (!IsOpen()) {
            Connection().setCommandTimeout(3600);
            mConnection->setConnectionTimeout(3600);
            mConnection->Open(GetConnectString(StrDbName), QString(), QString(), ado::adOptionUnspecified);
        } else {
            mConnection->setCommandTimeout(3600);
            mConnection->setDefaultDatabase(StrDbName);
        }
        mRecordset = mConnection->Execute(u"select FValue from t_Systemprofile where FKey='Closed' and FCategory='GL'"_s);
        inUse = HasRow(mRecordset) && vb::Val(FieldText(mRecordset, u"FValue"_s)) == 1;
        mRecordset.reset();
        mConnection->setDefaultDatabase(u"Master"_s);
    } catch (const vb::Error&) {
        strMsg = LangText(u"数据库"_s) + vb::Trim(StrDbName) + LangText(u"连接失败！"_s);
    }
    return inUse;
}
