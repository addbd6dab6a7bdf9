// Reading a batch statement by statement: a syntax pass over the whole text that keeps
// nothing but the databases the batch names, then each statement compiled when it is reached.
// Statements of one shape (an INSERT ... VALUES repeated with other literals) are checked
// once and compiled from the first one's form with their own literals put in.
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/Exact.h"
#include "sqlsrv/Splitter.h"

#include <QVarLengthArray>
#include <cstring>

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

// What the compiled form of a literal standing alone as a value takes from it besides its
// value: its kind (text, Unicode text, number) and length, or a number's sign, digits before
// and after the point and whether an int holds it. An invalid class: not a literal of this kind.
struct LiteralClass
{
    char kind = 0; // 's', 'n' text; '+', '-' number; 0 none
    int before = 0;
    int after = 0;
    bool fitsInt = false;
    bool operator==(const LiteralClass&) const = default;
};

// A statement whose literals stand alone as the values of INSERT ... VALUES rows. Statements
// whose text is the same but for those literals, which are alike in class, compile alike: one
// check serves them all, and one compiled form serves for all with each one's own literals
// put in. The hash is that of the text with those literals masked by their class; two
// statements of one hash are compared before one serves for the other.
struct Shape
{
    struct Slot
    {
        int token;     // the literal's token, counted from the statement's first
        int value;     // the value it is, counted over the statement's rows
        bool negative; // written with a minus sign before it
        LiteralClass literal;
        int from; // the literal's text in the statement's
        int to;
        bool alike(const Slot& other) const
        {
            return token == other.token && value == other.value && negative == other.negative && literal == other.literal;
        }
    };
    quint64 hash = 0;
    QStringView text; // the statement's
    QVarLengthArray<Slot, 8> slots; // none: not a statement of this kind
};

namespace {

LiteralClass ClassOf(const Token& t, bool negative)
{
    if (t.kind == Token::String)
        return {t.unicode ? 'n' : 's', int(t.text.size()), 0, false};
    if (t.kind != Token::Number || t.text.contains(u'e', Qt::CaseInsensitive))
        return {};
    const qsizetype point = t.text.indexOf(u'.');
    qint64 value = 0;
    const bool whole = ReadWholeNumber(t.text, value);
    const bool fitsInt = whole && value <= (negative ? qint64(2147483648) : qint64(2147483647));
    return {negative ? '-' : '+', int(point < 0 ? t.text.size() : point), int(point < 0 ? -1 : t.text.size() - point - 1),
            fitsInt};
}

// The SQL the compiler writes for a literal standing alone as a value.
QString LiteralSql(const Token& t, bool negative)
{
    if (t.kind == Token::String)
        return negative ? QString() : QuoteText(t.text);
    const QString digits = (negative ? u"-"_s : QString()) + t.text; // a string of its own, not a view of the batch
    qint64 value = 0;
    if (ReadWholeNumber(t.text, value))
        return digits;
    const std::optional<Exact> exact = Exact::FromText(digits);
    return exact ? QuoteText(QString::fromLatin1(exact->encoded())) : QString();
}

void Mix(quint64& hash, quint64 value)
{
    hash = (hash ^ value) * 0x9e3779b97f4a7c15ULL;
    hash ^= hash >> 32;
}

void MixText(quint64& hash, QStringView text)
{
    Mix(hash, quint64(text.size()));
    const char16_t* c = text.utf16();
    qsizetype left = text.size();
    for (; left >= 4; c += 4, left -= 4) {
        quint64 four;
        std::memcpy(&four, c, sizeof four);
        Mix(hash, four);
    }
    for (; left > 0; ++c, --left)
        Mix(hash, *c);
}

// The parts of a statement's text between the literals of its slots.
template <typename Each>
void ForEachPart(const Shape& shape, Each each)
{
    int from = 0;
    for (const Shape::Slot& slot : shape.slots) {
        each(shape.text.mid(from, slot.from - from));
        from = slot.to;
    }
    each(shape.text.mid(from));
}

Shape ShapeOf(const QString& text, const QList<Token>& tokens, int begin, int end)
{
    Shape shape;
    if (end == begin || !tokens.at(begin).is("insert"))
        return shape;
    const int start = tokens.at(begin).begin;
    int depth = 0;       // of parentheses
    bool row = false;    // the open parenthesis at the statement's level holds a row of VALUES
    bool values = false; // VALUES met at the statement's own level
    int value = -1;
    for (int i = begin; i < end; ++i) {
        const Token& t = tokens.at(i);
        if (t.kind == Token::Marker) {
            return {}; // its parameter's number depends on the statements before it
        } else if (t.isSymbol("(")) {
            row = depth == 0 ? values : row;
            value += depth == 0 && row ? 1 : 0;
            ++depth;
        } else if (t.isSymbol(")")) {
            depth = qMax(0, depth - 1);
        } else if (t.isSymbol(",")) {
            value += depth == 1 && row ? 1 : 0;
        } else if (t.is("values") && depth == 0) {
            values = true;
        } else if ((t.kind == Token::String || t.kind == Token::Number) && depth == 1 && row) {
            const bool negative = tokens.at(i - 1).isSymbol("-");
            const Token& before = tokens.at(i - (negative ? 2 : 1));
            if (!(before.isSymbol("(") || before.isSymbol(",")) || i + 1 == end
                || !(tokens.at(i + 1).isSymbol(",") || tokens.at(i + 1).isSymbol(")")))
                continue;
            const LiteralClass literal = ClassOf(t, negative);
            if (literal.kind)
                shape.slots.append({i - begin, value, negative, literal, t.begin - start, t.end - start});
        }
    }
    if (shape.slots.isEmpty())
        return shape;
    shape.text = QStringView(text).mid(start, tokens.at(end - 1).end - start);
    quint64 hash = 0xcbf29ce484222325ULL;
    ForEachPart(shape, [&](QStringView part) { MixText(hash, part); });
    for (const Shape::Slot& slot : shape.slots) {
        Mix(hash, quint64(slot.token) << 32 ^ quint64(slot.value) << 1 ^ (slot.negative ? 1 : 0));
        Mix(hash, quint64(uchar(slot.literal.kind)) << 48 ^ quint64(slot.literal.before) << 24
                      ^ quint64(uint(slot.literal.after)) << 1 ^ (slot.literal.fitsInt ? 1 : 0));
    }
    shape.hash = hash;
    return shape;
}

// Whether two statements are of one shape: the same text but for the literals of their
// slots, which are alike in class. (The same text reads as the same tokens.)
bool SameShape(const Shape& one, const Shape& other)
{
    if (one.slots.size() != other.slots.size())
        return false;
    for (qsizetype i = 0; i < one.slots.size(); ++i)
        if (!one.slots.at(i).alike(other.slots.at(i)))
            return false;
    QVarLengthArray<QStringView, 9> parts;
    ForEachPart(one, [&](QStringView part) { parts.append(part); });
    qsizetype i = 0;
    bool same = true;
    ForEachPart(other, [&](QStringView part) { same = same && parts.at(i++) == part; });
    return same;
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
        if (!m_reader.next(m_begin, m_end))
            return false;
        const Shape shape = ShapeOf(m_text, tokens(), m_begin, m_end);
        if (shape.slots.isEmpty() || !find(m_checked, shape)) {
            CollectDatabases(*parse(), databases);
            if (!shape.slots.isEmpty())
                remember(m_checked, shape, Model{});
        }
        return true;
    }

    TsqlNodePtr next()
    {
        if (!m_reader.next(m_begin, m_end))
            return nullptr;
        const Shape shape = ShapeOf(m_text, tokens(), m_begin, m_end);
        if (shape.slots.isEmpty())
            return parse();
        if (const Known* known = find(m_models, shape))
            if (const TsqlNodePtr node = fromModel(shape, known->model))
                return node;
        TsqlNodePtr node = parse();
        remember(m_models, shape, model(shape, node));
        return node;
    }

private:
    struct Model
    {
        TsqlNodePtr node;  // none: the shape's statements are compiled each on its own
        QList<int> pieces; // per slot: its value's Text piece
    };
    // A shape met before: its first statement and what that gave.
    struct Known
    {
        QString text; // the statement's, which its shape views
        Shape shape;
        Model model;
    };

    QList<Token>& tokens() { return m_reader.tokens(); }
    const Token& token(int i) { return tokens().at(m_begin + i); } // of the statement

    TsqlNodePtr parse()
    {
        for (int i = m_begin; i < m_end; ++i)
            tokens()[i].own(); // the compiled form keeps names and texts beyond the batch's text
        TsqlNodePtr node = ParseStatement(m_text, tokens(), m_begin, m_end, m_markers, m_first);
        m_first = false;
        return node;
    }

    // A freshly compiled statement as the model of its shape, when each literal of the shape
    // is the whole of its value as the compiler writes it.
    Model model(const Shape& shape, const TsqlNodePtr& node)
    {
        const QList<int> values = ValuePieces(node->sql);
        Model model{node, {}};
        for (const Shape::Slot& slot : shape.slots) {
            const int piece = values.value(slot.value, -1);
            const QString sql = LiteralSql(token(slot.token), slot.negative);
            if (piece < 0 || sql.isEmpty() || node->sql.pieces().at(piece).text != sql)
                return Model{};
            model.pieces.append(piece);
        }
        return model;
    }

    TsqlNodePtr fromModel(const Shape& shape, const Model& model)
    {
        if (!model.node)
            return nullptr;
        auto node = std::make_shared<TsqlNode>(*model.node);
        const Token& first = tokens().at(m_begin);
        node->line = first.line;
        node->text = m_text.mid(first.begin, tokens().at(m_end - 1).end - first.begin);
        for (const Shape::Slot& slot : shape.slots) {
            const QString sql = LiteralSql(token(slot.token), slot.negative);
            if (sql.isEmpty())
                return nullptr;
            node->ownLiterals.append(sql);
        }
        node->model = model.node;
        node->modelLiterals = model.pieces;
        m_first = false;
        return node;
    }

    const Known* find(const QHash<quint64, Known>& kept, const Shape& shape)
    {
        const auto known = kept.constFind(shape.hash);
        if (known == kept.cend() || !SameShape(shape, known->shape))
            return nullptr;
        return &*known;
    }

    // Keeps what a shape gave, within bounds: a batch of many shapes starts over. (Two shapes
    // of one hash take turns.)
    void remember(QHash<quint64, Known>& kept, const Shape& shape, Model model)
    {
        if (kept.size() >= 256)
            kept.clear();
        Known& known = kept[shape.hash];
        known.text = shape.text.toString();
        known.shape = shape;
        known.shape.text = known.text;
        known.model = std::move(model);
    }

    const QString m_text;
    StatementReader m_reader;
    int m_begin = 0; // the statement's tokens among the reader's
    int m_end = 0;
    int m_markers = 0; // the "?" markers met so far, each bound to its own parameter
    bool m_first = true;
    QHash<quint64, Known> m_checked;
    QHash<quint64, Known> m_models;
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
