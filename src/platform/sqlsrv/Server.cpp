// Servers, their names and data folders, and the administration of databases that is not
// backup or restore (see Server.h).
#include "sqlsrv/Server.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Engine.h"
#include "sqlsrv/ServerSqlite.h"
#include "registry/Registry.h"
#include "vb/Error.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// Error 17 is the client library's message for an unreachable server. A server counts as missing
// when its master file is missing.
SqlError ServerDoesNotExist()
{
    return SqlError(17, u"[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."_s);
}

// Error 927 with state 14: the record exists but is still flagged as restoring, so no session may
// open it.
SqlError DatabaseInRestore(const QString& name)
{
    return SqlError(927, u"Database '%1' cannot be opened. It is in the middle of a restore."_s.arg(name), 14);
}

// Error 1802 is thrown as the second error of a pair, after the error that names the specific
// cause.
SqlError CreateDatabaseFailed()
{
    return SqlError(1802, u"CREATE DATABASE failed. Some file names listed could not be created. Check related errors."_s);
}

// Master's file sits directly in the data folder, so a server exists exactly when this path
// exists.
QString MasterPath(const QString& dataFolder)
{
    return dataFolder + u'/' + QLatin1String(Master::FileName);
}

// This runs in the constructor's member-initializer list, so a missing master throws 17 before
// m_master is built over a folder that has none.
const QString& ExistingDataFolder(const QString& folder)
{
    if (!QFileInfo::exists(MasterPath(folder)))
        throw ServerDoesNotExist();
    return folder;
}

// The comparison ignores case, so "LOCALHOST" and "(Local)" also name this computer. The caller
// handles an empty name separately.
bool IsLocalAlias(const QString& name)
{
    static const QStringList aliases = {u"(local)"_s, u"."_s, u"localhost"_s, u"127.0.0.1"_s};
    return aliases.contains(name, Qt::CaseInsensitive);
}

SqlErrors FileExists(const QString& windowsPath)
{
    return SqlErrors({SqlError(5170, u"Cannot create file '%1' because it already exists. Change the "
                                     "file path or the file name, and retry the operation."_s.arg(windowsPath)),
                      CreateDatabaseFailed()});
}

// A new file of a database: refused when it exists or its folder does not.
QString NewFileHostPath(const QString& windowsPath)
{
    // Both failures give 5133 with error 3: a path that no drive covers and a path whose folder is
    // missing. The caller checks both paths before it makes any file.
    const std::optional<QString> host = Server::HostPath(windowsPath);
    if (!host || !QFileInfo(*host).dir().exists())
        throw SqlErrors({DirectoryLookupFailed(windowsPath), CreateDatabaseFailed()});
    // This early check is repeated when CreateEmptyFile makes the file, because another statement
    // may create it in between.
    if (QFileInfo::exists(*host))
        throw FileExists(windowsPath);
    return *host;
}

// The file as the statement named it.
SqlError CreateFileFailed(const OsFailure& failure, const QString& shownPath)
{
    // The errno is quoted under its Windows number, e.g. EACCES becomes 5(Access is denied.).
    return SqlError(5123, u"CREATE FILE encountered operating system error %1 while attempting to open or "
                          "create the physical file '%2'."_s.arg(WindowsErrorText(failure.error), shownPath));
}

// A file that another statement made since it was looked for is refused as there, never
// taken over.
void CreateEmptyFile(const QString& hostPath, const QString& windowsPath)
{
    try {
        // If the path already exists, creation fails with EEXIST. A file that appeared after
        // NewFileHostPath's check therefore gets the same 5170 as one that was there before.
        CreatePrivateFile(hostPath);
    } catch (const OsFailure& failure) {
        if (failure.error == EEXIST)
            throw FileExists(windowsPath);
        throw CreateFileFailed(failure, windowsPath);
    }
}

// A file that cannot be removed is skipped and the rest still go. This is cleanup after a failure
// that the caller is already reporting.
void RemoveDatabaseFiles(const QStringList& hostPaths)
{
    for (const QString& path : hostPaths)
        RemoveDatabaseFile(path);
}

} // namespace

SqlError DirectoryLookupFailed(const QString& windowsPath)
{
    // The message always quotes error 3 (path not found), whatever the actual cause was.
    return SqlError(5133, u"Directory lookup for the file \"%1\" failed with the operating system error %2."_s.arg(
                              windowsPath, WindowsError(int(OsError::PathNotFound))));
}

SqlError CannotOpenBackupDevice(const QString& windowsPath, OsError error)
{
    return SqlError(3201, u"Cannot open backup device '%1'. Operating system error %2."_s.arg(windowsPath, WindowsError(int(error))));
}

SqlError WriteFailed(const QString& windowsPath, int error)
{
    return SqlError(3202, u"Write on \"%1\" failed: %2"_s.arg(windowsPath, WindowsErrorText(error)));
}

SqlError ClaimFailed(const QString& windowsPath, const OsFailure& failure, const QString& database)
{
    // An existing temporary file means another run holds it, so it is reported as a sharing
    // violation (32). Permission errors are reported as 5, and anything else goes through
    // StorageFailure.
    if (failure.error == EEXIST)
        return CannotOpenBackupDevice(windowsPath, OsError::SharingViolation);
    if (failure.error == EACCES || failure.error == EPERM || failure.error == EROFS)
        return CannotOpenBackupDevice(windowsPath, OsError::AccessDenied);
    return StorageFailure(failure, database);
}

QString Server::CanonicalName(const QString& name)
{
    QString server = name.trimmed();
    QString instance;
    // Only the part before the first backslash is the host; the instance keeps its backslash. For
    // example, "localhost\sqlexpress" on computer HOST becomes "HOST\SQLEXPRESS".
    const qsizetype slash = server.indexOf(u'\\');
    if (slash >= 0) {
        instance = server.mid(slash);
        server = server.left(slash);
    }
    // An empty host, as in "\SQLEXPRESS", also means this computer.
    if (IsLocalAlias(server) || server.isEmpty())
        server = win32::ComputerName();
    return (server + instance).toUpper();
}

QString Server::DataFolder(const QString& name)
{
    QString folder = CanonicalName(name);
    folder.replace(u'\\', u'$'); // a named instance keeps its folder beside the default one
    // For example, "HOST\SQLEXPRESS" lives in servers/HOST$SQLEXPRESS under the product home.
    return registry::ProductHome() + u"/servers/" + folder;
}

bool Server::Exists(const QString& name)
{
    return QFileInfo::exists(MasterPath(DataFolder(name)));
}

void Server::Create(const QString& name, const QString& login, const QString& password)
{
    // A folder without its master file does not count as an existing server.
    if (Exists(name))
        throw SqlError(15025, u"The server '%1' already exists."_s.arg(CanonicalName(name)));
    try {
        Master::Create(DataFolder(name), login, password);
    } catch (const OsFailure& failure) {
        // Master's creation reports an OS failure together with the failing path, and the 5123
        // names that path.
        throw CreateFileFailed(failure, failure.path);
    }
}

Server::Server(const QString& name) : m_name(CanonicalName(name)), m_master(ExistingDataFolder(DataFolder(name)))
{
    // Servers made before their folders were private are made so on their next use.
    MakePrivateFolder(QFileInfo(dataFolder()).path());
    MakePrivateFolder(dataFolder());
    // This runs before any statement, so files left by a killed BACKUP or RESTORE are removed or
    // put back before a new run claims any paths.
    removeLeftovers();
}

void Server::removeLeftovers()
{
    // For each dead claim, the lambda sorts its lines into set-aside records and plain file paths.
    // It returns true only when every set-aside was settled and every file is gone or owned by a
    // registered database.
    SweepClaims(claimsFolder(), [this](const QStringList& lines) {
        QStringList files;
        bool settled = true;
        for (const QString& line : lines) {
            if (const std::optional<SetAside> aside = SetAside::FromClaimLine(line))
                settled = settleAside(*aside) && settled;
            else
                files.append(line);
        }
        return removeUnregisteredFiles(files) && settled;
    });
}

QString SetAside::claimLine() const
{
    // Each field is percent-encoded, so a space inside a path cannot split the line. The line
    // reads "aside dbid database file place".
    const QStringList fields = {u"aside"_s, QString::number(dbidBefore), database, file, place};
    QStringList encoded;
    for (const QString& field : fields)
        encoded.append(QString::fromLatin1(field.toUtf8().toPercentEncoding()));
    return encoded.join(u' ');
}

std::optional<SetAside> SetAside::FromClaimLine(const QString& line)
{
    // A claim's other lines are absolute paths.
    const QStringList fields = line.split(u' ');
    // A line that does not have exactly five fields starting with "aside" is returned as nullopt,
    // and the caller then treats it as a file path.
    if (fields.size() != 5 || fields[0] != u"aside")
        return std::nullopt;
    QStringList decoded;
    for (const QString& field : fields)
        decoded.append(QString::fromUtf8(QByteArray::fromPercentEncoding(field.toLatin1())));
    // Fields map back by position: 1 is the dbid, 2 the database, 3 the file, 4 the place. A dbid
    // that does not parse becomes 0.
    return SetAside{decoded[3], decoded[4], decoded[2], decoded[1].toInt()};
}

std::optional<AsideSettled> Server::settleAside(const SetAside& aside)
{
    try {
        const std::optional<DatabaseRecord> record = m_master.database(aside.database);
        // A missing record counts as dbid 0. For example, with dbidBefore 9, a record now at 12
        // means the restore committed, while a record still at 9 means it did not. A restore onto
        // a new name records 0, so it counts as committed once the record exists.
        const bool committed = (record ? record->dbid : 0) != aside.dbidBefore;
        if (QFileInfo::exists(aside.file)) {
            // After a commit the kept file is no longer needed. If the kept file already is the
            // same file as its place, only the extra name has to go. Otherwise the kept file
            // replaces whatever the unfinished restore left at its place.
            if (committed || SameFile(aside.file, aside.place)) {
                if (!QFile::remove(aside.file))
                    return std::nullopt;
            } else {
                ReplaceFile(aside.file, aside.place);
            }
        }
        // A kept file that is already gone counts as settled; the outcome is still read from
        // master.
        return committed ? AsideSettled::RestoreCommitted : AsideSettled::PutBack;
    } catch (const OsFailure&) {
        return std::nullopt;
    } catch (const SqlError&) {
        return std::nullopt; // master cannot be read
    }
}

bool Server::removeUnregisteredFiles(const QStringList& hostPaths)
{
    // The owners map is read once for the whole list. A file owned by a registered database is
    // kept, and keeping it counts as success.
    const QMap<QString, QString> owners = fileOwners();
    bool removed = true;
    for (const QString& file : hostPaths) {
        if (!owners.contains(CanonicalPath(file)) && !RemoveDatabaseFile(file))
            removed = false;
    }
    return removed;
}

std::unique_ptr<Claim> Server::claimNewFiles(const QStringList& hostPaths)
{
    auto claim = std::make_unique<Claim>(claimsFolder(), hostPaths);
    // The first path is the temporary file, so callers must pass a non-empty list.
    const QString& temporary = hostPaths.first();
    try {
        CreatePrivateFile(temporary);
    } catch (const OsFailure& failure) {
        // Every server's claims count: two servers may write backups into one folder.
        QStringList folders;
        const QString servers = QFileInfo(dataFolder()).path();
        for (const QString& server : QDir(servers).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders.append(ClaimsFolder(servers + u'/' + server));
        // Only an EEXIST on a file that no live claim of any server names is recovered. Any other
        // failure, or a file still named by a live claim, is rethrown unchanged.
        if (failure.error != EEXIST || NamedByAnotherLiveClaim(folders, temporary, *claim))
            throw;
        RemoveDatabaseFile(temporary);
        CreatePrivateFile(temporary); // EEXIST again: another run made it meanwhile
    }
    return claim;
}

void Server::signIn(const LoginRequest& request)
{
    // If CheckLogin throws, m_login keeps its previous value.
    m_login = CheckLogin(m_master, request);
}

std::optional<QString> Server::HostPath(const QString& windowsPath)
{
    try {
        return winfs::ToHostPath(windowsPath.trimmed());
    } catch (const vb::Error& error) {
        // The drives are listed in the registry store: when it cannot be read, that is the
        // cause to name, not the path.
        if (error.source() == registry::ErrorSource)
            throw SqlError(22001, u"The registry store cannot be read: %1"_s.arg(error.description()));
        // Any other conversion error means no drive covers the path.
        return std::nullopt;
    }
}

QString Server::windowsPathInDataFolder(const QString& fileName) const
{
    return winfs::ToWindowsPath(dataFolder() + u'/' + fileName);
}

QString Server::CanonicalPath(const QString& hostPath)
{
    // The path is made absolute without looking at the file system, so it also works for files not
    // yet made. fileOwners and removeUnregisteredFiles both compare through it, so both sides use
    // the same form.
    return QFileInfo(hostPath).absoluteFilePath();
}

QMap<QString, QString> Server::fileOwners()
{
    QMap<QString, QString> owners;
    for (const DatabaseRecord& record : m_master.databases()) {
        for (const DatabaseFile& file : record.files) {
            // A registered file whose path no drive covers is left out of the map, so it owns
            // nothing here.
            if (const std::optional<QString> host = HostPath(file.physicalName))
                owners.insert(CanonicalPath(*host), record.name);
        }
    }
    return owners;
}

DatabaseRecord Server::openableDatabase(const QString& database)
{
    const std::optional<DatabaseRecord> record = m_master.database(database);
    if (!record)
        throw DatabaseDoesNotExist(database);
    // The record's own name, not the caller's spelling, goes into the 927 message.
    if (record->restoring)
        throw DatabaseInRestore(record->name);
    return *record;
}

QString Server::hostDataFile(const QString& database)
{
    const DatabaseRecord record = openableDatabase(database);
    const std::optional<QString> host = HostPath(record.dataFile());
    if (!host)
        throw DirectoryLookupFailed(record.dataFile());
    return *host;
}

// One lock file a database name, named by the name's bytes in hex so that any name is a
// file name; outside the data folder, which users browse for their files.
QString Server::databaseLockFile(const QString& database)
{
    // The name is trimmed and lower-cased before hex encoding, so " Sales" and "SALES" share the
    // lock file 73616c6573. Each server has its own folder, named after its data folder.
    return registry::ProductHome() + u"/inuse/"_s + QFileInfo(dataFolder()).fileName() + u'/'
           + QString::fromLatin1(database.trimmed().toLower().toUtf8().toHex());
}

std::unique_ptr<DatabaseLock> Server::ownName(const QString& database, int waitMs)
{
    // The ".name" suffix keeps this lock apart from holdUnused's lock on the same base path.
    return std::make_unique<DatabaseLock>(databaseLockFile(database) + u".name"_s, DatabaseLock::Mode::Exclusive, waitMs);
}

std::unique_ptr<DatabaseLock> Server::holdUnused(const QString& database)
{
    constexpr int EndingProcessMs = 2000;
    try {
        auto lock = std::make_unique<DatabaseLock>(databaseLockFile(database), DatabaseLock::Mode::Exclusive, EndingProcessMs);
        // The lock is returned only when it was taken within two seconds. Otherwise the result is
        // nullptr, which means the database is in use.
        if (lock->held())
            return lock;
    } catch (const OsFailure&) {
        // Unsure (the lock file cannot be made) counts as in use.
    }
    return nullptr;
}

QList<DatabaseFile> Server::databaseFiles(const QString& database)
{
    // This goes through openableDatabase, so a restoring database gives 927 here as well.
    return openableDatabase(database).files;
}

void Server::createDatabase(const CreateDatabaseStatement& statement)
{
    if (m_master.database(statement.name))
        throw SqlError(1801, u"Database '%1' already exists."_s.arg(statement.name));
    // Without a file clause, database Sales gets Sales.mdf and Sales_log.ldf in the data folder,
    // with logical names Sales and Sales_log.
    const DatabaseFileSpec data =
        statement.data.value_or(DatabaseFileSpec{statement.name, windowsPathInDataFolder(statement.name + u".mdf")});
    const DatabaseFileSpec log =
        statement.log.value_or(DatabaseFileSpec{statement.name + u"_log", windowsPathInDataFolder(statement.name + u"_log.ldf")});
    const QString dataHost = NewFileHostPath(data.fileName);
    const QString logHost = NewFileHostPath(log.fileName);
    // Only the files made here go again on a failure.
    QStringList made;
    try {
        CreateEmptyFile(dataHost, data.fileName);
        made.append(dataHost);
        // A journal left at this path by a dropped database's killed writer is not this file's.
        RemoveSidecars(dataHost);
        Engine::InitializeDatabaseFile(dataHost);
        CreateEmptyFile(logHost, log.fileName);
        made.append(logHost);
        DatabaseRecord record;
        record.name = statement.name;
        // File id 1 is the data file and id 2 the log; the last field marks the log.
        record.files = {{1, data.logicalName, data.fileName, false}, {2, log.logicalName, log.fileName, true}};
        // Registration comes last, so no record points at the files until everything before it has
        // succeeded; any failure removes the files made.
        m_master.add(record);
    } catch (const OsFailure& failure) {
        RemoveDatabaseFiles(made);
        // An OS failure becomes the disk's own error, e.g. 1105 for a full disk, followed by 1802.
        throw SqlErrors({StorageFailure(failure, statement.name), CreateDatabaseFailed()});
    } catch (...) {
        RemoveDatabaseFiles(made);
        throw;
    }
}

void Server::dropDatabase(const QString& name)
{
    const std::optional<DatabaseRecord> record = m_master.database(name);
    if (!record)
        throw SqlError(
            3701, u"Cannot drop the database '%1', because it does not exist or you do not have permission."_s.arg(name), 11);
    // dbids below 7 are treated as system databases.
    if (record->dbid < 7)
        throw SqlError(3708, u"Cannot drop the database '%1' because it is a system database."_s.arg(record->name));
    // The record is removed before the files, so a file that cannot be removed is left
    // unregistered rather than registered and missing.
    m_master.remove(record->name);
    for (const DatabaseFile& file : record->files) {
        if (const std::optional<QString> host = HostPath(file.physicalName))
            RemoveDatabaseFile(*host);
    }
}

void Server::detachDatabase(const QString& name)
{
    const std::optional<DatabaseRecord> record = m_master.database(name);
    if (!record)
        throw SqlError(
            15010,
            u"The database '%1' does not exist. Supply a valid database name. To see available databases, use sys.databases."_s
                .arg(name));
    if (record->dbid < 7)
        throw SqlError(7940, u"System databases master, model, msdb, and tempdb cannot be detached."_s);
    // Only the registration goes; the files stay on disk.
    m_master.remove(record->name);
}

void Server::attachDatabase(const QString& name, const QString& dataFile, const QString& givenLogFile)
{
    if (m_master.database(name))
        throw SqlError(1801, u"Database '%1' already exists."_s.arg(name));
    const std::optional<QString> dataHost = HostPath(dataFile);
    // A directory, a missing file or a path no drive covers all give 5120 with error 2.
    if (!dataHost || !QFileInfo(*dataHost).isFile())
        throw SqlError(5120, u"Unable to open the physical file \"%1\". Operating system error 2: \"%2\"."_s.arg(
                                 dataFile, WindowsError(int(OsError::FileNotFound))));
    // C:\db\Sales.mdf gives C:\db\Sales_log.ldf. A name with no dot keeps its whole text and gains
    // _log.ldf.
    const QString logFile = givenLogFile.isEmpty() ? dataFile.left(dataFile.lastIndexOf(u'.')) + u"_log.ldf" : givenLogFile;
    // An existing log is reused as it is. A log path that no drive covers makes no file but is
    // still registered.
    if (const std::optional<QString> logHost = HostPath(logFile); logHost && !QFileInfo::exists(*logHost))
        CreateEmptyFile(*logHost, logFile);
    DatabaseRecord record;
    record.name = name;
    record.files = {{1, name, dataFile, false}, {2, name + u"_log", logFile, true}};
    m_master.add(record);
}

} // namespace sqlsrv
