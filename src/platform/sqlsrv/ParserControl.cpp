// The parser's control statements: DECLARE, SET of variables and session options, EXEC of
// procedures and dynamic SQL, cursors, IF, WHILE, BEGIN ... END and transactions.
#include "sqlsrv/ParserPrivate.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::parsing {

// Reached after DECLARE has been read, when a name is followed by CURSOR. The name is lower-cased,
// as cursorStatement does, so OPEN, FETCH and CLOSE find the cursor whatever its case. The
// cursor's SELECT becomes node->sql.
TsqlNodePtr Parser::cursorDeclaration()
{
    auto node = make(TsqlNode::DeclareCursor);
    node->name = identifier().toLower();
    expect("cursor");
    static const QStringList options = {u"local"_s,  u"global"_s,       u"forward_only"_s, u"static"_s,
                                        u"keyset"_s, u"fast_forward"_s, u"read_only"_s,    u"insensitive"_s};
    // Only these eight words are skipped, in any order and number. Any other word before FOR fails
    // at expect("for"). For example, "CURSOR LOCAL FAST_FORWARD FOR SELECT ..." skips two words.
    while (peek().kind == Token::Word && options.contains(peek().text.toLower()))
        next();
    expect("for");
    node->sql = query(false);
    return finish(node);
}

TsqlNodePtr Parser::cursorStatement()
{
    const Token verb = next();
    // Any verb other than OPEN, FETCH or CLOSE is taken as DEALLOCATE.
    TsqlNode::Kind kind = verb.is("open")    ? TsqlNode::OpenCursor
                          : verb.is("fetch") ? TsqlNode::FetchCursor
                          : verb.is("close") ? TsqlNode::CloseCursor
                                             : TsqlNode::DeallocateCursor;
    auto node = make(kind);
    // NEXT is the only fetch direction read. After FETCH PRIOR, "prior" is taken as the cursor's
    // name and expect("into") then fails.
    if (kind == TsqlNode::FetchCursor) {
        accept("next");
        accept("from");
    }
    node->name = identifier().toLower();
    if (kind == TsqlNode::FetchCursor) {
        expect("into");
        // At least one variable follows INTO. Any other token fails. "FETCH NEXT FROM c INTO @a,
        // @b" gives name "c" and variables ["@a", "@b"].
        do {
            if (peek().kind != Token::Variable)
                fail();
            node->variables.append(next().text.toLower());
        } while (acceptSymbol(","));
    }
    return finish(node);
}

TsqlNodePtr Parser::declareStatement()
{
    expect("declare");
    // A cursor's name has no "@", so a name followed by CURSOR tells the two forms of DECLARE
    // apart.
    if (isName(peek()) && peek(1).is("cursor"))
        return cursorDeclaration();
    auto node = make(TsqlNode::Declare);
    // Each variable adds one entry to variables, types and initialValues, so the three lists stay
    // the same length. An empty SqlText means there is no initial value. "DECLARE @a int = 1, @b
    // varchar(10)" gives initialValues [1, empty].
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

TsqlNodePtr Parser::setStatement()
{
    expect("set");
    if (peek().kind == Token::Variable) {
        auto node = make(TsqlNode::SetVariable);
        const QString variable = next().text.toLower();
        node->variables.append(variable);
        Expr self;
        self.sql = variable;
        // "+=" goes through Plus and Apply with the variable as its own left operand, as
        // assignments() does for columns. "-=" is written out as "(variable - value)".
        if (acceptSymbol("+=")) {
            const Expr value = expression();
            node->sql = Apply(Plus(self, value), self.sql, value.sql);
        } else if (acceptSymbol("-="))
            node->sql = SqlText(u"("_s + variable + u" - "_s) << expression().sql << u")"_s;
        else {
            expectSymbol("=");
            node->sql = expression().sql;
        }
        return finish(node);
    }
    // sessionOption returns its nodes unfinished, and finish is applied here.
    return finish(sessionOption());
}

// A SET option is taken only where the engine does what it asks: NOCOUNT, XACT_ABORT,
// IDENTITY_INSERT and LOCK_TIMEOUT are carried out, ARITHABORT changes nothing beside
// ANSI_WARNINGS ON; the others only at the value that is the engine's own behaviour
// (ANSI_NULLS ON, dates read month first, ...). Any other value is refused as a syntax
// error rather than ignored.
std::shared_ptr<TsqlNode> Parser::sessionOption()
{
    auto node = make(TsqlNode::SetOption);
    // ON or OFF: those the engine carries out, and the others with the value it behaves by.
    static const QStringList switched = {u"nocount"_s, u"xact_abort"_s, u"identity_insert"_s, u"arithabort"_s};
    static const QStringList alwaysOn = {u"ansi_nulls"_s,   u"quoted_identifier"_s,       u"ansi_warnings"_s,
                                         u"ansi_padding"_s, u"concat_null_yields_null"_s, u"ansi_null_dflt_on"_s};
    static const QStringList alwaysOff = {u"numeric_roundabort"_s, u"implicit_transactions"_s, u"fmtonly"_s};
    const Token option = next();
    if (option.kind != Token::Word)
        RaiseSyntaxErrorAt(option);
    node->name = option.text.toLower();
    if (switched.contains(node->name) || alwaysOn.contains(node->name) || alwaysOff.contains(node->name)) {
        // IDENTITY_INSERT names its table between the option and ON or OFF.
        if (node->name == u"identity_insert"_s)
            node->object = objectName();
        if (!peek().is("on") && !peek().is("off"))
            fail();
        node->flag = next().is("on");
        // A fixed option set against the engine's behaviour fails at the option's token. SET
        // ANSI_NULLS OFF raises a syntax error at ANSI_NULLS.
        if ((alwaysOn.contains(node->name) && !node->flag) || (alwaysOff.contains(node->name) && node->flag))
            RaiseSyntaxErrorAt(option);
        return node;
    }
    // Only the option's name is kept. READ UNCOMMITTED, READ COMMITTED, REPEATABLE READ and
    // SERIALIZABLE are read and dropped, and any other level fails.
    if (node->name == u"transaction"_s) {
        // Every transaction here is serializable, which gives what each level asks and more.
        expect("isolation");
        expect("level");
        if (accept("read")) {
            if (!accept("uncommitted"))
                expect("committed");
        } else if (accept("repeatable")) {
            expect("read");
        } else if (!accept("serializable")) {
            fail();
        }
        return node;
    }
    if (node->name == u"lock_timeout"_s) {
        // The sign is a separate symbol token. The magnitude must be a whole number no larger than
        // 2147483647. "SET LOCK_TIMEOUT -1" stores the text "-1" in source.
        const bool negative = acceptSymbol("-");
        const Token value = next();
        qint64 milliseconds = 0;
        if (value.kind != Token::Number || !ReadWholeNumber(value.text, milliseconds) || milliseconds > 2147483647)
            RaiseSyntaxErrorAt(value);
        node->source = QString::number(negative ? -milliseconds : milliseconds);
        return node;
    }
    // Values that are the engine's own behaviour already.
    const Token value = next();
    const auto is = [&](const char* word) { return value.text.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0; };
    const bool same = (node->name == u"rowcount"_s && is("0")) || (node->name == u"dateformat"_s && is("mdy"))
                      || (node->name == u"datefirst"_s && is("7"))
                      || (node->name == u"language"_s && (is("us_english") || is("english")))
                      || (node->name == u"deadlock_priority"_s && (is("normal") || is("0")))
                      || (node->name == u"textsize"_s && (is("0") || is("2147483647")));
    if (!same)
        RaiseSyntaxErrorAt(option);
    return node;
}

// Gives a server procedure's argument as its token's text. Strings, words, quoted names and
// numbers are taken, and any other token is a syntax error.
QString Parser::literalText()
{
    const Token t = next();
    if (t.kind != Token::String && t.kind != Token::Word && t.kind != Token::QuotedName && t.kind != Token::Number)
        RaiseSyntaxErrorAt(t);
    return t.text;
}

// With implicit set, the statement starts at the procedure's name, with no EXEC or EXECUTE before
// it.
TsqlNodePtr Parser::execStatement(bool implicit)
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
    // In "EXEC @r = p", @r is recorded as the return-value variable, and ++m_pos steps over the
    // "=".
    if (peek().kind == Token::Variable && peek(1).isSymbol("=")) {
        node->variables.append(next().text.toLower());
        ++m_pos;
    }
    node->object = objectName();
    const QString procedure = node->object.name.toLower();
    static const QStringList serverProcedures = {u"sp_detach_db"_s, u"sp_attach_single_file_db"_s, u"sp_attach_db"_s,
                                                 u"sp_configure"_s, u"sp_dboption"_s};
    // Server procedures become an Admin node. Each "@name =" is skipped, so their arguments are
    // kept by position alone.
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
        // Each argument is DEFAULT, a variable marked OUTPUT or OUT, a bare word, or a term read
        // by unary(). A "@name =" before any of these sets its parameter.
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
    // The first argument of sp_executesql becomes the dynamic statement's text. The other
    // arguments stay in node->arguments. With no arguments, the statement fails.
    if (procedure == u"sp_executesql"_s) {
        if (node->arguments.isEmpty())
            fail();
        node->kind = TsqlNode::ExecDynamic;
        node->sql = node->arguments.takeFirst().value;
    }
    return finish(node);
}

TsqlNodePtr Parser::conditional(TsqlNode::Kind kind)
{
    next(); // IF or WHILE
    const SqlText test = condition();
    // The compound node starts where the body starts, after the condition has been read.
    auto node = makeCompound(kind, m_pos);
    node->sql = test;
    node->children.append(nestedStatement());
    // Only IF looks for ELSE, so an IF node has one or two children and a WHILE node has one.
    if (kind == TsqlNode::If && accept("else"))
        node->children.append(nestedStatement());
    return finish(node);
}

TsqlNodePtr Parser::block()
{
    expect("begin");
    auto node = makeCompound(TsqlNode::Block, m_pos);
    // Stray semicolons inside BEGIN ... END are skipped. Reaching the end of input before END
    // fails.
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

TsqlNodePtr Parser::transaction(TsqlNode::Kind kind)
{
    next();
    // Only BEGIN requires TRAN or TRANSACTION. For the other kinds the word is optional.
    if (!(accept("tran") || accept("transaction")) && kind == TsqlNode::BeginTran)
        fail();
    accept("work");
    auto node = make(kind);
    // A transaction's name, or the variable that holds it: a text to evaluate.
    if (peek().kind == Token::Variable)
        node->sql = SqlText(next().text.toLower());
    else if (isName(peek()))
        node->sql = SqlText(QuoteText(next().text));
    return finish(node);
}

// Takes the rest of the range up to m_end, unparsed, and returns the node without finish.
TsqlNodePtr Parser::skipToEnd(TsqlNode::Kind kind)
{
    auto node = make(kind);
    m_pos = m_end;
    return node;
}

} // namespace sqlsrv::parsing
