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
#include <memory>
#include <optional>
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
// where it has one: the checksum is read over the whole file once per backup and restore.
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
// The CRC register after the bytes, without the inversions before and after.
__attribute__((target("sse4.2"))) quint32 Crc32cRegister(quint32 crc, const uchar* bytes, size_t size)
{
    quint64 running = crc;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        running = _mm_crc32_u64(running, word);
    }
    quint32 rest = quint32(running);
    for (; i < size; ++i)
        rest = _mm_crc32_u8(rest, bytes[i]);
    return rest;
}

// The instruction takes three times as long to give its result as to take the next one, so
// three stretches of StreamBytes run side by side and are joined after. The register is
// linear in its start and the bytes: register(c, A B) = register(register(c, A), zeros) ^
// register(0, B), and "followed by StreamBytes zeros" is itself a linear map of the
// register, kept here as a table for each of its four bytes.
constexpr size_t StreamBytes = 4096;

class ZerosAfter
{
public:
    ZerosAfter()
    {
        static const std::array<uchar, StreamBytes> zeros{};
        std::array<quint32, 32> images{};
        for (int bit = 0; bit < 32; ++bit)
            images[bit] = Crc32cRegister(1u << bit, zeros.data(), zeros.size());
        for (int part = 0; part < 4; ++part) {
            for (quint32 value = 0; value < 256; ++value) {
                quint32 image = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    if (value & (1u << bit))
                        image ^= images[8 * part + bit];
                }
                m_tables[part][value] = image;
            }
        }
    }
    quint32 operator()(quint32 crc) const
    {
        return m_tables[0][crc & 0xff] ^ m_tables[1][(crc >> 8) & 0xff] ^ m_tables[2][(crc >> 16) & 0xff]
               ^ m_tables[3][crc >> 24];
    }

private:
    std::array<std::array<quint32, 256>, 4> m_tables{};
};

__attribute__((target("sse4.2"))) quint32 Crc32cHardware(quint32 crc, const uchar* bytes, size_t size,
                                                         const ZerosAfter& zerosAfter)
{
    quint32 running = ~crc;
    for (; size >= 3 * StreamBytes; bytes += 3 * StreamBytes, size -= 3 * StreamBytes) {
        quint64 first = running, second = 0, third = 0;
        for (size_t i = 0; i < StreamBytes; i += 8) {
            quint64 words[3];
            std::memcpy(&words[0], bytes + i, 8);
            std::memcpy(&words[1], bytes + StreamBytes + i, 8);
            std::memcpy(&words[2], bytes + 2 * StreamBytes + i, 8);
            first = _mm_crc32_u64(first, words[0]);
            second = _mm_crc32_u64(second, words[1]);
            third = _mm_crc32_u64(third, words[2]);
        }
        running = zerosAfter(zerosAfter(quint32(first)) ^ quint32(second)) ^ quint32(third);
    }
    return ~Crc32cRegister(running, bytes, size);
}
#endif

quint32 Crc32c(quint32 crc, const uchar* bytes, size_t size)
{
#if defined(__x86_64__)
    static const std::optional<ZerosAfter> hardware =
        __builtin_cpu_supports("sse4.2") ? std::optional<ZerosAfter>(std::in_place) : std::nullopt;
    if (hardware)
        return Crc32cHardware(crc, bytes, size, *hardware);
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
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(BackupChecksum(hostPath), bytes.data());
    WriteInPlace(hostPath, ChecksumOffset, bytes);
}

// The new backup has replaced the earlier one, whole; only a step after that failed.
SqlError BackupInPlace(const QString& device, const QString& unfinished)
{
    return SqlError(3009, u"The new backup on '%1' is whole and has replaced the earlier one, but %2. The backup "
                          "operation was still successful."_s.arg(device, unfinished));
}

} // namespace

BackupHistory::BackupHistory(Master& master) : m_file(master.file())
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

void BackupHistory::failIfInjected()
{
    if (const int injected = InjectedFault("history"))
        throw StorageFailure({u"history"_s, m_file.path(), injected}, QLatin1String("master"));
}

void BackupHistory::recordBackup(const DatabaseRecord& database, const BackupSetInfo& set, const QString& device)
{
    failIfInjected();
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
    failIfInjected();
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

    BackupHistory history(server.master());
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
    std::unique_ptr<Claim> claim;
    try {
        claim = server.claimNewFiles({partial});
    } catch (const OsFailure& failure) {
        throw SqlErrors({ClaimFailed(statement.disk, failure, record.name), Terminating(statement.log)});
    }
    try {
        {
            // Writable, so that a hot journal left by a crash is rolled back before the copy.
            SqliteFile source(sourceHost, SqliteFile::Mode::ReadWrite);
            source.copyTo(partial);
        }
        set.finished = QDateTime::currentDateTime();
        {
            SqliteFile copy(partial, SqliteFile::Mode::Copy);
            WriteBackupTables(copy, set);
        }
        WriteBackupChecksum(partial);
        ReplaceFile(partial, device);
    } catch (const OsFailure& failure) {
        if (failure.step == u"fsync-folder")
            throw SqlErrors({WriteFailed(statement.disk, failure.error),
                             BackupInPlace(statement.disk, u"its folder could not be flushed, so a power failure may "
                                                           "still bring the earlier one back"_s)});
        RemoveDatabaseFile(partial);
        throw SqlErrors({WriteFailed(statement.disk, failure.error), Terminating(statement.log)});
    } catch (const SqlError& error) {
        RemoveDatabaseFile(partial);
        throw SqlErrors({error, Terminating(statement.log)});
    }
    try {
        history.recordBackup(record, set, statement.disk);
    } catch (const SqlError& error) {
        throw SqlErrors({error, BackupInPlace(statement.disk, u"it could not be recorded in the backup history"_s)});
    }
}

quint32 BackupChecksum(const QString& hostPath)
{
    // Read from the page cache in place rather than copied out: the file is mapped, in a child
    // process so that a file cut short meanwhile fails the checksum instead of this process.
    // Read in this process a megabyte at a time instead, BACKUP and RESTORE of a gigabyte
    // took a quarter longer, past one and a half times two durable copies.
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
