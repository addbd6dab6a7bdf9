// RESTORE: reading a backup file's set and putting it back as a database (see Restore.h).
#include "sqlsrv/Restore.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/ServerSqlite.h"
#include "vb/Variant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

QString StatementKind(const RestoreStatement& statement)
{
    if (statement.fileListOnly)
        return u"RESTORE FILELIST"_s;
    if (statement.headerOnly)
        return u"RESTORE HEADERONLY"_s;
    if (statement.verifyOnly)
        return u"VERIFY DATABASE"_s;
    return statement.log ? u"RESTORE LOG"_s : u"RESTORE DATABASE"_s;
}

SqlError Terminating(const QString& kind)
{
    return SqlError(3013, kind + u" is terminating abnormally."_s);
}

[[noreturn]] void Fail(const QList<SqlError>& causes, const QString& kind)
{
    QList<SqlError> errors = causes;
    errors.append(Terminating(kind));
    throw SqlErrors(errors);
}

// A problem with one target file, found while planning: the restore writes nothing.
[[noreturn]] void FailPlanning(const SqlError& cause, const DatabaseFile& file, const QString& target, const QString& kind)
{
    Fail({cause,
          SqlError(3156, u"File '%1' cannot be restored to '%2'. Use WITH MOVE to identify a valid location "
                         "for the file."_s.arg(file.logicalName, target)),
          SqlError(3119, u"Problems were identified while planning for the RESTORE statement. Previous "
                         "messages provide details."_s)},
         kind);
}

// One file of the restored database: the backed-up file and where it goes.
struct TargetFile
{
    DatabaseFile file; // physicalName is the target's Windows path
    QString hostPath;
};

// A target file that is there and may not be replaced.
[[noreturn]] void FailExisting(const DatabaseFile& file, const QString& kind)
{
    Fail({SqlError(3142, u"File \"%1\" cannot be restored over the existing \"%2\". Reissue the RESTORE "
                         "statement using WITH REPLACE to overwrite pre-existing files, or WITH MOVE to "
                         "identify an alternate location."_s.arg(file.logicalName, file.physicalName)),
          SqlError(3119, u"Problems were identified while planning for the RESTORE statement. Previous "
                         "messages provide details."_s)},
         kind);
}

QList<TargetFile> PlanTargets(Server& server, const RestoreStatement& statement, const BackupSetInfo& set,
                              const std::optional<DatabaseRecord>& existing, const QString& kind)
{
    for (const auto& move : statement.moves) {
        const QString& logical = move.first; // a structured binding cannot be captured before C++20's clang 16
        const bool known = std::any_of(set.files.begin(), set.files.end(), [&](const DatabaseFile& f) {
            return f.logicalName.compare(logical.trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (!known)
            Fail({SqlError(3234, u"Logical file '%1' is not part of database '%2'. Use RESTORE FILELISTONLY "
                                 "to list the logical file names."_s.arg(logical, statement.database))},
                 kind);
    }
    // Files of other databases, and the backup being read, must not be overwritten.
    QMap<QString, QString> owners = server.fileOwners();
    if (existing)
        owners.removeIf([&](const auto& owner) { return owner.value().compare(existing->name, Qt::CaseInsensitive) == 0; });
    const QString device = Server::CanonicalPath(*Server::HostPath(statement.disk));
    QSet<QString> replaceable;
    if (existing) {
        for (const DatabaseFile& file : existing->files) {
            if (const std::optional<QString> host = Server::HostPath(file.physicalName))
                replaceable.insert(Server::CanonicalPath(*host));
        }
    }

    QList<TargetFile> targets;
    for (DatabaseFile file : set.files) {
        for (const auto& [logical, target] : statement.moves) {
            if (file.logicalName.compare(logical.trimmed(), Qt::CaseInsensitive) == 0)
                file.physicalName = target.trimmed();
        }
        if (statement.log && existing && statement.moves.isEmpty()) {
            for (const DatabaseFile& current : existing->files) {
                if (current.fileId == file.fileId)
                    file.physicalName = current.physicalName;
            }
        }
        const std::optional<QString> host = Server::HostPath(file.physicalName);
        if (!host || !QFileInfo(*host).dir().exists() || QFileInfo(*host).isDir())
            FailPlanning(DirectoryLookupFailed(file.physicalName), file, file.physicalName, kind);
        const QString canonical = Server::CanonicalPath(*host);
        if (canonical == device)
            FailPlanning(CannotOpenBackupDevice(statement.disk, OsError::SharingViolation), file, file.physicalName, kind);
        if (owners.contains(canonical))
            FailPlanning(SqlError(1834, u"The file '%1' cannot be overwritten.  It is being used by database '%2'."_s.arg(
                                            file.physicalName, owners.value(canonical))),
                         file, file.physicalName, kind);
        if (QFileInfo::exists(*host) && !statement.replace && !replaceable.contains(canonical))
            FailExisting(file, kind);
        for (const TargetFile& other : targets) {
            if (Server::CanonicalPath(other.hostPath) == canonical)
                FailPlanning(
                    SqlError(3176, u"File '%1' is claimed by '%2'(%3) and '%4'(%5). The WITH MOVE clause "
                                   "can be used to relocate one or more files."_s.arg(file.physicalName, other.file.logicalName)
                                       .arg(other.file.fileId)
                                       .arg(file.logicalName)
                                       .arg(file.fileId)),
                    file, file.physicalName, kind);
        }
        targets.append({file, *host});
    }
    return targets;
}

// May the backup set go onto the target name as it stands?
void CheckTarget(const RestoreStatement& statement, const BackupSetInfo& set, const std::optional<DatabaseRecord>& existing,
                 const QString& kind)
{
    const bool sameDatabase = set.databaseName.compare(statement.database, Qt::CaseInsensitive) == 0;
    if (statement.log || set.backupType == DifferentialBackup) {
        if (!existing || !existing->restoring)
            Fail({SqlError(3117, u"The log or differential backup cannot be restored because no files are "
                                 "ready to rollforward."_s)},
                 kind);
    }
    // A database left restoring takes the next backup of its chain.
    if (!existing || statement.replace || existing->restoring)
        return;
    if (!sameDatabase)
        Fail({SqlError(3154, u"The backup set holds a backup of a database other than the existing '%1' "
                             "database."_s.arg(existing->name))},
             kind);
    Fail({SqlError(3159, u"The tail of the log for the database \"%1\" has not been backed up. Use BACKUP "
                         "LOG WITH NORECOVERY to backup the log if it contains work you do not want to "
                         "lose. Use the WITH REPLACE or WITH STOPAT clause of the RESTORE statement to "
                         "just overwrite the contents of the log."_s.arg(existing->name))},
         kind);
}

// Master has the restore and the new file is in place; only a report of its commit failed.
SqlError RestoredInPlace(const QString& database)
{
    return SqlError(3009, u"The restored database '%1' is whole and in place, but the failure above was reported "
                          "after master had recorded it. The restore operation was still successful."_s.arg(database));
}

SqlError IncorrectlyFormed(const QString& device)
{
    return SqlError(3241, u"The media family on device '%1' is incorrectly formed. SQL Server cannot "
                          "process this media family."_s.arg(device));
}

// A file whose checksum is not the one BACKUP recorded was damaged or cut short since.
// Backups made before they carried a checksum are taken as they are.
void VerifyChecksum(const QString& hostPath, const BackupSetInfo& set, const QString& device, const QString& kind)
{
    if (set.checksum.isEmpty())
        return;
    bool intact = false;
    try {
        intact = set.checksum == QLatin1String(ChecksumKind) && StoredBackupChecksum(hostPath) == BackupChecksum(hostPath);
    } catch (const OsFailure&) {
        // A file cut short or removed while it is read is no whole backup either.
    }
    if (!intact)
        Fail({IncorrectlyFormed(device)}, kind);
}

// The copy of the backup in the temporary file becomes a database: without the backup's own
// tables and its checksum.
void StripBackup(const QString& temporary)
{
    SqliteFile copy(temporary, SqliteFile::Mode::Copy);
    // Flushed once, whole, before it takes the database file's place.
    copy.exec(u"PRAGMA journal_mode=OFF"_s);
    copy.exec(u"PRAGMA synchronous=OFF"_s);
    copy.exec(u"BEGIN"_s);
    copy.exec(u"DROP TABLE %1"_s.arg(QLatin1String(BackupSetTable)));
    copy.exec(u"DROP TABLE %1"_s.arg(QLatin1String(BackupFileTable)));
    copy.exec(u"PRAGMA user_version = 0"_s);
    copy.exec(u"COMMIT"_s);
}

// The replaced database's files that the restore put elsewhere.
void RemoveFilesNotKept(const DatabaseRecord& replaced, const QList<TargetFile>& targets)
{
    QSet<QString> kept;
    for (const TargetFile& target : targets)
        kept.insert(Server::CanonicalPath(target.hostPath));
    for (const DatabaseFile& old : replaced.files) {
        const std::optional<QString> host = Server::HostPath(old.physicalName);
        if (host && !kept.contains(Server::CanonicalPath(*host)))
            RemoveDatabaseFile(*host);
    }
}

void WriteEmptyFile(const QString& hostPath)
{
    if (QFileInfo::exists(hostPath))
        QFile::remove(hostPath);
    CreatePrivateFile(hostPath);
}

QList<ado::Result> RecoverOnly(Server& server, const RestoreStatement& statement, const QString& kind)
{
    const std::optional<DatabaseRecord> existing = server.master().database(statement.database);
    if (!existing)
        Fail({DatabaseDoesNotExist(statement.database)}, kind);
    if (existing->restoring && statement.recovery)
        server.master().setRestoring(existing->name, false);
    return {};
}

ado::Result FileList(const BackupSetInfo& set)
{
    ado::Result result;
    result.hasRows = true;
    result.rowSet.columns = {{u"LogicalName"_s, ado::type::VarWChar, 128},
                             {u"PhysicalName"_s, ado::type::VarWChar, 260},
                             {u"Type"_s, ado::type::WChar, 1},
                             {u"FileGroupName"_s, ado::type::VarWChar, 128},
                             {u"FileId"_s, ado::type::BigInt, 8}};
    for (const DatabaseFile& file : set.files) {
        result.rowSet.rows.append({file.logicalName, file.physicalName, file.isLog ? u"L"_s : u"D"_s,
                                   file.isLog ? vb::Null() : QVariant(u"PRIMARY"_s), qint64(file.fileId)});
    }
    return result;
}

ado::Result Header(const BackupSetInfo& set, qint64 size)
{
    ado::Result result;
    result.hasRows = true;
    result.rowSet.columns = {
        {u"BackupName"_s, ado::type::VarWChar, 128},        {u"BackupDescription"_s, ado::type::VarWChar, 255},
        {u"BackupType"_s, ado::type::SmallInt, 2},          {u"Position"_s, ado::type::SmallInt, 2},
        {u"DeviceType"_s, ado::type::TinyInt, 1},           {u"ServerName"_s, ado::type::VarWChar, 128},
        {u"DatabaseName"_s, ado::type::VarWChar, 128},      {u"BackupSize"_s, ado::type::Numeric, 19, 20, 0},
        {u"BackupStartDate"_s, ado::type::DBTimeStamp, 16}, {u"BackupFinishDate"_s, ado::type::DBTimeStamp, 16}};
    auto textOrNull = [](const QString& text) { return text.isEmpty() ? vb::Null() : QVariant(text); };
    result.rowSet.rows.append({textOrNull(set.name), textOrNull(set.description), set.backupType, set.position, 2, set.serverName,
                               set.databaseName, QVariant::fromValue(vb::Decimal::FromInteger(size)), set.started, set.finished});
    return result;
}

} // namespace

BackupSetInfo ReadBackupSet(const QString& windowsPath, int position, const QString& kind)
{
    const std::optional<QString> host = Server::HostPath(windowsPath);
    if (!host || !QFileInfo(*host).isFile())
        Fail({CannotOpenBackupDevice(windowsPath, OsError::FileNotFound)}, kind);
    const SqlError foreign = IncorrectlyFormed(windowsPath);
    BackupSetInfo set;
    try {
        SqliteFile file(*host, SqliteFile::Mode::ReadOnly);
        if (!file.hasTable(QLatin1String(BackupSetTable)) || !file.hasTable(QLatin1String(BackupFileTable)))
            Fail({foreign}, kind);
        const auto rows = file.query(u"SELECT position, name, description, backup_type, database_name, "
                                     "server_name, backup_start_date, backup_finish_date, backup_set_uuid, "
                                     "differential_base_guid FROM %1 WHERE position = ?"_s.arg(QLatin1String(BackupSetTable)),
                                     {position});
        if (rows.isEmpty())
            Fail({SqlError(4038, u"Cannot find file ID %1 on device '%2'."_s.arg(position).arg(windowsPath))}, kind);
        const QVariantList& row = rows.first();
        set = {row[0].toInt(),
               row[1].toString(),
               row[2].toString(),
               row[3].toInt(),
               row[4].toString(),
               row[5].toString(),
               QDateTime::fromString(row[6].toString(), BackupDateFormat),
               QDateTime::fromString(row[7].toString(), BackupDateFormat),
               {},
               row[8].toString(),
               row[9].toString(),
               {}};
        const auto files = file.query(u"SELECT file_id, logical_name, physical_name, file_type FROM %1 "
                                      "WHERE position = ? ORDER BY file_id"_s.arg(QLatin1String(BackupFileTable)),
                                      {position});
        for (const QVariantList& f : files)
            set.files.append({f[0].toInt(), f[1].toString(), f[2].toString(), f[3].toString() == u"L"});
        const bool checksummed =
            !file.query(u"SELECT 1 FROM pragma_table_info('%1') WHERE name = 'checksum'"_s.arg(QLatin1String(BackupSetTable)))
                 .isEmpty();
        if (checksummed) {
            set.checksum =
                file.query(u"SELECT checksum FROM %1 WHERE position = ?"_s.arg(QLatin1String(BackupSetTable)), {position})
                    .value(0)
                    .value(0)
                    .toString();
        }
    } catch (const SqlError&) {
        Fail({foreign}, kind); // not a SQLite file at all
    }
    return set;
}

QList<ado::Result> RestoreDatabase(Server& server, const RestoreStatement& statement)
{
    const QString kind = StatementKind(statement);
    if (statement.disk.isEmpty())
        return RecoverOnly(server, statement, kind);

    const BackupSetInfo set = ReadBackupSet(statement.disk, statement.file, kind);
    if (statement.fileListOnly)
        return {FileList(set)};
    if (statement.headerOnly)
        return {Header(set, QFileInfo(*Server::HostPath(statement.disk)).size())};
    if (statement.verifyOnly) {
        VerifyChecksum(*Server::HostPath(statement.disk), set, statement.disk, kind);
        return {};
    }

    if ((set.backupType == LogBackup) != statement.log)
        Fail({SqlError(3135, u"The backup set in file '%1' was created by %2 and cannot be used for this "
                             "restore operation."_s.arg(statement.disk,
                                                        set.backupType == LogBackup ? u"BACKUP LOG"_s : u"BACKUP DATABASE"_s))},
             kind);
    const std::optional<DatabaseRecord> existing = server.master().database(statement.database);
    CheckTarget(statement, set, existing, kind);
    BackupHistory history(server.master());
    if (set.backupType == DifferentialBackup && history.restoredFullBackup(existing->name) != set.differentialBase)
        Fail({SqlError(3136, u"This differential backup cannot be restored because the database has not "
                             "been restored to the correct earlier state."_s)},
             kind);
    const QList<TargetFile> targets = PlanTargets(server, statement, set, existing, kind);

    const TargetFile* data = nullptr;
    for (const TargetFile& target : targets) {
        if (!target.file.isLog)
            data = &target;
    }
    if (!data)
        Fail({IncorrectlyFormed(statement.disk)}, kind);

    // The files are claimed before they are written, so that a restore killed midway leaves
    // nothing that the server's next use does not remove and nothing that blocks a retry.
    server.removeLeftovers();
    const QString name = existing ? existing->name : statement.database.trimmed();
    const QString partial = data->hostPath + u".partial"_s;
    QStringList newFiles = {partial};
    QList<const TargetFile*> newTargets;
    for (const TargetFile& target : targets) {
        if (!QFileInfo::exists(target.hostPath)) {
            newFiles.append(target.hostPath);
            newTargets.append(&target);
        }
    }
    // The file the new one replaces stays until master has the restore, so that a failure
    // or a crash at any step leaves master and the file agreeing: registered with the new
    // file, or as before with the old one put back. Renaming first and putting back, rather
    // than committing master first, means a failure before the commit (a full master
    // included) needs only a rename to undo, never another write to master.
    std::optional<SetAside> aside;
    if (QFileInfo::exists(data->hostPath))
        aside = SetAside{data->hostPath + u".previous"_s, data->hostPath, name, existing ? existing->dbid : 0};
    std::unique_ptr<Claim> claim;
    try {
        claim = server.claimNewFiles(aside ? QStringList(newFiles) << aside->claimLine() : newFiles);
    } catch (const OsFailure& failure) {
        Fail({ClaimFailed(data->file.physicalName, failure, name)}, kind);
    }
    // The new files are made at once, empty, each only where none is: one that another
    // statement made meanwhile (a database of another name on that path) is refused, never
    // replaced, and only the files made here go again.
    for (qsizetype made = 0; made < newTargets.size(); ++made) {
        try {
            CreatePrivateFile(newTargets[made]->hostPath);
        } catch (const OsFailure& failure) {
            server.removeUnregisteredFiles(newFiles.first(made + 1));
            if (failure.error == EEXIST)
                FailExisting(newTargets[made]->file, kind);
            Fail({WriteFailed(newTargets[made]->file.physicalName, failure.error)}, kind);
        }
    }
    // After a failure: what no registered database owns goes, and the file set aside comes
    // back unless master has the restore after all. One that cannot be settled now is left
    // to the claim's sweep.
    const auto undo = [&](QList<SqlError> causes) {
        server.removeUnregisteredFiles(newFiles);
        const std::optional<AsideSettled> settled = aside ? server.settleAside(*aside) : AsideSettled::PutBack;
        if (!settled)
            claim->leave();
        if (settled == AsideSettled::RestoreCommitted)
            throw SqlErrors(causes << RestoredInPlace(name));
        Fail(causes, kind);
    };
    QString writing = data->file.physicalName;
    try {
        CopyFileApart(*Server::HostPath(statement.disk), partial);
        VerifyChecksum(partial, set, statement.disk, kind);
        StripBackup(partial);
        for (const TargetFile& target : targets) {
            if (target.file.isLog && !newTargets.contains(&target)) { // the new ones were made empty
                writing = target.file.physicalName;
                WriteEmptyFile(target.hostPath);
            }
        }
        writing = data->file.physicalName;
        SettleSidecars(data->hostPath);
        if (aside) {
            RemoveDatabaseFile(aside->file); // a killed run's, that no live claim names
            SetFileAside(aside->place, aside->file);
        }
        ReplaceFile(partial, data->hostPath);
        // The empty log files are durable once their folders are; the data file's was flushed.
        QSet<QString> flushed = {QFileInfo(data->hostPath).absolutePath()};
        for (const TargetFile& target : targets) {
            const QString folder = QFileInfo(target.hostPath).absolutePath();
            if (target.file.isLog && !flushed.contains(folder)) {
                writing = target.file.physicalName;
                SyncFolderOf(target.hostPath);
                flushed.insert(folder);
            }
        }
        if (const int injected = InjectedFault("register"))
            throw StorageFailure({u"register"_s, server.master().file().path(), injected}, QLatin1String("master"));
        DatabaseRecord record;
        record.name = name;
        record.restoring = !statement.recovery;
        for (const TargetFile& target : targets)
            record.files.append(target.file);
        server.master().inTransaction([&] {
            if (existing)
                server.master().replace(existing->name, record);
            else
                server.master().add(record);
            if (set.backupType == FullBackup)
                history.recordRestore(record.name, set);
        });
    } catch (const OsFailure& failure) {
        undo({WriteFailed(writing, failure.error)});
    } catch (const SqlError& error) {
        undo({error});
    } catch (const SqlErrors& errors) {
        QList<SqlError> causes = errors.errors();
        causes.removeLast(); // its own 3013, which comes again
        undo(causes);
    }
    if (existing)
        RemoveFilesNotKept(*existing, targets);
    if (aside && !server.settleAside(*aside))
        claim->leave();
    return {};
}

} // namespace sqlsrv
