// Reading a batch statement by statement: a syntax pass over the whole text that keeps
// nothing but the databases the batch names, then each statement compiled when it is reached.
// Statements of one shape (an INSERT ... VALUES repeated with other literals) are checked
// once and compiled from the first one's form with their own literals put in.
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/Exact.h"
#include "sqlsrv/Splitter.h"

namespace sqlsrv {

using namespace Qt::StringLiterals;

namespace {

// The databases a compiled statement names (db.dbo.t, db..t, USE db), nested ones included.
void CollectDatabases(const TsqlNode& node, QStringList& databases)
{
    const auto add = [&](const QString& name) {
        if (!name.isEmpty() && !databases.contains(name, Qt::CaseInsensitive))
            databases.append(name);
    };
    for (const SqlPiece& piece : node.sql.pieces())
        if (piece.kind == SqlPiece::Table)
            add(piece.object.database);
    add(node.object.database);
    add(node.table.database);
    for (const ObjectName& object : node.objects)
        add(object.database);
    if (node.kind == TsqlNode::Use)
        add(node.name);
    for (const TsqlNodePtr& child : node.children)
        CollectDatabases(*child, databases);
}

} // namespace

// A statement whose literals stand alone as the values of INSERT ... VALUES rows: its
// tokens with those literals masked by their class (kind, Unicode, sign, digits, length),
// which is all that the statement's compiled form takes from them besides their values.
// Statements of one key compile alike, so one check serves them all, and one compiled
// form serves for all with each one's own literals put in.
struct Shape
{
    struct Slot
    {
        int token;     // the literal's token
        int value;     // the value it is, counted over the statement's rows
        bool negative; // written with a minus sign before it
    };
    QString key; // empty: not a statement of this kind
    QList<Slot> slots;
};

namespace {

QString LiteralClass(const Token& t, bool negative)
{
    if (t.kind == Token::String) {
        const QChar kindAndLength[] = {t.unicode ? u'n' : u's', QChar(char16_t(t.text.size()))};
        return QString(kindAndLength, 2);
    }
    if (t.kind != Token::Number || t.text.contains(u'e', Qt::CaseInsensitive))
        return QString();
    const qsizetype point = t.text.indexOf(u'.');
    bool whole = false;
    const qint64 value = t.text.toLongLong(&whole);
    const bool fitsInt = whole && value <= (negative ? qint64(2147483648) : qint64(2147483647));
    // Sign, digits before and after the point, and whether an int holds it.
    const QChar digits[] = {negative ? u'-' : u'+', QChar(char16_t(point < 0 ? t.text.size() : point)),
                            QChar(char16_t(point < 0 ? 0xffff : t.text.size() - point - 1)), fitsInt ? u'i' : u'.'};
    return QString(digits, 4);
}

// The SQL the compiler writes for a literal standing alone as a value.
QString LiteralSql(const Token& t, bool negative)
{
    if (t.kind == Token::String)
        return negative ? QString() : QuoteText(t.text);
    const QString digits = negative ? u'-' + t.text : t.text;
    bool whole = false;
    t.text.toLongLong(&whole);
    if (whole)
        return digits;
    const std::optional<Exact> exact = Exact::FromText(digits);
    return exact ? QuoteText(QString::fromLatin1(exact->encoded())) : QString();
}

Shape ShapeOf(const QList<Token>& tokens, int end)
{
    Shape shape;
    if (end == 0 || !tokens.first().is("insert"))
        return shape;
    QList<bool> open;    // per open parenthesis: whether it holds a row of VALUES
    bool values = false; // VALUES met at the statement's own level
    int value = -1;
    QString key;
    key.reserve(end * 8);
    for (int i = 0; i < end; ++i) {
        const Token& t = tokens.at(i);
        QString masked;
        if (t.kind == Token::Marker) {
            return {}; // its parameter's number depends on the statements before it
        } else if (t.isSymbol("(")) {
            open.append(values && open.isEmpty());
            value += open.last() ? 1 : 0;
        } else if (t.isSymbol(")")) {
            if (!open.isEmpty())
                open.removeLast();
        } else if (t.isSymbol(",")) {
            value += open.size() == 1 && open.last() ? 1 : 0;
        } else if (t.is("values") && open.isEmpty()) {
            values = true;
        } else if ((t.kind == Token::String || t.kind == Token::Number) && open.size() == 1 && open.last()) {
            const bool negative = tokens.at(i - 1).isSymbol("-");
            const Token& before = tokens.at(i - (negative ? 2 : 1));
            const Token& after = tokens.at(i + 1);
            if ((before.isSymbol("(") || before.isSymbol(",")) && (after.isSymbol(",") || after.isSymbol(")")))
                masked = LiteralClass(t, negative);
            if (!masked.isEmpty())
                shape.slots.append({i, value, negative});
        }
        if (t.text.size() >= 0xffff)
            return {};
        // Each token as its kind, its text's length and its text, or its class when masked.
        key += QChar(u'A' + t.kind);
        if (masked.isEmpty()) {
            key += QChar(char16_t(t.text.size()));
            key += t.text;
        } else {
            key += QChar(char16_t(0xffff));
            key += masked;
        }
    }
    if (!shape.slots.isEmpty())
        shape.key = key;
    return shape;
}

// The Text pieces that are the whole of each value written into a column, in order; -1 for
// a value of more pieces.
QList<int> ValuePieces(const SqlText& sql)
{
    QList<int> pieces;
    const QList<SqlPiece>& all = sql.pieces();
    for (int p = 0; p < all.size(); ++p)
        if (all.at(p).kind == SqlPiece::ValueOpen)
            pieces.append(p + 2 < all.size() && all.at(p + 1).kind == SqlPiece::Text && all.at(p + 2).kind == SqlPiece::ValueClose
                              ? p + 1
                              : -1);
    return pieces;
}

} // namespace

// Compiles a text's statements one at a time, as they are asked for.
class BatchCompiler
{
public:
    explicit BatchCompiler(const QString& text) : m_text(text), m_reader(m_text) {}

    // Checks the next statement's syntax and adds the databases it names; false after the
    // last statement.
    bool check(QStringList& databases)
    {
        if (!m_reader.next(m_tokens))
            return false;
        const Shape shape = ShapeOf(m_tokens, end());
        if (shape.key.isEmpty() || !m_checked.contains(shape.key)) {
            CollectDatabases(*parse(), databases);
            if (!shape.key.isEmpty())
                remember(m_checked, shape.key, true);
        }
        return true;
    }

    TsqlNodePtr next()
    {
        if (!m_reader.next(m_tokens))
            return nullptr;
        const Shape shape = ShapeOf(m_tokens, end());
        if (shape.key.isEmpty())
            return parse();
        if (const TsqlNodePtr node = fromModel(shape))
            return node;
        TsqlNodePtr node = parse();
        remember(m_models, shape.key, model(shape, node));
        return node;
    }

private:
    struct Model
    {
        TsqlNodePtr node;
        QList<int> pieces; // per slot: its value's Text piece
    };

    int end() const { return int(m_tokens.size()) - 1; }

    TsqlNodePtr parse()
    {
        TsqlNodePtr node = ParseStatement(m_text, m_tokens, 0, end(), m_markers, m_first);
        m_first = false;
        return node;
    }

    // A freshly compiled statement as the model of its shape, when each literal of the shape
    // is the whole of its value as the compiler writes it.
    Model model(const Shape& shape, const TsqlNodePtr& node) const
    {
        const QList<int> values = ValuePieces(node->sql);
        Model model{node, {}};
        for (const Shape::Slot& slot : shape.slots) {
            const int piece = values.value(slot.value, -1);
            const QString sql = LiteralSql(m_tokens.at(slot.token), slot.negative);
            if (piece < 0 || sql.isEmpty() || node->sql.pieces().at(piece).text != sql)
                return Model{};
            model.pieces.append(piece);
        }
        return model;
    }

    TsqlNodePtr fromModel(const Shape& shape)
    {
        const auto known = m_models.constFind(shape.key);
        if (known == m_models.cend() || !known->node)
            return nullptr;
        auto node = std::make_shared<TsqlNode>(*known->node);
        node->line = m_tokens.first().line;
        node->text = m_text.mid(m_tokens.first().begin, m_tokens.at(end() - 1).end - m_tokens.first().begin);
        for (int i = 0; i < shape.slots.size(); ++i) {
            const QString sql = LiteralSql(m_tokens.at(shape.slots.at(i).token), shape.slots.at(i).negative);
            if (sql.isEmpty())
                return nullptr;
            node->sql.replaceText(known->pieces.at(i), sql);
        }
        m_first = false;
        return node;
    }

    // Keeps what a shape gave, within bounds: a batch of many shapes starts over.
    template <typename Value>
    static void remember(QHash<QString, Value>& kept, const QString& key, Value value)
    {
        if (kept.size() >= 256)
            kept.clear();
        kept.insert(key, std::move(value));
    }

    const QString m_text;
    StatementReader m_reader;
    QList<Token> m_tokens;
    int m_markers = 0; // the "?" markers met so far, each bound to its own parameter
    bool m_first = true;
    QHash<QString, bool> m_checked;
    QHash<QString, Model> m_models;
};

BatchReader::BatchReader(const QString& text) : m_batch(std::make_shared<Batch>())
{
    BatchCompiler check(text);
    try {
        while (check.check(m_batch->databases)) {
        }
    } catch (const SqlError&) {
        // A character the lexer cannot read anywhere in the text is the batch's error before
        // any statement's, as when the whole text was read into tokens first.
        TokenReader tokens(text);
        while (tokens.next().kind != Token::End) {
        }
        throw;
    }
    m_compiler = std::make_unique<BatchCompiler>(text);
}

BatchReader::~BatchReader() = default;

std::optional<Statement> BatchReader::next()
{
    const TsqlNodePtr node = m_compiler->next();
    if (!node)
        return std::nullopt;
    Statement statement;
    statement.text = node->text;
    statement.line = node->line;
    statement.admin = node->admin;
    statement.parsed = std::make_shared<Parsed>(Parsed{node, m_batch});
    return statement;
}

QList<Statement> ParseBatch(const QString& text)
{
    QList<Statement> statements;
    BatchReader reader(text);
    while (std::optional<Statement> statement = reader.next())
        statements.append(std::move(*statement));
    return statements;
}

} // namespace sqlsrv
