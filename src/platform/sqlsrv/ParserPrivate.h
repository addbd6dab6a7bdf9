// The parser's inside, shared by its files: the Parser class that reads one statement's
// tokens by recursive descent. Parser.cpp holds the statement dispatch and the shared steps;
// ParserExpressions.cpp reads expressions and T-SQL's functions; ParserQueries.cpp reads
// SELECT and its table sources; ParserChanges.cpp reads INSERT, UPDATE and DELETE;
// ParserDefinitions.cpp reads CREATE, ALTER and DROP of tables, views, indexes, procedures
// and triggers; ParserControl.cpp reads variables, control flow, EXEC, cursors and SET
// options; ParserAdmin.cpp reads the statements the server carries out (CREATE DATABASE,
// BACKUP, RESTORE).
#pragma once

#include <cstdint>

#include "sqlsrv/Exact.h"
#include "sqlsrv/Parser.h"
#include "sqlsrv/Splitter.h"
#include "sqlsrv/SqlError.h"

#include <QHash>
#include <optional>

namespace sqlsrv::parsing {

using namespace Qt::StringLiterals;

// The T-SQL type names the engine knows.
const QStringList& KnownTypes();

struct Expr
{
    // Number is a whole-number literal, Exact a literal with a decimal point (kept as an
    // exact number), Column a column of a table, Derived a column of a derived table.
    enum Kind { Other, Number, Exact, String, Null, Column, Variable, Derived };
    SqlText sql;
    Kind kind = Other;
    QString columnName;   // for Column: the column's own name
    QString literal;      // for Number and Exact: the literal as written
    bool unicode = false; // an N'...' literal or a CONVERT to nchar/nvarchar
    OperandTypePtr type;  // its T-SQL type as far as it can be known (see OperandType)
    int typedDepth = 0;   // typed forms of arithmetic nested inside it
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
        if (parts.size() >= 2)
            object.owner = parts.at(parts.size() - 2);
        if (parts.size() >= 3)
            object.database = parts.at(parts.size() - 3);
        if (object.name.isEmpty())
            fail();
        return object;
    }

    // ---- expressions (ParserExpressions.cpp) --------------------------------------------
    Expr expression() { return orExpression(); }
    SqlText condition() { return expression().sql; }
    static Expr Wrap(const SqlText& sql);
    // Operands joined left to right by one operator are written as one flat list
    // ("(a OR b OR c)", "tsql_add(a, b, c)"), never as groups nested inside each other:
    // SQLite's parser takes no more than about a hundred open parentheses.
    struct Join
    {
        QString open;      // "(" or "tsql_add("
        QString separator; // " OR ", ", "
        Expr::Kind kind = Expr::Other;
        bool operator==(const Join& other) const { return open == other.open && separator == other.separator; }
    };
    class Chain
    {
    public:
        explicit Chain(Expr& left) : m_left(left) {}
        void add(const Join& join, const Expr& right);
        void close();

    private:
        Expr& m_left;
        std::optional<Join> m_open;
        int m_operands = 0;
    };
    static Join Infix(const QString& op, Expr::Kind kind = Expr::Other) { return {u"("_s, u' ' + op + u' ', kind}; }
    static Join Function(const QString& name) { return {name + u'(', u", "_s, Expr::Other}; }
    static SqlText Apply(const Join& join, const SqlText& left, const SqlText& right)
    {
        return SqlText(join.open) << left << join.separator << right << u")"_s;
    }
    // Counts a level of nesting for as long as it lives; past SQL Server's limit, or past
    // the stack the descent may use, the statement fails with 191 (so that no input can
    // exhaust the stack, whatever a build's frame sizes or a thread's stack).
    class Nesting
    {
    public:
        explicit Nesting(Parser& parser);
        ~Nesting() { --m_depth; }

    private:
        int& m_depth;
    };
    Expr orExpression();
    Expr andExpression();
    Expr notExpression();
    // Texts compare as SQL Server's default collation does (case and trailing blanks
    // ignored); columns carry that in their collation, other operands get it here.
    static QString Collation(const Expr& left, const Expr& right);
    // A comparison SQLite can make itself, with the column's affinity and collation giving
    // T-SQL's answer (and its indexes serving): a table's column against anything but a
    // literal with a decimal point, columns of derived tables against columns, and two
    // texts. Every other comparison goes through tsql_compare.
    static bool NativeComparison(const Expr& left, const Expr& right);
    static SqlText Comparison(const Expr& left, const QString& op, const Expr& right);
    // `left op right` in the form the engine chooses by the operands' types (native integer
    // arithmetic, checked against the result's type where it may overflow), else as `join`.
    static Expr Arithmetic(const Expr& left, const QString& op, const Expr& right, const Join& join);
    // `left op right` folded (two whole numbers), typed (see Arithmetic) or added to the chain.
    static void Combine(Chain& chain, Expr& left, const QString& op, const Expr& right, const Join& join);
    static bool Typable(const Expr& left, const Expr& right);
    static Expr ExactLiteral(const QString& digits);
    // A literal written as one piece of text, which a typed form may hold to write it
    // converted as a literal.
    static bool HeldLiteral(const Expr& e);
    Expr predicate();
    // Datetimes are stored as "yyyy-mm-dd hh:mi:ss.mmm"; a date literal compared with a
    // column is written that way when the column's value is such a datetime, so that
    // FDate = '2026-01-01', FDate <= '2025-12-31' and FDate < '20260101' hold as in SQL
    // Server. With `isoOrdered` (for "<" and ">=") an ISO literal stays as it is: it
    // already orders right against the stored form, and the column's index serves.
    static Expr DateLiteralFor(const Expr& column, const Expr& literal, bool isoOrdered);
    Expr additive();
    // "+" joins two texts and adds otherwise; where the operands do not tell, the engine's
    // tsql_add decides from the values.
    static Join Plus(const Expr& left, const Expr& right);
    // Two whole-number literals and their operator as one literal, when the operation
    // neither overflows nor divides by zero (those fail when the statement runs); keeps
    // the SQL of long literal sums and nested parentheses flat.
    static std::optional<Expr> FoldedWholeNumbers(const Expr& left, const QString& op, const Expr& right);
    Expr multiplicative();
    static Expr WholeDivisor(const Expr& dividend, const Expr& divisor);
    Expr unary();
    Expr primary();
    QString GlobalVariable(const Token& t) const;
    Expr wordExpression();
    Expr caseExpression();
    static QList<SqlText> branches(const QList<Expr>& results, Expr& e);
    TsqlType type();
    // A declared column or variable of a character type without a length holds one
    // character (CONVERT and CAST take 30 instead, in tsql_convert).
    TsqlType declaredType();
    QString datePart();
    QList<Expr> arguments();
    // REPLICATE and SPACE, after their name and "(".
    Expr replicate(const QString& name);
    Expr functionCall();
    static Expr Conversion(const TsqlType& target, const Expr& value, const SqlText& style);

    // ---- queries (ParserQueries.cpp) ----------------------------------------------------
    struct SelectParts
    {
        QStringList assignedVariables;
        bool hasInto = false;
        ObjectName into;
        // An assigning SELECT whose items read variables: its SELECT and items, kept apart
        // from the rest of the query, so that its ORDER BY can become the order the items
        // are computed in, one row after the other.
        SqlText readingItems;
        bool readsVariables = false;
    };
    // A whole query: SELECT parts joined by UNION [ALL], then ORDER BY. With `topLevel` the
    // first part may assign variables or name an INTO table.
    SqlText query(bool topLevel, SelectParts* parts = nullptr);
    // The values of a query's result columns where their types meet (the branches of a
    // UNION, EXCEPT or INTERSECT; an IN sub-select's column and the value it is compared
    // with): each is written in a form converted to the type of highest precedence among
    // them (EngineTypes.cpp), set once the whole query is read.
    struct ResultColumns
    {
        QList<QList<std::shared_ptr<TypedForm>>> forms; // by column
        QList<QList<OperandTypePtr>> types;             // by column
        bool aligned = true;                            // false: a * leaves the columns unknown
        bool shown = false; // a CASE's or COALESCE's results, which show the column's type
        SqlText add(int column, const Expr& value);
        void settle();
    };
    ResultColumns* m_resultColumns = nullptr; // the query being read, where its types meet
    ResultColumns* m_inColumns = nullptr;     // for the IN sub-select read next
    bool CompoundAhead() const;
    SqlText orderItem();
    SqlText groupItem();
    struct Grouping;
    SqlText selectPart(bool topLevel, SelectParts* parts, bool first = true, Grouping* kept = nullptr);
    // An equality with a row from outside, of which the next SELECT part read takes the
    // group named `key` alone (as a condition before grouping) when it groups by it.
    struct PushDown
    {
        QString key;
        SqlText outer;
        bool keyFirst = false; // the key is the comparison's left operand
        // The part may be written as one row however many rows its group has: no GROUP BY,
        // its computed items null when the group is empty (see selectPart).
        bool oneRow = false;
    };
    std::optional<PushDown> m_pushDown;
    bool m_pushed = false;      // the last pushed equality was taken
    bool m_pushedOneRow = false; // ... in the one-row form
    bool m_emptyGroupNull = false; // select items computed now are null for an empty group
    // An assigning SELECT's items read each variable as it is when their row is computed,
    // after the rows before it have assigned theirs (`m_readVariable`: one was read so).
    bool m_variablesPerRow = false;
    bool m_readVariable = false;
    static std::optional<SqlText> GroupKey(const Grouping& grouping, const QList<SqlText>& groups, const QString& name);
    SqlText selectList(SelectParts* parts);
    // `target`: the column of an INSERT that the item's value goes into, converted to its type.
    SqlText selectItem(SelectParts* parts, int index, const QString& target = QString());
    // FROM's list: sources joined by commas or JOINs. `names` collects each source's alias
    // (or table name) with its table, for UPDATE/DELETE ... FROM.
    SqlText tableSources(QList<QPair<QString, ObjectName>>* names = nullptr);
    // One source of a FROM list with the join that brings it in, kept apart so that UPDATE
    // and DELETE can take their target out of the list.
    struct Source
    {
        QString join;  // empty for the first source; "," or "JOIN", "LEFT JOIN", "CROSS JOIN", ...
        SqlText table; // a table or derived table with its alias, or a parenthesised group
        SqlText on;
        qsizetype names = 0; // how many entries of `names` it holds (a group holds several)
        QString alias;       // of a source that holds one
        int begin = 0;       // its first token, with the count of "?" markers before it
        int markers = 0;
        int onBegin = 0; // the ON condition's tokens
        int onEnd = 0;
    };
    QList<Source> sourceList(QList<QPair<QString, ObjectName>>* names);
    // The join operator at the current token, read; empty when there is none.
    QString joinOperator();
    static SqlText Joined(const QList<Source>& sources);
    QString alias();
    void tableHints();
    SqlText tablePrimary(QList<QPair<QString, ObjectName>>* names);

    // ---- statements (Parser.cpp) --------------------------------------------------------
    TsqlNodePtr finish(std::shared_ptr<TsqlNode> node);
    // A node whose text runs from the statement's first token to before `textEnd` (-1: the
    // statement's end).
    std::shared_ptr<TsqlNode> make(TsqlNode::Kind kind, int textEnd = -1);
    // A compound statement (IF, WHILE, BEGIN ... END) inside another keeps the text of its
    // head alone, up to `headEnd`: its body's statements keep their own, so that the texts
    // kept grow with the batch's text and not with its nesting.
    std::shared_ptr<TsqlNode> makeCompound(TsqlNode::Kind kind, int headEnd);
    TsqlNodePtr nested(int begin, int end);
    // The statement beginning at the current token, parsed whole; moves past it.
    TsqlNodePtr nestedStatement();

    // ---- data statements (ParserChanges.cpp) --------------------------------------------
    TsqlNodePtr selectStatement();
    QStringList columnList();
    TsqlNodePtr insertStatement();
    struct Assignment
    {
        QString column;
        SqlText value;
        OperandTypePtr type; // the value's
    };
    QList<Assignment> assignments();
    // The source in FROM that an UPDATE or DELETE names as its target: by alias, else by
    // table name.
    static int FindTarget(const QList<QPair<QString, ObjectName>>& names, const ObjectName& target);
    // The value written to the column, converted to its type unless the value's type is
    // one the column holds as it is.
    static SqlText AssignedValue(const Assignment& a);
    // The FROM list of an UPDATE or DELETE without its target (names[target]) and the ON
    // conditions that move to the WHERE clause: the target's own, which its rows must meet,
    // and those of inner joins that SQLite's UPDATE ... FROM cannot let name the target.
    // None when the target is inside a parenthesised group, the list has a RIGHT or FULL
    // join, or (without `outerJoinsAfter`) a source after the target joins by LEFT JOIN.
    struct Remainder
    {
        QList<Source> sources;
        QList<SqlText> conditions;
        bool standIn = false; // sources opens with a row standing in for the target
    };
    static std::optional<Remainder> WithoutTarget(const QList<Source>& sources, int target, bool outerJoinsAfter);
    static SqlText WhereClause(const QList<SqlText>& conditions);
    void pushJoinKey(Source& source, const QString& target, bool oneRow);
    // A WHERE clause's conditions joined by AND at its top, each with its tokens (the whole
    // clause as one when its top is an OR).
    struct Conjunct
    {
        SqlText sql;
        int begin = 0;
        int end = 0;
    };
    QList<Conjunct> conjuncts();
    QList<Conjunct> withoutRepeats(const QList<Conjunct>& conditions) const;
    bool onTargetAlone(const Conjunct& c, const QString& target) const;
    std::optional<SqlText> unmatchedTest(const Remainder& rest, const QList<Conjunct>& conditions) const;
    TsqlNodePtr updateStatement();
    TsqlNodePtr deleteStatement();

    // ---- schema statements (ParserDefinitions.cpp) --------------------------------------
    ColumnDefinition columnDefinition();
    // PRIMARY KEY (a, b) and UNIQUE (a) of a table; returns the SQLite text.
    QString tableConstraint(const QString& name = QString());
    qint64 wholeNumber();
    TsqlNodePtr createStatement();
    // Storage options (WITH FILLFACTOR = 90, ON [PRIMARY]) mean nothing to one SQLite file.
    void skipWithOptions();
    QList<SqlText> viewChanges(const ObjectName& view, int from, const QStringList& names);
    TsqlNodePtr procedureDefinition();
    QList<TsqlNodePtr> body();
    TsqlNodePtr triggerDefinition();
    TsqlNodePtr alterStatement();
    TsqlNodePtr addConstraint(const ObjectName& table);
    TsqlNodePtr dropStatement();

    // ---- variables, EXEC, cursors and SET (ParserControl.cpp) ---------------------------
    // DECLARE name CURSOR [LOCAL|GLOBAL|FORWARD_ONLY|STATIC|READ_ONLY|...] FOR SELECT ...
    TsqlNodePtr cursorDeclaration();
    // OPEN c, FETCH [NEXT] [FROM] c INTO @a, ..., CLOSE c, DEALLOCATE c
    TsqlNodePtr cursorStatement();
    TsqlNodePtr declareStatement();
    TsqlNodePtr setStatement();
    // SET options. NOCOUNT matters to the results; the others listed are accepted because
    // the engine already behaves as SQL Server does under them (or they concern locking
    // and display only). An option that would change results otherwise is refused.
    std::shared_ptr<TsqlNode> sessionOption();
    QString literalText();
    TsqlNodePtr execStatement(bool implicit);

    // ---- server statements (ParserAdmin.cpp) --------------------------------------------
    TsqlNodePtr createDatabase();
    DatabaseFileSpec fileSpec();
    TsqlNodePtr backupStatement();
    TsqlNodePtr restoreStatement();

    // ---- control flow (ParserControl.cpp) -----------------------------------------------
    TsqlNodePtr conditional(TsqlNode::Kind kind);
    TsqlNodePtr block();
    TsqlNodePtr transaction(TsqlNode::Kind kind);
    TsqlNodePtr skipToEnd(TsqlNode::Kind kind);

    const QString& m_batch;
    const QList<Token>& m_tokens;
    int m_pos;
    int m_begin;
    int m_end;
    int& m_markers;
    bool m_nested = false; // a statement inside another
    Token m_endToken;
    SqlText m_pendingLimit;
    QStringList m_derivedTables; // aliases of derived tables met so far (lower case)
    QStringList m_insertTargets; // the columns an INSERT ... SELECT writes, for its query
    QStringList m_selectTargets; // the same, for the select list about to be read
    int m_depth = 0;
    std::uintptr_t m_stackBase = 0; // where the outermost level of nesting began
    int m_caseDepth = 0;            // CASE expressions open in the query being read

    // What a grouped SELECT's checks need (8120, 8121, 8127): the texts of its select items,
    // GROUP BY items and ORDER BY items, the columns each names outside an aggregate, the
    // columns HAVING names outside one.
    struct Grouping
    {
        struct Column
        {
            QString table; // as the query qualifies it; empty when it does not
            QString name;
            bool isIn(const QList<Column>& columns) const;
            QString shown() const { return table.isEmpty() ? name : table + u'.' + name; }
        };
        struct Item
        {
            QString text;  // the expression's tokens, in lower case
            QString alias; // a select item's, in lower case; empty when it has none
            QList<Column> columns;
            OperandTypePtr type; // a select item's value's
            bool isColumn() const; // a column alone, qualified or not
            bool isStar() const;
        };
        QList<Item> items;
        QList<Item> groups;
        QList<Item> orders;
        Item having;
        QStringList sources;              // the names its FROM's tables go by (lower case)
        // A column its table names as none of the query's own: an outer query's, which is one
        // value in each of its groups.
        bool isOuter(const Column& column) const;
        QList<Column>* columns = nullptr; // where a column met now is noted, if anywhere
        bool aggregate = false;           // the select list holds an aggregate
        bool hasHaving = false;
        bool distinct = false;
        bool top = false;
        int insideAggregate = 0;
        bool grouped() const { return aggregate || hasHaving || !groups.isEmpty(); }
        QList<Column> groupColumns() const;
        QStringList groupTexts() const;
    };
    Grouping* m_grouping = nullptr;
    // Notes a column met in the select list, GROUP BY, HAVING or ORDER BY (`parts`: its name
    // as written, qualified or not); marks an aggregate's span.
    void noteColumn(const QStringList& parts);
    struct AggregateSpan
    {
        AggregateSpan(Parser& parser, const QString& function);
        ~AggregateSpan();
        Grouping* grouping;
    };
    QString itemText(int from) const;
    void checkGrouping(const Grouping& grouping) const;
    void checkGroupedItems(const Grouping& grouping, QList<SqlText>& groups) const;
    void checkOrder(const Grouping& grouping) const;
    static void CheckDistinctOrder(const Grouping& grouping);
    void checkViewQuery(bool columnList) const;
    // 1033 for a query that orders its rows without TOP, where its order means nothing.
    void checkOrderedWithTop() const;
    // The query read last (the outermost of those nested): its first part's select items,
    // and whether it has ORDER BY without TOP.
    struct QueryRead
    {
        QList<Grouping::Item> items;
        bool orderedWithoutTop = false;
        bool compound = false; // of several parts (UNION, EXCEPT, INTERSECT)
        QStringList names() const; // its columns' (lower case); none where one is not known
        int unnamedColumn() const; // the first column without a name (from 1); 0 when all have one
    } m_queryRead;
};

} // namespace sqlsrv::parsing
