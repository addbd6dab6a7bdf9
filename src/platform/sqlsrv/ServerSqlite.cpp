// SQLite access for the server's administration (see ServerSqlite.h).
#include "sqlsrv/ServerSqlite.h"
#include "sqlsrv/Exact.h"
#include "sqlsrv/SqlError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sqlsrv {

namespace {

constexpr int BusyTimeoutMs = 10000;

void Bind(sqlite3_stmt* statement, int index, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
    case QMetaType::UInt:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(statement, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        if (!value.isValid() || value.isNull()) {
            sqlite3_bind_null(statement, index);
        } else {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
}

QVariant Column(sqlite3_stmt* statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, index);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, index)),
                          sqlite3_column_bytes(statement, index));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                                 sqlite3_column_bytes(statement, index));
    }
}

// Copies a file's bytes with only async-signal-safe calls, as a child forked from a threaded
// process may make; the descriptors close as the child exits. Returns 0 or an errno.
int CopyFileContents(const char* from, const char* to)
{
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    const int out = in < 0 ? -1 : ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    struct stat status;
    if (in < 0 || out < 0 || ::fstat(in, &status) != 0)
        return errno;
    for (off_t left = status.st_size; left > 0;) {
        const ssize_t copied = ::sendfile(out, in, nullptr, size_t(left));
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            return copied < 0 ? errno : EIO;
        left -= copied;
    }
    return 0;
}

// Copies a database file in a child process: closing a descriptor of the file here would drop
// every POSIX lock this process holds on it, SQLite's included.
void CopyFileApart(const QString& sourceHostPath, const QString& targetHostPath)
{
    const QByteArray from = QFile::encodeName(sourceHostPath);
    const QByteArray to = QFile::encodeName(targetHostPath);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(CopyFileContents(from.constData(), to.constData()));
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int failure = child < 0 ? errno : WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
    if (failure != 0)
        throw SqlError(823, QStringLiteral("I/O error (%1) detected during copy of file '%2' to '%3'.")
                                .arg(QString::fromLocal8Bit(std::strerror(failure)), sourceHostPath, targetHostPath), 24);
}

} // namespace

SqliteFile::SqliteFile(const QString& hostPath, Mode mode) : m_path(hostPath)
{
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                      : mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(hostPath.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        fail(QStringLiteral("open"));
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    RegisterCollation(m_db); // the collation of master's and the databases' columns
}

SqliteFile::~SqliteFile()
{
    sqlite3_close_v2(m_db);
}

void SqliteFile::fail(const QString& what) const
{
    const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    throw SqlError(823, QStringLiteral("I/O error (%1) detected during %2 of file '%3'.")
                            .arg(reason, what, m_path), 24);
}

QList<QVariantList> SqliteFile::query(const QString& sql, const QVariantList& arguments)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        fail(QStringLiteral("read"));
    for (int i = 0; i < arguments.size(); ++i)
        Bind(statement, i + 1, arguments.at(i));
    QList<QVariantList> rows;
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            row.append(Column(statement, c));
        rows.append(row);
    }
    sqlite3_finalize(statement);
    if (status != SQLITE_DONE)
        fail(QStringLiteral("write"));
    return rows;
}

bool SqliteFile::hasTable(const QString& name)
{
    return !query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {name}).isEmpty();
}

void SqliteFile::copyTo(const QString& targetHostPath)
{
    // A write-ahead log would hold committed pages outside the database file.
    if (query(QStringLiteral("PRAGMA journal_mode")).value(0).value(0).toString().compare(u"wal", Qt::CaseInsensitive) == 0)
        throw SqlError(823, QStringLiteral("I/O error (write-ahead log in use) detected during copy of file '%1'.")
                                .arg(m_path), 24);
    exec(QStringLiteral("BEGIN"));
    try {
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master")); // takes the shared lock
        CopyFileApart(m_path, targetHostPath);
    } catch (const SqlError&) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    exec(QStringLiteral("COMMIT"));
}

} // namespace sqlsrv
