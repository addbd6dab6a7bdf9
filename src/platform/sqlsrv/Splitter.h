// The T-SQL statement splitter: finds where each statement of a batch ends without needing
// semicolons. A statement begins at a keyword that can only begin one (INSERT, UPDATE,
// IF, BEGIN, ...), except where that keyword continues the statement before it: the SELECT
// of INSERT ... SELECT or of UNION, the SET of UPDATE ... SET, the ALTER of ALTER COLUMN.
// IF, WHILE and BEGIN ... END take their inner statements with them.
#pragma once

#include "sqlsrv/Lexer.h"

#include <QList>

namespace sqlsrv {

struct TokenRange
{
    int begin = 0; // first token
    int end = 0;   // one past the last token (a closing semicolon not included)
};

// The statements between tokens [begin, end), in order. Raises SqlError 102/156 when a
// statement cannot begin where one must, 191 as StatementEnd does.
QList<TokenRange> SplitStatements(const QList<Token>& tokens, int begin, int end);

// Reads a batch statement by statement: tokens are read from the text only as far as the
// next statement's end can be told, so that a long batch is never held as tokens whole.
class StatementReader
{
public:
    explicit StatementReader(const QString& text) : m_reader(text) {}
    // The next statement: tokens() from `begin` to `end`, which stay there until the next
    // call; false after the last one. Raises SqlError 102/156 where a statement cannot begin,
    // and 191, as SplitStatements does.
    bool next(int& begin, int& end);
    // The tokens read and not yet let go; an End token last.
    QList<Token>& tokens() { return m_buffer; }

private:
    int buffered() const { return int(m_buffer.size()) - 1 - m_head; } // without the End token
    void fill(int count);

    TokenReader m_reader;
    QList<Token> m_buffer{Token()}; // an End token last
    int m_head = 0;                 // the first token not yet handed on
    bool m_exhausted = false;       // the last End token is the text's own
    bool m_first = true;
};

// How deep IF, WHILE and BEGIN ... END may nest in one another (an IF's or WHILE's own
// BEGIN ... END counting with it): deeper, a statement fails with 191 before any of its
// batch runs. The bound keeps the stack of every pass over the
// nesting (the splitter's, the parser's, the engine's) small whatever the text.
constexpr int MaxControlNesting = 128;

// One past the last token of the statement that begins at `begin`. Raises SqlError 191 when
// control statements nest deeper than MaxControlNesting.
int StatementEnd(const QList<Token>& tokens, int begin, int end);

// Whether the token is a keyword that begins a statement.
bool BeginsStatement(const Token& token);

// Raised for a token where it cannot stand: 156 for keywords, 102 for the rest.
[[noreturn]] void RaiseSyntaxErrorAt(const Token& token);
bool IsReservedWord(const QString& word);

} // namespace sqlsrv
