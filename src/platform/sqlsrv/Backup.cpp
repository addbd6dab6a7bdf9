// BACKUP DATABASE | LOG ... TO DISK: the copy is made beside the target file and put in
// place by renaming, so a failed backup leaves an earlier backup file as it was; then master's
// backup history records it.
#include "sqlsrv/Backup.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/ServerSqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <cstdio>

namespace sqlsrv {

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

SqlError Terminating(bool log)
{
    return SqlError(3013, log ? QStringLiteral("BACKUP LOG is terminating abnormally.")
                              : QStringLiteral("BACKUP DATABASE is terminating abnormally."));
}

// The host path of the backup device; 3201 when its folder cannot be reached or it is a
// database's own file.
QString DeviceHostPath(Server& server, const BackupStatement& statement)
{
    const std::optional<QString> host = Server::HostPath(statement.disk);
    if (!host || !QFileInfo(*host).dir().exists() || QFileInfo(*host).isDir())
        throw SqlErrors({CannotOpenBackupDevice(statement.disk, OsError::PathNotFound), Terminating(statement.log)});
    if (server.fileOwners().contains(Server::CanonicalPath(*host)))
        throw SqlErrors({CannotOpenBackupDevice(statement.disk, OsError::SharingViolation), Terminating(statement.log)});
    return *host;
}

BackupType TypeOf(const BackupStatement& statement)
{
    if (statement.log)
        return LogBackup;
    return statement.differential ? DifferentialBackup : FullBackup;
}

// The backups taken, kept in master as SQL Server keeps them in msdb. A database is told
// from an earlier one of the same name by its creation date.
class BackupHistory
{
public:
    explicit BackupHistory(const Server& server)
        : m_file(server.dataFolder() + u'/' + QLatin1String(Master::FileName), SqliteFile::Mode::ReadWrite)
    {
        m_file.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sqlsrv_backuphistory (database_name nvarchar(128) NOT NULL, "
                                   "database_creation_date datetime NOT NULL, backup_type int NOT NULL, "
                                   "backup_finish_date datetime NOT NULL, physical_device_name nvarchar(260) NOT NULL)"));
    }

    bool hasFullBackup(const DatabaseRecord& database)
    {
        return !m_file.query(QStringLiteral("SELECT 1 FROM sqlsrv_backuphistory WHERE database_name = ? COLLATE NOCASE "
                                            "AND database_creation_date = ? AND backup_type = ?"),
                             {database.name, database.created.toString(DateFormat), int(FullBackup)})
                    .isEmpty();
    }

    void record(const DatabaseRecord& database, BackupType type, const QString& device, const QDateTime& finished)
    {
        m_file.exec(QStringLiteral("INSERT INTO sqlsrv_backuphistory VALUES (?, ?, ?, ?, ?)"),
                    {database.name, database.created.toString(DateFormat), int(type), finished.toString(DateFormat), device});
    }

private:
    SqliteFile m_file;
};

void WriteBackupTables(SqliteFile& copy, const BackupStatement& statement, const DatabaseRecord& record,
                       const QString& serverName, const QDateTime& started, const QDateTime& finished)
{
    // Like the file copy it stands for, the backup is left to the system's write-back.
    copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    copy.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    copy.exec(QStringLiteral("BEGIN"));
    copy.exec(QStringLiteral("CREATE TABLE %1 (position int, name nvarchar(128), description nvarchar(255), "
                             "backup_type int, database_name nvarchar(128), server_name nvarchar(128), "
                             "backup_start_date datetime, backup_finish_date datetime)").arg(QLatin1String(BackupSetTable)));
    copy.exec(QStringLiteral("CREATE TABLE %1 (position int, file_id int, logical_name nvarchar(128), "
                             "physical_name nvarchar(260), file_type char(1))").arg(QLatin1String(BackupFileTable)));
    copy.exec(QStringLiteral("INSERT INTO %1 VALUES (1, ?, ?, ?, ?, ?, ?, ?)").arg(QLatin1String(BackupSetTable)),
              {statement.name, statement.description, int(TypeOf(statement)), record.name, serverName,
               started.toString(DateFormat), finished.toString(DateFormat)});
    for (const DatabaseFile& file : record.files) {
        copy.exec(QStringLiteral("INSERT INTO %1 VALUES (1, ?, ?, ?, ?)").arg(QLatin1String(BackupFileTable)),
                  {file.fileId, file.logicalName, file.physicalName, file.isLog ? QStringLiteral("L") : QStringLiteral("D")});
    }
    copy.exec(QStringLiteral("COMMIT"));
}

} // namespace

void BackupDatabase(Server& server, const BackupStatement& statement)
{
    const QDateTime started = QDateTime::currentDateTime();
    DatabaseRecord record;
    QString sourceHost;
    try {
        record = server.openableDatabase(statement.database);
        sourceHost = server.hostDataFile(record.name);
    } catch (const SqlError& error) {
        throw SqlErrors({error, Terminating(statement.log)});
    }
    if (statement.noLog)
        return; // the log is not kept apart from the data: there is nothing to truncate

    const QString device = DeviceHostPath(server, statement);
    if (!statement.init && QFileInfo::exists(device))
        throw SqlErrors({SqlError(3098, QStringLiteral("The backup cannot be performed because appending to the existing "
                                                       "backup set on '%1' is not supported. Use WITH INIT to overwrite "
                                                       "it, or back up to a new file.").arg(statement.disk)),
                         Terminating(statement.log)});

    BackupHistory history(server);
    if (statement.differential && !history.hasFullBackup(record))
        throw SqlErrors({SqlError(3035, QStringLiteral("Cannot perform a differential backup for database \"%1\", because a "
                                                       "current database backup does not exist. Perform a full database "
                                                       "backup by reissuing BACKUP DATABASE, omitting the WITH DIFFERENTIAL "
                                                       "option.").arg(record.name)),
                         Terminating(statement.log)});

    const QString partial = device + QStringLiteral(".partial");
    QFile::remove(partial);
    try {
        {
            // Writable, so that a hot journal left by a crash is rolled back before the copy.
            SqliteFile source(sourceHost, SqliteFile::Mode::ReadWrite);
            source.copyTo(partial);
        }
        const QDateTime finished = QDateTime::currentDateTime();
        {
            SqliteFile copy(partial, SqliteFile::Mode::ReadWrite);
            WriteBackupTables(copy, statement, record, server.name(), started, finished);
        }
        // The earlier backup goes only now that the new one is whole. Renaming onto it instead
        // would make the file system write the new file out first (ext4 does, for safety).
        QFile::remove(device);
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(device).constData()) != 0)
            throw CannotOpenBackupDevice(statement.disk, OsError::AccessDenied);
        history.record(record, TypeOf(statement), statement.disk, finished);
    } catch (const SqlError& error) {
        QFile::remove(partial);
        throw SqlErrors({error, Terminating(statement.log)});
    }
}

} // namespace sqlsrv
