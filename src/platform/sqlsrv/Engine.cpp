// The T-SQL engine: runs compiled statements on the session's SQLite connection. Simple
// statements run inside a savepoint each, so a failure leaves no trace of its statement;
// control flow, variables, procedures and the catalogue's system tables are carried out
// here. Variables live for one batch (the statements ParseBatch compiled together).
#include "sqlsrv/Engine.h"
#include "sqlsrv/EngineSql.h"
#include "sqlsrv/Functions.h"
#include "sqlsrv/Parser.h"
#include "sqlsrv/Splitter.h"
#include "sqlsrv/SqlError.h"
#include "vb/Variant.h"

#include <QDateTime>
#include <QHash>
#include <sqlite3.h>

namespace sqlsrv {

namespace {

// What ParseBatch keeps in Statement::parsed: the compiled statement and its batch, whose
// identity scopes the variables.
struct Batch
{
};

struct Parsed
{
    TsqlNodePtr node;
    std::shared_ptr<Batch> batch;
};

const char* const SystemTables[] = {
    "CREATE TABLE IF NOT EXISTS %1.__tsql_procedures (name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, "
    "definition TEXT NOT NULL, crdate TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS %1.__tsql_triggers (name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, "
    "table_name TEXT NOT NULL COLLATE NOCASE, events TEXT NOT NULL, definition TEXT NOT NULL, crdate TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS %1.__tsql_disabled_triggers (table_name TEXT NOT NULL COLLATE NOCASE, "
    "trigger_name TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY (table_name, trigger_name))",
};

QString Now()
{
    return FormatDateTime(QDateTime::currentDateTime());
}

enum class Flow { Next, Break, Continue, Return };

} // namespace

QList<Statement> ParseBatch(const QString& text)
{
    const QList<Token> tokens = Tokenize(text);
    const int end = int(tokens.size()) - 1; // without the End token
    auto batch = std::make_shared<Batch>();
    QList<Statement> statements;
    int markers = 0;
    for (const TokenRange& range : SplitStatements(tokens, 0, end)) {
        TsqlNodePtr node = ParseStatement(text, tokens, range.begin, range.end, markers, statements.isEmpty());
        Statement statement;
        statement.text = node->text;
        statement.line = node->line;
        statement.admin = node->admin;
        statement.parsed = std::make_shared<Parsed>(Parsed{node, batch});
        statements.append(statement);
    }
    return statements;
}

struct Engine::Private
{
    Catalog& catalog;
    QString mainDatabase;
    QString current;
    sqlite3* db = nullptr;
    QHash<QString, QString> attached; // lower-case name -> schema name
    QHash<QString, QVariant> variables;
    QHash<QString, TsqlType> types;
    std::shared_ptr<Batch> batch;
    QList<ado::Parameter> markers;
    QList<ado::Result>* results = nullptr;
    qint64 rowCount = 0;
    qint64 identity = 0;
    int tranCount = 0;
    bool noCount = false;
    int savepoints = 0;
    int procedureDepth = 0;
    QVariant returnValue;
    QHash<QString, TsqlNodePtr> procedureCache;

    // T-SQL triggers fire through TEMP triggers of this connection that call tsql_fire
    // for each row; the row's values wait in tables of the temp schema that the body
    // reads as "inserted" and "deleted".
    struct Trigger
    {
        QString schema;
        QString name;
        TsqlNodePtr node;
        QString inserted;   // temp table names
        QString deleted;
        QString stash;      // old rows kept by the BEFORE trigger until the AFTER one fires
        QString columns;    // the table's columns, quoted and joined
    };
    QHash<int, Trigger> triggers;
    int nextTrigger = 0;
    QList<int> firing;

    Private(Catalog& c, const QString& database) : catalog(c), mainDatabase(database), current(database) {}

    // ---- connection ------------------------------------------------------------------
    void open(const QString& database)
    {
        const QString path = catalog.hostDataFile(database);
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            throw CannotOpenDatabase(database, catalog.loginName());
        }
        db = handle;
        mainDatabase = database;
        attached.clear();
        sqlite3_busy_timeout(db, 10000);
        // "x" is a name, never a text (SQLite would otherwise take an unknown name as one).
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        RegisterFunctions(db);
        registerSessionFunctions();
        syncTriggers(u"main"_qs);
    }

    void close()
    {
        sqlite3_close_v2(db);
        db = nullptr;
    }

    void registerSessionFunctions()
    {
        sqlite3_create_function_v2(db, "tsql_db_name", 0, SQLITE_UTF8, this, &DbName, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "tsql_db_name", 1, SQLITE_UTF8, this, &DbName, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "tsql_suser_sname", 0, SQLITE_UTF8, this, &LoginName, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "tsql_suser_sname", 1, SQLITE_UTF8, this, &LoginName, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "tsql_object_id", 1, SQLITE_UTF8, this, &ObjectId, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "tsql_object_id", 2, SQLITE_UTF8, this, &ObjectId, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "tsql_objectproperty", 2, SQLITE_UTF8, this, &ObjectProperty, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "tsql_fire", 3, SQLITE_UTF8, this, &Fire, nullptr, nullptr, nullptr);
    }

    static void DbName(sqlite3_context* context, int, sqlite3_value**)
    {
        auto* self = static_cast<Private*>(sqlite3_user_data(context));
        const QByteArray name = self->current.toUtf8();
        sqlite3_result_text(context, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    }

    static void LoginName(sqlite3_context* context, int, sqlite3_value**)
    {
        auto* self = static_cast<Private*>(sqlite3_user_data(context));
        const QByteArray name = self->catalog.loginName().toUtf8();
        sqlite3_result_text(context, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    }

    static void ObjectId(sqlite3_context* context, int, sqlite3_value** argv)
    {
        auto* self = static_cast<Private*>(sqlite3_user_data(context));
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        if (!text) {
            sqlite3_result_null(context);
            return;
        }
        try {
            const qint64 id = self->objectId(QString::fromUtf8(text));
            if (id)
                sqlite3_result_int64(context, id);
            else
                sqlite3_result_null(context);
        } catch (const SqlError& error) {
            const QByteArray message = FunctionErrorText(error.number(), error.message()).toUtf8();
            sqlite3_result_error(context, message.constData(), int(message.size()));
        }
    }

    // OBJECTPROPERTY(id, 'IsUserTable'|'IsView'|'IsProcedure'|'IsTrigger'), from the
    // ranges of ids that sysobjects gives each kind.
    static void ObjectProperty(sqlite3_context* context, int, sqlite3_value** argv)
    {
        auto* self = static_cast<Private*>(sqlite3_user_data(context));
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
        const qint64 id = sqlite3_value_int64(argv[0]);
        const QString property = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1]))).toLower();
        QString kind;
        if (id >= 2000000) {
            kind = u"TR"_qs;
        } else if (id >= 1000000) {
            kind = u"P"_qs;
        } else {
            try {
                Prepared query(self->db, u"SELECT type FROM "_qs + self->schemaOf(QString()) + u".sqlite_master WHERE rowid = ?1"_qs,
                               QString(), self->current);
                sqlite3_bind_int64(query.handle(), 1, id);
                if (query.step())
                    kind = sqlite3_column_text(query.handle(), 0)[0] == 'v' ? u"V"_qs : u"U"_qs;
            } catch (const SqlError&) {
            }
        }
        static const QHash<QString, QString> kinds = {{u"isusertable"_qs, u"U"_qs}, {u"isview"_qs, u"V"_qs},
                                                      {u"isprocedure"_qs, u"P"_qs}, {u"istrigger"_qs, u"TR"_qs},
                                                      {u"istable"_qs, u"U"_qs}};
        if (kind.isEmpty() || !kinds.contains(property))
            sqlite3_result_null(context);
        else
            sqlite3_result_int(context, kinds.value(property) == kind ? 1 : 0);
    }

    bool inTransaction() const { return sqlite3_get_autocommit(db) == 0; }

    // The SQLite schema that holds a database's tables, attaching its file when needed.
    QString schemaOf(const QString& database)
    {
        const QString name = database.isEmpty() ? current : database;
        if (name.compare(mainDatabase, Qt::CaseInsensitive) == 0)
            return u"main"_qs;
        const QString key = name.toLower();
        if (attached.contains(key))
            return attached.value(key);
        const QString path = catalog.hostDataFile(name);
        if (inTransaction())
            throw SqlError(50000, QStringLiteral("Database '%1' cannot be opened inside a transaction.").arg(name));
        Prepared attach(db, u"ATTACH DATABASE ?1 AS "_qs + QuoteName(name), QString(), current);
        BindValue(attach.handle(), 1, path);
        attach.run();
        attached.insert(key, QuoteName(name));
        syncTriggers(attached.value(key));
        return attached.value(key);
    }

    bool exists(const QString& schema, const QString& table)
    {
        Prepared query(db, u"SELECT 1 FROM "_qs + schema + u".sqlite_master WHERE name = ?1 COLLATE NOCASE"_qs,
                       QString(), current);
        BindValue(query.handle(), 1, table);
        return query.step();
    }

    // ---- rendering -------------------------------------------------------------------
    // SQLite text of a compiled statement. With `local`, tables of the statement's own
    // database are named without a schema (for views, which are stored in that file).
    QString render(const SqlText& sql, bool local = false)
    {
        QString text;
        bool first = true;
        for (const SqlPiece& piece : sql.pieces()) {
            if (piece.kind == SqlPiece::Text)
                text += piece.text;
            else if (local && !first && !piece.object.isTemp() && piece.object.database.isEmpty())
                text += QuoteName(piece.object.name);
            else
                text += tableReference(piece.object, piece.source);
            first = first && piece.kind == SqlPiece::Text;
        }
        return text;
    }

    QString tableReference(const ObjectName& object, bool source)
    {
        if (object.isTemp())
            return u"temp."_qs + QuoteName(object.name);
        const QString name = object.name.toLower();
        if (!firing.isEmpty() && object.database.isEmpty() && (name == u"inserted"_qs || name == u"deleted"_qs)) {
            const Trigger& trigger = triggers.value(firing.last());
            return u"temp."_qs + QuoteName(name == u"inserted"_qs ? trigger.inserted : trigger.deleted);
        }
        if (name == u"sysdatabases"_qs)
            return schemaOf(u"master"_qs) + u'.' + QuoteName(object.name);
        if (source) {
            if (name == u"sysobjects"_qs)
                return sysObjects(schemaOf(object.database));
            if (name == u"sysfiles"_qs)
                return sysFiles(object.database.isEmpty() ? current : object.database);
            if (name == u"syscolumns"_qs)
                return sysColumns(schemaOf(object.database));
            if (name == u"sysindexes"_qs)
                return sysIndexes(schemaOf(object.database));
        }
        return schemaOf(object.database) + u'.' + QuoteName(object.name);
    }

    QString sysObjects(const QString& schema)
    {
        QString sql = u"(SELECT name COLLATE NOCASE AS name, id, xtype, xtype AS type, 1 AS uid, parent_obj, crdate FROM ("
                      "SELECT name, rowid AS id, CASE type WHEN 'view' THEN 'V' ELSE 'U' END AS xtype, 0 AS parent_obj, "
                      "NULL AS crdate FROM %1.sqlite_master WHERE type IN ('table', 'view') "
                      "AND substr(name, 1, 7) NOT IN ('sqlite_', '__tsql_')"_qs.arg(schema);
        if (exists(schema, u"__tsql_procedures"_qs))
            sql += u" UNION ALL SELECT name, 1000000 + rowid, 'P', 0, crdate FROM %1.__tsql_procedures"_qs.arg(schema);
        if (exists(schema, u"__tsql_triggers"_qs))
            sql += u" UNION ALL SELECT t.name, 2000000 + t.rowid, 'TR', m.rowid, t.crdate FROM %1.__tsql_triggers AS t "
                   "LEFT JOIN %1.sqlite_master AS m ON m.type = 'table' AND m.name = t.table_name"_qs.arg(schema);
        return sql + u"))"_qs;
    }

    QString sysFiles(const QString& database)
    {
        QStringList rows;
        for (const DatabaseFile& file : catalog.databaseFiles(database))
            rows.append(u"SELECT %1 AS fileid, %2 AS name, %3 AS filename, %4 AS status, 0 AS size, %5 AS groupid"_qs
                            .arg(file.fileId)
                            .arg(QuoteText(file.logicalName), QuoteText(file.physicalName))
                            .arg(file.isLog ? 66 : 2)
                            .arg(file.isLog ? 0 : 1));
        if (rows.isEmpty())
            rows.append(u"SELECT 0 AS fileid, '' AS name, '' AS filename, 0 AS status, 0 AS size, 0 AS groupid WHERE 0"_qs);
        return u"(SELECT fileid, name COLLATE NOCASE AS name, filename, status, size, groupid FROM ("_qs
               + rows.join(u" UNION ALL "_qs) + u"))"_qs;
    }

    static QString sysColumns(const QString& schema)
    {
        return u"(SELECT m.rowid AS id, p.name COLLATE NOCASE AS name, p.cid + 1 AS colid, p.type AS typename, "
               "1 - p.\"notnull\" AS isnullable FROM %1.sqlite_master AS m JOIN pragma_table_info(m.name, '%2') AS p "
               "WHERE m.type IN ('table', 'view'))"_qs.arg(schema, QString(schema).remove(u'"'));
    }

    static QString sysIndexes(const QString& schema)
    {
        return u"(SELECT t.rowid AS id, substr(i.name, length(i.tbl_name) + 2) COLLATE NOCASE AS name, 2 AS indid "
               "FROM %1.sqlite_master AS i JOIN %1.sqlite_master AS t ON t.type = 'table' AND t.name = i.tbl_name "
               "WHERE i.type = 'index' AND i.sql IS NOT NULL)"_qs.arg(schema);
    }

    qint64 objectId(const QString& qualified)
    {
        const QList<Token> tokens = Tokenize(qualified);
        QStringList parts;
        for (const Token& t : tokens) {
            if (t.kind == Token::Word || t.kind == Token::QuotedName)
                parts.append(t.text);
            else if (t.isSymbol(".") && !parts.isEmpty() && t.begin > 0 && qualified.at(t.begin - 1) == u'.')
                parts.append(QString());
        }
        if (parts.isEmpty())
            return 0;
        const QString name = parts.last();
        const QString database = parts.size() >= 3 ? parts.at(parts.size() - 3) : QString();
        const QString schema = name.startsWith(u'#') ? u"temp"_qs : schemaOf(database);
        Prepared query(db, sysObjects(schema).mid(1).chopped(1) + u" WHERE name = ?1"_qs, QString(), current);
        BindValue(query.handle(), 1, name);
        return query.step() ? sqlite3_column_int64(query.handle(), 1) : 0;
    }

    // ---- running ---------------------------------------------------------------------
    QVariant lookup(const QString& name)
    {
        if (name.startsWith(u"@__"_qs)) {
            const QString global = name.mid(3);
            if (global == u"rowcount"_qs) return rowCount;
            if (global == u"identity"_qs) return identity ? QVariant(identity) : QVariant();
            if (global == u"error"_qs) return 0;
            if (global == u"trancount"_qs) return tranCount;
            if (global == u"version"_qs) return u"Microsoft SQL Server (embedded, on SQLite " SQLITE_VERSION ")"_qs;
            if (global == u"servername"_qs) return QString();
            if (global == u"spid"_qs) return 51;
            return 0;
        }
        if (!types.contains(name))
            throw SqlError(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(name), 15);
        return variables.value(name);
    }

    std::unique_ptr<Prepared> prepare(const QString& sql, const TsqlNode& node)
    {
        auto prepared = std::make_unique<Prepared>(db, sql, node.text, current);
        prepared->bind(markers, [this](const QString& name) { return lookup(name); });
        return prepared;
    }

    // Inside a trigger the firing statement's own savepoint covers the body.
    template <typename Work>
    void atomically(Work work)
    {
        if (!firing.isEmpty()) {
            work();
            return;
        }
        const QString name = u"tsql_"_qs + QString::number(++savepoints);
        Exec(db, u"SAVEPOINT "_qs + name);
        try {
            work();
        } catch (...) {
            --savepoints;
            sqlite3_exec(db, (u"ROLLBACK TO "_qs + name + u"; RELEASE "_qs + name).toUtf8().constData(), nullptr, nullptr, nullptr);
            throw;
        }
        --savepoints;
        Exec(db, u"RELEASE "_qs + name);
    }

    void addCount(qint64 count)
    {
        rowCount = count;
        if (!noCount && results) {
            ado::Result result;
            result.rowsAffected = count;
            results->append(result);
        }
    }

    QVariant evaluate(const SqlText& expression, const TsqlNode& node)
    {
        auto query = prepare(u"SELECT "_qs + render(expression), node);
        if (!query->step())
            return QVariant();
        return ReadCell(query->handle(), 0);
    }

    static QVariant ReadCell(sqlite3_stmt* stmt, int i)
    {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: return qint64(sqlite3_column_int64(stmt, i));
        case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
        case SQLITE_NULL: return QVariant();
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
        default:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
        }
    }

    // A value converted to a variable's declared type, as T-SQL assigns.
    QVariant converted(const QVariant& value, const TsqlType& type)
    {
        if (!value.isValid() || vb::IsNull(value))
            return QVariant();
        Prepared convert(db, u"SELECT tsql_convert(?1, ?2)"_qs, QString(), current);
        BindValue(convert.handle(), 1, type.declaration());
        BindValue(convert.handle(), 2, value);
        convert.step();
        return ReadCell(convert.handle(), 0);
    }

    void assign(const QString& variable, const QVariant& value)
    {
        if (!types.contains(variable))
            throw SqlError(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(variable), 15);
        variables.insert(variable, converted(value, types.value(variable)));
    }

    bool condition(const TsqlNode& node)
    {
        return evaluate(SqlText(u"CASE WHEN "_qs) << node.sql << u" THEN 1 ELSE 0 END"_qs, node).toInt() == 1;
    }

    Flow run(const TsqlNode& node);
    Flow runBlock(const QList<TsqlNodePtr>& statements);
    void runQuery(const TsqlNode& node);
    void runSelectAssign(const TsqlNode& node);
    void runSelectInto(const TsqlNode& node);
    void runCreateTable(const TsqlNode& node);
    void runAlterColumn(const TsqlNode& node);
    void runDropTable(const TsqlNode& node);
    void runTriggerSwitch(const TsqlNode& node);
    void runDeclare(const TsqlNode& node);
    void runExec(const TsqlNode& node);
    void runExecDynamic(const TsqlNode& node);
    void runInsertExec(const TsqlNode& node);
    void runCreateProcedure(const TsqlNode& node);
    void runDropObject(const TsqlNode& node, const QString& table, const QString& kind);
    void runCreateTrigger(const TsqlNode& node);
    void syncTriggers(const QString& schema);
    void fire(int id, sqlite3_value* newRow, sqlite3_value* oldRow);
    static void Fire(sqlite3_context* context, int argc, sqlite3_value** argv);
    void runBatchText(const QString& text);
    QString columnSql(const ColumnDefinition& column, bool rowidKey);
    void ensureSystemTables(const QString& schema);
    QVariant callProcedure(const ObjectName& name, const QList<QPair<QString, QVariant>>& arguments,
                           QHash<QString, QVariant>* outputs);
    void helpText(const QString& object);
};

QString Engine::Private::columnSql(const ColumnDefinition& column, bool rowidKey)
{
    if (rowidKey)
        return QuoteName(column.name) + u" INTEGER PRIMARY KEY AUTOINCREMENT"_qs;
    QString sql = QuoteName(column.name) + u' ' + column.type.declaration();
    if (column.notNull)
        sql += u" NOT NULL"_qs;
    if (column.hasDefault)
        sql += u" DEFAULT ("_qs + render(column.defaultValue) + u')';
    if (column.type.isText() || column.type.name == u"uniqueidentifier"_qs)
        sql += u" COLLATE NOCASE"_qs;
    if (column.primaryKey)
        sql += u" PRIMARY KEY"_qs;
    if (column.unique)
        sql += u" UNIQUE"_qs;
    return sql;
}

void Engine::Private::ensureSystemTables(const QString& schema)
{
    for (const char* sql : SystemTables)
        Exec(db, QString::fromLatin1(sql).arg(schema));
}

Flow Engine::Private::runBlock(const QList<TsqlNodePtr>& statements)
{
    for (const TsqlNodePtr& statement : statements) {
        const Flow flow = run(*statement);
        if (flow != Flow::Next)
            return flow;
    }
    return Flow::Next;
}

void Engine::Private::runQuery(const TsqlNode& node)
{
    auto query = prepare(render(node.sql), node);
    ado::Result result;
    result.hasRows = true;
    result.rowSet = query->readAll();
    rowCount = result.rowSet.rows.size();
    if (results)
        results->append(result);
}

void Engine::Private::runSelectAssign(const TsqlNode& node)
{
    auto query = prepare(render(node.sql), node);
    qint64 count = 0;
    QList<QVariant> last;
    while (query->step()) {
        ++count;
        last.clear();
        for (int i = 0; i < node.variables.size(); ++i)
            last.append(ReadCell(query->handle(), i));
    }
    for (int i = 0; i < last.size(); ++i)
        assign(node.variables.at(i), last.at(i));
    rowCount = count;
}

void Engine::Private::runSelectInto(const TsqlNode& node)
{
    const QString target = tableReference(node.object, false);
    const QString select = render(node.sql);
    atomically([&] {
        QStringList columns;
        {
            auto query = prepare(select, node);
            const int count = sqlite3_column_count(query->handle());
            for (int i = 0; i < count; ++i) {
                ColumnDefinition column;
                column.name = QString::fromUtf8(sqlite3_column_name(query->handle(), i));
                const char* declared = sqlite3_column_decltype(query->handle(), i);
                column.type = ParseType(declared ? QString::fromUtf8(declared) : QString());
                QString sql = columnSql(column, false);
                if (column.type.name.isEmpty())
                    sql = QuoteName(column.name);
                columns.append(sql);
            }
        }
        Exec(db, u"CREATE TABLE "_qs + target + u" ("_qs + columns.join(u", "_qs) + u')', node.text, current);
        auto insert = prepare(u"INSERT INTO "_qs + target + u' ' + select, node);
        insert->run();
    });
    addCount(sqlite3_changes64(db));
}

void Engine::Private::runCreateTable(const TsqlNode& node)
{
    const QString target = tableReference(node.object, false);
    // SQLite numbers rows itself only through an INTEGER PRIMARY KEY; an IDENTITY column
    // becomes that key, and a primary key declared elsewhere stays as a unique one.
    int identity = -1;
    for (int i = 0; i < node.columns.size(); ++i)
        if (node.columns.at(i).identity)
            identity = i;
    QStringList parts;
    for (int i = 0; i < node.columns.size(); ++i) {
        ColumnDefinition column = node.columns.at(i);
        if (identity >= 0 && i != identity && column.primaryKey) {
            column.primaryKey = false;
            column.unique = true;
        }
        parts.append(columnSql(column, i == identity));
    }
    for (QString constraint : node.constraintSql) {
        if (identity >= 0 && constraint.startsWith(u"PRIMARY KEY"_qs)) {
            if (constraint == u"PRIMARY KEY ("_qs + QuoteName(node.columns.at(identity).name) + u')')
                continue;
            constraint.replace(0, 11, u"UNIQUE"_qs);
        }
        parts.append(constraint);
    }
    atomically([&] {
        Exec(db, u"CREATE TABLE "_qs + target + u" ("_qs + parts.join(u", "_qs) + u')', node.text, current);
        if (identity >= 0 && node.columns.at(identity).identitySeed != 1) {
            const QString schema = target.left(target.lastIndexOf(u'.'));
            auto seed = prepare(u"INSERT INTO "_qs + schema + u".sqlite_sequence (name, seq) VALUES (?1, ?2)"_qs, node);
            BindValue(seed->handle(), 1, node.object.name);
            BindValue(seed->handle(), 2, node.columns.at(identity).identitySeed - 1);
            seed->run();
        }
    });
}

namespace {

// The column definitions of a CREATE TABLE text, split at the commas of its own level.
QStringList SplitDefinitions(const QString& body)
{
    QStringList parts;
    int depth = 0;
    QChar quote;
    int start = 0;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'' || c == u'[' || c == u'`') {
            quote = c == u'[' ? QChar(u']') : c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            parts.append(body.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    parts.append(body.mid(start).trimmed());
    return parts;
}

} // namespace

void Engine::Private::runAlterColumn(const TsqlNode& node)
{
    const QString schema = node.object.isTemp() ? u"temp"_qs : schemaOf(node.object.database);
    QString createSql;
    QString table;
    QStringList dependents;
    {
        Prepared query(db, u"SELECT sql, name FROM "_qs + schema + u".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"_qs,
                       node.text, current);
        BindValue(query.handle(), 1, node.object.name);
        if (!query.step())
            throw SqlError(4902, QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not have permissions.").arg(node.object.name));
        createSql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0)));
        table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 1)));
        Prepared others(db, u"SELECT sql FROM "_qs + schema + u".sqlite_master WHERE tbl_name = ?1 AND type IN ('index', 'trigger') AND sql IS NOT NULL"_qs,
                        node.text, current);
        BindValue(others.handle(), 1, table);
        while (others.step())
            dependents.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(others.handle(), 0))));
    }
    const ColumnDefinition& column = node.columns.first();
    const int open = int(createSql.indexOf(u'('));
    const int close = int(createSql.lastIndexOf(u')'));
    QStringList parts = SplitDefinitions(createSql.mid(open + 1, close - open - 1));
    int found = -1;
    QStringList names;
    for (int i = 0; i < parts.size(); ++i) {
        const QList<Token> tokens = Tokenize(parts.at(i));
        if (tokens.isEmpty() || (tokens.first().kind != Token::QuotedName && tokens.first().kind != Token::Word))
            continue;
        if (tokens.first().kind == Token::Word && (tokens.first().is("primary") || tokens.first().is("unique")))
            continue;
        names.append(QuoteName(tokens.first().text));
        if (tokens.first().text.compare(column.name, Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (found < 0)
        throw SqlError(4924, QStringLiteral("ALTER TABLE ALTER COLUMN failed because column '%1' does not exist in table '%2'.").arg(column.name, node.object.name));
    QString definition = columnSql(column, false);
    if (parts.at(found).contains(u"PRIMARY KEY"_qs, Qt::CaseInsensitive))
        definition = parts.at(found); // the key column keeps its definition
    parts[found] = definition;
    const QString rebuilt = u"__tsql_rebuild"_qs;
    const QString newSql = u"CREATE TABLE "_qs + schema + u'.' + QuoteName(rebuilt) + u" ("_qs + parts.join(u", "_qs) + u')';
    atomically([&] {
        Exec(db, newSql, node.text, current);
        Exec(db, u"INSERT INTO "_qs + schema + u'.' + QuoteName(rebuilt) + u" ("_qs + names.join(u", "_qs) + u") SELECT "_qs
                     + names.join(u", "_qs) + u" FROM "_qs + schema + u'.' + QuoteName(table), node.text, current);
        Exec(db, u"DROP TABLE "_qs + schema + u'.' + QuoteName(table), node.text, current);
        Exec(db, u"PRAGMA legacy_alter_table = ON"_qs);
        Exec(db, u"ALTER TABLE "_qs + schema + u'.' + QuoteName(rebuilt) + u" RENAME TO "_qs + QuoteName(table), node.text, current);
        Exec(db, u"PRAGMA legacy_alter_table = OFF"_qs);
        for (const QString& sql : dependents) {
            // CREATE INDEX "t.i" ON "t" ...: put it back in the table's schema.
            QString again = sql;
            const int nameAt = int(again.indexOf(u"INDEX "_qs, 0, Qt::CaseInsensitive));
            if (nameAt >= 0 && !again.contains(u"INDEX "_qs + schema + u'.', Qt::CaseInsensitive) && schema != u"main"_qs)
                again.insert(nameAt + 6, schema + u'.');
            Exec(db, again, node.text, current);
        }
    });
}

void Engine::Private::runDropTable(const TsqlNode& node)
{
    for (const ObjectName& object : node.objects) {
        const QString schema = object.isTemp() ? u"temp"_qs : schemaOf(object.database);
        if (!exists(schema, object.name))
            throw SqlError(3701, QStringLiteral("Cannot drop the table '%1', because it does not exist or you do not have permission.").arg(object.name), 11);
        atomically([&] {
            Exec(db, u"DROP TABLE "_qs + schema + u'.' + QuoteName(object.name), node.text, current);
            if (exists(schema, u"__tsql_triggers"_qs)) {
                for (const char* table : {"__tsql_triggers", "__tsql_disabled_triggers"}) {
                    Prepared forget(db, u"DELETE FROM "_qs + schema + u'.' + QString::fromLatin1(table) + u" WHERE table_name = ?1"_qs,
                                    node.text, current);
                    BindValue(forget.handle(), 1, object.name);
                    forget.run();
                }
            }
        });
    }
}

void Engine::Private::runTriggerSwitch(const TsqlNode& node)
{
    const QString schema = node.object.isTemp() ? u"temp"_qs : schemaOf(node.object.database);
    if (!exists(schema, node.object.name))
        throw SqlError(4902, QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not have permissions.").arg(node.object.name));
    atomically([&] {
        ensureSystemTables(schema);
        const QStringList triggers = node.names.isEmpty() ? QStringList{u"*"_qs} : node.names;
        if (node.flag) {
            // Enabling all clears every switch of the table; enabling one clears its own.
            const QString sql = u"DELETE FROM "_qs + schema + u".__tsql_disabled_triggers WHERE table_name = ?1"_qs
                                + (node.names.isEmpty() ? QString() : u" AND trigger_name = ?2"_qs);
            for (const QString& trigger : triggers) {
                Prepared enable(db, sql, node.text, current);
                BindValue(enable.handle(), 1, node.object.name);
                if (!node.names.isEmpty())
                    BindValue(enable.handle(), 2, trigger);
                enable.run();
            }
        } else {
            for (const QString& trigger : triggers) {
                Prepared disable(db, u"INSERT OR IGNORE INTO "_qs + schema
                                         + u".__tsql_disabled_triggers (table_name, trigger_name) VALUES (?1, ?2)"_qs,
                                 node.text, current);
                BindValue(disable.handle(), 1, node.object.name);
                BindValue(disable.handle(), 2, trigger);
                disable.run();
            }
        }
    });
}

void Engine::Private::runDeclare(const TsqlNode& node)
{
    for (int i = 0; i < node.variables.size(); ++i) {
        const QString& name = node.variables.at(i);
        if (types.contains(name))
            throw SqlError(134, QStringLiteral("The variable name '%1' has already been declared. Variable names must be unique within a query batch or stored procedure.").arg(name), 15);
        types.insert(name, node.types.at(i));
        variables.insert(name, QVariant());
        if (!node.initialValues.at(i).isEmpty())
            assign(name, evaluate(node.initialValues.at(i), node));
    }
}

void Engine::Private::helpText(const QString& object)
{
    const QString schema = schemaOf(QString());
    QString definition;
    for (const char* table : {"__tsql_procedures", "__tsql_triggers"}) {
        if (!definition.isEmpty() || !exists(schema, QString::fromLatin1(table)))
            continue;
        Prepared query(db, u"SELECT definition FROM "_qs + schema + u'.' + QString::fromLatin1(table) + u" WHERE name = ?1"_qs,
                       QString(), current);
        BindValue(query.handle(), 1, object);
        if (query.step())
            definition = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0)));
    }
    if (definition.isEmpty())
        throw SqlError(15009, QStringLiteral("The object '%1' does not exist in database '%2' or is invalid for this operation.").arg(object, current), 16);
    ado::Result result;
    result.hasRows = true;
    result.rowSet.columns.append(ado::Column{u"Text"_qs, ado::type::VarWChar, 255});
    // One row per line, each keeping its line break, as SQL Server lists a definition.
    int start = 0;
    while (start < definition.size()) {
        int end = int(definition.indexOf(u'\n', start));
        end = end < 0 ? int(definition.size()) : end + 1;
        result.rowSet.rows.append({QVariant(definition.mid(start, end - start))});
        start = end;
    }
    rowCount = result.rowSet.rows.size();
    if (results)
        results->append(result);
}

QVariant Engine::Private::callProcedure(const ObjectName& name, const QList<QPair<QString, QVariant>>& arguments,
                                        QHash<QString, QVariant>* outputs)
{
    const QString lower = name.name.toLower();
    if (lower == u"xp_cmdshell"_qs)
        throw SqlError(15281, u"SQL Server blocked access to procedure 'sys.xp_cmdshell' of component 'xp_cmdshell' because this component is turned off as part of the security configuration for this server. A system administrator can enable the use of 'xp_cmdshell' by using sp_configure. For more information about enabling 'xp_cmdshell', search for 'xp_cmdshell' in SQL Server Books Online."_qs);
    if (lower == u"sp_helptext"_qs) {
        if (arguments.isEmpty())
            throw SqlError(201, u"Procedure or function 'sp_helptext' expects parameter '@objname', which was not supplied."_qs);
        helpText(arguments.first().second.toString());
        return 0;
    }
    const QString schema = schemaOf(name.database);
    QString definition;
    if (exists(schema, u"__tsql_procedures"_qs)) {
        Prepared query(db, u"SELECT definition FROM "_qs + schema + u".__tsql_procedures WHERE name = ?1"_qs, QString(), current);
        BindValue(query.handle(), 1, name.name);
        if (query.step())
            definition = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0)));
    }
    if (definition.isEmpty())
        throw CouldNotFindProcedure(name.name);
    if (procedureDepth >= 32)
        throw SqlError(217, u"Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32)."_qs);
    TsqlNodePtr procedure = procedureCache.value(definition);
    if (!procedure) {
        const QList<Statement> statements = ParseBatch(definition);
        procedure = std::static_pointer_cast<const Parsed>(statements.first().parsed)->node;
        procedureCache.insert(definition, procedure);
    }
    // The procedure's parameters are its own variables, apart from the caller's.
    QHash<QString, QVariant> savedVariables;
    QHash<QString, TsqlType> savedTypes;
    savedVariables.swap(variables);
    savedTypes.swap(types);
    ++procedureDepth;
    QVariant result = 0;
    try {
        for (int i = 0; i < procedure->parameters.size(); ++i) {
            const ProcedureParameter& parameter = procedure->parameters.at(i);
            types.insert(parameter.name, parameter.type);
            std::optional<QVariant> value;
            for (int a = 0; a < arguments.size(); ++a) {
                const bool named = !arguments.at(a).first.isEmpty();
                if ((named && arguments.at(a).first == parameter.name) || (!named && a == i))
                    value = arguments.at(a).second;
            }
            if (!value) {
                if (!parameter.hasDefault)
                    throw SqlError(201, QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not supplied.").arg(name.name, parameter.name));
                value = evaluate(parameter.defaultValue, *procedure);
            }
            assign(parameter.name, *value);
        }
        returnValue = 0;
        if (runBlock(procedure->children) == Flow::Return)
            result = returnValue;
        // OUTPUT values go back by name and by position ("#0", "#1", ...).
        if (outputs)
            for (int i = 0; i < procedure->parameters.size(); ++i) {
                const ProcedureParameter& parameter = procedure->parameters.at(i);
                if (parameter.output) {
                    outputs->insert(parameter.name, variables.value(parameter.name));
                    outputs->insert(u'#' + QString::number(i), variables.value(parameter.name));
                }
            }
    } catch (...) {
        --procedureDepth;
        variables.swap(savedVariables);
        types.swap(savedTypes);
        throw;
    }
    --procedureDepth;
    variables.swap(savedVariables);
    types.swap(savedTypes);
    return result;
}

void Engine::Private::runExec(const TsqlNode& node)
{
    QList<QPair<QString, QVariant>> arguments;
    for (const ExecArgument& argument : node.arguments) {
        if (argument.isDefault)
            continue;
        arguments.append({argument.parameter, evaluate(argument.value, node)});
    }
    QHash<QString, QVariant> outputs;
    const QVariant result = callProcedure(node.object, arguments, &outputs);
    // OUTPUT arguments take the procedure's parameters back, by name or by position.
    for (int i = 0; i < node.arguments.size(); ++i) {
        const ExecArgument& argument = node.arguments.at(i);
        if (!argument.output)
            continue;
        const QString parameter = argument.parameter.isEmpty() ? u'#' + QString::number(i) : argument.parameter;
        if (outputs.contains(parameter))
            assign(argument.variable, outputs.value(parameter));
    }
    if (!node.variables.isEmpty())
        assign(node.variables.first(), result);
}

void Engine::Private::runBatchText(const QString& text)
{
    const QList<Statement> statements = ParseBatch(text);
    for (const Statement& statement : statements) {
        if (statement.admin)
            throw SqlError(50000, u"A server statement cannot run inside dynamic SQL here."_qs);
        run(*std::static_pointer_cast<const Parsed>(statement.parsed)->node);
    }
}

void Engine::Private::runExecDynamic(const TsqlNode& node)
{
    const QString text = evaluate(node.sql, node).toString();
    // Dynamic SQL has variables of its own: sp_executesql's declared parameters only.
    QHash<QString, QVariant> savedVariables;
    QHash<QString, TsqlType> savedTypes;
    QList<QPair<QString, QVariant>> values;
    for (int i = 1; i < node.arguments.size(); ++i)
        values.append({node.arguments.at(i).parameter, evaluate(node.arguments.at(i).value, node)});
    const QString declarations = node.arguments.isEmpty() ? QString() : evaluate(node.arguments.first().value, node).toString();
    savedVariables.swap(variables);
    savedTypes.swap(types);
    try {
        if (!declarations.trimmed().isEmpty()) {
            const QList<Statement> declare = ParseBatch(u"DECLARE "_qs + declarations);
            const TsqlNode& declaration = *std::static_pointer_cast<const Parsed>(declare.first().parsed)->node;
            runDeclare(declaration);
            for (int i = 0; i < values.size(); ++i) {
                const QString variable = values.at(i).first.isEmpty() ? declaration.variables.value(i) : values.at(i).first;
                assign(variable, values.at(i).second);
            }
        }
        runBatchText(text);
    } catch (...) {
        variables.swap(savedVariables);
        types.swap(savedTypes);
        throw;
    }
    variables.swap(savedVariables);
    types.swap(savedTypes);
}

void Engine::Private::runInsertExec(const TsqlNode& node)
{
    QList<ado::Result> produced;
    QList<ado::Result>* saved = results;
    results = &produced;
    try {
        run(*node.children.first());
    } catch (...) {
        results = saved;
        throw;
    }
    results = saved;
    qint64 count = 0;
    const QString target = tableReference(node.object, false);
    atomically([&] {
        for (const ado::Result& result : produced) {
            if (!result.hasRows)
                continue;
            QStringList marks;
            for (int i = 0; i < result.rowSet.columns.size(); ++i)
                marks.append(u'?' + QString::number(i + 1));
            QStringList columns;
            for (const QString& c : node.names)
                columns.append(QuoteName(c));
            Prepared insert(db, u"INSERT INTO "_qs + target + (columns.isEmpty() ? QString() : u" ("_qs + columns.join(u", "_qs) + u')')
                                    + u" VALUES ("_qs + marks.join(u", "_qs) + u')', node.text, current);
            for (const auto& row : result.rowSet.rows) {
                sqlite3_reset(insert.handle());
                for (int i = 0; i < row.size(); ++i)
                    BindValue(insert.handle(), i + 1, row.at(i));
                insert.run();
                ++count;
            }
        }
    });
    addCount(count);
}

void Engine::Private::runCreateProcedure(const TsqlNode& node)
{
    const QString schema = schemaOf(node.object.database);
    atomically([&] {
        ensureSystemTables(schema);
        const bool replace = node.flag;
        const bool present = [&] {
            Prepared query(db, u"SELECT 1 FROM "_qs + schema + u".__tsql_procedures WHERE name = ?1"_qs, node.text, current);
            BindValue(query.handle(), 1, node.object.name);
            return query.step();
        }();
        if (!replace && (present || exists(schema, node.object.name)))
            throw SqlError(2714, QStringLiteral("There is already an object named '%1' in the database.").arg(node.object.name));
        if (replace && !present)
            throw InvalidObjectName(node.object.name);
        Prepared store(db, u"INSERT OR REPLACE INTO "_qs + schema + u".__tsql_procedures (name, definition, crdate) VALUES (?1, ?2, ?3)"_qs,
                       node.text, current);
        BindValue(store.handle(), 1, node.object.name);
        BindValue(store.handle(), 2, node.source);
        BindValue(store.handle(), 3, Now());
        store.run();
    });
}

void Engine::Private::runDropObject(const TsqlNode& node, const QString& table, const QString& kind)
{
    const QString schema = schemaOf(node.object.database);
    bool dropped = false;
    if (exists(schema, table)) {
        atomically([&] {
            Prepared drop(db, u"DELETE FROM "_qs + schema + u'.' + table + u" WHERE name = ?1"_qs, node.text, current);
            BindValue(drop.handle(), 1, node.object.name);
            drop.run();
            dropped = sqlite3_changes(db) > 0;
        });
    }
    if (!dropped)
        throw SqlError(3701, QStringLiteral("Cannot drop the %1 '%2', because it does not exist or you do not have permission.").arg(kind, node.object.name), 11);
}

Flow Engine::Private::run(const TsqlNode& node)
{
    switch (node.kind) {
    case TsqlNode::Query:
        runQuery(node);
        return Flow::Next;
    case TsqlNode::Change: {
        const QString sql = render(node.sql);
        atomically([&] { prepare(sql, node)->run(); });
        if (node.text.trimmed().startsWith(u"insert"_qs, Qt::CaseInsensitive) && sqlite3_changes64(db) > 0)
            identity = sqlite3_last_insert_rowid(db);
        addCount(sqlite3_changes64(db));
        return Flow::Next;
    }
    case TsqlNode::Definition: {
        const QString sql = render(node.sql, node.flag);
        atomically([&] { prepare(sql, node)->run(); });
        return Flow::Next;
    }
    case TsqlNode::SelectAssign:
        runSelectAssign(node);
        return Flow::Next;
    case TsqlNode::SelectInto:
        runSelectInto(node);
        return Flow::Next;
    case TsqlNode::CreateTable:
        runCreateTable(node);
        return Flow::Next;
    case TsqlNode::AlterTableAdd: {
        const QString target = tableReference(node.object, false);
        atomically([&] {
            for (const ColumnDefinition& column : node.columns) {
                if (column.identity || column.primaryKey || column.unique)
                    throw SqlError(4901, QStringLiteral("ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition specified, or the column being added is an identity or timestamp column. Column '%1' cannot be added here.").arg(column.name));
                Exec(db, u"ALTER TABLE "_qs + target + u" ADD COLUMN "_qs + columnSql(column, false), node.text, current);
            }
        });
        if (!node.object.isTemp())
            syncTriggers(schemaOf(node.object.database));
        return Flow::Next;
    }
    case TsqlNode::AlterColumn:
        runAlterColumn(node);
        syncTriggers(node.object.isTemp() ? u"temp"_qs : schemaOf(node.object.database));
        return Flow::Next;
    case TsqlNode::DropTable:
        runDropTable(node);
        for (const ObjectName& object : node.objects)
            if (!object.isTemp())
                syncTriggers(schemaOf(object.database));
        return Flow::Next;
    case TsqlNode::TriggerSwitch:
        runTriggerSwitch(node);
        return Flow::Next;
    case TsqlNode::Truncate: {
        const QString target = tableReference(node.object, false);
        atomically([&] {
            Exec(db, u"DELETE FROM "_qs + target, node.text, current);
            const QString schema = target.left(target.lastIndexOf(u'.'));
            if (exists(schema, u"sqlite_sequence"_qs)) {
                Prepared reset(db, u"DELETE FROM "_qs + schema + u".sqlite_sequence WHERE name = ?1"_qs, node.text, current);
                BindValue(reset.handle(), 1, node.object.name);
                reset.run();
            }
        });
        return Flow::Next;
    }
    case TsqlNode::If:
        if (condition(node))
            return run(*node.children.at(0));
        if (node.children.size() > 1)
            return run(*node.children.at(1));
        return Flow::Next;
    case TsqlNode::While:
        while (condition(node)) {
            const Flow flow = run(*node.children.at(0));
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Return)
                return flow;
        }
        return Flow::Next;
    case TsqlNode::Block:
        return runBlock(node.children);
    case TsqlNode::Break:
        return Flow::Break;
    case TsqlNode::Continue:
        return Flow::Continue;
    case TsqlNode::Declare:
        runDeclare(node);
        return Flow::Next;
    case TsqlNode::SetVariable:
        assign(node.variables.first(), evaluate(node.sql, node));
        return Flow::Next;
    case TsqlNode::SetOption:
        if (node.name == u"nocount"_qs)
            noCount = node.flag;
        return Flow::Next;
    case TsqlNode::Print:
        evaluate(node.sql, node);
        return Flow::Next;
    case TsqlNode::Return:
        returnValue = node.sql.isEmpty() ? QVariant(0) : evaluate(node.sql, node);
        return Flow::Return;
    case TsqlNode::Exec:
        runExec(node);
        return Flow::Next;
    case TsqlNode::ExecDynamic:
        runExecDynamic(node);
        return Flow::Next;
    case TsqlNode::InsertExec:
        runInsertExec(node);
        return Flow::Next;
    case TsqlNode::Use:
        catalog.hostDataFile(node.name); // raises 911 for a database that does not exist
        schemaOf(node.name);
        current = node.name;
        return Flow::Next;
    case TsqlNode::BeginTran:
        if (tranCount++ == 0)
            Exec(db, u"BEGIN"_qs);
        return Flow::Next;
    case TsqlNode::CommitTran:
        if (tranCount == 0)
            throw SqlError(3902, u"The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."_qs);
        if (--tranCount == 0)
            Exec(db, u"COMMIT"_qs);
        return Flow::Next;
    case TsqlNode::RollbackTran:
        if (tranCount == 0)
            throw SqlError(3903, u"The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."_qs);
        tranCount = 0;
        Exec(db, u"ROLLBACK"_qs);
        return Flow::Next;
    case TsqlNode::CreateProcedure:
        runCreateProcedure(node);
        return Flow::Next;
    case TsqlNode::DropProcedure:
        runDropObject(node, u"__tsql_procedures"_qs, u"procedure"_qs);
        return Flow::Next;
    case TsqlNode::CreateTrigger:
        runCreateTrigger(node);
        return Flow::Next;
    case TsqlNode::DropTrigger:
        runDropObject(node, u"__tsql_triggers"_qs, u"trigger"_qs);
        syncTriggers(schemaOf(node.object.database));
        return Flow::Next;
    case TsqlNode::RaiseError:
        throw SqlError(50000, evaluate(node.sql, node).toString());
    case TsqlNode::Nothing:
        return Flow::Next;
    case TsqlNode::Admin:
        throw SqlError(50000, u"This statement is carried out by the server."_qs);
    }
    return Flow::Next;
}

void Engine::Private::runCreateTrigger(const TsqlNode& node)
{
    const QString schema = schemaOf(node.object.database);
    if (!exists(schema, node.table.name))
        throw InvalidObjectName(node.table.name);
    atomically([&] {
        ensureSystemTables(schema);
        if (exists(schema, node.object.name))
            throw SqlError(2714, QStringLiteral("There is already an object named '%1' in the database.").arg(node.object.name));
        Prepared store(db, u"INSERT INTO "_qs + schema + u".__tsql_triggers (name, table_name, events, definition, crdate) "
                                                       "VALUES (?1, ?2, ?3, ?4, ?5)"_qs, node.text, current);
        BindValue(store.handle(), 1, node.object.name);
        BindValue(store.handle(), 2, node.table.name);
        BindValue(store.handle(), 3, node.names.join(u','));
        BindValue(store.handle(), 4, node.source);
        BindValue(store.handle(), 5, Now());
        try {
            store.run();
        } catch (const SqlError&) {
            throw SqlError(2714, QStringLiteral("There is already an object named '%1' in the database.").arg(node.object.name));
        }
    });
    syncTriggers(schema);
}

// Lays this connection's TEMP triggers for the T-SQL triggers a schema stores: a BEFORE
// trigger keeps the old row of an UPDATE or DELETE, an AFTER trigger fires the body. A
// switched-off trigger (ALTER TABLE ... DISABLE TRIGGER) is skipped by the WHEN clause.
void Engine::Private::syncTriggers(const QString& schema)
{
    const QString key = QString(schema).remove(u'"');
    QStringList stale;
    {
        Prepared query(db, u"SELECT name, type FROM temp.sqlite_master WHERE type IN ('trigger', 'table') AND substr(name, 1, length(?1)) = ?1"_qs,
                       QString(), current);
        BindValue(query.handle(), 1, QString(u"__tsql_"_qs + key + u'_'));
        while (query.step())
            stale.append((sqlite3_column_text(query.handle(), 1)[1] == 'r' ? u"DROP TRIGGER temp."_qs : u"DROP TABLE temp."_qs)
                         + QuoteName(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0)))));
    }
    for (const QString& sql : stale)
        Exec(db, sql);
    for (auto it = triggers.begin(); it != triggers.end();)
        it = it->schema == schema ? triggers.erase(it) : std::next(it);
    if (!exists(schema, u"__tsql_triggers"_qs))
        return;
    struct Row
    {
        qint64 rowid;
        QString name, table, events, definition;
    };
    QList<Row> rows;
    {
        Prepared query(db, u"SELECT rowid, name, table_name, events, definition FROM "_qs + schema + u".__tsql_triggers"_qs,
                       QString(), current);
        const auto text = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), i)));
        };
        while (query.step())
            rows.append({sqlite3_column_int64(query.handle(), 0), text(1), text(2), text(3), text(4)});
    }
    for (const Row& row : rows) {
        if (!exists(schema, row.table))
            continue;
        Trigger trigger;
        trigger.schema = schema;
        trigger.name = row.name;
        trigger.node = std::static_pointer_cast<const Parsed>(ParseBatch(row.definition).first().parsed)->node;
        const QString prefix = u"__tsql_"_qs + key + u'_' + QString::number(row.rowid);
        trigger.inserted = prefix + u"_inserted"_qs;
        trigger.deleted = prefix + u"_deleted"_qs;
        trigger.stash = prefix + u"_stash"_qs;
        const QString table = schema + u'.' + QuoteName(row.table);
        QStringList columns;
        {
            Prepared info(db, u"SELECT name FROM pragma_table_info(?1, ?2)"_qs, QString(), current);
            BindValue(info.handle(), 1, row.table);
            BindValue(info.handle(), 2, key);
            while (info.step())
                columns.append(QuoteName(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.handle(), 0)))));
        }
        trigger.columns = columns.join(u", "_qs);
        for (const QString& pseudo : {trigger.inserted, trigger.deleted})
            Exec(db, u"CREATE TEMP TABLE "_qs + QuoteName(pseudo) + u" AS SELECT * FROM "_qs + table + u" WHERE 0"_qs);
        Exec(db, u"CREATE TEMP TABLE "_qs + QuoteName(trigger.stash) + u" AS SELECT rowid AS __tsql_rid, * FROM "_qs + table + u" WHERE 0"_qs);
        const int id = ++nextTrigger;
        triggers.insert(id, trigger);
        const QString enabled = u" WHEN NOT EXISTS (SELECT 1 FROM "_qs + schema + u".__tsql_disabled_triggers WHERE table_name = "_qs
                                + QuoteText(row.table) + u" AND trigger_name IN ('*', "_qs + QuoteText(row.name) + u"))"_qs;
        const QString keep = u" BEGIN INSERT INTO "_qs + QuoteName(trigger.stash) + u" SELECT rowid, * FROM "_qs + table
                             + u" WHERE rowid = OLD.rowid; END"_qs;
        for (const QString& event : row.events.split(u',')) {
            const QString name = prefix + u'_' + event;
            const QString on = u" ON "_qs + table + enabled;
            if (event == u"insert"_qs) {
                Exec(db, u"CREATE TEMP TRIGGER "_qs + QuoteName(name) + u" AFTER INSERT"_qs + on
                             + u" BEGIN SELECT tsql_fire("_qs + QString::number(id) + u", NEW.rowid, NULL); END"_qs);
            } else {
                const QString upper = event.toUpper();
                Exec(db, u"CREATE TEMP TRIGGER "_qs + QuoteName(name + u"_old"_qs) + u" BEFORE "_qs + upper + on + keep);
                Exec(db, u"CREATE TEMP TRIGGER "_qs + QuoteName(name) + u" AFTER "_qs + upper + on + u" BEGIN SELECT tsql_fire("_qs
                             + QString::number(id) + (event == u"update"_qs ? u", NEW.rowid"_qs : u", NULL"_qs) + u", OLD.rowid); END"_qs);
            }
        }
    }
}

void Engine::Private::Fire(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    try {
        self->fire(sqlite3_value_int(argv[0]), argv[1], argv[2]);
        sqlite3_result_null(context);
    } catch (const SqlError& error) {
        const QByteArray message = FunctionErrorText(error.number(), error.message()).toUtf8();
        sqlite3_result_error(context, message.constData(), int(message.size()));
    }
}

// Runs a trigger's body for one row: "inserted" holds the row as it is now, "deleted" as
// it was. A trigger does not fire itself again (SQL Server's RECURSIVE_TRIGGERS is off).
void Engine::Private::fire(int id, sqlite3_value* newRow, sqlite3_value* oldRow)
{
    if (!triggers.contains(id) || firing.contains(id))
        return;
    const Trigger trigger = triggers.value(id);
    const TsqlNode& node = *trigger.node;
    const QString table = trigger.schema + u'.' + QuoteName(node.table.name);
    Exec(db, u"DELETE FROM temp."_qs + QuoteName(trigger.inserted) + u"; DELETE FROM temp."_qs + QuoteName(trigger.deleted));
    if (sqlite3_value_type(newRow) != SQLITE_NULL) {
        Prepared copy(db, u"INSERT INTO temp."_qs + QuoteName(trigger.inserted) + u" SELECT * FROM "_qs + table + u" WHERE rowid = ?1"_qs,
                      QString(), current);
        sqlite3_bind_int64(copy.handle(), 1, sqlite3_value_int64(newRow));
        copy.run();
    }
    if (sqlite3_value_type(oldRow) != SQLITE_NULL) {
        const QString stash = u"temp."_qs + QuoteName(trigger.stash);
        Prepared copy(db, u"INSERT INTO temp."_qs + QuoteName(trigger.deleted) + u" SELECT "_qs + trigger.columns + u" FROM "_qs
                              + stash + u" WHERE __tsql_rid = ?1"_qs, QString(), current);
        sqlite3_bind_int64(copy.handle(), 1, sqlite3_value_int64(oldRow));
        copy.run();
        Prepared forget(db, u"DELETE FROM "_qs + stash + u" WHERE __tsql_rid = ?1"_qs, QString(), current);
        sqlite3_bind_int64(forget.handle(), 1, sqlite3_value_int64(oldRow));
        forget.run();
    }
    QHash<QString, QVariant> savedVariables;
    QHash<QString, TsqlType> savedTypes;
    savedVariables.swap(variables);
    savedTypes.swap(types);
    const qint64 savedRowCount = rowCount;
    firing.append(id);
    try {
        runBlock(node.children);
    } catch (...) {
        firing.removeLast();
        variables.swap(savedVariables);
        types.swap(savedTypes);
        throw;
    }
    firing.removeLast();
    variables.swap(savedVariables);
    types.swap(savedTypes);
    rowCount = savedRowCount;
}

Engine::Engine(Catalog& catalog, const QString& database) : d(new Private(catalog, database))
{
    d->open(database);
}

Engine::~Engine()
{
    d->close();
}

QString Engine::currentDatabase() const
{
    return d->current;
}

void Engine::use(const QString& database)
{
    d->catalog.hostDataFile(database);
    d->schemaOf(database);
    d->current = database;
}

QList<ado::Result> Engine::execute(const Statement& statement, const QList<ado::Parameter>& parameters)
{
    if (statement.admin)
        throw SqlError(50000, u"This statement is carried out by the server."_qs);
    QList<ado::Result> results;
    if (!statement.parsed) {
        d->markers = parameters;
        d->results = &results;
        d->runBatchText(statement.text);
        d->results = nullptr;
        return results;
    }
    const auto parsed = std::static_pointer_cast<const Parsed>(statement.parsed);
    if (parsed->batch != d->batch) {
        d->batch = parsed->batch;
        d->variables.clear();
        d->types.clear();
        d->noCount = d->noCount; // SET options last for the session
    }
    d->markers = parameters;
    d->results = &results;
    try {
        d->run(*parsed->node);
    } catch (...) {
        d->results = nullptr;
        throw;
    }
    d->results = nullptr;
    return results;
}

QList<ado::Result> Engine::executeProcedure(const QString& name, const QList<ado::Parameter>& parameters)
{
    QList<QPair<QString, QVariant>> arguments;
    for (const ado::Parameter& p : parameters) {
        if (p.direction == 4) // the return value
            continue;
        arguments.append({p.name.startsWith(u'@') ? p.name.toLower() : QString(), p.value});
    }
    const QList<Token> tokens = Tokenize(name);
    ObjectName object;
    QStringList parts;
    for (const Token& t : tokens)
        if (t.kind == Token::Word || t.kind == Token::QuotedName)
            parts.append(t.text);
    object.name = parts.value(parts.size() - 1);
    if (parts.size() >= 3)
        object.database = parts.at(parts.size() - 3);
    QList<ado::Result> results;
    d->results = &results;
    d->variables.clear();
    d->types.clear();
    d->batch.reset();
    try {
        d->callProcedure(object, arguments, nullptr);
    } catch (...) {
        d->results = nullptr;
        throw;
    }
    d->results = nullptr;
    return results;
}

void Engine::beginTrans()
{
    if (d->tranCount++ == 0)
        Exec(d->db, u"BEGIN"_qs);
}

void Engine::commitTrans()
{
    if (d->tranCount == 0)
        throw SqlError(3902, u"The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."_qs);
    if (--d->tranCount == 0)
        Exec(d->db, u"COMMIT"_qs);
}

void Engine::rollbackTrans()
{
    if (d->tranCount == 0)
        throw SqlError(3903, u"The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."_qs);
    d->tranCount = 0;
    Exec(d->db, u"ROLLBACK"_qs);
}

bool Engine::holds(const QString& database) const
{
    return database.compare(d->mainDatabase, Qt::CaseInsensitive) == 0 || d->attached.contains(database.toLower());
}

void Engine::release(const QString& database)
{
    const QString key = database.toLower();
    if (d->attached.contains(key)) {
        if (d->current.compare(database, Qt::CaseInsensitive) == 0)
            return;
        Exec(d->db, u"DETACH DATABASE "_qs + d->attached.value(key));
        d->attached.remove(key);
        return;
    }
    // The main file goes only when the session is elsewhere; the connection then reopens
    // on the current database (temporary tables end with it).
    if (database.compare(d->mainDatabase, Qt::CaseInsensitive) == 0
        && d->current.compare(database, Qt::CaseInsensitive) != 0 && !d->inTransaction()) {
        d->close();
        d->open(d->current);
    }
}

void Engine::InitializeDatabaseFile(const QString& hostPath)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(hostPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw SqlError(5123, QStringLiteral("CREATE FILE encountered operating system error while attempting to open or create the physical file '%1': %2").arg(hostPath, message));
    }
    try {
        for (const char* sql : SystemTables)
            Exec(db, QString::fromLatin1(sql).arg(u"main"_qs));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

} // namespace sqlsrv
