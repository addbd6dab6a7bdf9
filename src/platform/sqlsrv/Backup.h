// BACKUP DATABASE and BACKUP LOG. A backup file is a consistent SQLite copy of the database
// made through SQLite's online backup, carrying two tables of its own: the backup set
// (database, kind, name, dates, position) and its files (logical and physical names), which
// RESTORE reads back. A log backup is a copy of the same kind, so that restoring it brings
// the database to the moment of the log backup.
#pragma once

#include "sqlsrv/Catalog.h"
#include "sqlsrv/Statement.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace sqlsrv {

class Server;

// What a backup file holds, as RESTORE HEADERONLY and FILELISTONLY show it.
struct BackupSetInfo
{
    int position = 1;
    QString name;
    QString description;
    int backupType = 1;          // 1 database, 2 log
    QString databaseName;
    QString serverName;
    QDateTime started;
    QDateTime finished;
    QList<DatabaseFile> files;   // as the database had them when it was backed up
};

// The backup tables' names inside a backup file; a restore removes them from its copy.
inline constexpr auto BackupSetTable = "sqlsrv_backupset";
inline constexpr auto BackupFileTable = "sqlsrv_backupfile";

void BackupDatabase(Server& server, const BackupStatement& statement);

} // namespace sqlsrv
