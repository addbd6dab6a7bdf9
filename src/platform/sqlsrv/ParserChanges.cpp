// The parser's data statements: SELECT as a statement, INSERT [INTO] with VALUES, SELECT or
// EXEC, UPDATE alias SET ... FROM and DELETE alias FROM ... JOIN. A join of UPDATE becomes
// SQLite's own UPDATE ... FROM and one of DELETE a correlated EXISTS, the target taken out
// of the FROM list; where the joins do not allow that, the target's rows are changed by
// rowid from a sub-select of the whole join.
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
        node->flag = parts.readsVariables;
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
    sql.appendColumnList(columns);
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
            sql.appendRowStart();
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

SqlText Parser::AssignedValue(const Assignment& a)
{
    return SqlText().appendValue(a.column, a.value, a.type);
}

std::optional<Parser::Remainder> Parser::WithoutTarget(const QList<Source>& sources, int target, bool outerJoinsAfter)
{
    int position = 0;
    for (int first = 0; position < sources.size(); first += int(sources.at(position++).names))
        if (target < first + sources.at(position).names)
            break;
    if (position == sources.size() || sources.at(position).names != 1)
        return std::nullopt;
    Remainder rest;
    for (int i = 0; i < sources.size(); ++i) {
        Source source = sources.at(i);
        const bool outer =
            source.join.startsWith(u"LEFT"_s) || source.join.startsWith(u"RIGHT"_s) || source.join.startsWith(u"FULL"_s);
        if (source.join.startsWith(u"RIGHT"_s) || source.join.startsWith(u"FULL"_s))
            return std::nullopt;
        if (i == position) {
            // The target's rows are matched rows: its own join is an inner one.
            if (!source.on.isEmpty())
                rest.conditions.append(source.on);
            continue;
        }
        if (i > position && outer && !outerJoinsAfter)
            return std::nullopt;
        if (i == position + 1 && position == 0) {
            if (outer) {
                // The first source joins the target from outside: a row stands in for it.
                Source row;
                row.table = SqlText(u"(SELECT 1) AS \"__target\""_s);
                rest.sources.append(row);
                rest.standIn = true;
            } else {
                if (!source.on.isEmpty())
                    rest.conditions.append(source.on);
                source.join.clear();
                source.on = SqlText();
            }
        } else if (i > position && !outer && !outerJoinsAfter && !source.on.isEmpty()) {
            rest.conditions.append(source.on);
            source.join = u","_s;
            source.on = SqlText();
        }
        rest.sources.append(source);
    }
    return rest;
}

// The conditions joined by AND into a WHERE clause (empty when there are none).
SqlText Parser::WhereClause(const QList<SqlText>& conditions)
{
    SqlText sql;
    for (int i = 0; i < conditions.size(); ++i)
        sql << (i ? u" AND ("_s : u" WHERE ("_s) << conditions.at(i) << u")"_s;
    return sql;
}

TsqlNodePtr Parser::updateStatement()
{
    expect("update");
    const ObjectName target = objectName();
    tableHints();
    expect("set");
    const QList<Assignment> sets = assignments();
    auto node = make(TsqlNode::Change);
    for (const Assignment& a : sets)
        node->names.append(a.column); // the columns it sets, which the engine checks
    if (!accept("from")) {
        SqlText sql = SqlText(u"UPDATE "_s).appendTable(target, false) << u" SET "_s;
        for (int i = 0; i < sets.size(); ++i)
            sql << (i ? u", "_s : QString()) << QuoteName(sets.at(i).column) << u" = "_s << AssignedValue(sets.at(i));
        if (accept("where"))
            sql << u" WHERE "_s << condition();
        node->sql = sql;
        node->object = target;
        return finish(node);
    }
    QList<QPair<QString, ObjectName>> names;
    const QList<Source> sources = sourceList(&names);
    QList<SqlText> conditions;
    if (accept("where"))
        conditions.append(condition());
    const int index = FindTarget(names, target);
    const ObjectName table = index < 0 ? target : names.at(index).second;
    if (table.name.isEmpty())
        throw InvalidObjectName(target.name);
    node->object = table;
    const auto set = [&](const QList<SqlText>& values) {
        SqlText sql;
        for (int i = 0; i < sets.size(); ++i)
            sql << (i ? u", "_s : QString()) << QuoteName(sets.at(i).column) << u" = "_s << values.at(i);
        return sql;
    };
    QList<SqlText> values;
    for (const Assignment& a : sets)
        values.append(AssignedValue(a));
    // SQLite's own UPDATE ... FROM joins the target to the FROM list as by a comma, takes
    // one joined row for a target row that several join, and computes every new value
    // before it changes a row, as SQL Server does.
    const std::optional<Remainder> rest = index < 0 ? Remainder{sources, {}} : WithoutTarget(sources, index, false);
    if (rest) {
        SqlText sql = SqlText(u"UPDATE "_s).appendTable(table, false, index >= 0 ? names.at(index).first : QString());
        if (index >= 0)
            sql << u" AS "_s << QuoteName(names.at(index).first);
        sql << u" SET "_s << set(values);
        if (!rest->sources.isEmpty())
            sql << u" FROM "_s << Joined(rest->sources);
        node->sql = sql << WhereClause(rest->conditions + conditions);
        return finish(node);
    }
    // Otherwise the joined rows, with the new values, are a sub-select written to the
    // target's rows by rowid.
    const QString alias = QuoteName(names.at(index).first);
    SqlText gathered = SqlText(u"(SELECT "_s) << alias << u".rowid AS \"__rid\""_s;
    QList<SqlText> gatheredValues;
    for (int i = 0; i < values.size(); ++i) {
        gathered << u", "_s << values.at(i) << u" AS \"__v"_s + QString::number(i) + u'"';
        gatheredValues.append(SqlText(u"\"__u\".\"__v"_s + QString::number(i) + u'"'));
    }
    conditions.prepend(SqlText(alias + u".rowid IS NOT NULL"_s));
    gathered << u" FROM "_s << Joined(sources) << WhereClause(conditions) << u") AS \"__u\""_s;
    SqlText sql = SqlText(u"UPDATE "_s).appendTable(table, false);
    sql << u" SET "_s << set(gatheredValues) << u" FROM "_s << gathered << u" WHERE \"__u\".\"__rid\" = "_s
        << QuoteName(table.name) << u".rowid"_s;
    node->sql = sql;
    return finish(node);
}

QList<Parser::Conjunct> Parser::conjuncts()
{
    const int begin = m_pos;
    const int markers = m_markers;
    QList<Conjunct> list;
    do {
        const int from = m_pos;
        const SqlText sql = notExpression().sql;
        list.append({sql, from, m_pos});
    } while (accept("and"));
    if (peek().is("or")) {
        m_pos = begin;
        m_markers = markers;
        return {{condition(), begin, m_pos}};
    }
    return list;
}

// The conditions, each written a second time word for word left out: a condition ANDed with
// itself is itself. Kept are repeats whose value may differ between the two (a random value,
// a new id) and those with a "?" marker, which takes its parameter by position.
QList<Parser::Conjunct> Parser::withoutRepeats(const QList<Conjunct>& conditions) const
{
    const auto varies = [&](const Conjunct& c) {
        for (int i = c.begin; i < c.end; ++i)
            if (m_tokens.at(i).kind == Token::Marker || m_tokens.at(i).is("rand") || m_tokens.at(i).is("newid"))
                return true;
        return false;
    };
    const auto same = [&](const Conjunct& a, const Conjunct& b) {
        if (a.end - a.begin != b.end - b.begin)
            return false;
        for (int i = 0; i < a.end - a.begin; ++i) {
            const Token& x = m_tokens.at(a.begin + i);
            const Token& y = m_tokens.at(b.begin + i);
            if (x.kind != y.kind || x.text != y.text || x.unicode != y.unicode)
                return false;
        }
        return true;
    };
    QList<Conjunct> kept;
    for (const Conjunct& c : conditions)
        if (varies(c) || std::none_of(kept.cbegin(), kept.cend(), [&](const Conjunct& k) { return same(k, c); }))
            kept.append(c);
    return kept;
}

// Whether a condition names columns of the target alone, each by the target's alias, and
// holds no sub-select (whose own names would need resolving).
bool Parser::onTargetAlone(const Conjunct& c, const QString& target) const
{
    for (int i = c.begin; i < c.end; ++i) {
        const Token& t = m_tokens.at(i);
        if (t.is("select"))
            return false;
        if (!isName(t) || (i + 1 < c.end && m_tokens.at(i + 1).isSymbol("(")))
            continue;
        if (i + 2 >= c.end || !m_tokens.at(i + 1).isSymbol(".") || t.text.compare(target, Qt::CaseInsensitive) != 0)
            return false;
        i += 2;
    }
    return true;
}

// A derived table joined on "its grouped column = the target's column" takes the group of
// the target's row alone: it becomes a sub-select correlated with that row, computed for
// the rows the statement looks at instead of for every group. `oneRow`: the table is
// LEFT JOINed to a row standing in for the target's alone, so that one row null where the
// group is empty says what the join says.
void Parser::pushJoinKey(Source& source, const QString& target, bool oneRow)
{
    if (source.on.isEmpty() || !source.table.pieces().value(0).text.startsWith(u"(SELECT "_s))
        return;
    int from = source.onBegin;
    int to = source.onEnd;
    while (to - from > 7 && m_tokens.at(from).isSymbol("(") && m_tokens.at(to - 1).isSymbol(")")) {
        ++from;
        --to;
    }
    const auto name = [&](int i) { return m_tokens.at(from + i).text; };
    if (to - from != 7 || !m_tokens.at(from + 1).isSymbol(".") || !m_tokens.at(from + 3).isSymbol("=")
        || !m_tokens.at(from + 5).isSymbol("."))
        return;
    const auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    const bool keyFirst = same(name(0), source.alias) && same(name(4), target);
    if (!keyFirst && !(same(name(0), target) && same(name(4), source.alias)))
        return;
    const int outer = keyFirst ? 4 : 0;
    m_pushDown =
        PushDown{name(keyFirst ? 2 : 6), SqlText(QuoteName(name(outer)) + u'.' + QuoteName(name(outer + 2))), keyFirst, oneRow};
    m_pushed = false;
    m_pushedOneRow = false;
    const int pos = std::exchange(m_pos, source.begin);
    const int markers = std::exchange(m_markers, source.markers);
    const SqlText table = tablePrimary(nullptr);
    m_pos = pos;
    m_markers = markers;
    m_pushDown.reset();
    if (m_pushed)
        source.table = table;
    if (m_pushedOneRow) {
        source.join.clear();
        source.on = SqlText();
    }
}

// DELETE t FROM t LEFT JOIN s ON ... WHERE s.c IS NULL [AND s.d IS NULL ...]: a row of t
// goes when no row of s joins it, or one that does has those columns null. Written as that,
// two sub-selects SQLite answers by index without a row standing in for t's.
std::optional<SqlText> Parser::unmatchedTest(const Remainder& rest, const QList<Conjunct>& conditions) const
{
    if (!rest.standIn || rest.sources.size() != 2 || !rest.conditions.isEmpty() || conditions.isEmpty())
        return std::nullopt;
    const Source& joined = rest.sources.at(1);
    if (joined.join != u"LEFT JOIN"_s || joined.names != 1 || joined.on.isEmpty())
        return std::nullopt;
    QList<SqlText> tests{joined.on};
    for (const Conjunct& c : conditions) {
        int from = c.begin;
        int to = c.end;
        while (to - from > 5 && m_tokens.at(from).isSymbol("(") && m_tokens.at(to - 1).isSymbol(")")) {
            ++from;
            --to;
        }
        if (to - from != 5 || !isName(m_tokens.at(from)) || m_tokens.at(from).text.compare(joined.alias, Qt::CaseInsensitive) != 0
            || !m_tokens.at(from + 1).isSymbol(".") || !isName(m_tokens.at(from + 2)) || !m_tokens.at(from + 3).is("is")
            || !m_tokens.at(from + 4).is("null"))
            return std::nullopt;
        tests.append(c.sql);
    }
    return SqlText(u"(NOT EXISTS (SELECT 1 FROM "_s) << joined.table << u" WHERE "_s << joined.on
           << u") OR EXISTS (SELECT 1 FROM "_s << joined.table << WhereClause(tests) << u"))"_s;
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
        node->object = target;
        return finish(node);
    }
    QList<QPair<QString, ObjectName>> names;
    const QList<Source> sources = sourceList(&names);
    QList<Conjunct> where;
    if (accept("where"))
        where = withoutRepeats(conjuncts());
    const int index = FindTarget(names, target);
    if (index < 0 || names.at(index).second.name.isEmpty())
        throw InvalidObjectName(target.name);
    // Conditions on the target's own columns alone are tested before the sub-select.
    QList<Conjunct> joinedConditions;
    QList<SqlText> conditions;
    QList<SqlText> targetConditions;
    for (const Conjunct& c : where) {
        if (onTargetAlone(c, names.at(index).first)) {
            targetConditions.append(c.sql);
        } else {
            joinedConditions.append(c);
            conditions.append(c.sql);
        }
    }
    const ObjectName table = names.at(index).second;
    node->object = table;
    const QString alias = QuoteName(names.at(index).first);
    std::optional<Remainder> rest = WithoutTarget(sources, index, true);
    SqlText sql = SqlText(u"DELETE FROM "_s).appendTable(table, false, rest ? names.at(index).first : QString());
    // The target's rows for which a joined row meets the conditions go: the rest of the
    // FROM list becomes a sub-select that names the target's row from outside.
    if (rest) {
        for (Source& source : rest->sources)
            pushJoinKey(source, names.at(index).first,
                        rest->standIn && rest->sources.size() == 2 && &source == &rest->sources.last()
                            && source.join == u"LEFT JOIN"_s);
        // A grouped table in its one-row form joins nothing: the row standing in goes.
        if (rest->standIn && rest->sources.last().join.isEmpty()) {
            rest->sources.removeFirst();
            rest->standIn = false;
        }
        sql << u" AS "_s << alias;
        if (rest->sources.isEmpty())
            node->sql = sql << WhereClause(targetConditions + rest->conditions + conditions);
        else if (const std::optional<SqlText> unmatched = unmatchedTest(*rest, joinedConditions))
            node->sql = sql << WhereClause(targetConditions + QList<SqlText>{*unmatched});
        else
            node->sql = sql << WhereClause(targetConditions
                                           + QList<SqlText>{SqlText(u"EXISTS (SELECT 1 FROM "_s)
                                                            << Joined(rest->sources) << WhereClause(rest->conditions + conditions)
                                                            << u")"_s});
        return finish(node);
    }
    sql << u" WHERE rowid IN (SELECT "_s << alias << u".rowid FROM "_s << Joined(sources)
        << WhereClause(targetConditions + conditions) << u")"_s;
    node->sql = sql;
    return finish(node);
}

} // namespace sqlsrv::parsing
