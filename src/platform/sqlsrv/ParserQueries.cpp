// The parser's queries: SELECT parts joined by UNION, TOP as LIMIT, select lists with
// variable assignment and INTO, and FROM's table sources with joins, aliases, derived tables
// and locking hints. Tables stay symbolic (SqlText) for the engine to place.
#include "sqlsrv/ParserPrivate.h"

namespace sqlsrv::parsing {

SqlText Parser::query(bool topLevel, SelectParts* parts)
{
    // An INSERT's targets belong to this query's own select lists, not to nested queries.
    const QStringList targets = std::exchange(m_insertTargets, QStringList());
    m_selectTargets = targets;
    SqlText sql = selectPart(topLevel, parts);
    while (peek().is("union") || peek().is("except") || peek().is("intersect")) {
        const QString op = next().text.toUpper();
        sql << u' ' + op;
        if (accept("all"))
            sql << u" ALL"_qs;
        sql << u" "_qs;
        m_selectTargets = targets;
        if (acceptSymbol("(")) {
            sql << selectPart(false, nullptr, false);
            expectSymbol(")");
        } else {
            sql << selectPart(false, nullptr, false);
        }
    }
    if (accept("order")) {
        expect("by");
        sql << u" ORDER BY "_qs << orderItem();
        while (acceptSymbol(","))
            sql << u", "_qs << orderItem();
    }
    if (!m_pendingLimit.isEmpty()) {
        sql << u" LIMIT "_qs << m_pendingLimit;
        m_pendingLimit = SqlText();
    }
    return sql;
}

SqlText Parser::orderItem()
{
    const Expr e = expression();
    SqlText sql = e.sql;
    if (e.kind != Expr::Column && e.kind != Expr::Number)
        sql << u" COLLATE tsql"_qs;
    if (accept("desc"))
        sql << u" DESC"_qs;
    else if (accept("asc"))
        sql << u" ASC"_qs;
    return sql;
}

SqlText Parser::groupItem()
{
    const Expr e = expression();
    return e.kind == Expr::Column ? e.sql : SqlText(e.sql) << u" COLLATE tsql"_qs;
}

SqlText Parser::selectPart(bool topLevel, SelectParts* parts, bool first)
{
    expect("select");
    SqlText sql(u"SELECT "_qs);
    if (accept("distinct"))
        sql << u"DISTINCT "_qs;
    else
        accept("all");
    SqlText limit;
    if (accept("top")) {
        if (acceptSymbol("(")) {
            limit = expression().sql;
            expectSymbol(")");
        } else if (peek().kind == Token::Number) {
            limit = next().text;
        } else {
            fail();
        }
        // TOP 100 PERCENT (as views written for ORDER BY have it) keeps every row.
        if (peek().is("percent")) {
            if (limit.pieces().value(0).text != u"100"_qs)
                fail();
            next();
            limit = SqlText();
        }
    }
    sql << selectList(topLevel ? parts : nullptr);
    if (accept("into")) {
        if (!topLevel || !parts)
            fail();
        parts->hasInto = true;
        parts->into = objectName();
    }
    if (accept("from"))
        sql << u" FROM "_qs << tableSources();
    if (accept("where"))
        sql << u" WHERE "_qs << condition();
    if (accept("group")) {
        expect("by");
        sql << u" GROUP BY "_qs << groupItem();
        while (acceptSymbol(","))
            sql << u", "_qs << groupItem();
    }
    if (accept("having"))
        sql << u" HAVING "_qs << condition();
    if (!limit.isEmpty()) {
        // TOP belongs to its own SELECT part: in a UNION it limits that part alone;
        // a query of one part takes it as its LIMIT, after the ORDER BY that follows.
        if (!first || peek().is("union") || peek().is("except") || peek().is("intersect"))
            return SqlText(u"SELECT * FROM ("_qs) << sql << u" LIMIT "_qs << limit << u")"_qs;
        m_pendingLimit = limit;
    }
    return sql;
}

SqlText Parser::selectList(SelectParts* parts)
{
    const QStringList targets = std::exchange(m_selectTargets, QStringList());
    SqlText sql;
    int index = 0;
    do {
        if (index > 0)
            sql << u", "_qs;
        sql << selectItem(parts, index, targets.value(index));
        ++index;
    } while (acceptSymbol(","));
    if (parts && !parts->assignedVariables.isEmpty() && parts->assignedVariables.size() != index)
        throw SqlError(141, u"A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."_qs, 15);
    return sql;
}

SqlText Parser::selectItem(SelectParts* parts, int index, const QString& target)
{
    if (acceptSymbol("*"))
        return SqlText(u"*"_qs);
    // t.* and db.dbo.t.*
    if (isName(peek()) && peek(1).isSymbol(".")) {
        int ahead = 1;
        while (peek(ahead).isSymbol(".") && (isName(peek(ahead + 1)) || peek(ahead + 1).isSymbol(".")))
            ahead += peek(ahead + 1).isSymbol(".") ? 1 : 2;
        if (peek(ahead).isSymbol(".") && peek(ahead + 1).isSymbol("*")) {
            QString table;
            for (int i = 0; i < ahead; ++i)
                if (isName(peek(i)))
                    table = peek(i).text;
            m_pos += ahead + 2;
            return SqlText(QuoteName(table) + u".*"_qs);
        }
    }
    if (peek().kind == Token::Variable && peek(1).isSymbol("=")) {
        if (!parts || (index > 0 && parts->assignedVariables.isEmpty()))
            fail();
        parts->assignedVariables.append(next().text.toLower());
        ++m_pos;
        return expression().sql;
    }
    if (parts && !parts->assignedVariables.isEmpty())
        throw SqlError(141, u"A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."_qs, 15);
    QString alias;
    if ((isName(peek()) || peek().kind == Token::String) && peek(1).isSymbol("=")) {
        alias = next().text;
        ++m_pos;
    }
    const Expr e = expression();
    if (alias.isEmpty()) {
        if (accept("as")) {
            if (peek().kind != Token::String && !isName(peek()))
                fail();
            alias = next().text;
        } else if (peek().kind == Token::String || (isName(peek()) && !peek().is("from") && !peek().is("into"))) {
            alias = next().text;
        }
    }
    if (!target.isEmpty())
        return SqlText().appendValue(target, e.sql) << u" AS "_qs << QuoteName(alias.isEmpty() ? u"__noname"_qs + QString::number(index) : alias);
    if (alias.isEmpty() && e.kind != Expr::Column)
        alias = u"__noname"_qs + QString::number(index);
    if (alias.isEmpty())
        return e.sql;
    // A computed column orders, groups and compares by T-SQL's collation, as a table's does.
    const QString collation = e.kind == Expr::Column || e.kind == Expr::Null ? QString() : u" COLLATE tsql"_qs;
    return SqlText(e.sql) << collation << u" AS "_qs << QuoteName(alias);
}

SqlText Parser::tableSources(QList<QPair<QString, ObjectName>>* names)
{
    SqlText sql = joinedSource(names);
    while (acceptSymbol(","))
        sql << u", "_qs << joinedSource(names);
    return sql;
}

SqlText Parser::joinedSource(QList<QPair<QString, ObjectName>>* names)
{
    SqlText sql = tablePrimary(names);
    while (true) {
        QString join;
        if (accept("join")) {
            join = u"JOIN"_qs;
        } else if (accept("inner")) {
            expect("join");
            join = u"JOIN"_qs;
        } else if (peek().is("left") || peek().is("right") || peek().is("full")) {
            join = next().text.toUpper() + u" JOIN"_qs;
            accept("outer");
            expect("join");
        } else if (accept("cross")) {
            expect("join");
            join = u"CROSS JOIN"_qs;
        } else {
            return sql;
        }
        sql << u' ' + join + u' ' << tablePrimary(names);
        if (join != u"CROSS JOIN"_qs) {
            expect("on");
            sql << u" ON "_qs << condition();
        }
    }
}

QString Parser::alias()
{
    if (accept("as"))
        return identifier();
    if (isName(peek()) && !peek().is("with"))
        return next().text;
    return QString();
}

void Parser::tableHints()
{
    // WITH (NOLOCK), (NOLOCK): locking hints mean nothing to SQLite's locking.
    static const QStringList hints = {u"nolock"_qs, u"readuncommitted"_qs, u"rowlock"_qs, u"tablock"_qs,
                                      u"tablockx"_qs, u"updlock"_qs, u"holdlock"_qs, u"paglock"_qs,
                                      u"readpast"_qs, u"xlock"_qs, u"index"_qs};
    const bool with = peek().is("with") && peek(1).isSymbol("(");
    const int start = with ? 1 : 0;
    if (!peek(start).isSymbol("(") || !hints.contains(peek(start + 1).text.toLower()))
        return;
    m_pos += start + 1;
    int depth = 1;
    while (depth > 0 && !atEnd()) {
        const Token& t = next();
        if (t.isSymbol("("))
            ++depth;
        else if (t.isSymbol(")"))
            --depth;
    }
}

SqlText Parser::tablePrimary(QList<QPair<QString, ObjectName>>* names)
{
    if (acceptSymbol("(")) {
        if (peek().is("select")) {
            SqlText sql = SqlText(u"("_qs) << query(false) << u")"_qs;
            expectSymbol(")");
            const QString name = alias();
            if (name.isEmpty())
                fail();
            if (names)
                names->append({name, ObjectName()});
            m_derivedTables.append(name.toLower());
            return sql << u" AS "_qs << QuoteName(name);
        }
        SqlText sql = SqlText(u"("_qs) << tableSources(names) << u")"_qs;
        expectSymbol(")");
        return sql;
    }
    const ObjectName object = objectName();
    tableHints();
    QString name = alias();
    tableHints();
    if (name.isEmpty())
        name = object.name;
    if (names)
        names->append({name, object});
    return SqlText().appendTable(object, true) << u" AS "_qs << QuoteName(name);
}

} // namespace sqlsrv::parsing
