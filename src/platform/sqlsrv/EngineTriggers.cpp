// T-SQL triggers: CREATE TRIGGER keeps the definition in the database; each session lays
// TEMP triggers on its connection that fire the body for each row, with "inserted" and
// "deleted" as tables of the temp schema. ALTER TABLE ... DISABLE TRIGGER switches them off
// in the database itself, for every session, until enabled.
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/SqlError.h"

namespace sqlsrv {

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
        BindValue(store.handle(), 5, CurrentDateTimeText());
        try {
            store.run();
        } catch (const SqlError&) {
            throw SqlError(2714, QStringLiteral("There is already an object named '%1' in the database.").arg(node.object.name));
        }
    });
    syncTriggers(schema);
}

void Engine::Private::forgetTriggers(const QString& schema)
{
    const QString key = SchemaName(schema);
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
}

// Lays this connection's TEMP triggers for the T-SQL triggers a schema stores: a BEFORE
// trigger keeps the old row of an UPDATE or DELETE, an AFTER trigger fires the body. A
// switched-off trigger (ALTER TABLE ... DISABLE TRIGGER) is skipped by the WHEN clause.
void Engine::Private::syncTriggers(const QString& schema)
{
    const QString key = SchemaName(schema);
    forgetTriggers(schema);
    triggerSignatures.insert(schema, triggerSignature(schema));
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

// What the stored triggers of a schema are, in short: changes when one is created or
// dropped, by this session or another.
QString Engine::Private::triggerSignature(const QString& schema)
{
    if (!exists(schema, u"__tsql_triggers"_qs))
        return QString();
    Prepared query(db, u"SELECT group_concat(rowid || ':' || crdate) FROM "_qs + schema + u".__tsql_triggers"_qs,
                   QString(), current);
    query.step();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0));
    return text ? QString::fromUtf8(text) : u"-"_qs;
}

// Before rows change, takes up the triggers other sessions created or dropped meanwhile.
// (Not while a trigger runs: SQLite cannot drop a trigger that is running.)
void Engine::Private::refreshTriggers()
{
    if (!firing.isEmpty())
        return;
    QStringList schemas{u"main"_qs};
    schemas += attached.values();
    for (const QString& schema : schemas)
        if (triggerSignatures.value(schema) != triggerSignature(schema))
            syncTriggers(schema);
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
        inDatabase(databaseOfSchema(trigger.schema), [&] { return runBlock(node.children); });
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

} // namespace sqlsrv
