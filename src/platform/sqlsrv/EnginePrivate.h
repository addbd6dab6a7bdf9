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
#include <cstdint>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace sqlsrv {

using namespace Qt::StringLiterals;

// What ParseBatch keeps in Statement::parsed: the compiled statement and its batch, whose
// identity scopes the variables. The batch also lists the other databases its statements
// name, so that they can be attached before a transaction of the batch begins (SQLite
// attaches no file inside a transaction).
// A name as a hash key. The engine looks names up for every statement, and Qt's hash of a
// text under eight characters costs here some twenty times that of a longer one: a name is
// hashed by its characters instead.
struct NameKey
{
    NameKey(const QString& name) : name(name) {}
    QString name;
    bool operator==(const NameKey& other) const { return name == other.name; }
};

inline size_t qHash(const NameKey& key, size_t seed = 0) noexcept
{
    size_t hash = seed ^ 0xcbf29ce484222325ULL;
    for (const QChar c : key.name)
        hash = (hash ^ c.unicode()) * 0x100000001b3ULL;
    return hash;
}

// A name in lower case: the same text when it has no capital letter (Qt's lowering reads
// each character through the Unicode tables, and names are lowered for every statement).
inline QString LowerName(const QString& name)
{
    for (const QChar c : name)
        if (c.unicode() >= 128 || (c >= u'A' && c <= u'Z'))
            return name.toLower();
    return name;
}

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

class Placement;  // EngineTypes.h
struct Rendering; // EngineCatalog.cpp

// A database's own tables for its procedures, its triggers, the switched-off triggers and
// its IDENTITY columns; the "__tsql_" prefix keeps them apart from user tables and out of
// sysobjects.
void CreateSystemTables(sqlite3* db, const QString& schema);
// The table of a schema (a database's or temp) that keeps each IDENTITY column's type, seed,
// increment and the last value it gave.
void CreateIdentityTable(sqlite3* db, const QString& schema);

// The object a text such as "db.dbo.t", "db..t" or "t" names (the argument of OBJECT_ID and
// IDENT_CURRENT); no name when it names none.
ObjectName ObjectNamed(const QString& qualified);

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
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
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
    int tranCount = 0;
    QString transactionName; // the outermost BEGIN TRANSACTION's
    bool noCount = false;
    bool xactAbort = false;
    int lockTimeout = 10000; // milliseconds a statement waits for a lock (SET LOCK_TIMEOUT)
    void waitForLocks(int milliseconds);
    bool holdsUnicode(const SqlText& sql, const QString& column);

    // ---- IDENTITY columns (EngineChanges.cpp) ------------------------------------------
    // A table's IDENTITY column and where its numbering stands. The database's
    // __tsql_identity keeps it; a table made before that table existed numbers from 1 by 1
    // on from its largest value.
    struct Identity
    {
        QString database; // the table's database; empty for a #temp table
        QString table;
        QString column;
        QString type; // its declared T-SQL type ("int", "decimal(10,0)")
        qint64 seed = 1;
        qint64 increment = 1;
        std::optional<qint64> current; // the last value given; none before the first
        bool registered = false;       // __tsql_identity has its row
        QString key() const { return database.toLower() + u'.' + table.toLower(); }
        // Whether an explicit value moves the numbering on: it lies beyond the last value
        // given (or at or beyond the seed, before the first) in the increment's direction.
        bool movedBy(qint64 value) const;
        qint64 draw(); // the next value, which becomes the last given
    };
    QVariant identity;            // @@IDENTITY
    QVariant scopeIdentity;       // SCOPE_IDENTITY(): this batch's, procedure's or trigger's own
    qint64 identitiesGiven = 0;   // INSERTs that gave IDENTITY values, a trigger's included
    QSet<QString> identityInsert; // tables whose IDENTITY column takes the values given
    // The IDENTITY columns whose values the INSERTs in progress draw (a trigger's INSERT runs
    // inside its statement's): tsql_identity(n) gives the n-th its next value.
    QList<std::shared_ptr<Identity>> numbering;
    int drawing = -1; // the INSERT being rendered draws the values of numbering[drawing]
    struct
    {
        QHash<QString, QString> types;
        QString column;
    } identityColumn; // the IDENTITY column of the column types last asked about
    // Values given inside a transaction: a value once given is not given again, so they are
    // written back when the transaction rolls back.
    QHash<QString, Identity> drawn;
    // The numberings last read or written here, with the versions of their database then:
    // read again once its schema changed or another connection changed its data.
    struct KnownIdentity
    {
        Identity identity;
        int schemaVersion;
        qint64 dataVersion;
    };
    QHash<QString, KnownIdentity> knownIdentities;
    QString insertColumns; // where an INSERT of the statement being rendered names no columns
    void runChange(const TsqlNode& node);
    void checkUpdatedColumns(const QStringList& columns);
    // A DELETE on a large table, which may take most of its rows (EngineMassDelete.cpp): the
    // rows that stay are then kept aside, the table is emptied whole and they are put back.
    struct MassDelete
    {
        QString statement; // the DELETE as SQLite takes it
        QString schema;
        QString table;     // as SQLite names it, with its schema
        QString alias;     // " AS \"a\"" where the statement gives one
        QString condition; // the WHERE's
        qint64 firstRow = 0;
        qint64 span = 0; // from the first rowid to the last
    };
    std::optional<MassDelete> massDelete(const TsqlNode& node, const QByteArray& rendered);
    // Tables a DELETE found too small for it, by name as SQLite takes it: the span of their
    // rowids then, with this connection's count of changed rows, the file's data version and
    // the count of undoings, so that a table grown large since is measured again.
    struct SmallTable
    {
        qint64 span;
        qint64 changes;
        qint64 dataVersion;
        int undoings;
    };
    QHash<QString, SmallTable> smallTables;
    bool knownSmall(const QString& schema, const QString& table) const;
    qint64 deleteMostRows(const MassDelete& plan, const TsqlNode& node, const std::function<void(Prepared&)>& bind,
                          const std::function<qint64()>& rowByRow);
    bool mostRowsGo(const MassDelete& plan, const TsqlNode& node, const std::function<void(Prepared&)>& bind);
    qint64 emptyTable(const MassDelete& plan, const TsqlNode& node);
    bool isPlainTable(const QString& schema, const QString& table);
    QStringList columnNames(const QString& schema, const QString& table);
    // How an INSERT's rows get their IDENTITY values: none (the table has no IDENTITY
    // column), drawn from the numbering, or given explicitly (IDENTITY_INSERT).
    enum class IdentityValues { None, Drawn, Explicit };
    // Checks an INSERT's columns against the IDENTITY column and prepares the rendering of
    // its column list (insertColumns, drawing).
    IdentityValues numberInsert(const TsqlNode& insert, const QStringList& named, bool defaultValues);
    QString insertion(const QString& named, const QString& source) const;
    QString drawnValue() const; // "tsql_identity(n), " when the INSERT draws, else nothing
    void changeRows(IdentityValues values, const ObjectName& table, bool undone, const std::function<qint64()>& work);
    void moveIdentityOn(const ObjectName& table);
    void noteIdentity(IdentityValues values, qint64 changed, qint64 lastRow, qint64 givenBefore);
    void setIdentityInsert(const TsqlNode& node);
    std::shared_ptr<Identity> identityOf(const ObjectName& table);
    void readIdentity(Identity& column);
    QString identitySchema(const Identity& column);
    void keepIdentity(Identity& column);
    void storeIdentity(Identity& column);
    void writeDrawnValues();
    void keepDrawnValues() noexcept;
    void registerIdentity(const ObjectName& table, const ColumnDefinition& column);
    // A table dropped or truncated: its numbering ends or starts again from the seed.
    void forgetIdentityValues(const ObjectName& table, bool dropped);
    static void DrawIdentity(sqlite3_context* context, int, sqlite3_value** argv);
    // IDENT_SEED, IDENT_INCR and IDENT_CURRENT: tsql_ident('seed'|'incr'|'current', table).
    static void IdentityFact(sqlite3_context* context, int, sqlite3_value** argv);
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
    QString columnDeclaration(const QString& schema, const QString& table, const char* column);
    bool rolledBackInTrigger = false; // a trigger running met ROLLBACK TRANSACTION
    QHash<QString, QString> triggerSignatures; // schema -> its triggers when last laid
    QSet<QString> staleTriggers;               // schemas whose triggers were switched while one ran
    StatementCache ownStatements;              // catalog look-ups and savepoints, made around every change of rows
    StatementCache userStatements{256};        // changes of rows with their literals bound, by shape
    // What the trigger signatures were last compared at, per schema: the file's data version
    // (another connection's commit moves it) and this session's count of undoings (a failed
    // statement or a rollback may have taken a trigger's creation or drop back).
    struct TriggerCheck
    {
        qint64 dataVersion = -1;
        int undoings = -1;
        int commits = -1;
        bool writing = false; // this session held the file's write lock
    };
    QHash<NameKey, TriggerCheck> triggerChecks;
    int undoings = 0;
    int commits = 0; // transactions this session committed
    struct TableColumns
    {
        int schemaVersion;
        QHash<QString, QString> types;
    };
    QHash<NameKey, TableColumns> tableColumns; // "schema.table" -> its columns' types when last read
    int nextTrigger = 0;
    QList<int> firing;
    int runDepth = 0;             // statements running inside one another
    std::uintptr_t stackBase = 0; // where the outermost of them began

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
    // tsql_variable('@v'): the variable's value as it is now, for an assigning SELECT whose
    // items read the variables its rows before have assigned.
    static void VariableValue(sqlite3_context* context, int, sqlite3_value** argv);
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
    // With `literals`, the literals of the values written into columns are taken out into
    // bound parameters (TakeLiterals).
    // With `pieceLiterals`, for each piece the literal it became when that is the whole of it,
    // else -1.
    QString render(const SqlText& sql, bool local = false, QList<Literal>* literals = nullptr,
                   QList<int>* pieceLiterals = nullptr);
    void renderPieces(const QList<SqlPiece>& pieces, Rendering& rendering);
    // A change's SQLite text with its literals taken out. One compiled from the model of its
    // shape takes the text of the last one of that model rendered alike, with its own
    // literals in their places, while what that rendering took in is the same: the target's
    // column types, its reference, its IDENTITY numbering and the database.
    QByteArray renderChange(const TsqlNode& node, QList<Literal>& literals); // as UTF-8
    struct ShapedRendering
    {
        TsqlNodePtr model; // kept, so that its address stays its own
        int table;         // the piece of the target
        QHash<QString, QString> valueTypes;
        QString current;
        QString target;
        int drawing;
        QString identityColumn;
        QString insertColumns;
        QByteArray sql;
        QList<Literal> literals;
        QList<int> literalOf; // per literal of the shape: its place in `literals`
    };
    QList<ShapedRendering> shapedRenderings; // the latest first
    // The declared types of a table's columns, by lower-case name and by position ("#0");
    // inside a trigger, "inserted" and "deleted" have its table's.
    QHash<QString, QString> columnTypes(const ObjectName& table);
    // The temp table a trigger's body reads as "inserted" or "deleted"; empty for any other.
    QString triggerTable(const ObjectName& object) const;
    // The value of a query of one constant (`select`) as an SQL literal of that value; none
    // where it fails or its value is a blob.
    std::optional<QString> constantSql(const QString& select);
    int schemaVersion(const QString& schema);
    QHash<NameKey, sqlite3_stmt*> versionQueries; // schema -> the query of its version
    void forgetCatalog();
    QHash<QString, QString> valueTypes; // of the target of the statement being rendered
    // The call that opens a value written into the column `mark` names (its ")" closes it);
    // empty where the value is stored as it comes, or is of a type the column holds as it is.
    QString valueConversion(const SqlPiece& mark, Placement& placement);
    struct Conversion
    {
        QString open;  // the call, empty where none is needed
        TsqlType type; // the column's
    };
    QHash<QString, Conversion> conversionCalls; // declared type -> the call that stores a value in it
    struct
    {
        QHash<QString, QString> types;    // the value types the calls were found for
        QHash<QString, Conversion> calls; // column as a statement names it -> its call
        // Whether a literal's type is held by its column as it is, by the type's object:
        // statements of one shape share those objects, so each is decided once.
        struct Held
        {
            OperandTypePtr type; // kept, so that its address stays its own
            QString column;
            bool holds;
        };
        QHash<const OperandType*, Held> literals;
    } valueCalls;
    static bool KeepsStoredForm(const TsqlType& to, const TsqlType& from);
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

    // Whether SQLite's own statement rollback undoes a change of rows whole when it fails: no
    // T-SQL trigger (which runs statements of its own) can fire from it.
    bool undoneWhole(const TsqlNode& change, bool insert);
    qint64 dataVersion(const QString& schema);
    void addCount(qint64 count);
    QVariant evaluate(const SqlText& expression, const TsqlNode& node);
    static QVariant ReadCell(sqlite3_stmt* stmt, int i);

    // A value converted to a variable's declared type, as T-SQL assigns.
    QVariant converted(const QVariant& value, const TsqlType& type);
    void assign(const QString& variable, const QVariant& value);
    void assignAll(const QStringList& variables, const QList<QVariant>& values);
    bool condition(const TsqlNode& node);
    // Runs a statement as SQL Server does: @@ERROR set after it; a failure recorded and
    // the next statement run, unless the failure ends the batch (BatchAborted).
    Flow run(const TsqlNode& node);
    template <typename Work>
    Flow guarded(bool setsError, Work work);
    void failed(const QList<SqlError>& failure);
    Flow carryOut(const TsqlNode& node);
    void countStatement(const TsqlNode& node);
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
    void layTriggers(const QString& schema);
    // Drops this connection's TEMP triggers and pseudo tables for a schema's triggers.
    void forgetTriggers(const QString& schema);
    QString triggerSignature(const QString& schema);
    void triggersSwitched(const QString& schema);
    void refreshTriggers();
    void fire(int id, sqlite3_value* newRow, sqlite3_value* oldRow);
    static void Fire(sqlite3_context* context, int argc, sqlite3_value** argv);
    void runBatchText(const QString& text);
    QString columnSql(const ColumnDefinition& column, bool rowidKey);
    QString defaultSql(const ColumnDefinition& column);
    void ensureSystemTables(const QString& schema);
    QStringList tempTables();
    void dropTempTablesBut(const QStringList& kept);
    // A procedure's argument: the parameter it names ("@p", lower case; empty where it is
    // passed by position) and its value, none for DEFAULT.
    using Argument = QPair<QString, std::optional<QVariant>>;
    QVariant callProcedure(const ObjectName& name, const QList<Argument>& arguments, QHash<QString, QVariant>* outputs);
    void helpText(const QString& object);
};

} // namespace sqlsrv
