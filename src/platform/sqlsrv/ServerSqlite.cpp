// SQLite access for the server's administration (see ServerSqlite.h).
#include "sqlsrv/ServerSqlite.h"
#include "sqlsrv/SqlError.h"

#include <sqlite3.h>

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

} // namespace

SqliteFile::SqliteFile(const QString& hostPath, Mode mode) : m_path(hostPath)
{
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                      : mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(hostPath.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        fail(QStringLiteral("open"));
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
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
    sqlite3* target = nullptr;
    if (sqlite3_open_v2(targetHostPath.toUtf8().constData(), &target,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(target);
        throw SqlError(823, QStringLiteral("I/O error detected during open of file '%1'.").arg(targetHostPath), 24);
    }
    sqlite3_busy_timeout(target, BusyTimeoutMs);
    // The copy is a new file: nothing to roll back to, so no journal and no syncs per page.
    sqlite3_exec(target, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", m_db, "main");
    int status = SQLITE_ERROR;
    if (backup) {
        // A writer holding the source is waited for as long as any statement waits for it.
        constexpr int PauseMs = 50;
        for (int waited = 0;; waited += PauseMs) {
            status = sqlite3_backup_step(backup, -1);
            if ((status != SQLITE_BUSY && status != SQLITE_LOCKED) || waited >= BusyTimeoutMs)
                break;
            sqlite3_sleep(PauseMs);
        }
        sqlite3_backup_finish(backup);
    }
    const QString reason = QString::fromUtf8(sqlite3_errmsg(target));
    sqlite3_close_v2(target);
    if (status != SQLITE_DONE)
        throw SqlError(823, QStringLiteral("I/O error (%1) detected during copy of file '%2' to '%3'.")
                                .arg(reason, m_path, targetHostPath), 24);
}

} // namespace sqlsrv
