// CRZAc's probes of a server and its account sets: the database list, an account set's
// version and type, the account registry table's rows, and whether a set is in use.
#include "dbadmin/CRZAc.h"

#include "ado/Command.h"
#include "runtime/IniReader.h"
#include "shared/Publics.h"
#include "vb/vb.h"

namespace {

QString ProfileQuery(const QString& key)
{
    return u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='" + key + u"'";
}

QString FieldText(const ado::RecordsetPtr& records, const QString& name)
{
    const vb::Variant value = records->Fields().Item(name).Value();
    return vb::IsNull(value) ? QString() : vb::CStr(value);
}

QString DateText(const ado::RecordsetPtr& records, const QString& name)
{
    const vb::Variant value = records->Fields().Item(name).Value();
    return vb::IsNull(value) || vb::IsEmpty(value) ? QString() : vb::Format(value, QStringLiteral("yyyy-mm-dd"));
}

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

ado::RecordsetPtr CRZAc::GetDatabaseList()
{
    ado::Command command;
    command.setActiveConnection(mConnectString);
    command.setCommandText(isOracle() ? QStringLiteral("Select UserName Name from All_Users")
                                      : QStringLiteral("Select Name from Sysdatabases"));
    return command.Execute();
}

QString CRZAc::GetDatabaseVersion(const QString& StrDbName)
{
    try {
        Connection().setCommandTimeout(3600);
        if (IsOpen())
            mConnection->Close();
        mConnection->Open(GetConnectString(vb::Trim(StrDbName)), QString(), QString(), ado::adOptionUnspecified);
        mRecordset = mConnection->Execute(ProfileQuery(QStringLiteral("ServicePack")));
        if (!HasRow(mRecordset)) {
            CloseRecords(mRecordset);
            mRecordset = mConnection->Execute(ProfileQuery(QStringLiteral("Version")));
        }
        // Without either row the read fails with "no current record".
        const QString version = FieldText(mRecordset, QStringLiteral("FValue"));
        mConnection->Close();
        mRecordset.reset();
        return version;
    } catch (const vb::Error& e) {
        mRecordset.reset();
        strMsg = e.description();
        return QString();
    }
}

qint32 CRZAc::GetDatabaseType(const QString& sConnect)
{
    ado::RecordsetPtr servicePack;
    try {
        OpenConnect(sConnect, false);
        bool oldTypeRow = false;
        mRecordset = mConnection->Execute(ProfileQuery(QStringLiteral("AcctType")));
        if (HasRow(mRecordset)) {
            servicePack = mConnection->Execute(ProfileQuery(QStringLiteral("ServicePack")));
        } else {
            mRecordset = mConnection->Execute(ProfileQuery(QStringLiteral("Type")));
            oldTypeRow = true;
        }

        qint32 type = 0;
        if (HasRow(mRecordset)) {
            IniReader list;
            list.Load(AppSqlDir() + QStringLiteral("CreateDB.lst"));
            const QString section = QStringLiteral("AcctType");
            QString typeName;
            if (!oldTypeRow && HasRow(servicePack)) {
                // Characters 5 and 6 of the service pack number the set's type in the list
                // of the release that made it; type 1 is kept as the row says.
                const QString pair = vb::Mid(vb::Trim(FieldText(servicePack, QStringLiteral("FValue"))), 5, 2);
                const qint16 n = vb::CInt(pair);
                if (n != 1) {
                    typeName = vb::Replace(vb::Trim(list.GetValue(section, u"Item" + QString::number(n))),
                                           QStringLiteral("AcctType_"), QString(), vb::Compare::Text);
                    // A number this list does not know would blank the stored type: keep it.
                    if (!typeName.isEmpty())
                        mConnection->Execute(u"update t_systemprofile set fvalue='" + Publics::SqlText(typeName)
                                             + u"' Where FCategory='Base' and FKey ='AcctType'");
                }
            }
            if (typeName.isEmpty())
                typeName = vb::UCase(FieldText(mRecordset, QStringLiteral("FValue")));
            int i = 1;
            for (;; ++i) {
                const QString item = vb::Trim(list.GetValue(section, u"Item" + QString::number(i)));
                if (item.isEmpty() || item.compare(u"ACCTTYPE_" + typeName, Qt::CaseInsensitive) == 0)
                    break;
            }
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

bool CRZAc::GetListView(QStringList& StrAccName, QStringList& StrDbName, QStringList& DBuildDate,
                        QStringList& DDuplicateDate, QStringList& cDBVersion)
{
    try {
        mRecordset = Connection().Execute(QStringLiteral("select * from t_RZAccount_gl order by Cdbname"));
        QStringList names, databases, built, duplicated, versions;
        for (; HasRow(mRecordset); mRecordset->MoveNext()) {
            names.append(FieldText(mRecordset, QStringLiteral("cacc_name")));
            databases.append(FieldText(mRecordset, QStringLiteral("cdbname")));
            built.append(DateText(mRecordset, QStringLiteral("DBuildDate")));
            duplicated.append(DateText(mRecordset, QStringLiteral("DDuplicateDate")));
            versions.append(FieldText(mRecordset, QStringLiteral("cDBVersion")));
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
        mRecordset = mConnection->Execute(
            QStringLiteral("select FValue from t_Systemprofile where FKey='Closed' and FCategory='GL'"));
        inUse = HasRow(mRecordset) && vb::Val(FieldText(mRecordset, QStringLiteral("FValue"))) == 1;
        mRecordset.reset();
        mConnection->setDefaultDatabase(QStringLiteral("Master"));
    } catch (const vb::Error&) {
        strMsg = LangText(QStringLiteral("数据库")) + vb::Trim(StrDbName) + LangText(QStringLiteral("连接失败！"));
    }
    return inUse;
}
