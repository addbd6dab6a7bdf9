// The parser's data statements: SELECT as a statement, INSERT [INTO] with VALUES, SELECT or
// EXEC, UPDATE alias SET ... FROM and DELETE alias FROM ... JOIN, written for SQLite as a
// change of the target table's rows by rowid where T-SQL joins.
#include "sqlsrv/ParserPrivate.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::parsing {

TsqlNodePtr Parser::selectStatement()
{
    SelectParts parts;
    SqlText sql = query(true, &parts);
    if (!parts.assignedVariables.isEmpty()) {
        auto node = make(TsqlNode::SelectAssign);
        node->sql = sql;
        node->variables = parts.assignedVariables;
        return finish(node);
    }
    auto node = make(parts.hasInto ? TsqlNode::SelectInto : TsqlNode::Query);
    node->sql = sql;
    node->object = parts.into;
    return finish(node);
}

QStringList Parser::columnList()
{
    QStringList columns;
    expectSymbol("(");
    do
        columns.append(nameParts().last());
    while (acceptSymbol(","));
    expectSymbol(")");
    return columns;
}

TsqlNodePtr Parser::insertStatement()
{
    expect("insert");
    accept("into");
    const ObjectName target = objectName();
    tableHints();
    QStringList columns;
    if (peek().isSymbol("(") && !peek(1).is("select"))
        columns = columnList();
    SqlText sql = SqlText(u"INSERT INTO "_s).appendTable(target, false);
    if (!columns.isEmpty()) {
        QStringList quoted;
        for (const QString& c : columns)
            quoted.append(QuoteName(c));
        sql << u" ("_s + quoted.join(u", "_s) + u')';
    } else {
        sql.appendColumnList();
    }
    if (peek().is("exec") || peek().is("execute")) {
        auto node = make(TsqlNode::InsertExec);
        node->object = target;
        node->names = columns;
        const int stop = m_end;
        node->children.append(nested(m_pos, stop));
        m_pos = stop;
        return node;
    }
    if (accept("values")) {
        sql << u" VALUES "_s;
        bool first = true;
        do {
            expectSymbol("(");
            sql << (first ? u"("_s : u", ("_s);
            QList<Expr> values;
            if (!peek().isSymbol(")"))
                do
                    values.append(expression());
                while (acceptSymbol(","));
            for (int i = 0; i < values.size(); ++i) {
                sql << (i ? u", "_s : QString());
                sql.appendValue(columns.value(i, u'#' + QString::number(i)), values.at(i).sql, values.at(i).type);
            }
            expectSymbol(")");
            sql << u")"_s;
            first = false;
        } while (acceptSymbol(","));
    } else if (accept("default")) {
        expect("values");
        sql << u" DEFAULT VALUES"_s;
    } else {
        const bool parenthesised = acceptSymbol("(");
        // Each selected value is converted to its column's type, as VALUES are.
        QStringList targets = columns;
        if (targets.isEmpty())
            for (int i = 0; i < 1024; ++i)
                targets.append(u'#' + QString::number(i));
        m_insertTargets = targets;
        sql << u" "_s << query(false);
        if (parenthesised)
            expectSymbol(")");
    }
    auto node = make(TsqlNode::Change);
    node->sql = sql;
    node->object = target;
    node->names = columns;
    return finish(node);
}

QList<Parser::Assignment> Parser::assignments()
{
    QList<Assignment> list;
    do {
        const QStringList parts = nameParts();
        Assignment a;
        a.column = parts.last();
        if (acceptSymbol("+=") || acceptSymbol("-=")) {
            const QString op = m_tokens.at(m_pos - 1).text.left(1);
            Expr self;
            self.kind = Expr::Column;
            self.sql = QuoteName(a.column);
            const Expr value = expression();
            a.value = Apply(op == u"+"_s ? Plus(self, value) : Function(u"tsql_subtract"_s), self.sql, value.sql);
        } else {
            expectSymbol("=");
            const Expr value = expression();
            a.value = value.sql;
            a.type = value.type;
        }
        list.append(a);
    } while (acceptSymbol(","));
    return list;
}

int Parser::FindTarget(const QList<QPair<QString, ObjectName>>& names, const ObjectName& target)
{
    for (int i = 0; i < names.size(); ++i)
        if (target.database.isEmpty() && names.at(i).first.compare(target.name, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).second.name.compare(target.name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TsqlNodePtr Parser::updateStatement()
{
    expect("update");
    const ObjectName target = objectName();
    tableHints();
    expect("set");
    const QList<Assignment> sets = assignments();
    auto node = make(TsqlNode::Change);
    if (!accept("from")) {
        SqlText sql = SqlText(u"UPDATE "_s).appendTable(target, false) << u" SET "_s;
        for (int i = 0; i < sets.size(); ++i) {
            sql << (i ? u", "_s : QString()) << QuoteName(sets.at(i).column) << u" = "_s;
            sql.appendValue(sets.at(i).column, sets.at(i).value, sets.at(i).type);
        }
        if (accept("where"))
            sql << u" WHERE "_s << condition();
        node->sql = sql;
        node->object = target;
        return finish(node);
    }
    // UPDATE alias SET ... FROM ... : the joined rows are gathered first, with the new
    // values, and then written to the target's rows (by rowid).
    QList<QPair<QString, ObjectName>> names;
    SqlText from = tableSources(&names);
    int index = FindTarget(names, target);
    if (index < 0) {
        from << u", "_s;
        from.appendTable(target, true) << u" AS "_s << QuoteName(target.name);
        names.append({target.name, target});
        index = int(names.size()) - 1;
    }
    const ObjectName table = names.at(index).second;
    if (table.name.isEmpty())
        throw InvalidObjectName(target.name);
    SqlText gathered = SqlText(u"WITH \"__u\" AS MATERIALIZED (SELECT "_s)
                       << QuoteName(names.at(index).first) << u".rowid AS \"__rid\""_s;
    for (int i = 0; i < sets.size(); ++i) {
        gathered << u", "_s;
        gathered.appendValue(sets.at(i).column, sets.at(i).value, sets.at(i).type) << u" AS \"__v"_s + QString::number(i) + u'"';
    }
    gathered << u" FROM "_s << from;
    SqlText where = SqlText(u" WHERE "_s) << QuoteName(names.at(index).first) << u".rowid IS NOT NULL"_s;
    if (accept("where"))
        where << u" AND ("_s << condition() << u")"_s;
    gathered << where << u") UPDATE "_s;
    gathered.appendTable(table, false) << u" SET "_s;
    for (int i = 0; i < sets.size(); ++i)
        gathered << (i ? u", "_s : QString()) << QuoteName(sets.at(i).column)
                 << u" = \"__u\".\"__v"_s + QString::number(i) + u'"';
    gathered << u" FROM \"__u\" WHERE \"__u\".\"__rid\" = "_s << QuoteName(table.name) << u".rowid"_s;
    node->sql = gathered;
    node->object = table;
    return finish(node);
}

TsqlNodePtr Parser::deleteStatement()
{
    expect("delete");
    accept("from");
    const ObjectName target = objectName();
    tableHints();
    auto node = make(TsqlNode::Change);
    if (!accept("from")) {
        SqlText sql = SqlText(u"DELETE FROM "_s).appendTable(target, false);
        if (accept("where"))
            sql << u" WHERE "_s << condition();
        node->sql = sql;
        return finish(node);
    }
    // DELETE alias FROM ... JOIN ...: the target's rows found by the join go, by rowid.
    QList<QPair<QString, ObjectName>> names;
    SqlText from = tableSources(&names);
    const int index = FindTarget(names, target);
    if (index < 0 || names.at(index).second.name.isEmpty())
        throw InvalidObjectName(target.name);
    const ObjectName table = names.at(index).second;
    SqlText sql = SqlText(u"DELETE FROM "_s).appendTable(table, false)
                  << u" WHERE rowid IN (SELECT "_s << QuoteName(names.at(index).first) << u".rowid FROM "_s << from;
    if (accept("where"))
        sql << u" WHERE "_s << condition();
    node->sql = sql << u")"_s;
    return finish(node);
}

} // namespace sqlsrv::parsing
