// RESTORE DATABASE | LOG ... FROM DISK, RESTORE FILELISTONLY and RESTORE HEADERONLY. A
// restore checks everything it can before it writes: the backup set, the target database
// (an existing one is overwritten only WITH REPLACE), the MOVE clauses' logical names, and
// every target file (its folder must exist; no other database's file is overwritten). It
// then copies the backup into a temporary file, verifies the checksum BACKUP recorded
// (VERIFYONLY does only this, on the backup itself), removes the backup tables and puts the
// file durably where MOVE says (else at the backed-up paths), with the log file as an empty
// placeholder, and registers the database in one transaction of master: restoring WITH NORECOVERY, openable WITH RECOVERY. A log or
// differential backup goes only onto a database left restoring, as the next link of its chain;
// a differential only onto the full backup that it was taken after.
#pragma once

#include "ado/Provider.h"
#include "sqlsrv/Backup.h"
#include "sqlsrv/Statement.h"

namespace sqlsrv {

class Server;

// The backup set at `position` of a backup file, with SQL Server's errors (3201, 3241,
// 4038) for a missing, foreign or short file (a damaged one fails its checksum: 3241); `statementKind` names the statement in the
// closing 3013 message, e.g. "RESTORE DATABASE".
BackupSetInfo ReadBackupSet(const QString& windowsPath, int position, const QString& statementKind);

QList<ado::Result> RestoreDatabase(Server& server, const RestoreStatement& statement);

} // namespace sqlsrv
