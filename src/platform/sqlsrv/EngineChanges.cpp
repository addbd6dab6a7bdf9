// INSERT, UPDATE and DELETE, and the numbering of IDENTITY columns. SQLite numbers rows
// only upwards by one, so an INSERT that gives the IDENTITY column no value draws each row's
// value from tsql_identity(), which counts from the column's seed by its increment; the last
// value given is kept in the database's __tsql_identity. As in SQL Server, a value once given
// is not given again: a failed statement or a rolled-back transaction leaves a gap.
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/SqlError.h"

#include <QScopeGuard>
#include <limits>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// The IDENTITY column is the table's only one SQLite keeps as "INTEGER": the other
// declarations keep their T-SQL type names. Empty when the table has none.
QString IdentityColumn(const QHash<QString, QString>& types)
{
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        if (it.value() == u"INTEGER"_s && !it.key().startsWith(u'#'))
            return it.key();
    return QString();
}

// The values an IDENTITY column of a declared type holds.
std::pair<qint64, qint64> IdentityRange(const QString& declared)
{
    const TsqlType type = ParseType(declared);
    if (type.name == u"tinyint"_s)
        return {0, 255};
    if (type.name == u"smallint"_s)
        return {-32768, 32767};
    if (type.name == u"int"_s || type.name.isEmpty())
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    const int digits = type.name == u"bigint"_s ? 19 : (type.precision >= 0 ? type.precision : 18);
    if (digits >= 19)
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    qint64 largest = 1;
    for (int i = 0; i < digits; ++i)
        largest *= 10;
    return {1 - largest, largest - 1};
}

SqlError IdentityOverflow(const QString& declared)
{
    return SqlError(8115, u"Arithmetic overflow error converting IDENTITY to data type %1."_s.arg(ParseType(declared).name));
}

// The ColumnList piece that marks an INSERT (see SqlPiece), or nullptr.
const SqlPiece* ColumnListOf(const SqlText& sql)
{
    for (const SqlPiece& piece : sql.pieces())
        if (piece.kind == SqlPiece::ColumnList)
            return &piece;
    return nullptr;
}

const QString DefaultValues = u" DEFAULT VALUES"_s;

} // namespace

void CreateIdentityTable(sqlite3* db, const QString& schema)
{
    Exec(db, u"CREATE TABLE IF NOT EXISTS %1.__tsql_identity (table_name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, "
             "type TEXT NOT NULL, seed INTEGER NOT NULL, increment INTEGER NOT NULL, current INTEGER)"_s.arg(schema));
}

bool Engine::Private::Identity::movedBy(qint64 value) const
{
    if (!current)
        return increment > 0 ? value >= seed : value <= seed;
    return increment > 0 ? value > *current : value < *current;
}

qint64 Engine::Private::Identity::draw()
{
    qint64 value = seed;
    if (current && __builtin_add_overflow(*current, increment, &value))
        throw IdentityOverflow(type);
    const auto [lowest, highest] = IdentityRange(type);
    if (value < lowest || value > highest)
        throw IdentityOverflow(type);
    current = value;
    return value;
}

void Engine::Private::runChange(const TsqlNode& node)
{
    refreshTriggers();
    valueTypes = columnTypes(node.object);
    const SqlPiece* list = ColumnListOf(node.sql);
    const IdentityValues values =
        list ? numberInsert(node, node.names, node.sql.pieces().last().text == DefaultValues) : IdentityValues::None;
    if (!list)
        checkUpdatedColumns(node.names);
    QList<Literal> literals;
    const QByteArray sql = renderChange(node, literals);
    drawing = -1;
    qint64 changed = 0;
    qint64 lastRow = 0;
    const qint64 givenBefore = identitiesGiven;
    const auto bind = [&](Prepared& statement) {
        statement.bind(
            markers, [this](const QString& name) { return lookup(name); }, literals);
    };
    const auto rowByRow = [&] {
        Prepared statement(userStatements, db, sql, current, node.text);
        bind(statement);
        statement.run();
        lastRow = sqlite3_last_insert_rowid(db);
        return sqlite3_changes64(db);
    };
    const std::optional<MassDelete> mass = list ? std::nullopt : massDelete(node, sql);
    const bool undone = !mass && values == IdentityValues::None && undoneWhole(node, list != nullptr);
    changeRows(values, node.object, undone,
               [&] { return changed = mass ? deleteMostRows(*mass, node, bind, rowByRow) : rowByRow(); });
    if (list)
        noteIdentity(values, changed, lastRow, givenBefore);
    addCount(changed);
}

// An UPDATE may not set the IDENTITY column.
void Engine::Private::checkUpdatedColumns(const QStringList& columns)
{
    if (columns.isEmpty())
        return;
    if (!identityColumn.types.isSharedWith(valueTypes))
        identityColumn = {valueTypes, IdentityColumn(valueTypes)};
    for (const QString& column : columns)
        if (!identityColumn.column.isEmpty() && column.compare(identityColumn.column, Qt::CaseInsensitive) == 0)
            throw SqlError(8102, u"Cannot update identity column '%1'."_s.arg(column));
}

// @@IDENTITY and SCOPE_IDENTITY() after an INSERT: its last row's value, or none after rows
// put into a table without an IDENTITY column; @@IDENTITY keeps a value its triggers gave.
void Engine::Private::noteIdentity(IdentityValues values, qint64 changed, qint64 lastRow, qint64 givenBefore)
{
    if (changed == 0)
        return;
    const QVariant value = values == IdentityValues::None ? QVariant() : QVariant(lastRow);
    if (identitiesGiven == givenBefore)
        identity = value;
    scopeIdentity = value;
    if (values != IdentityValues::None)
        ++identitiesGiven;
}

Engine::Private::IdentityValues Engine::Private::numberInsert(const TsqlNode& insert, const QStringList& named,
                                                              bool defaultValues)
{
    insertColumns.clear();
    drawing = -1;
    if (!identityColumn.types.isSharedWith(valueTypes))
        identityColumn = {valueTypes, IdentityColumn(valueTypes)};
    const QString column = identityColumn.column;
    if (column.isEmpty())
        return IdentityValues::None;
    const QString table = insert.object.name;
    const bool namesIt = named.contains(column, Qt::CaseInsensitive);
    if (identityInsert.contains(table.toLower())) {
        if (named.isEmpty() && !defaultValues)
            throw SqlError(8101, u"An explicit value for the identity column in table '%1' can only be specified when a column "
                                 "list is used and IDENTITY_INSERT is ON."_s.arg(table));
        if (!namesIt)
            throw SqlError(545, u"Explicit value must be specified for identity column in table '%1' either when "
                                "IDENTITY_INSERT is set to ON or when a replication user is inserting into a NOT FOR "
                                "REPLICATION identity column."_s.arg(table));
        return IdentityValues::Explicit;
    }
    if (namesIt)
        throw SqlError(
            544,
            u"Cannot insert explicit value for identity column in table '%1' when IDENTITY_INSERT is set to OFF."_s.arg(table));
    if (named.isEmpty() && !defaultValues) {
        // The values of an INSERT naming no columns go to every column but the IDENTITY one:
        // their positions skip it.
        const QString schema = insert.object.isTemp() ? u"temp"_s : SchemaName(schemaOf(insert.object.database));
        Prepared info(ownStatements, db, u"SELECT name, type FROM pragma_table_info(?1, ?2) WHERE type <> 'INTEGER'"_s, current);
        BindValue(info.handle(), 1, table);
        BindValue(info.handle(), 2, schema);
        QStringList columns;
        while (info.step()) {
            const auto text = [&](int i) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.handle(), i)));
            };
            valueTypes.insert(u'#' + QString::number(columns.size()), text(1));
            columns.append(QuoteName(text(0)));
        }
        valueTypes.remove(u'#' + QString::number(columns.size()));
        insertColumns = columns.join(u", "_s);
    }
    numbering.append(identityOf(insert.object));
    drawing = int(numbering.size()) - 1;
    return IdentityValues::Drawn;
}

// An INSERT's columns and source as SQLite takes them: `named` are the columns the statement
// names, `source` its rows.
QString Engine::Private::insertion(const QString& named, const QString& source) const
{
    const QString columns = named.isEmpty() ? insertColumns : named;
    if (drawing < 0)
        return (columns.isEmpty() ? QString() : u" ("_s + columns + u')') + source;
    const QString identityColumn = QuoteName(numbering.at(drawing)->column);
    if (source == DefaultValues)
        return u" ("_s + identityColumn + u") VALUES ("_s + drawnValue().chopped(2) + u')';
    const QString all = u" ("_s + identityColumn + (columns.isEmpty() ? QString() : u", "_s + columns) + u')';
    if (source.startsWith(u" VALUES"_s)) // each row opens with its drawn value
        return all + source;
    // Kept whole first, so that the values follow the rows' order, an ORDER BY's included.
    return all + u" WITH \"__tsql_rows\" AS MATERIALIZED ("_s + source.mid(1) + u") SELECT "_s + drawnValue()
           + u"* FROM \"__tsql_rows\""_s;
}

QString Engine::Private::drawnValue() const
{
    return drawing < 0 ? QString() : u"tsql_identity("_s + QString::number(drawing) + u"), "_s;
}

// Runs a change's work (giving the rows it changed) in its savepoint, or without one when
// SQLite's own rollback of the statement undoes it whole (`undone`). The values an INSERT
// drew are kept with its rows, or after its rollback when it fails; explicit values beyond
// the last one given move the numbering on.
void Engine::Private::changeRows(IdentityValues values, const ObjectName& table, bool undone, const std::function<qint64()>& work)
{
    if (undone) {
        work();
        return;
    }
    const std::shared_ptr<Identity> drawnColumn = values == IdentityValues::Drawn ? numbering.last() : nullptr;
    const auto done = qScopeGuard([&] {
        drawing = -1;
        if (drawnColumn)
            numbering.removeLast();
    });
    try {
        atomically([&] {
            const qint64 changed = work();
            if (drawnColumn)
                keepIdentity(*drawnColumn);
            else if (values == IdentityValues::Explicit && changed > 0)
                moveIdentityOn(table);
        });
    } catch (...) {
        try {
            if (drawnColumn)
                keepIdentity(*drawnColumn);
        } catch (...) {
            // The statement's own failure is the one to report.
        }
        throw;
    }
}

void Engine::Private::moveIdentityOn(const ObjectName& table)
{
    const std::shared_ptr<Identity> column = identityOf(table);
    Prepared extreme(ownStatements, db,
                     u"SELECT "_s + (column->increment > 0 ? u"max("_s : u"min("_s) + QuoteName(column->column) + u") FROM "_s
                         + tableReference(table, false),
                     current);
    if (extreme.step() && sqlite3_column_type(extreme.handle(), 0) != SQLITE_NULL) {
        const qint64 value = sqlite3_column_int64(extreme.handle(), 0);
        if (column->movedBy(value)) {
            column->current = value;
            keepIdentity(*column);
        }
    }
}

void Engine::Private::setIdentityInsert(const TsqlNode& node)
{
    const QHash<QString, QString> types = columnTypes(node.object);
    if (types.isEmpty())
        throw InvalidObjectName(node.object.name);
    if (IdentityColumn(types).isEmpty())
        throw SqlError(8106,
                       u"Table '%1' does not have the identity property. Cannot perform SET operation."_s.arg(node.object.name));
    const QString table = node.object.name.toLower();
    if (!node.flag) {
        identityInsert.remove(table);
        return;
    }
    if (!identityInsert.isEmpty() && !identityInsert.contains(table))
        throw SqlError(8107, u"IDENTITY_INSERT is already ON for table '%1'. Cannot perform SET operation for table '%2'."_s.arg(
                                 *identityInsert.cbegin(), node.object.name));
    identityInsert.insert(table);
}

// The table's IDENTITY column and its numbering (the one in progress when an INSERT draws
// from it now), or nullptr when it has none.
std::shared_ptr<Engine::Private::Identity> Engine::Private::identityOf(const ObjectName& table)
{
    auto column = std::make_shared<Identity>();
    column->database = table.isTemp() ? QString() : (table.database.isEmpty() ? current : table.database);
    column->table = table.name;
    for (const std::shared_ptr<Identity>& drawing : std::as_const(numbering))
        if (drawing->key() == column->key())
            return drawing;
    const QString schema = identitySchema(*column);
    const int version = schemaVersion(schema);
    const qint64 data = dataVersion(schema);
    const auto known = knownIdentities.constFind(column->key());
    if (known != knownIdentities.cend() && known->schemaVersion == version && known->dataVersion == data)
        return std::make_shared<Identity>(known->identity);
    column->column = IdentityColumn(columnTypes(table));
    if (column->column.isEmpty())
        return nullptr;
    readIdentity(*column);
    const auto given = drawn.constFind(column->key());
    if (given != drawn.cend() && given->current && column->movedBy(*given->current))
        column->current = given->current;
    knownIdentities.insert(column->key(), {*column, version, data});
    return column;
}

QString Engine::Private::identitySchema(const Identity& column)
{
    return column.database.isEmpty() ? u"temp"_s : schemaOf(column.database);
}

// The numbering as the database keeps it. A table from before __tsql_identity numbers from
// 1 by 1, on from the last value SQLite's own numbering gave or its largest value.
void Engine::Private::readIdentity(Identity& column)
{
    const QString schema = identitySchema(column);
    if (exists(schema, u"__tsql_identity"_s)) {
        Prepared query(ownStatements, db,
                       u"SELECT type, seed, increment, current FROM "_s + schema + u".__tsql_identity WHERE table_name = ?1"_s,
                       current);
        BindValue(query.handle(), 1, column.table);
        if (query.step()) {
            column.type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0)));
            column.seed = sqlite3_column_int64(query.handle(), 1);
            column.increment = sqlite3_column_int64(query.handle(), 2);
            if (sqlite3_column_type(query.handle(), 3) != SQLITE_NULL)
                column.current = sqlite3_column_int64(query.handle(), 3);
            column.registered = true;
            return;
        }
    }
    column.type = u"int"_s;
    const bool sequenced = exists(schema, u"sqlite_sequence"_s);
    Prepared query(
        ownStatements, db,
        sequenced ? QString(u"SELECT seq FROM "_s + schema + u".sqlite_sequence WHERE name = ?1"_s)
                  : QString(u"SELECT max("_s + QuoteName(column.column) + u") FROM "_s + schema + u'.' + QuoteName(column.table)),
        current);
    if (sequenced)
        BindValue(query.handle(), 1, column.table);
    if (query.step() && sqlite3_column_type(query.handle(), 0) != SQLITE_NULL)
        column.current = sqlite3_column_int64(query.handle(), 0);
}

// Keeps the numbering after an INSERT. Inside a transaction it is written when the
// transaction commits (or, rolled back, after it); inside the statement firing a trigger it is
// written now and kept apart, as that statement may still roll back.
void Engine::Private::keepIdentity(Identity& column)
{
    if (const auto known = knownIdentities.find(column.key()); known != knownIdentities.end())
        known->identity = column;
    if (tranCount > 0 || !firing.isEmpty())
        drawn.insert(column.key(), column);
    if (tranCount == 0)
        storeIdentity(column);
}

void Engine::Private::storeIdentity(Identity& column)
{
    const QString schema = identitySchema(column);
    if (!column.registered)
        CreateIdentityTable(db, schema);
    Prepared upsert(ownStatements, db,
                    u"INSERT INTO "_s + schema
                        + u".__tsql_identity (table_name, type, seed, increment, current) VALUES (?1, ?2, ?3, ?4, ?5) "
                          "ON CONFLICT (table_name) DO UPDATE SET current = excluded.current"_s,
                    current);
    BindValue(upsert.handle(), 1, column.table);
    BindValue(upsert.handle(), 2, column.type);
    BindValue(upsert.handle(), 3, column.seed);
    BindValue(upsert.handle(), 4, column.increment);
    BindValue(upsert.handle(), 5, column.current ? QVariant(*column.current) : QVariant());
    upsert.run();
    column.registered = true;
}

// Once no transaction is open, the values given inside the last one are written back where
// it rolled them back. A failure keeps them for the next time.
void Engine::Private::keepDrawnValues() noexcept
{
    if (drawn.isEmpty() || inTransaction())
        return;
    try {
        writeDrawnValues();
        drawn.clear();
    } catch (...) {
    }
}

// The values given inside a transaction, written where the database has them not yet.
void Engine::Private::writeDrawnValues()
{
    for (const Identity& given : std::as_const(drawn)) {
        if (!exists(identitySchema(given), given.table) || !given.current)
            continue;
        Identity stored = given;
        stored.current.reset();
        stored.registered = false;
        readIdentity(stored);
        if (stored.movedBy(*given.current)) {
            stored.current = given.current;
            storeIdentity(stored);
        }
    }
}

void Engine::Private::registerIdentity(const ObjectName& table, const ColumnDefinition& column)
{
    Identity identity;
    identity.database = table.isTemp() ? QString() : (table.database.isEmpty() ? current : table.database);
    identity.table = table.name;
    identity.column = column.name;
    identity.type = column.type.declaration();
    identity.seed = column.identitySeed;
    identity.increment = column.identityIncrement;
    const QString schema = identitySchema(identity);
    CreateIdentityTable(db, schema);
    Prepared replace(ownStatements, db,
                     u"INSERT OR REPLACE INTO "_s + schema
                         + u".__tsql_identity (table_name, type, seed, increment, current) VALUES (?1, ?2, ?3, ?4, NULL)"_s,
                     current);
    BindValue(replace.handle(), 1, identity.table);
    BindValue(replace.handle(), 2, identity.type);
    BindValue(replace.handle(), 3, identity.seed);
    BindValue(replace.handle(), 4, identity.increment);
    replace.run();
    drawn.remove(identity.key());
    knownIdentities.remove(identity.key());
}

void Engine::Private::forgetIdentityValues(const ObjectName& table, bool dropped)
{
    Identity identity;
    identity.database = table.isTemp() ? QString() : (table.database.isEmpty() ? current : table.database);
    identity.table = table.name;
    drawn.remove(identity.key());
    knownIdentities.remove(identity.key());
    const QString schema = identitySchema(identity);
    if (!exists(schema, u"__tsql_identity"_s))
        return;
    Prepared forget(ownStatements, db,
                    dropped ? u"DELETE FROM "_s + schema + u".__tsql_identity WHERE table_name = ?1"_s
                            : u"UPDATE "_s + schema + u".__tsql_identity SET current = NULL WHERE table_name = ?1"_s,
                    current);
    BindValue(forget.handle(), 1, table.name);
    forget.run();
}

void Engine::Private::DrawIdentity(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    AnswerFunction(context, [&] {
        const int index = sqlite3_value_int(argv[0]);
        if (index < 0 || index >= self->numbering.size())
            throw SqlError(8624, u"Internal SQL Server error."_s);
        sqlite3_result_int64(context, self->numbering.at(index)->draw());
    });
}

void Engine::Private::IdentityFact(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    const auto* fact = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!fact || !name) {
        sqlite3_result_null(context);
        return;
    }
    AnswerFunction(context, [&] {
        const ObjectName table = ObjectNamed(QString::fromUtf8(name));
        const QString schema = table.isTemp() ? u"temp"_s : self->schemaOf(table.database);
        const std::shared_ptr<Identity> column =
            table.name.isEmpty() || !self->exists(schema, table.name) ? nullptr : self->identityOf(table);
        if (!column) {
            sqlite3_result_null(context);
            return;
        }
        const QByteArray which(fact);
        sqlite3_result_int64(context, which == "seed"   ? column->seed
                                      : which == "incr" ? column->increment
                                      : column->current ? *column->current
                                                        : column->seed);
    });
}

} // namespace sqlsrv
