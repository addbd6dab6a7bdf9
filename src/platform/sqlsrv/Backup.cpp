// BACKUP DATABASE | LOG ... TO DISK: the copy is made in a temporary file beside the target,
// given its checksum, flushed and renamed over the target, so a failed or killed backup
// leaves an earlier backup file whole; then master's backup history records it.
#include "sqlsrv/Backup.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/ServerSqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtEndian>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

SqlError Terminating(bool log)
{
    return SqlError(3013, log ? u"BACKUP LOG is terminating abnormally."_s : u"BACKUP DATABASE is terminating abnormally."_s);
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

void WriteBackupTables(SqliteFile& copy, const BackupSetInfo& set)
{
    // The copy is flushed once, whole, before it takes the backup's place; until then a crash
    // leaves only a temporary file that the next use of the server removes.
    copy.exec(u"PRAGMA journal_mode=OFF"_s);
    copy.exec(u"PRAGMA synchronous=OFF"_s);
    copy.exec(u"BEGIN"_s);
    copy.exec(u"CREATE TABLE %1 (position int, name nvarchar(128), description nvarchar(255), "
              "backup_type int, database_name nvarchar(128), server_name nvarchar(128), "
              "backup_start_date datetime, backup_finish_date datetime, backup_set_uuid char(38), "
              "differential_base_guid char(38), checksum varchar(10))"_s.arg(QLatin1String(BackupSetTable)));
    copy.exec(u"CREATE TABLE %1 (position int, file_id int, logical_name nvarchar(128), "
              "physical_name nvarchar(260), file_type char(1))"_s.arg(QLatin1String(BackupFileTable)));
    copy.exec(u"INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(QLatin1String(BackupSetTable)),
              {set.position, set.name, set.description, set.backupType, set.databaseName, set.serverName,
               set.started.toString(BackupDateFormat), set.finished.toString(BackupDateFormat), set.backupSetUuid,
               set.differentialBase.isEmpty() ? QVariant() : QVariant(set.differentialBase), QLatin1String(ChecksumKind)});
    for (const DatabaseFile& file : set.files) {
        copy.exec(u"INSERT INTO %1 VALUES (?, ?, ?, ?, ?)"_s.arg(QLatin1String(BackupFileTable)),
                  {set.position, file.fileId, file.logicalName, file.physicalName, file.isLog ? u"L"_s : u"D"_s});
    }
    copy.exec(u"COMMIT"_s);
}

// CRC-32C (Castagnoli), continued from `crc` over the bytes. The processor's instruction
// where it has one: the checksum is read over the whole file twice per backup and restore.
quint32 Crc32cSoftware(quint32 crc, const uchar* bytes, size_t size)
{
    static const auto table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 entry = i;
            for (int bit = 0; bit < 8; ++bit)
                entry = (entry >> 1) ^ ((entry & 1) ? 0x82F63B78u : 0);
            entries[i] = entry;
        }
        return entries;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) quint32 Crc32cHardware(quint32 crc, const uchar* bytes, size_t size)
{
    quint64 running = ~crc;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        running = _mm_crc32_u64(running, word);
    }
    quint32 rest = quint32(running);
    for (; i < size; ++i)
        rest = _mm_crc32_u8(rest, bytes[i]);
    return ~rest;
}
#endif

quint32 Crc32c(quint32 crc, const uchar* bytes, size_t size)
{
#if defined(__x86_64__)
    static const bool hardware = __builtin_cpu_supports("sse4.2");
    if (hardware)
        return Crc32cHardware(crc, bytes, size);
#endif
    return Crc32cSoftware(crc, bytes, size);
}

// The file's checksum into `crc`; 0 or an errno. Only async-signal-safe calls, as a child
// forked from a threaded process may make; the child's exit closes and unmaps the file.
int MappedChecksum(const char* path, quint32& crc)
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return errno;
    const size_t size = size_t(status.st_size);
    crc = 0;
    if (size == 0)
        return 0;
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED)
        return errno;
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const auto* bytes = static_cast<const uchar*>(mapped);
    const uchar zeros[4] = {};
    if (size >= size_t(ChecksumOffset) + 4) {
        crc = Crc32c(crc, bytes, size_t(ChecksumOffset));
        crc = Crc32c(crc, zeros, 4);
        crc = Crc32c(crc, bytes + ChecksumOffset + 4, size - size_t(ChecksumOffset) - 4);
    } else {
        crc = Crc32c(crc, bytes, size);
    }
    return 0;
}

// The checksum goes into the header's four bytes for the application's use, which the
// copied database does not use; the restore clears them again.
void WriteBackupChecksum(const QString& hostPath)
{
    uchar bytes[4];
    qToBigEndian(BackupChecksum(hostPath), bytes);
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(ChecksumOffset) || file.write(reinterpret_cast<char*>(bytes), 4) != 4)
        throw OsFailure{u"write"_s, hostPath, EIO};
}

} // namespace

BackupHistory::BackupHistory(const Server& server)
    : m_file(server.dataFolder() + u'/' + QLatin1String(Master::FileName), SqliteFile::Mode::ReadWrite)
{
    m_file.exec(u"CREATE TABLE IF NOT EXISTS sqlsrv_backuphistory (database_name nvarchar(128) NOT NULL, "
                "database_creation_date datetime NOT NULL, backup_type int NOT NULL, "
                "backup_finish_date datetime NOT NULL, physical_device_name nvarchar(260) NOT NULL, "
                "backup_set_uuid char(38) NOT NULL)"_s);
    m_file.exec(u"CREATE TABLE IF NOT EXISTS sqlsrv_restorehistory (destination_database_name nvarchar(128) "
                "NOT NULL, restore_date datetime NOT NULL, backup_set_uuid char(38) NOT NULL)"_s);
}

std::optional<QString> BackupHistory::lastFullBackup(const DatabaseRecord& database)
{
    const auto rows = m_file.query(u"SELECT backup_set_uuid FROM sqlsrv_backuphistory WHERE database_name = ? "
                                   "COLLATE NOCASE AND database_creation_date = ? AND backup_type = ? "
                                   "ORDER BY rowid DESC LIMIT 1"_s,
                                   {database.name, database.created.toString(BackupDateFormat), int(FullBackup)});
    return rows.isEmpty() ? std::nullopt : std::optional(rows[0][0].toString());
}

void BackupHistory::recordBackup(const DatabaseRecord& database, const BackupSetInfo& set, const QString& device)
{
    m_file.exec(u"INSERT INTO sqlsrv_backuphistory VALUES (?, ?, ?, ?, ?, ?)"_s,
                {database.name, database.created.toString(BackupDateFormat), set.backupType,
                 set.finished.toString(BackupDateFormat), device, set.backupSetUuid});
}

std::optional<QString> BackupHistory::restoredFullBackup(const QString& database)
{
    const auto rows = m_file.query(u"SELECT backup_set_uuid FROM sqlsrv_restorehistory WHERE "
                                   "destination_database_name = ? COLLATE NOCASE ORDER BY rowid DESC LIMIT 1"_s,
                                   {database.trimmed()});
    return rows.isEmpty() ? std::nullopt : std::optional(rows[0][0].toString());
}

void BackupHistory::recordRestore(const QString& database, const BackupSetInfo& set)
{
    m_file.exec(u"INSERT INTO sqlsrv_restorehistory VALUES (?, ?, ?)"_s,
                {database, QDateTime::currentDateTime().toString(BackupDateFormat), set.backupSetUuid});
}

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
        throw SqlErrors({SqlError(3098, u"The backup cannot be performed because appending to the existing "
                                        "backup set on '%1' is not supported. Use WITH INIT to overwrite "
                                        "it, or back up to a new file."_s.arg(statement.disk)),
                         Terminating(statement.log)});

    BackupHistory history(server);
    BackupSetInfo set;
    set.name = statement.name;
    set.description = statement.description;
    set.backupType = TypeOf(statement);
    set.databaseName = record.name;
    set.serverName = server.name();
    set.started = started;
    set.files = record.files;
    set.backupSetUuid = QUuid::createUuid().toString();
    if (statement.differential) {
        const std::optional<QString> base = history.lastFullBackup(record);
        if (!base)
            throw SqlErrors({SqlError(3035, u"Cannot perform a differential backup for database \"%1\", because "
                                            "a current database backup does not exist. Perform a full database "
                                            "backup by reissuing BACKUP DATABASE, omitting the WITH "
                                            "DIFFERENTIAL option."_s.arg(record.name)),
                             Terminating(statement.log)});
        set.differentialBase = *base;
    }

    server.removeLeftovers();
    // One temporary file per target: a second backup to the same file while this one runs
    // finds it and fails, as SQL Server's device is in use.
    const QString partial = device + u".partial"_s;
    std::optional<Claim> claim;
    try {
        claim.emplace(server.claimsFolder(), QStringList{partial});
        CreatePrivateFile(partial);
    } catch (const OsFailure& failure) {
        throw SqlErrors(
            {CannotOpenBackupDevice(statement.disk, failure.error == EEXIST ? OsError::SharingViolation : OsError::AccessDenied),
             Terminating(statement.log)});
    }
    try {
        {
            // Writable, so that a hot journal left by a crash is rolled back before the copy.
            SqliteFile source(sourceHost, SqliteFile::Mode::ReadWrite);
            source.copyTo(partial);
        }
        set.finished = QDateTime::currentDateTime();
        {
            SqliteFile copy(partial, SqliteFile::Mode::ReadWrite);
            WriteBackupTables(copy, set);
        }
        WriteBackupChecksum(partial);
        ReplaceFile(partial, device);
        history.recordBackup(record, set, statement.disk);
    } catch (const OsFailure& failure) {
        QFile::remove(partial);
        throw SqlErrors({WriteFailed(statement.disk, failure.error), Terminating(statement.log)});
    } catch (const SqlError& error) {
        QFile::remove(partial);
        throw SqlErrors({error, Terminating(statement.log)});
    }
}

quint32 BackupChecksum(const QString& hostPath)
{
    // Read from the page cache in place rather than copied out: the file is mapped, in a child
    // process so that a file cut short meanwhile fails the checksum instead of this process.
    const QByteArray path = QFile::encodeName(hostPath);
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        throw OsFailure{u"read"_s, hostPath, errno};
    Crc32c(0, nullptr, 0); // settles its choice of instruction here, where taking a lock is safe
    const int failure = RunApart([&] {
        quint32 crc = 0;
        const int error = MappedChecksum(path.constData(), crc);
        if (error == 0 && ::write(channel[1], &crc, sizeof crc) != ssize_t(sizeof crc))
            return errno;
        return error;
    });
    quint32 crc = 0;
    const bool read = failure == 0 && ::read(channel[0], &crc, sizeof crc) == ssize_t(sizeof crc);
    ::close(channel[0]);
    ::close(channel[1]);
    if (!read)
        throw OsFailure{u"read"_s, hostPath, failure ? failure : EIO};
    return crc;
}

std::optional<quint32> StoredBackupChecksum(const QString& hostPath)
{
    QFile file(hostPath);
    uchar bytes[4];
    if (!file.open(QIODevice::ReadOnly) || !file.seek(ChecksumOffset) || file.read(reinterpret_cast<char*>(bytes), 4) != 4)
        return std::nullopt;
    return qFromBigEndian<quint32>(bytes);
}

} // namespace sqlsrv
