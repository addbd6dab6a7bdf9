// CRZAc's file member that needs the server: the size of a database's files. The other
// file members are RZAcFiles', shared with the remote twin.
#include "dbadmin/CRZAc.h"

#include "vb/vb.h"

using namespace Qt::StringLiterals;

qint32 CRZAc::GetDBSize(const QString&, const QString&, const QString&, const QString& StrUID, const QString&, qint32 lBackupType)
{
    if (isOracle())
        return 0;
    try {
        Connection().setCommandTimeout(0);
        if (!IsOpen())
            mConnection->Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);
        QString query;
        if (lBackupType == 0)
            query = u" Select Size from " + Bracketed(StrUID) + u".[dbo].[sysfiles]";
        else if (lBackupType == 2)
            query = u" Select size from " + Bracketed(StrUID) + u".[dbo].[sysfiles] where charindex('.ldf',filename,1)>0";
        else
            return 0;
        const ado::RecordsetPtr files = mConnection->Execute(query);
        double pages = 0;
        for (; files->State() == ado::adStateOpen && !files->Eof(); files->MoveNext())
            pages += vb::CDbl(files->Fields().Item(u"Size"_s).Value());
        return vb::CLng(vb::RoundHalfEven(pages / 1024));
    } catch (const vb::Error& e) {
        SetFailure(u"在读账套信息时出错!"_s, e.description());
        return 0;
    }
}
