// SQLite access for the server's administration (see ServerSqlite.h).
#include "sqlsrv/ServerSqlite.h"
#include "sqlsrv/Exact.h"
#include "sqlsrv/SqlError.h"

#include "sqlsrv/Durable.h"
#include "winfs/Paths.h"

#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// Each connection waits up to ten seconds for another connection's lock before a statement fails
// as busy.
constexpr int BusyTimeoutMs = 10000;

// Placeholders are numbered from 1. Integers and bools are bound as 64-bit integers (true as 1),
// byte arrays as blobs, and invalid or null values as NULL; anything else is bound as its UTF-8
// text. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local buffers
// end with their case.
void Bind(sqlite3_stmt* statement, int index, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
    case QMetaType::UInt: sqlite3_bind_int64(statement, index, value.toLongLong()); break;
    case QMetaType::Double: sqlite3_bind_double(statement, index, value.toDouble()); break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        if (!value.isValid() || value.isNull()) {
            sqlite3_bind_null(statement, index);
        } else {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
}

// Every integer comes back as qint64, so an Int that was bound comes back as a LongLong. Text is
// decoded by its byte count, not up to a NUL.
QVariant Column(sqlite3_stmt* statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, index);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, index)),
                          sqlite3_column_bytes(statement, index));
    case SQLITE_NULL: return QVariant();
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                                 sqlite3_column_bytes(statement, index));
    }
}

// The result is empty for a null handle or a database with no file name; otherwise it is the main
// file as a Windows path.
QString FileOf(sqlite3* db)
{
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (!file || !*file)
        return {};
    return winfs::ToWindowsPath(QString::fromUtf8(file));
}

} // namespace

// Windows's error as SQL Server's messages quote it: its number and, in brackets, its text.
QString WindowsError(int number)
{
    // The result looks like "2(The system cannot find the file specified.)". A number missing from
    // the table gives empty brackets, e.g. "999()".
    static const QHash<int, QString> texts = {
        {2, u"The system cannot find the file specified."_s},
        {3, u"The system cannot find the path specified."_s},
        {4, u"The system cannot open the file."_s},
        {5, u"Access is denied."_s},
        {8, u"Not enough memory resources are available to process this command."_s},
        {17, u"The system cannot move the file to a different disk drive."_s},
        {32, u"The process cannot access the file because it is being used by another process."_s},
        {80, u"The file exists."_s},
        {112, u"There is not enough space on the disk."_s},
        {1117, u"The request could not be performed because of an I/O device error."_s},
    };
    return u"%1(%2)"_s.arg(number).arg(texts.value(number));
}

QString WindowsErrorText(int error)
{
    // Quota and file-size limits count as a full disk. Any errno not listed is reported as 1117, a
    // device I/O error.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return WindowsError(112);
    case EACCES:
    case EPERM:
    case EROFS: return WindowsError(5);
    case ENOENT: return WindowsError(2);
    case ENOTDIR: return WindowsError(3);
    case EEXIST: return WindowsError(80);
    case EXDEV: return WindowsError(17);
    case EMFILE:
    case ENFILE: return WindowsError(4);
    case ENOMEM: return WindowsError(8);
    default: return WindowsError(1117);
    }
}

SqlError DiskFull(const QString& database)
{
    return SqlError(1105,
                    u"Could not allocate space for object in database '%1' because the 'PRIMARY' "
                    "filegroup is full. Create disk space by deleting unneeded files, dropping "
                    "objects in the filegroup, adding additional files to the filegroup, or "
                    "setting autogrowth on for existing files in the filegroup."_s.arg(database),
                    17, 2);
}

namespace {

SqlError IoFailed(const QString& reason, const QString& windowsPath)
{
    return SqlError(823,
                    u"The operating system returned an error (%1) to SQL Server during an I/O in "
                    "file '%2'. This is a severe system-level error condition that threatens "
                    "database integrity and must be corrected immediately."_s.arg(reason, windowsPath),
                    24, 2);
}

} // namespace

namespace {

bool IsDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The operating system's error behind SQLite's last failure on `db` when the disk caused it:
// a full disk, or the errno of the failed call (a flush that found the disk full among them,
// and an open that failed).
int StorageErrno(sqlite3* db)
{
    // Masking with 0xff drops SQLite's extended result codes, so for example SQLITE_IOERR_WRITE is
    // handled as SQLITE_IOERR. An I/O error with no recorded errno is reported as EIO.
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_FULL: return ENOSPC;
    case SQLITE_IOERR: {
        const int error = TakeLastFileErrno();
        return error != 0 ? error : EIO;
    }
    // A journal the statement needed could not be made: the open's errno tells why.
    case SQLITE_CANTOPEN: return TakeLastFileErrno();
    default: return 0;
    }
}

} // namespace

std::optional<SqlError> StorageError(sqlite3* db, const QString& database)
{
    if (!db)
        return std::nullopt;
    // Taken once: the errno behind the failure is cleared as it is read.
    const int error = StorageErrno(db);
    // A full disk takes precedence over SQLite's code. For example, an I/O error whose errno is
    // ENOSPC gives 1105, not 823.
    if (IsDiskFull(error))
        return DiskFull(database);
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return SqlError(824,
                        u"SQL Server detected a logical consistency-based I/O error: %1. It occurred "
                        "during a read in file '%2'. Complete a full database consistency check "
                        "(DBCC CHECKDB)."_s.arg(QString::fromUtf8(sqlite3_errmsg(db)), FileOf(db)),
                        24, 2);
    // A failed open with no recorded OS cause is not a storage error, so the caller builds its own
    // message.
    case SQLITE_CANTOPEN:
        if (error == 0)
            return std::nullopt;
        [[fallthrough]];
    case SQLITE_IOERR:
        return IoFailed(u"%1: %2"_s.arg(QString::fromUtf8(sqlite3_errmsg(db)), WindowsErrorText(error)), FileOf(db));
    // Other codes give nullopt, which leaves the error to the caller's general message.
    default: return std::nullopt;
    }
}

SqlError StorageFailure(const OsFailure& failure, const QString& database)
{
    if (IsDiskFull(failure.error))
        return DiskFull(database);
    // For example, a failed rename on EACCES reads "rename failed: 5(Access is denied.)" and names
    // the file as a Windows path.
    return IoFailed(u"%1 failed: %2"_s.arg(failure.step, WindowsErrorText(failure.error)),
                    winfs::ToWindowsPath(failure.path));
}

QStringList Sidecars(const QString& hostPath)
{
    // These are the names of the rollback journal, the write-ahead log and the shared-memory file.
    return {hostPath + u"-journal"_s, hostPath + u"-wal"_s, hostPath + u"-shm"_s};
}

bool RemoveDatabaseFile(const QString& hostPath)
{
    bool removed = true;
    // The sidecars first: a file left alone by a failure here is dropped or replaced
    // anyway, but a journal must never outlive the file it belongs to.
    const QStringList paths = Sidecars(hostPath) << hostPath;
    for (const QString& path : paths) {
        // One failed removal does not stop the others; the result is false if any path remains.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            removed = false;
    }
    return removed;
}

void SettleSidecars(const QString& hostPath)
{
    const QStringList sidecars = Sidecars(hostPath);
    // Nothing is done when no sidecar exists, so a plain file is never opened here.
    if (std::none_of(sidecars.begin(), sidecars.end(), [](const QString& path) { return QFileInfo::exists(path); }))
        return;
    if (QFileInfo::exists(hostPath)) {
        try {
            SqliteFile file(hostPath, SqliteFile::Mode::ReadWrite);
            // Removing a hot journal without this rollback would leave the half-written pages in
            // the file.
            file.exec(u"SELECT count(*) FROM sqlite_master"_s); // a read rolls a hot journal back
        } catch (const SqlError&) {
            // Not a database, or one too damaged to recover: it is being replaced.
        }
    }
    // Throws OsFailure if a sidecar remains after the rollback.
    RemoveSidecars(hostPath);
}

void RemoveSidecars(const QString& hostPath)
{
    for (const QString& path : Sidecars(hostPath)) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw OsFailure{u"remove"_s, path, errno};
    }
}

SqliteFile::SqliteFile(const QString& hostPath, Mode mode) : m_path(hostPath), m_mode(mode)
{
    // ReadOnly opens read-only and Create may make the file; every other mode, Copy among them,
    // opens an existing file read-write.
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                      : mode == Mode::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                             : SQLITE_OPEN_READWRITE;
    // Without SQLite's per-connection mutex, one SqliteFile must not be used from two threads at
    // once.
    if (sqlite3_open_v2(hostPath.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, FileSystemName()) != SQLITE_OK)
        fail(u"open"_s);
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    RegisterCollation(m_db); // the collation of master's and the databases' columns
}

SqliteFile::~SqliteFile()
{
    // sqlite3_close_v2 accepts a null handle and defers the close until every statement on the
    // connection is finalized.
    sqlite3_close_v2(m_db);
}

void SqliteFile::fail(const QString& what) const
{
    // In Copy mode, an OS cause is thrown as OsFailure with its errno, so the caller can report it
    // through ClaimFailed or StorageFailure.
    if (m_mode == Mode::Copy && m_db) {
        if (const int error = StorageErrno(m_db))
            throw OsFailure{what, m_path, error};
    }
    // Any other storage error names the database by the file's base name, e.g. "Sales" for
    // Sales.mdf. Without one, the error is a generic 823 with SQLite's message, or "out of memory"
    // when there is no handle.
    if (std::optional<SqlError> storage = StorageError(m_db, QFileInfo(m_path).completeBaseName()))
        throw *storage;
    const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"out of memory"_s;
    throw SqlError(823, u"I/O error (%1) detected during %2 of file '%3'."_s.arg(reason, what, m_path), 24);
}

QList<QVariantList> SqliteFile::query(const QString& sql, const QVariantList& arguments)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        fail(u"read"_s);
    for (int i = 0; i < arguments.size(); ++i)
        Bind(statement, i + 1, arguments.at(i));
    QList<QVariantList> rows;
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            row.append(Column(statement, c));
        rows.append(row);
    }
    // The statement is finalized before its status is checked, so a failing step does not leave it
    // open. A failed prepare is reported as "read" and a failed step as "write".
    sqlite3_finalize(statement);
    if (status != SQLITE_DONE)
        fail(u"write"_s);
    return rows;
}

bool SqliteFile::hasTable(const QString& name)
{
    // The name is compared without case, as SQL Server compares object names.
    return !query(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s, {name}).isEmpty();
}

void SqliteFile::copyTo(const QString& targetHostPath)
{
    // A write-ahead log would hold committed pages outside the database file.
    if (query(u"PRAGMA journal_mode"_s).value(0).value(0).toString().compare(u"wal", Qt::CaseInsensitive) == 0)
        throw SqlError(823, u"I/O error (write-ahead log in use) detected during copy of file '%1'."_s.arg(m_path), 24);
    // BEGIN is deferred, so the SELECT inside it is what takes the shared lock. The lock keeps
    // writers from committing while the file is copied.
    exec(u"BEGIN"_s);
    try {
        exec(u"SELECT count(*) FROM sqlite_master"_s); // takes the shared lock
        CopyFileApart(m_path, targetHostPath);
    } catch (...) {
        // The rollback runs through the raw API, so its own failure cannot replace the exception
        // being rethrown.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The commit ends the read transaction and releases the shared lock.
    exec(u"COMMIT"_s);
}

} // namespace sqlsrv
