// Stored procedures and dynamic SQL: CREATE PROCEDURE keeps the definition in the
// database, EXEC runs its body with the parameters as variables of its own (OUTPUT ones
// copied back), EXEC ('...') and sp_executesql compile and run a batch, INSERT ... EXEC
// stores a procedure's rows; sp_helptext and xp_cmdshell are the server's own.
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/SqlError.h"

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// SQL Server refuses a call that passes more arguments than the procedure has parameters,
// or names one it does not have, before any of it runs.
void CheckArguments(const QString& name, const QList<ProcedureParameter>& parameters,
                    const QList<Engine::Private::Argument>& arguments)
{
    // Positional arguments are counted by their index among all arguments, named ones included, so
    // a procedure with two parameters called as (@a = 1, 2, 3) is refused at index 2. A named
    // argument must equal a parameter's name exactly, since QString comparison here is
    // case-sensitive.
    for (qsizetype a = 0; a < arguments.size(); ++a) {
        const QString& named = arguments.at(a).first;
        if (named.isEmpty() && a >= parameters.size())
            throw SqlError(8144, u"Procedure or function %1 has too many arguments specified."_s.arg(name));
        if (!named.isEmpty() && std::none_of(parameters.cbegin(), parameters.cend(),
                                             [&](const ProcedureParameter& parameter) { return parameter.name == named; }))
            throw SqlError(8145, u"%1 is not a parameter for procedure %2."_s.arg(named, name));
    }
}

} // namespace

// Handles two built-in names first. Otherwise it reads the definition from the schema's
// __tsql_procedures, parses it (cached by its text) and checks the arguments. It then runs the
// body with a fresh variable scope and collects OUTPUT values. The caller's variables, types,
// SCOPE_IDENTITY and #temp tables are restored on both the normal and the throwing path. It
// returns the RETURN value, or 0.
QVariant Engine::Private::callProcedure(const ObjectName& name, const QList<Argument>& arguments, QHash<QString, QVariant>* outputs)
{
    // Only the built-in names are compared in lower case. A stored procedure is looked up with its
    // name bound as given.
    const QString lower = name.name.toLower();
    if (lower == u"xp_cmdshell"_s)
        throw SqlError(
            15281,
            u"SQL Server blocked access to procedure 'sys.xp_cmdshell' of component 'xp_cmdshell' because this component is turned off as part of the security configuration for this server. A system administrator can enable the use of 'xp_cmdshell' by using sp_configure. For more information about enabling 'xp_cmdshell', search for 'xp_cmdshell' in SQL Server Books Online."_s);
    if (lower == u"sp_helptext"_s) {
        if (arguments.isEmpty())
            throw SqlError(201, u"Procedure or function 'sp_helptext' expects parameter '@objname', which was not supplied."_s);
        // The first argument is used whatever name it was passed under. DEFAULT has no value, so
        // it becomes an empty QVariant, whose text is empty.
        helpText(arguments.first().second.value_or(QVariant()).toString());
        return 0;
    }
    // schemaOf may attach the database's file, so this must run before the schema is queried.
    const QString schema = schemaOf(name.database);
    QString definition;
    // A database that never stored a procedure has no such table; the call then falls through to
    // the not-found error instead of an SQLite error about a missing table.
    if (exists(schema, u"__tsql_procedures"_s)) {
        Prepared query(db, u"SELECT definition FROM "_s + schema + u".__tsql_procedures WHERE name = ?1"_s, QString(), current);
        BindValue(query.handle(), 1, name.name);
        if (query.step())
            definition = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0)));
    }
    // An empty stored definition is treated like no row at all.
    if (definition.isEmpty())
        throw CouldNotFindProcedure(name.name);
    // The depth is checked before it is incremented: the outermost call enters at 0, so 32 nested
    // calls run and the 33rd is refused.
    if (procedureDepth >= 32)
        throw SqlError(217, u"Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32)."_s);
    // The cache is keyed by the definition text, so a replaced procedure with new text is parsed
    // again. The entry for the old text stays, since this code only inserts.
    TsqlNodePtr procedure = procedureCache.value(definition);
    if (!procedure) {
        // The definition is a single CREATE PROCEDURE batch. Its first statement's node carries
        // the parameters and, as children, the body.
        const QList<Statement> statements = ParseBatch(definition);
        procedure = std::static_pointer_cast<const Parsed>(statements.first().parsed)->node;
        procedureCache.insert(definition, procedure);
    }
    // Arguments are checked before any caller state is swapped out, so a refused call changes
    // nothing.
    CheckArguments(name.name, procedure->parameters, arguments);
    // The procedure's parameters are its own variables, apart from the caller's.
    QHash<QString, QVariant> savedVariables;
    QHash<QString, TsqlType> savedTypes;
    // Swapping leaves the caller's variables in the saved hashes and starts the procedure with
    // empty ones. Both exits swap them back.
    savedVariables.swap(variables);
    savedTypes.swap(types);
    ++procedureDepth;
    // #temp tables that exist before the call survive it; those the procedure made are dropped
    // when it ends.
    const QStringList outerTempTables = tempTables();
    // The procedure's SCOPE_IDENTITY starts empty, and the caller's value comes back afterwards.
    // @@IDENTITY is not saved, so the procedure's inserts stay visible through it.
    const QVariant savedScopeIdentity = std::exchange(scopeIdentity, QVariant());
    QVariant result = 0;
    try {
        // For each parameter, the last matching argument wins: a named one by equal name, a
        // positional one by index. With parameters @a, @b and arguments (5, @b = 7), @a gets 5
        // from index 0 and @b gets 7.
        for (int i = 0; i < procedure->parameters.size(); ++i) {
            const ProcedureParameter& parameter = procedure->parameters.at(i);
            types.insert(parameter.name, parameter.type);
            std::optional<QVariant> value; // none: not passed, or passed as DEFAULT
            for (int a = 0; a < arguments.size(); ++a) {
                const bool named = !arguments.at(a).first.isEmpty();
                if ((named && arguments.at(a).first == parameter.name) || (!named && a == i))
                    value = arguments.at(a).second;
            }
            // Reached when the parameter was not passed or was passed as DEFAULT. Its declared
            // default is evaluated against the procedure node, and a parameter without one raises
            // 201.
            if (!value) {
                if (!parameter.hasDefault)
                    throw SqlError(201, u"Procedure or function '%1' expects parameter '%2', which was not supplied."_s.arg(
                                            name.name, parameter.name));
                value = evaluate(parameter.defaultValue, *procedure);
            }
            assign(parameter.name, *value);
        }
        // result stays 0 unless the body ends with Flow::Return. It then takes returnValue, which
        // this reset makes 0 where nothing assigned it.
        returnValue = 0;
        // inDatabase switches current only for a non-empty database and restores it even when the
        // body throws.
        if (inDatabase(name.database, [&] { return runBlock(procedure->children); }) == Flow::Return)
            result = returnValue;
        // OUTPUT values go back by name and by position ("#0", "#1", ...).
        if (outputs)
            for (int i = 0; i < procedure->parameters.size(); ++i) {
                const ProcedureParameter& parameter = procedure->parameters.at(i);
                if (parameter.output) {
                    // Each OUTPUT value is stored both by name and as "#i", so runExec finds it
                    // whether the caller passed that argument by name or by position.
                    outputs->insert(parameter.name, variables.value(parameter.name));
                    outputs->insert(u'#' + QString::number(i), variables.value(parameter.name));
                }
            }
    } catch (...) {
        // Undoes the same state as the normal exit below, in the same order, before rethrowing.
        --procedureDepth;
        variables.swap(savedVariables);
        types.swap(savedTypes);
        scopeIdentity = savedScopeIdentity;
        dropTempTablesBut(outerTempTables);
        throw;
    }
    --procedureDepth;
    variables.swap(savedVariables);
    types.swap(savedTypes);
    scopeIdentity = savedScopeIdentity;
    dropTempTablesBut(outerTempTables);
    return result;
}

QStringList Engine::Private::tempTables()
{
    // Only temp-schema tables whose name begins with '#' are taken, so the pseudo tables of
    // triggers are never listed or dropped here.
    Prepared query(db, u"SELECT name FROM temp.sqlite_master WHERE type = 'table' AND substr(name, 1, 1) = '#'"_s, QString(),
                   current);
    QStringList names;
    while (query.step())
        names.append(ReadCell(query.handle(), 0).toString());
    return names;
}

// A #temp table made by a procedure lives until the procedure ends, as in SQL Server.
void Engine::Private::dropTempTablesBut(const QStringList& kept)
{
    // Names are compared exactly against the list taken before the call.
    for (const QString& name : tempTables())
        if (!kept.contains(name))
            sqlite3_exec(db, (u"DROP TABLE temp."_s + QuoteName(name)).toUtf8().constData(), nullptr, nullptr, nullptr);
}

void Engine::Private::runExec(const TsqlNode& node)
{
    // DEFAULT keeps its place, so that the arguments after it meet their own parameters.
    QList<Argument> arguments;
    for (const ExecArgument& argument : node.arguments)
        arguments.append({argument.parameter, argument.isDefault ? std::nullopt : std::optional(evaluate(argument.value, node))});
    QHash<QString, QVariant> outputs;
    const int tranCountBefore = tranCount;
    const QVariant result = callProcedure(node.object, arguments, &outputs);
    // OUTPUT arguments take the procedure's parameters back, by name or by position.
    for (int i = 0; i < node.arguments.size(); ++i) {
        const ExecArgument& argument = node.arguments.at(i);
        if (!argument.output)
            continue;
        // A positional OUTPUT argument at index i reads key "#i". This matches callProcedure's key
        // for parameter i.
        const QString parameter = argument.parameter.isEmpty() ? u'#' + QString::number(i) : argument.parameter;
        if (outputs.contains(parameter))
            assign(argument.variable, outputs.value(parameter));
    }
    // The first variable of the node receives the procedure's return status.
    if (!node.variables.isEmpty())
        assign(node.variables.first(), result);
    // A procedure leaves the transaction count as it found it; the EXEC fails when it does not,
    // with the transaction as the procedure left it.
    if (tranCount != tranCountBefore)
        throw SqlError(266, u"Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. "
                            "Previous count = %1, current count = %2."_s.arg(tranCountBefore)
                                .arg(tranCount));
}

void Engine::Private::runBatchText(const QString& text)
{
    BatchReader reader(text);
    // Each statement goes through run, so a failing one is recorded and the next runs, unless run
    // lets the failure end the batch.
    while (const std::optional<Statement> statement = reader.next())
        run(*std::static_pointer_cast<const Parsed>(statement->parsed)->node);
}

void Engine::Private::runExecDynamic(const TsqlNode& node)
{
    // The text is evaluated in the caller's variables, before they are swapped out.
    const QString text = evaluate(node.sql, node).toString();
    // Dynamic SQL has variables of its own: sp_executesql's declared parameters only.
    QHash<QString, QVariant> savedVariables;
    QHash<QString, TsqlType> savedTypes;
    QList<QPair<QString, QVariant>> values;
    // Argument 0 is the declarations string, so values start at argument 1. They are evaluated
    // while the caller's variables are still in place.
    for (int i = 1; i < node.arguments.size(); ++i)
        values.append({node.arguments.at(i).parameter, evaluate(node.arguments.at(i).value, node)});
    // EXEC ('...') has no arguments, so the batch runs with no variables at all.
    const QString declarations = node.arguments.isEmpty() ? QString() : evaluate(node.arguments.first().value, node).toString();
    savedVariables.swap(variables);
    savedTypes.swap(types);
    try {
        if (!declarations.trimmed().isEmpty()) {
            const QList<Statement> declare = ParseBatch(u"DECLARE "_s + declarations);
            const TsqlNode& declaration = *std::static_pointer_cast<const Parsed>(declare.first().parsed)->node;
            runDeclare(declaration);
            for (int i = 0; i < values.size(); ++i) {
                // An unnamed value takes the declared variable at its own index. For N'@x int, @y
                // int', 1, 2 this gives @x = 1 and @y = 2. Past the last declared variable,
                // value(i) gives an empty name.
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
    // Pointing results at a local list captures the called statement's result sets instead of
    // returning them to the client.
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
    // valueTypes and numberInsert set the rendering state that insertion() and drawnValue() read
    // below.
    valueTypes = columnTypes(node.object);
    const IdentityValues values = numberInsert(node, node.names, false);
    QStringList columns;
    for (const QString& c : node.names)
        columns.append(QuoteName(c));
    // drawing is saved because a trigger fired by an earlier row's INSERT renders its own and
    // moves it. It is put back before each result set's statement is built.
    const int drew = drawing;
    const qint64 givenBefore = identitiesGiven;
    qint64 lastRow = 0;
    changeRows(values, node.object, false, [&] {
        for (const ado::Result& result : produced) {
            if (!result.hasRows)
                continue;
            drawing = drew; // a trigger's INSERT of the rows before renders its own
            QStringList marks;
            // There is one placeholder per column of the result set: three columns give "?1, ?2,
            // ?3".
            for (int i = 0; i < result.rowSet.columns.size(); ++i)
                marks.append(u'?' + QString::number(i + 1));
            // One statement is prepared per result set, then reset and rebound for each of its
            // rows.
            Prepared insert(db,
                            u"INSERT INTO "_s + target
                                + insertion(columns.join(u", "_s), u" VALUES ("_s + drawnValue() + marks.join(u", "_s) + u')'),
                            node.text, current);
            for (const auto& row : result.rowSet.rows) {
                sqlite3_reset(insert.handle());
                for (int i = 0; i < row.size(); ++i)
                    BindValue(insert.handle(), i + 1, row.at(i));
                insert.run();
                // The rowid of the last inserted row is kept for noteIdentity after the loop.
                lastRow = sqlite3_last_insert_rowid(db);
                ++count;
            }
        }
        return count;
    });
    noteIdentity(values, count, lastRow, givenBefore);
    addCount(count);
}

void Engine::Private::runCreateProcedure(const TsqlNode& node)
{
    const QString schema = schemaOf(node.object.database);
    atomically([&] {
        ensureSystemTables(schema);
        const bool replace = node.flag;
        // node.flag asks to replace an existing procedure rather than create one.
        const bool present = [&] {
            Prepared query(db, u"SELECT 1 FROM "_s + schema + u".__tsql_procedures WHERE name = ?1"_s, node.text, current);
            BindValue(query.handle(), 1, node.object.name);
            return query.step();
        }();
        // Creating fails if a procedure of that name is stored, or if exists() finds the name in
        // the schema.
        if (!replace && (present || exists(schema, node.object.name)))
            throw SqlError(2714, u"There is already an object named '%1' in the database."_s.arg(node.object.name));
        // Replacing requires that a procedure of that name is already stored.
        if (replace && !present)
            throw InvalidObjectName(node.object.name);
        Prepared store(
            db, u"INSERT OR REPLACE INTO "_s + schema + u".__tsql_procedures (name, definition, crdate) VALUES (?1, ?2, ?3)"_s,
            node.text, current);
        BindValue(store.handle(), 1, node.object.name);
        // The stored definition is node.source, the text the procedure is later parsed from.
        BindValue(store.handle(), 2, node.source);
        BindValue(store.handle(), 3, CurrentDateTimeText());
        store.run();
    });
}

void Engine::Private::runDropObject(const TsqlNode& node, const QString& table, const QString& kind)
{
    const QString schema = schemaOf(node.object.database);
    bool dropped = false;
    // The system table named by `table` may not exist in that schema yet. In that case nothing is
    // deleted and the drop fails below.
    if (exists(schema, table)) {
        atomically([&] {
            Prepared drop(db, u"DELETE FROM "_s + schema + u'.' + table + u" WHERE name = ?1"_s, node.text, current);
            BindValue(drop.handle(), 1, node.object.name);
            drop.run();
            // sqlite3_changes counts the rows this DELETE removed, so no matching name leaves
            // dropped false.
            dropped = sqlite3_changes(db) > 0;
        });
    }
    if (!dropped)
        throw SqlError(
            3701,
            u"Cannot drop the %1 '%2', because it does not exist or you do not have permission."_s.arg(kind, node.object.name),
            11);
}

} // namespace sqlsrv
