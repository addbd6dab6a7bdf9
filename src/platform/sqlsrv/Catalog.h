// What the T-SQL engine asks of the server it runs in: where a database's file is, which
// files it has, and whether it may be opened. The server (Server.cpp) answers from master;
// tests of the engine alone answer from a small table of their own.
#pragma once

#include <QList>
#include <QString>

namespace sqlsrv {

// One file of a database as sysfiles and RESTORE ... MOVE see it.
struct DatabaseFile
{
    int fileId = 1;       // 1 data, 2 log
    QString logicalName;  // e.g. "AIS20260101_Data"
    QString physicalName; // as the server was told, e.g. "D:\Data\AIS20260101_Data.mdf"
    bool isLog = false;
};

class Catalog
{
public:
    virtual ~Catalog() = default;
    // The host path of a database's data file (its SQLite file). Raises SqlError 911 when
    // the database does not exist and 927 while it is restoring.
    virtual QString hostDataFile(const QString& database) = 0;
    virtual QList<DatabaseFile> databaseFiles(const QString& database) = 0;
    // The file through which processes tell each other that they use a database (see
    // DatabaseLock in Durable.h); none where only this process can reach the databases.
    virtual QString databaseLockFile(const QString& /*database*/) { return QString(); }
    // The login the session runs as (for SUSER_SNAME() and the like).
    virtual QString loginName() const = 0;
};

} // namespace sqlsrv
