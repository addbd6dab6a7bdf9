// Parsing and testing of Recordset.Filter criteria (see FilterCriteria.h for the syntax).
#include "ado/FilterCriteria.h"

#include "ado/AdoError.h"
#include "ado/TypeInfo.h"
#include "vb/Variant.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace ado {
namespace {

// Every syntax fault in the lexer and parser ends here, so all malformed criteria raise the same
// error with the Recordset as source.
[[noreturn]] void RaiseMalformed()
{
    Raise(err::InvalidArgument, progid::Recordset());
}

// text holds the content without its delimiters: the name inside [ ], the text inside # #, or the
// quoted text with '' already turned into one quote; a default Token is End with empty text.
struct Token
{
    enum Kind { End, Name, Text, Hash, Number, Op, Open, Close, And, Or, Like, Null } kind = End;
    QString text;
};

class Lexer
{
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    // After skipping white space the first character picks the branch, and the order matters: a
    // sign, digit or point is tried as a number before a word, so "-5" and ".5" are Number tokens.
    // Any character no branch accepts, such as '!', raises.
    Token next()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        if (m_pos >= m_text.size())
            return {};
        const QChar c = m_text.at(m_pos);
        if (c == u'(' || c == u')') {
            ++m_pos;
            return {c == u'(' ? Token::Open : Token::Close, QString(c)};
        }
        // The name ends at the first ']' and is not trimmed here; clause() trims it.
        if (c == u'[')
            return {Token::Name, delimited(u']')};
        if (c == u'#')
            return {Token::Hash, delimited(u'#')};
        if (c == u'\'')
            return {Token::Text, quoted()};
        if (c == u'<' || c == u'>' || c == u'=')
            return {Token::Op, op()};
        if (auto number = numberAt(); !number.isEmpty())
            return {Token::Number, number};
        if (c.isLetter() || c == u'_')
            return word();
        RaiseMalformed();
    }

private:
    // m_pos stands on the opening character, so the search starts past it: in "[Order Date]=1" the
    // closer is at 11, inside is "Order Date" and m_pos moves to 12. A missing closer raises.
    QString delimited(QChar close)
    {
        const qsizetype end = m_text.indexOf(close, m_pos + 1);
        if (end < 0)
            RaiseMalformed();
        const QString inside = m_text.mid(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
        return inside;
    }

    // Starts past the opening quote; a doubled quote adds one quote and goes on, a single one
    // closes, so 'O''Brien' gives O'Brien. Running off the end raises.
    QString quoted()
    {
        QString value;
        for (++m_pos;; ++m_pos) {
            if (m_pos >= m_text.size())
                RaiseMalformed();
            if (m_text.at(m_pos) != u'\'') {
                value += m_text.at(m_pos);
            } else if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'\'') {
                value += u'\'';
                ++m_pos;
            } else {
                ++m_pos;
                return value;
            }
        }
    }

    // Two-character operators are tried first so "<=" is not split into "<" and "="; otherwise one
    // character is taken, so "=<" lexes as "=" then "<", and setValue refuses the "<" as a value.
    QString op()
    {
        static const QString twoChar[] = {u"<="_s, u">="_s, u"<>"_s};
        for (const QString& candidate : twoChar) {
            if (QStringView(m_text).mid(m_pos, 2) == candidate) {
                m_pos += 2;
                return candidate;
            }
        }
        return QString(m_text.at(m_pos++));
    }

    // Anchored at m_pos, so only a number starting here matches: optional sign, digits with an
    // optional point or a point and digits, then an optional exponent, as in "-1.5e3". No match
    // returns empty and leaves m_pos alone.
    QString numberAt()
    {
        static const QRegularExpression number(u"[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"_s);
        const QRegularExpressionMatch match =
            number.match(m_text, m_pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return {};
        m_pos += match.capturedLength();
        return match.captured();
    }

    // Letters, digits and underscores form the word; AND, OR, LIKE and NULL are keywords in any
    // case, so a field with such a name has to be written in brackets, which yields a Name
    // directly.
    Token word()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
            ++m_pos;
        const QString text = m_text.mid(start, m_pos - start);
        const QString upper = text.toUpper();
        if (upper == u"AND")
            return {Token::And, text};
        if (upper == u"OR")
            return {Token::Or, text};
        if (upper == u"LIKE")
            return {Token::Like, text};
        if (upper == u"NULL")
            return {Token::Null, text};
        return {Token::Name, text};
    }

    // Refers to the caller's string, which must outlive the lexer; here the parser lives only
    // inside the FilterCriteria constructor while criteria is alive.
    const QString& m_text;
    qsizetype m_pos = 0;
};

// A date as a criterion or a row holds it: US "m/d/yyyy" as ADO reads it, or ISO.
QDateTime ToDateTime(const QVariant& value)
{
    // Values already holding a date or date-time are used as they are; anything else is read as
    // text, and the first format that parses wins, so an ambiguous "3/4/2020" is March 4. An
    // invalid result tells callers the value is no date.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    static const QString formats[] = {
        u"M/d/yyyy H:m:s"_s, u"M/d/yyyy H:m"_s, u"M/d/yyyy"_s,       u"yyyy-M-d H:m:s"_s,
        u"yyyy-M-d H:m"_s,   u"yyyy-M-d"_s,     u"yyyy/M/d H:m:s"_s, u"yyyy/M/d"_s,
    };
    for (const QString& format : formats) {
        const QDateTime parsed = QDateTime::fromString(text, format);
        if (parsed.isValid())
            return parsed;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// A three-way result from operator< alone, giving -1, 0 or 1 as Holds expects.
template <class T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Turns a three-way result into the operator's verdict, e.g. order -1 with LessOrEqual gives true.
// Like counts as equality, but Test handles text LIKE itself and setPattern admits LIKE only on
// text, so Test never passes Like here.
bool Holds(FilterCriteria::Operator op, int order)
{
    using Op = FilterCriteria::Operator;
    switch (op) {
    case Op::Equal:
    case Op::Like: return order == 0;
    case Op::NotEqual: return order != 0;
    case Op::Less: return order < 0;
    case Op::Greater: return order > 0;
    case Op::LessOrEqual: return order <= 0;
    case Op::GreaterOrEqual: return order >= 0;
    }
    return false;
}

} // namespace

// Recursive descent with one token of lookahead in m_token: anyOf splits on OR, allOf on AND,
// operand takes a group or a clause.
class FilterParser
{
public:
    using Node = FilterCriteria::Node;
    using Clause = FilterCriteria::Clause;
    using Operator = FilterCriteria::Operator;
    using Comparison = FilterCriteria::Comparison;

    // advance() primes m_token so every rule can look at the current token first.
    FilterParser(const QString& criteria, const QVector<Column>& columns) : m_lexer(criteria), m_columns(columns) { advance(); }

    Node parse()
    {
        Node root = anyOf();
        // Text left after a full expression, such as a stray ")", raises.
        if (m_token.kind != Token::End)
            RaiseMalformed();
        return root;
    }

private:
    void advance() { m_token = m_lexer.next(); }

    Node anyOf()
    {
        Node node{Node::Any, {}, {}};
        node.children.push_back(allOf());
        while (m_token.kind == Token::Or) {
            advance();
            node.children.push_back(allOf());
        }
        // A single alternative is returned unwrapped, so "a=1" is a Leaf and "(a=1 AND b=2)" an
        // All; only a real OR yields Any, which allOf relies on.
        return node.children.size() == 1 ? std::move(node.children.front()) : std::move(node);
    }

    // ADO joins by AND only clauses and groups of AND: "(a OR b) AND c" is refused.
    Node allOf()
    {
        Node node{Node::All, {}, {}};
        node.children.push_back(operand());
        while (m_token.kind == Token::And) {
            advance();
            node.children.push_back(operand());
        }
        // A lone operand passes unwrapped, so a group holding OR is allowed when nothing joins it
        // by AND.
        if (node.children.size() == 1)
            return std::move(node.children.front());
        // "(a=1 AND b=2) AND c=3" passes because its group is an All; "(a=1 OR b=2) AND c=3"
        // raises because its group is an Any.
        for (const Node& child : node.children) {
            if (child.kind == Node::Any)
                RaiseMalformed();
        }
        return node;
    }

    // "(" opens a full OR-expression that must end with ")"; any other token must begin a clause.
    Node operand()
    {
        if (m_token.kind != Token::Open)
            return Node{Node::Leaf, clause(), {}};
        advance();
        Node group = anyOf();
        if (m_token.kind != Token::Close)
            RaiseMalformed();
        advance();
        return group;
    }

    Clause clause()
    {
        if (m_token.kind != Token::Name)
            RaiseMalformed();
        Clause clause;
        clause.column = columnIndex(m_token.text.trimmed());
        advance();
        clause.op = takeOperator();
        const int type = m_columns.at(clause.column).type;
        // The comparison comes from the column's type, not from how the value is written, so '5'
        // against a numeric column still compares as a number.
        clause.comparison = type::IsNumber(type) ? Comparison::Number : type::IsDate(type) ? Comparison::Date : Comparison::Text;
        setValue(clause, m_token);
        // setValue only inspects the value token; this steps past it.
        advance();
        return clause;
    }

    // The first column whose name matches without regard to case wins; no match raises
    // ItemNotFound.
    int columnIndex(const QString& name) const
    {
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        Raise(err::ItemNotFound, progid::Recordset());
    }

    // LIKE arrives as a keyword token, the others as Op tokens among the six listed; anything else
    // in the operator's place, such as a value, raises.
    Operator takeOperator()
    {
        static const QMap<QString, Operator> ops = {
            {u"="_s, Operator::Equal},   {u"<>"_s, Operator::NotEqual},    {u"<"_s, Operator::Less},
            {u">"_s, Operator::Greater}, {u"<="_s, Operator::LessOrEqual}, {u">="_s, Operator::GreaterOrEqual},
        };
        Operator op;
        if (m_token.kind == Token::Like)
            op = Operator::Like;
        else if (m_token.kind == Token::Op && ops.contains(m_token.text))
            op = ops.value(m_token.text);
        else
            RaiseMalformed();
        advance();
        return op;
    }

    static void setValue(Clause& clause, const Token& value)
    {
        // NULL is allowed only with = and <>, and sets isNull without storing any value.
        if (value.kind == Token::Null) {
            if (clause.op != Operator::Equal && clause.op != Operator::NotEqual)
                RaiseMalformed();
            clause.isNull = true;
            return;
        }
        // A Name in the value place raises, so a field cannot be compared with another field.
        if (value.kind != Token::Text && value.kind != Token::Hash && value.kind != Token::Number)
            RaiseMalformed();
        if (clause.op == Operator::Like) {
            setPattern(clause, value);
            return;
        }
        switch (clause.comparison) {
        case Comparison::Number:
            // The number is kept as written and only checked here; Test does the comparing.
            if (!vb::IsNumeric(value.text))
                RaiseMalformed();
            clause.number = value.text;
            break;
        case Comparison::Date:
            clause.date = ToDateTime(value.text);
            // A bare number is refused even if ToDateTime could read it, so a date must come as
            // '...' or #...#; text no format reads raises too. #1/2/2020# gives January 2, 2020.
            if (value.kind == Token::Number || !clause.date.isValid())
                RaiseMalformed();
            break;
        case Comparison::Text: clause.text = value.text; break;
        }
    }

    // Wildcards stand at the end, or at both ends; anywhere else ADO refuses the pattern.
    static void setPattern(Clause& clause, const Token& value)
    {
        // LIKE is accepted only on a text column and never with a bare number.
        if (clause.comparison != Comparison::Text || value.kind == Token::Number)
            RaiseMalformed();
        QString pattern = value.text;
        auto isWildcard = [](QChar c) { return c == u'*' || c == u'%'; };
        clause.trailingWildcard = !pattern.isEmpty() && isWildcard(pattern.back());
        if (clause.trailingWildcard)
            pattern.chop(1);
        // 'ab*' leaves "ab" with only the trailing flag; '*ab*' chops to "*ab", then drops the
        // leading star to "ab"; '*ab' raises; '*' leaves an empty pattern, which every non-Null
        // value starts with.
        clause.leadingWildcard = !pattern.isEmpty() && isWildcard(pattern.front());
        if (clause.leadingWildcard) {
            if (!clause.trailingWildcard)
                RaiseMalformed();
            pattern.remove(0, 1);
        }
        // A wildcard left inside, as in 'a*b', raises.
        if (std::any_of(pattern.cbegin(), pattern.cend(), isWildcard))
            RaiseMalformed();
        clause.text = pattern;
    }

    Lexer m_lexer;
    const QVector<Column>& m_columns;
    Token m_token;
};

// All parsing happens here, so a malformed criterion or unknown field raises before any row is
// tested.
FilterCriteria::FilterCriteria(const QString& criteria, const QVector<Column>& columns)
    : m_root(FilterParser(criteria, columns).parse())
{}

bool FilterCriteria::Matches(const QVector<QVariant>& row) const
{
    return Evaluate(m_root, row);
}

bool FilterCriteria::Evaluate(const Node& node, const QVector<QVariant>& row)
{
    switch (node.kind) {
    // row.value gives a default QVariant when the row is shorter than the column index, rather
    // than reading out of range.
    case Node::Leaf: return Test(node.clause, row.value(node.clause.column));
    case Node::All:
        // all_of and any_of stop at the first deciding child.
        return std::all_of(node.children.cbegin(), node.children.cend(),
                           [&row](const Node& child) { return Evaluate(child, row); });
    case Node::Any:
        return std::any_of(node.children.cbegin(), node.children.cend(),
                           [&row](const Node& child) { return Evaluate(child, row); });
    }
    return false;
}

bool FilterCriteria::Test(const Clause& clause, const QVariant& value)
{
    const bool missing = vb::IsNull(value) || vb::IsEmpty(value);
    // "= NULL" matches Null or Empty values and "<> NULL" all others; any other clause never
    // matches a Null or Empty value, so "Price <> 5" leaves out rows whose Price is Null.
    if (clause.isNull)
        return missing == (clause.op == Operator::Equal);
    if (missing)
        return false;
    switch (clause.comparison) {
    // Exactly for a decimal or money value; a value that is no number matches nothing.
    case Comparison::Number:
        return vb::IsNumeric(value) && Holds(clause.op, vb::CompareNumbers(value, clause.number));
    case Comparison::Date: {
        const QDateTime date = ToDateTime(value);
        return date.isValid() && Holds(clause.op, Order(date, clause.date));
    }
    case Comparison::Text: break;
    }
    // Non-LIKE text compares as a three-way order without regard to case, so 'abc' < 'ABD' holds.
    const QString text = value.toString();
    if (clause.op != Operator::Like)
        return Holds(clause.op, text.compare(clause.text, Qt::CaseInsensitive));
    // leadingWildcard is only ever set together with trailingWildcard, so this is the "*x*" form
    // and means containment.
    if (clause.leadingWildcard)
        return text.contains(clause.text, Qt::CaseInsensitive);
    if (clause.trailingWildcard)
        return text.startsWith(clause.text, Qt::CaseInsensitive);
    return text.compare(clause.text, Qt::CaseInsensitive) == 0;
}

} // namespace ado
