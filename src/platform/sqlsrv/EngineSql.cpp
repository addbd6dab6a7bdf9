// SQLite calls for the engine, and the translation of SQLite's messages into SQL Server's
// numbers and texts, so that callers see "Invalid object name 't_x'." (208) and not
// SQLite's "no such table".
#include "sqlsrv/EngineSql.h"
#include "sqlsrv/Exact.h"
#include "sqlsrv/ServerSqlite.h"
#include "sqlsrv/Functions.h"
#include "sqlsrv/Lexer.h"
#include "sqlsrv/Parser.h"
#include "sqlsrv/Splitter.h"
#include "vb/Variant.h"

#include <QDateTime>
#include <QRegularExpression>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// Returns the part after the last dot, so "t.a" gives "a"; a name with no dot comes back whole.
QString LastName(const QString& qualified)
{
    const int dot = int(qualified.lastIndexOf(u'.'));
    return dot < 0 ? qualified : qualified.mid(dot + 1);
}

// Only the main. and temp. prefixes that SQLite puts in its messages are removed; any other schema
// prefix stays.
QString WithoutSchema(const QString& qualified)
{
    for (const QString& prefix : {u"main."_s, u"temp."_s})
        if (qualified.startsWith(prefix))
            return qualified.mid(prefix.size());
    return qualified;
}

// Whether the statement's tokens name `name` as a table or an alias: neither before a dot,
// where a name qualifies a column, nor before an alias, which a table is then known by.
bool NamesTable(const QList<Token>& tokens, const QString& name)
{
    // Quoted names count, and so do bare words that are not reserved; keywords such as WHERE end a
    // candidate name.
    const auto isName = [](const Token& t) {
        return t.kind == Token::QuotedName || (t.kind == Token::Word && !IsReservedWord(t.text));
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens.at(i);
        const Token next = tokens.value(i + 1);
        // For example, in "SELECT x.k FROM t x" the first x is skipped because a dot follows it,
        // and t is skipped because the alias x follows it. The last x, followed by nothing,
        // matches.
        if (isName(t) && t.text.compare(name, Qt::CaseInsensitive) == 0 && !next.isSymbol(".") && !next.is("as")
            && !isName(next))
            return true;
    }
    return false;
}

// SQLite names a column it cannot find as the statement qualifies it ("x.k"). SQL Server
// tells a qualifier that names no table of the statement (4104) from a table without the
// column (207).
SqlError UnknownColumn(const QString& column, const QString& statement)
{
    // For example, "k" gives 207 with 'k'. "x.k" gives 207 if x names a table or alias of the
    // statement, and 4104 with the whole "x.k" otherwise.
    const int dot = int(column.lastIndexOf(u'.'));
    if (dot < 0 || NamesTable(Tokenize(statement), column.left(dot)))
        return SqlError(207, u"Invalid column name '%1'."_s.arg(column.mid(dot + 1)));
    return SqlError(4104, u"The multi-part identifier \"%1\" could not be bound."_s.arg(column));
}

// SQLite takes the qualifier of "x.*" for a table it cannot find. SQL Server tells one that
// names no table of the statement (107) from a table that does not exist (208).
SqlError UnknownTable(const QString& table, const QString& statement)
{
    const QList<Token> tokens = Tokenize(statement);
    // Looks for the pattern "table . *". If the qualifier is not a table or alias of the
    // statement, the result is 107; in every other case it is 208 for the table.
    for (qsizetype i = 0; i + 2 < tokens.size(); ++i)
        if (tokens.at(i).text.compare(table, Qt::CaseInsensitive) == 0 && tokens.at(i + 1).isSymbol(".")
            && tokens.at(i + 2).isSymbol("*") && !NamesTable(tokens, table))
            return SqlError(107, u"The column prefix '%1' does not match with a table name or alias name used in the query."_s.arg(
                                     tokens.at(i).text));
    return InvalidObjectName(table);
}

// The CREATE UNIQUE INDEX name (without its "table." prefix) of the index over `columns`
// ("t.a, t.b", as SQLite names them in its message); empty for a UNIQUE constraint.
QString UniqueIndexOn(sqlite3* db, const QString& table, const QString& columns)
{
    sqlite3_stmt* query = nullptr;
    // Matches unique indexes made by CREATE INDEX (origin 'c') whose columns, written as
    // "table.col, table.col", equal SQLite's message text exactly. ?1 is bound once and used
    // twice.
    const char* sql = "SELECT l.name FROM pragma_index_list(?1) AS l WHERE l.\"unique\" AND l.origin = 'c' "
                      "AND (SELECT group_concat(?1 || '.' || i.name, ', ') FROM pragma_index_info(l.name) AS i) = ?2";
    QString index;
    if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK) {
        BindValue(query, 1, table);
        BindValue(query, 2, columns);
        if (sqlite3_step(query) == SQLITE_ROW)
            index = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))).mid(table.size() + 1);
    }
    // Runs even when prepare failed; finalizing a null statement does nothing.
    sqlite3_finalize(query);
    return index;
}

// SQL Server's error for the rest of SQLite's failures; its own words never reach a user.
SqlError OtherFailure(sqlite3* db, const QString& message)
{
    // Messages are tested in order, and the first match decides; anything left over is mapped by
    // SQLite's result code.
    static const QRegularExpression arguments(uR"x(^wrong number of arguments to function (\w+)\(\))x"_s);
    if (const auto m = arguments.match(message); m.hasMatch())
        return SqlError(174, u"The %1 function requires a different number of arguments."_s.arg(m.captured(1)), 15);
    static const QRegularExpression position(uR"x(^(\d+)\w* ORDER BY term out of range)x"_s);
    if (const auto m = position.match(message); m.hasMatch())
        return SqlError(
            108,
            u"The ORDER BY position number %1 is out of range of the number of items in the select list."_s.arg(m.captured(1)),
            15);
    if (message.startsWith(u"cannot modify "_s) || message.startsWith(u"cannot UPDATE view"_s)
        || message.startsWith(u"cannot DELETE from view"_s) || message.startsWith(u"cannot INSERT into view"_s))
        return SqlError(4405, u"View or function is not updatable because the modification affects multiple base tables."_s);
    if (message.startsWith(u"CHECK constraint failed"_s) || message.startsWith(u"FOREIGN KEY constraint failed"_s))
        return SqlError(547, u"The statement conflicted with a constraint."_s);
    if (message == u"integer overflow"_s)
        return SqlError(8115, u"Arithmetic overflow error converting expression to data type int."_s);
    if (message == u"datatype mismatch"_s)
        return SqlError(245, u"Conversion failed when converting a value to data type int."_s);
    if (message.startsWith(u"unrecognized token: "_s) || message == u"incomplete input"_s)
        return SyntaxErrorNear(message.section(u'"', 1, 1));
    if (message.startsWith(u"too many columns"_s))
        return SqlError(1702, u"CREATE TABLE failed because column count exceeds the maximum allowed."_s);
    if (message.startsWith(u"string or blob too big"_s))
        return SqlError(8152, u"String or binary data would be truncated."_s);
    // Masking with 0xff drops the extended bits, so for example every kind of I/O error falls
    // under SQLITE_IOERR.
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_NOMEM: return OutOfMemory();
    case SQLITE_READONLY: return SqlError(3906, u"Failed to update database because the database is read-only."_s);
    case SQLITE_IOERR:
    case SQLITE_FULL: return SqlError(823, u"I/O error detected during read or write of the database file."_s, 24);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return SqlError(824, u"SQL Server detected a logical consistency-based I/O error in the database file."_s, 24);
    default: return SqlError(8624, u"Internal SQL Server error."_s);
    }
}

// The deepest nesting of parentheses in SQL text, outside quotes.
int NestingOf(const QByteArray& sql)
{
    // depth can drop below zero on an unbalanced ')', but deepest only ever grows as a '(' is
    // counted.
    int depth = 0;
    int deepest = 0;
    char quote = 0;
    for (const char c : sql) {
        // Inside quotes nothing is counted until the same quote character appears. A doubled quote
        // closes and at once reopens, so the count stays right.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ')') {
            --depth;
        }
    }
    return deepest;
}

// Nesting from which SQLite's parser stack (a hundred entries) may not hold a statement.
constexpr int DeepNesting = 30;

} // namespace

// Checks are ordered: storage errors come first, then errors raised by the engine's own functions,
// then specific SQLite message texts, then result codes. The fallback is OtherFailure. Moving a
// broad test ahead of a narrow one would change which SQL Server error a caller sees.
SqlError TranslateError(sqlite3* db, const QString& statement, const QString& database)
{
    if (std::optional<SqlError> storage = StorageError(db, database))
        return *storage;
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    const int code = sqlite3_errcode(db) & 0xff;
    const auto after = [&](const QString& prefix) { return message.mid(prefix.size()).trimmed(); };
    // The engine's functions fail with "tsql#<number>#<text>". The text may itself contain '#', so
    // the parts after the number are joined back; "tsql#8134#a#b" gives error 8134 with "a#b".
    const int function = int(message.indexOf(u"tsql#"_s));
    if (function >= 0) {
        const QStringList parts = message.mid(function).split(u'#');
        return SqlError(parts.value(1).toInt(), parts.mid(2).join(u'#'));
    }
    if (message.startsWith(u"no such table: "_s))
        return UnknownTable(WithoutSchema(after(u"no such table: "_s)), statement);
    if (message.startsWith(u"no such column: "_s))
        return UnknownColumn(after(u"no such column: "_s), statement);
    if (message.startsWith(u"ambiguous column name: "_s))
        return SqlError(209, u"Ambiguous column name '%1'."_s.arg(LastName(after(u"ambiguous column name: "_s))));
    // The name may be quoted or bare; group 2 takes it without its quotes.
    static const QRegularExpression exists(uR"x(^(table|view) "?([^"]*)"? already exists)x"_s);
    if (const auto m = exists.match(message); m.hasMatch())
        return SqlError(2714, u"There is already an object named '%1' in the database."_s.arg(m.captured(2)));
    static const QRegularExpression indexExists(uR"x(^index "?([^"]*)"? already exists)x"_s);
    if (const auto m = indexExists.match(message); m.hasMatch()) {
        const QString name = m.captured(1);
        // SQLite names the index "table.index": "t.ix" gives index 'ix' on table 't'. With no dot,
        // the whole name is the index and the table is empty.
        const int dot = int(name.indexOf(u'.'));
        return SqlError(1913,
                        u"The operation failed because an index or statistics with name '%1' already exists on table '%2'."_s.arg(
                            name.mid(dot + 1), name.left(qMax(dot, 0))));
    }
    // Decides only the closing word of the 515 message: UPDATE for an update statement, INSERT for
    // anything else.
    const bool update = statement.trimmed().startsWith(u"update"_s, Qt::CaseInsensitive);
    if (message.startsWith(u"NOT NULL constraint failed: "_s)) {
        const QString column = after(u"NOT NULL constraint failed: "_s);
        // The message names "table.column", split at the first dot; the database fills the middle
        // of the three-part name.
        const int dot = int(column.indexOf(u'.'));
        return SqlError(
            515,
            u"Cannot insert the value NULL into column '%1', table '%2.dbo.%3'; column does not allow nulls. %4 fails."_s.arg(
                column.mid(dot + 1), database, column.left(qMax(dot, 0)), update ? u"UPDATE"_s : u"INSERT"_s));
    }
    if (message.startsWith(u"UNIQUE constraint failed: "_s) || message.startsWith(u"PRIMARY KEY constraint failed"_s)) {
        // Only SQLITE_CONSTRAINT_UNIQUE counts as a unique key; any other extended code here is
        // reported as a primary-key violation on PK_<table>.
        const bool uniqueKey = sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE;
        const QString columns = after(u"UNIQUE constraint failed: "_s);
        const QString table = columns.left(qMax(int(columns.indexOf(u'.')), 0));
        if (!uniqueKey)
            return SqlError(
                2627,
                u"Violation of PRIMARY KEY constraint 'PK_%1'. Cannot insert duplicate key in object 'dbo.%1'."_s.arg(table), 14);
        // A unique index made with CREATE UNIQUE INDEX gives 2601 with that index's name; a UNIQUE
        // constraint, which has no such index, falls through to 2627.
        if (const QString index = UniqueIndexOn(db, table, columns); !index.isEmpty())
            return SqlError(
                2601, u"Cannot insert duplicate key row in object 'dbo.%1' with unique index '%2'."_s.arg(table, index), 14);
        return SqlError(
            2627, u"Violation of UNIQUE KEY constraint 'UQ_%1'. Cannot insert duplicate key in object 'dbo.%1'."_s.arg(table),
            14);
    }
    if (message.startsWith(u"no such function: "_s))
        return SqlError(195, u"'%1' is not a recognized built-in function name."_s.arg(after(u"no such function: "_s)), 15);
    if (message.startsWith(u"no such index: "_s))
        return SqlError(3701,
                        u"Cannot drop the index '%1', because it does not exist or you do not have permission."_s.arg(
                            WithoutSchema(after(u"no such index: "_s))),
                        11);
    if (message.startsWith(u"no such view: "_s))
        return SqlError(3701,
                        u"Cannot drop the view '%1', because it does not exist or you do not have permission."_s.arg(
                            WithoutSchema(after(u"no such view: "_s))),
                        11);
    // Either wording of SQLite's value-count mismatch in an INSERT gives 213.
    if (message.contains(u"values were supplied"_s) || message.contains(u"values for"_s))
        return SqlError(213, u"Column name or number of supplied values does not match table definition."_s);
    static const QRegularExpression viewColumns(uR"x(^expected (\d+) columns for '(.*)' but got (\d+))x"_s);
    // For example "expected 2 columns for 'v' but got 3" gives 8158 (more). Getting fewer, or an
    // equal count, gives 8159.
    if (const auto m = viewColumns.match(message); m.hasMatch())
        return m.captured(3).toInt() > m.captured(1).toInt()
                   ? SqlError(8158, u"'%1' has more columns than were specified in the column list."_s.arg(m.captured(2)))
                   : SqlError(8159, u"'%1' has fewer columns than were specified in the column list."_s.arg(m.captured(2)));
    if (message.startsWith(u"sub-select returns "_s))
        return SqlError(
            116, u"Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."_s);
    if (message.contains(u"do not have the same number of result columns"_s))
        return SqlError(
            205,
            u"All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number of expressions in their target lists."_s);
    static const QRegularExpression near(uR"x(^near "(.*)": syntax error)x"_s);
    if (const auto m = near.match(message); m.hasMatch())
        return SyntaxErrorNear(m.captured(1));
    if (message == u"parser stack overflow"_s || message.startsWith(u"Expression tree is too large"_s))
        return NestedTooDeeply();
    // The codes are tested only after the messages, so an interrupt or lock with a recognised
    // message is reported by that message.
    if (code == SQLITE_INTERRUPT)
        return QueryTimeout();
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return LockTimeout();
    if (message.startsWith(u"misuse of aggregate"_s))
        return SqlError(
            147,
            u"An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a select list, and the column being aggregated is an outer reference."_s,
            15);
    return OtherFailure(db, message);
}

// An uncached statement: prepared at once, finalized by the destructor.
Prepared::Prepared(sqlite3* db, const QString& sql, const QString& statement, const QString& database)
    : m_db(db), m_statement(statement), m_database(database)
{
    prepare(sql.toUtf8());
}

Prepared::Prepared(StatementCache& cache, sqlite3* db, const QString& sql, const QString& database, const QString& statement)
    : Prepared(cache, db, sql.toUtf8(), database, statement)
{
}

// A cached statement: reuses an idle statement for the same UTF-8 text when the cache has one,
// else prepares it. m_sql is kept as the key under which the destructor hands it back.
Prepared::Prepared(StatementCache& cache, sqlite3* db, const QByteArray& utf8, const QString& database, const QString& statement)
    : m_db(db), m_cache(&cache), m_sql(utf8), m_statement(statement), m_database(database)
{
    m_stmt = cache.take(m_sql);
    if (!m_stmt)
        prepare(m_sql);
}

void Prepared::prepare(const QByteArray& text)
{
    // On failure m_stmt is finalized and cleared, so the destructor never touches a half-made
    // statement.
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        // SQLite's parser gives up on deep nesting with a syntax error at times, rather than
        // its "parser stack overflow".
        if ((sqlite3_errcode(m_db) & 0xff) == SQLITE_ERROR && sqlite3_error_offset(m_db) >= 0 && NestingOf(text) >= DeepNesting)
            throw NestedTooDeeply();
        throw TranslateError(m_db, m_statement, m_database);
    }
}

Prepared::~Prepared()
{
    // A cached statement goes back to the cache for reuse; every other one is finalized here.
    if (m_cache && m_stmt)
        m_cache->give(m_sql, m_stmt);
    else
        sqlite3_finalize(m_stmt);
}

// Marks the statement taken, so a nested Prepared for the same text gets null while the first is
// in use and prepares its own copy.
sqlite3_stmt* StatementCache::take(const QByteArray& sql)
{
    const auto kept = m_statements.find(sql);
    if (kept == m_statements.end() || kept->taken)
        return nullptr;
    kept->taken = true;
    return kept->stmt;
}

void StatementCache::give(const QByteArray& sql, sqlite3_stmt* stmt)
{
    // Reset and cleared bindings let the next taker start from the first row with every parameter
    // NULL.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const auto kept = m_statements.find(sql);
    if (kept != m_statements.end()) {
        // Only the statement the entry holds is marked free again; a second copy, prepared while
        // the first was taken, is finalized.
        if (kept->stmt == stmt)
            kept->taken = false;
        else
            sqlite3_finalize(stmt); // a nested use of the same text
        return;
    }
    // A capacity of 0 or less means no limit. When full, the first idle entry in iteration order
    // is evicted; if every entry is taken, the returning statement is finalized instead of kept.
    if (m_capacity > 0 && m_statements.size() >= m_capacity) {
        const auto out = std::find_if(m_statements.begin(), m_statements.end(), [](const Kept& k) { return !k.taken; });
        if (out == m_statements.end()) {
            sqlite3_finalize(stmt);
            return;
        }
        sqlite3_finalize(out->stmt);
        m_statements.erase(out);
    }
    m_statements.insert(sql, Kept{stmt, false});
}

void StatementCache::clear()
{
    // Taken statements are left to their Prepared; its give later finds no entry and stores the
    // statement anew.
    for (const Kept& kept : std::as_const(m_statements))
        if (!kept.taken)
            sqlite3_finalize(kept.stmt);
    m_statements.clear();
}

namespace {

// A Decimal or Currency as the server's exact number: decimal of just its digits, or money.
std::optional<Exact> ExactOf(const QVariant& value)
{
    // Currency is bound as money with precision 19 and Currency::Scale places.
    if (value.metaType() == QMetaType::fromType<vb::Currency>())
        return Exact::OfType(value.value<vb::Currency>().units(), 19, vb::Currency::Scale, Exact::Money);
    if (value.metaType() != QMetaType::fromType<vb::Decimal>())
        return std::nullopt;
    const vb::Decimal number = value.value<vb::Decimal>();
    // Counts the digits of the unscaled units. For example, 123.45 (units 12345, scale 2) has 5
    // digits and precision 5; 0.005 (units 5, scale 3) has 1 digit and precision 3.
    int digits = 1;
    for (__int128 rest = number.units() / 10; rest != 0; rest /= 10)
        ++digits;
    return Exact::OfType(number.units(), qMax(digits, number.scale()), number.scale(), Exact::Decimal);
}

} // namespace

void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    // A null in any of three forms — an invalid variant, a null variant, or VB's Null — binds as
    // SQL NULL.
    if (!value.isValid() || value.isNull() || vb::IsNull(value)) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    // Exact numbers are bound as their encoded text, which ReadValue and ReadTyped later recognise
    // with IsExactText and turn back into Exact.
    if (const std::optional<Exact> exact = ExactOf(value)) {
        const QByteArray text = exact->encoded();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong: sqlite3_bind_int64(stmt, index, value.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(stmt, index, value.toDouble()); return;
    case QMetaType::QDateTime: {
        const QByteArray text = FormatDateTime(value.toDateTime()).toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate: {
        // A QDate is bound as midnight of that day in the stored datetime text.
        const QByteArray text = FormatDateTime(QDateTime(value.toDate(), QTime(0, 0))).toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// SQLite parameter names choose the source. ":n" is the n-th literal taken by TakeLiterals, "$n"
// is the n-th ADO marker, and any other name is looked up. Unnamed parameters are skipped and stay
// NULL. Both kinds of n count from 1.
void Prepared::bind(const QList<ado::Parameter>& markers, const std::function<QVariant(const QString&)>& lookup,
                    const QList<Literal>& literals)
{
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(m_stmt, i);
        if (!name)
            continue;
        if (name[0] == ':') {
            const Literal& literal = literals.at(std::atoi(name + 1) - 1);
            if (literal.isText)
                sqlite3_bind_text(m_stmt, i, literal.text.constData(), int(literal.text.size()), SQLITE_STATIC);
            else
                sqlite3_bind_int64(m_stmt, i, literal.number);
        } else if (name[0] == '$') {
            const int index = std::atoi(name + 1) - 1;
            if (index >= markers.size())
                throw SqlError(8178, u"The parameterized query expects parameter %1, which was not supplied."_s.arg(index + 1));
            const ado::Parameter& p = markers.at(index);
            QVariant value = p.value;
            // Binary parameters are turned into bytes so BindValue binds them as blobs rather than
            // text.
            if (p.type == ado::type::LongVarBinary || p.type == ado::type::VarBinary || p.type == ado::type::Binary)
                value = value.toByteArray();
            BindValue(m_stmt, i, value);
        } else {
            BindValue(m_stmt, i, lookup(QString::fromUtf8(name)));
        }
    }
}

namespace {

bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'@' || c == u'#';
}

} // namespace

// Copies sql to out while replacing each text literal, and each plain whole number met before any
// SELECT, with ":n". The values go to literals, numbered from its current size. Statements that
// differ only in such literals thus come out as the same text. inQuery is carried in and out, so
// once a "select" is seen, numbers in later calls stay in the text.
void TakeLiterals(QStringView sql, QString& out, QList<Literal>& literals, bool& inQuery)
{
    const auto parameter = [&](Literal literal) {
        literals.append(std::move(literal));
        out += u':' + QString::number(literals.size());
    };
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        qsizetype stop = i + 1;
        if (c == u'"' || c == u'\'') {
            // A quoted name or text to its closing quote (a doubled one stays inside).
            while (stop < sql.size() && !(sql.at(stop) == c && (stop + 1 >= sql.size() || sql.at(stop + 1) != c)))
                stop += sql.at(stop) == c ? 2 : 1;
            // An unterminated quote runs to the end of the text. Double-quoted names are copied
            // unchanged by the final append.
            stop = qMin(stop + 1, sql.size());
            if (c == u'\'') {
                QString value = sql.mid(i + 1, stop - i - 2).toString();
                value.replace(u"''"_s, u"'"_s);
                parameter({true, 0, value.toUtf8()});
                i = stop;
                continue;
            }
        } else if (IsNameCharacter(c) && !c.isDigit()) {
            while (stop < sql.size() && IsNameCharacter(sql.at(stop)))
                ++stop;
            const QStringView word = sql.mid(i, stop - i);
            if (word.compare(u"select"_s, Qt::CaseInsensitive) == 0)
                inQuery = true;
            // A blob (X'..') keeps its quotes with it.
            if (word.size() == 1 && (c == u'x' || c == u'X') && stop < sql.size() && sql.at(stop) == u'\'') {
                stop = sql.indexOf(u'\'', stop + 1);
                stop = stop < 0 ? sql.size() : stop + 1;
            }
        } else if (c.isDigit() || (c == u'.' && i + 1 < sql.size() && sql.at(i + 1).isDigit())) {
            const auto digits = [&] {
                while (stop < sql.size() && sql.at(stop).isDigit())
                    ++stop;
            };
            stop = i;
            digits();
            bool plain = true;
            if (stop < sql.size() && sql.at(stop) == u'.') {
                plain = false;
                ++stop;
                digits();
            }
            if (stop < sql.size() && (sql.at(stop) == u'e' || sql.at(stop) == u'E')) {
                plain = false;
                ++stop;
                if (stop < sql.size() && (sql.at(stop) == u'+' || sql.at(stop) == u'-'))
                    ++stop;
                digits();
            }
            qint64 number = 0;
            const bool whole = plain && !inQuery && ReadWholeNumber(sql.mid(i, stop - i), number);
            if (whole) {
                parameter({false, number, {}});
                i = stop;
                continue;
            }
        }
        out += sql.mid(i, stop - i);
        i = stop;
    }
}

bool Prepared::step()
{
    // Returns true for each row and false once the statement is done.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is translated before the reset, while the connection still reports the failed
    // step; the reset then leaves the statement ready for reuse.
    const SqlError error = TranslateError(m_db, m_statement, m_database);
    sqlite3_reset(m_stmt);
    throw error;
}

void Exec(sqlite3* db, const QString& sql, const QString& statement, const QString& database)
{
    const QByteArray text = sql.toUtf8();
    // When no statement text is given for error reporting, the SQL itself is used.
    if (sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw TranslateError(db, statement.isEmpty() ? sql : statement, database);
}

namespace {

// The digits and places ADO reports for a number column; other types keep 255.
void SetPrecision(ado::Column& column, const TsqlType& type)
{
    static const QHash<QString, std::pair<int, int>> numbers = {
        {u"int"_s, {10, 255}},     {u"integer"_s, {10, 255}}, {u"smallint"_s, {5, 255}},  {u"tinyint"_s, {3, 255}},
        {u"bigint"_s, {19, 255}},  {u"money"_s, {19, 4}},     {u"smallmoney"_s, {10, 4}}, {u"float"_s, {15, 255}},
        {u"real"_s, {7, 255}},     {u"datetime"_s, {23, 3}},  {u"smalldatetime"_s, {16, 0}},
    };
    if (type.name == u"decimal"_s || type.name == u"numeric"_s) {
        // A decimal with no precision reports 18, and a missing scale reports 0; types absent from
        // the table leave the column as it was.
        column.precision = type.precision > 0 ? type.precision : 18;
        column.numericScale = qMax(type.scale, 0);
        return;
    }
    const auto found = numbers.constFind(type.name);
    if (found != numbers.constEnd())
        std::tie(column.precision, column.numericScale) = *found;
}

} // namespace

// Maps a declared type to an ADO type and size. A size of 0 takes the declared length: varchar(20)
// gives 20, no length gives 1, and -2 gives 2147483647. Unknown types, including an empty declared
// type, come back as Empty.
ado::Column ColumnFor(const QString& name, const QString& declaredType)
{
    using namespace ado::type;
    const TsqlType type = ParseType(declaredType);
    struct Kind
    {
        int type;
        qint32 size; // 0: the declared length
    };
    static const QHash<QString, Kind> kinds = {
        {u"int"_s, {Integer, 4}},
        {u"integer"_s, {Integer, 4}},
        {u"smallint"_s, {SmallInt, 2}},
        {u"tinyint"_s, {17, 1}},
        {u"bigint"_s, {BigInt, 8}},
        {u"bit"_s, {Boolean, 2}},
        {u"decimal"_s, {Numeric, 19}},
        {u"numeric"_s, {Numeric, 19}},
        {u"money"_s, {Currency, 8}},
        {u"smallmoney"_s, {Currency, 4}},
        {u"float"_s, {Double, 8}},
        {u"real"_s, {Single, 4}},
        {u"datetime"_s, {DBTimeStamp, 16}},
        {u"smalldatetime"_s, {DBTimeStamp, 16}},
        {u"date"_s, {DBTimeStamp, 16}},
        {u"char"_s, {Char, 0}},
        {u"varchar"_s, {VarChar, 0}},
        {u"nchar"_s, {WChar, 0}},
        {u"nvarchar"_s, {VarWChar, 0}},
        {u"sysname"_s, {VarWChar, 128}},
        {u"text"_s, {LongVarChar, 2147483647}},
        {u"ntext"_s, {LongVarWChar, 1073741823}},
        {u"image"_s, {LongVarBinary, 2147483647}},
        {u"varbinary"_s, {VarBinary, 0}},
        {u"binary"_s, {Binary, 0}},
        {u"uniqueidentifier"_s, {Guid, 16}},
        {u"timestamp"_s, {Binary, 8}},
    };
    ado::Column column;
    column.name = name;
    const auto found = kinds.constFind(type.name);
    // An IDENTITY column ("INTEGER" in SQLite) of any whole-number type: its values decide.
    if (found == kinds.constEnd() || declaredType == u"INTEGER"_s) {
        column.type = Empty; // decided by the values
        return column;
    }
    column.type = found->type;
    column.definedSize = found->size ? found->size : (type.length == -2 ? 2147483647 : qMax(type.length, 1));
    SetPrecision(column, type);
    return column;
}

namespace {

QVariant ReadValue(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    // The value's type follows SQLite's storage class of this row, not the column's declared type.
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
    case SQLITE_NULL: return vb::Null();
    default: {
        const auto* text = sqlite3_column_text(stmt, i);
        const int size = sqlite3_column_bytes(stmt, i);
        // An exact number stays exact until its column's type is known (Typed).
        if (IsExactText(text, size))
            return QVariant::fromValue(*Exact::FromBytes(reinterpret_cast<const char*>(text), size));
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(text), size));
    }
    }
}

bool LooksLikeStoredDateTime(const QString& text)
{
    // Matches only the full form of four-digit year, two-digit month, day, hour, minute and
    // second, and three-digit milliseconds, separated as shown.
    static const QRegularExpression pattern(uR"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}$)"_s);
    return pattern.match(text).hasMatch();
}

bool IsExact(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<Exact>();
}

// A decimal as VB's Decimal holds it, at the column's places where they fit, so that every
// row of a column shows one scale. Places beyond Decimal's 28 are rounded away; a value
// whose whole part Decimal cannot hold is refused, never cut.
vb::Decimal ToDecimal(const Exact& exact, int columnScale)
{
    // A value whose units do not fit Decimal at all fails with 8115.
    std::optional<vb::Decimal> value = vb::Decimal::FromUnits(exact.units, exact.scale);
    if (!value)
        throw SqlError(8115, u"Arithmetic overflow error converting numeric to data type numeric."_s);
    // Adds one place at a time up to the column's scale, capped at Decimal's maximum; 1.5 in a
    // column of scale 3 becomes 1.500.
    while (value->scale() < qMin(columnScale, vb::Decimal::MaxScale)) {
        const std::optional<vb::Decimal> wider = vb::Decimal::FromUnits(value->units() * 10, value->scale() + 1);
        if (wider->scale() == value->scale())
            break; // a further place would not fit in 96 bits
        value = wider;
    }
    return *value;
}

// A money value as VB's Currency: both count ten-thousandths.
vb::Currency ToCurrency(const Exact& exact)
{
    const std::optional<vb::Decimal> value = vb::Decimal::FromUnits(exact.units, exact.scale);
    // Goes through Decimal; either conversion failing gives the money overflow error 8115.
    const std::optional<vb::Currency> money = value ? vb::Currency::FromDecimal(*value) : std::nullopt;
    if (!money)
        throw SqlError(8115, u"Arithmetic overflow error converting expression to data type money."_s);
    return *money;
}

// An exact value of a decimal or money column as ADO gives it.
QVariant HandOver(const Exact& exact, const ado::Column& column)
{
    if (column.type == ado::type::Currency)
        return QVariant::fromValue(ToCurrency(exact));
    return QVariant::fromValue(ToDecimal(exact, column.numericScale));
}

// A value as the column's type gives it to ADO.
QVariant Typed(const QVariant& value, const ado::Column& column)
{
    using namespace ado::type;
    // Nulls pass through for every type.
    if (vb::IsNull(value))
        return value;
    const int type = column.type;
    if (type == Numeric || type == Currency) {
        // A whole number among decimals (CASE) joins them exactly.
        const std::optional<Exact> exact =
            IsExact(value) ? *static_cast<const Exact*>(value.constData()) : Exact::FromText(value.toString());
        if (exact)
            return HandOver(*exact, column);
    }
    // An exact number in a column of any other type goes through double and is then typed again.
    if (IsExact(value))
        return Typed(QVariant(static_cast<const Exact*>(value.constData())->toDouble()), column);
    switch (type) {
    case Integer:
    case SmallInt:
    case 17: return QVariant(value.toInt());
    case BigInt: return QVariant(value.toLongLong());
    case Boolean: return QVariant(value.toLongLong() != 0);
    case Numeric:
    case Currency:
    case Double:
    case Single: return QVariant(value.toDouble());
    case DBTimeStamp: {
        const QDateTime when = ParseDateTime(value.toString());
        // Text that does not parse as a date is returned unchanged.
        return when.isValid() ? QVariant(when) : value;
    }
    case Binary:
    case VarBinary:
    case LongVarBinary: return QVariant(value.toByteArray());
    default: return QVariant(value.toString());
    }
}

// The type of a computed column of exact values: money when all are money, else numeric
// with room for the most whole digits and places among them.
void TypeByExactValues(ado::Column& column, const QVector<QVector<QVariant>>& rows, int i)
{
    using namespace ado::type;
    bool allMoney = true;
    int wholeDigits = 1;
    int places = 0;
    for (const auto& row : rows) {
        const QVariant& v = row.at(i);
        if (!IsExact(v))
            continue; // a whole number among decimals (CASE) fits in any decimal
        const Exact& exact = *static_cast<const Exact*>(v.constData());
        allMoney = allMoney && exact.isMoney();
        // For example, 12.5 (precision 3, scale 1) and 1234.05 (precision 6, scale 2) give 4 whole
        // digits and 2 places, so numeric(6,2).
        wholeDigits = qMax(wholeDigits, exact.precision - exact.scale);
        places = qMax(places, exact.scale);
    }
    column.type = allMoney ? Currency : Numeric;
    column.definedSize = allMoney ? 8 : 19;
    // Precision is capped at Exact::MaxPrecision; a money column is always 19 digits with 4
    // places.
    column.precision = allMoney ? 19 : qMin(wholeDigits + places, int(Exact::MaxPrecision));
    column.numericScale = allMoney ? 4 : places;
}

// A computed column's type, from its values: integers, doubles, exact numbers, stored
// datetimes or texts.
void TypeByValues(ado::Column& column, const QVector<QVector<QVariant>>& rows, int i)
{
    using namespace ado::type;
    // With nulls skipped, integers start the type, and a double turns it into Double. Texts and
    // bytes replace any number type, and of those two the later one wins.
    int type = Empty;
    qint32 size = 0;
    bool fitsInt = true;
    bool allDates = true;
    bool exact = false;
    for (const auto& row : rows) {
        const QVariant& v = row.at(i);
        if (vb::IsNull(v))
            continue;
        if (IsExact(v)) {
            exact = true;
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::LongLong:
            if (type == Empty)
                type = Integer;
            // Any value outside the 32-bit range, such as 3000000000, later makes the column
            // BigInt.
            fitsInt = fitsInt && v.toLongLong() == qint64(qint32(v.toLongLong()));
            break;
        case QMetaType::Double:
            if (type == Empty || type == Integer)
                type = Double;
            break;
        case QMetaType::QByteArray: type = LongVarBinary; break;
        default:
            type = VarWChar;
            allDates = allDates && LooksLikeStoredDateTime(v.toString());
            size = qMax(size, qint32(v.toString().size()));
        }
    }
    // Exact numbers mixed only with integers or nulls take an exact type; mixed with doubles they
    // become Double, and mixed with text they keep the column from being a datetime.
    if (exact && (type == Empty || type == Integer)) {
        TypeByExactValues(column, rows, i);
        return;
    }
    if (exact && type == VarWChar)
        allDates = false;
    if (type == Integer && !fitsInt)
        type = BigInt;
    if (type == VarWChar && allDates)
        type = DBTimeStamp;
    // A column of nulls only, or with no rows, is reported as Integer.
    if (type == Empty)
        type = Integer;
    column.type = type;
    // Size is the longest text, at least 1, for VarWChar; 4 for Integer; 16 for datetimes; and 8
    // for anything else, including bytes.
    column.definedSize = type == VarWChar ? qMax(size, 1) : type == Integer ? 4 : type == DBTimeStamp ? 16 : 8;
    static const QHash<int, QString> names = {
        {Integer, u"int"_s}, {BigInt, u"bigint"_s}, {Double, u"float"_s}, {DBTimeStamp, u"datetime"_s}};
    // Types absent from the names table look up an empty name, which SetPrecision leaves
    // unchanged.
    SetPrecision(column, TsqlType{names.value(type)});
}

// A declared column's value: an exact number goes straight to its Decimal or Currency.
QVariant ReadTyped(sqlite3_stmt* stmt, int i, const ado::Column& column)
{
    using namespace ado::type;
    // Exact text in a declared numeric or money column is handed over directly, without first
    // building an Exact variant.
    if ((column.type == Numeric || column.type == Currency) && sqlite3_column_type(stmt, i) == SQLITE_TEXT) {
        const auto* text = sqlite3_column_text(stmt, i);
        const int size = sqlite3_column_bytes(stmt, i);
        if (IsExactText(text, size))
            return HandOver(*Exact::FromBytes(reinterpret_cast<const char*>(text), size), column);
    }
    return Typed(ReadValue(stmt, i), column);
}

} // namespace

// Works in two passes. Declared columns are typed from their declared types and their values
// converted row by row. Columns with no usable declared type (Empty) keep raw values until every
// row is read, then get a type from those values and are converted. An error in step throws, and
// no rows are returned.
ado::RowSet Prepared::readAll()
{
    ado::RowSet set;
    const int count = sqlite3_column_count(m_stmt);
    set.columns.resize(count);
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        if (name.startsWith(u"__noname"_s))
            name.clear(); // a computed column without an alias has no name in SQL Server
        // SQLite gives no declared type for an expression, so ColumnFor finds nothing and the
        // column stays Empty.
        set.columns[i] = ColumnFor(name, QString::fromUtf8(sqlite3_column_decltype(m_stmt, i)));
    }
    // A declared column's values are handed over as they are read; a computed column's once
    // its values have told its type.
    while (step()) {
        QVector<QVariant> row(count);
        for (int i = 0; i < count; ++i) {
            const ado::Column& column = set.columns.at(i);
            row[i] = column.type == ado::type::Empty ? ReadValue(m_stmt, i) : ReadTyped(m_stmt, i, column);
        }
        set.rows.append(row);
    }
    for (int i = 0; i < count; ++i) {
        if (set.columns.at(i).type != ado::type::Empty)
            continue;
        // The type must be settled before the conversion loop, since Typed converts by column
        // type.
        TypeByValues(set.columns[i], set.rows, i);
        for (auto& row : set.rows)
            row[i] = Typed(row.at(i), set.columns.at(i));
    }
    return set;
}

} // namespace sqlsrv
