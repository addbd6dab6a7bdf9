// A server of the embedded SQL Server: a name with a data folder
// ($MIROVANE_HOME/servers/<NAME>/) holding master and, by default, the databases' files.
// This computer's name, "(local)", ".", "localhost" and "127.0.0.1" all name this computer's
// server. The server answers the engine's questions about databases (Catalog) from master,
// and carries out CREATE DATABASE, DROP DATABASE and the attach and detach procedures;
// BACKUP and RESTORE are in Backup.cpp and Restore.cpp.
#pragma once

#include "sqlsrv/Catalog.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Logins.h"
#include "sqlsrv/Master.h"
#include "sqlsrv/SqlError.h"
#include "sqlsrv/Statement.h"

#include <QList>
#include <QMap>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace sqlsrv {

using namespace Qt::StringLiterals;

// SQL Server's messages for the operating system's "path not found" on a file and a backup
// device.
SqlError DirectoryLookupFailed(const QString& windowsPath); // 5133
enum class OsError { FileNotFound = 2, PathNotFound = 3, AccessDenied = 5, SharingViolation = 32 };
SqlError CannotOpenBackupDevice(const QString& windowsPath, OsError error); // 3201
// SQL Server's message for a failed write of a backup or a restored file, with the
// operating system's error (errno) as Windows names it: 112 for a full disk.
SqlError WriteFailed(const QString& windowsPath, int error); // 3202
// SQL Server's message for a temporary file that could not be claimed or made: 3201 when it
// is another run's (32) or may not be written (5); otherwise the disk's own failure (1105
// for a full one, 823 naming the file).
SqlError ClaimFailed(const QString& windowsPath, const OsFailure& failure, const QString& database);

// A file a restore keeps under another name while its new file takes the file's place,
// until master has committed the restore. Master gives a restored database a new dbid, so
// the dbid the database had before (0 for none) tells whether the restore committed: while
// master still gives it, the file is put back; once it does not, the file goes. The claim of
// the restore names it, so that the next use of the server settles it after a crash.
struct SetAside
{
    QString file;  // host path of the kept file
    QString place; // host path it was kept from
    QString database;
    int dbidBefore = 0;

    QString claimLine() const;
    static std::optional<SetAside> FromClaimLine(const QString& line);
};
enum class AsideSettled { PutBack, RestoreCommitted };

class Server : public Catalog
{
public:
    // The server's own name for a name as clients write it: upper case, local aliases
    // replaced by this computer's name.
    static QString CanonicalName(const QString& name);
    static QString DataFolder(const QString& name);
    static bool Exists(const QString& name);
    // A new server with its first SQL login.
    static void Create(const QString& name, const QString& login, const QString& password);

    // Opens an existing server; error 17 when there is none. Files that a backup or a
    // restore killed midway left behind are removed first.
    explicit Server(const QString& name);
    // Checks a login against master (18456 when refused); the session then runs as it.
    void signIn(const LoginRequest& request);

    const QString& name() const { return m_name; }
    QString dataFolder() const { return DataFolder(m_name); }
    // Where BACKUP and RESTORE claim their temporary files (see Durable.h).
    QString claimsFolder() const { return ClaimsFolder(dataFolder()); }
    static QString ClaimsFolder(const QString& dataFolder) { return dataFolder + u"/claims"_s; }
    // Removes the files that dead processes' claims name, unless a database registered
    // since owns them.
    void removeLeftovers();
    // Removes those of the files that no registered database owns, with their sidecars;
    // false when one stays.
    bool removeUnregisteredFiles(const QStringList& hostPaths);
    // Claims the files a backup or restore is about to write and makes the first, its
    // temporary file, empty. A temporary file there already that no live claim of any
    // server names is a killed run's leftover: it goes. OsFailure when the claim cannot
    // be written or the file is another run's (EEXIST).
    std::unique_ptr<Claim> claimNewFiles(const QStringList& hostPaths);
    // Puts the file set aside back, or removes it once master has the restore; nullopt when
    // master cannot be read or the file cannot be moved or removed.
    std::optional<AsideSettled> settleAside(const SetAside& aside);
    Master& master() { return m_master; }

    // The host path of a Windows file path; nullopt when no drive of this computer covers it,
    // 22001 naming the registry store when the drives cannot be read from it.
    static std::optional<QString> HostPath(const QString& windowsPath);
    QString windowsPathInDataFolder(const QString& fileName) const;

    QString hostDataFile(const QString& database) override;
    QList<DatabaseFile> databaseFiles(const QString& database) override;
    QString databaseLockFile(const QString& database) override;
    // The name's owner: CREATE, RESTORE, DROP, attach and detach (and the carry-forward's
    // sweep of unfinished databases) hold it from before they look at the name to their end,
    // so that of several at once on one name each finds what the one before it left. Waits
    // up to `waitMs` for its holder; held() tells whether it was taken. OsFailure when the
    // lock file cannot be made.
    std::unique_ptr<DatabaseLock> ownName(const QString& database, int waitMs);
    // The database whole, for whoever drops, detaches or restores over it: none while a
    // session of any process has it open. A process killed a moment ago holds it until it
    // has ended, which waits for a flush under way: this waits two seconds for that.
    std::unique_ptr<DatabaseLock> holdUnused(const QString& database);
    QString loginName() const override { return m_login; }

    // Every registered database's files: canonical host path -> database name.
    QMap<QString, QString> fileOwners();
    static QString CanonicalPath(const QString& hostPath);

    // A registered database that may be opened: 911 when missing, 927 while restoring.
    DatabaseRecord openableDatabase(const QString& database);

    void createDatabase(const CreateDatabaseStatement& statement);
    // Removes files and registration; the caller has made sure no session uses it.
    void dropDatabase(const QString& name);
    void detachDatabase(const QString& name);
    // Registers existing files as a database; without a log file one is made beside the data
    // file, as SQL Server rebuilds a missing log.
    void attachDatabase(const QString& name, const QString& dataFile, const QString& logFile = QString());

private:
    QString m_name;
    QString m_login;
    Master m_master;
};

} // namespace sqlsrv
