// The T-SQL tokenizer. Comments and white space separate tokens and are dropped; every
// token keeps the offsets of its source text, so a statement's own text can be cut out of
// the batch.
#include "sqlsrv/Lexer.h"
#include "sqlsrv/SqlError.h"

using namespace Qt::StringLiterals;

namespace sqlsrv {

// Letters are compared with ASCII case folded by hand. At the first character past ASCII, the
// whole comparison is handed to Qt's case-insensitive compare. "SELECT" equals "select", while
// "SELECTX" outlasts the keyword and fails the final length check.
bool Token::equals(const char* keyword) const
{
    qsizetype i = 0;
    for (; keyword[i]; ++i) {
        if (i >= text.size())
            return false;
        const char16_t c = text.at(i).unicode();
        if (c >= 128) // Unicode's case folding
            return text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
        const auto lower = [](char16_t letter) { return letter >= u'A' && letter <= u'Z' ? char16_t(letter + 32) : letter; };
        if (lower(c) != lower(char16_t(uchar(keyword[i]))))
            return false;
    }
    return i == text.size();
}

// A text of 1 to 18 characters is read by hand: "0042" gives 42, and a sign, space or any other
// non-digit gives false.
bool ReadWholeNumber(QStringView digits, qint64& value)
{
    // An empty text and one longer than 18 characters go to toLongLong, which refuses the empty
    // text and any value past 64 bits. Up to 18 digits the value stays below 10^18, so the loop
    // cannot overflow.
    if (digits.isEmpty() || digits.size() > 18) { // 18 digits always fit
        bool whole = false;
        value = digits.toLongLong(&whole);
        return whole;
    }
    qint64 read = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        read = read * 10 + (c.unicode() - u'0');
    }
    value = read;
    return true;
}

void Token::own()
{
    // A text with no allocated data of its own is a view of the source made by fromRawData. It is
    // copied so the token stays valid after the source goes; an empty text needs no copy.
    if (!text.data_ptr().d_ptr() && !text.isEmpty())
        text = QString(text.constData(), text.size());
}

namespace {

bool IsAsciiLetter(char16_t c)
{
    // Setting bit 0x20 turns 'A'..'Z' into 'a'..'z', so one range check covers both cases. Only
    // ASCII characters reach here.
    return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
}

bool IsNameStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return IsAsciiLetter(u) || u == u'_' || u == u'#';
    return c.isLetter();
}

bool IsNamePart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return IsAsciiLetter(u) || (u >= u'0' && u <= u'9') || u == u'_' || u == u'#' || u == u'$' || u == u'@';
    return c.isLetterOrNumber();
}

// Whether a character is a symbol of one character, or the first of one of two characters.
bool IsSymbol(QChar c)
{
    switch (c.unicode()) {
    case u'(': case u')': case u',': case u'.': case u';': case u'=': case u'<': case u'>': case u'+': case u'-':
    case u'*': case u'/': case u'%': case u'&': case u'|': case u'^': case u'~': case u'!': case u':': return true;
    default: return false;
    }
}

} // namespace

Token TokenReader::next()
{
    Token t;
    next(t);
    return t;
}

void TokenReader::next(Token& t)
{
    // The fields are reset because the same Token may be read into again and again.
    t.kind = Token::End;
    t.unicode = false;
    if (!skipSpaceAndComments()) {
        t.text = QString();
        // At the end of the text the End token is empty and both offsets sit at the text's length.
        // Every further call gives the same token.
        t.begin = t.end = int(s.size());
        t.line = line;
        return;
    }
    t.begin = pos;
    t.line = line;
    scan(t);
    t.end = pos;
}

QString TokenReader::view(int start) const
{
    // The view shares the characters of s, so it is valid only while the text given to the
    // constructor lives.
    return QString::fromRawData(s.constData() + start, pos - start);
}

QChar TokenReader::at(qsizetype i) const
{
    // Past the end this gives a null character, which matches no quote, digit or symbol, so
    // lookahead needs no bound check.
    return i < s.size() ? s.at(i) : QChar();
}

void TokenReader::advance()
{
    // Lines are counted only here. The loops over names, numbers and hex digits move pos directly,
    // since none of those can hold a newline.
    if (s.at(pos) == u'\n')
        ++line;
    ++pos;
}

bool TokenReader::skipSpaceAndComments()
{
    while (pos < s.size()) {
        const QChar c = s.at(pos);
        if (c.isSpace()) {
            advance();
        } else if (c == u'-' && at(pos + 1) == u'-') {
            // A -- comment runs up to the newline, which is left for the space branch to count.
            while (pos < s.size() && s.at(pos) != u'\n')
                advance();
        } else if (c == u'/' && at(pos + 1) == u'*') {
            skipBlockComment();
        } else {
            return true;
        }
    }
    return false;
}

void TokenReader::skipBlockComment()
{
    int depth = 0;
    while (pos < s.size()) {
        if (s.at(pos) == u'/' && at(pos + 1) == u'*') {
            ++depth;
            pos += 2;
        } else if (s.at(pos) == u'*' && at(pos + 1) == u'/') {
            pos += 2;
            if (--depth == 0)
                return;
        } else {
            advance();
        }
    }
    throw SqlError(113, u"Missing end comment mark '*/'."_s, 15);
}

namespace {
constexpr int MaxNameLength = 128; // of a name, in characters
} // namespace

void TokenReader::scan(Token& t)
{
    const QChar c = s.at(pos);
    // N'...' sets unicode and steps past the N; the string is then read like any other.
    if ((c == u'N' || c == u'n') && at(pos + 1) == u'\'') {
        ++pos;
        t.unicode = true;
        quoted(t, Token::String, u'\'');
    } else if (c == u'\'') {
        quoted(t, Token::String, u'\'');
    } else if (c == u'"') {
        quoted(t, Token::QuotedName, u'"');
    } else if (c == u'[') {
        quoted(t, Token::QuotedName, u']');
    } else if (c == u'0' && (at(pos + 1) == u'x' || at(pos + 1) == u'X')) {
        // The text holds only the hex digits, so "0x" alone gives an empty text. The < 128 test
        // keeps characters past ASCII out.
        pos += 2;
        t.kind = Token::Binary;
        const int start = pos;
        while (isxdigit(at(pos).toLatin1()) && at(pos).unicode() < 128)
            ++pos;
        t.text = view(start);
    } else if (c.isDigit() || (c == u'.' && at(pos + 1).isDigit())) {
        number(t);
    } else if (c == u'@') {
        // "@@x" is a Global and "@x" a Variable; the @ signs stay in the text.
        t.kind = at(pos + 1) == u'@' ? Token::Global : Token::Variable;
        const int start = pos;
        pos += t.kind == Token::Global ? 2 : 1;
        while (pos < s.size() && IsNamePart(s.at(pos)))
            ++pos;
        t.text = view(start);
    } else if (IsNameStart(c)) {
        t.kind = Token::Word;
        const int start = pos;
        while (pos < s.size() && IsNamePart(s.at(pos)))
            ++pos;
        t.text = view(start);
    } else if (c == u'?') {
        t.kind = Token::Marker;
        ++pos;
        t.text = view(pos - 1);
    } else {
        symbol(t);
    }
    // The length is checked on the name without its quotes. A name past 128 characters raises 103,
    // quoting its first 128.
    if ((t.kind == Token::Word || t.kind == Token::QuotedName) && t.text.size() > MaxNameLength)
        throw SqlError(
            103,
            u"The identifier that starts with '%1' is too long. Maximum length is %2."_s.arg(t.text.left(MaxNameLength)).arg(MaxNameLength),
            15);
}

void TokenReader::quoted(Token& t, Token::Kind kind, QChar close)
{
    t.kind = kind;
    const int startLine = line;
    advance();       // the opening quote
    int start = pos; // of the run of characters not yet taken into the text
    bool doubled = false; // a doubled quote met: the text is no longer the source's own
    // Until a doubled quote is met, take makes the text a view of the current run; after one, each
    // run is appended to the owned copy. In 'it''s', the first take gives the view "it'", own()
    // copies it, and the last take appends "s", giving "it's".
    const auto take = [&](int stop) {
        if (doubled)
            t.text += QStringView(s).mid(start, stop - start);
        else
            t.text = QString::fromRawData(s.constData() + start, stop - start);
    };
    while (true) {
        if (pos >= s.size()) {
            // The line is set back to the opening quote's, so the 105 error names the line where
            // the string began.
            line = startLine;
            take(pos);
            throw SqlError(105, u"Unclosed quotation mark after the character string '%1'."_s.arg(t.text), 15);
        }
        const QChar c = s.at(pos);
        if (c == close) {
            // Two closing characters in a row stand for one. The first is kept in the text and
            // both are skipped; "]]" in a bracketed name works the same way.
            if (at(pos + 1) == close) {
                take(pos + 1);
                t.own();
                doubled = true;
                pos += 2;
                start = pos;
                continue;
            }
            take(pos);
            ++pos;
            return;
        }
        advance();
    }
}

// A number is digits, then an optional point and fraction, then an exponent only if a digit
// follows the e or its sign. "1.5e-3" is one token, while in "2e" the number ends at "2" and "e"
// begins a word.
void TokenReader::number(Token& t)
{
    t.kind = Token::Number;
    const int start = pos;
    while (at(pos).isDigit())
        ++pos;
    if (at(pos) == u'.') {
        ++pos;
        while (at(pos).isDigit())
            ++pos;
    }
    if ((at(pos) == u'e' || at(pos) == u'E')
        && (at(pos + 1).isDigit() || ((at(pos + 1) == u'+' || at(pos + 1) == u'-') && at(pos + 2).isDigit()))) {
        // This skips the e and either its sign or its first digit.
        pos += 2;
        while (at(pos).isDigit())
            ++pos;
    }
    t.text = view(start);
}

void TokenReader::symbol(Token& t)
{
    static const char* const twoCharacter[] = {"<>", "!=", "<=", ">=", "!<", "!>", "+=", "-="};
    t.kind = Token::Symbol;
    const QChar c = s.at(pos);
    // A character that is no symbol raises the syntax error, naming that character.
    if (!IsSymbol(c))
        throw SyntaxErrorNear(QString(c));
    const QChar following = at(pos + 1);
    // Two-character operators are looked for only when the next character is =, > or <. "!=" is
    // one token, while "*=" is not in the list and gives "*" then "=".
    if (following == u'=' || following == u'>' || following == u'<') {
        for (const char* op : twoCharacter) {
            if (c == QLatin1Char(op[0]) && following == QLatin1Char(op[1])) {
                pos += 2;
                t.text = view(pos - 2);
                return;
            }
        }
    }
    ++pos;
    t.text = view(pos - 1);
}

QList<Token> Tokenize(const QString& text)
{
    // Each token is made to own its text as it is added, so the list does not rest on the reader's
    // views. The loop stops after appending the single End token.
    TokenReader reader(text);
    QList<Token> tokens;
    do {
        tokens.append(reader.next());
        tokens.last().own();
    } while (tokens.last().kind != Token::End);
    return tokens;
}

} // namespace sqlsrv
