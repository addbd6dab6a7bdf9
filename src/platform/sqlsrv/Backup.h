// BACKUP DATABASE and BACKUP LOG. A backup file is a consistent copy of the database's file
// carrying two tables of its own: the backup set (database, kind, name, dates, position)
// and its files (logical and physical names), which RESTORE reads back. Log and differential
// backups are copies of the same kind, so that restoring one brings the database to its
// moment. master keeps a history of the backups taken, since a differential backup needs a
// full backup of the same database before it.
#pragma once

#include "sqlsrv/Catalog.h"
#include "sqlsrv/Statement.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace sqlsrv {

class Server;

// A backup set's kind, as SQL Server numbers it.
enum BackupType { FullBackup = 1, LogBackup = 2, DifferentialBackup = 5 };

// What a backup file holds, as RESTORE HEADERONLY and FILELISTONLY show it.
struct BackupSetInfo
{
    int position = 1;
    QString name;
    QString description;
    int backupType = FullBackup;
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
