// BACKUP DATABASE and BACKUP LOG. A backup file is a consistent copy of the database's file
// carrying two tables of its own: the backup set (database, kind, name, dates, position)
// and its files (logical and physical names), which RESTORE reads back. Log and differential
// backups are copies of the same kind, so that restoring one brings the database to its
// moment. master keeps a history of the backups taken and the full backups restored, since a
// differential backup needs a full backup of the same database before it and restores only
// onto a database that this full backup was restored to.
#pragma once

#include "sqlsrv/Catalog.h"
#include "sqlsrv/Master.h"
#include "sqlsrv/ServerSqlite.h"
#include "sqlsrv/Statement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace sqlsrv {

using namespace Qt::StringLiterals;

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
    QList<DatabaseFile> files; // as the database had them when it was backed up
    QString backupSetUuid;     // this set's own identity
    QString differentialBase;  // a differential set's full backup: its backupSetUuid
    QString checksum;          // the checksum's kind; empty in a backup made without one
};

// How the backup tables and the history write dates.
inline const QString BackupDateFormat = u"yyyy-MM-dd HH:mm:ss.zzz"_s;

// The backup tables' names inside a backup file; a restore removes them from its copy.
inline constexpr auto BackupSetTable = "sqlsrv_backupset";
inline constexpr auto BackupFileTable = "sqlsrv_backupfile";

// A backup file's checksum is a CRC-32C of the whole file, with the four bytes at
// ChecksumOffset (SQLite's header field for the application's use), where it is kept, read
// as zero. The backup set names its kind.
inline constexpr auto ChecksumKind = "CRC32C";
inline constexpr qint64 ChecksumOffset = 60;
quint32 BackupChecksum(const QString& hostPath);
std::optional<quint32> StoredBackupChecksum(const QString& hostPath);

// The backup history in master, as SQL Server keeps it in msdb. A database is told from an
// earlier one of the same name by its creation date.
class BackupHistory
{
public:
    // Kept in master's own file, so that a restore's history is written in the transaction
    // that registers the database.
    explicit BackupHistory(Master& master);

    // The identity of the last full backup of the database, when it has one.
    std::optional<QString> lastFullBackup(const DatabaseRecord& database);
    void recordBackup(const DatabaseRecord& database, const BackupSetInfo& set, const QString& device);
    // The full backup set last restored onto a database name, which its differentials follow.
    std::optional<QString> restoredFullBackup(const QString& database);
    void recordRestore(const QString& database, const BackupSetInfo& set);

private:
    void failIfInjected();
    SqliteFile& m_file;
};

void BackupDatabase(Server& server, const BackupStatement& statement);

} // namespace sqlsrv
