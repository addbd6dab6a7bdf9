// The parser's schema statements: CREATE TABLE, INDEX, VIEW, PROCEDURE and TRIGGER, ALTER
// TABLE (ADD, ALTER COLUMN, constraints, trigger switches) and DROP.
#include "sqlsrv/ParserPrivate.h"

using namespace Qt::StringLiterals;

#include <QScopeGuard>

namespace sqlsrv::parsing {

// After the name and type, options come in any order until ",", ")" or the end of input. A later
// option overwrites an earlier one, so "NOT NULL NULL" leaves notNull false. IDENTITY without
// parentheses leaves the seed and increment as ColumnDefinition has them.
ColumnDefinition Parser::columnDefinition()
{
    ColumnDefinition column;
    column.name = identifier();
    column.type = declaredType();
    while (!atEnd() && !peek().isSymbol(",") && !peek().isSymbol(")")) {
        if (accept("identity")) {
            column.identity = true;
            if (acceptSymbol("(")) {
                column.identitySeed = wholeNumber();
                expectSymbol(",");
                column.identityIncrement = wholeNumber();
                expectSymbol(")");
            }
        } else if (accept("not")) {
            expect("null");
            column.notNull = true;
        } else if (accept("null")) {
            column.notNull = false;
        } else if (accept("default")) {
            column.hasDefault = true;
            // The default is a single term read by unary(), so the loop goes on at the word after
            // it, as in "DEFAULT (0) NOT NULL".
            column.defaultValue = unary().sql;
        } else if (accept("primary")) {
            expect("key");
            accept("clustered") || accept("nonclustered");
            column.primaryKey = true;
        } else if (accept("unique")) {
            accept("clustered") || accept("nonclustered");
            column.unique = true;
        } else if (accept("constraint")) {
            const QString name = identifier();
            // A constraint's name is kept only before DEFAULT. The names of column-level PRIMARY
            // KEY or UNIQUE constraints are read and dropped.
            if (peek().is("default"))
                column.defaultName = name;
        } else if (accept("collate")) {
            identifier();
        } else {
            fail();
        }
    }
    return column;
}

// A signed whole number written as a literal (IDENTITY's seed and increment).
qint64 Parser::wholeNumber()
{
    // A leading "-" negates the value, and a "+" is skipped. The number token must read as a
    // qint64, so "1.5" or a value out of range raises a syntax error at that token. IDENTITY(-10,
    // 2) gives seed -10.
    const bool negative = acceptSymbol("-");
    if (!negative)
        acceptSymbol("+");
    if (peek().kind != Token::Number)
        fail();
    bool whole = false;
    const qint64 value = next().text.toLongLong(&whole);
    if (!whole)
        RaiseSyntaxErrorAt(m_tokens.at(m_pos - 1));
    return negative ? -value : value;
}

// Builds SQLite constraint text. "CONSTRAINT pk PRIMARY KEY CLUSTERED (a ASC, b)" becomes
// CONSTRAINT "pk" PRIMARY KEY ("a", "b") with each name quoted. CLUSTERED, the sort directions and
// any WITH or ON options are dropped. An empty name gives no CONSTRAINT prefix.
QString Parser::tableConstraint(const QString& name)
{
    QString kind = name.isEmpty() ? QString() : u"CONSTRAINT "_s + QuoteName(name) + u' ';
    if (accept("primary")) {
        expect("key");
        kind += u"PRIMARY KEY"_s;
    } else if (accept("unique")) {
        kind += u"UNIQUE"_s;
    } else {
        fail();
    }
    accept("clustered") || accept("nonclustered");
    expectSymbol("(");
    QStringList columns;
    do {
        columns.append(QuoteName(identifier()));
        accept("asc") || accept("desc");
    } while (acceptSymbol(","));
    expectSymbol(")");
    skipWithOptions();
    return kind + u" ("_s + columns.join(u", "_s) + u')';
}

TsqlNodePtr Parser::createStatement()
{
    expect("create");
    if (accept("table")) {
        auto node = make(TsqlNode::CreateTable);
        node->object = objectName();
        expectSymbol("(");
        // A table's elements are named constraints, unnamed PRIMARY KEY or UNIQUE constraints, or
        // column definitions.
        do {
            if (accept("constraint")) {
                const QString name = identifier();
                node->constraintSql.append(tableConstraint(name));
            } else if (peek().is("primary") || peek().is("unique")) {
                node->constraintSql.append(tableConstraint());
            } else {
                node->columns.append(columnDefinition());
            }
        } while (acceptSymbol(","));
        expectSymbol(")");
        // Filegroups: a database is one file here.
        if (accept("on"))
            identifier();
        if (accept("textimage_on"))
            identifier();
        return finish(node);
    }
    // The index is named "<table>.<index>" in the table's database. In "CREATE INDEX ix ON dbo.t
    // (a DESC)", the name is "t.ix". SQLite does not allow a schema-qualified table in ON, so the
    // table's name alone is written there.
    if (peek().is("unique") || peek().is("clustered") || peek().is("nonclustered") || peek().is("index")) {
        const bool unique = accept("unique");
        accept("clustered") || accept("nonclustered");
        expect("index");
        const QString index = identifier();
        expect("on");
        const ObjectName table = objectName();
        expectSymbol("(");
        QStringList columns;
        do {
            QString column = QuoteName(identifier());
            if (accept("desc"))
                column += u" DESC"_s;
            else
                accept("asc");
            columns.append(column);
        } while (acceptSymbol(","));
        expectSymbol(")");
        skipWithOptions();
        auto node = make(TsqlNode::Definition);
        ObjectName indexName{table.database, table.name + u'.' + index, {}};
        node->sql = SqlText(unique ? u"CREATE UNIQUE INDEX "_s : u"CREATE INDEX "_s).appendTable(indexName, false)
                    << u" ON "_s + QuoteName(table.name) + u" ("_s + columns.join(u", "_s) + u')';
        node->object = indexName;
        node->table = table;
        return finish(node);
    }
    if (accept("view")) {
        const ObjectName view = objectName();
        const QStringList names = peek().isSymbol("(") ? columnList() : QStringList();
        expect("as");
        auto node = make(TsqlNode::Definition);
        // from marks the view's SELECT, so viewChanges can read it again after query() has moved
        // past it.
        const int from = m_pos;
        node->sql = SqlText(u"CREATE VIEW "_s).appendTable(view, false);
        if (!names.isEmpty()) {
            QStringList quoted;
            for (const QString& name : names)
                quoted.append(QuoteName(name));
            node->sql << u" ("_s + quoted.join(u", "_s) + u')';
        }
        node->sql << u" AS "_s << query(false);
        // Must follow query(), whose reading fills m_queryRead.
        checkViewQuery(!names.isEmpty());
        node->values = viewChanges(view, from, names);
        // SQLite matches a column list to the query only when the view is read: read it once.
        if (!names.isEmpty())
            node->values.append(SqlText(u"SELECT * FROM "_s).appendTable(view, false) << u" LIMIT 0"_s);
        node->object = view;
        node->flag = true; // a view names its tables without a schema: it moves with its file
        return finish(node);
    }
    if (accept("procedure") || accept("proc"))
        return procedureDefinition();
    if (accept("trigger"))
        return triggerDefinition();
    if (accept("database"))
        return createDatabase();
    // CREATE followed by any other word fails.
    fail();
}

// A view's query orders its rows only with TOP, and names each of its columns where the
// view has no column list.
void Parser::checkViewQuery(bool columnList) const
{
    checkOrderedWithTop();
    // A positive value is the number of the unnamed column given in the message. Zero means every
    // column is named.
    if (const int unnamed = m_queryRead.unnamedColumn(); unnamed > 0 && !columnList)
        throw SqlError(4511, u"Create View or Function failed because no column name was specified for column %1."_s.arg(unnamed));
}

void Parser::checkOrderedWithTop() const
{
    if (m_queryRead.orderedWithoutTop)
        throw SqlError(1033, u"The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common "
                             "table expressions, unless TOP, OFFSET or FOR XML is also specified."_s);
}

// A view of one table's columns, with or without WHERE, can be changed through, as in SQL
// Server: SQLite's INSTEAD OF triggers on the view change the table's rows that the view
// shows with the values it showed (none for any other view). `from` is the view's SELECT,
// `names` the view's column list when it has one.
QList<SqlText> Parser::viewChanges(const ObjectName& view, int from, const QStringList& names)
{
    const int end = m_pos;
    m_pos = from;
    // The guard puts m_pos back at the end of the view on every return, including each early empty
    // one.
    const auto restore = qScopeGuard([&] { m_pos = end; });
    QStringList shown;  // the view's columns
    QStringList stored; // the table's columns they show
    // Only this shape gets triggers: SELECT plain or qualified column names, each with an optional
    // alias, FROM one non-temporary table with an optional alias and an optional WHERE, and
    // nothing after that. Any other query returns no statements.
    if (!accept("select"))
        return {};
    do {
        if (!isName(peek()))
            return {};
        QStringList parts{next().text};
        while (acceptSymbol(".")) {
            if (!isName(peek()))
                return {};
            parts.append(next().text);
        }
        QString name = parts.last();
        if (accept("as") || isName(peek())) {
            if (!isName(peek()))
                return {};
            name = next().text;
        }
        stored.append(parts.last());
        shown.append(name);
    } while (acceptSymbol(","));
    if (!accept("from") || !isName(peek()))
        return {};
    const ObjectName table = objectName();
    if (table.isTemp())
        return {};
    QString alias;
    // WHERE is excluded here so that it is not taken as the table's alias.
    if (accept("as") || (isName(peek()) && !peek().is("where")))
        alias = identifier();
    SqlText rows = SqlText(u"rowid IN (SELECT rowid FROM "_s).appendTable(table, true);
    if (!alias.isEmpty())
        rows << u" AS "_s + QuoteName(alias);
    if (accept("where"))
        rows << u" WHERE "_s << condition();
    rows << u")"_s;
    if (!atEnd())
        return {};
    // A column list renames the shown columns by position. When its count differs from the SELECT
    // list, there are no triggers.
    if (!names.isEmpty()) {
        if (names.size() != shown.size())
            return {};
        shown = names;
    }
    QStringList sets;
    // For "SELECT id, name AS n FROM t WHERE a = 1", the UPDATE trigger runs "UPDATE t SET id =
    // NEW.id, name = NEW.n WHERE rowid IN (SELECT rowid FROM t WHERE a = 1) AND id IS OLD.id AND
    // name IS OLD.n". IS rather than = also matches columns that are null.
    for (int i = 0; i < shown.size(); ++i) {
        sets.append(QuoteName(stored.at(i)) + u" = NEW."_s + QuoteName(shown.at(i)));
        rows << u" AND "_s + QuoteName(stored.at(i)) + u" IS OLD."_s + QuoteName(shown.at(i));
    }
    const auto trigger = [&](const QString& event) {
        // The triggers are named __tsql_update_<view> and __tsql_delete_<view>.
        return SqlText(u"CREATE TRIGGER "_s + QuoteName(u"__tsql_"_s + event.toLower() + u'_' + view.name) + u" INSTEAD OF "_s
                       + event + u" ON "_s)
                   .appendTable(view, false)
               << u" BEGIN "_s;
    };
    SqlText update = trigger(u"UPDATE"_s) << u"UPDATE "_s;
    update.appendTable(table, false) << u" SET "_s + sets.join(u", "_s) + u" WHERE "_s << rows << u"; END"_s;
    SqlText remove = trigger(u"DELETE"_s) << u"DELETE FROM "_s;
    remove.appendTable(table, false) << u" WHERE "_s << rows << u"; END"_s;
    return {update, remove};
}

void Parser::skipWithOptions()
{
    // Skips WITH options, with or without parentheses. Each option is a name, optionally followed
    // by "=" and one token. An ON filegroup is skipped as well.
    if (accept("with")) {
        const bool parenthesised = acceptSymbol("(");
        do {
            identifier();
            if (acceptSymbol("="))
                next();
        } while (acceptSymbol(","));
        if (parenthesised)
            expectSymbol(")");
    }
    if (accept("on"))
        identifier();
}

TsqlNodePtr Parser::procedureDefinition()
{
    auto node = make(TsqlNode::CreateProcedure);
    node->object = objectName();
    // Parameters may be enclosed in parentheses. The list ends at the first token that is not a
    // variable.
    const bool parenthesised = acceptSymbol("(");
    while (peek().kind == Token::Variable) {
        ProcedureParameter parameter;
        parameter.name = next().text.toLower();
        accept("as");
        parameter.type = declaredType();
        if (acceptSymbol("=")) {
            parameter.hasDefault = true;
            parameter.defaultValue = unary().sql;
        }
        parameter.output = accept("output") || accept("out");
        node->parameters.append(parameter);
        if (!acceptSymbol(","))
            break;
    }
    if (parenthesised)
        expectSymbol(")");
    skipWithOptions();
    expect("as");
    // Everything after AS is the body. The node is returned without finish, and its source is
    // taken from node->text.
    node->children = body();
    node->source = node->text;
    return node;
}

QList<TsqlNodePtr> Parser::body()
{
    QList<TsqlNodePtr> statements;
    // SplitStatements cuts the rest of the range into statements, each parsed by nested. m_pos
    // then moves to m_end, so the body takes everything up to the range's end.
    for (const TokenRange& range : SplitStatements(m_tokens, m_pos, m_end))
        statements.append(nested(range.begin, range.end));
    m_pos = m_end;
    return statements;
}

TsqlNodePtr Parser::triggerDefinition()
{
    auto node = make(TsqlNode::CreateTrigger);
    node->object = objectName();
    expect("on");
    node->table = objectName();
    // Only FOR or AFTER triggers are read. INSTEAD OF fails at expect("after"). "FOR INSERT,
    // UPDATE" gives names ["insert", "update"].
    if (!accept("for"))
        expect("after");
    do {
        if (peek().is("insert") || peek().is("update") || peek().is("delete"))
            node->names.append(next().text.toLower());
        else
            fail();
    } while (acceptSymbol(","));
    expect("as");
    node->children = body();
    node->source = node->text;
    return node;
}

TsqlNodePtr Parser::alterStatement()
{
    expect("alter");
    if (accept("procedure") || accept("proc")) {
        // procedureDefinition returns a pointer to a const node, so a cast is needed before flag
        // can be set.
        auto node = std::const_pointer_cast<TsqlNode>(procedureDefinition());
        node->flag = true; // replaces the procedure
        return node;
    }
    expect("table");
    const ObjectName table = objectName();
    if (peek().is("enable") || peek().is("disable")) {
        auto node = make(TsqlNode::TriggerSwitch);
        node->flag = next().is("enable");
        expect("trigger");
        node->object = table;
        // ALL leaves names empty. Otherwise it lists the triggers to switch.
        if (!accept("all")) {
            do
                node->names.append(identifier());
            while (acceptSymbol(","));
        }
        return finish(node);
    }
    if (accept("alter")) {
        expect("column");
        auto node = make(TsqlNode::AlterColumn);
        node->object = table;
        node->columns.append(columnDefinition());
        return finish(node);
    }
    if (accept("with") && !accept("check"))
        expect("nocheck"); // existing rows are not checked against a new constraint either way
    if (accept("add")) {
        if (peek().is("constraint") || peek().is("primary") || peek().is("unique"))
            return addConstraint(table);
        auto node = make(TsqlNode::AlterTableAdd);
        node->object = table;
        do
            node->columns.append(columnDefinition());
        while (acceptSymbol(","));
        return finish(node);
    }
    // If DROP is not followed by CONSTRAINT, DROP has already been taken, and the check below sees
    // it as the previous token.
    if (accept("drop") && accept("constraint")) {
        auto node = make(TsqlNode::AlterConstraint);
        node->object = table;
        node->name = u"drop"_s;
        node->names.append(identifier());
        return finish(node);
    }
    if (m_tokens.at(m_pos - 1).is("drop")) {
        expect("column");
        auto node = make(TsqlNode::Definition);
        // DROP COLUMN is written directly as SQLite's ALTER TABLE ... DROP COLUMN.
        node->sql = SqlText(u"ALTER TABLE "_s).appendTable(table, false) << u" DROP COLUMN "_s + QuoteName(identifier());
        return finish(node);
    }
    fail();
}

TsqlNodePtr Parser::addConstraint(const ObjectName& table)
{
    auto node = make(TsqlNode::AlterConstraint);
    node->object = table;
    const QString name = accept("constraint") ? identifier() : QString();
    // "ADD [CONSTRAINT n] DEFAULT v FOR c" gives a ColumnDefinition that carries only the column's
    // name, the default and the constraint's name, with kind "default". Otherwise the constraint's
    // text is kept, with kind "key".
    if (accept("default")) {
        ColumnDefinition column;
        column.defaultName = name;
        column.hasDefault = true;
        column.defaultValue = unary().sql;
        expect("for");
        column.name = identifier();
        node->name = u"default"_s;
        node->columns.append(column);
    } else {
        node->name = u"key"_s;
        node->constraintSql.append(tableConstraint(name));
    }
    return finish(node);
}

TsqlNodePtr Parser::dropStatement()
{
    expect("drop");
    if (accept("table")) {
        // Several tables can be listed, separated by commas.
        auto node = make(TsqlNode::DropTable);
        do
            node->objects.append(objectName());
        while (acceptSymbol(","));
        return finish(node);
    }
    if (accept("view")) {
        auto node = make(TsqlNode::Definition);
        node->object = objectName();
        node->sql = SqlText(u"DROP VIEW "_s).appendTable(node->object, false);
        return finish(node);
    }
    if (accept("index")) {
        auto node = make(TsqlNode::Definition);
        const QStringList parts = nameParts();
        if (parts.size() < 2)
            fail();
        // The last two parts are the table and the index, named "<table>.<index>" as CREATE INDEX
        // names them. With four parts, the first is the database. "db.dbo.t.ix" gives database db
        // and name "t.ix". "t.ix" and "dbo.t.ix" give no database.
        ObjectName index{
            parts.size() >= 4 ? parts.at(parts.size() - 4) : QString(), parts.at(parts.size() - 2) + u'.' + parts.last(), {}};
        node->sql = SqlText(u"DROP INDEX "_s).appendTable(index, false);
        return finish(node);
    }
    if (accept("procedure") || accept("proc")) {
        auto node = make(TsqlNode::DropProcedure);
        node->object = objectName();
        return finish(node);
    }
    if (accept("trigger")) {
        auto node = make(TsqlNode::DropTrigger);
        node->object = objectName();
        return finish(node);
    }
    if (accept("database")) {
        // Each database name is read as an identifier and passed on in an Admin node.
        DropDatabaseStatement drop;
        do
            drop.names.append(identifier());
        while (acceptSymbol(","));
        auto node = make(TsqlNode::Admin);
        node->admin = drop;
        return finish(node);
    }
    fail();
}

} // namespace sqlsrv::parsing
