// The parser's queries: SELECT parts joined by UNION, TOP as LIMIT, select lists with
// variable assignment and INTO, and FROM's table sources with joins, aliases, derived tables
// and locking hints. Tables stay symbolic (SqlText) for the engine to place.
#include "sqlsrv/ParserPrivate.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace sqlsrv::parsing {

SqlText Parser::query(bool topLevel, SelectParts* parts)
{
    // An INSERT's targets belong to this query's own select lists, not to nested queries.
    const QStringList targets = std::exchange(m_insertTargets, QStringList());
    m_selectTargets = targets;
    ResultColumns compound;
    ResultColumns* const meeting = std::exchange(m_inColumns, nullptr);
    struct Restore
    {
        ResultColumns*& current;
        ResultColumns* const outer;
        ~Restore() { current = outer; }
    } restore{m_resultColumns, std::exchange(m_resultColumns, meeting ? meeting : CompoundAhead() ? &compound : nullptr)};
    const int outerCases = std::exchange(m_caseDepth, 0);
    const auto leave = qScopeGuard([&] { m_caseDepth = outerCases; });
    Grouping grouping;
    SqlText sql = selectPart(topLevel, parts, true, &grouping);
    bool single = true;
    int terms = 1; // of the compound being written
    while (peek().is("union") || peek().is("except") || peek().is("intersect")) {
        single = false;
        // SQLite joins at most 500 SELECTs in one compound: the 500 written so far become the
        // first term of a new one, so that the operators still apply left to right.
        constexpr int MostCompoundTerms = 500;
        if (terms == MostCompoundTerms) {
            sql = SqlText(u"SELECT * FROM ("_s) << sql << u")"_s;
            terms = 1;
        }
        ++terms;
        const QString op = next().text.toUpper();
        sql << u' ' + op;
        if (accept("all"))
            sql << u" ALL"_s;
        sql << u" "_s;
        m_selectTargets = targets;
        if (acceptSymbol("(")) {
            sql << selectPart(false, nullptr, false);
            expectSymbol(")");
        } else {
            sql << selectPart(false, nullptr, false);
        }
    }
    if (m_resultColumns)
        m_resultColumns->settle();
    const bool ordered = peek().is("order");
    // Items that read variables are computed as their rows come, in the order asked for: an
    // ORDER BY is then a window's, which SQLite sorts before it computes them (a query's own
    // it sorts after), and the rows come in its order.
    SqlText readingItems = parts ? std::exchange(parts->readingItems, SqlText()) : SqlText();
    const bool windowed = !readingItems.isEmpty() && single;
    if (accept("order")) {
        expect("by");
        // A grouped query orders by what it groups, aggregates or selects, a DISTINCT one by
        // what it selects; a UNION's ORDER BY names the result's columns.
        Grouping* const checked = single && (grouping.grouped() || grouping.distinct) ? &grouping : nullptr;
        struct Scope
        {
            Grouping*& current;
            Grouping* const outer;
            ~Scope() { current = outer; }
        } scope{m_grouping, std::exchange(m_grouping, checked)};
        SqlText& order = windowed ? readingItems << u", row_number() OVER (ORDER BY "_s : sql << u" ORDER BY "_s;
        order << orderItem();
        while (acceptSymbol(","))
            order << u", "_s << orderItem();
        if (windowed)
            order << u")"_s;
        if (checked && grouping.grouped())
            checkOrder(grouping);
        if (checked && grouping.distinct)
            CheckDistinctOrder(grouping);
    }
    if (!readingItems.isEmpty())
        sql = readingItems << sql;
    m_queryRead = {grouping.items, ordered && !grouping.top, !single};
    if (!m_pendingLimit.isEmpty()) {
        sql << u" LIMIT "_s << m_pendingLimit;
        m_pendingLimit = SqlText();
    }
    return sql;
}

int Parser::QueryRead::unnamedColumn() const
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Grouping::Item& item = items.at(i);
        if (item.alias.isEmpty() && !item.isColumn() && !item.isStar())
            return int(i) + 1;
    }
    return 0;
}

QStringList Parser::QueryRead::names() const
{
    QStringList names;
    for (const Grouping::Item& item : items) {
        if (!item.alias.isEmpty() && item.alias.front().isLetterOrNumber())
            names.append(item.alias.trimmed());
        else if (item.alias.isEmpty() && item.isColumn())
            names.append(item.columns.first().name.toLower());
        else
            return {};
    }
    return names;
}

// A UNION, EXCEPT or INTERSECT follows the select part that begins here.
bool Parser::CompoundAhead() const
{
    int depth = 0;
    for (int ahead = 0;; ++ahead) {
        const Token& t = peek(ahead);
        if (t.kind == Token::End || (depth == 0 && t.isSymbol(")")))
            return false;
        if (t.isSymbol("("))
            ++depth;
        else if (t.isSymbol(")"))
            --depth;
        else if (depth == 0 && (t.is("union") || t.is("except") || t.is("intersect")))
            return true;
    }
}

SqlText Parser::ResultColumns::add(int column, const Expr& value)
{
    auto form = std::make_shared<TypedForm>();
    form->rule = shown ? u"shown result"_s : u"result"_s;
    form->operands = {value.type};
    // A literal is held by the form, for the engine to write it converted as a literal.
    const bool literal = HeldLiteral(value);
    form->forms = {literal ? QList<SqlText>{value.sql} : QList<SqlText>{SqlText(), SqlText()}};
    if (forms.size() <= column) {
        forms.resize(column + 1);
        types.resize(column + 1);
    }
    forms[column].append(form);
    types[column].append(value.type);
    return SqlText::Typed(form, literal ? QList<SqlText>{} : QList<SqlText>{value.sql});
}

// Each value's form is told the types of all the values of its column (a list they share, so
// that a UNION of thousands of branches holds it once).
void Parser::ResultColumns::settle()
{
    for (qsizetype column = 0; column < forms.size(); ++column) {
        const auto values = aligned ? std::make_shared<const QList<OperandTypePtr>>(types.at(column)) : nullptr;
        for (const std::shared_ptr<TypedForm>& form : std::as_const(forms[column]))
            form->values = values;
    }
}

SqlText Parser::orderItem()
{
    if (m_grouping) {
        m_grouping->orders.append(Grouping::Item());
        m_grouping->columns = &m_grouping->orders.last().columns;
    }
    const int from = m_pos;
    const Expr e = expression();
    if (m_grouping) {
        m_grouping->columns = nullptr;
        m_grouping->orders.last().text = itemText(from);
    }
    SqlText sql = e.sql;
    if (e.kind != Expr::Column && e.kind != Expr::Derived && e.kind != Expr::Number)
        sql << u" COLLATE tsql"_s;
    if (accept("desc"))
        sql << u" DESC"_s;
    else if (accept("asc"))
        sql << u" ASC"_s;
    return sql;
}

void Parser::noteColumn(const QStringList& parts)
{
    if (m_grouping && m_grouping->columns && m_grouping->insideAggregate == 0)
        m_grouping->columns->append({parts.size() > 1 ? parts.at(parts.size() - 2) : QString(), parts.last()});
}

// A column is grouped when a GROUP BY column has its name and, where both are qualified, its
// table.
bool Parser::Grouping::Column::isIn(const QList<Column>& columns) const
{
    return std::any_of(columns.cbegin(), columns.cend(), [&](const Column& other) {
        return other.name.compare(name, Qt::CaseInsensitive) == 0
               && (other.table.isEmpty() || table.isEmpty() || other.table.compare(table, Qt::CaseInsensitive) == 0);
    });
}

bool Parser::Grouping::isOuter(const Column& column) const
{
    return !column.table.isEmpty() && !sources.contains(column.table.toLower());
}

QList<Parser::Grouping::Column> Parser::Grouping::groupColumns() const
{
    QList<Column> columns;
    for (const Item& group : groups)
        columns += group.columns;
    return columns;
}

QStringList Parser::Grouping::groupTexts() const
{
    QStringList texts;
    for (const Item& group : groups)
        texts.append(group.text);
    return texts;
}

Parser::AggregateSpan::AggregateSpan(Parser& parser, const QString& function) : grouping(nullptr)
{
    static const QStringList aggregates = {u"count"_s, u"count_big"_s, u"sum"_s, u"avg"_s,  u"min"_s,         u"max"_s,
                                           u"stdev"_s, u"stdevp"_s,    u"var"_s, u"varp"_s, u"checksum_agg"_s};
    if (!parser.m_grouping || !aggregates.contains(function))
        return;
    grouping = parser.m_grouping;
    const bool inSelectList = !grouping->items.isEmpty() && grouping->columns == &grouping->items.last().columns;
    if (grouping->insideAggregate > 0)
        throw AggregateOfAggregate();
    if (inSelectList && grouping->insideAggregate == 0)
        grouping->aggregate = true;
    ++grouping->insideAggregate;
}

Parser::AggregateSpan::~AggregateSpan()
{
    if (grouping)
        --grouping->insideAggregate;
}

// A select or GROUP BY item's text, for matching one against the other.
QString Parser::itemText(int from) const
{
    QString text;
    for (int i = from; i < qMin(m_pos, m_end); ++i)
        text += m_tokens.at(i).text.toLower() + u' ';
    return text;
}

// SQL Server refuses a grouped SELECT (by GROUP BY, an aggregate or HAVING) whose select list
// or HAVING names a column neither grouped nor inside an aggregate.
void Parser::checkGrouping(const Grouping& grouping) const
{
    if (!grouping.grouped())
        return;
    const QStringList groupTexts = grouping.groupTexts();
    const QList<Grouping::Column> groupColumns = grouping.groupColumns();
    for (const Grouping::Item& item : grouping.items) {
        if (groupTexts.contains(item.text))
            continue;
        for (const Grouping::Column& column : item.columns)
            if (!column.isIn(groupColumns) && !grouping.isOuter(column))
                throw SqlError(8120, u"Column '%1' is invalid in the select list because it is not contained in either an "
                                     "aggregate function or the GROUP BY clause."_s.arg(column.shown()));
    }
    for (const Grouping::Column& column : grouping.having.columns)
        if (!column.isIn(groupColumns) && !grouping.isOuter(column))
            throw SqlError(8121, u"Column '%1' is invalid in the HAVING clause because it is not contained in either an "
                                 "aggregate function or the GROUP BY clause."_s.arg(column.shown()));
}

// Checks the grouping, but where a GROUP BY item is a select item's alias (as SQL Server
// reads it, a column of the tables, which only the engine knows) leaves its verdict to the
// engine: that item becomes a GroupColumn carrying the grouping's error, if any.
void Parser::checkGroupedItems(const Grouping& grouping, QList<SqlText>& groups) const
{
    QList<int> aliases;
    for (int i = 0; i < groups.size(); ++i) {
        const Grouping::Item& group = grouping.groups.at(i);
        const bool named = group.isColumn() && group.columns.first().table.isEmpty()
                           && std::any_of(grouping.items.cbegin(), grouping.items.cend(), [&](const Grouping::Item& item) {
                                  return item.alias == group.text && !(item.isColumn() && item.text == group.text);
                              });
        if (named)
            aliases.append(i);
    }
    int error = 0;
    QString message;
    try {
        checkGrouping(grouping);
    } catch (const SqlError& ungrouped) {
        if (aliases.isEmpty())
            throw;
        error = ungrouped.number();
        message = ungrouped.message();
    }
    for (const int i : aliases)
        groups[i] = SqlText().appendGroupColumn(grouping.groups.at(i).columns.first().name, error, message);
}

// ... and an ORDER BY naming one, unless the item is grouped or selected as a whole or is a
// select item's alias.
void Parser::checkOrder(const Grouping& grouping) const
{
    const QStringList groupTexts = grouping.groupTexts();
    QStringList selected;
    for (const Grouping::Item& item : grouping.items)
        selected << item.text << item.alias;
    const QList<Grouping::Column> groupColumns = grouping.groupColumns();
    for (const Grouping::Item& item : grouping.orders) {
        if (groupTexts.contains(item.text) || selected.contains(item.text))
            continue;
        for (const Grouping::Column& column : item.columns)
            if (!column.isIn(groupColumns) && !grouping.isOuter(column))
                throw SqlError(8127, u"Column \"%1\" is invalid in the ORDER BY clause because it is not contained in either "
                                     "an aggregate function or the GROUP BY clause."_s.arg(column.shown()));
    }
}

bool Parser::Grouping::Item::isColumn() const
{
    if (columns.size() != 1)
        return false;
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < words.size(); i += 2)
        if (words.at(i) != u"."_s)
            return false;
    return words.size() % 2 == 1 && words.last() == columns.first().name.toLower();
}

bool Parser::Grouping::Item::isStar() const
{
    return text == u"* "_s || text.endsWith(u". * "_s);
}

// A SELECT DISTINCT orders only by what it selects: an item as written, its alias, its
// position, or a column it selects alone.
void Parser::CheckDistinctOrder(const Grouping& grouping)
{
    QStringList selected;
    QList<Grouping::Column> columns;
    for (const Grouping::Item& item : grouping.items) {
        if (item.isStar())
            return;
        selected << item.text << item.alias;
        if (item.isColumn())
            columns += item.columns;
    }
    for (const Grouping::Item& order : grouping.orders) {
        bool position = false;
        order.text.trimmed().toInt(&position);
        if (position || selected.contains(order.text) || (order.isColumn() && order.columns.first().isIn(columns)))
            continue;
        throw SqlError(145, u"ORDER BY items must appear in the select list if SELECT DISTINCT is specified."_s);
    }
}

SqlText Parser::groupItem()
{
    const int from = m_pos;
    m_grouping->groups.append(Grouping::Item());
    m_grouping->columns = &m_grouping->groups.last().columns;
    const Expr e = expression();
    m_grouping->columns = nullptr;
    m_grouping->groups.last().text = itemText(from);
    return e.kind == Expr::Column || e.kind == Expr::Derived ? e.sql : SqlText(e.sql) << u" COLLATE tsql"_s;
}

SqlText Parser::selectPart(bool topLevel, SelectParts* parts, bool first, Grouping* kept)
{
    expect("select");
    Grouping grouping;
    struct Scope
    {
        Grouping*& current;
        Grouping* const outer;
        ~Scope() { current = outer; }
    } scope{m_grouping, std::exchange(m_grouping, &grouping)};
    // A condition pushed in from outside is for this part alone, not for queries inside it.
    const std::optional<PushDown> push = std::exchange(m_pushDown, std::nullopt);
    struct ItemsAsRead
    {
        bool& emptyGroupNull;
        const bool outer;
        ~ItemsAsRead() { emptyGroupNull = outer; }
    } itemsAsRead{m_emptyGroupNull, std::exchange(m_emptyGroupNull, false)};
    SqlText sql(u"SELECT "_s);
    grouping.distinct = accept("distinct");
    if (grouping.distinct)
        sql << u"DISTINCT "_s;
    else
        accept("all");
    SqlText limit;
    grouping.top = peek().is("top");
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
            if (limit.pieces().value(0).text != u"100"_s)
                fail();
            next();
            limit = SqlText();
        }
    }
    const int listBegin = m_pos;
    const int listMarkers = m_markers;
    if (topLevel && parts)
        m_readVariable = false;
    SqlText list = selectList(topLevel ? parts : nullptr);
    if (topLevel && parts && m_readVariable) {
        parts->readsVariables = true;
        parts->readingItems = SqlText(sql) << list;
        sql = SqlText();
        list = SqlText();
    }
    if (accept("into")) {
        if (!topLevel || !parts)
            fail();
        parts->hasInto = true;
        parts->into = objectName();
    }
    SqlText from;
    if (accept("from")) {
        QList<QPair<QString, ObjectName>> sources;
        from << u" FROM "_s << tableSources(&sources);
        for (const auto& source : sources)
            grouping.sources << source.first.toLower(); // its alias, else its table's name
    }
    QList<SqlText> conditions;
    if (accept("where"))
        conditions.append(condition());
    QList<SqlText> groups;
    if (accept("group")) {
        expect("by");
        do
            groups.append(groupItem());
        while (acceptSymbol(","));
    }
    SqlText having;
    if (accept("having")) {
        grouping.hasHaving = true;
        grouping.columns = &grouping.having.columns;
        having = condition();
        grouping.columns = nullptr;
    }
    checkGroupedItems(grouping, groups);
    const bool alone = first && limit.isEmpty() && !peek().is("union") && !peek().is("except") && !peek().is("intersect");
    if (push && alone && !grouping.distinct)
        if (const std::optional<SqlText> key = GroupKey(grouping, groups, push->key)) {
            conditions.append(push->keyFirst ? SqlText(u"("_s) << *key << u" = "_s << push->outer << u")"_s
                                             : SqlText(u"("_s) << push->outer << u" = "_s << *key << u")"_s);
            m_pushed = true;
            // Grouped by the pushed key alone, the part holds one group or none: without GROUP
            // BY an aggregate gives one row either way, which SQLite reads as it computes it
            // instead of storing it for each outer row. Its key (a column) is null when the
            // group is empty, its computed items are made so; without HAVING, nothing else
            // tells the empty group from the none the grouped part gives.
            if (push->oneRow && groups.size() == 1 && grouping.aggregate && !grouping.hasHaving) {
                const int end = std::exchange(m_pos, listBegin);
                const int markers = std::exchange(m_markers, listMarkers);
                grouping.items.clear();
                m_emptyGroupNull = true;
                list = selectList(nullptr);
                m_emptyGroupNull = false;
                m_pos = end;
                m_markers = markers;
                groups.clear();
                m_pushedOneRow = true;
            }
        }
    sql << list << from;
    for (int i = 0; i < conditions.size(); ++i)
        sql << (i ? u" AND "_s : u" WHERE "_s) << conditions.at(i);
    for (int i = 0; i < groups.size(); ++i)
        sql << (i ? u", "_s : u" GROUP BY "_s) << groups.at(i);
    if (!having.isEmpty())
        sql << u" HAVING "_s << having;
    if (kept)
        *kept = grouping;
    if (!limit.isEmpty()) {
        // TOP belongs to its own SELECT part: in a UNION it limits that part alone;
        // a query of one part takes it as its LIMIT, after the ORDER BY that follows.
        if (!first || peek().is("union") || peek().is("except") || peek().is("intersect"))
            return SqlText(u"SELECT * FROM ("_s) << sql << u" LIMIT "_s << limit << u")"_s;
        m_pendingLimit = limit;
    }
    return sql;
}

// The GROUP BY item that the select item named `name` is, when there is one.
std::optional<SqlText> Parser::GroupKey(const Grouping& grouping, const QList<SqlText>& groups, const QString& name)
{
    const QString named = name.toLower() + u' ';
    for (const Grouping::Item& item : grouping.items)
        for (int i = 0; i < groups.size(); ++i) {
            const QString& group = grouping.groups.at(i).text;
            if (item.text == group && ((item.alias.isEmpty() && group.endsWith(u' ' + named)) || item.alias == named))
                return groups.at(i);
        }
    return std::nullopt;
}

SqlText Parser::selectList(SelectParts* parts)
{
    const QStringList targets = std::exchange(m_selectTargets, QStringList());
    SqlText sql;
    int index = 0;
    do {
        if (index > 0)
            sql << u", "_s;
        m_grouping->items.append(Grouping::Item());
        m_grouping->columns = &m_grouping->items.last().columns;
        sql << selectItem(parts, index, targets.value(index));
        m_grouping->columns = nullptr;
        ++index;
    } while (acceptSymbol(","));
    if (parts && !parts->assignedVariables.isEmpty() && parts->assignedVariables.size() != index)
        throw SqlError(
            141, u"A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."_s,
            15);
    return sql;
}

SqlText Parser::selectItem(SelectParts* parts, int index, const QString& target)
{
    if (acceptSymbol("*")) {
        if (m_resultColumns)
            m_resultColumns->aligned = false;
        m_grouping->items.last().text = u"* "_s;
        return SqlText(u"*"_s);
    }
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
            const int from = m_pos;
            m_pos += ahead + 2;
            if (m_resultColumns)
                m_resultColumns->aligned = false;
            m_grouping->items.last().text = itemText(from);
            return SqlText(QuoteName(table) + u".*"_s);
        }
    }
    if (peek().kind == Token::Variable && peek(1).isSymbol("=")) {
        if (!parts || (index > 0 && parts->assignedVariables.isEmpty()))
            fail();
        parts->assignedVariables.append(next().text.toLower());
        ++m_pos;
        const bool outer = std::exchange(m_variablesPerRow, true);
        const auto restore = qScopeGuard([&] { m_variablesPerRow = outer; });
        return expression().sql;
    }
    if (parts && !parts->assignedVariables.isEmpty())
        throw SqlError(
            141, u"A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."_s,
            15);
    QString alias;
    if ((isName(peek()) || peek().kind == Token::String) && peek(1).isSymbol("=")) {
        alias = next().text;
        ++m_pos;
    }
    const int from = m_pos;
    Expr e = expression();
    m_grouping->items.last().text = itemText(from);
    m_grouping->items.last().type = e.type;
    if (alias.isEmpty()) {
        if (accept("as")) {
            if (peek().kind != Token::String && !isName(peek()))
                fail();
            alias = next().text;
        } else if (peek().kind == Token::String || (isName(peek()) && !peek().is("from") && !peek().is("into"))) {
            alias = next().text;
        }
    }
    if (!alias.isEmpty())
        m_grouping->items.last().alias = alias.toLower() + u' ';
    if (!target.isEmpty())
        return SqlText().appendValue(target, e.sql, e.type)
               << u" AS "_s << QuoteName(alias.isEmpty() ? u"__noname"_s + QString::number(index) : alias);
    const bool column = e.kind == Expr::Column || e.kind == Expr::Derived;
    if (m_resultColumns) {
        // Converted, a column keeps its name.
        if (alias.isEmpty() && column && !e.columnName.isEmpty())
            alias = e.columnName;
        e.sql = m_resultColumns->add(index, e);
    }
    if (alias.isEmpty() && !column)
        alias = u"__noname"_s + QString::number(index);
    if (alias.isEmpty())
        return e.sql;
    // A computed column orders, groups and compares by T-SQL's collation, as a table's does.
    const QString collation = column || e.kind == Expr::Null ? QString() : u" COLLATE tsql"_s;
    const SqlText value = m_emptyGroupNull && !collation.isEmpty()
                              ? SqlText(u"CASE WHEN count(*) > 0 THEN "_s) << e.sql << u" END"_s
                              : e.sql;
    return SqlText(value) << collation << u" AS "_s << QuoteName(alias);
}

SqlText Parser::tableSources(QList<QPair<QString, ObjectName>>* names)
{
    return Joined(sourceList(names));
}

QList<Parser::Source> Parser::sourceList(QList<QPair<QString, ObjectName>>* names)
{
    QList<Source> sources;
    QString join;
    while (true) {
        Source source;
        source.join = join;
        source.begin = m_pos;
        source.markers = m_markers;
        const qsizetype before = names ? names->size() : 0;
        source.table = tablePrimary(names);
        source.names = names ? names->size() - before : 0;
        if (source.names == 1)
            source.alias = names->at(before).first;
        if (join.endsWith(u"JOIN"_s) && join != u"CROSS JOIN"_s) {
            expect("on");
            source.onBegin = m_pos;
            source.on = condition();
            source.onEnd = m_pos;
        }
        sources.append(source);
        join = acceptSymbol(",") ? u","_s : joinOperator();
        if (join.isEmpty())
            return sources;
    }
}

QString Parser::joinOperator()
{
    if (accept("join"))
        return u"JOIN"_s;
    if (accept("inner")) {
        expect("join");
        return u"JOIN"_s;
    }
    if (peek().is("left") || peek().is("right") || peek().is("full")) {
        const QString join = next().text.toUpper() + u" JOIN"_s;
        accept("outer");
        expect("join");
        return join;
    }
    if (accept("cross")) {
        expect("join");
        return u"CROSS JOIN"_s;
    }
    return QString();
}

SqlText Parser::Joined(const QList<Source>& sources)
{
    SqlText sql;
    for (const Source& source : sources) {
        if (source.join == u","_s)
            sql << u", "_s;
        else if (!source.join.isEmpty())
            sql << u' ' + source.join + u' ';
        sql << source.table;
        if (!source.on.isEmpty())
            sql << u" ON "_s << source.on;
    }
    return sql;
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
    static const QStringList hints = {u"nolock"_s,   u"readuncommitted"_s, u"rowlock"_s,  u"tablock"_s,
                                      u"tablockx"_s, u"updlock"_s,         u"holdlock"_s, u"paglock"_s,
                                      u"readpast"_s, u"xlock"_s,           u"index"_s};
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
        // A group or a derived table nests the sources inside it as an expression nests.
        const Nesting nesting(*this);
        if (peek().is("select")) {
            SqlText sql = SqlText(u"("_s) << query(false) << u")"_s;
            const QStringList columns = m_queryRead.names();
            const int unnamed = m_queryRead.unnamedColumn();
            checkOrderedWithTop();
            expectSymbol(")");
            const QString name = alias();
            if (name.isEmpty())
                fail();
            if (unnamed > 0)
                throw SqlError(8155, u"No column name was specified for column %1 of '%2'."_s.arg(unnamed).arg(name));
            if (names)
                names->append({name, ObjectName()});
            m_derivedTables.append(name.toLower());
            return sql.appendDerivedTable(name, columns) << u" AS "_s << QuoteName(name);
        }
        SqlText sql = SqlText(u"("_s) << tableSources(names) << u")"_s;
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
    return SqlText().appendTable(object, true, name) << u" AS "_s << QuoteName(name);
}

} // namespace sqlsrv::parsing
