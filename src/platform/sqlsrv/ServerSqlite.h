// The server's own access to SQLite files: master, and the copies that BACKUP and RESTORE
// make. A small owner of one handle with statements bound from QVariants; failures become
// SQL Server's errors for disk faults naming the file: 1105 for a full disk, 824 for a
// damaged file, 823 for any other.
#pragma once

#include "sqlsrv/Durable.h"
#include "sqlsrv/SqlError.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

struct sqlite3;

namespace sqlsrv {

// The file system every SQLite file of the server is opened with (the name to give
// sqlite3_open_v2): SQLite's default, with the errno of each failed call kept for the thread
// (SQLite keeps a commit's failure only with a journal it has closed by then), and fault
// steps for tests (see SetFaultHook) on master's files: "master-write", "master-sync",
// "master-journal-open", "master-journal-write", "master-journal-sync" and
// "master-journal-delete"; and on the temporary copy of a backup or restore: "partial-write"
// and "partial-sync".
const char* FileSystemName();
// The errno of the last failed call on this thread's SQLite files, which it clears; 0 for none.
int TakeLastFileErrno();

// SQL Server's error for SQLite's last failure on `db` when the storage caused it: 1105 for
// a full disk (a flush that found it full too), 824 for a damaged file and 823 for the
// operating system's I/O error, naming
// the database's file; nullopt for any other failure.
std::optional<SqlError> StorageError(sqlite3* db, const QString& database);
SqlError DiskFull(const QString& database); // 1105
// Windows's error as SQL Server's messages quote it: its number and, in brackets, its text.
QString WindowsError(int number);
// The same for an errno.
QString WindowsErrorText(int error);
// The same errors for a failed call of the operating system on a file of the server's own:
// 1105 for a full disk, else 823 naming the step, the cause and the file.
SqlError StorageFailure(const OsFailure& failure, const QString& database);

// A database file and SQLite's files beside it (its rollback journal, write-ahead log and
// that log's index) are one thing: a journal belongs to the file it was written for, and a
// file put at that path later must never be opened with it.
QStringList Sidecars(const QString& hostPath);
// Removes a database file's sidecars; OsFailure when one stays.
void RemoveSidecars(const QString& hostPath);
// Removes a database file and its sidecars; false when one of them stays.
bool RemoveDatabaseFile(const QString& hostPath);
// Before another file takes a database file's place: SQLite's recovery of a journal that a
// killed writer left runs on the file it belongs to (so the file is whole again should the
// replacement fail), then whatever is left beside it goes. A file that is not there, or is
// not a database, only loses its sidecars.
void SettleSidecars(const QString& hostPath);

class SqliteFile
{
public:
    // A Copy is opened read-write as the file a backup or a restore writes: the disk's
    // failures on it come as OsFailure, for the caller to name that file, not a database.
    enum class Mode { ReadOnly, ReadWrite, Create, Copy };
    SqliteFile(const QString& hostPath, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

    // Runs one statement; returns the rows it gives (an empty list for none).
    QList<QVariantList> query(const QString& sql, const QVariantList& arguments = {});
    void exec(const QString& sql, const QVariantList& arguments = {}) { query(sql, arguments); }
    bool hasTable(const QString& name);

    // Copies this whole database into another file as one moment of it. The databases keep a
    // rollback journal, so under a read transaction the database file alone is the whole
    // database: taking the transaction rolls back a hot journal that a crash left (the handle
    // must be writable for that), and no writer can commit until it ends. The target exists;
    // the operating system's failures come as OsFailure.
    void copyTo(const QString& targetHostPath);

private:
    [[noreturn]] void fail(const QString& what) const;
    sqlite3* m_db = nullptr;
    QString m_path;
    Mode m_mode;
};

} // namespace sqlsrv
