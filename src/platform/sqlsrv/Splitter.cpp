// The statement splitter. It walks tokens keeping count of parentheses and CASE ... END, so
// that only a keyword standing at the statement's own level can begin the next statement.
#include "sqlsrv/Splitter.h"
#include "sqlsrv/SqlError.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// A sorted list of words, looked up without allocating (every token of a batch is asked);
// a word's first letter and length tell most words that are not in the list at once.
class WordList
{
public:
    WordList(std::initializer_list<std::string_view> words) : m_words(words) { settle(); }
    void add(const WordList& other)
    {
        m_words.insert(m_words.end(), other.m_words.cbegin(), other.m_words.cend());
        settle();
    }
    // Regardless of case; only ASCII words short enough can be in the list.
    bool contains(const QString& word) const
    {
        std::array<char, Longest> lower;
        if (word.isEmpty() || word.size() >= qsizetype(lower.size()))
            return false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            const char16_t c = word.at(i).unicode();
            if (c >= 128)
                return false;
            lower[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
        }
        if (!(m_starts[uchar(lower[0]) & 127] & (1u << word.size())))
            return false;
        return std::binary_search(m_words.cbegin(), m_words.cend(), std::string_view(lower.data(), size_t(word.size())));
    }

private:
    static constexpr size_t Longest = 16;
    void settle()
    {
        std::sort(m_words.begin(), m_words.end());
        m_starts.fill(0);
        for (const std::string_view word : m_words)
            m_starts[uchar(word.front()) & 127] |= 1u << word.size();
    }

    std::vector<std::string_view> m_words;
    std::array<quint32, 128> m_starts{}; // per first character: the lengths of its words, as bits
};

const WordList& StatementKeywords()
{
    static const WordList words = {
        "select",     "insert", "update", "delete",  "create",   "alter", "drop",   "if",         "while",     "begin",
        "declare",    "set",    "exec",   "execute", "print",    "use",   "backup", "restore",    "truncate",  "return",
        "grant",      "revoke", "deny",   "commit",  "rollback", "save",  "break",  "continue",   "raiserror", "reconfigure",
        "checkpoint", "dbcc",   "goto",   "waitfor", "open",     "close", "fetch",  "deallocate", "kill",
    };
    return words;
}

// Whether a statement-beginning keyword at `i` continues the statement that began at
// `first` instead of ending it.
bool Continues(const QList<Token>& tokens, int first, int i, bool& clauseTaken)
{
    const Token& head = tokens.at(first);
    const Token& t = tokens.at(i);
    const Token& previous = tokens.at(i - 1);
    if (t.is("select")) {
        if (previous.is("union") || previous.is("except") || previous.is("intersect"))
            return true;
        // UNION ALL SELECT, where ENABLE TRIGGER ALL followed by a SELECT is two statements.
        if (previous.is("all") && i - 2 > first && tokens.at(i - 2).is("union"))
            return true;
        if (previous.is("as") && (head.is("create") || head.is("alter")))
            return true;
        if (previous.is("for") && head.is("declare"))
            return true;
    }
    if ((t.is("select") || t.is("exec") || t.is("execute")) && head.is("insert") && !clauseTaken) {
        clauseTaken = true;
        return true;
    }
    if (t.is("set") && head.is("update") && !clauseTaken) {
        clauseTaken = true;
        return true;
    }
    const Token& next = tokens.at(qMin(i + 1, int(tokens.size()) - 1));
    if ((t.is("alter") || t.is("drop")) && head.is("alter") && (next.is("column") || next.is("constraint")))
        return true;
    // ALTER TABLE t DISABLE TRIGGER ALL; GRANT SELECT, INSERT ON t TO x
    if ((head.is("grant") || head.is("revoke") || head.is("deny")) && !previous.is("to"))
        return true;
    return false;
}

// One past the condition of IF or WHILE starting at `i`: it ends where a statement begins.
int ConditionEnd(const QList<Token>& tokens, int i, int end)
{
    int depth = 0;
    for (; i < end; ++i) {
        const Token& t = tokens.at(i);
        if (t.isSymbol("("))
            ++depth;
        else if (t.isSymbol(")"))
            --depth;
        else if (depth == 0 && BeginsStatement(t))
            return i;
    }
    return i;
}

int SkipSemicolons(const QList<Token>& tokens, int i, int end)
{
    while (i < end && tokens.at(i).isSymbol(";"))
        ++i;
    return i;
}

[[noreturn]] void RaiseAtEnd(const QList<Token>& tokens, int end)
{
    RaiseSyntaxErrorAt(tokens.at(qMax(0, end - 1)));
}

int StatementEndAt(const QList<Token>& tokens, int begin, int end, int level);

int BlockEnd(const QList<Token>& tokens, int i, int end, int level)
{
    while (true) {
        i = SkipSemicolons(tokens, i, end);
        if (i >= end)
            RaiseAtEnd(tokens, end);
        if (tokens.at(i).is("end"))
            return i + 1;
        i = StatementEndAt(tokens, i, end, level);
    }
}

int PlainStatementEnd(const QList<Token>& tokens, int first, int end)
{
    int depth = 0;
    int cases = 0;
    bool clauseTaken = false;
    int i = first + 1;
    for (; i < end; ++i) {
        const Token& t = tokens.at(i);
        if (t.isSymbol("(")) {
            ++depth;
        } else if (t.isSymbol(")")) {
            if (--depth < 0)
                return i;
        } else if (depth > 0) {
            continue;
        } else if (t.isSymbol(";")) {
            return i;
        } else if (t.is("case")) {
            ++cases;
        } else if (t.is("end")) {
            if (cases == 0)
                return i;
            --cases;
        } else if (t.is("values") && tokens.at(first).is("insert")) {
            clauseTaken = true; // INSERT ... VALUES (...) takes no SELECT after it
        } else if (cases == 0 && t.is("else")) {
            return i;
        } else if (cases == 0 && BeginsStatement(t) && !Continues(tokens, first, i, clauseTaken)) {
            return i;
        }
    }
    return i;
}

bool BeginsBlock(const QList<Token>& tokens, int begin, int end)
{
    const Token& next = tokens.at(qMin(begin + 1, end));
    return tokens.at(begin).is("begin") && !(next.is("tran") || next.is("transaction") || next.is("distributed"));
}

// The end of an IF's, ELSE's or WHILE's body: a BEGIN ... END there is the body itself, one
// level with its IF, so that IF ... BEGIN nests as deep as BEGIN alone.
int BodyEnd(const QList<Token>& tokens, int begin, int end, int level)
{
    if (begin >= end)
        RaiseAtEnd(tokens, end);
    return StatementEndAt(tokens, begin, end, BeginsBlock(tokens, begin, end) ? level - 1 : level);
}

// `level`: the IF, WHILE and BEGIN ... END the statement stands in.
int StatementEndAt(const QList<Token>& tokens, int begin, int end, int level)
{
    if (level > MaxControlNesting)
        throw NestedTooDeeply();
    const Token& t = tokens.at(begin);
    const Token& next = tokens.at(qMin(begin + 1, end));
    if (BeginsBlock(tokens, begin, end))
        return BlockEnd(tokens, begin + 1, end, level + 1);
    if (t.is("if") || t.is("while")) {
        int i = ConditionEnd(tokens, begin + 1, end);
        if (i == begin + 1 || i >= end)
            RaiseAtEnd(tokens, i);
        i = BodyEnd(tokens, i, end, level + 1);
        if (t.is("if")) {
            const int afterSemicolons = SkipSemicolons(tokens, i, end);
            if (afterSemicolons < end && tokens.at(afterSemicolons).is("else"))
                i = BodyEnd(tokens, afterSemicolons + 1, end, level + 1);
        }
        return i;
    }
    // A procedure's or trigger's body runs to the end of the batch.
    if ((t.is("create") || t.is("alter")) && (next.is("procedure") || next.is("proc") || next.is("trigger")))
        return end;
    if (!BeginsStatement(t) && t.kind != Token::Word)
        RaiseSyntaxErrorAt(t);
    return PlainStatementEnd(tokens, begin, end);
}

} // namespace

bool BeginsStatement(const Token& token)
{
    return token.kind == Token::Word && StatementKeywords().contains(token.text);
}

bool IsReservedWord(const QString& word)
{
    static const WordList words = [] {
        WordList list = {"add",     "all",     "and",       "any",       "as",          "asc",          "between",   "by",
                         "case",    "check",   "clustered", "collate",   "column",      "constraint",   "convert",   "cross",
                         "current", "cursor",  "database",  "default",   "desc",        "distinct",     "else",      "end",
                         "escape",  "except",  "exists",    "foreign",   "for",         "from",         "full",      "function",
                         "group",   "having",  "identity",  "in",        "index",       "inner",        "intersect", "into",
                         "is",      "join",    "key",       "left",      "like",        "nonclustered", "not",       "null",
                         "of",      "off",     "on",        "option",    "or",          "order",        "outer",     "over",
                         "percent", "primary", "proc",      "procedure", "references",  "right",        "some",      "table",
                         "then",    "to",      "top",       "tran",      "transaction", "trigger",      "union",     "unique",
                         "values",  "view",    "when",      "where",     "with",        "user"};
        list.add(StatementKeywords());
        return list;
    }();
    return words.contains(word);
}

void RaiseSyntaxErrorAt(const Token& token)
{
    if (token.kind == Token::Word && IsReservedWord(token.text))
        throw SqlError(156, u"Incorrect syntax near the keyword '%1'."_s.arg(token.text), 15);
    QString near = token.text;
    if (token.kind == Token::String)
        near = u'\'' + token.text + u'\'';
    throw SyntaxErrorNear(near);
}

int StatementEnd(const QList<Token>& tokens, int begin, int end)
{
    return StatementEndAt(tokens, begin, end, 0);
}

QList<TokenRange> SplitStatements(const QList<Token>& tokens, int begin, int end)
{
    QList<TokenRange> ranges;
    int i = SkipSemicolons(tokens, begin, end);
    while (i < end) {
        const Token& t = tokens.at(i);
        // A batch may begin with a procedure's name alone ("sp_helptext x").
        const bool implicitExec = ranges.isEmpty() && t.kind == Token::Word && !IsReservedWord(t.text);
        if (!BeginsStatement(t) && !implicitExec)
            RaiseSyntaxErrorAt(t);
        const int stop = StatementEnd(tokens, i, end);
        ranges.append({i, stop});
        i = SkipSemicolons(tokens, stop, end);
    }
    return ranges;
}

namespace {

bool AtLastToken(const SqlError& error, const Token& last)
{
    try {
        RaiseSyntaxErrorAt(last);
    } catch (const SqlError& there) {
        return there.number() == error.number() && there.message() == error.message();
    }
    return false;
}

} // namespace

void StatementReader::fill(int count)
{
    if (m_exhausted || buffered() >= count)
        return;
    m_buffer.removeLast();
    while (int(m_buffer.size()) - m_head < count) {
        m_reader.next(m_buffer.emplaceBack());
        if (m_buffer.last().kind == Token::End) {
            m_exhausted = true;
            return;
        }
    }
    // Where the tokens read so far end: a provisional end, read on when a statement needs more.
    Token end;
    end.begin = end.end = m_buffer.last().end;
    end.line = m_buffer.last().line;
    m_buffer.append(end);
}

bool StatementReader::next(int& begin, int& end)
{
    // The statements handed on are let go of in runs, not one by one.
    if (m_head >= 256) {
        m_buffer.remove(0, m_head);
        m_head = 0;
    }
    while (true) {
        fill(1);
        if (buffered() == 0)
            return false;
        if (!m_buffer.at(m_head).isSymbol(";"))
            break;
        ++m_head;
    }
    const Token& t = m_buffer.at(m_head);
    // A batch may begin with a procedure's name alone ("sp_helptext x").
    const bool implicitExec = m_first && t.kind == Token::Word && !IsReservedWord(t.text);
    if (!BeginsStatement(t) && !implicitExec)
        RaiseSyntaxErrorAt(t);
    m_first = false;
    // Where a statement ends is told by the tokens up to the one after its end (an ELSE
    // after semicolons, a SELECT continuing it): read on until those are there.
    int wanted = 64;
    int stop = 0;
    while (true) {
        fill(wanted);
        const int last = int(m_buffer.size()) - 1; // the End token
        try {
            stop = StatementEnd(m_buffer, m_head, last);
        } catch (const SqlError& error) {
            // Only an error at the last token read may be the window's end rather than the
            // statement's: any other is the statement's own, found without reading further.
            if (m_exhausted || !AtLastToken(error, m_buffer.at(last - 1)))
                throw;
            wanted *= 2;
            continue;
        }
        if (m_exhausted || SkipSemicolons(m_buffer, stop, last) + 2 <= last)
            break;
        wanted *= 2;
    }
    begin = m_head;
    end = stop;
    m_head = stop;
    return true;
}

} // namespace sqlsrv
