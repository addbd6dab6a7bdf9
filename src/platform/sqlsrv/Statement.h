// A T-SQL batch as the front end hands it on: statements split without semicolons, each
// with its kind. Statements that administer the server (BACKUP, RESTORE, CREATE/DROP
// DATABASE, the attach and detach procedures) come parsed into the structures below and are
// carried out by the server; every other statement is run by the Engine on the session's
// database.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <memory>
#include <variant>

namespace sqlsrv {

struct BackupStatement
{
    bool log = false; // BACKUP LOG
    QString database;
    QString disk;              // TO DISK = '...'
    bool init = false;         // INIT (overwrite) vs NOINIT (append)
    bool differential = false; // WITH DIFFERENTIAL: the changes since the last full backup
    bool noLog = false;        // WITH NO_LOG / TRUNCATE_ONLY: nothing written
    QString name;              // NAME = '...'
    QString description;       // DESCRIPTION = '...'
    int stats = 0;             // STATS = n (progress messages)
};

struct RestoreStatement
{
    bool log = false; // RESTORE LOG
    QString database;
    QString disk;         // FROM DISK = '...'
    int file = 1;         // FILE = n
    bool recovery = true; // RECOVERY (default) / NORECOVERY
    bool replace = false;
    QList<QPair<QString, QString>> moves; // MOVE 'logical' TO 'physical'
    bool fileListOnly = false;            // RESTORE FILELISTONLY
    bool headerOnly = false;              // RESTORE HEADERONLY
    bool verifyOnly = false;              // RESTORE VERIFYONLY
};

struct DatabaseFileSpec
{
    QString logicalName; // NAME = x
    QString fileName;    // FILENAME = '...'
};

struct CreateDatabaseStatement
{
    QString name;
    std::optional<DatabaseFileSpec> data; // ON (NAME = ..., FILENAME = ...)
    std::optional<DatabaseFileSpec> log;  // LOG ON (...)
};

struct DropDatabaseStatement
{
    QStringList names;
};

// EXEC of one of the server's own procedures: sp_detach_db, sp_attach_single_file_db,
// sp_attach_db, sp_configure, sp_dboption; arguments as texts, in order.
struct ServerProcedureStatement
{
    QString procedure; // lower case
    QStringList arguments;
};

using AdminStatement =
    std::variant<BackupStatement, RestoreStatement, CreateDatabaseStatement, DropDatabaseStatement, ServerProcedureStatement>;

// One statement of a batch. `admin` is set for the statements the server carries out;
// otherwise the Engine runs `text` (with its parsed form kept inside the engine).
struct Statement
{
    QString text; // the statement's own source text
    int line = 1; // its first line in the batch, for error messages
    std::optional<AdminStatement> admin;
    std::shared_ptr<const void> parsed; // the engine's own parsed form
};

} // namespace sqlsrv
