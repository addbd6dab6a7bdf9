// The state of the carry-forward engine's module BaseTransact: one set for the process,
// shared by the steps of a carry-forward and by the wizard's readers of the source set.
// The login kept here is the last master login (the source's, then the target's after the
// target check); every connection string the engine builds takes its server, user and
// password from it. Plain variables of the one thread; nothing guards them, because one
// carry-forward runs at a time.
#pragma once
#include "ado/Connection.h"
#include "ado/Recordset.h"
#include <QString>

namespace BaseTransact {

// The last master login (ConnectMaster, GetSourcePeriodInfo, the carry-forward's start).
extern QString g_strServer;
extern QString g_strUser;
extern QString g_strPassword;

// The FailureText of the step that failed; each step of a run gets it by reference.
extern QString g_strMsg;

// The last master login's connection string on "master", and the connection it opened,
// which the backup and restore steps go on using.
extern QString g_strMasterConnectString;
extern ado::ConnectionPtr g_cnnMaster;
// The recordset of the master login's table upkeep and of the restore's version read.
extern ado::RecordsetPtr g_rsMaster;

// The backup of the source: the folder the user chose (untrimmed) and the file in it.
extern QString g_strBackupDir;
extern QString g_strBackupFile;
extern QString g_strSourceDB;
// The database the restore made; empty until then, and emptied at the start of each run,
// so that a failure never drops a database an earlier run made.
extern QString g_strNewDBName;

extern qint32 g_lngNewYear;
extern qint32 g_lngNewPeriod;

// The source set's connection string, kept by GetSourcePeriodInfo for the source readers.
extern QString g_strSourceConnectString;

} // namespace BaseTransact
