// Statements that make or change tables: CREATE TABLE (the IDENTITY column as SQLite's row
// key, numbered as EngineChanges.cpp says; text columns compared without regard to case),
// ALTER COLUMN by rebuilding the table with its data, indexes and triggers, DROP TABLE,
// SELECT ... INTO and the trigger switches of ALTER TABLE.
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/Lexer.h"
#include "sqlsrv/SqlError.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// The column definitions of a CREATE TABLE text, split at the commas of its own level.
QStringList SplitDefinitions(const QString& body)
{
    // Commas split only at nesting depth 0 and outside quotes. For `"a" int, "b" decimal(18,2),
    // PRIMARY KEY ("a")` this gives three parts, because the comma in (18,2) sits at depth 1. An
    // empty body gives one empty part.
    QStringList parts;
    int depth = 0;
    QChar quote;
    int start = 0;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // Inside a quote only its closer ends it. A doubled quote ("") closes and at once reopens,
        // so an escaped quote never ends a name early.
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

// The row-key form keeps only the name and INTEGER PRIMARY KEY, so the IDENTITY column carries no
// declared type, NOT NULL, default or collation of its own.
QString Engine::Private::columnSql(const ColumnDefinition& column, bool rowidKey)
{
    if (rowidKey)
        return QuoteName(column.name) + u" INTEGER PRIMARY KEY"_s;
    QString sql = QuoteName(column.name) + u' ' + column.type.declaration();
    if (column.notNull)
        sql += u" NOT NULL"_s;
    if (column.hasDefault)
        sql += (column.defaultName.isEmpty() ? QString() : u" CONSTRAINT "_s + QuoteName(column.defaultName)) + u" DEFAULT ("_s
               + defaultSql(column) + u')';
    // Exact numeric and uniqueidentifier columns get the tsql collation as text columns do.
    if (column.type.isText() || column.type.isExact() || column.type.name == u"uniqueidentifier"_s)
        sql += u" COLLATE tsql"_s;
    if (column.primaryKey)
        sql += u" PRIMARY KEY"_s;
    if (column.unique)
        sql += u" UNIQUE"_s;
    return sql;
}

// An exact or float column's default is kept as the column keeps its values (a literal:
// ALTER TABLE ADD takes no other default); others as written.
QString Engine::Private::defaultSql(const ColumnDefinition& column)
{
    // Text and other non-numeric types keep their default expression as rendered. Exact, float and
    // real defaults are evaluated now, converted to the column's type and stored as a quoted
    // literal, or NULL when the conversion gives null.
    if (!column.type.isExact() && column.type.name != u"float"_s && column.type.name != u"real"_s)
        return render(column.defaultValue);
    const QVariant value = converted(evaluate(column.defaultValue, TsqlNode()), column.type);
    return value.isNull() ? u"NULL"_s : QuoteText(value.toString());
}

void Engine::Private::runCreateTable(const TsqlNode& node)
{
    const QString target = tableReference(node.object, false);
    // SQLite numbers rows itself only through an INTEGER PRIMARY KEY; an IDENTITY column
    // becomes that key, and a primary key declared elsewhere stays as a unique one.
    int identity = -1;
    // Only one IDENTITY column may be declared. It must be int, bigint, smallint, tinyint, or
    // decimal/numeric with scale 0 or less; decimal(10,2) raises 2749.
    for (int i = 0; i < node.columns.size(); ++i) {
        const ColumnDefinition& column = node.columns.at(i);
        if (!column.identity)
            continue;
        if (identity >= 0)
            throw SqlError(2744, u"Multiple identity columns specified for table '%1'. Only one identity column per table is "
                                 "allowed."_s.arg(node.object.name));
        static const QStringList whole = {u"int"_s, u"bigint"_s, u"smallint"_s, u"tinyint"_s};
        if (!whole.contains(column.type.name)
            && !((column.type.name == u"decimal"_s || column.type.name == u"numeric"_s) && column.type.scale <= 0))
            throw SqlError(2749, u"Identity column '%1' must be of data type int, bigint, smallint, tinyint, or decimal or "
                                 "numeric with a scale of 0, and constrained to be nonnullable."_s.arg(column.name));
        identity = i;
    }
    // With an IDENTITY column present, any other column marked PRIMARY KEY is declared UNIQUE
    // instead, since SQLite allows one primary key and the identity column holds it.
    QStringList parts;
    for (int i = 0; i < node.columns.size(); ++i) {
        ColumnDefinition column = node.columns.at(i);
        if (identity >= 0 && i != identity && column.primaryKey) {
            column.primaryKey = false;
            column.unique = true;
        }
        parts.append(columnSql(column, i == identity));
    }
    // A table-level PRIMARY KEY naming just the identity column is dropped as redundant. The match
    // is on the exact text `PRIMARY KEY ("col")` at the end. Any other primary key constraint is
    // rewritten as UNIQUE.
    for (QString constraint : node.constraintSql) {
        if (identity >= 0 && constraint.contains(u"PRIMARY KEY"_s)) {
            if (constraint.endsWith(u"PRIMARY KEY ("_s + QuoteName(node.columns.at(identity).name) + u')'))
                continue;
            constraint.replace(u"PRIMARY KEY"_s, u"UNIQUE"_s);
        }
        parts.append(constraint);
    }
    // The CREATE and the identity registration run in one atomically block, so the registration
    // goes with the table it describes.
    atomically([&] {
        Exec(db, u"CREATE TABLE "_s + target + u" ("_s + parts.join(u", "_s) + u')', node.text, current);
        if (identity >= 0)
            registerIdentity(node.object, node.columns.at(identity));
    });
}

namespace {

// The column a definition part names, or "" for a table constraint.
QString ColumnOf(const QString& part)
{
    // Returns the first token when it is a name or a bare word other than primary, unique or
    // constraint. Any other leading word is taken as a column name.
    const QList<Token> tokens = Tokenize(part);
    if (tokens.isEmpty() || (tokens.first().kind != Token::QuotedName && tokens.first().kind != Token::Word))
        return QString();
    const Token& first = tokens.first();
    if (first.kind == Token::Word && (first.is("primary") || first.is("unique") || first.is("constraint")))
        return QString();
    return first.text;
}

// The declared type of a column definition part ("\"FX\" decimal text(18,2) NOT NULL").
TsqlType TypeOf(const QString& part)
{
    // Parses everything after the first token, which is the column's name, as the type text.
    const QList<Token> tokens = Tokenize(part);
    return tokens.isEmpty() ? TsqlType() : ParseType(part.mid(tokens.first().end));
}

// A column definition without its DEFAULT clause (and that clause's constraint name).
QString WithoutDefault(const QString& part)
{
    // Matches an optional `CONSTRAINT "name"` and ` DEFAULT (`, then scans to the matching close
    // paren while skipping quoted text. For `"a" int DEFAULT ((0)) UNIQUE` depth goes 1, 2, 1, 0,
    // and i stops just past the last ')', leaving `"a" int UNIQUE`.
    static const QRegularExpression clause(uR"x(( CONSTRAINT "(?:[^"]|"")*")? DEFAULT \()x"_s);
    const QRegularExpressionMatch m = clause.match(part);
    if (!m.hasMatch())
        return part;
    int depth = 1;
    int i = int(m.capturedEnd());
    QChar quote;
    for (; i < part.size() && depth > 0; ++i) {
        const QChar c = part.at(i);
        if (!quote.isNull())
            quote = c == quote ? QChar() : quote;
        else if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
    }
    return part.left(m.capturedStart()) + part.mid(i);
}

} // namespace

// Rebuilds a table with its definition parts changed by `change`, keeping its rows,
// indexes and SQLite triggers: SQLite alters columns and constraints no other way.
void Engine::Private::rebuildTable(const TsqlNode& node, const std::function<void(QStringList&)>& change)
{
    // A temp table is looked up in the temp schema. Any other table is looked up in the schema its
    // database maps to.
    const QString schema = node.object.isTemp() ? u"temp"_s : schemaOf(node.object.database);
    QString createSql;
    QString table;
    QStringList dependents;
    {
        // The name is matched without case, but the stored spelling read into `table` is used from
        // here on, including for the dependents query.
        Prepared query(
            db, u"SELECT sql, name FROM "_s + schema + u".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"_s,
            node.text, current);
        BindValue(query.handle(), 1, node.object.name);
        if (!query.step())
            throw SqlError(4902, u"Cannot find the object \"%1\" because it does not exist or you do not have permissions."_s.arg(
                                     node.object.name));
        createSql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0)));
        table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 1)));
        // Only indexes and triggers with SQL text are kept. Indexes SQLite makes itself for UNIQUE
        // and PRIMARY KEY have no text, and the new CREATE TABLE makes them again.
        Prepared others(db,
                        u"SELECT sql FROM "_s + schema
                            + u".sqlite_master WHERE tbl_name = ?1 AND type IN ('index', 'trigger') AND sql IS NOT NULL"_s,
                        node.text, current);
        BindValue(others.handle(), 1, table);
        while (others.step())
            dependents.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(others.handle(), 0))));
    }
    // The first '(' and last ')' of the stored CREATE text bound the definition list.
    const int open = int(createSql.indexOf(u'('));
    const int close = int(createSql.lastIndexOf(u')'));
    QStringList parts = SplitDefinitions(createSql.mid(open + 1, close - open - 1));
    // The copied columns are those present before `change` runs, so a change may rewrite or add
    // definition parts, and every name listed here must still be a column afterwards.
    QStringList names;
    for (const QString& part : parts)
        if (!ColumnOf(part).isEmpty())
            names.append(QuoteName(ColumnOf(part)));
    // Each value defaults to the old column as it is. Table-constraint parts match no name, so
    // only column parts can swap in a conversion.
    change(parts);
    // A float or real column's values are written as floats (an exact number's text from a
    // column altered to float, or from an earlier build, becomes one).
    QStringList values = names;
    for (const QString& part : parts) {
        const TsqlType type = TypeOf(part);
        const qsizetype at = names.indexOf(QuoteName(ColumnOf(part)));
        if (at >= 0 && (type.name == u"float"_s || type.name == u"real"_s))
            values[at] = u"tsql_convert("_s + QuoteText(type.declaration()) + u", "_s + names.at(at) + u')';
    }
    // The rebuild creates the new table under a fixed name, fills it, drops the original and
    // renames the new one. All four steps run in one atomically block.
    const QString rebuilt = u"__tsql_rebuild"_s;
    const QString newSql = u"CREATE TABLE "_s + schema + u'.' + QuoteName(rebuilt) + u" ("_s + parts.join(u", "_s) + u')';
    atomically([&] {
        Exec(db, newSql, node.text, current);
        Exec(db,
             u"INSERT INTO "_s + schema + u'.' + QuoteName(rebuilt) + u" ("_s + names.join(u", "_s) + u") SELECT "_s
                 + values.join(u", "_s) + u" FROM "_s + schema + u'.' + QuoteName(table),
             node.text, current);
        Exec(db, u"DROP TABLE "_s + schema + u'.' + QuoteName(table), node.text, current);
        // With legacy_alter_table on, SQLite's RENAME does not rewrite or recheck other schema
        // objects' references. Views naming the table keep naming it, and the dropped table's
        // absence is not checked during the rename.
        Exec(db, u"PRAGMA legacy_alter_table = ON"_s);
        Exec(db, u"ALTER TABLE "_s + schema + u'.' + QuoteName(rebuilt) + u" RENAME TO "_s + QuoteName(table), node.text,
             current);
        Exec(db, u"PRAGMA legacy_alter_table = OFF"_s);
        // Dropping the old table dropped its indexes and triggers, so each saved statement is run
        // again against the renamed table.
        for (const QString& sql : dependents) {
            // CREATE INDEX "t.i" ON "t" ...: put it back in the table's schema.
            QString again = sql;
            // Outside main, the index name needs the schema prefix right after "INDEX " (six
            // characters) for the index to be made in that schema. A statement that already
            // carries the prefix is left as it is.
            const int nameAt = int(again.indexOf(u"INDEX "_s, 0, Qt::CaseInsensitive));
            if (nameAt >= 0 && !again.contains(u"INDEX "_s + schema + u'.', Qt::CaseInsensitive) && schema != u"main"_s)
                again.insert(nameAt + 6, schema + u'.');
            Exec(db, again, node.text, current);
        }
    });
}

// Returns the first part whose column name equals `column` regardless of case. Table constraints
// never match because their ColumnOf is empty.
int Engine::Private::columnPart(const QStringList& parts, const TsqlNode& node, const QString& column)
{
    for (int i = 0; i < parts.size(); ++i)
        if (ColumnOf(parts.at(i)).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    throw SqlError(4924, u"ALTER TABLE ALTER COLUMN failed because column '%1' does not exist in table '%2'."_s.arg(
                             column, node.object.name));
}

void Engine::Private::runAlterColumn(const TsqlNode& node)
{
    // Only the first column definition of the statement is applied.
    const ColumnDefinition& column = node.columns.first();
    rebuildTable(node, [&](QStringList& parts) {
        const int found = columnPart(parts, node, column.name);
        // Rewriting a key part through columnSql(column, false) would drop INTEGER PRIMARY KEY and
        // with it SQLite's row numbering.
        if (!parts.at(found).contains(u"PRIMARY KEY"_s, Qt::CaseInsensitive)) // the key column keeps its definition
            parts[found] = columnSql(column, false);
    });
}

// ADD CONSTRAINT ... DEFAULT ... FOR c, ADD CONSTRAINT ... PRIMARY KEY|UNIQUE (...), and
// DROP CONSTRAINT name.
void Engine::Private::runAlterConstraint(const TsqlNode& node)
{
    // node.name chooses the action: "default" replaces a column's default, "key" adds a PRIMARY
    // KEY or UNIQUE constraint, and anything else drops a named constraint.
    rebuildTable(node, [&](QStringList& parts) {
        if (node.name == u"default"_s) {
            ColumnDefinition column = node.columns.first();
            const int found = columnPart(parts, node, column.name);
            // The statement's column carries only its name and default, so the type comes from the
            // existing definition. defaultSql needs that type to store the value.
            column.type = TypeOf(parts.at(found));
            parts[found] = WithoutDefault(parts.at(found))
                           + (column.defaultName.isEmpty() ? QString() : u" CONSTRAINT "_s + QuoteName(column.defaultName))
                           + u" DEFAULT ("_s + defaultSql(column) + u')';
            return;
        }
        if (node.name == u"key"_s) {
            QString constraint = node.constraintSql.first();
            // Any part containing PRIMARY KEY counts, whether it is a column's or a table
            // constraint's.
            const bool hasKey = std::any_of(parts.cbegin(), parts.cend(), [](const QString& part) {
                return part.contains(u"PRIMARY KEY"_s, Qt::CaseInsensitive);
            });
            // The table's rows are already numbered by an IDENTITY key: the new key stays unique.
            if (hasKey)
                constraint.replace(u"PRIMARY KEY"_s, u"UNIQUE"_s);
            parts.append(constraint);
            return;
        }
        // The search goes by the quoted form QuoteName writes. A part that starts with it is a
        // table constraint and is removed. A column part with it before DEFAULT loses just its
        // default clause. Only the first match changes.
        const QString named = u"CONSTRAINT "_s + QuoteName(node.names.first());
        for (int i = 0; i < parts.size(); ++i) {
            if (parts.at(i).startsWith(named, Qt::CaseInsensitive)) {
                parts.removeAt(i);
                return;
            }
            if (parts.at(i).contains(named + u" DEFAULT"_s, Qt::CaseInsensitive)) {
                parts[i] = WithoutDefault(parts.at(i));
                return;
            }
        }
        throw SqlError(3728, u"'%1' is not a constraint."_s.arg(node.names.first()));
    });
}

void Engine::Private::runDropTable(const TsqlNode& node)
{
    // Each table is checked and dropped in its own atomically block. A missing name later in the
    // list raises 3701 after the earlier tables were dropped.
    for (const ObjectName& object : node.objects) {
        const QString schema = object.isTemp() ? u"temp"_s : schemaOf(object.database);
        if (!exists(schema, object.name))
            throw SqlError(
                3701, u"Cannot drop the table '%1', because it does not exist or you do not have permission."_s.arg(object.name),
                11);
        atomically([&] {
            Exec(db, u"DROP TABLE "_s + schema + u'.' + QuoteName(object.name), node.text, current);
            forgetIdentityValues(object, true);
            // Rows for the dropped table are deleted from both trigger bookkeeping tables, but
            // only when __tsql_triggers exists in that schema.
            if (exists(schema, u"__tsql_triggers"_s)) {
                for (const char* table : {"__tsql_triggers", "__tsql_disabled_triggers"}) {
                    Prepared forget(db,
                                    u"DELETE FROM "_s + schema + u'.' + QString::fromLatin1(table) + u" WHERE table_name = ?1"_s,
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
    const QString schema = node.object.isTemp() ? u"temp"_s : schemaOf(node.object.database);
    if (!exists(schema, node.object.name))
        throw SqlError(4902, u"Cannot find the object \"%1\" because it does not exist or you do not have permissions."_s.arg(
                                 node.object.name));
    atomically([&] {
        ensureSystemTables(schema);
        // With no trigger names, the single entry "*" stands for every trigger of the table.
        const QStringList triggers = node.names.isEmpty() ? QStringList{u"*"_s} : node.names;
        // Enabling all deletes every row of the table, "*" included. Enabling one name deletes
        // only that name's row, so an earlier "*" row stays in place.
        if (node.flag) {
            // Enabling all clears every switch of the table; enabling one clears its own.
            const QString sql = u"DELETE FROM "_s + schema + u".__tsql_disabled_triggers WHERE table_name = ?1"_s
                                + (node.names.isEmpty() ? QString() : u" AND trigger_name = ?2"_s);
            for (const QString& trigger : triggers) {
                Prepared enable(db, sql, node.text, current);
                BindValue(enable.handle(), 1, node.object.name);
                if (!node.names.isEmpty())
                    BindValue(enable.handle(), 2, trigger);
                enable.run();
            }
        } else {
            // Disabling stores one row per name, or ("table", "*") for all. OR IGNORE skips a row
            // the table's constraints reject instead of raising.
            for (const QString& trigger : triggers) {
                Prepared disable(db,
                                 u"INSERT OR IGNORE INTO "_s + schema
                                     + u".__tsql_disabled_triggers (table_name, trigger_name) VALUES (?1, ?2)"_s,
                                 node.text, current);
                BindValue(disable.handle(), 1, node.object.name);
                BindValue(disable.handle(), 2, trigger);
                disable.run();
            }
        }
    });
}

void Engine::Private::runSelectInto(const TsqlNode& node)
{
    // The SELECT text is rendered once and used twice: first to learn its columns, then as the
    // source of the INSERT.
    const QString target = tableReference(node.object, false);
    const QString select = render(node.sql);
    atomically([&] {
        QStringList columns;
        {
            // The statement is only prepared, never stepped. Its column names and declared types
            // are available without reading rows, and the block ends it before the CREATE TABLE.
            auto query = prepare(select, node);
            const int count = sqlite3_column_count(query->handle());
            for (int i = 0; i < count; ++i) {
                ColumnDefinition column;
                column.name = QString::fromUtf8(sqlite3_column_name(query->handle(), i));
                const char* declared = sqlite3_column_decltype(query->handle(), i);
                // An expression column has no declared type, so it gets an empty type name and is
                // later declared by name alone.
                column.type = ParseType(declared ? QString::fromUtf8(declared) : QString());
                // An IDENTITY source column reports SQLite's INTEGER key type, so it is declared
                // int and the new table gets no row key or identity.
                if (column.type.name == u"integer"_s) // an IDENTITY column's values, without the property
                    column.type.name = u"int"_s;
                QString sql = columnSql(column, false);
                if (column.type.name.isEmpty())
                    sql = QuoteName(column.name);
                columns.append(sql);
            }
        }
        Exec(db, u"CREATE TABLE "_s + target + u" ("_s + columns.join(u", "_s) + u')', node.text, current);
        auto insert = prepare(u"INSERT INTO "_s + target + u' ' + select, node);
        insert->run();
    });
    // sqlite3_changes64 reports the rows of the last completed INSERT, here the copy into the new
    // table.
    addCount(sqlite3_changes64(db));
}

} // namespace sqlsrv
