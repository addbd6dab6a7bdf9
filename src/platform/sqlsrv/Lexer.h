// The T-SQL tokenizer: turns a batch's text into tokens with their line numbers. It knows
// T-SQL's lexical forms: [bracketed] and "quoted" names, N'...' and '...' strings with ''
// escapes, numbers, 0x binary literals, @variables, @@globals, #temp and ##temp names, "?"
// markers, operators, and -- and (nested) /* */ comments, which it drops.
// A token's text is a view of the batch's text wherever it is the source's own characters
// (all but strings with doubled quotes), so reading a long batch makes no string per token;
// own() gives a token a copy of its own before it is kept beyond the text.
#pragma once

#include <QList>
#include <QString>

namespace sqlsrv {

struct Token
{
    enum Kind {
        Word,       // a plain name or keyword, also #temp names
        QuotedName, // [x] or "x"; text holds the name without its quotes
        String,     // text holds the value, quotes removed and '' undone
        Number,
        Binary,   // 0x...; text holds the hex digits
        Variable, // @x; text holds "@x"
        Global,   // @@x; text holds "@@x"
        Marker,   // ?
        Symbol,   // operators and punctuation
        End,
    };
    Kind kind = End;
    QString text; // may be a view of the text read (see own())
    int begin = 0; // offsets of the token's source text in the batch
    int end = 0;
    int line = 1;
    bool unicode = false; // N'...'

    // A Word equal to keyword, regardless of case. Both are asked of every token many times:
    // the kind and the first character settle most answers.
    bool is(const char* keyword) const
    {
        return kind == Word && !text.isEmpty() && (text.front().unicode() | 0x20) == (keyword[0] | 0x20) && equals(keyword);
    }
    bool isSymbol(const char* symbol) const
    {
        return kind == Symbol && text.front() == QLatin1Char(symbol[0]) && (symbol[1] == 0 ? text.size() == 1 : text == QLatin1String(symbol));
    }
    // Makes the text its own copy, for a token kept longer than the text it was read from.
    void own();

private:
    bool equals(const char* keyword) const;
};

} // namespace sqlsrv

Q_DECLARE_TYPEINFO(sqlsrv::Token, Q_RELOCATABLE_TYPE);

namespace sqlsrv {

// Reads a text's tokens one at a time, so that a long batch is never held as tokens whole.
// Raises SqlError 105 for an unclosed quotation mark and 102 for a character T-SQL does not
// know; after the last token it gives End tokens.
class TokenReader
{
public:
    explicit TokenReader(const QString& text) : s(text) {}
    Token next();
    void next(Token& t); // reads the next token into t

private:
    QChar at(qsizetype i) const;
    void advance();
    bool skipSpaceAndComments(); // false at the end of the text
    void skipBlockComment();
    void scan(Token& t);
    void quoted(Token& t, Token::Kind kind, QChar close);
    void number(Token& t);
    void symbol(Token& t);
    QString view(int start) const; // the text from `start` to the position read to

    const QString& s;
    int pos = 0;
    int line = 1;
};

// The value of a whole number written in digits alone; false for any other text and for a
// value beyond 64 bits (as QStringView::toLongLong, without its reading of every form).
bool ReadWholeNumber(QStringView digits, qint64& value);

// Raises SqlError 105 for an unclosed quotation mark and 102 for a character T-SQL does
// not know. The list always ends with one End token; the tokens own their texts.
QList<Token> Tokenize(const QString& text);

} // namespace sqlsrv
