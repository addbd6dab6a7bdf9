// The engine's inside, shared by its files: the session's SQLite connection and state
// (variables, transaction count, triggers) and the steps that carry out each kind of
// statement. Engine.cpp runs statements; EngineCatalog.cpp answers names and the system
// tables; EngineTables.cpp changes tables; EngineProcedures.cpp runs procedures and
// dynamic SQL; EngineTriggers.cpp fires triggers.
#pragma once

#include "sqlsrv/Durable.h"
#include "sqlsrv/Engine.h"
#include "sqlsrv/EngineSql.h"
#include "sqlsrv/Functions.h"
#include "sqlsrv/Parser.h"
#include "sqlsrv/SqlError.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace sqlsrv {

using namespace Qt::StringLiterals;

// What ParseBatch keeps in Statement::parsed: the compiled statement and its batch, whose
// identity scopes the variables. The batch also lists the other databases its statements
// name, so that they can be attached before a transaction of the batch begins (SQLite
// attaches no file inside a transaction).
struct Batch
{
    QStringList databases;
};

struct Parsed
{
    TsqlNodePtr node;
    std::shared_ptr<Batch> batch;
    bool returned = false; // the batch met RETURN: its later statements do not run
};

enum class Flow { Next, Break, Continue, Return };

// A database's own tables for its procedures, its triggers and the switched-off triggers;
// the "__tsql_" prefix keeps them apart from user tables and out of sysobjects.
void CreateSystemTables(sqlite3* db, const QString& schema);

// Runs the work of a SQLite function that calls back into the engine; a failure becomes
// the function's error (and so the failing statement's), never an exception through SQLite.
template <typename Work>
void AnswerFunction(sqlite3_context* context, Work work)
{
    try {
        work();
    } catch (const SqlError& error) {
        const QByteArray message = FunctionErrorText(error.number(), error.message()).toUtf8();
        sqlite3_result_error(context, message.constData(), int(message.size()));
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

inline QString CurrentDateTimeText()
{
    return FormatDateTime(QDateTime::currentDateTime());
}

struct Engine::Private
{
    Catalog& catalog;
    QString mainDatabase;
    QString current;
    sqlite3* db = nullptr;
    QHash<QString, QString> attached; // lower-case name -> schema name
    // The shared hold on each database the connection has open: lower-case name -> lock.
    std::map<QString, std::unique_ptr<DatabaseLock>> inUse;
    QHash<QString, QVariant> variables;
    QHash<QString, TsqlType> types;
    std::shared_ptr<Batch> batch;
    bool returned = false; // the batch met RETURN: its later statements do not run
    QList<ado::Parameter> markers;
    QList<ado::Result>* results = nullptr;
    qint64 rowCount = 0;
    qint64 identity = 0;
    int tranCount = 0;
    bool noCount = false;
    bool xactAbort = false;
    QSet<QString> identityInsert; // tables whose IDENTITY column takes the values given
    void checkIdentityValues(const TsqlNode& insert) const;
    void omitIdentityColumn(const TsqlNode& insert);
    bool holdsUnicode(const SqlText& sql, const QString& column);
    QString insertColumns; // where an INSERT of the statement being rendered names no columns
    void setIdentityInsert(const TsqlNode& node);
    int lastError = 0;      // @@ERROR
    QList<SqlError> errors; // the failed statements' messages, for the session
    QDeadlineTimer deadline = QDeadlineTimer::Forever;
    void checkDeadline() const;
    static int Interrupt(void* self);
    int savepoints = 0;
    int procedureDepth = 0;
    QVariant returnValue;
    QHash<QString, TsqlNodePtr> procedureCache;
    AdminHandler adminHandler;

    // Cursors of the session: the query's rows are read when the cursor opens.
    struct Cursor
    {
        TsqlNodePtr declaration;
        QList<QList<QVariant>> rows;
        int position = 0;
        bool open = false;
    };
    QHash<QString, Cursor> cursors;
    int fetchStatus = -1;

    // T-SQL triggers fire through TEMP triggers of this connection that call tsql_fire
    // for each row; the row's values wait in tables of the temp schema that the body
    // reads as "inserted" and "deleted".
    struct Trigger
    {
        QString schema;
        QString name;
        TsqlNodePtr node;
        QString inserted; // temp table names
        QString deleted;
        QString stash;   // old rows kept by the BEFORE trigger until the AFTER one fires
        QString columns; // the table's columns, quoted and joined
    };
    QHash<int, Trigger> triggers;
    QHash<QString, QString> triggerSignatures; // schema -> its triggers when last laid
    StatementCache ownStatements;              // catalog look-ups and savepoints, made around every change of rows
    struct TableColumns
    {
        int schemaVersion;
        QHash<QString, QString> types;
    };
    QHash<QString, TableColumns> tableColumns; // "schema.table" -> its columns' types when last read
    int nextTrigger = 0;
    QList<int> firing;

    Private(Catalog& c, const QString& database) : catalog(c), mainDatabase(database), current(database) {}

    // ---- connection ------------------------------------------------------------------
    void open(const QString& database);
    void close();
    // USE: the database becomes current and the one left is let go when nothing needs it.
    void use(const QString& database);
    void letGo(const QString& database);
    void detach(const QString& database);
    // Holds the database as in use before its file is opened; 4060 when a drop or restore in
    // another process keeps it longer than a busy wait.
    void holdInUse(const QString& database);
    bool hasTempTables();
    void registerSessionFunctions();
    static void DbName(sqlite3_context* context, int argc, sqlite3_value** argv);
    static void LoginName(sqlite3_context* context, int, sqlite3_value**);
    static void ObjectId(sqlite3_context* context, int, sqlite3_value** argv);
    static void ObjectNameOf(sqlite3_context* context, int, sqlite3_value** argv);

    // OBJECTPROPERTY(id, 'IsUserTable'|'IsView'|'IsProcedure'|'IsTrigger'), from the
    // ranges of ids that sysobjects gives each kind.
    static void ObjectProperty(sqlite3_context* context, int, sqlite3_value** argv);
    bool inTransaction() const { return sqlite3_get_autocommit(db) == 0; }

    // The SQLite schema that holds a database's tables, attaching its file when needed.
    QString schemaOf(const QString& database);
    // Attaches the databases a new batch names while no transaction is open; one that
    // cannot be opened now is left for its statement to report.
    void attachNamed(const QStringList& databases);
    // The name a schema goes by unquoted ("O'Brien" for "O'Brien" in double quotes), for
    // pragma arguments and names built from it.
    static QString SchemaName(const QString& schema);
    bool exists(const QString& schema, const QString& table);

    // ---- rendering -------------------------------------------------------------------
    // SQLite text of a compiled statement. With `local`, tables of the statement's own
    // database are named without a schema (for views, which are stored in that file).
    QString render(const SqlText& sql, bool local = false);
    // The declared types of a table's columns, by lower-case name and by position ("#0").
    QHash<QString, QString> columnTypes(const ObjectName& table);
    int schemaVersion(const QString& schema);
    void forgetCatalog();
    QHash<QString, QString> valueTypes; // of the target of the statement being rendered
    // The call that converts the value enclosed at `mark` (empty for none).
    QString valueConversion(const SqlPiece& mark, const SqlPiece* source);
    static bool KeepsStoredForm(const TsqlType& to, const QString& from);
    QString tableReference(const ObjectName& object, bool source);
    QString sysObjects(const QString& schema);
    QString sysFiles(const QString& database);
    qint64 filePages(const QString& database, const DatabaseFile& file);
    static QString sysColumns(const QString& schema);
    // INFORMATION_SCHEMA.TABLES, COLUMNS or VIEWS (`view` in lower case) of a database.
    QString informationSchema(const QString& view, const QString& database);
    static void TypeFact(sqlite3_context* context, int, sqlite3_value** argv);
    static QString sysIndexes(const QString& schema);
    qint64 objectId(const QString& qualified);

    // ---- running ---------------------------------------------------------------------
    QVariant lookup(const QString& name);
    std::unique_ptr<Prepared> prepare(const QString& sql, const TsqlNode& node);

    // Inside a trigger the firing statement's own savepoint covers the body.
    template <typename Work>
    void atomically(Work work)
    {
        if (!firing.isEmpty()) {
            work();
            return;
        }
        const QString name = u"tsql_"_s + QString::number(++savepoints);
        Prepared(ownStatements, db, u"SAVEPOINT "_s + name, current).run();
        try {
            work();
        } catch (...) {
            --savepoints;
            sqlite3_exec(db, (u"ROLLBACK TO "_s + name + u"; RELEASE "_s + name).toUtf8().constData(), nullptr, nullptr, nullptr);
            throw;
        }
        --savepoints;
        Prepared(ownStatements, db, u"RELEASE "_s + name, current).run();
    }

    // Runs a procedure's or trigger's body in its own database, as SQL Server does: its
    // unqualified names are that database's, whatever the session's current one is.
    template <typename Work>
    auto inDatabase(const QString& database, Work work) -> decltype(work())
    {
        struct Restore
        {
            QString& current;
            const QString saved;
            ~Restore() { current = saved; }
        } restore{current, current};
        if (!database.isEmpty())
            current = database;
        return work();
    }
    QString databaseOfSchema(const QString& schema) const { return schema == u"main"_s ? mainDatabase : SchemaName(schema); }

    void addCount(qint64 count);
    QVariant evaluate(const SqlText& expression, const TsqlNode& node);
    static QVariant ReadCell(sqlite3_stmt* stmt, int i);

    // A value converted to a variable's declared type, as T-SQL assigns.
    QVariant converted(const QVariant& value, const TsqlType& type);
    void assign(const QString& variable, const QVariant& value);
    bool condition(const TsqlNode& node);
    // Runs a statement as SQL Server does: @@ERROR set after it; a failure recorded and
    // the next statement run, unless the failure ends the batch (BatchAborted).
    Flow run(const TsqlNode& node);
    template <typename Work>
    Flow guarded(bool setsError, Work work);
    void failed(const QList<SqlError>& failure);
    Flow carryOut(const TsqlNode& node);
    Flow runBlock(const QList<TsqlNodePtr>& statements);
    void runQuery(const TsqlNode& node);
    void runSelectAssign(const TsqlNode& node);
    void runSelectInto(const TsqlNode& node);
    void runCreateTable(const TsqlNode& node);
    void runAlterColumn(const TsqlNode& node);
    void runAlterConstraint(const TsqlNode& node);
    void rebuildTable(const TsqlNode& node, const std::function<void(QStringList&)>& change);
    static int columnPart(const QStringList& parts, const TsqlNode& node, const QString& column);
    void runDropTable(const TsqlNode& node);
    void runTriggerSwitch(const TsqlNode& node);
    void runDeclare(const TsqlNode& node);
    void runCursor(const TsqlNode& node);
    void raiseError(const TsqlNode& node);
    Cursor& cursor(const QString& name);
    void runExec(const TsqlNode& node);
    void runExecDynamic(const TsqlNode& node);
    void runInsertExec(const TsqlNode& node);
    void runCreateProcedure(const TsqlNode& node);
    void runDropObject(const TsqlNode& node, const QString& table, const QString& kind);
    void runCreateTrigger(const TsqlNode& node);
    void syncTriggers(const QString& schema);
    // Drops this connection's TEMP triggers and pseudo tables for a schema's triggers.
    void forgetTriggers(const QString& schema);
    QString triggerSignature(const QString& schema);
    void refreshTriggers();
    void fire(int id, sqlite3_value* newRow, sqlite3_value* oldRow);
    static void Fire(sqlite3_context* context, int argc, sqlite3_value** argv);
    void runBatchText(const QString& text);
    QString columnSql(const ColumnDefinition& column, bool rowidKey);
    QString defaultSql(const ColumnDefinition& column);
    void ensureSystemTables(const QString& schema);
    QStringList tempTables();
    void dropTempTablesBut(const QStringList& kept);
    QVariant callProcedure(const ObjectName& name, const QList<QPair<QString, QVariant>>& arguments,
                           QHash<QString, QVariant>* outputs);
    void helpText(const QString& object);
};

} // namespace sqlsrv
