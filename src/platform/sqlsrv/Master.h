// master, the server's own database: its logins (salted PBKDF2 hashes, and the operating
// system users that integrated security admits) and its list of databases. The list is the
// real table `sysdatabases`, with each database's files in `sysaltfiles`, so that T-SQL
// run in master ("Select * from Sysdatabases Where name = ?") reads what the server keeps.
// User tables created in master (t_RZAccount_gl) live in the same file.
#pragma once

#include "sqlsrv/Catalog.h"
#include "sqlsrv/ServerSqlite.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace sqlsrv {

// One database as master lists it.
struct DatabaseRecord
{
    QString name;
    int dbid = 0;
    QDateTime created;
    bool restoring = false;    // RESTORE ... WITH NORECOVERY left it unopenable
    QList<DatabaseFile> files; // data file first, then the log file

    QString dataFile() const; // the data file's Windows path
};

// The stored form of a password: salt, iterations and hash, each checked on login.
struct PasswordHash
{
    QByteArray salt;
    int iterations = 0;
    QByteArray hash;

    static PasswordHash Make(const QString& password);
    // Whether the password is the one hashed; one this process verified before against the
    // same salt and hash is recognised without deriving the hash again.
    bool matches(const QString& password) const;
};

class Master
{
public:
    static constexpr auto FileName = "master.mdf";
    static constexpr auto LogFileName = "mastlog.ldf";

    // Lays out a new master in a server's data folder with its first SQL login.
    static void Create(const QString& dataFolder, const QString& login, const QString& password);

    explicit Master(const QString& dataFolder);

    void addLogin(const QString& login, const QString& password);
    bool checkPassword(const QString& login, const QString& password);
    // Integrated security admits an operating system user ("HOST\user") once it is listed.
    void admitOsUser(const QString& user);
    bool admits(const QString& osUser);

    std::optional<DatabaseRecord> database(const QString& name);
    QList<DatabaseRecord> databases();
    // Registers a database under a new dbid; the record's dbid is set.
    void add(DatabaseRecord& record);
    void remove(const QString& name);
    // Removes the database of the name and registers the record, in one transaction, under
    // a dbid the one removed did not have.
    void replace(const QString& name, DatabaseRecord& record);
    void setRestoring(const QString& name, bool restoring);
    // Runs the changes in one transaction of master, or in the one already open, so that
    // several changes (a database's registration and its history) have one outcome.
    void inTransaction(const std::function<void()>& changes);
    // master's own file, for the tables other parts of the server keep in it.
    SqliteFile& file() { return m_file; }

private:
    std::optional<PasswordHash> storedPassword(const QString& login);
    // A password this process verified for the login is derived afresh from now on.
    void forgetPassword(const QString& login);
    static void CreateTables(SqliteFile& file);
    void insert(DatabaseRecord& record);
    int nextDbid();
    void erase(const QString& name);
    DatabaseRecord toRecord(const QVariantList& row);
    SqliteFile m_file;
};

} // namespace sqlsrv
