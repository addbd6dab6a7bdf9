// The parser's expressions: operators with T-SQL's precedence, each result parenthesised so
// that SQLite cannot regroup it; "+" that joins texts or adds numbers; comparisons that
// ignore case and read date literals against stored datetimes; and T-SQL's built-in
// functions written as SQLite's or the engine's own (Functions.cpp). A function outside
// the known set fails with 195, never passes through to SQLite.
#include "sqlsrv/ParserPrivate.h"

#include <QRegularExpression>

namespace sqlsrv::parsing {

Expr Parser::Wrap(const SqlText& sql)
{
    Expr e;
    e.sql = sql;
    return e;
}

void Parser::Chain::add(const Join& join, const Expr& right)
{
    // SQLite takes at most 127 arguments in one call: a longer chain goes on in a new call
    // around the first.
    constexpr int MostOperands = 100;
    if (m_open != join || (join.separator == u", "_qs && m_operands == MostOperands)) {
        close();
        m_left.sql = SqlText(join.open) << m_left.sql;
        m_open = join;
        m_operands = 1;
    }
    m_left.sql << join.separator << right.sql;
    ++m_operands;
    m_left.kind = join.kind;
}

void Parser::Chain::close()
{
    if (m_open)
        m_left.sql << u")"_qs;
    m_open.reset();
}

// Deeper than this, SQL Server's own parser gives up too; the limit keeps a statement's
// stack and memory small whatever its text.
constexpr int MaxNesting = 256;

Parser::Nesting::Nesting(Parser& parser) : m_depth(parser.m_depth)
{
    if (++m_depth > MaxNesting) {
        --m_depth;
        throw NestedTooDeeply();
    }
}

Expr Parser::orExpression()
{
    Expr left = andExpression();
    Chain chain(left);
    while (accept("or"))
        chain.add(Infix(u"OR"_qs), andExpression());
    chain.close();
    return left;
}

Expr Parser::andExpression()
{
    Expr left = notExpression();
    Chain chain(left);
    while (accept("and"))
        chain.add(Infix(u"AND"_qs), notExpression());
    chain.close();
    return left;
}

Expr Parser::notExpression()
{
    const Nesting nesting(*this);
    if (accept("not"))
        return Wrap(SqlText(u"(NOT "_qs) << notExpression().sql << u")"_qs);
    return predicate();
}

QString Parser::Collation(const Expr& left, const Expr& right)
{
    return left.kind == Expr::Column || right.kind == Expr::Column ? QString() : u" COLLATE tsql"_qs;
}

bool Parser::NativeComparison(const Expr& left, const Expr& right)
{
    const auto plain = [](const Expr& e) {
        return e.kind == Expr::Column || e.kind == Expr::Number || e.kind == Expr::String || e.kind == Expr::Null;
    };
    if (left.kind == Expr::String && right.kind == Expr::String)
        return true;
    return (left.kind == Expr::Column && plain(right)) || (right.kind == Expr::Column && plain(left));
}

SqlText Parser::Comparison(const Expr& left, const QString& op, const Expr& right)
{
    if (NativeComparison(left, right))
        return SqlText(u"("_qs) << left.sql << Collation(left, right) << u' ' + op + u' ' << right.sql << u")"_qs;
    return SqlText(u"(tsql_compare("_qs) << left.sql << u", "_qs << right.sql << u") "_qs + op + u" 0)"_qs;
}

Expr Parser::ExactLiteral(const QString& digits)
{
    Expr e;
    const auto exact = Exact::FromText(digits);
    if (!exact)
        throw SqlError(1007, QStringLiteral("The number '%1' is out of the range for numeric representation (maximum precision 38).").arg(digits), 15);
    e.sql = QuoteText(QString::fromLatin1(exact->encoded()));
    e.kind = Expr::Exact;
    e.literal = digits;
    return e;
}

Expr Parser::predicate()
{
    Expr left = additive();
    const Token& t = peek();
    static const QHash<QString, QString> comparisons = {
        {u"="_qs, u"="_qs}, {u"<>"_qs, u"<>"_qs}, {u"!="_qs, u"<>"_qs}, {u"<"_qs, u"<"_qs},
        {u">"_qs, u">"_qs}, {u"<="_qs, u"<="_qs}, {u">="_qs, u">="_qs}, {u"!<"_qs, u">="_qs},
        {u"!>"_qs, u"<="_qs},
    };
    if (t.kind == Token::Symbol && comparisons.contains(t.text)) {
        ++m_pos;
        const QString op = comparisons.value(t.text);
        Expr right = additive();
        // "<" and ">=" already order a stored datetime right against an ISO date literal.
        const bool isoOrdered = op == u"<"_qs || op == u">="_qs;
        right = DateLiteralFor(left, right, isoOrdered);
        left = DateLiteralFor(right, left, isoOrdered);
        return Wrap(Comparison(left, op, right));
    }
    if (accept("is")) {
        const bool negated = accept("not");
        expect("null");
        return Wrap(SqlText(u"("_qs) << left.sql << (negated ? u" IS NOT NULL)"_qs : u" IS NULL)"_qs));
    }
    const bool negated = accept("not");
    const QString no = negated ? u" NOT"_qs : QString();
    if (accept("like")) {
        const Expr pattern = additive();
        SqlText sql = SqlText(u"("_qs) << left.sql << no << u" LIKE "_qs << pattern.sql;
        if (accept("escape"))
            sql << u" ESCAPE "_qs << additive().sql;
        return Wrap(sql << u")"_qs);
    }
    if (accept("between")) {
        const Expr low = additive();
        expect("and");
        const Expr high = DateLiteralFor(left, additive(), false);
        const Expr from = DateLiteralFor(left, low, true);
        if (!NativeComparison(left, from) || !NativeComparison(left, high))
            return Wrap(SqlText(u"("_qs) << no << u" (tsql_compare("_qs << left.sql << u", "_qs << from.sql
                                         << u") >= 0 AND tsql_compare("_qs << left.sql << u", "_qs << high.sql << u") <= 0))"_qs);
        return Wrap(SqlText(u"("_qs) << left.sql << Collation(left, low) << no << u" BETWEEN "_qs << from.sql
                                     << u" AND "_qs << high.sql << u")"_qs);
    }
    if (accept("in")) {
        expectSymbol("(");
        SqlText list;
        Expr first;
        if (peek().is("select")) {
            list = query(false);
        } else {
            first = expression();
            list << first.sql;
            while (acceptSymbol(","))
                list << u", "_qs << expression().sql;
        }
        expectSymbol(")");
        return Wrap(SqlText(u"("_qs) << left.sql << Collation(left, first) << no << u" IN ("_qs << list << u"))"_qs);
    }
    if (negated)
        fail();
    return left;
}

Expr Parser::DateLiteralFor(const Expr& column, const Expr& literal, bool isoOrdered)
{
    static const QRegularExpression iso(uR"(^\d{4}-\d{1,2}-\d{1,2}( \d{1,2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?$)"_qs);
    static const QRegularExpression other(uR"(^(\d{8}|\d{1,2}/\d{1,2}/\d{4})( \d{1,2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?$)"_qs);
    if (column.kind != Expr::Column || literal.kind != Expr::String)
        return literal;
    const QString text = literal.sql.pieces().first().text;
    const QString value = text.mid(1, text.size() - 2);
    const bool isIso = iso.match(value).hasMatch();
    if (!(isIso && !isoOrdered) && !other.match(value).hasMatch())
        return literal;
    Expr e;
    e.sql = SqlText(u"tsql_datelike("_qs) << column.sql << u", "_qs << literal.sql << u")"_qs;
    e.kind = Expr::String;
    return e;
}

Expr Parser::additive()
{
    Expr left = multiplicative();
    Chain chain(left);
    while (true) {
        const Token& t = peek();
        if (t.isSymbol("+") || t.isSymbol("-")) {
            ++m_pos;
            const Expr right = multiplicative();
            if (const auto folded = FoldedWholeNumbers(left, t.text, right))
                left = *folded;
            else if (t.text == u"+"_qs)
                chain.add(Plus(left, right), right);
            else // also a datetime minus a number of days: decided from the values, as "+"
                chain.add(Function(u"tsql_subtract"_qs), right);
        } else if (t.isSymbol("&") || t.isSymbol("|")) {
            ++m_pos;
            chain.add(Infix(t.text), multiplicative());
        } else if (t.isSymbol("^")) {
            // Exclusive or, which SQLite lacks: (a | b) - (a & b).
            ++m_pos;
            chain.close();
            const Expr right = multiplicative();
            left = Wrap(SqlText(u"(("_qs) << left.sql << u" | "_qs << right.sql << u") - ("_qs << left.sql << u" & "_qs
                                          << right.sql << u"))"_qs);
        } else {
            chain.close();
            return left;
        }
    }
}

Parser::Join Parser::Plus(const Expr& left, const Expr& right)
{
    if (left.kind == Expr::String && right.kind == Expr::String)
        return Infix(u"||"_qs, Expr::String);
    return Function(u"tsql_add"_qs); // also for two numbers: 2147483647 + 1 overflows int
}

Expr Parser::multiplicative()
{
    Expr left = unary();
    Chain chain(left);
    while (true) {
        const Token& t = peek();
        if (!(t.isSymbol("*") || t.isSymbol("/") || t.isSymbol("%"))) {
            chain.close();
            return left;
        }
        ++m_pos;
        const Expr right = unary();
        if (const auto folded = FoldedWholeNumbers(left, t.text, right))
            left = *folded;
        else
            chain.add(Function(t.text == u"*"_qs ? u"tsql_multiply"_qs : t.text == u"/"_qs ? u"tsql_div"_qs : u"tsql_mod"_qs), right);
    }
}

std::optional<Expr> Parser::FoldedWholeNumbers(const Expr& left, const QString& op, const Expr& right)
{
    if (left.kind != Expr::Number || right.kind != Expr::Number)
        return std::nullopt;
    const qint64 a = left.literal.toLongLong(), b = right.literal.toLongLong();
    const auto fitsInt = [](qint64 v) { return v >= INT32_MIN && v <= INT32_MAX; };
    qint64 result = 0;
    bool overflow = false;
    if (op == u"+"_qs)
        overflow = __builtin_add_overflow(a, b, &result);
    else if (op == u"-"_qs)
        overflow = __builtin_sub_overflow(a, b, &result);
    else if (op == u"*"_qs)
        overflow = __builtin_mul_overflow(a, b, &result);
    else if (b == 0 || (a == INT64_MIN && b == -1))
        return std::nullopt; // the division's own error, when the statement runs
    else
        result = op == u"/"_qs ? a / b : a % b;
    if (overflow || (fitsInt(a) && fitsInt(b) && !fitsInt(result)))
        return std::nullopt; // 8115, when the statement runs
    Expr e;
    e.literal = QString::number(result);
    e.sql = e.literal;
    e.kind = Expr::Number;
    return e;
}

Expr Parser::unary()
{
    if (peek().isSymbol("-") || peek().isSymbol("+") || peek().isSymbol("~")) {
        const Nesting nesting(*this);
        const QString op = next().text;
        Expr operand = unary();
        if (op == u"+"_qs)
            return operand;
        if (op == u"-"_qs && (operand.kind == Expr::Number || operand.kind == Expr::Exact)) {
            // The sign joins the literal's digits; two signs cancel (never "--", a comment).
            const QString digits = operand.literal.startsWith(u'-') ? operand.literal.mid(1) : u'-' + operand.literal;
            if (operand.kind == Expr::Exact)
                return ExactLiteral(digits);
            operand.literal = digits;
            operand.sql = SqlText(digits);
            return operand;
        }
        if (op == u"-"_qs)
            return Wrap(SqlText(u"tsql_negate("_qs) << operand.sql << u")"_qs);
        return Wrap(SqlText(u"(~"_qs) << operand.sql << u")"_qs);
    }
    return primary();
}

Expr Parser::primary()
{
    const Token t = peek();
    Expr e;
    switch (t.kind) {
    case Token::Number: {
        ++m_pos;
        if (t.text.contains(u'e', Qt::CaseInsensitive)) { // a float
            e.sql = t.text;
            return e;
        }
        bool whole = false;
        t.text.toLongLong(&whole);
        if (!whole)
            return ExactLiteral(t.text);
        e.sql = t.text;
        e.kind = Expr::Number;
        e.literal = t.text;
        return e;
    }
    case Token::String:
        ++m_pos;
        e.sql = QuoteText(t.text);
        e.kind = Expr::String;
        e.unicode = t.unicode;
        return e;
    case Token::Binary:
        ++m_pos;
        e.sql = QString(u"X'"_qs + (t.text.size() % 2 ? u"0"_qs : QString()) + t.text + u'\'');
        return e;
    case Token::Variable:
        ++m_pos;
        e.sql = t.text.toLower();
        e.kind = Expr::Variable;
        return e;
    case Token::Global:
        ++m_pos;
        e.sql = GlobalVariable(t);
        return e;
    case Token::Marker:
        ++m_pos;
        e.sql = QString(u'?' + QString::number(++m_markers));
        return e;
    case Token::Symbol:
        if (t.isSymbol("(")) {
            ++m_pos;
            if (peek().is("select")) {
                e.sql = SqlText(u"("_qs) << query(false) << u")"_qs;
            } else {
                e = expression();
                if (e.kind == Expr::Column)
                    e.kind = Expr::Other;
                // Every expression is written as one group already; a second pair of
                // parentheses would only spend SQLite's nesting.
            }
            expectSymbol(")");
            return e;
        }
        fail();
    case Token::Word:
    case Token::QuotedName:
        return wordExpression();
    case Token::End:
        fail();
    }
    fail();
}

QString Parser::GlobalVariable(const Token& t) const
{
    static const QStringList known = {u"rowcount"_qs, u"error"_qs, u"identity"_qs, u"trancount"_qs,
                                      u"version"_qs, u"servername"_qs, u"spid"_qs, u"fetch_status"_qs};
    const QString name = t.text.mid(2).toLower();
    if (!known.contains(name))
        RaiseSyntaxErrorAt(t);
    return u"@__"_qs + name;
}

Expr Parser::wordExpression()
{
    const Token t = peek();
    Expr e;
    if (t.kind == Token::Word) {
        if (t.is("null")) {
            ++m_pos;
            e.sql = u"NULL"_qs;
            e.kind = Expr::Null;
            return e;
        }
        if (t.is("case"))
            return caseExpression();
        if (t.is("exists")) {
            ++m_pos;
            expectSymbol("(");
            e.sql = SqlText(u"EXISTS ("_qs) << query(false) << u")"_qs;
            expectSymbol(")");
            return e;
        }
        if (t.is("current_timestamp")) {
            ++m_pos;
            e.sql = Now();
            return e;
        }
        if (t.is("system_user") || t.is("current_user") || t.is("session_user") || t.is("user")) {
            ++m_pos;
            e.sql = u"tsql_suser_sname()"_qs;
            return e;
        }
        if (peek(1).isSymbol("(") && (!IsReservedWord(t.text) || t.is("left") || t.is("right") || t.is("convert")))
            return functionCall();
    }
    // A column: [db.][schema.]table.column or column.
    const QStringList parts = nameParts();
    // A derived table's column has no type of its own for SQLite to compare by.
    const bool derived = parts.size() > 1 && m_derivedTables.contains(parts.at(parts.size() - 2).toLower());
    e.kind = derived ? Expr::Other : Expr::Column;
    e.columnName = parts.last();
    if (parts.size() == 1)
        e.sql = QuoteName(parts.last());
    else
        e.sql = QString(QuoteName(parts.at(parts.size() - 2)) + u'.' + QuoteName(parts.last()));
    return e;
}

Expr Parser::caseExpression()
{
    expect("case");
    SqlText sql(u"CASE"_qs);
    if (!peek().is("when"))
        sql << u" "_qs << expression().sql;
    if (!peek().is("when"))
        fail();
    while (accept("when")) {
        sql << u" WHEN "_qs << expression().sql;
        expect("then");
        sql << u" THEN "_qs << expression().sql;
    }
    if (accept("else"))
        sql << u" ELSE "_qs << expression().sql;
    expect("end");
    return Wrap(sql << u" END"_qs);
}

TsqlType Parser::type()
{
    TsqlType type;
    type.name = identifier().toLower();
    if (type.name == u"integer"_qs)
        type.name = u"int"_qs;
    if (type.name == u"double"_qs && accept("precision"))
        type.name = u"float"_qs;
    if ((type.name == u"char"_qs || type.name == u"nchar"_qs) && accept("varying"))
        type.name = u'n' == type.name.at(0) ? u"nvarchar"_qs : u"varchar"_qs;
    if (!KnownTypes().contains(type.name))
        throw SqlError(2715, QStringLiteral("Column, parameter, or variable #1: Cannot find data type %1.").arg(type.name));
    if (acceptSymbol("(")) {
        if (accept("max")) {
            type.length = -2;
        } else {
            if (peek().kind != Token::Number)
                fail();
            const int first = next().text.toInt();
            if (acceptSymbol(",")) {
                if (peek().kind != Token::Number)
                    fail();
                type.precision = first;
                type.scale = next().text.toInt();
            } else if (type.name == u"decimal"_qs || type.name == u"numeric"_qs || type.name == u"float"_qs) {
                type.precision = first;
            } else {
                type.length = first;
            }
        }
        expectSymbol(")");
    }
    return type;
}

TsqlType Parser::declaredType()
{
    TsqlType t = type();
    if (t.length == -1 && (t.name == u"char"_qs || t.name == u"nchar"_qs || t.name == u"varchar"_qs
                           || t.name == u"nvarchar"_qs || t.name == u"binary"_qs || t.name == u"varbinary"_qs))
        t.length = 1;
    return t;
}

QString Parser::datePart()
{
    static const QHash<QString, QString> parts = {
        {u"year"_qs, u"year"_qs}, {u"yy"_qs, u"year"_qs}, {u"yyyy"_qs, u"year"_qs},
        {u"quarter"_qs, u"quarter"_qs}, {u"qq"_qs, u"quarter"_qs}, {u"q"_qs, u"quarter"_qs},
        {u"month"_qs, u"month"_qs}, {u"mm"_qs, u"month"_qs}, {u"m"_qs, u"month"_qs},
        {u"dayofyear"_qs, u"dayofyear"_qs}, {u"dy"_qs, u"dayofyear"_qs}, {u"y"_qs, u"dayofyear"_qs},
        {u"day"_qs, u"day"_qs}, {u"dd"_qs, u"day"_qs}, {u"d"_qs, u"day"_qs},
        {u"week"_qs, u"week"_qs}, {u"wk"_qs, u"week"_qs}, {u"ww"_qs, u"week"_qs},
        {u"weekday"_qs, u"weekday"_qs}, {u"dw"_qs, u"weekday"_qs},
        {u"hour"_qs, u"hour"_qs}, {u"hh"_qs, u"hour"_qs}, {u"minute"_qs, u"minute"_qs},
        {u"mi"_qs, u"minute"_qs}, {u"n"_qs, u"minute"_qs}, {u"second"_qs, u"second"_qs},
        {u"ss"_qs, u"second"_qs}, {u"s"_qs, u"second"_qs}, {u"millisecond"_qs, u"millisecond"_qs},
        {u"ms"_qs, u"millisecond"_qs},
    };
    const Token& t = peek();
    const QString key = t.kind == Token::String ? t.text.toLower() : t.text.toLower();
    if ((t.kind != Token::Word && t.kind != Token::String) || !parts.contains(key))
        fail();
    ++m_pos;
    return QuoteText(parts.value(key));
}

QList<SqlText> Parser::arguments()
{
    QList<SqlText> list;
    if (peek().isSymbol(")"))
        return list;
    list.append(expression().sql);
    while (acceptSymbol(","))
        list.append(expression().sql);
    return list;
}

Expr Parser::functionCall()
{
    const Token nameToken = next();
    const QString name = nameToken.text.toLower();
    expectSymbol("(");
    Expr e;
    if (name == u"convert"_qs) {
        const TsqlType target = type();
        expectSymbol(",");
        const SqlText value = expression().sql;
        SqlText sql = SqlText(u"tsql_convert("_qs) << QuoteText(target.declaration()) << u", "_qs << value;
        if (acceptSymbol(","))
            sql << u", "_qs << expression().sql;
        expectSymbol(")");
        e.sql = sql << u")"_qs;
        e.unicode = target.name == u"nchar"_qs || target.name == u"nvarchar"_qs || target.name == u"ntext"_qs;
        return e;
    }
    if (name == u"datalength"_qs) {
        // Unicode text takes two bytes a character: known here for literals and conversions.
        const Expr argument = expression();
        expectSymbol(")");
        e.sql = SqlText(u"tsql_datalength("_qs) << argument.sql << (argument.unicode ? u", 1)"_qs : u", 0)"_qs);
        return e;
    }
    if (name == u"cast"_qs) {
        const SqlText value = expression().sql;
        expect("as");
        const TsqlType target = type();
        expectSymbol(")");
        e.sql = SqlText(u"tsql_convert("_qs) << QuoteText(target.declaration()) << u", "_qs << value << u")"_qs;
        e.unicode = target.name == u"nchar"_qs || target.name == u"nvarchar"_qs || target.name == u"ntext"_qs;
        return e;
    }
    if (name == u"dateadd"_qs || name == u"datediff"_qs || name == u"datepart"_qs) {
        SqlText sql = SqlText(u"tsql_"_qs + name + u'(') << datePart();
        const int count = name == u"datepart"_qs ? 1 : 2;
        for (int i = 0; i < count; ++i) {
            expectSymbol(",");
            sql << u", "_qs << expression().sql;
        }
        expectSymbol(")");
        e.sql = sql << u")"_qs;
        return e;
    }
    static const QStringList aggregates = {u"count"_qs, u"sum"_qs, u"avg"_qs, u"min"_qs, u"max"_qs,
                                           u"count_big"_qs};
    if (aggregates.contains(name)) {
        const QString function = name == u"count_big"_qs ? u"count"_qs : name;
        if (function == u"count"_qs && acceptSymbol("*")) {
            expectSymbol(")");
            e.sql = u"count(*)"_qs;
            return e;
        }
        const bool distinct = accept("distinct");
        if (!distinct)
            accept("all");
        const Expr argument = expression();
        expectSymbol(")");
        // SUM and AVG are exact; MIN and MAX of a column are SQLite's own (its collation
        // orders exact numbers, and an index can answer them), of anything else T-SQL's.
        const bool own = function == u"count"_qs || ((function == u"min"_qs || function == u"max"_qs) && argument.kind == Expr::Column);
        e.sql = SqlText((own ? function : u"tsql_"_qs + function) + u'(') << (distinct ? u"DISTINCT "_qs : QString())
                << argument.sql << u")"_qs;
        return e;
    }
    struct Function
    {
        const char* sqlite; // the call to write; "%" marks a leading fixed argument
        int minArgs;
        int maxArgs;
    };
    static const QHash<QString, Function> functions = {
        {u"isnull"_qs, {"ifnull", 2, 2}},          {u"coalesce"_qs, {"coalesce", 2, 99}},
        {u"nullif"_qs, {"nullif", 2, 2}},          {u"abs"_qs, {"tsql_abs", 1, 1}},
        {u"round"_qs, {"tsql_round", 2, 3}},       {u"floor"_qs, {"tsql_floor", 1, 1}},
        {u"ceiling"_qs, {"tsql_ceiling", 1, 1}},   {u"sign"_qs, {"tsql_sign", 1, 1}},
        {u"len"_qs, {"tsql_len", 1, 1}},
        {u"charindex"_qs, {"tsql_charindex", 2, 3}}, {u"substring"_qs, {"tsql_substring", 3, 3}},
        {u"left"_qs, {"tsql_left", 2, 2}},         {u"right"_qs, {"tsql_right", 2, 2}},
        {u"ltrim"_qs, {"ltrim", 1, 1}},            {u"rtrim"_qs, {"rtrim", 1, 1}},
        {u"upper"_qs, {"tsql_upper", 1, 1}},       {u"lower"_qs, {"tsql_lower", 1, 1}},
        {u"replace"_qs, {"tsql_replace", 3, 3}},   {u"year"_qs, {"tsql_datepart%year", 1, 1}},
        {u"month"_qs, {"tsql_datepart%month", 1, 1}}, {u"day"_qs, {"tsql_datepart%day", 1, 1}},
        {u"getdate"_qs, {"", 0, 0}},               {u"str"_qs, {"tsql_str", 1, 3}},
        {u"space"_qs, {"tsql_replicate%' '", 1, 1}}, {u"replicate"_qs, {"tsql_replicate", 2, 2}},
        {u"newid"_qs, {"tsql_newid", 0, 0}},       {u"db_name"_qs, {"tsql_db_name", 0, 1}},
        {u"object_id"_qs, {"tsql_object_id", 1, 2}}, {u"suser_sname"_qs, {"tsql_suser_sname", 0, 1}},
        {u"objectproperty"_qs, {"tsql_objectproperty", 2, 2}}, {u"object_name"_qs, {"tsql_object_name", 1, 1}},
        {u"scope_identity"_qs, {"", 0, 0}}, {u"suser_name"_qs, {"tsql_suser_sname", 0, 1}}, {u"user_name"_qs, {"tsql_suser_sname", 0, 1}},
        {u"ascii"_qs, {"unicode", 1, 1}},          {u"unicode"_qs, {"unicode", 1, 1}},
        {u"char"_qs, {"char", 1, 1}},              {u"nchar"_qs, {"char", 1, 1}},
        {u"isnumeric"_qs, {"tsql_isnumeric", 1, 1}}, {u"reverse"_qs, {"tsql_reverse", 1, 1}},
        {u"power"_qs, {"tsql_power", 2, 2}},       {u"getutcdate"_qs, {"", 0, 0}},
    };
    const auto found = functions.constFind(name);
    if (found == functions.constEnd())
        throw SqlError(195, QStringLiteral("'%1' is not a recognized built-in function name.").arg(nameToken.text), 15);
    const QList<SqlText> args = arguments();
    expectSymbol(")");
    if (args.size() < found->minArgs || args.size() > found->maxArgs)
        throw SqlError(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(name).arg(found->minArgs), 15);
    if (name == u"getdate"_qs) {
        e.sql = Now();
        return e;
    }
    if (name == u"scope_identity"_qs) {
        e.sql = u"@__identity"_qs;
        return e;
    }
    if (name == u"getutcdate"_qs) {
        e.sql = u"strftime('%Y-%m-%d %H:%M:%f','now')"_qs;
        return e;
    }
    const QString sqlite = QString::fromLatin1(found->sqlite);
    const int mark = sqlite.indexOf(u'%');
    SqlText sql(mark < 0 ? sqlite + u'(' : sqlite.left(mark) + u'(');
    bool first = true;
    if (mark >= 0) {
        const QString fixed = sqlite.mid(mark + 1);
        sql << (fixed.startsWith(u'\'') ? fixed : QuoteText(fixed));
        first = false;
    }
    for (const SqlText& arg : args) {
        if (!first)
            sql << u", "_qs;
        sql << arg;
        first = false;
    }
    e.sql = sql << u")"_qs;
    return e;
}

} // namespace sqlsrv::parsing
