// The parser's expressions: operators with T-SQL's precedence, each result parenthesised so
// that SQLite cannot regroup it; "+" that joins texts or adds numbers; comparisons that
// ignore case and read date literals against stored datetimes; and T-SQL's built-in
// functions written as SQLite's or the engine's own (Functions.cpp). A function outside
// the known set fails with 195, never passes through to SQLite.
#include "sqlsrv/ParserPrivate.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <cmath>

using namespace Qt::StringLiterals;

namespace sqlsrv::parsing {

namespace {

OperandTypePtr Known(const QString& name, bool literal = false)
{
    auto type = std::make_shared<OperandType>();
    type->type.name = name;
    type->literal = literal;
    return type;
}

OperandTypePtr Known(const TsqlType& declared)
{
    auto type = std::make_shared<OperandType>();
    type->type = declared;
    return type;
}

// A string literal is a varchar (nvarchar for N'...') of its length. Statements that differ
// only in their literals may share one compiled form (an INSERT's rows), so what is taken from
// a literal holds for any literal of as many characters: in a varchar, where a character from
// code 256 up takes two bytes, that is twice its characters.
OperandTypePtr StringType(const Token& literal)
{
    auto type = std::make_shared<OperandType>();
    type->type.name = literal.unicode ? u"nvarchar"_s : u"varchar"_s;
    type->type.length = int(literal.text.size()) * (literal.unicode ? 1 : 2);
    type->literal = true;
    return type;
}

// A whole-number literal is an int in T-SQL when it fits one (a larger one is a numeric,
// which the engine keeps as an integer: its type is left unknown).
OperandTypePtr WholeNumberType(const QString& literal)
{
    bool ok = false;
    const qint64 value = literal.toLongLong(&ok);
    if (!ok || value < INT32_MIN || value > INT32_MAX)
        return nullptr;
    auto type = std::make_shared<OperandType>();
    type->type.name = u"int"_s;
    type->literal = true;
    type->value = value;
    type->digits = int(literal.size()) - (literal.startsWith(u'-') ? 1 : 0);
    return type;
}

// An operator's type, known when its operands' are.
OperandTypePtr OperatorType(const QString& name, const OperandTypePtr& left, const OperandTypePtr& right = nullptr)
{
    if (!left || (!right && name.size() == 1))
        return nullptr;
    auto type = std::make_shared<OperandType>();
    type->kind = OperandType::Operator;
    type->name = name;
    type->left = left;
    type->right = right;
    return type;
}

std::shared_ptr<const TypedForm> Form(const QString& rule, const QList<OperandTypePtr>& operands,
                                      const QList<QList<SqlText>>& forms, int fallback)
{
    auto form = std::make_shared<TypedForm>();
    form->rule = rule;
    form->operands = operands;
    form->forms = forms;
    form->fallback = fallback;
    return form;
}

QList<SqlText> Parts(std::initializer_list<QString> texts)
{
    return QList<SqlText>(texts.begin(), texts.end());
}

// The operands between the parts of one form, written as they are.
SqlText Written(const QList<SqlText>& parts, const QList<SqlText>& operands)
{
    SqlText sql;
    for (int i = 0; i < parts.size(); ++i) {
        sql << parts.at(i);
        if (i < operands.size())
            sql << operands.at(i);
    }
    return sql;
}

// Typed forms of arithmetic nest one inside the other; past this depth a chain of operators
// is written flat, as SQLite's parser takes only so many open parentheses.
constexpr int MaxTypedDepth = 8;

// Whether every one of a CASE's results or COALESCE's arguments is the NULL constant, which
// gives the expression no type.
bool AllNullConstants(const QList<Expr>& results)
{
    return std::all_of(results.begin(), results.end(), [](const Expr& e) { return e.kind == Expr::Null; });
}

// GETDATE() (local) and GETUTCDATE(): the clock as a datetime, on its grid of 1/300 second.
Expr DateTimeNow(bool local)
{
    Expr e;
    e.sql = QString(u"tsql_convert('datetime', strftime('%Y-%m-%d %H:%M:%f','now'"_s + (local ? u",'localtime'"_s : QString()) + u"))"_s);
    e.type = Known(u"datetime"_s);
    return e;
}

} // namespace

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
    if (m_open != join || (join.separator == u", "_s && m_operands == MostOperands)) {
        close();
        m_left.sql = SqlText(join.open) << m_left.sql;
        m_open = join;
        m_operands = 1;
    }
    m_left.sql << join.separator << right.sql;
    ++m_operands;
    m_left.kind = join.kind;
    m_left.type = nullptr; // a chain's type is not followed
}

void Parser::Chain::close()
{
    if (m_open)
        m_left.sql << u")"_s;
    m_open.reset();
}

// Deeper than this, SQL Server's own parser gives up too; the limit keeps a statement's
// stack and memory small whatever its text.
constexpr int MaxNesting = 256;
// A level costs a dozen frames of the descent; this bounds their stack whatever they weigh
// (a sanitizer's frames are several times a release build's).
constexpr std::uintptr_t MaxStackBytes = 1024 * 1024;

Parser::Nesting::Nesting(Parser& parser) : m_depth(parser.m_depth)
{
    const char here = 0;
    const auto position = reinterpret_cast<std::uintptr_t>(&here);
    if (m_depth == 0)
        parser.m_stackBase = position;
    const std::uintptr_t used = parser.m_stackBase > position ? parser.m_stackBase - position : 0;
    if (++m_depth > MaxNesting || used > MaxStackBytes) {
        --m_depth;
        throw NestedTooDeeply();
    }
}

Expr Parser::orExpression()
{
    Expr left = andExpression();
    Chain chain(left);
    while (accept("or"))
        chain.add(Infix(u"OR"_s), andExpression());
    chain.close();
    return left;
}

Expr Parser::andExpression()
{
    Expr left = notExpression();
    Chain chain(left);
    while (accept("and"))
        chain.add(Infix(u"AND"_s), notExpression());
    chain.close();
    return left;
}

Expr Parser::notExpression()
{
    const Nesting nesting(*this);
    if (accept("not"))
        return Wrap(SqlText(u"(NOT "_s) << notExpression().sql << u")"_s);
    return predicate();
}

QString Parser::Collation(const Expr& left, const Expr& right)
{
    return left.kind == Expr::Column || right.kind == Expr::Column ? QString() : u" COLLATE tsql"_s;
}

bool Parser::NativeComparison(const Expr& left, const Expr& right)
{
    const auto columnLike = [](const Expr& e) { return e.kind == Expr::Column || e.kind == Expr::Derived; };
    if (left.kind == Expr::String && right.kind == Expr::String)
        return true;
    if (columnLike(left) && columnLike(right))
        return true;
    // A table's column gives the other operand its affinity and collation, which answer as
    // T-SQL does (and keep joins on expressions indexed); a literal with a decimal point is
    // the exception, as an int column would take it for a text.
    const auto withColumn = [](const Expr& column, const Expr& other) {
        return column.kind == Expr::Column && other.kind != Expr::Exact && other.kind != Expr::Derived;
    };
    return withColumn(left, right) || withColumn(right, left);
}

bool Parser::Typable(const Expr& left, const Expr& right)
{
    return left.type && right.type;
}

SqlText Parser::Comparison(const Expr& left, const QString& op, const Expr& right)
{
    const QList<SqlText> native = Parts({u"("_s, Collation(left, right) + u' ' + op + u' ', u")"_s});
    const QList<SqlText> general = Parts({u"(tsql_compare("_s, u", "_s, u") "_s + op + u" 0)"_s});
    const int fallback = NativeComparison(left, right) ? 0 : 1;
    if (!left.type && !right.type) // one known type may choose: a float compares by value
        return Written(fallback == 0 ? native : general, {left.sql, right.sql});
    // An exact number beside a float becomes a float, and SQLite compares the two.
    const QList<SqlText> rightFloat = Parts({u"("_s, u' ' + op + u" tsql_convert('float', "_s, u"))"_s});
    const QList<SqlText> leftFloat = Parts({u"(tsql_convert('float', "_s, u") "_s + op + u' ', u")"_s});
    return SqlText::Typed(Form(u"compare"_s, {left.type, right.type}, {native, general, rightFloat, leftFloat}, fallback),
                          {left.sql, right.sql});
}

bool Parser::HeldLiteral(const Expr& e)
{
    const QList<SqlPiece>& pieces = e.sql.pieces();
    return e.type && e.type->literal && pieces.size() == 1 && pieces.first().kind == SqlPiece::Text;
}

Expr Parser::ExactLiteral(const QString& digits)
{
    Expr e;
    const auto exact = Exact::FromText(digits);
    if (!exact)
        throw SqlError(
            1007,
            QStringLiteral("The number '%1' is out of the range for numeric representation (maximum precision 38).").arg(digits),
            15);
    e.sql = QuoteText(QString::fromLatin1(exact->encoded()));
    e.kind = Expr::Exact;
    e.literal = digits;
    TsqlType type;
    type.name = u"decimal"_s;
    type.precision = exact->precision;
    type.scale = exact->scale;
    auto known = std::make_shared<OperandType>();
    known->type = type;
    known->literal = true;
    e.type = known;
    return e;
}

Expr Parser::predicate()
{
    Expr left = additive();
    const Token& t = peek();
    static const QHash<QString, QString> comparisons = {
        {u"="_s, u"="_s},   {u"<>"_s, u"<>"_s}, {u"!="_s, u"<>"_s}, {u"<"_s, u"<"_s},   {u">"_s, u">"_s},
        {u"<="_s, u"<="_s}, {u">="_s, u">="_s}, {u"!<"_s, u">="_s}, {u"!>"_s, u"<="_s},
    };
    // Only "=", "<", ">" and "!" begin a comparison: most symbols after an operand need no look-up.
    if (t.kind == Token::Symbol && QStringView(u"=<>!").contains(t.text.front()) && comparisons.contains(t.text)) {
        ++m_pos;
        const QString op = comparisons.value(t.text);
        Expr right = additive();
        // "<" and ">=" already order a stored datetime right against an ISO date literal.
        const bool isoOrdered = op == u"<"_s || op == u">="_s;
        right = DateLiteralFor(left, right, isoOrdered);
        left = DateLiteralFor(right, left, isoOrdered);
        return Wrap(Comparison(left, op, right));
    }
    if (accept("is")) {
        const bool negated = accept("not");
        expect("null");
        return Wrap(SqlText(u"("_s) << left.sql << (negated ? u" IS NOT NULL)"_s : u" IS NULL)"_s));
    }
    const bool negated = accept("not");
    const QString no = negated ? u" NOT"_s : QString();
    if (accept("like")) {
        // tsql_like(text, pattern, escape, unicode): trailing blanks of the text count only
        // where either is Unicode (known here for literals and conversions, to the engine
        // for a column).
        const Expr pattern = additive();
        SqlText sql = SqlText(u"("_s + no + u" tsql_like("_s) << left.sql << u", "_s << pattern.sql << u", "_s;
        sql << (accept("escape") ? additive().sql : SqlText(u"NULL"_s)) << u", "_s;
        for (const Expr* operand : std::initializer_list<const Expr*>{&left, &pattern}) {
            if (operand->kind == Expr::Column)
                sql.appendUnicodeColumn(operand->columnName);
            else
                sql << (operand->unicode ? u"1"_s : u"0"_s);
            sql << (operand == &left ? u" + "_s : u"))"_s);
        }
        return Wrap(sql);
    }
    if (accept("between")) {
        const Expr low = additive();
        expect("and");
        const Expr high = DateLiteralFor(left, additive(), false);
        const Expr from = DateLiteralFor(left, low, true);
        const QList<SqlText> native = Parts({u"("_s, Collation(left, low) + no + u" BETWEEN "_s, u" AND "_s, u")"_s});
        const QList<SqlText> general = Parts({u"("_s + no + u" tsql_between("_s, u", "_s, u", "_s, u"))"_s});
        const int fallback = NativeComparison(left, from) && NativeComparison(left, high) ? 0 : 1;
        const QList<SqlText> operands = {left.sql, from.sql, high.sql};
        if (!left.type || !from.type || !high.type)
            return Wrap(Written(fallback == 0 ? native : general, operands));
        const QList<SqlText> floats = Parts({u"("_s, no + u" BETWEEN tsql_convert('float', "_s, u") AND tsql_convert('float', "_s,
                                             u"))"_s});
        return Wrap(
            SqlText::Typed(Form(u"between"_s, {left.type, from.type, high.type}, {native, general, floats}, fallback), operands));
    }
    if (accept("in")) {
        expectSymbol("(");
        SqlText list;
        QList<Expr> items;
        // The value meets the sub-select's column or the list's items as one column's values
        // do: a number of another kind than the others becomes theirs, so that SQLite
        // compares by value.
        ResultColumns meeting;
        left.sql = meeting.add(0, left);
        if (peek().is("select")) {
            m_inColumns = &meeting;
            list = query(false);
        } else {
            do {
                items.append(expression());
                list << (items.size() > 1 ? u", "_s : QString()) << meeting.add(0, items.last());
            } while (acceptSymbol(","));
            meeting.settle();
        }
        expectSymbol(")");
        return Wrap(SqlText(u"("_s) << left.sql << Collation(left, items.value(0)) << no << u" IN ("_s << list << u"))"_s);
    }
    if (negated)
        fail();
    return left;
}

Expr Parser::DateLiteralFor(const Expr& column, const Expr& literal, bool isoOrdered)
{
    static const QRegularExpression iso(uR"(^\d{4}-\d{1,2}-\d{1,2}( \d{1,2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?$)"_s);
    static const QRegularExpression other(uR"(^(\d{8}|\d{1,2}/\d{1,2}/\d{4})( \d{1,2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?$)"_s);
    if (column.kind != Expr::Column || literal.kind != Expr::String)
        return literal;
    const QString text = literal.sql.pieces().first().text;
    const QString value = text.mid(1, text.size() - 2);
    const bool isIso = iso.match(value).hasMatch();
    if (!(isIso && !isoOrdered) && !other.match(value).hasMatch())
        return literal;
    Expr e;
    e.sql = SqlText(u"tsql_datelike("_s) << column.sql << u", "_s << literal.sql << u")"_s;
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
            // (also a datetime minus a number of days: decided from the values, as "+")
            const Join join = t.text == u"+"_s ? Plus(left, right) : Function(u"tsql_subtract"_s);
            Combine(chain, left, t.text, right, join);
        } else if (t.isSymbol("&") || t.isSymbol("|")) {
            ++m_pos;
            chain.add(Infix(t.text), multiplicative());
        } else if (t.isSymbol("^")) {
            // Exclusive or, which SQLite lacks: (a | b) - (a & b).
            ++m_pos;
            chain.close();
            const Expr right = multiplicative();
            left = Wrap(SqlText(u"(("_s) << left.sql << u" | "_s << right.sql << u") - ("_s << left.sql << u" & "_s << right.sql
                                         << u"))"_s);
        } else {
            chain.close();
            return left;
        }
    }
}

Parser::Join Parser::Plus(const Expr& left, const Expr& right)
{
    if (left.kind == Expr::String && right.kind == Expr::String)
        return Infix(u"||"_s, Expr::String);
    return Function(u"tsql_add"_s); // also for two numbers: 2147483647 + 1 overflows int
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
        const Expr right = t.isSymbol("/") ? WholeDivisor(left, unary()) : unary();
        const Join join = Function(t.text == u"*"_s ? u"tsql_multiply"_s : t.text == u"/"_s ? u"tsql_div"_s : u"tsql_mod"_s);
        Combine(chain, left, t.text, right, join);
    }
}

// SQL Server types a whole-number constant beside a decimal as a decimal of its own digits,
// so that dividing by it keeps the scale it gives (7.0 / 2 is 3.500000, where an int
// column's 2 gives 3.500000000000): chosen by the dividend's type.
Expr Parser::WholeDivisor(const Expr& dividend, const Expr& divisor)
{
    if (divisor.kind != Expr::Number || !dividend.type)
        return divisor;
    Expr e = divisor;
    e.sql = SqlText::Typed(Form(u"whole divisor"_s, {dividend.type}, {{divisor.sql}, {ExactLiteral(divisor.literal).sql}}, 0), {});
    return e;
}

void Parser::Combine(Chain& chain, Expr& left, const QString& op, const Expr& right, const Join& join)
{
    if (const auto folded = FoldedWholeNumbers(left, op, right)) {
        left = *folded;
    } else if (Typable(left, right) && qMax(left.typedDepth, right.typedDepth) < MaxTypedDepth) {
        chain.close();
        left = Arithmetic(left, op, right, join);
    } else {
        chain.add(join, right);
    }
}

Expr Parser::Arithmetic(const Expr& left, const QString& op, const Expr& right, const Join& join)
{
    // The engine's choice (EngineTypes.cpp): 0 native, 1-4 native checked against int,
    // bigint, smallint or tinyint, 5 the T-SQL function; for +, 6 and 7 two texts joined and
    // cut at varchar's 8,000 bytes or nvarchar's 4,000 characters; last, for + and -, two
    // datetimes added or subtracted.
    const QString infix = u' ' + op + u' ';
    QList<QList<SqlText>> forms = {Parts({u"("_s, infix, u")"_s})};
    for (const char* type : {"int", "bigint", "smallint", "tinyint"})
        forms.append(Parts({u"tsql_integer('"_s + QLatin1String(type) + u"', "_s, infix, u")"_s}));
    forms.append(Parts({join.open, join.separator, u")"_s}));
    const int fallback = int(forms.size()) - 1;
    if (op == u"+"_s)
        for (const QString& limit : {u"8000, 0"_s, u"4000, 1"_s})
            forms.append(Parts({u"tsql_cut("_s + join.open, join.separator, u"), "_s + limit + u")"_s}));
    if (op == u"+"_s || op == u"-"_s)
        forms.append(Parts({u"tsql_dates("_s, u", "_s, op == u"+"_s ? u", 1)"_s : u", -1)"_s}));
    Expr e;
    e.sql = SqlText::Typed(Form(op, {left.type, right.type}, forms, fallback), {left.sql, right.sql});
    e.kind = join.kind;
    e.type = OperatorType(op, left.type, right.type);
    e.typedDepth = qMax(left.typedDepth, right.typedDepth) + 1;
    return e;
}

std::optional<Expr> Parser::FoldedWholeNumbers(const Expr& left, const QString& op, const Expr& right)
{
    if (left.kind != Expr::Number || right.kind != Expr::Number)
        return std::nullopt;
    const qint64 a = left.literal.toLongLong(), b = right.literal.toLongLong();
    const auto fitsInt = [](qint64 v) { return v >= INT32_MIN && v <= INT32_MAX; };
    qint64 result = 0;
    bool overflow = false;
    if (op == u"+"_s)
        overflow = __builtin_add_overflow(a, b, &result);
    else if (op == u"-"_s)
        overflow = __builtin_sub_overflow(a, b, &result);
    else if (op == u"*"_s)
        overflow = __builtin_mul_overflow(a, b, &result);
    else if (b == 0 || (a == INT64_MIN && b == -1))
        return std::nullopt; // the division's own error, when the statement runs
    else
        result = op == u"/"_s ? a / b : a % b;
    if (overflow || (fitsInt(a) && fitsInt(b) && !fitsInt(result)))
        return std::nullopt; // 8115, when the statement runs
    Expr e;
    e.literal = QString::number(result);
    e.sql = e.literal;
    e.kind = Expr::Number;
    e.type = WholeNumberType(e.literal);
    return e;
}

Expr Parser::unary()
{
    if (peek().isSymbol("-") || peek().isSymbol("+") || peek().isSymbol("~")) {
        const Nesting nesting(*this);
        const QString op = next().text;
        Expr operand = unary();
        if (op == u"+"_s)
            return operand;
        if (op == u"-"_s && (operand.kind == Expr::Number || operand.kind == Expr::Exact)) {
            // The sign joins the literal's digits; two signs cancel (never "--", a comment).
            const QString digits = operand.literal.startsWith(u'-') ? operand.literal.mid(1) : u'-' + operand.literal;
            if (operand.kind == Expr::Exact)
                return ExactLiteral(digits);
            operand.literal = digits;
            operand.sql = SqlText(digits);
            operand.type = WholeNumberType(digits);
            return operand;
        }
        if (op == u"-"_s) {
            Expr e = Wrap(SqlText(u"tsql_negate("_s) << operand.sql << u")"_s);
            e.type = OperatorType(u"negate"_s, operand.type);
            return e;
        }
        return Wrap(SqlText(u"(~"_s) << operand.sql << u")"_s);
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
            if (std::isinf(t.text.toDouble()))
                throw SqlError(168,
                               QStringLiteral("The floating point value '%1' is out of the range of computer representation "
                                              "(8 bytes).")
                                   .arg(t.text),
                               15);
            e.sql = t.text;
            e.type = Known(u"float"_s, true);
            return e;
        }
        bool whole = false;
        t.text.toLongLong(&whole);
        if (!whole)
            return ExactLiteral(t.text);
        e.sql = t.text;
        e.kind = Expr::Number;
        e.literal = t.text;
        e.type = WholeNumberType(t.text);
        return e;
    }
    case Token::String:
        ++m_pos;
        e.sql = QuoteText(t.text);
        e.kind = Expr::String;
        e.unicode = t.unicode;
        e.type = StringType(t);
        return e;
    case Token::Binary:
        ++m_pos;
        e.sql = QString(u"X'"_s + (t.text.size() % 2 ? u"0"_s : QString()) + t.text + u'\'');
        return e;
    case Token::Variable: {
        ++m_pos;
        e.sql = t.text.toLower();
        if (m_variablesPerRow) {
            e.sql = SqlText(u"tsql_variable("_s + QuoteText(t.text.toLower()) + u")"_s);
            m_readVariable = true;
        }
        e.kind = Expr::Variable;
        auto type = std::make_shared<OperandType>();
        type->kind = OperandType::Variable;
        type->name = t.text.toLower();
        e.type = type;
        return e;
    }
    case Token::Global:
        ++m_pos;
        e.sql = GlobalVariable(t);
        return e;
    case Token::Marker:
        ++m_pos;
        // Named, so that SQLite numbers it with the literals bound beside it (a "?N" would
        // take the index a literal's ":N" already has).
        e.sql = QString(u'$' + QString::number(++m_markers));
        return e;
    case Token::Symbol:
        if (t.isSymbol("(")) {
            ++m_pos;
            if (peek().is("select")) {
                if (m_grouping && m_grouping->insideAggregate > 0)
                    throw AggregateOfAggregate();
                // A subquery as a value: its one row's value, NULL without rows, 512 with more.
                e.sql = SqlText(u"(WITH \"__s\"(\"__v\") AS ("_s)
                        << query(false) << u") SELECT tsql_single(\"__v\") FROM \"__s\")"_s;
                // Of its one column's type, though without the column's affinity and collation.
                if (!m_queryRead.compound && m_queryRead.items.size() == 1)
                    e.type = OperatorType(u"single"_s, m_queryRead.items.first().type);
            } else {
                e = expression();
                if (e.kind == Expr::Column || e.kind == Expr::Derived)
                    e.kind = Expr::Other;
                // Every expression is written as one group already; a second pair of
                // parentheses would only spend SQLite's nesting.
            }
            expectSymbol(")");
            return e;
        }
        fail();
    case Token::Word:
    case Token::QuotedName: return wordExpression();
    case Token::End: fail();
    }
    fail();
}

QString Parser::GlobalVariable(const Token& t) const
{
    static const QStringList known = {u"rowcount"_s, u"error"_s,      u"identity"_s, u"trancount"_s,
                                      u"version"_s,  u"servername"_s, u"spid"_s,     u"fetch_status"_s};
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
            return DateTimeNow(true);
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
    const bool derived = parts.size() > 1 && m_derivedTables.contains(parts.at(parts.size() - 2).toLower());
    e.kind = derived ? Expr::Derived : Expr::Column;
    e.columnName = parts.last();
    if (!derived) {
        auto type = std::make_shared<OperandType>();
        type->kind = OperandType::Column;
        type->qualifier = parts.size() > 1 ? parts.at(parts.size() - 2) : QString();
        type->name = parts.last();
        e.type = type;
    }
    noteColumn(parts);
    if (parts.size() == 1)
        e.sql = QuoteName(parts.last());
    else
        e.sql = QString(QuoteName(parts.at(parts.size() - 2)) + u'.' + QuoteName(parts.last()));
    return e;
}

Expr Parser::caseExpression()
{
    // SQL Server compiles no more than ten CASE expressions inside one another (a sub-select
    // inside one begins its own count).
    constexpr int MaxCaseNesting = 10;
    if (m_caseDepth == MaxCaseNesting)
        throw SqlError(125, u"Case expressions may only be nested to level 10."_s, 15);
    ++m_caseDepth;
    const auto leave = qScopeGuard([this] { --m_caseDepth; });
    expect("case");
    SqlText sql(u"CASE"_s);
    // A simple CASE compares its value with each WHEN's as "=" does: numbers of several kinds
    // by value, texts in SQL Server's default collation.
    std::optional<ResultColumns> compared;
    if (!peek().is("when")) {
        compared.emplace();
        const Expr value = expression();
        const bool column = value.kind == Expr::Column || value.kind == Expr::Derived;
        sql << u" "_s << compared->add(0, value) << (column ? QString() : u" COLLATE tsql"_s);
    }
    if (!peek().is("when"))
        fail();
    QList<SqlText> conditions;
    QList<Expr> results; // one for each condition, and the ELSE's after them
    while (accept("when")) {
        const Expr condition = expression();
        conditions.append(compared ? compared->add(0, condition) : condition.sql);
        expect("then");
        results.append(expression());
    }
    if (accept("else"))
        results.append(expression());
    expect("end");
    if (compared)
        compared->settle();
    if (AllNullConstants(results))
        throw SqlError(8133, u"At least one of the result expressions in a CASE expression must be an expression other than the NULL constant."_s);
    Expr e;
    const QList<SqlText> written = branches(results, e);
    for (qsizetype i = 0; i < written.size(); ++i)
        sql << (i < conditions.size() ? SqlText(u" WHEN "_s) << conditions.at(i) << u" THEN "_s : SqlText(u" ELSE "_s))
            << written.at(i);
    e.sql = sql << u" END"_s;
    return e;
}

// The results of a CASE or COALESCE have one type, the highest by SQL Server's precedence
// among theirs: each is written converted to it where it is a number of another kind or a
// text beside numbers (EngineTypes.cpp), and `e` takes that type where all are told (a NULL
// tells none and takes any).
QList<SqlText> Parser::branches(const QList<Expr>& results, Expr& e)
{
    ResultColumns meeting;
    meeting.shown = true;
    QList<SqlText> written;
    OperandTypePtr type;
    bool typed = true;
    for (const Expr& result : results) {
        if (result.kind == Expr::Null) {
            written.append(result.sql);
            continue;
        }
        written.append(meeting.add(0, result));
        typed = typed && result.type;
        if (typed)
            type = type ? OperatorType(u"case"_s, type, result.type) : result.type;
    }
    meeting.settle();
    if (typed)
        e.type = type;
    return written;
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
    if (t.length == -1
        && (t.name == u"char"_s || t.name == u"nchar"_s || t.name == u"varchar"_s || t.name == u"nvarchar"_s
            || t.name == u"binary"_s || t.name == u"varbinary"_s))
        t.length = 1;
    return t;
}

QString Parser::datePart()
{
    static const QHash<QString, QString> parts = {
        {u"year"_s, u"year"_s},
        {u"yy"_s, u"year"_s},
        {u"yyyy"_s, u"year"_s},
        {u"quarter"_s, u"quarter"_s},
        {u"qq"_s, u"quarter"_s},
        {u"q"_s, u"quarter"_s},
        {u"month"_s, u"month"_s},
        {u"mm"_s, u"month"_s},
        {u"m"_s, u"month"_s},
        {u"dayofyear"_s, u"dayofyear"_s},
        {u"dy"_s, u"dayofyear"_s},
        {u"y"_s, u"dayofyear"_s},
        {u"day"_s, u"day"_s},
        {u"dd"_s, u"day"_s},
        {u"d"_s, u"day"_s},
        {u"week"_s, u"week"_s},
        {u"wk"_s, u"week"_s},
        {u"ww"_s, u"week"_s},
        {u"weekday"_s, u"weekday"_s},
        {u"dw"_s, u"weekday"_s},
        {u"hour"_s, u"hour"_s},
        {u"hh"_s, u"hour"_s},
        {u"minute"_s, u"minute"_s},
        {u"mi"_s, u"minute"_s},
        {u"n"_s, u"minute"_s},
        {u"second"_s, u"second"_s},
        {u"ss"_s, u"second"_s},
        {u"s"_s, u"second"_s},
        {u"millisecond"_s, u"millisecond"_s},
        {u"ms"_s, u"millisecond"_s},
    };
    const Token& t = peek();
    const QString key = t.kind == Token::String ? t.text.toLower() : t.text.toLower();
    if ((t.kind != Token::Word && t.kind != Token::String) || !parts.contains(key))
        fail();
    ++m_pos;
    return QuoteText(parts.value(key));
}

Expr Parser::replicate(const QString& name)
{
    QList<Expr> args;
    if (!peek().isSymbol(")")) {
        do
            args.append(expression());
        while (acceptSymbol(","));
    }
    expectSymbol(")");
    const int wanted = name == u"space"_s ? 1 : 2;
    if (args.size() != wanted)
        throw SqlError(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(name).arg(wanted), 15);
    Expr e;
    // The result of a value whose type is not max stops at the type's 8,000 bytes (the third
    // argument, in characters; -1 none): known here for literals and conversions, to the
    // engine for a column or a variable. SPACE's spaces are varchar.
    if (name == u"space"_s) {
        e.sql = SqlText(u"tsql_replicate(' ', "_s) << args.at(0).sql << u", 8000)"_s;
        return e;
    }
    const Expr& text = args.at(0);
    const Expr& count = args.at(1);
    e.unicode = text.unicode;
    e.type = OperatorType(u"replicate"_s, text.type);
    const auto bounded = [](const QString& limit) { return Parts({u"tsql_replicate("_s, u", "_s, u", "_s + limit + u")"_s}); };
    const QList<QList<SqlText>> forms = {bounded(u"8000"_s), bounded(u"4000"_s), bounded(u"-1"_s)};
    e.sql = text.type ? SqlText::Typed(Form(u"replicate"_s, {text.type, count.type}, forms, 2), {text.sql, count.sql})
                      : Written(forms.at(2), {text.sql, count.sql});
    return e;
}

// CAST and CONVERT (with its style, when given). A datetime made a number is its count of
// days since 1900-01-01: the time of day is its fraction, which an integer rounds to the
// nearest day.
Expr Parser::Conversion(const TsqlType& target, const Expr& value, const SqlText& style)
{
    static const QStringList integers = {u"int"_s, u"bigint"_s, u"smallint"_s, u"tinyint"_s};
    const bool integer = integers.contains(target.name);
    const QString open = u"tsql_convert("_s + QuoteText(target.declaration()) + u", "_s;
    const QList<SqlText> plain = Parts({open, QString()});
    Expr e;
    if (value.type && (integer || target.name == u"float"_s || target.name == u"real"_s || target.isExact())) {
        const QList<SqlText> days =
            integer ? Parts({open + u"round(tsql_days("_s, u"))"_s}) : Parts({open + u"tsql_days("_s, u")"_s});
        e.sql = SqlText::Typed(Form(u"days"_s, {value.type}, {plain, days}, 0), {value.sql});
    } else {
        e.sql = Written(plain, {value.sql});
    }
    if (!style.isEmpty())
        e.sql << u", "_s << style;
    e.sql << u")"_s;
    e.unicode = target.name == u"nchar"_s || target.name == u"nvarchar"_s || target.name == u"ntext"_s;
    e.type = Known(target);
    return e;
}

QList<Expr> Parser::arguments()
{
    QList<Expr> list;
    if (peek().isSymbol(")"))
        return list;
    list.append(expression());
    while (acceptSymbol(","))
        list.append(expression());
    return list;
}

Expr Parser::functionCall()
{
    const Token nameToken = next();
    const QString name = nameToken.text.toLower();
    expectSymbol("(");
    const AggregateSpan span(*this, name);
    Expr e;
    if (name == u"convert"_s) {
        const TsqlType target = type();
        expectSymbol(",");
        const Expr value = expression();
        SqlText style;
        if (acceptSymbol(","))
            style = expression().sql;
        expectSymbol(")");
        return Conversion(target, value, style);
    }
    if (name == u"datalength"_s) {
        // Unicode text takes two bytes a character: known here for literals and conversions,
        // to the engine for a column or a variable.
        const Expr argument = expression();
        expectSymbol(")");
        const SqlText open(u"tsql_datalength("_s);
        const QList<SqlText> fallback = {open, argument.kind == Expr::Column
                                                   ? SqlText(u", "_s).appendUnicodeColumn(argument.columnName) << u")"_s
                                                   : SqlText(argument.unicode ? u", 1)"_s : u", 0)"_s)};
        QList<QList<SqlText>> forms = {{open, SqlText(u", 1)"_s)}, {open, SqlText(u", 0)"_s)}, fallback};
        for (const int bytes : DataLengthFixedSizes)
            forms.append({open, SqlText(u", -%1)"_s.arg(bytes))});
        e.type = Known(u"int"_s);
        if (!argument.type || argument.unicode) {
            e.sql = Written(fallback, {argument.sql});
            return e;
        }
        // The engine's choice: 0 two bytes a character, 1 as the value is, 3 on the fixed
        // size of the value's type (DataLengthFixedSizes).
        e.sql = SqlText::Typed(Form(u"datalength"_s, {argument.type}, forms, 2), {argument.sql});
        return e;
    }
    if (name == u"replicate"_s || name == u"space"_s)
        return replicate(name);
    if (name == u"cast"_s) {
        const Expr value = expression();
        expect("as");
        const TsqlType target = type();
        expectSymbol(")");
        return Conversion(target, value, SqlText());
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
    if (name == u"isnull"_s) {
        // The result has the first argument's type: the engine converts the second to it
        // where it knows that type.
        QList<Expr> args = {expression()};
        while (acceptSymbol(","))
            args.append(expression());
        expectSymbol(")");
        if (args.size() != 2)
            throw SqlError(174, QStringLiteral("The isnull function requires 2 argument(s)."), 15);
        const Expr& value = args.at(0);
        const Expr& replacement = args.at(1);
        const QList<SqlText> plain = Parts({u"ifnull("_s, u", "_s, u")"_s});
        if (!value.type) {
            e.sql = Written(plain, {value.sql, replacement.sql});
            return e;
        }
        e.type = OperatorType(u"isnull"_s, value.type, replacement.type);
        // A literal replacement is held by the form (its second), for the engine to write it
        // converted as a literal.
        e.sql = HeldLiteral(replacement)
                    ? SqlText::Typed(Form(u"isnull"_s, {value.type, replacement.type},
                                          {{SqlText(u"ifnull("_s), SqlText(u", "_s) << replacement.sql << u")"_s}, {replacement.sql}}, 0),
                                     {value.sql})
                    : SqlText::Typed(Form(u"isnull"_s, {value.type, replacement.type}, {plain}, 0), {value.sql, replacement.sql});
        return e;
    }
    if (name == u"nullif"_s) {
        // CASE WHEN a = b THEN NULL ELSE a END, as SQL Server defines it: compared as "="
        // compares (by value, in the collation), with a's type.
        const QList<Expr> args = arguments();
        expectSymbol(")");
        if (args.size() != 2)
            throw SqlError(174, QStringLiteral("The nullif function requires 2 argument(s)."), 15);
        const Expr& value = args.at(0);
        e.sql = SqlText(u"(CASE WHEN "_s) << Comparison(value, u"="_s, DateLiteralFor(value, args.at(1), false))
                << u" THEN NULL ELSE "_s << value.sql << u" END)"_s;
        e.type = value.type;
        return e;
    }
    if (name == u"coalesce"_s) {
        const QList<Expr> args = arguments();
        expectSymbol(")");
        if (args.size() < 2 || args.size() > 99) // SQLite takes at most 127 arguments
            throw SqlError(174, QStringLiteral("The coalesce function requires 2 argument(s)."), 15);
        if (AllNullConstants(args))
            throw SqlError(4127, u"At least one of the arguments to COALESCE must be an expression that is not the NULL constant."_s);
        SqlText sql(u"coalesce("_s);
        const QList<SqlText> written = branches(args, e);
        for (qsizetype i = 0; i < written.size(); ++i)
            sql << (i > 0 ? u", "_s : QString()) << written.at(i);
        e.sql = sql << u")"_s;
        return e;
    }
    static const QStringList aggregates = {u"count"_s, u"sum"_s, u"avg"_s, u"min"_s, u"max"_s, u"count_big"_s};
    if (aggregates.contains(name)) {
        const QString function = name == u"count_big"_s ? u"count"_s : name;
        if (function == u"count"_s && acceptSymbol("*")) {
            expectSymbol(")");
            e.sql = u"count(*)"_s;
            return e;
        }
        const bool distinct = accept("distinct");
        if (!distinct)
            accept("all");
        const Expr argument = expression();
        expectSymbol(")");
        // SUM and AVG are exact; MIN and MAX of a column are SQLite's own (its collation
        // orders exact numbers, and an index can answer them), of anything else T-SQL's.
        const bool own = function == u"count"_s
                         || ((function == u"min"_s || function == u"max"_s)
                             && (argument.kind == Expr::Column || argument.kind == Expr::Derived));
        const QString open = (own ? function : u"tsql_"_s + function) + u'(' + (distinct ? u"DISTINCT "_s : QString());
        e.type = function == u"count"_s ? Known(u"int"_s) : OperatorType(function, argument.type);
        if (function == u"sum"_s && argument.type) {
            // The engine's choice: 0 SQLite's own sum, checked as an int, for int operands.
            e.sql = SqlText::Typed(
                Form(u"sum"_s, {argument.type},
                     {Parts({u"tsql_integer('int', sum("_s + (distinct ? u"DISTINCT "_s : QString()), u"))"_s}),
                      Parts({open, u")"_s})},
                     1),
                {argument.sql});
            return e;
        }
        e.sql = SqlText(open) << argument.sql << u")"_s;
        return e;
    }
    struct Function
    {
        const char* sqlite; // the call to write; "%" marks a leading fixed argument
        int minArgs;
        int maxArgs;
    };
    static const QHash<QString, Function> functions = {
        {u"abs"_s, {"tsql_abs", 1, 1}},
        {u"round"_s, {"tsql_round", 2, 3}},
        {u"floor"_s, {"tsql_floor", 1, 1}},
        {u"ceiling"_s, {"tsql_ceiling", 1, 1}},
        {u"sign"_s, {"tsql_sign", 1, 1}},
        {u"len"_s, {"tsql_len", 1, 1}},
        {u"charindex"_s, {"tsql_charindex", 2, 3}},
        {u"substring"_s, {"tsql_substring", 3, 3}},
        {u"left"_s, {"tsql_left", 2, 2}},
        {u"right"_s, {"tsql_right", 2, 2}},
        {u"ltrim"_s, {"ltrim", 1, 1}},
        {u"rtrim"_s, {"rtrim", 1, 1}},
        {u"upper"_s, {"tsql_upper", 1, 1}},
        {u"lower"_s, {"tsql_lower", 1, 1}},
        {u"replace"_s, {"tsql_replace", 3, 3}},
        {u"year"_s, {"tsql_datepart%year", 1, 1}},
        {u"month"_s, {"tsql_datepart%month", 1, 1}},
        {u"day"_s, {"tsql_datepart%day", 1, 1}},
        {u"getdate"_s, {"", 0, 0}},
        {u"str"_s, {"tsql_str", 1, 3}},
        {u"newid"_s, {"tsql_newid", 0, 0}},
        {u"db_name"_s, {"tsql_db_name", 0, 1}},
        {u"object_id"_s, {"tsql_object_id", 1, 2}},
        {u"suser_sname"_s, {"tsql_suser_sname", 0, 1}},
        {u"objectproperty"_s, {"tsql_objectproperty", 2, 2}},
        {u"object_name"_s, {"tsql_object_name", 1, 1}},
        {u"scope_identity"_s, {"", 0, 0}},
        {u"ident_seed"_s, {"tsql_ident%seed", 1, 1}},
        {u"ident_incr"_s, {"tsql_ident%incr", 1, 1}},
        {u"ident_current"_s, {"tsql_ident%current", 1, 1}},
        {u"suser_name"_s, {"tsql_suser_sname", 0, 1}},
        {u"user_name"_s, {"tsql_suser_sname", 0, 1}},
        {u"ascii"_s, {"unicode", 1, 1}},
        {u"unicode"_s, {"unicode", 1, 1}},
        {u"char"_s, {"char", 1, 1}},
        {u"nchar"_s, {"char", 1, 1}},
        {u"isnumeric"_s, {"tsql_isnumeric", 1, 1}},
        {u"reverse"_s, {"tsql_reverse", 1, 1}},
        {u"power"_s, {"tsql_power", 2, 2}},
        {u"getutcdate"_s, {"", 0, 0}},
    };
    const auto found = functions.constFind(name);
    if (found == functions.constEnd())
        throw SqlError(195, QStringLiteral("'%1' is not a recognized built-in function name.").arg(nameToken.text), 15);
    const QList<Expr> args = arguments();
    expectSymbol(")");
    if (args.size() < found->minArgs || args.size() > found->maxArgs)
        throw SqlError(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(name).arg(found->minArgs), 15);
    if (name == u"getdate"_s || name == u"getutcdate"_s)
        return DateTimeNow(name == u"getdate"_s);
    if (name == u"scope_identity"_s) {
        e.sql = u"@__scope_identity"_s;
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
    for (const Expr& arg : args) {
        if (!first)
            sql << u", "_s;
        sql << arg.sql;
        first = false;
    }
    e.sql = sql << u")"_s;
    return e;
}

} // namespace sqlsrv::parsing
