// The T-SQL parser: a recursive-descent parser over the tokens of one statement. Expressions
// are written out for SQLite as they are read: T-SQL's functions become SQLite's or the
// engine's own (Functions.cpp), "+" joins texts or adds numbers, names are quoted, and every
// operator result is parenthesised so that SQLite's precedence cannot regroup it.
#include "sqlsrv/Parser.h"
#include "sqlsrv/Splitter.h"
#include "sqlsrv/SqlError.h"

#include <QHash>
#include <QRegularExpression>

namespace sqlsrv {

SqlText& SqlText::append(const QString& text)
{
    if (!m_pieces.isEmpty() && m_pieces.last().kind == SqlPiece::Text)
        m_pieces.last().text += text;
    else
        m_pieces.append({SqlPiece::Text, text, {}, false});
    return *this;
}

SqlText& SqlText::append(const SqlText& other)
{
    for (const SqlPiece& piece : other.m_pieces) {
        if (piece.kind == SqlPiece::Text)
            append(piece.text);
        else
            m_pieces.append(piece);
    }
    return *this;
}

SqlText& SqlText::appendTable(const ObjectName& object, bool source)
{
    m_pieces.append({SqlPiece::Table, QString(), object, source});
    return *this;
}

SqlText& SqlText::appendValue(const QString& column, const SqlText& value)
{
    m_pieces.append({SqlPiece::ValueOpen, column, {}, false});
    append(value);
    m_pieces.append({SqlPiece::ValueClose, column, {}, false});
    return *this;
}

QString QuoteName(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_qs);
    return u'"' + quoted + u'"';
}

QString QuoteText(const QString& value)
{
    QString quoted = value;
    quoted.replace(u'\'', u"''"_qs);
    return u'\'' + quoted + u'\'';
}

QString TsqlType::declaration() const
{
    // The words after the T-SQL name give SQLite the storage the type needs: decimals are
    // kept as floating point (so 10.00 / 4 stays 2.5), datetimes and GUIDs as text (so a
    // date like 20260101 is not turned into a number), binaries as blobs.
    static const QHash<QString, QString> affinity = {
        {u"decimal"_qs, u" real"_qs}, {u"numeric"_qs, u" real"_qs}, {u"money"_qs, u" real"_qs},
        {u"smallmoney"_qs, u" real"_qs}, {u"datetime"_qs, u" text"_qs}, {u"smalldatetime"_qs, u" text"_qs},
        {u"date"_qs, u" text"_qs}, {u"uniqueidentifier"_qs, u" text"_qs}, {u"bit"_qs, u" int"_qs},
        {u"image"_qs, u" blob"_qs}, {u"varbinary"_qs, u" blob"_qs}, {u"binary"_qs, u" blob"_qs},
        {u"timestamp"_qs, u" blob"_qs}, {u"sysname"_qs, u" text"_qs},
    };
    QString text = name + affinity.value(name);
    if (length == -2)
        text += u"(max)"_qs;
    else if (length >= 0)
        text += u'(' + QString::number(length) + u')';
    else if (precision >= 0)
        text += u'(' + QString::number(precision) + (scale >= 0 ? u',' + QString::number(scale) : QString()) + u')';
    return text;
}

bool TsqlType::isText() const
{
    static const QStringList texts = {u"char"_qs, u"varchar"_qs, u"nchar"_qs, u"nvarchar"_qs,
                                      u"text"_qs, u"ntext"_qs, u"sysname"_qs};
    return texts.contains(name);
}

namespace {

const QStringList& KnownTypes()
{
    static const QStringList types = {
        u"int"_qs, u"integer"_qs, u"smallint"_qs, u"tinyint"_qs, u"bigint"_qs, u"bit"_qs, u"decimal"_qs,
        u"numeric"_qs, u"money"_qs, u"smallmoney"_qs, u"float"_qs, u"real"_qs, u"datetime"_qs,
        u"smalldatetime"_qs, u"date"_qs, u"char"_qs, u"varchar"_qs, u"nchar"_qs, u"nvarchar"_qs,
        u"text"_qs, u"ntext"_qs, u"image"_qs, u"varbinary"_qs, u"binary"_qs, u"uniqueidentifier"_qs,
        u"timestamp"_qs, u"sysname"_qs,
    };
    return types;
}

struct Expr
{
    enum Kind { Other, Number, String, Null, Column };
    SqlText sql;
    Kind kind = Other;
    QString columnName; // for Column: the column's own name
};

class Parser
{
public:
    Parser(const QString& batch, const QList<Token>& tokens, int begin, int end, int& markers)
        : m_batch(batch), m_tokens(tokens), m_pos(begin), m_begin(begin), m_end(end), m_markers(markers)
    {
        m_endToken.kind = Token::End;
        m_endToken.line = tokens.at(qMax(begin, end - 1)).line;
    }

    TsqlNodePtr statement(bool firstInBatch);

private:
    // ---- tokens ----------------------------------------------------------------------
    const Token& peek(int ahead = 0) const
    {
        const int i = m_pos + ahead;
        return i < m_end ? m_tokens.at(i) : m_endToken;
    }
    const Token& next() { return m_pos < m_end ? m_tokens.at(m_pos++) : m_endToken; }
    bool atEnd() const { return m_pos >= m_end; }
    bool accept(const char* keyword)
    {
        if (peek().is(keyword)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool acceptSymbol(const char* symbol)
    {
        if (peek().isSymbol(symbol)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect(const char* keyword)
    {
        if (!accept(keyword))
            fail();
    }
    void expectSymbol(const char* symbol)
    {
        if (!acceptSymbol(symbol))
            fail();
    }
    [[noreturn]] void fail() const
    {
        if (atEnd())
            RaiseSyntaxErrorAt(m_tokens.at(qMax(m_begin, m_end - 1)));
        RaiseSyntaxErrorAt(peek());
    }
    bool isName(const Token& t) const
    {
        return t.kind == Token::QuotedName || (t.kind == Token::Word && !IsReservedWord(t.text));
    }
    QString identifier()
    {
        if (!isName(peek()))
            fail();
        return next().text;
    }
    QString sourceText(int from) const
    {
        const int last = qMin(m_pos, m_end) - 1;
        if (last < from)
            return QString();
        return m_batch.mid(m_tokens.at(from).begin, m_tokens.at(last).end - m_tokens.at(from).begin);
    }

    // ---- names -----------------------------------------------------------------------
    QStringList nameParts()
    {
        QStringList parts{identifier()};
        while (peek().isSymbol(".")) {
            ++m_pos;
            if (peek().isSymbol("."))
                parts.append(QString()); // db..t
            else
                parts.append(identifier());
        }
        if (parts.size() > 4)
            fail();
        return parts;
    }
    ObjectName objectName()
    {
        const QStringList parts = nameParts();
        ObjectName object;
        object.name = parts.last();
        if (parts.size() >= 3)
            object.database = parts.at(parts.size() - 3);
        if (object.name.isEmpty())
            fail();
        return object;
    }

    // ---- expressions -----------------------------------------------------------------
    Expr expression() { return orExpression(); }
    SqlText condition() { return expression().sql; }

    static Expr Wrap(const SqlText& sql)
    {
        Expr e;
        e.sql = sql;
        return e;
    }

    Expr orExpression()
    {
        Expr left = andExpression();
        while (accept("or")) {
            const Expr right = andExpression();
            left = Wrap(SqlText(u"("_qs) << left.sql << u" OR "_qs << right.sql << u")"_qs);
        }
        return left;
    }

    Expr andExpression()
    {
        Expr left = notExpression();
        while (accept("and")) {
            const Expr right = notExpression();
            left = Wrap(SqlText(u"("_qs) << left.sql << u" AND "_qs << right.sql << u")"_qs);
        }
        return left;
    }

    Expr notExpression()
    {
        if (accept("not"))
            return Wrap(SqlText(u"(NOT "_qs) << notExpression().sql << u")"_qs);
        return predicate();
    }

    // Texts compare without regard to case; columns carry that in their collation, other
    // operands get it here.
    static QString Collation(const Expr& left, const Expr& right)
    {
        return left.kind == Expr::Column || right.kind == Expr::Column ? QString() : u" COLLATE NOCASE"_qs;
    }

    Expr predicate()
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
            // "<" and ">=" already order a stored datetime right against a date literal.
            if (op != u"<"_qs && op != u">="_qs) {
                right = DateLiteralFor(left, right);
                left = DateLiteralFor(right, left);
            }
            return Wrap(SqlText(u"("_qs) << left.sql << Collation(left, right) << u' ' + op + u' '
                                          << right.sql << u")"_qs);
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
            const Expr high = DateLiteralFor(left, additive());
            return Wrap(SqlText(u"("_qs) << left.sql << Collation(left, low) << no << u" BETWEEN "_qs << low.sql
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

    // Datetimes are stored as "yyyy-mm-dd hh:mi:ss.mmm"; a date literal compared with a
    // column is written that way when the column's value is such a datetime, so that
    // FDate = '2026-01-01' and FDate <= '2025-12-31' hold at midnight as in SQL Server.
    static Expr DateLiteralFor(const Expr& column, const Expr& literal)
    {
        static const QRegularExpression date(uR"(^\d{4}-\d{1,2}-\d{1,2}( \d{1,2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?$)"_qs);
        if (column.kind != Expr::Column || literal.kind != Expr::String)
            return literal;
        const QString text = literal.sql.pieces().first().text;
        if (!date.match(text.mid(1, text.size() - 2)).hasMatch())
            return literal;
        Expr e;
        e.sql = SqlText(u"tsql_datelike("_qs) << column.sql << u", "_qs << literal.sql << u")"_qs;
        e.kind = Expr::String;
        return e;
    }

    Expr additive()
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
                left = Wrap(SqlText(u"tsql_subtract("_qs) << left.sql << u", "_qs << right.sql << u")"_qs);
            } else if (t.isSymbol("-") || t.isSymbol("&") || t.isSymbol("|")) {
                ++m_pos;
                const Expr right = multiplicative();
                left = Wrap(SqlText(u"("_qs) << left.sql << u' ' + t.text + u' ' << right.sql << u")"_qs);
            } else {
                return left;
            }
        }
    }

    // "+" joins two texts and adds otherwise; where the operands do not tell, the engine's
    // tsql_add decides from the values.
    static Expr Plus(const Expr& left, const Expr& right)
    {
        if (left.kind == Expr::Number && right.kind == Expr::Number)
            return Wrap(SqlText(u"("_qs) << left.sql << u" + "_qs << right.sql << u")"_qs);
        Expr e;
        if (left.kind == Expr::String && right.kind == Expr::String) {
            e.sql = SqlText(u"("_qs) << left.sql << u" || "_qs << right.sql << u")"_qs;
            e.kind = Expr::String;
        } else {
            e.sql = SqlText(u"tsql_add("_qs) << left.sql << u", "_qs << right.sql << u")"_qs;
        }
        return e;
    }

    Expr multiplicative()
    {
        Expr left = unary();
        while (true) {
            const Token& t = peek();
            if (!(t.isSymbol("*") || t.isSymbol("/") || t.isSymbol("%")))
                return left;
            ++m_pos;
            const Expr right = unary();
            const bool safeDivisor = right.kind == Expr::Number && right.sql.pieces().first().text.toDouble() != 0;
            if (t.text == u"*"_qs || safeDivisor)
                left = Wrap(SqlText(u"("_qs) << left.sql << u' ' + t.text + u' ' << right.sql << u")"_qs);
            else
                left = Wrap(SqlText(t.text == u"/"_qs ? u"tsql_div("_qs : u"tsql_mod("_qs)
                                << left.sql << u", "_qs << right.sql << u")"_qs);
        }
    }

    Expr unary()
    {
        if (peek().isSymbol("-") || peek().isSymbol("+") || peek().isSymbol("~")) {
            const QString op = next().text;
            Expr operand = unary();
            if (operand.kind == Expr::Number) {
                operand.sql = SqlText(op == u"+"_qs ? QString() : op) << operand.sql;
                return operand;
            }
            return Wrap(SqlText(u"("_qs + op) << operand.sql << u")"_qs);
        }
        return primary();
    }

    Expr primary()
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
            e.sql = QString(u"X'"_qs + (t.text.size() % 2 ? u"0"_qs : QString()) + t.text + u'\'');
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
                    e.sql = SqlText(u"("_qs) << query(false) << u")"_qs;
                } else {
                    e = expression();
                    if (e.kind == Expr::Column)
                        e.kind = Expr::Other;
                    e.sql = SqlText(u"("_qs) << e.sql << u")"_qs;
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

    QString GlobalVariable(const Token& t) const
    {
        static const QStringList known = {u"rowcount"_qs, u"error"_qs, u"identity"_qs, u"trancount"_qs,
                                          u"version"_qs, u"servername"_qs, u"spid"_qs, u"fetch_status"_qs};
        const QString name = t.text.mid(2).toLower();
        if (!known.contains(name))
            RaiseSyntaxErrorAt(t);
        return u"@__"_qs + name;
    }

    Expr wordExpression()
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
        e.kind = Expr::Column;
        e.columnName = parts.last();
        if (parts.size() == 1)
            e.sql = QuoteName(parts.last());
        else
            e.sql = QString(QuoteName(parts.at(parts.size() - 2)) + u'.' + QuoteName(parts.last()));
        return e;
    }

    static QString Now() { return u"strftime('%Y-%m-%d %H:%M:%f','now','localtime')"_qs; }

    Expr caseExpression()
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

    TsqlType type()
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

    // A declared column or variable of a character type without a length holds one
    // character (CONVERT and CAST take 30 instead, in tsql_convert).
    TsqlType declaredType()
    {
        TsqlType t = type();
        if (t.length == -1 && (t.name == u"char"_qs || t.name == u"nchar"_qs || t.name == u"varchar"_qs
                               || t.name == u"nvarchar"_qs || t.name == u"binary"_qs || t.name == u"varbinary"_qs))
            t.length = 1;
        return t;
    }

    QString datePart()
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

    QList<SqlText> arguments()
    {
        QList<SqlText> list;
        if (peek().isSymbol(")"))
            return list;
        list.append(expression().sql);
        while (acceptSymbol(","))
            list.append(expression().sql);
        return list;
    }

    Expr functionCall()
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
            return e;
        }
        if (name == u"cast"_qs) {
            const SqlText value = expression().sql;
            expect("as");
            const TsqlType target = type();
            expectSymbol(")");
            e.sql = SqlText(u"tsql_convert("_qs) << QuoteText(target.declaration()) << u", "_qs << value << u")"_qs;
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
            SqlText sql(function + u'(');
            if (accept("distinct"))
                sql << u"DISTINCT "_qs;
            else
                accept("all");
            sql << expression().sql;
            expectSymbol(")");
            e.sql = sql << u")"_qs;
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
            {u"nullif"_qs, {"nullif", 2, 2}},          {u"abs"_qs, {"abs", 1, 1}},
            {u"round"_qs, {"tsql_round", 2, 3}},       {u"floor"_qs, {"tsql_floor", 1, 1}},
            {u"ceiling"_qs, {"tsql_ceiling", 1, 1}},   {u"sign"_qs, {"tsql_sign", 1, 1}},
            {u"len"_qs, {"tsql_len", 1, 1}},           {u"datalength"_qs, {"tsql_datalength", 1, 1}},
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

    // ---- queries ---------------------------------------------------------------------
    struct SelectParts
    {
        QStringList assignedVariables;
        bool hasInto = false;
        ObjectName into;
    };

    // A whole query: SELECT parts joined by UNION [ALL], then ORDER BY. With `topLevel` the
    // first part may assign variables or name an INTO table.
    SqlText query(bool topLevel, SelectParts* parts = nullptr)
    {
        SqlText sql = selectPart(topLevel, parts);
        while (peek().is("union") || peek().is("except") || peek().is("intersect")) {
            const QString op = next().text.toUpper();
            sql << u' ' + op;
            if (accept("all"))
                sql << u" ALL"_qs;
            sql << u" "_qs;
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

    SqlText orderItem()
    {
        SqlText sql = expression().sql;
        if (accept("desc"))
            sql << u" DESC"_qs;
        else if (accept("asc"))
            sql << u" ASC"_qs;
        return sql;
    }

    SqlText selectPart(bool topLevel, SelectParts* parts, bool first = true)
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
            sql << u" GROUP BY "_qs << expression().sql;
            while (acceptSymbol(","))
                sql << u", "_qs << expression().sql;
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

    SqlText selectList(SelectParts* parts)
    {
        SqlText sql;
        int index = 0;
        do {
            if (index > 0)
                sql << u", "_qs;
            sql << selectItem(parts, index);
            ++index;
        } while (acceptSymbol(","));
        if (parts && !parts->assignedVariables.isEmpty() && parts->assignedVariables.size() != index)
            throw SqlError(141, u"A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."_qs, 15);
        return sql;
    }

    SqlText selectItem(SelectParts* parts, int index)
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
        if (alias.isEmpty() && e.kind != Expr::Column)
            alias = u"__noname"_qs + QString::number(index);
        if (alias.isEmpty())
            return e.sql;
        return SqlText(e.sql) << u" AS "_qs << QuoteName(alias);
    }

    // FROM's list: sources joined by commas or JOINs. `names` collects each source's alias
    // (or table name) with its table, for UPDATE/DELETE ... FROM.
    SqlText tableSources(QList<QPair<QString, ObjectName>>* names = nullptr)
    {
        SqlText sql = joinedSource(names);
        while (acceptSymbol(","))
            sql << u", "_qs << joinedSource(names);
        return sql;
    }

    SqlText joinedSource(QList<QPair<QString, ObjectName>>* names)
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

    QString alias()
    {
        if (accept("as"))
            return identifier();
        if (isName(peek()) && !peek().is("with"))
            return next().text;
        return QString();
    }

    void tableHints()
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

    SqlText tablePrimary(QList<QPair<QString, ObjectName>>* names)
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

    // ---- statements ------------------------------------------------------------------
    TsqlNodePtr finish(std::shared_ptr<TsqlNode> node)
    {
        if (!atEnd())
            fail();
        return node;
    }

    std::shared_ptr<TsqlNode> make(TsqlNode::Kind kind)
    {
        auto node = std::make_shared<TsqlNode>();
        node->kind = kind;
        node->line = m_tokens.at(m_begin).line;
        node->text = m_batch.mid(m_tokens.at(m_begin).begin,
                                 m_tokens.at(m_end - 1).end - m_tokens.at(m_begin).begin);
        return node;
    }

    TsqlNodePtr nested(int begin, int end)
    {
        Parser inner(m_batch, m_tokens, begin, end, m_markers);
        return inner.statement(false);
    }

    // The statement beginning at the current token, parsed whole; moves past it.
    TsqlNodePtr nestedStatement()
    {
        if (atEnd())
            fail();
        const int stop = StatementEnd(m_tokens, m_pos, m_end);
        TsqlNodePtr node = nested(m_pos, stop);
        m_pos = stop;
        while (acceptSymbol(";")) {
        }
        return node;
    }

    TsqlNodePtr selectStatement()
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

    QStringList columnList()
    {
        QStringList columns;
        expectSymbol("(");
        do
            columns.append(nameParts().last());
        while (acceptSymbol(","));
        expectSymbol(")");
        return columns;
    }

    TsqlNodePtr insertStatement()
    {
        expect("insert");
        accept("into");
        const ObjectName target = objectName();
        tableHints();
        QStringList columns;
        if (peek().isSymbol("(") && !peek(1).is("select"))
            columns = columnList();
        SqlText sql = SqlText(u"INSERT INTO "_qs).appendTable(target, false);
        if (!columns.isEmpty()) {
            QStringList quoted;
            for (const QString& c : columns)
                quoted.append(QuoteName(c));
            sql << u" ("_qs + quoted.join(u", "_qs) + u')';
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
            sql << u" VALUES "_qs;
            bool first = true;
            do {
                expectSymbol("(");
                sql << (first ? u"("_qs : u", ("_qs);
                const QList<SqlText> values = arguments();
                for (int i = 0; i < values.size(); ++i) {
                    sql << (i ? u", "_qs : QString());
                    sql.appendValue(columns.value(i, u'#' + QString::number(i)), values.at(i));
                }
                expectSymbol(")");
                sql << u")"_qs;
                first = false;
            } while (acceptSymbol(","));
        } else if (accept("default")) {
            expect("values");
            sql << u" DEFAULT VALUES"_qs;
        } else {
            const bool parenthesised = acceptSymbol("(");
            sql << u" "_qs << query(false);
            if (parenthesised)
                expectSymbol(")");
        }
        auto node = make(TsqlNode::Change);
        node->sql = sql;
        node->object = target;
        return finish(node);
    }

    struct Assignment
    {
        QString column;
        SqlText value;
    };

    QList<Assignment> assignments()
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
                a.value = op == u"+"_qs ? Plus(self, expression()).sql
                                        : SqlText(u"("_qs) << self.sql << u" - "_qs << expression().sql << u")"_qs;
            } else {
                expectSymbol("=");
                a.value = expression().sql;
            }
            list.append(a);
        } while (acceptSymbol(","));
        return list;
    }

    // The source in FROM that an UPDATE or DELETE names as its target: by alias, else by
    // table name.
    static int FindTarget(const QList<QPair<QString, ObjectName>>& names, const ObjectName& target)
    {
        for (int i = 0; i < names.size(); ++i)
            if (target.database.isEmpty() && names.at(i).first.compare(target.name, Qt::CaseInsensitive) == 0)
                return i;
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).second.name.compare(target.name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    TsqlNodePtr updateStatement()
    {
        expect("update");
        const ObjectName target = objectName();
        tableHints();
        expect("set");
        const QList<Assignment> sets = assignments();
        auto node = make(TsqlNode::Change);
        if (!accept("from")) {
            SqlText sql = SqlText(u"UPDATE "_qs).appendTable(target, false) << u" SET "_qs;
            for (int i = 0; i < sets.size(); ++i) {
                sql << (i ? u", "_qs : QString()) << QuoteName(sets.at(i).column) << u" = "_qs;
                sql.appendValue(sets.at(i).column, sets.at(i).value);
            }
            if (accept("where"))
                sql << u" WHERE "_qs << condition();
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
            from << u", "_qs;
            from.appendTable(target, true) << u" AS "_qs << QuoteName(target.name);
            names.append({target.name, target});
            index = int(names.size()) - 1;
        }
        const ObjectName table = names.at(index).second;
        if (table.name.isEmpty())
            throw InvalidObjectName(target.name);
        SqlText gathered = SqlText(u"WITH \"__u\" AS MATERIALIZED (SELECT "_qs) << QuoteName(names.at(index).first)
                           << u".rowid AS \"__rid\""_qs;
        for (int i = 0; i < sets.size(); ++i) {
            gathered << u", "_qs;
            gathered.appendValue(sets.at(i).column, sets.at(i).value) << u" AS \"__v"_qs + QString::number(i) + u'"';
        }
        gathered << u" FROM "_qs << from;
        SqlText where = SqlText(u" WHERE "_qs) << QuoteName(names.at(index).first) << u".rowid IS NOT NULL"_qs;
        if (accept("where"))
            where << u" AND ("_qs << condition() << u")"_qs;
        gathered << where << u") UPDATE "_qs;
        gathered.appendTable(table, false) << u" SET "_qs;
        for (int i = 0; i < sets.size(); ++i)
            gathered << (i ? u", "_qs : QString()) << QuoteName(sets.at(i).column) << u" = \"__u\".\"__v"_qs
                     << QString::number(i) + u'"';
        gathered << u" FROM \"__u\" WHERE \"__u\".\"__rid\" = "_qs << QuoteName(table.name) << u".rowid"_qs;
        node->sql = gathered;
        node->object = table;
        return finish(node);
    }

    TsqlNodePtr deleteStatement()
    {
        expect("delete");
        accept("from");
        const ObjectName target = objectName();
        tableHints();
        auto node = make(TsqlNode::Change);
        if (!accept("from")) {
            SqlText sql = SqlText(u"DELETE FROM "_qs).appendTable(target, false);
            if (accept("where"))
                sql << u" WHERE "_qs << condition();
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
        SqlText sql = SqlText(u"DELETE FROM "_qs).appendTable(table, false) << u" WHERE rowid IN (SELECT "_qs
                      << QuoteName(names.at(index).first) << u".rowid FROM "_qs << from;
        if (accept("where"))
            sql << u" WHERE "_qs << condition();
        node->sql = sql << u")"_qs;
        return finish(node);
    }

    ColumnDefinition columnDefinition()
    {
        ColumnDefinition column;
        column.name = identifier();
        column.type = declaredType();
        while (!atEnd() && !peek().isSymbol(",") && !peek().isSymbol(")")) {
            if (accept("identity")) {
                column.identity = true;
                if (acceptSymbol("(")) {
                    column.identitySeed = expression().sql.pieces().value(0).text.toLongLong();
                    expectSymbol(",");
                    expression();
                    expectSymbol(")");
                }
            } else if (accept("not")) {
                expect("null");
                column.notNull = true;
            } else if (accept("null")) {
                column.notNull = false;
            } else if (accept("default")) {
                column.hasDefault = true;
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

    // PRIMARY KEY (a, b) and UNIQUE (a) of a table; returns the SQLite text.
    QString tableConstraint(const QString& name = QString())
    {
        QString kind = name.isEmpty() ? QString() : u"CONSTRAINT "_qs + QuoteName(name) + u' ';
        if (accept("primary")) {
            expect("key");
            kind += u"PRIMARY KEY"_qs;
        } else if (accept("unique")) {
            kind += u"UNIQUE"_qs;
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
        return kind + u" ("_qs + columns.join(u", "_qs) + u')';
    }

    TsqlNodePtr createStatement()
    {
        expect("create");
        if (accept("table")) {
            auto node = make(TsqlNode::CreateTable);
            node->object = objectName();
            expectSymbol("(");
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
                    column += u" DESC"_qs;
                else
                    accept("asc");
                columns.append(column);
            } while (acceptSymbol(","));
            expectSymbol(")");
            skipWithOptions();
            auto node = make(TsqlNode::Definition);
            ObjectName indexName{table.database, table.name + u'.' + index};
            node->sql = SqlText(unique ? u"CREATE UNIQUE INDEX "_qs : u"CREATE INDEX "_qs).appendTable(indexName, false)
                        << u" ON "_qs + QuoteName(table.name) + u" ("_qs + columns.join(u", "_qs) + u')';
            node->object = indexName;
            node->table = table;
            return finish(node);
        }
        if (accept("view")) {
            const ObjectName view = objectName();
            expect("as");
            auto node = make(TsqlNode::Definition);
            node->sql = SqlText(u"CREATE VIEW "_qs).appendTable(view, false) << u" AS "_qs << query(false);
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
        fail();
    }

    // Storage options (WITH FILLFACTOR = 90, ON [PRIMARY]) mean nothing to one SQLite file.
    void skipWithOptions()
    {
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

    TsqlNodePtr procedureDefinition()
    {
        auto node = make(TsqlNode::CreateProcedure);
        node->object = objectName();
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
        node->children = body();
        node->source = node->text;
        return node;
    }

    QList<TsqlNodePtr> body()
    {
        QList<TsqlNodePtr> statements;
        for (const TokenRange& range : SplitStatements(m_tokens, m_pos, m_end))
            statements.append(nested(range.begin, range.end));
        m_pos = m_end;
        return statements;
    }

    TsqlNodePtr triggerDefinition()
    {
        auto node = make(TsqlNode::CreateTrigger);
        node->object = objectName();
        expect("on");
        node->table = objectName();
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

    TsqlNodePtr createDatabase()
    {
        CreateDatabaseStatement create;
        create.name = identifier();
        if (accept("on")) {
            accept("primary");
            create.data = fileSpec();
        }
        if (accept("log")) {
            expect("on");
            create.log = fileSpec();
        }
        auto node = make(TsqlNode::Admin);
        node->admin = create;
        return finish(node);
    }

    DatabaseFileSpec fileSpec()
    {
        DatabaseFileSpec file;
        expectSymbol("(");
        do {
            const QString option = identifier().toLower();
            expectSymbol("=");
            const Token value = next();
            if (option == u"name"_qs)
                file.logicalName = value.text;
            else if (option == u"filename"_qs)
                file.fileName = value.text;
            // SIZE, MAXSIZE, FILEGROWTH: a file grows as SQLite needs.
            if (value.kind == Token::Number && (peek().is("mb") || peek().is("kb") || peek().is("gb") || peek().isSymbol("%")))
                next();
        } while (acceptSymbol(","));
        expectSymbol(")");
        return file;
    }

    TsqlNodePtr alterStatement()
    {
        expect("alter");
        if (accept("procedure") || accept("proc")) {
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
        if (accept("drop") && accept("constraint")) {
            auto node = make(TsqlNode::AlterConstraint);
            node->object = table;
            node->name = u"drop"_qs;
            node->names.append(identifier());
            return finish(node);
        }
        if (m_tokens.at(m_pos - 1).is("drop")) {
            expect("column");
            auto node = make(TsqlNode::Definition);
            node->sql = SqlText(u"ALTER TABLE "_qs).appendTable(table, false) << u" DROP COLUMN "_qs + QuoteName(identifier());
            return finish(node);
        }
        fail();
    }

    TsqlNodePtr addConstraint(const ObjectName& table)
    {
        auto node = make(TsqlNode::AlterConstraint);
        node->object = table;
        const QString name = accept("constraint") ? identifier() : QString();
        if (accept("default")) {
            ColumnDefinition column;
            column.defaultName = name;
            column.hasDefault = true;
            column.defaultValue = unary().sql;
            expect("for");
            column.name = identifier();
            node->name = u"default"_qs;
            node->columns.append(column);
        } else {
            node->name = u"key"_qs;
            node->constraintSql.append(tableConstraint(name));
        }
        return finish(node);
    }

    TsqlNodePtr dropStatement()
    {
        expect("drop");
        if (accept("table")) {
            auto node = make(TsqlNode::DropTable);
            do
                node->objects.append(objectName());
            while (acceptSymbol(","));
            return finish(node);
        }
        if (accept("view")) {
            auto node = make(TsqlNode::Definition);
            node->object = objectName();
            node->sql = SqlText(u"DROP VIEW "_qs).appendTable(node->object, false);
            return finish(node);
        }
        if (accept("index")) {
            auto node = make(TsqlNode::Definition);
            const QStringList parts = nameParts();
            if (parts.size() < 2)
                fail();
            ObjectName index{parts.size() >= 4 ? parts.at(parts.size() - 4) : QString(),
                             parts.at(parts.size() - 2) + u'.' + parts.last()};
            node->sql = SqlText(u"DROP INDEX "_qs).appendTable(index, false);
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

    // DECLARE name CURSOR [LOCAL|GLOBAL|FORWARD_ONLY|STATIC|READ_ONLY|...] FOR SELECT ...
    TsqlNodePtr cursorDeclaration()
    {
        auto node = make(TsqlNode::DeclareCursor);
        node->name = identifier().toLower();
        expect("cursor");
        static const QStringList options = {u"local"_qs, u"global"_qs, u"forward_only"_qs, u"static"_qs,
                                            u"keyset"_qs, u"fast_forward"_qs, u"read_only"_qs, u"insensitive"_qs};
        while (peek().kind == Token::Word && options.contains(peek().text.toLower()))
            next();
        expect("for");
        node->sql = query(false);
        return finish(node);
    }

    // OPEN c, FETCH [NEXT] [FROM] c INTO @a, ..., CLOSE c, DEALLOCATE c
    TsqlNodePtr cursorStatement()
    {
        const Token verb = next();
        TsqlNode::Kind kind = verb.is("open") ? TsqlNode::OpenCursor
                              : verb.is("fetch") ? TsqlNode::FetchCursor
                              : verb.is("close") ? TsqlNode::CloseCursor
                                                 : TsqlNode::DeallocateCursor;
        auto node = make(kind);
        if (kind == TsqlNode::FetchCursor) {
            accept("next");
            accept("from");
        }
        node->name = identifier().toLower();
        if (kind == TsqlNode::FetchCursor) {
            expect("into");
            do {
                if (peek().kind != Token::Variable)
                    fail();
                node->variables.append(next().text.toLower());
            } while (acceptSymbol(","));
        }
        return finish(node);
    }

    TsqlNodePtr declareStatement()
    {
        expect("declare");
        if (isName(peek()) && peek(1).is("cursor"))
            return cursorDeclaration();
        auto node = make(TsqlNode::Declare);
        do {
            if (peek().kind != Token::Variable)
                fail();
            node->variables.append(next().text.toLower());
            accept("as");
            node->types.append(declaredType());
            node->initialValues.append(acceptSymbol("=") ? expression().sql : SqlText());
        } while (acceptSymbol(","));
        return finish(node);
    }

    TsqlNodePtr setStatement()
    {
        expect("set");
        if (peek().kind == Token::Variable) {
            auto node = make(TsqlNode::SetVariable);
            const QString variable = next().text.toLower();
            node->variables.append(variable);
            Expr self;
            self.sql = variable;
            if (acceptSymbol("+="))
                node->sql = Plus(self, expression()).sql;
            else if (acceptSymbol("-="))
                node->sql = SqlText(u"("_qs + variable + u" - "_qs) << expression().sql << u")"_qs;
            else {
                expectSymbol("=");
                node->sql = expression().sql;
            }
            return finish(node);
        }
        return finish(sessionOption());
    }

    // SET options. NOCOUNT matters to the results; the others listed are accepted because
    // the engine already behaves as SQL Server does under them (or they concern locking
    // and display only). An option that would change results otherwise is refused.
    std::shared_ptr<TsqlNode> sessionOption()
    {
        auto node = make(TsqlNode::SetOption);
        static const QStringList onOff = {
            u"nocount"_qs, u"ansi_nulls"_qs, u"quoted_identifier"_qs, u"ansi_warnings"_qs, u"ansi_padding"_qs,
            u"arithabort"_qs, u"concat_null_yields_null"_qs, u"xact_abort"_qs, u"ansi_null_dflt_on"_qs,
            u"numeric_roundabort"_qs, u"implicit_transactions"_qs, u"identity_insert"_qs, u"fmtonly"_qs,
        };
        const Token option = next();
        if (option.kind != Token::Word)
            RaiseSyntaxErrorAt(option);
        node->name = option.text.toLower();
        if (onOff.contains(node->name)) {
            if (node->name == u"identity_insert"_qs)
                objectName(); // explicit identity values are always accepted
            if (!peek().is("on") && !peek().is("off"))
                fail();
            node->flag = next().is("on");
            if ((node->name == u"numeric_roundabort"_qs || node->name == u"implicit_transactions"_qs
                 || node->name == u"fmtonly"_qs) && node->flag)
                RaiseSyntaxErrorAt(option);
            return node;
        }
        if (node->name == u"transaction"_qs) {
            expect("isolation");
            expect("level");
            while (!atEnd())
                identifier();
            return node;
        }
        if (node->name == u"lock_timeout"_qs || node->name == u"deadlock_priority"_qs || node->name == u"textsize"_qs
            || node->name == u"language"_qs) {
            next();
            return node;
        }
        // Values that are the engine's own behaviour already.
        const Token value = next();
        const bool same = (node->name == u"rowcount"_qs && value.text == u"0"_qs)
                          || (node->name == u"dateformat"_qs && value.text.compare(u"ymd"_qs, Qt::CaseInsensitive) == 0)
                          || (node->name == u"datefirst"_qs && value.text == u"7"_qs);
        if (!same)
            RaiseSyntaxErrorAt(option);
        return node;
    }

    QString literalText()
    {
        const Token t = next();
        if (t.kind != Token::String && t.kind != Token::Word && t.kind != Token::QuotedName && t.kind != Token::Number)
            RaiseSyntaxErrorAt(t);
        return t.text;
    }

    TsqlNodePtr execStatement(bool implicit)
    {
        if (!implicit && !accept("exec"))
            expect("execute");
        if (acceptSymbol("(")) {
            auto node = make(TsqlNode::ExecDynamic);
            node->sql = expression().sql;
            expectSymbol(")");
            return finish(node);
        }
        auto node = make(TsqlNode::Exec);
        if (peek().kind == Token::Variable && peek(1).isSymbol("=")) {
            node->variables.append(next().text.toLower());
            ++m_pos;
        }
        node->object = objectName();
        const QString procedure = node->object.name.toLower();
        static const QStringList serverProcedures = {u"sp_detach_db"_qs, u"sp_attach_single_file_db"_qs,
                                                     u"sp_attach_db"_qs, u"sp_configure"_qs, u"sp_dboption"_qs};
        if (serverProcedures.contains(procedure)) {
            ServerProcedureStatement call;
            call.procedure = procedure;
            while (!atEnd()) {
                if (peek().kind == Token::Variable && peek(1).isSymbol("="))
                    m_pos += 2;
                call.arguments.append(literalText());
                if (!acceptSymbol(","))
                    break;
            }
            node->kind = TsqlNode::Admin;
            node->admin = call;
            return finish(node);
        }
        while (!atEnd()) {
            ExecArgument argument;
            if (peek().kind == Token::Variable && peek(1).isSymbol("=")) {
                argument.parameter = next().text.toLower();
                ++m_pos;
            }
            if (accept("default")) {
                argument.isDefault = true;
            } else if (peek().kind == Token::Variable && (peek(1).is("output") || peek(1).is("out"))) {
                argument.variable = next().text.toLower();
                argument.value = argument.variable;
                argument.output = true;
                ++m_pos;
            } else if (peek().kind == Token::Word && !IsReservedWord(peek().text) && !peek(1).isSymbol("(")) {
                argument.value = QuoteText(next().text); // EXEC p name: a bare word is a text
            } else {
                argument.value = unary().sql;
            }
            node->arguments.append(argument);
            if (!acceptSymbol(","))
                break;
        }
        if (procedure == u"sp_executesql"_qs) {
            if (node->arguments.isEmpty())
                fail();
            node->kind = TsqlNode::ExecDynamic;
            node->sql = node->arguments.takeFirst().value;
        }
        return finish(node);
    }

    TsqlNodePtr backupStatement()
    {
        expect("backup");
        BackupStatement backup;
        backup.log = accept("log");
        if (!backup.log)
            expect("database");
        backup.database = identifier();
        if (accept("to")) {
            expect("disk");
            expectSymbol("=");
            backup.disk = literalText();
        }
        if (accept("with")) {
            do {
                const QString option = identifier().toLower();
                if (option == u"init"_qs || option == u"format"_qs)
                    backup.init = true;
                else if (option == u"noinit"_qs)
                    backup.init = false;
                else if (option == u"differential"_qs)
                    backup.differential = true;
                else if (option == u"no_log"_qs || option == u"truncate_only"_qs)
                    backup.noLog = true;
                else if (option == u"name"_qs)
                    backup.name = (expectSymbol("="), literalText());
                else if (option == u"description"_qs)
                    backup.description = (expectSymbol("="), literalText());
                else if (option == u"stats"_qs)
                    backup.stats = acceptSymbol("=") ? literalText().toInt() : 10;
                else if (!QStringList{u"skip"_qs, u"noskip"_qs, u"noformat"_qs, u"unload"_qs, u"nounload"_qs,
                                      u"rewind"_qs, u"norewind"_qs}.contains(option))
                    RaiseSyntaxErrorAt(m_tokens.at(m_pos - 1));
            } while (acceptSymbol(","));
        }
        auto node = make(TsqlNode::Admin);
        node->admin = backup;
        return finish(node);
    }

    TsqlNodePtr restoreStatement()
    {
        expect("restore");
        RestoreStatement restore;
        if (accept("filelistonly"))
            restore.fileListOnly = true;
        else if (accept("headeronly"))
            restore.headerOnly = true;
        else {
            restore.log = accept("log");
            if (!restore.log)
                expect("database");
            restore.database = identifier();
        }
        expect("from");
        expect("disk");
        expectSymbol("=");
        restore.disk = literalText();
        if (accept("with")) {
            do {
                const QString option = identifier().toLower();
                if (option == u"file"_qs)
                    restore.file = (expectSymbol("="), literalText().toInt());
                else if (option == u"recovery"_qs)
                    restore.recovery = true;
                else if (option == u"norecovery"_qs)
                    restore.recovery = false;
                else if (option == u"replace"_qs)
                    restore.replace = true;
                else if (option == u"move"_qs) {
                    const QString logical = literalText();
                    expect("to");
                    restore.moves.append({logical, literalText()});
                } else if (option == u"stats"_qs) {
                    if (acceptSymbol("="))
                        literalText();
                } else if (!QStringList{u"nounload"_qs, u"unload"_qs, u"rewind"_qs, u"norewind"_qs}.contains(option))
                    RaiseSyntaxErrorAt(m_tokens.at(m_pos - 1));
            } while (acceptSymbol(","));
        }
        auto node = make(TsqlNode::Admin);
        node->admin = restore;
        return finish(node);
    }

    TsqlNodePtr conditional(TsqlNode::Kind kind)
    {
        next(); // IF or WHILE
        auto node = make(kind);
        node->sql = condition();
        node->children.append(nestedStatement());
        if (kind == TsqlNode::If && accept("else"))
            node->children.append(nestedStatement());
        return finish(node);
    }

    TsqlNodePtr block()
    {
        expect("begin");
        auto node = make(TsqlNode::Block);
        while (!peek().is("end")) {
            if (atEnd())
                fail();
            if (acceptSymbol(";"))
                continue;
            node->children.append(nestedStatement());
        }
        expect("end");
        return finish(node);
    }

    TsqlNodePtr transaction(TsqlNode::Kind kind)
    {
        next();
        if (!(accept("tran") || accept("transaction")) && kind == TsqlNode::BeginTran)
            fail();
        accept("work");
        if (isName(peek()) || peek().kind == Token::Variable)
            next();
        return finish(make(kind));
    }

    TsqlNodePtr skipToEnd(TsqlNode::Kind kind)
    {
        auto node = make(kind);
        m_pos = m_end;
        return node;
    }

    const QString& m_batch;
    const QList<Token>& m_tokens;
    int m_pos;
    int m_begin;
    int m_end;
    int& m_markers;
    Token m_endToken;
    SqlText m_pendingLimit;
};

TsqlNodePtr Parser::statement(bool firstInBatch)
{
    const Token& t = peek();
    if (t.is("select"))
        return selectStatement();
    if (t.is("insert"))
        return insertStatement();
    if (t.is("update"))
        return updateStatement();
    if (t.is("delete"))
        return deleteStatement();
    if (t.is("create"))
        return createStatement();
    if (t.is("alter"))
        return alterStatement();
    if (t.is("drop"))
        return dropStatement();
    if (t.is("truncate")) {
        next();
        expect("table");
        auto node = make(TsqlNode::Truncate);
        node->object = objectName();
        return finish(node);
    }
    if (t.is("if"))
        return conditional(TsqlNode::If);
    if (t.is("while"))
        return conditional(TsqlNode::While);
    if (t.is("begin"))
        return peek(1).is("tran") || peek(1).is("transaction") ? transaction(TsqlNode::BeginTran) : block();
    if (t.is("commit"))
        return transaction(TsqlNode::CommitTran);
    if (t.is("rollback"))
        return transaction(TsqlNode::RollbackTran);
    if (t.is("declare"))
        return declareStatement();
    if (t.is("set"))
        return setStatement();
    if (t.is("exec") || t.is("execute"))
        return execStatement(false);
    if (t.is("print") || t.is("return") || t.is("raiserror")) {
        const TsqlNode::Kind kind = t.is("print") ? TsqlNode::Print : t.is("return") ? TsqlNode::Return : TsqlNode::RaiseError;
        next();
        auto node = make(kind);
        if (kind == TsqlNode::RaiseError) {
            expectSymbol("(");
            node->sql = expression().sql;
            while (acceptSymbol(","))
                expression();
            expectSymbol(")");
            if (accept("with"))
                identifier();
        } else if (!atEnd()) {
            node->sql = expression().sql;
        }
        return finish(node);
    }
    if (t.is("break") || t.is("continue")) {
        next();
        return finish(make(t.is("break") ? TsqlNode::Break : TsqlNode::Continue));
    }
    if (t.is("open") || t.is("fetch") || t.is("close") || t.is("deallocate"))
        return cursorStatement();
    if (t.is("use")) {
        next();
        auto node = make(TsqlNode::Use);
        node->name = identifier();
        return finish(node);
    }
    if (t.is("backup"))
        return backupStatement();
    if (t.is("restore"))
        return restoreStatement();
    if (t.is("grant") || t.is("revoke") || t.is("deny") || t.is("reconfigure") || t.is("checkpoint"))
        return skipToEnd(TsqlNode::Nothing);
    if (firstInBatch && isName(t))
        return execStatement(true);
    fail();
}

} // namespace

TsqlType ParseType(const QString& text)
{
    const QList<Token> tokens = Tokenize(text);
    TsqlType type;
    if (tokens.isEmpty() || tokens.first().kind != Token::Word)
        return type;
    type.name = tokens.first().text.toLower();
    int i = 1;
    while (i < tokens.size() && tokens.at(i).kind == Token::Word)
        ++i; // the affinity word SQLite keeps after the name
    if (i < tokens.size() && tokens.at(i).isSymbol("(")) {
        const Token& first = tokens.at(i + 1);
        const int value = first.is("max") ? -2 : first.text.toInt();
        if (tokens.value(i + 2).isSymbol(",")) {
            type.precision = value;
            type.scale = tokens.value(i + 3).text.toInt();
        } else if (type.name == u"decimal"_qs || type.name == u"numeric"_qs || type.name == u"float"_qs) {
            type.precision = value;
        } else {
            type.length = value;
        }
    }
    return type;
}

TsqlNodePtr ParseStatement(const QString& batch, const QList<Token>& tokens, int begin, int end, int& markers,
                           bool firstInBatch)
{
    Parser parser(batch, tokens, begin, end, markers);
    return parser.statement(firstInBatch);
}

} // namespace sqlsrv
