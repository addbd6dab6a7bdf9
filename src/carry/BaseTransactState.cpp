// The definitions of BaseTransact's module state (see BaseTransactState.h).
#include "carry/BaseTransactState.h"

namespace BaseTransact {

QString g_strServer;
QString g_strUser;
QString g_strPassword;
QString g_strMsg;
QString g_strMasterConnectString;
ado::ConnectionPtr g_cnnMaster;
ado::RecordsetPtr g_rsMaster;
QString g_strBackupDir;
QString g_strBackupFile;
QString g_strSourceDB;
QString g_strNewDBName;
qint32 g_lngNewYear = 0;
qint32 g_lngNewPeriod = 0;
QString g_strSourceConnectString;

} // namespace BaseTransact
