// The engine's SQLite helpers: prepared statements with T-SQL's variables and "?" markers
// bound, result rows read into ADO's row sets with the column types SQL Server would give,
// and SQLite's failures turned into SQL Server's errors.
#pragma once

#include "ado/Provider.h"
#include "sqlsrv/SqlError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlsrv {

// SQL Server's error for SQLite's last failure on `db`; `statement` is the T-SQL text that
// failed (to tell an INSERT from an UPDATE) and `database` the current database's name.
SqlError TranslateError(sqlite3* db, const QString& statement, const QString& database);

// A literal taken out of a statement's SQLite text and bound as the parameter ":N" in its
// place, so that statements differing only in their literals share one prepared statement.
struct Literal
{
    bool isText = false;
    qint64 number = 0;
    QByteArray text; // UTF-8
};

// Appends SQLite text to `out` with its text literals ('...') and whole-number literals
// taken out into `literals` (as ":N", N counting on from what `literals` holds). A bound
// value means what its literal meant, save for a whole number that stands for a column's
// position (ORDER BY 1): numbers are left in place from a SELECT on (`inQuery`, which
// carries over between the pieces of one value). Names, blobs and numbers with a fraction
// or exponent stay as they are.
void TakeLiterals(QStringView sql, QString& out, QList<Literal>& literals, bool& inQuery);

// Prepared statements kept for reuse by their SQL text, so that the engine's own catalog
// look-ups are compiled once per connection (SQLite compiles them again by itself when the
// schema changes). Empty it before its connection closes or detaches a database. With a
// capacity, a statement given back to a full cache puts out another one.
class StatementCache
{
public:
    explicit StatementCache(int capacity = 0) : m_capacity(capacity) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    // The statement kept for `sql`, taken out of the cache, or nullptr.
    sqlite3_stmt* take(const QByteArray& sql);
    // Keeps a statement done with (reset, its bindings cleared) for the next use.
    void give(const QByteArray& sql, sqlite3_stmt* stmt);
    void clear();

private:
    struct Kept
    {
        sqlite3_stmt* stmt;
        bool taken; // in use: a nested use of the same text prepares its own
    };
    int m_capacity;
    QHash<QByteArray, Kept> m_statements;
};

// A prepared statement that finalizes itself, or, prepared through a cache, goes back to it.
class Prepared
{
public:
    Prepared(sqlite3* db, const QString& sql, const QString& statement, const QString& database);
    Prepared(StatementCache& cache, sqlite3* db, const QString& sql, const QString& database,
             const QString& statement = QString());
    Prepared(StatementCache& cache, sqlite3* db, const QByteArray& utf8, const QString& database, const QString& statement);
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    sqlite3_stmt* handle() const { return m_stmt; }
    // Binds each parameter by its name: "$N" from `markers`, ":N" from `literals`, "@x" from
    // `lookup`.
    void bind(const QList<ado::Parameter>& markers, const std::function<QVariant(const QString&)>& lookup,
              const QList<Literal>& literals = {});
    // Steps once; false when done. Raises the translated error.
    bool step();
    // Runs to the end, reading every row.
    ado::RowSet readAll();
    void run()
    {
        while (step()) {
        }
    }

private:
    void prepare(const QByteArray& text);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    StatementCache* m_cache = nullptr;
    QByteArray m_sql; // the cache's key
    QString m_statement;
    QString m_database;
};

void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value);

// Runs SQL text without results (one or more statements).
void Exec(sqlite3* db, const QString& sql, const QString& statement = QString(), const QString& database = QString());

// ADO's type and defined size for a declared T-SQL type ("varchar(80)" gives 200 and 80).
ado::Column ColumnFor(const QString& name, const QString& declaredType);

} // namespace sqlsrv
