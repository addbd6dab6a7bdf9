// The server's own access to SQLite files: master, and the copies that BACKUP and RESTORE
// make. A small owner of one handle with statements bound from QVariants; failures become
// SQL Server's errors for disk faults naming the file: 1105 for a full disk, 824 for a
// damaged file, 823 for any other.
#pragma once

#include "sqlsrv/SqlError.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

struct sqlite3;

namespace sqlsrv {

// SQL Server's error for SQLite's last failure on `db` when the storage caused it: 1105 for
// a full disk, 824 for a damaged file and 823 for the operating system's I/O error, naming
// the database's file; nullopt for any other failure.
std::optional<SqlError> StorageError(sqlite3* db, const QString& database);

class SqliteFile
{
public:
    enum class Mode { ReadOnly, ReadWrite, Create };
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
};

} // namespace sqlsrv
