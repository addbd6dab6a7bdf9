// T-SQL triggers: CREATE TRIGGER keeps the definition in the database; each session lays
// TEMP triggers on its connection that fire the body for each row, with "inserted" and
// "deleted" as tables of the temp schema. ALTER TABLE ... DISABLE TRIGGER switches them off
// in the database itself, for every session, until enabled; a session lays no TEMP trigger
// for a trigger switched off, so that a table whose triggers are all off changes its rows at
// SQLite's own speed.
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/SqlError.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sqlsrv {

void Engine::Private::runCreateTrigger(const TsqlNode& node)
{
    const QString schema = schemaOf(node.object.database);
    if (!exists(schema, node.table.name))
        throw InvalidObjectName(node.table.name);
    atomically([&] {
        ensureSystemTables(schema);
        if (exists(schema, node.object.name))
            throw SqlError(2714, u"There is already an object named '%1' in the database."_s.arg(node.object.name));
        Prepared store(db,
                       u"INSERT INTO "_s + schema
                           + u".__tsql_triggers (name, table_name, events, definition, crdate) "
                             "VALUES (?1, ?2, ?3, ?4, ?5)"_s,
                       node.text, current);
        BindValue(store.handle(), 1, node.object.name);
        BindValue(store.handle(), 2, node.table.name);
        BindValue(store.handle(), 3, node.names.join(u','));
        BindValue(store.handle(), 4, node.source);
        BindValue(store.handle(), 5, CurrentDateTimeText());
        try {
            store.run();
        } catch (const SqlError&) {
            throw SqlError(2714, u"There is already an object named '%1' in the database."_s.arg(node.object.name));
        }
    });
    syncTriggers(schema);
}

void Engine::Private::forgetTriggers(const QString& schema)
{
    const QString key = SchemaName(schema);
    QStringList stale;
    {
        Prepared query(
            db,
            u"SELECT name, type FROM temp.sqlite_master WHERE type IN ('trigger', 'table') AND substr(name, 1, length(?1)) = ?1"_s,
            QString(), current);
        BindValue(query.handle(), 1, QString(u"__tsql_"_s + key + u'_'));
        while (query.step())
            stale.append((sqlite3_column_text(query.handle(), 1)[1] == 'r' ? u"DROP TRIGGER temp."_s : u"DROP TABLE temp."_s)
                         + QuoteName(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0)))));
    }
    for (const QString& sql : stale)
        Exec(db, sql);
    for (auto it = triggers.begin(); it != triggers.end();)
        it = it->schema == schema ? triggers.erase(it) : std::next(it);
}

// Lays this connection's TEMP triggers anew for the T-SQL triggers a schema stores.
void Engine::Private::syncTriggers(const QString& schema)
{
    forgetTriggers(schema);
    staleTriggers.remove(schema);
    triggerSignatures.insert(schema, triggerSignature(schema));
    layTriggers(schema);
}

// Lays TEMP triggers for the schema's T-SQL triggers that are switched on and not laid yet:
// a BEFORE trigger keeps the old row of an UPDATE or DELETE, an AFTER trigger fires the
// body. A trigger switched off while a statement runs (by TRUNCATE, or by a trigger's body)
// is skipped by the WHEN clause until the triggers are laid anew.
void Engine::Private::layTriggers(const QString& schema)
{
    const QString key = SchemaName(schema);
    if (!exists(schema, u"__tsql_triggers"_s))
        return;
    struct Row
    {
        qint64 rowid;
        QString name, table, events, definition;
    };
    QList<Row> rows;
    {
        const QString switchedOn =
            exists(schema, u"__tsql_disabled_triggers"_s)
                ? u" WHERE NOT EXISTS (SELECT 1 FROM "_s + schema
                      + u".__tsql_disabled_triggers AS d WHERE d.table_name = t.table_name AND d.trigger_name IN ('*', t.name))"_s
                : QString();
        Prepared query(db,
                       u"SELECT rowid, name, table_name, events, definition FROM "_s + schema + u".__tsql_triggers AS t"_s
                           + switchedOn,
                       QString(), current);
        const auto text = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), i)));
        };
        while (query.step())
            rows.append({sqlite3_column_int64(query.handle(), 0), text(1), text(2), text(3), text(4)});
    }
    const auto laid = [&](const Row& row) {
        return std::any_of(triggers.cbegin(), triggers.cend(), [&](const Trigger& trigger) {
            return trigger.schema == schema && trigger.name.compare(row.name, Qt::CaseInsensitive) == 0;
        });
    };
    for (const Row& row : rows) {
        if (!exists(schema, row.table) || laid(row))
            continue;
        Trigger trigger;
        trigger.schema = schema;
        trigger.name = row.name;
        trigger.node = std::static_pointer_cast<const Parsed>(ParseBatch(row.definition).first().parsed)->node;
        const QString prefix = u"__tsql_"_s + key + u'_' + QString::number(row.rowid);
        trigger.inserted = prefix + u"_inserted"_s;
        trigger.deleted = prefix + u"_deleted"_s;
        trigger.stash = prefix + u"_stash"_s;
        const QString table = schema + u'.' + QuoteName(row.table);
        QStringList columns, declarations;
        {
            Prepared info(db, u"SELECT name FROM pragma_table_info(?1, ?2)"_s, QString(), current);
            BindValue(info.handle(), 1, row.table);
            BindValue(info.handle(), 2, key);
            while (info.step()) {
                const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.handle(), 0));
                columns.append(QuoteName(QString::fromUtf8(name)));
                declarations.append(columns.last() + u' ' + columnDeclaration(key, row.table, name));
            }
        }
        trigger.columns = columns.join(u", "_s);
        // "inserted" and "deleted" hold the table's values as the table does: the same
        // declared types, so the same affinities, and the same collations.
        for (const QString& pseudo : {trigger.inserted, trigger.deleted})
            Exec(db, u"CREATE TEMP TABLE "_s + QuoteName(pseudo) + u" ("_s + declarations.join(u", "_s) + u')');
        Exec(db, u"CREATE TEMP TABLE "_s + QuoteName(trigger.stash) + u" AS SELECT rowid AS __tsql_rid, * FROM "_s + table
                     + u" WHERE 0"_s);
        const int id = ++nextTrigger;
        triggers.insert(id, trigger);
        const QString enabled = u" WHEN NOT EXISTS (SELECT 1 FROM "_s + schema
                                + u".__tsql_disabled_triggers WHERE table_name = "_s + QuoteText(row.table)
                                + u" AND trigger_name IN ('*', "_s + QuoteText(row.name) + u"))"_s;
        const QString keep = u" BEGIN INSERT INTO "_s + QuoteName(trigger.stash) + u" SELECT rowid, * FROM "_s + table
                             + u" WHERE rowid = OLD.rowid; END"_s;
        for (const QString& event : row.events.split(u',')) {
            const QString name = prefix + u'_' + event;
            const QString on = u" ON "_s + table + enabled;
            if (event == u"insert"_s) {
                Exec(db, u"CREATE TEMP TRIGGER "_s + QuoteName(name) + u" AFTER INSERT"_s + on + u" BEGIN SELECT tsql_fire("_s
                             + QString::number(id) + u", NEW.rowid, NULL); END"_s);
            } else {
                const QString upper = event.toUpper();
                Exec(db, u"CREATE TEMP TRIGGER "_s + QuoteName(name + u"_old"_s) + u" BEFORE "_s + upper + on + keep);
                Exec(db, u"CREATE TEMP TRIGGER "_s + QuoteName(name) + u" AFTER "_s + upper + on + u" BEGIN SELECT tsql_fire("_s
                             + QString::number(id) + (event == u"update"_s ? u", NEW.rowid"_s : u", NULL"_s)
                             + u", OLD.rowid); END"_s);
            }
        }
    }
}

// A column's declared type and collation, as a column of another table declares them.
QString Engine::Private::columnDeclaration(const QString& schema, const QString& table, const char* column)
{
    const char* type = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, schema.toUtf8().constData(), table.toUtf8().constData(), column, &type, &collation,
                                      nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw TranslateError(db, QString(), current);
    const QString declared = type ? QString::fromUtf8(type) : QString();
    return collation && qstricmp(collation, "BINARY") != 0 ? declared + u" COLLATE "_s + QString::fromUtf8(collation) : declared;
}

// What the stored triggers of a schema are and which are switched off, in short: changes
// when one is created, dropped, switched off or on, by this session or another.
QString Engine::Private::triggerSignature(const QString& schema)
{
    if (!exists(schema, u"__tsql_triggers"_s))
        return QString();
    const QString switches = exists(schema, u"__tsql_disabled_triggers"_s)
                                 ? u"(SELECT group_concat(table_name || '.' || trigger_name, '/') FROM "_s + schema
                                       + u".__tsql_disabled_triggers)"_s
                                 : u"''"_s;
    Prepared query(ownStatements, db,
                   u"SELECT (SELECT group_concat(rowid || ':' || crdate) FROM "_s + schema + u".__tsql_triggers) || ' ' || "_s
                       + u"ifnull("_s + switches + u", '')"_s,
                   current);
    query.step();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0));
    return text ? QString::fromUtf8(text) : u"-"_s;
}

// After a trigger is switched off or on: the triggers laid anew at once; while a trigger
// runs (SQLite cannot drop a trigger that is running) only those switched on are laid, and
// the rest waits for the next change of rows outside any trigger.
void Engine::Private::triggersSwitched(const QString& schema)
{
    if (firing.isEmpty()) {
        syncTriggers(schema);
        return;
    }
    layTriggers(schema);
    staleTriggers.insert(schema);
}

// Before rows change, takes up the triggers other sessions created or dropped meanwhile, or
// a rollback took back. (Not while a trigger runs: SQLite cannot drop a trigger that is
// running.)
void Engine::Private::refreshTriggers()
{
    if (!firing.isEmpty())
        return;
    QStringList schemas{u"main"_s};
    schemas += attached.values();
    for (const QString& schema : schemas) {
        if (staleTriggers.contains(schema))
            syncTriggers(schema);
        const TriggerCheck last = triggerChecks.value(schema);
        const bool writing = sqlite3_txn_state(db, SchemaName(schema).toUtf8().constData()) == SQLITE_TXN_WRITE;
        // While this session holds the file's write lock no other connection commits to it:
        // what was compared in the same transaction still holds.
        if (writing && last.writing && last.undoings == undoings && last.commits == commits)
            continue;
        const TriggerCheck check{dataVersion(schema), undoings, commits, writing};
        if (last.dataVersion != check.dataVersion || last.undoings != undoings)
            if (triggerSignatures.value(schema) != triggerSignature(schema))
                syncTriggers(schema);
        triggerChecks.insert(schema, check);
    }
}

qint64 Engine::Private::dataVersion(const QString& schema)
{
    Prepared query(ownStatements, db, u"PRAGMA "_s + schema + u".data_version"_s, current);
    query.step();
    return sqlite3_column_int64(query.handle(), 0);
}

void Engine::Private::Fire(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    AnswerFunction(context, [&] {
        self->fire(sqlite3_value_int(argv[0]), argv[1], argv[2]);
        sqlite3_result_null(context);
    });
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
    Exec(db, u"DELETE FROM temp."_s + QuoteName(trigger.inserted) + u"; DELETE FROM temp."_s + QuoteName(trigger.deleted));
    if (sqlite3_value_type(newRow) != SQLITE_NULL) {
        Prepared copy(
            db, u"INSERT INTO temp."_s + QuoteName(trigger.inserted) + u" SELECT * FROM "_s + table + u" WHERE rowid = ?1"_s,
            QString(), current);
        sqlite3_bind_int64(copy.handle(), 1, sqlite3_value_int64(newRow));
        copy.run();
    }
    if (sqlite3_value_type(oldRow) != SQLITE_NULL) {
        const QString stash = u"temp."_s + QuoteName(trigger.stash);
        Prepared copy(db,
                      u"INSERT INTO temp."_s + QuoteName(trigger.deleted) + u" SELECT "_s + trigger.columns + u" FROM "_s + stash
                          + u" WHERE __tsql_rid = ?1"_s,
                      QString(), current);
        sqlite3_bind_int64(copy.handle(), 1, sqlite3_value_int64(oldRow));
        copy.run();
        Prepared forget(db, u"DELETE FROM "_s + stash + u" WHERE __tsql_rid = ?1"_s, QString(), current);
        sqlite3_bind_int64(forget.handle(), 1, sqlite3_value_int64(oldRow));
        forget.run();
    }
    QHash<QString, QVariant> savedVariables;
    QHash<QString, TsqlType> savedTypes;
    savedVariables.swap(variables);
    savedTypes.swap(types);
    const qint64 savedRowCount = rowCount;
    const QVariant savedScopeIdentity = std::exchange(scopeIdentity, QVariant());
    firing.append(id);
    try {
        inDatabase(databaseOfSchema(trigger.schema), [&] { return runBlock(node.children); });
    } catch (...) {
        firing.removeLast();
        variables.swap(savedVariables);
        types.swap(savedTypes);
        scopeIdentity = savedScopeIdentity;
        rolledBackInTrigger = rolledBackInTrigger && !firing.isEmpty();
        throw;
    }
    firing.removeLast();
    variables.swap(savedVariables);
    types.swap(savedTypes);
    rowCount = savedRowCount;
    scopeIdentity = savedScopeIdentity;
    // A ROLLBACK in it (or in a trigger it fired) fails the statement that fired the first
    // trigger, which rolls the transaction back and ends the batch.
    if (firing.isEmpty() && std::exchange(rolledBackInTrigger, false))
        throw SqlError(3609, u"The transaction ended in the trigger. The batch has been aborted."_s);
}

} // namespace sqlsrv
