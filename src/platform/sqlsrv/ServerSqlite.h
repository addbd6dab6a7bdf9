// The server's own access to SQLite files: master, and the copies that BACKUP and RESTORE
// make. A small owner of one handle with statements bound from QVariants; failures become
// SQL Server's I/O error (823) naming the file, since to a client they are disk faults.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3;

namespace sqlsrv {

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
    // must be writable for that), and no writer can commit until it ends.
    void copyTo(const QString& targetHostPath);

private:
    [[noreturn]] void fail(const QString& what) const;
    sqlite3* m_db = nullptr;
    QString m_path;
};

} // namespace sqlsrv
