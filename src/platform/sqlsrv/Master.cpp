// master's tables and the server's reading and writing of them (see Master.h).
#include "sqlsrv/Master.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Engine.h"
#include "sqlsrv/Pbkdf2.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// Each stored password is 32 bytes of PBKDF2-HMAC-SHA256 over the UTF-8 password, with a 16-byte
// random salt and 20000 iterations.
constexpr int HashIterations = 20000;
constexpr int HashBytes = 32;
constexpr int SaltBytes = 16;
constexpr int RestoringStatus = 32; // the "loading" bit of sysdatabases.status
// Create registers master itself under dbid 1.
constexpr int MasterDbid = 1;
constexpr int FirstUserDbid = 7; // dbids below are the system databases'

// Dates are kept as text in this form; insert writes it and toRecord reads it back.
const QString DateFormat = u"yyyy-MM-dd HH:mm:ss.zzz"_s;

// CreateTables creates the three tables in one transaction. The names in sysdatabases and
// sysxlogins compare without case, so lookups and the replacing inserts of logins take "SA" and
// "sa" as the same name.
const char* const Schema[] = {
    "CREATE TABLE sysdatabases (name nvarchar(128) NOT NULL COLLATE NOCASE UNIQUE, dbid smallint NOT NULL UNIQUE, "
    "mode smallint NOT NULL DEFAULT 0, status int NOT NULL DEFAULT 0, status2 int NOT NULL DEFAULT 0, "
    "crdate datetime NOT NULL, reserved datetime NOT NULL, category int NOT NULL DEFAULT 0, "
    "cmptlevel tinyint NOT NULL DEFAULT 80, filename nvarchar(260) NOT NULL, version smallint NOT NULL DEFAULT 539)",
    "CREATE TABLE sysaltfiles (dbid smallint NOT NULL, fileid smallint NOT NULL, groupid smallint NOT NULL, "
    "name nchar(128) NOT NULL, filename nchar(260) NOT NULL, PRIMARY KEY (dbid, fileid))",
    "CREATE TABLE sysxlogins (name nvarchar(128) NOT NULL COLLATE NOCASE PRIMARY KEY, isntuser bit NOT NULL, "
    "salt varbinary(16), iterations int, password varbinary(256))",
};

// Whether two byte strings are equal, in a time that says nothing about where they differ.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    // Only byte strings of equal size are compared in fixed time; strings of different sizes
    // return at once.
    if (a.size() != b.size())
        return false;
    // Differences are ORed together instead of returning at the first one, so every byte is read.
    char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char(a[i] ^ b[i]);
    return difference == 0;
}

// The passwords this process has verified against stored hashes, so that each connection of a
// run does not derive the same hash again. Each is kept as an HMAC under a key that this
// process draws and never stores, not as the password, and under the stored salt and hash it
// matched: a password changed since has another salt and hash and is derived afresh. Only
// matches are kept, so a wrong password always costs the whole derivation.
class VerifiedPasswords
{
public:
    // There is one instance per process, made on first use.
    static VerifiedPasswords& Instance()
    {
        static VerifiedPasswords verified;
        return verified;
    }

    bool contains(const PasswordHash& stored, const QByteArray& password)
    {
        // The digest is computed before the lock is taken, so the HMAC does not keep other threads
        // waiting.
        const QByteArray digest = this->digest(stored, password);
        const QMutexLocker lock(&m_mutex);
        const auto found = m_digests.constFind(Key(stored));
        // A match needs an entry under the same salt, iteration count and stored hash, and an
        // equal digest of the password given.
        return found != m_digests.cend() && SameBytes(*found, digest);
    }
    void add(const PasswordHash& stored, const QByteArray& password)
    {
        const QByteArray digest = this->digest(stored, password);
        const QMutexLocker lock(&m_mutex);
        m_digests.insert(Key(stored), digest);
    }
    void forget(const PasswordHash& stored)
    {
        const QMutexLocker lock(&m_mutex);
        m_digests.remove(Key(stored));
    }

private:
    // The key is 32 random bytes from the system generator, drawn once when the instance is made.
    VerifiedPasswords() : m_key(32, Qt::Uninitialized) { QRandomGenerator::system()->generate(m_key.begin(), m_key.end()); }
    static QByteArray Key(const PasswordHash& stored)
    {
        // The key joins salt, iteration count and stored hash, so a login whose hash changes is
        // looked up under a different key.
        return stored.salt + QByteArray::number(stored.iterations) + ':' + stored.hash;
    }
    QByteArray digest(const PasswordHash& stored, const QByteArray& password) const
    {
        return QMessageAuthenticationCode::hash(stored.salt + password, m_key, QCryptographicHash::Sha256);
    }

    QByteArray m_key;
    QMutex m_mutex;
    QHash<QByteArray, QByteArray> m_digests;
};

} // namespace

QString DatabaseRecord::dataFile() const
{
    // This is the first file not marked as a log; the result is empty when every file is a log.
    for (const DatabaseFile& file : files) {
        if (!file.isLog)
            return file.physicalName;
    }
    return {};
}

PasswordHash PasswordHash::Make(const QString& password)
{
    PasswordHash made;
    made.salt.resize(SaltBytes);
    QRandomGenerator::system()->generate(made.salt.begin(), made.salt.end());
    made.iterations = HashIterations;
    made.hash = Pbkdf2HmacSha256(password.toUtf8(), made.salt, made.iterations, HashBytes);
    return made;
}

bool PasswordHash::matches(const QString& password) const
{
    // A row without iterations or a hash matches no password.
    if (iterations <= 0 || hash.isEmpty())
        return false;
    const QByteArray utf8 = password.toUtf8();
    VerifiedPasswords& verified = VerifiedPasswords::Instance();
    // A remembered match skips the derivation. Otherwise the hash is derived with the stored salt,
    // iterations and length, and only a match is remembered.
    if (verified.contains(*this, utf8))
        return true;
    if (!SameBytes(Pbkdf2HmacSha256(utf8, salt, iterations, int(hash.size())), hash))
        return false;
    verified.add(*this, utf8);
    return true;
}

void Master::Create(const QString& dataFolder, const QString& login, const QString& password)
{
    // The steps run in order: the folder, the data file made and initialized, then the tables
    // created through a handle that closes at the end of the block, before Master opens the file
    // again.
    MakePrivateFolder(dataFolder);
    const QString path = dataFolder + u'/' + QLatin1String(FileName);
    const QString logPath = dataFolder + u'/' + QLatin1String(LogFileName);
    CreatePrivateFile(path);
    Engine::InitializeDatabaseFile(path);
    {
        SqliteFile file(path, SqliteFile::Mode::ReadWrite);
        CreateTables(file);
    }
    CreatePrivateFile(logPath);

    Master master(dataFolder);
    DatabaseRecord record;
    record.name = u"master"_s;
    record.dbid = MasterDbid;
    // master gets dbid 1, with fileid 1 for data and 2 for the log; toRecord later takes fileid 2
    // as the log.
    record.files = {{1, u"master"_s, winfs::ToWindowsPath(path), false}, {2, u"mastlog"_s, winfs::ToWindowsPath(logPath), true}};
    master.add(record);
    master.addLogin(login, password);
}

void Master::CreateTables(SqliteFile& file)
{
    file.exec(u"BEGIN"_s);
    for (const char* statement : Schema)
        file.exec(QString::fromLatin1(statement));
    file.exec(u"COMMIT"_s);
}

Master::Master(const QString& dataFolder) : m_file(dataFolder + u'/' + QLatin1String(FileName), SqliteFile::Mode::ReadWrite)
{}

void Master::addLogin(const QString& login, const QString& password)
{
    // The old hash's remembered verification is dropped first, since forgetPassword finds the
    // stored hash through the row about to be replaced.
    forgetPassword(login);
    const PasswordHash made = PasswordHash::Make(password);
    // INSERT OR REPLACE replaces any row of the same name, case aside, including an operating
    // system user's row.
    m_file.exec(u"INSERT OR REPLACE INTO sysxlogins (name, isntuser, salt, iterations, password) "
                "VALUES (?, 0, ?, ?, ?)"_s,
                {login, made.salt, made.iterations, made.hash});
}

std::optional<PasswordHash> Master::storedPassword(const QString& login)
{
    // Only SQL logins (isntuser = 0) carry a password, so an operating system user's row gives
    // nothing.
    const auto rows = m_file.query(u"SELECT salt, iterations, password FROM sysxlogins "
                                   "WHERE name = ? AND isntuser = 0"_s,
                                   {login});
    if (rows.isEmpty())
        return std::nullopt;
    return PasswordHash{rows[0][0].toByteArray(), rows[0][1].toInt(), rows[0][2].toByteArray()};
}

void Master::forgetPassword(const QString& login)
{
    if (const std::optional<PasswordHash> stored = storedPassword(login))
        VerifiedPasswords::Instance().forget(*stored);
}

bool Master::checkPassword(const QString& login, const QString& password)
{
    const std::optional<PasswordHash> stored = storedPassword(login);
    // An unknown login and a wrong password both give false.
    return stored && stored->matches(password);
}

void Master::admitOsUser(const QString& user)
{
    // Any verification remembered for a password login of this name is dropped before its row
    // becomes an operating system user's row with no hash.
    forgetPassword(user);
    m_file.exec(u"INSERT OR REPLACE INTO sysxlogins (name, isntuser) VALUES (?, 1)"_s, {user});
}

bool Master::admits(const QString& osUser)
{
    return !m_file.query(u"SELECT 1 FROM sysxlogins WHERE name = ? AND isntuser = 1"_s, {osUser}).isEmpty();
}

DatabaseRecord Master::toRecord(const QVariantList& row)
{
    DatabaseRecord record;
    record.name = row[0].toString();
    record.dbid = row[1].toInt();
    record.created = QDateTime::fromString(row[2].toString(), DateFormat);
    record.restoring = (row[3].toInt() & RestoringStatus) != 0;
    // Trailing blanks are cut from the file names and paths, and the file with fileid 2 is taken
    // as the log.
    const auto files = m_file.query(u"SELECT fileid, rtrim(name), rtrim(filename) FROM sysaltfiles "
                                    "WHERE dbid = ? ORDER BY fileid"_s,
                                    {record.dbid});
    for (const QVariantList& file : files)
        record.files.append({file[0].toInt(), file[1].toString(), file[2].toString(), file[0].toInt() == 2});
    return record;
}

std::optional<DatabaseRecord> Master::database(const QString& name)
{
    // The name is trimmed and, by the column's collation, matched without case.
    const auto rows = m_file.query(u"SELECT name, dbid, crdate, status FROM sysdatabases WHERE name = ?"_s, {name.trimmed()});
    if (rows.isEmpty())
        return std::nullopt;
    return toRecord(rows[0]);
}

QList<DatabaseRecord> Master::databases()
{
    QList<DatabaseRecord> records;
    for (const QVariantList& row : m_file.query(u"SELECT name, dbid, crdate, status FROM sysdatabases ORDER BY dbid"_s))
        records.append(toRecord(row));
    return records;
}

void Master::add(DatabaseRecord& record)
{
    // Through inTransaction, the database row and its file rows are written together or not at
    // all.
    inTransaction([&] { insert(record); });
}

void Master::remove(const QString& name)
{
    inTransaction([&] { erase(name); });
}

void Master::replace(const QString& name, DatabaseRecord& record)
{
    inTransaction([&] {
        // Numbered before the old row goes, so that the new database is told from the old.
        if (record.dbid == 0)
            record.dbid = nextDbid();
        // The old rows go before the new ones are written, since the name in sysdatabases is
        // unique.
        erase(name);
        insert(record);
    });
}

void Master::inTransaction(const std::function<void()>& changes)
{
    // With a transaction already open, the changes run inside it, and its commit or rollback is
    // left to its owner.
    if (!sqlite3_get_autocommit(m_file.handle())) {
        changes(); // part of the caller's transaction
        return;
    }
    // BEGIN IMMEDIATE takes the write lock at once, so a lock conflict shows before any change is
    // made.
    m_file.exec(u"BEGIN IMMEDIATE"_s);
    try {
        changes();
        m_file.exec(u"COMMIT"_s);
    } catch (...) {
        // SQLite has already rolled back after a full disk or an I/O error; the first
        // failure is the one to tell.
        if (!sqlite3_get_autocommit(m_file.handle()))
            sqlite3_exec(m_file.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Master::insert(DatabaseRecord& record)
{
    // A dbid is assigned only when it is 0, since replace may have set it already.
    if (record.dbid == 0)
        record.dbid = nextDbid();
    if (!record.created.isValid())
        record.created = QDateTime::currentDateTime();
    const QString created = record.created.toString(DateFormat);
    // reserved also receives the creation date, status carries bit 32 for a database being
    // restored, and filename is the data file's path.
    m_file.exec(u"INSERT INTO sysdatabases (name, dbid, status, crdate, reserved, filename) "
                "VALUES (?, ?, ?, ?, ?, ?)"_s,
                {record.name, record.dbid, record.restoring ? RestoringStatus : 0, created, created, record.dataFile()});
    for (const DatabaseFile& file : record.files) {
        // groupid is 0 for the log and 1 for the data file.
        m_file.exec(u"INSERT INTO sysaltfiles (dbid, fileid, groupid, name, filename) "
                    "VALUES (?, ?, ?, ?, ?)"_s,
                    {record.dbid, file.fileId, file.isLog ? 0 : 1, file.logicalName, file.physicalName});
    }
}

int Master::nextDbid()
{
    const auto rows = m_file.query(u"SELECT max(dbid) FROM sysdatabases"_s);
    // max(dbid) of an empty table is NULL, read as 0, so the first dbid is max(7, 1) = 7. With
    // master alone (dbid 1) it is also 7; when 9 is the highest, it is 10.
    return qMax(FirstUserDbid, rows[0][0].toInt() + 1);
}

void Master::erase(const QString& name)
{
    // The file rows go first, because they are found through the database's row, which the second
    // statement removes.
    m_file.exec(u"DELETE FROM sysaltfiles WHERE dbid IN (SELECT dbid FROM sysdatabases WHERE name = ?)"_s, {name});
    m_file.exec(u"DELETE FROM sysdatabases WHERE name = ?"_s, {name});
}

void Master::setRestoring(const QString& name, bool restoring)
{
    // 32 here is RestoringStatus; the other status bits are left as they were.
    m_file.exec(restoring ? u"UPDATE sysdatabases SET status = status | 32 WHERE name = ?"_s
                          : u"UPDATE sysdatabases SET status = status & ~32 WHERE name = ?"_s,
                {name});
}

} // namespace sqlsrv
