// The parser's expressions: operators with T-SQL's precedence, each result parenthesised so
// that SQLite cannot regroup it; "+" that joins texts or adds numbers; comparisons that
// ignore case and read date literals against stored datetimes; and T-SQL's built-in
// functions written as SQLite's or the engine's own (Functions.cpp). A function outside
// the known set fails with 195, never passes through to SQLite.
#include "sqlsrv/ParserPrivate.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sqlsrv::parsing {

Expr Parser::Wrap(const SqlText& sql)
{
    Expr e;
    e.sql = sql;
    return e;
}

Expr Parser::orExpression()
{
    Expr left = andExpression();
    while (accept("or")) {
        const Expr right = andExpression();
        left = Wrap(SqlText(u"("_s) << left.sql << u" OR "_s << right.sql << u")"_s);
    }
    return left;
}

Expr Parser::andExpression()
{
    Expr left = notExpression();
    while (accept("and")) {
        const Expr right = notExpression();
        left = Wrap(SqlText(u"("_s) << left.sql << u" AND "_s << right.sql << u")"_s);
    }
    return left;
}

Expr Parser::notExpression()
{
    if (accept("not"))
        return Wrap(SqlText(u"(NOT "_s) << notExpression().sql << u")"_s);
    return predicate();
}

QString Parser::Collation(const Expr& left, const Expr& right)
{
    return left.kind == Expr::Column || right.kind == Expr::Column ? QString() : u" COLLATE NOCASE"_s;
}

Expr Parser::predicate()
{
    Expr left = additive();
    const Token& t = peek();
    static const QHash<QString, QString> comparisons = {
        {u"="_s, u"="_s}, {u"<>"_s, u"<>"_s}, {u"!="_s, u"<>"_s}, {u"<"_s, u"<"_s},
        {u">"_s, u">"_s}, {u"<="_s, u"<="_s}, {u">="_s, u">="_s}, {u"!<"_s, u">="_s},
        {u"!>"_s, u"<="_s},
    };
    if (t.kind == Token::Symbol && comparisons.contains(t.text)) {
        ++m_pos;
        const QString op = comparisons.value(t.text);
        Expr right = additive();
        // "<" and ">=" already order a stored datetime right against a date literal.
        if (op != u"<"_s && op != u">="_s) {
            right = DateLiteralFor(left, right);
            left = DateLiteralFor(right, left);
        }
        return Wrap(SqlText(u"("_s) << left.sql << Collation(left, right) << u' ' + op + u' '
                                      << right.sql << u")"_s);
    }
    if (accept("is")) {
        const bool negated = accept("not");
        expect("null");
        return Wrap(SqlText(u"("_s) << left.sql << (negated ? u" IS NOT NULL)"_s : u" IS NULL)"_s));
    }
    const bool negated = accept("not");
    const QString no = negated ? u" NOT"_s : QString();
    if (accept("like")) {
        const Expr pattern = additive();
        SqlText sql = SqlText(u"("_s) << left.sql << no << u" LIKE "_s << pattern.sql;
        if (accept("escape"))
            sql << u" ESCAPE "_s << additive().sql;
        return Wrap(sql << u")"_s);
    }
    if (accept("between")) {
        const Expr low = additive();
        expect("and");
        const Expr high = DateLiteralFor(left, additive());
        return Wrap(SqlText(u"("_s) << left.sql << Collation(left, low) << no << u" BETWEEN "_s << low.sql
                                     << u" AND "_s << high.sql << u")"_s);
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
                list << u", "_s << expression().sql;
        }
        expectSymbol(")");
        return Wrap(SqlText(u"("_s) << left.sql << Collation(left, first) << no << u" IN ("_s << list << u"))"_s);
    }
    if (negated)
        fail();
    return left;
}

Expr Parser::DateLiteralFor(const Expr& column, const Expr& literal)
{
    static const QRegularExpression date(uR"(^\d{4}-\d{1,2}-\d{1,2}( \d{1,2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?$)"_s);
    if (column.kind != Expr::Column || literal.kind != Expr::String)
        return literal;
    const QString text = literal.sql.pieces().first().text;
    if (!date.match(text.mid(1, text.size() - 2)).hasMatch())
        return literal;
    Expr e;
    e.sql = SqlText(u"tsql_datelike("_s) << column.sql << u", "_s << literal.sql << u")"_s;
    e.kind = Expr::String;
    return e;
}

Expr Parser::additive()
{
    Expr left = multiplicative();
    while (true) {
        const Token& t = peek();
        if (t.isSymbol("+")) {
            ++m_pos;
            const Expr right = multiplicative();
            left = Plus(left, right);
        } else if (t.isSymbol("-") && !(left.kind == Expr::Number && peek(1).kind == Token::Number)) {
            // A datetime minus a number of days: decided from the values, as "+".
            ++m_pos;
            const Expr right = multiplicative();
            left = Wrap(SqlText(u"tsql_subtract("_s) << left.sql << u", "_s << right.sql << u")"_s);
        } else if (t.isSymbol("-") || t.isSymbol("&") || t.isSymbol("|")) {
            ++m_pos;
            const Expr right = multiplicative();
            left = Wrap(SqlText(u"("_s) << left.sql << u' ' + t.text + u' ' << right.sql << u")"_s);
        } else {
            return left;
        }
    }
}

Expr Parser::Plus(const Expr& left, const Expr& right)
{
    if (left.kind == Expr::Number && right.kind == Expr::Number)
        return Wrap(SqlText(u"("_s) << left.sql << u" + "_s << right.sql << u")"_s);
    Expr e;
    if (left.kind == Expr::String && right.kind == Expr::String) {
        e.sql = SqlText(u"("_s) << left.sql << u" || "_s << right.sql << u")"_s;
        e.kind = Expr::String;
    } else {
        e.sql = SqlText(u"tsql_add("_s) << left.sql << u", "_s << right.sql << u")"_s;
    }
    return e;
}

Expr Parser::multiplicative()
{
    Expr left = unary();
    while (true) {
        const Token& t = peek();
        if (!(t.isSymbol("*") || t.isSymbol("/") || t.isSymbol("%")))
            return left;
        ++m_pos;
        const Expr right = unary();
        const bool safeDivisor = right.kind == Expr::Number && right.sql.pieces().first().text.toDouble() != 0;
        if (t.text == u"*"_s || safeDivisor)
            left = Wrap(SqlText(u"("_s) << left.sql << u' ' + t.text + u' ' << right.sql << u")"_s);
        else
            left = Wrap(SqlText(t.text == u"/"_s ? u"tsql_div("_s : u"tsql_mod("_s)
                            << left.sql << u", "_s << right.sql << u")"_s);
    }
}

Expr Parser::unary()
{
    if (peek().isSymbol("-") || peek().isSymbol("+") || peek().isSymbol("~")) {
        const QString op = next().text;
        Expr operand = unary();
        if (operand.kind == Expr::Number) {
            operand.sql = SqlText(op == u"+"_s ? QString() : op) << operand.sql;
            return operand;
        }
        return Wrap(SqlText(u"("_s + op) << operand.sql << u")"_s);
    }
    return primary();
}

Expr Parser::primary()
{
    const Token t = peek();
    Expr e;
    switch (t.kind) {
    case Token::Number:
        ++m_pos;
        e.sql = t.text;
        e.kind = Expr::Number;
        return e;
    case Token::String:
        ++m_pos;
        e.sql = QuoteText(t.text);
        e.kind = Expr::String;
        return e;
    case Token::Binary:
        ++m_pos;
        e.sql = QString(u"X'"_s + (t.text.size() % 2 ? u"0"_s : QString()) + t.text + u'\'');
        return e;
    case Token::Variable:
        ++m_pos;
        e.sql = t.text.toLower();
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
                e.sql = SqlText(u"("_s) << query(false) << u")"_s;
            } else {
                e = expression();
                if (e.kind == Expr::Column)
                    e.kind = Expr::Other;
                e.sql = SqlText(u"("_s) << e.sql << u")"_s;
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
    static const QStringList known = {u"rowcount"_s, u"error"_s, u"identity"_s, u"trancount"_s,
                                      u"version"_s, u"servername"_s, u"spid"_s, u"fetch_status"_s};
    const QString name = t.text.mid(2).toLower();
    if (!known.contains(name))
        RaiseSyntaxErrorAt(t);
    return u"@__"_s + name;
}

Expr Parser::wordExpression()
{
    const Token t = peek();
    Expr e;
    if (t.kind == Token::Word) {
        if (t.is("null")) {
            ++m_pos;
            e.sql = u"NULL"_s;
            e.kind = Expr::Null;
            return e;
        }
        if (t.is("case"))
            return caseExpression();
        if (t.is("exists")) {
            ++m_pos;
            expectSymbol("(");
            e.sql = SqlText(u"EXISTS ("_s) << query(false) << u")"_s;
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
            e.sql = u"tsql_suser_sname()"_s;
            return e;
        }
        if (peek(1).isSymbol("(") && (!IsReservedWord(t.text) || t.is("left") || t.is("right") || t.is("convert")))
            return functionCall();
    }
    // A column: [db.][schema.]table.column or column.
    const QStringList parts = nameParts();
    e.kind = Expr::Column;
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
    SqlText sql(u"CASE"_s);
    if (!peek().is("when"))
        sql << u" "_s << expression().sql;
    if (!peek().is("when"))
        fail();
    while (accept("when")) {
        sql << u" WHEN "_s << expression().sql;
        expect("then");
        sql << u" THEN "_s << expression().sql;
    }
    if (accept("else"))
        sql << u" ELSE "_s << expression().sql;
    expect("end");
    return Wrap(sql << u" END"_s);
}

TsqlType Parser::type()
{
    TsqlType type;
    type.name = identifier().toLower();
    if (type.name == u"integer"_s)
        type.name = u"int"_s;
    if (type.name == u"double"_s && accept("precision"))
        type.name = u"float"_s;
    if ((type.name == u"char"_s || type.name == u"nchar"_s) && accept("varying"))
        type.name = u'n' == type.name.at(0) ? u"nvarchar"_s : u"varchar"_s;
    if (!KnownTypes().contains(type.name))
        throw SqlError(2715, u"Column, parameter, or variable #1: Cannot find data type %1."_s.arg(type.name));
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
            } else if (type.name == u"decimal"_s || type.name == u"numeric"_s || type.name == u"float"_s) {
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
    if (t.length == -1 && (t.name == u"char"_s || t.name == u"nchar"_s || t.name == u"varchar"_s
                           || t.name == u"nvarchar"_s || t.name == u"binary"_s || t.name == u"varbinary"_s))
        t.length = 1;
    return t;
}

QString Parser::datePart()
{
    static const QHash<QString, QString> parts = {
        {u"year"_s, u"year"_s}, {u"yy"_s, u"year"_s}, {u"yyyy"_s, u"year"_s},
        {u"quarter"_s, u"quarter"_s}, {u"qq"_s, u"quarter"_s}, {u"q"_s, u"quarter"_s},
        {u"month"_s, u"month"_s}, {u"mm"_s, u"month"_s}, {u"m"_s, u"month"_s},
        {u"dayofyear"_s, u"dayofyear"_s}, {u"dy"_s, u"dayofyear"_s}, {u"y"_s, u"dayofyear"_s},
        {u"day"_s, u"day"_s}, {u"dd"_s, u"day"_s}, {u"d"_s, u"day"_s},
        {u"week"_s, u"week"_s}, {u"wk"_s, u"week"_s}, {u"ww"_s, u"week"_s},
        {u"weekday"_s, u"weekday"_s}, {u"dw"_s, u"weekday"_s},
        {u"hour"_s, u"hour"_s}, {u"hh"_s, u"hour"_s}, {u"minute"_s, u"minute"_s},
        {u"mi"_s, u"minute"_s}, {u"n"_s, u"minute"_s}, {u"second"_s, u"second"_s},
        {u"ss"_s, u"second"_s}, {u"s"_s, u"second"_s}, {u"millisecond"_s, u"millisecond"_s},
        {u"ms"_s, u"millisecond"_s},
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
    if (name == u"convert"_s) {
        const TsqlType target = type();
        expectSymbol(",");
        const SqlText value = expression().sql;
        SqlText sql = SqlText(u"tsql_convert("_s) << QuoteText(target.declaration()) << u", "_s << value;
        if (acceptSymbol(","))
            sql << u", "_s << expression().sql;
        expectSymbol(")");
        e.sql = sql << u")"_s;
        return e;
    }
    if (name == u"cast"_s) {
        const SqlText value = expression().sql;
        expect("as");
        const TsqlType target = type();
        expectSymbol(")");
        e.sql = SqlText(u"tsql_convert("_s) << QuoteText(target.declaration()) << u", "_s << value << u")"_s;
        return e;
    }
    if (name == u"dateadd"_s || name == u"datediff"_s || name == u"datepart"_s) {
        SqlText sql = SqlText(u"tsql_"_s + name + u'(') << datePart();
        const int count = name == u"datepart"_s ? 1 : 2;
        for (int i = 0; i < count; ++i) {
            expectSymbol(",");
            sql << u", "_s << expression().sql;
        }
        expectSymbol(")");
        e.sql = sql << u")"_s;
        return e;
    }
    static const QStringList aggregates = {u"count"_s, u"sum"_s, u"avg"_s, u"min"_s, u"max"_s,
                                           u"count_big"_s};
    if (aggregates.contains(name)) {
        const QString function = name == u"count_big"_s ? u"count"_s : name;
        if (function == u"count"_s && acceptSymbol("*")) {
            expectSymbol(")");
            e.sql = u"count(*)"_s;
            return e;
        }
        SqlText sql(function + u'(');
        if (accept("distinct"))
            sql << u"DISTINCT "_s;
        else
            accept("all");
        sql << expression().sql;
        expectSymbol(")");
        e.sql = sql << u")"_s;
        return e;
    }
    struct Function
    {
        const char* sqlite; // the call to write; "%" marks a leading fixed argument
        int minArgs;
        int maxArgs;
    };
    static const QHash<QString, Function> functions = {
        {u"isnull"_s, {"ifnull", 2, 2}},          {u"coalesce"_s, {"coalesce", 2, 99}},
        {u"nullif"_s, {"nullif", 2, 2}},          {u"abs"_s, {"abs", 1, 1}},
        {u"round"_s, {"tsql_round", 2, 3}},       {u"floor"_s, {"tsql_floor", 1, 1}},
        {u"ceiling"_s, {"tsql_ceiling", 1, 1}},   {u"sign"_s, {"tsql_sign", 1, 1}},
        {u"len"_s, {"tsql_len", 1, 1}},           {u"datalength"_s, {"tsql_datalength", 1, 1}},
        {u"charindex"_s, {"tsql_charindex", 2, 3}}, {u"substring"_s, {"tsql_substring", 3, 3}},
        {u"left"_s, {"tsql_left", 2, 2}},         {u"right"_s, {"tsql_right", 2, 2}},
        {u"ltrim"_s, {"ltrim", 1, 1}},            {u"rtrim"_s, {"rtrim", 1, 1}},
        {u"upper"_s, {"tsql_upper", 1, 1}},       {u"lower"_s, {"tsql_lower", 1, 1}},
        {u"replace"_s, {"tsql_replace", 3, 3}},   {u"year"_s, {"tsql_datepart%year", 1, 1}},
        {u"month"_s, {"tsql_datepart%month", 1, 1}}, {u"day"_s, {"tsql_datepart%day", 1, 1}},
        {u"getdate"_s, {"", 0, 0}},               {u"str"_s, {"tsql_str", 1, 3}},
        {u"space"_s, {"tsql_replicate%' '", 1, 1}}, {u"replicate"_s, {"tsql_replicate", 2, 2}},
        {u"newid"_s, {"tsql_newid", 0, 0}},       {u"db_name"_s, {"tsql_db_name", 0, 1}},
        {u"object_id"_s, {"tsql_object_id", 1, 2}}, {u"suser_sname"_s, {"tsql_suser_sname", 0, 1}},
        {u"objectproperty"_s, {"tsql_objectproperty", 2, 2}}, {u"object_name"_s, {"tsql_object_name", 1, 1}},
        {u"scope_identity"_s, {"", 0, 0}}, {u"suser_name"_s, {"tsql_suser_sname", 0, 1}}, {u"user_name"_s, {"tsql_suser_sname", 0, 1}},
        {u"ascii"_s, {"unicode", 1, 1}},          {u"unicode"_s, {"unicode", 1, 1}},
        {u"char"_s, {"char", 1, 1}},              {u"nchar"_s, {"char", 1, 1}},
        {u"isnumeric"_s, {"tsql_isnumeric", 1, 1}}, {u"reverse"_s, {"tsql_reverse", 1, 1}},
        {u"power"_s, {"tsql_power", 2, 2}},       {u"getutcdate"_s, {"", 0, 0}},
    };
    const auto found = functions.constFind(name);
    if (found == functions.constEnd())
        throw SqlError(195, u"'%1' is not a recognized built-in function name."_s.arg(nameToken.text), 15);
    const QList<SqlText> args = arguments();
    expectSymbol(")");
    if (args.size() < found->minArgs || args.size() > found->maxArgs)
        throw SqlError(174, u"The %1 function requires %2 argument(s)."_s.arg(name).arg(found->minArgs), 15);
    if (name == u"getdate"_s) {
        e.sql = Now();
        return e;
    }
    if (name == u"scope_identity"_s) {
        e.sql = u"@__identity"_s;
        return e;
    }
    if (name == u"getutcdate"_s) {
        e.sql = u"strftime('%Y-%m-%d %H:%M:%f','now')"_s;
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
            sql << u", "_s;
        sql << arg;
        first = false;
    }
    e.sql = sql << u")"_s;
    return e;
}

} // namespace sqlsrv::parsing
