// The T-SQL parser's entry: the symbolic SQL text and type helpers that the engine shares,
// and the dispatch that reads a statement by its first word. Each kind of statement is read
// in its own file (see ParserPrivate.h); a form outside the supported set fails with
// "Incorrect syntax near ..." and is never handed to SQLite as it stands.
#include "sqlsrv/ParserPrivate.h"

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// Letters, digits and the marks _ @ $ # all count as parts of one word, so @x, #t and a$b each
// read as a single word when pieces are joined.
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'$' || c == u'#';
}

// Whether two pieces of SQL written side by side would read as something else than their
// two tokens: one word or number ("a" "b"), a comment ("-" "-", "/" "*"), one operator
// ("<" "="), one quoted text or name ("'a'" "'b'").
bool WouldJoin(QChar last, QChar first)
{
    // After a word character, another word character would lengthen the word, and a quote could be
    // read together with the word before it, so both need a space between them.
    if (IsWordCharacter(last))
        return IsWordCharacter(first) || first == u'\'' || first == u'"';
    static const QString operators = u"-/*<>=!|"_s;
    if (operators.contains(last) && operators.contains(first))
        return true;
    // Two equal quotes in a row would read as one escaped quote inside a single literal or name:
    // 'a' then 'b' gives 'a''b'.
    return (last == u'\'' || last == u'"') && last == first;
}

// Builds a piece of the given kind; callers fill in the other fields it needs afterwards.
SqlPiece Piece(SqlPiece::Kind kind, const QString& text = QString())
{
    SqlPiece piece;
    piece.kind = kind;
    piece.text = text;
    return piece;
}

} // namespace

// Copies the model's shared SQL and puts this statement's literal in each Text piece the model
// marked; modelLiterals and ownLiterals are paired by position, so ownLiterals needs at least as
// many entries as modelLiterals.
SqlText TsqlNode::ownSql() const
{
    SqlText own = sql;
    for (qsizetype i = 0; i < modelLiterals.size(); ++i)
        own.replaceText(modelLiterals.at(i), ownLiterals.at(i));
    return own;
}

// Empty text adds nothing. Otherwise the text joins the last Text piece, with one space only where
// WouldJoin says the two would run together: "select" then "a" gives "select a", "x" then ","
// gives "x,", "<" then "=" gives "< =". After a non-Text piece, or in an empty SqlText, it starts
// a new piece and no spacing check is made.
SqlText& SqlText::append(const QString& text)
{
    if (text.isEmpty())
        return *this;
    if (!m_pieces.isEmpty() && m_pieces.last().kind == SqlPiece::Text) {
        QString& last = m_pieces.last().text;
        if (!last.isEmpty() && WouldJoin(last.back(), text.front()))
            last += u' ';
        last += text;
    } else
        m_pieces.append(Piece(SqlPiece::Text, text));
    return *this;
}

// Text pieces go through append(QString), so the spacing rule also holds where the two texts meet
// and neighbouring Text pieces merge; every other piece is copied as it stands.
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

// The alias rides in the piece's text field; an empty alias means the statement gave none.
SqlText& SqlText::appendTable(const ObjectName& object, bool source, const QString& alias)
{
    SqlPiece piece = Piece(SqlPiece::Table);
    piece.object = object;
    piece.source = source;
    piece.text = alias;
    m_pieces.append(piece);
    return *this;
}

SqlText& SqlText::appendDerivedTable(const QString& alias, const QStringList& columns)
{
    // The alias goes into text and the column names into columns; the piece writes nothing itself.
    SqlPiece piece = Piece(SqlPiece::DerivedTable, alias);
    piece.columns = columns;
    m_pieces.append(piece);
    return *this;
}

// Writes one Choice piece before, between and after the operands, numbered 0 to n. With two
// operands the order is Choice 0, operand 0, Choice 1, operand 1, Choice 2. Because a Choice piece
// always precedes it, each operand's text starts a fresh Text piece.
SqlText SqlText::Typed(const std::shared_ptr<const TypedForm>& form, const QList<SqlText>& operands)
{
    SqlText sql;
    for (int part = 0; part <= operands.size(); ++part) {
        SqlPiece piece = Piece(SqlPiece::Choice);
        piece.form = form;
        piece.part = part;
        sql.m_pieces.append(piece);
        if (part < operands.size())
            sql.append(operands.at(part));
    }
    return sql;
}

// Each name is quoted for SQLite and the names are joined with ", ". An empty list gives an empty
// text, which marks an INSERT that names no columns.
SqlText& SqlText::appendColumnList(const QStringList& columns)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted.append(QuoteName(column));
    m_pieces.append(Piece(SqlPiece::ColumnList, quoted.join(u", "_s)));
    return *this;
}

SqlText& SqlText::appendRowStart()
{
    m_pieces.append(Piece(SqlPiece::RowStart));
    return *this;
}

SqlText& SqlText::appendUnicodeColumn(const QString& column)
{
    m_pieces.append(Piece(SqlPiece::UnicodeColumn, column));
    return *this;
}

// The error number is kept in part and its message in object.name, fields that GroupColumn does
// not otherwise use.
SqlText& SqlText::appendGroupColumn(const QString& column, int error, const QString& message)
{
    SqlPiece piece = Piece(SqlPiece::GroupColumn, column);
    piece.part = error;
    piece.object.name = message;
    m_pieces.append(piece);
    return *this;
}

// The value sits between an opening and a closing marker; both carry the column and the type, so
// either one can find the other.
SqlText& SqlText::appendValue(const QString& column, const SqlText& value, const std::shared_ptr<const OperandType>& type)
{
    SqlPiece open = Piece(SqlPiece::ValueOpen, column);
    open.type = type;
    m_pieces.append(open);
    append(value);
    SqlPiece close = Piece(SqlPiece::ValueClose, column);
    close.type = type;
    m_pieces.append(close);
    return *this;
}

// Inner double quotes are doubled: a"b becomes "a""b".
QString QuoteName(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

// Inner single quotes are doubled: O'Neil becomes 'O''Neil'.
QString QuoteText(const QString& value)
{
    QString quoted = value;
    quoted.replace(u'\'', u"''"_s);
    return u'\'' + quoted + u'\'';
}

QString TsqlType::declaration() const
{
    // The words after the T-SQL name give SQLite the storage the type needs: exact numbers,
    // datetimes and GUIDs as text (exact numbers in the form of Exact.h; a date like
    // 20260101 is not turned into a number), binaries as blobs.
    static const QHash<QString, QString> affinity = {
        {u"decimal"_s, u" text"_s},    {u"numeric"_s, u" text"_s},          {u"money"_s, u" text"_s},
        {u"smallmoney"_s, u" text"_s}, {u"datetime"_s, u" text"_s},         {u"smalldatetime"_s, u" text"_s},
        {u"date"_s, u" text"_s},       {u"uniqueidentifier"_s, u" text"_s}, {u"bit"_s, u" int"_s},
        {u"image"_s, u" blob"_s},      {u"varbinary"_s, u" blob"_s},        {u"binary"_s, u" blob"_s},
        {u"timestamp"_s, u" blob"_s},  {u"sysname"_s, u" text"_s},
    };
    // Names missing from the table get no affinity word ("int" stays "int"). Length is checked
    // before precision, so only one of them is written. For example, decimal(18,2) gives "decimal
    // text(18,2)" and varchar with length -2 gives "varchar(max)".
    QString text = name + affinity.value(name);
    if (length == -2)
        text += u"(max)"_s;
    else if (length >= 0)
        text += u'(' + QString::number(length) + u')';
    else if (precision >= 0)
        text += u'(' + QString::number(precision) + (scale >= 0 ? u',' + QString::number(scale) : QString()) + u')';
    return text;
}

bool TsqlType::isExact() const
{
    return name == u"decimal"_s || name == u"numeric"_s || name == u"money"_s || name == u"smallmoney"_s;
}

bool TsqlType::isText() const
{
    static const QStringList texts = {u"char"_s, u"varchar"_s, u"nchar"_s, u"nvarchar"_s, u"text"_s, u"ntext"_s, u"sysname"_s};
    return texts.contains(name);
}

namespace parsing {

// The list is built once, on first use, and returned by reference.
const QStringList& KnownTypes()
{
    static const QStringList types = {
        u"int"_s,       u"integer"_s, u"smallint"_s,  u"tinyint"_s,       u"bigint"_s,
        u"bit"_s,       u"decimal"_s, u"numeric"_s,   u"money"_s,         u"smallmoney"_s,
        u"float"_s,     u"real"_s,    u"datetime"_s,  u"smalldatetime"_s, u"date"_s,
        u"char"_s,      u"varchar"_s, u"nchar"_s,     u"nvarchar"_s,      u"text"_s,
        u"ntext"_s,     u"image"_s,   u"varbinary"_s, u"binary"_s,        u"uniqueidentifier"_s,
        u"timestamp"_s, u"sysname"_s,
    };
    return types;
}

// Any token left over after a statement's form fails the statement rather than being dropped.
TsqlNodePtr Parser::finish(std::shared_ptr<TsqlNode> node)
{
    if (!atEnd())
        fail();
    return node;
}

// The node's text runs from the range's first token through token textEnd - 1, or through the
// range's last token when textEnd is negative. The range must hold at least one token, since
// m_begin is read unchecked.
std::shared_ptr<TsqlNode> Parser::make(TsqlNode::Kind kind, int textEnd)
{
    auto node = std::make_shared<TsqlNode>();
    node->kind = kind;
    node->line = m_tokens.at(m_begin).line;
    const int last = (textEnd < 0 ? m_end : textEnd) - 1;
    node->text = m_batch.mid(m_tokens.at(m_begin).begin, m_tokens.at(last).end - m_tokens.at(m_begin).begin);
    return node;
}

// A statement nested in another keeps only its head (up to headEnd) as its text; a top-level one
// keeps its whole range.
std::shared_ptr<TsqlNode> Parser::makeCompound(TsqlNode::Kind kind, int headEnd)
{
    return make(kind, m_nested ? headEnd : -1);
}

// The inner parser reads the same batch and tokens, limited to begin..end. It is handed m_markers,
// and because it is not first in the batch, a bare name there is never taken as an EXEC.
TsqlNodePtr Parser::nested(int begin, int end)
{
    Parser inner(m_batch, m_tokens, begin, end, m_markers);
    inner.m_nested = true;
    return inner.statement(false);
}

// Fails when no token is left. Otherwise it compiles the tokens up to the statement's end, moves
// past them and eats any number of trailing semicolons.
TsqlNodePtr Parser::nestedStatement()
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

// Chooses the reader from the first token only; each branch then reads its whole form and fails on
// anything else.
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
    // BEGIN followed by TRAN or TRANSACTION is a transaction, and any other BEGIN opens a block.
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
    // PRINT, RETURN and RAISERROR share one reader. The expression is optional for the first two,
    // so a bare RETURN leaves sql empty.
    if (t.is("print") || t.is("return") || t.is("raiserror")) {
        const TsqlNode::Kind kind = t.is("print") ? TsqlNode::Print : t.is("return") ? TsqlNode::Return : TsqlNode::RaiseError;
        next();
        auto node = make(kind);
        if (kind == TsqlNode::RaiseError) {
            expectSymbol("(");
            node->sql = expression().sql;
            while (acceptSymbol(","))
                node->values.append(expression().sql);
            expectSymbol(")");
            // RAISERROR needs a message plus at least a severity and a state, so fewer than two
            // values after the message fails.
            if (node->values.size() < 2)
                fail();
            if (accept("with")) {
                do
                    identifier(); // LOG, NOWAIT, SETERROR: nothing of ours to change
                while (acceptSymbol(","));
            }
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
    // These statements are accepted as having no effect, and the rest of their text is skipped.
    if (t.is("grant") || t.is("revoke") || t.is("deny") || t.is("reconfigure") || t.is("checkpoint"))
        return skipToEnd(TsqlNode::Nothing);
    // Only the first statement of a batch may call a procedure by its name alone, without EXEC.
    if (firstInBatch && isName(t))
        return execStatement(true);
    fail();
}

} // namespace parsing

namespace {

// Returns a type with an empty name when the text does not start with a word. For example,
// "decimal text(18,2)" gives decimal with precision 18 and scale 2, "varchar(80)" gives length 80,
// and "float(24)" gives precision 24. A number that is not a number reads as 0.
TsqlType ReadType(const QString& text)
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
        } else if (type.name == u"decimal"_s || type.name == u"numeric"_s || type.name == u"float"_s) {
            type.precision = value;
        } else {
            type.length = value;
        }
    }
    return type;
}

} // namespace

// Each thread keeps its own cache. The cache is emptied whole once it reaches 1024 entries, so it
// never grows past that.
TsqlType ParseType(const QString& text)
{
    // Types are read for every value a statement stores: each text is read once.
    thread_local QHash<QString, TsqlType> known;
    if (const auto type = known.constFind(text); type != known.cend())
        return *type;
    if (known.size() >= 1024)
        known.clear();
    return *known.insert(text, ReadType(text));
}

// Reads one statement of the batch, the tokens from begin up to end.
TsqlNodePtr ParseStatement(const QString& batch, const QList<Token>& tokens, int begin, int end, int& markers, bool firstInBatch)
{
    parsing::Parser parser(batch, tokens, begin, end, markers);
    return parser.statement(firstInBatch);
}

} // namespace sqlsrv
