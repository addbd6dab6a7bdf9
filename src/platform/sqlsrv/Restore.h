// RESTORE DATABASE | LOG ... FROM DISK, RESTORE FILELISTONLY and RESTORE HEADERONLY. A
// restore checks everything it can before it writes: the backup set, the target database
// (an existing one is overwritten only WITH REPLACE), the MOVE clauses' logical names, and
// every target file (its folder must exist; no other database's file is overwritten). It
// then writes the data file as a copy of the backup without its backup tables and the log
// file as an empty placeholder, where MOVE says (else at the backed-up paths), and
// registers the database: restoring WITH NORECOVERY, openable WITH RECOVERY. A log or
// differential backup goes only onto a database left restoring, as the next link of its chain;
// a differential only onto the full backup that it was taken after.
#pragma once

#include "ado/Provider.h"
#include "sqlsrv/Backup.h"
#include "sqlsrv/Statement.h"

namespace sqlsrv {

class Server;

// The backup set at `position` of a backup file, with SQL Server's errors (3201, 3241,
// 4038) for a missing, foreign or short file; `statementKind` names the statement in the
// closing 3013 message, e.g. "RESTORE DATABASE".
BackupSetInfo ReadBackupSet(const QString& windowsPath, int position, const QString& statementKind);

QList<ado::Result> RestoreDatabase(Server& server, const RestoreStatement& statement);

} // namespace sqlsrv
