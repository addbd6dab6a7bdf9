// How the engine names things: which SQLite schema holds a database (attaching its file on
// demand), how a statement's tables are written for SQLite, and the system tables each
// database answers (sysobjects, sysfiles, syscolumns, sysindexes, master's sysdatabases),
// with object_id, OBJECTPROPERTY and sp_helptext.
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/EngineTypes.h"
#include "sqlsrv/Lexer.h"
#include "sqlsrv/SqlError.h"
#include "vb/Error.h"
#include "winfs/Paths.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

const char* const SystemTables[] = {
    "CREATE TABLE IF NOT EXISTS %1.__tsql_procedures (name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, "
    "definition TEXT NOT NULL, crdate TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS %1.__tsql_triggers (name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, "
    "table_name TEXT NOT NULL COLLATE NOCASE, events TEXT NOT NULL, definition TEXT NOT NULL, crdate TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS %1.__tsql_disabled_triggers (table_name TEXT NOT NULL COLLATE NOCASE, "
    "trigger_name TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY (table_name, trigger_name))",
};

} // namespace

void CreateSystemTables(sqlite3* db, const QString& schema)
{
    for (const char* sql : SystemTables)
        Exec(db, QString::fromLatin1(sql).arg(schema));
    CreateIdentityTable(db, schema);
}

void Engine::Private::ObjectId(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    AnswerFunction(context, [&] {
        const qint64 id = self->objectId(QString::fromUtf8(text));
        if (id)
            sqlite3_result_int64(context, id);
        else
            sqlite3_result_null(context);
    });
}

// OBJECT_NAME(id): the name sysobjects gives the id in the current database.
void Engine::Private::ObjectNameOf(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    AnswerFunction(context, [&] {
        const QString objects = self->sysObjects(self->schemaOf(QString()));
        Prepared query(self->db, u"SELECT name, id FROM "_s + objects + u" AS o WHERE id = ?1"_s, QString(), self->current);
        sqlite3_bind_int64(query.handle(), 1, sqlite3_value_int64(argv[0]));
        if (query.step())
            sqlite3_result_value(context, sqlite3_column_value(query.handle(), 0));
        else
            sqlite3_result_null(context);
    });
}

// OBJECTPROPERTY(id, 'IsUserTable'|'IsView'|'IsProcedure'|'IsTrigger'), from the
// ranges of ids that sysobjects gives each kind.
void Engine::Private::ObjectProperty(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* self = static_cast<Private*>(sqlite3_user_data(context));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    AnswerFunction(context, [&] {
        const qint64 id = sqlite3_value_int64(argv[0]);
        const QString property = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1]))).toLower();
        QString kind;
        if (id >= 2000000) {
            kind = u"TR"_s;
        } else if (id >= 1000000) {
            kind = u"P"_s;
        } else {
            Prepared query(self->db,
                           u"SELECT type FROM "_s + self->schemaOf(QString())
                               + u".sqlite_master WHERE rowid = ?1 AND type IN ('table', 'view')"_s,
                           QString(), self->current);
            sqlite3_bind_int64(query.handle(), 1, id);
            if (query.step())
                kind = sqlite3_column_text(query.handle(), 0)[0] == 'v' ? u"V"_s : u"U"_s;
        }
        static const QHash<QString, QString> kinds = {{u"isusertable"_s, u"U"_s},
                                                      {u"isview"_s, u"V"_s},
                                                      {u"isprocedure"_s, u"P"_s},
                                                      {u"istrigger"_s, u"TR"_s},
                                                      {u"istable"_s, u"U"_s}};
        if (kind.isEmpty() || !kinds.contains(property))
            sqlite3_result_null(context);
        else
            sqlite3_result_int(context, kinds.value(property) == kind ? 1 : 0);
    });
}

// The SQLite schema that holds a database's tables, attaching its file when needed.
QString Engine::Private::schemaOf(const QString& database)
{
    const QString name = database.isEmpty() ? current : database;
    if (name.compare(mainDatabase, Qt::CaseInsensitive) == 0)
        return u"main"_s;
    const QString key = name.toLower();
    if (attached.contains(key))
        return attached.value(key);
    if (inTransaction())
        throw SqlError(50000, QStringLiteral("Database '%1' cannot be opened inside a transaction.").arg(name));
    holdInUse(name);
    try {
        const QString path = catalog.hostDataFile(name);
        Prepared attach(db, u"ATTACH DATABASE ?1 AS "_s + QuoteName(name), QString(), current);
        BindValue(attach.handle(), 1, path);
        attach.run();
    } catch (...) {
        inUse.erase(key);
        throw;
    }
    attached.insert(key, QuoteName(name));
    syncTriggers(attached.value(key));
    return attached.value(key);
}

void Engine::Private::attachNamed(const QStringList& databases)
{
    if (inTransaction())
        return;
    for (const QString& database : databases) {
        try {
            schemaOf(database);
        } catch (const SqlError&) {
        }
    }
}

QString Engine::Private::SchemaName(const QString& schema)
{
    if (schema.size() < 2 || !schema.startsWith(u'"') || !schema.endsWith(u'"'))
        return schema;
    return schema.mid(1, schema.size() - 2).replace(u"\"\""_s, u"\""_s);
}

bool Engine::Private::exists(const QString& schema, const QString& table)
{
    Prepared query(ownStatements, db, u"SELECT 1 FROM "_s + schema + u".sqlite_master WHERE name = ?1 COLLATE NOCASE"_s, current);
    BindValue(query.handle(), 1, table);
    return query.step();
}

// ---- rendering -------------------------------------------------------------------
// SQLite text of a compiled statement. With `local`, tables of the statement's own
// database are named without a schema (for views, which are stored in that file).
// A table's column types by name and by "#position", read again only after its schema
// changed (SQLite's schema version goes back with a rolled-back change, too).
QHash<QString, QString> Engine::Private::columnTypes(const ObjectName& object)
{
    const QString pseudo = triggerTable(object);
    const ObjectName table = pseudo.isEmpty() ? object : ObjectName{QString(), pseudo, QString()};
    const QString quoted = table.isTemp() || !pseudo.isEmpty() ? u"temp"_s : schemaOf(table.database);
    const QString schema = SchemaName(quoted);
    const int version = schemaVersion(quoted);
    const QString key = schema + u'.' + LowerName(table.name);
    const auto known = tableColumns.constFind(key);
    if (known != tableColumns.cend() && known->schemaVersion == version)
        return known->types;
    QHash<QString, QString> types;
    Prepared info(ownStatements, db, u"SELECT name, type FROM pragma_table_info(?1, ?2)"_s, current);
    BindValue(info.handle(), 1, table.name);
    BindValue(info.handle(), 2, schema);
    for (int i = 0; info.step(); ++i) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.handle(), 1)));
        types.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.handle(), 0))).toLower(), type);
        types.insert(u'#' + QString::number(i), type);
    }
    tableColumns.insert(key, TableColumns{version, types});
    return types;
}

// Asked before every change of rows: each schema's query is kept prepared on its own, out of
// the statement cache.
int Engine::Private::schemaVersion(const QString& schema)
{
    sqlite3_stmt*& query = versionQueries[schema];
    if (!query) {
        const QByteArray sql = (u"PRAGMA "_s + schema + u".schema_version"_s).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &query, nullptr) != SQLITE_OK) {
            sqlite3_finalize(query);
            query = nullptr;
            versionQueries.remove(schema);
            throw TranslateError(db, QString(), current);
        }
    }
    const int rc = sqlite3_step(query);
    const int version = rc == SQLITE_ROW ? sqlite3_column_int(query, 0) : 0;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const SqlError error = TranslateError(db, QString(), current);
        sqlite3_reset(query);
        throw error;
    }
    sqlite3_reset(query);
    return version;
}

// Before the connection closes or lets go of a database.
void Engine::Private::forgetCatalog()
{
    ownStatements.clear();
    userStatements.clear();
    tableColumns.clear();
    knownIdentities.clear();
    shapedRenderings.clear();
    smallTables.clear();
    for (sqlite3_stmt* query : std::as_const(versionQueries))
        sqlite3_finalize(query);
    versionQueries.clear();
}

// A value written into a column is stored as SQL Server keeps it there: a datetime in one
// form, "yyyy-mm-dd hh:mi:ss.mmm", whatever form it came in (a text that is no date fails
// with 241), a decimal rounded to the column's scale, a whole number without its fraction,
// a float or real as a binary floating-point number (a real rounded to single precision),
// and a text only when it fits the column's length (8152 otherwise).
QString Engine::Private::valueConversion(const SqlPiece& mark, Placement& placement)
{
    // Each column's call is kept while the target's column types are the same.
    if (!valueCalls.types.isSharedWith(valueTypes)) {
        valueCalls.types = valueTypes;
        valueCalls.calls.clear();
        valueCalls.literals.clear();
    }
    auto known = valueCalls.calls.constFind(mark.text);
    if (known == valueCalls.calls.cend()) {
        const QString declared = valueTypes.value(mark.text.toLower());
        auto call = conversionCalls.constFind(declared);
        if (call == conversionCalls.cend()) {
            static const QStringList dates = {u"datetime"_s, u"smalldatetime"_s, u"date"_s};
            static const QStringList numbers = {u"decimal"_s, u"numeric"_s, u"money"_s, u"smallmoney"_s, u"int"_s,
                                                u"smallint"_s, u"tinyint"_s, u"bigint"_s, u"bit"_s,        u"float"_s,
                                                u"real"_s};
            const TsqlType type = ParseType(declared);
            QString open;
            if (dates.contains(type.name))
                open = u"tsql_convert('datetime', "_s;
            else if (numbers.contains(type.name))
                open = u"tsql_convert("_s + QuoteText(type.declaration()) + u", "_s;
            else if (type.isText() && type.length > 0)
                open = u"tsql_fit("_s + QuoteText(type.declaration()) + u", "_s;
            call = conversionCalls.insert(declared, Conversion{open, type});
        }
        known = valueCalls.calls.insert(mark.text, *call);
    }
    if (known->open.isEmpty() || !mark.type)
        return known->open;
    if (mark.type->kind != OperandType::Known || !mark.type->literal || !placement.typed())
        return placement.holdsAlready(mark.type, known->type) ? QString() : known->open;
    auto held = valueCalls.literals.find(mark.type.get());
    if (held == valueCalls.literals.end() || held->column != mark.text) {
        if (valueCalls.literals.size() >= 4096)
            valueCalls.literals.clear();
        held =
            valueCalls.literals.insert(mark.type.get(), {mark.type, mark.text, placement.holdsAlready(mark.type, known->type)});
    }
    return held->holds ? QString() : known->open;
}

// Whether every value of a column of type `from` is already stored as a column of type `to`
// keeps it: the same type, a wider whole-number type, or a variable-length text that fits.
bool Engine::Private::KeepsStoredForm(const TsqlType& to, const TsqlType& source)
{
    if (source.name.isEmpty())
        return false;
    static const QStringList integers = {u"tinyint"_s, u"smallint"_s, u"int"_s, u"bigint"_s};
    const auto rank = [](const QString& name) { return integers.indexOf(name == u"integer"_s ? u"int"_s : name); };
    if (rank(to.name) >= 0 && rank(source.name) >= 0)
        return rank(source.name) <= rank(to.name);
    static const QStringList varying = {u"varchar"_s, u"nvarchar"_s};
    // (A varchar counts a character past Latin-1 twice, an nvarchar once.)
    if (varying.contains(to.name) && varying.contains(source.name) && (to.name == u"nvarchar"_s || source.name == u"varchar"_s))
        return to.length == -2 || (source.length >= 0 && source.length <= to.length);
    return to.name == source.name && to.length == source.length && to.precision == source.precision && to.scale == source.scale;
}

// Whether a column of that name in one of the statement's tables holds Unicode text.
bool Engine::Private::holdsUnicode(const SqlText& sql, const QString& column)
{
    static const QStringList unicode = {u"nchar"_s, u"nvarchar"_s, u"ntext"_s};
    for (const SqlPiece& piece : sql.pieces())
        if (piece.kind == SqlPiece::Table && unicode.contains(ParseType(columnTypes(piece.object).value(column.toLower())).name))
            return true;
    return false;
}

// What one rendering of a statement carries from piece to piece.
struct Rendering
{
    Rendering(Engine::Private& engine, const SqlText& sql, bool local, QList<Literal>* literals)
        : sql(sql), local(local), literals(literals), placement(engine, sql, !local)
    {}
    const SqlText& sql;
    bool local;
    QList<Literal>* literals;
    QList<int>* pieceLiterals = nullptr;
    // A view's text is kept: its forms must not depend on the column types of today.
    Placement placement;
    QString text;
    bool first = true;
    std::optional<QString> columnList; // an INSERT's, and where its source begins
    qsizetype sourceAt = 0;
    QStringList closings; // of the values written into columns, innermost last
    bool inQuery = false; // a value's sub-select, whose numbers may stand for positions
};

QString Engine::Private::render(const SqlText& sql, bool local, QList<Literal>* literals, QList<int>* pieceLiterals)
{
    Rendering rendering(*this, sql, local, literals);
    if (pieceLiterals) {
        pieceLiterals->fill(-1, sql.pieces().size());
        rendering.pieceLiterals = pieceLiterals;
    }
    renderPieces(sql.pieces(), rendering);
    // An INSERT's columns, with its rows: the numbering of an IDENTITY column may take both.
    if (rendering.columnList)
        return rendering.text.left(rendering.sourceAt) + insertion(*rendering.columnList, rendering.text.mid(rendering.sourceAt));
    return rendering.text;
}

namespace {

// The one piece naming the statement's target when the rest are texts, a column list, rows
// and values whose types are literals' or unknown: what such a statement renders to depends
// on nothing but its target (its column types, its reference) and the numbering of its
// IDENTITY column. -1 for any other.
int SoleTable(const SqlText& sql)
{
    int table = -1;
    const QList<SqlPiece>& pieces = sql.pieces();
    for (int p = 0; p < pieces.size(); ++p) {
        const SqlPiece& piece = pieces.at(p);
        switch (piece.kind) {
        case SqlPiece::Text:
        case SqlPiece::ValueClose:
        case SqlPiece::ColumnList:
        case SqlPiece::RowStart: break;
        case SqlPiece::ValueOpen:
            if (piece.type && !(piece.type->kind == OperandType::Known && piece.type->literal))
                return -1;
            break;
        case SqlPiece::Table:
            if (table >= 0)
                return -1;
            table = p;
            break;
        default: return -1;
        }
    }
    return table;
}

// The literal a value's text is, taken out as TakeLiterals takes it; false for a text that is
// not one literal alone. The forms a shape's literals take (a whole number, a quoted text)
// are read here directly.
bool TakeSoleLiteral(QStringView sql, Literal& literal)
{
    if (ReadWholeNumber(sql, literal.number)) {
        literal.isText = false;
        literal.text.clear();
        return true;
    }
    if (sql.size() >= 2 && sql.front() == u'\'' && sql.back() == u'\'') {
        const QStringView inside = sql.mid(1, sql.size() - 2);
        qsizetype quotes = 0;
        bool paired = true;
        for (qsizetype i = 0; paired && i < inside.size(); ++i) {
            if (inside.at(i) == u'\'') {
                paired = i + 1 < inside.size() && inside.at(i + 1) == u'\'';
                ++i;
                ++quotes;
            }
        }
        if (paired) {
            literal.isText = true;
            literal.number = 0;
            literal.text = quotes ? inside.toString().replace(u"''"_s, u"'"_s).toUtf8() : inside.toUtf8();
            return true;
        }
    }
    QString out;
    QList<Literal> taken;
    bool inQuery = false;
    TakeLiterals(sql, out, taken, inQuery);
    if (taken.size() != 1 || out != u":1"_s)
        return false;
    literal = std::move(taken.first());
    return true;
}

} // namespace

QByteArray Engine::Private::renderChange(const TsqlNode& node, QList<Literal>& literals)
{
    if (!node.model || !firing.isEmpty())
        return render(node.ownSql(), false, &literals).toUtf8();
    const auto kept = std::find_if(shapedRenderings.begin(), shapedRenderings.end(),
                                   [&](const ShapedRendering& r) { return r.model == node.model; });
    const int table = kept != shapedRenderings.end() ? kept->table : SoleTable(node.sql);
    if (table < 0)
        return render(node.ownSql(), false, &literals).toUtf8();
    const SqlPiece& target = node.sql.pieces().at(table);
    const QString reference = tableReference(target.object, target.source);
    const QString identity = drawing < 0 ? QString() : numbering.at(drawing)->column;
    if (kept != shapedRenderings.end() && kept->valueTypes.isSharedWith(valueTypes) && kept->current == current
        && kept->target == reference && kept->drawing == drawing && kept->identityColumn == identity
        && kept->insertColumns == insertColumns) {
        QList<Literal> own = kept->literals;
        bool taken = true;
        for (int i = 0; taken && i < node.modelLiterals.size(); ++i)
            taken = TakeSoleLiteral(node.ownLiterals.at(i), own[kept->literalOf.at(i)]);
        if (taken) {
            literals = std::move(own);
            return kept->sql;
        }
    }
    ShapedRendering now{node.model, table, valueTypes, current, reference, drawing, identity, insertColumns, {}, {}, {}};
    QList<int> pieceLiterals;
    now.sql = render(node.ownSql(), false, &literals, &pieceLiterals).toUtf8();
    if (kept != shapedRenderings.end())
        shapedRenderings.erase(kept);
    for (const int piece : node.modelLiterals) {
        if (pieceLiterals.at(piece) < 0)
            return now.sql;
        now.literalOf.append(pieceLiterals.at(piece));
    }
    now.literals = literals;
    if (shapedRenderings.size() >= 8)
        shapedRenderings.removeLast();
    shapedRenderings.prepend(std::move(now));
    return shapedRenderings.first().sql;
}

void Engine::Private::renderPieces(const QList<SqlPiece>& pieces, Rendering& r)
{
    for (const SqlPiece& piece : pieces) {
        if (piece.kind == SqlPiece::Text) {
            if (r.literals && !r.closings.isEmpty()) {
                const qsizetype before = r.literals->size();
                const qsizetype at = r.text.size();
                TakeLiterals(piece.text, r.text, *r.literals, r.inQuery);
                if (r.pieceLiterals && &pieces == &r.sql.pieces() && r.literals->size() == before + 1
                    && QStringView(r.text).mid(at) == QString(u':' + QString::number(before + 1)))
                    (*r.pieceLiterals)[&piece - pieces.constData()] = int(before);
            } else
                r.text += piece.text;
        } else if (piece.kind == SqlPiece::ValueOpen) {
            const QString call = valueConversion(piece, r.placement);
            r.text += call;
            r.closings.append(call.isEmpty() ? QString() : u")"_s);
        } else if (piece.kind == SqlPiece::ValueClose) {
            r.text += r.closings.takeLast();
            r.inQuery = r.inQuery && !r.closings.isEmpty();
        } else if (piece.kind == SqlPiece::ColumnList) {
            r.columnList = piece.text;
            r.sourceAt = r.text.size();
        } else if (piece.kind == SqlPiece::RowStart) {
            r.text += drawnValue();
        } else if (piece.kind == SqlPiece::UnicodeColumn) {
            r.text += holdsUnicode(r.sql, piece.text) ? u'1' : u'0';
        } else if (piece.kind == SqlPiece::Choice) {
            renderPieces(r.placement.part(piece).pieces(), r);
        } else if (piece.kind == SqlPiece::DerivedTable) {
            continue;
        } else if (piece.kind == SqlPiece::GroupColumn) {
            if (r.placement.lacksColumn(piece.text))
                throw SqlError(207, u"Invalid column name '%1'."_s.arg(piece.text));
            if (piece.part != 0)
                throw SqlError(piece.part, piece.object.name);
            r.text += QuoteName(piece.text);
        } else if (r.local && !r.first && !piece.object.isTemp() && piece.object.database.isEmpty()) {
            r.text += QuoteName(piece.object.name);
        } else {
            r.text += tableReference(piece.object, piece.source);
        }
        r.first = r.first && (piece.kind == SqlPiece::Text || piece.kind == SqlPiece::Choice);
    }
}

QString Engine::Private::triggerTable(const ObjectName& object) const
{
    if (firing.isEmpty() || !object.database.isEmpty())
        return QString();
    const QString name = LowerName(object.name);
    if (name != u"inserted"_s && name != u"deleted"_s)
        return QString();
    const Trigger& trigger = triggers.value(firing.last());
    return name == u"inserted"_s ? trigger.inserted : trigger.deleted;
}

QString Engine::Private::tableReference(const ObjectName& object, bool source)
{
    if (object.isTemp())
        return u"temp."_s + QuoteName(object.name);
    if (const QString pseudo = triggerTable(object); !pseudo.isEmpty())
        return u"temp."_s + QuoteName(pseudo);
    const QString name = LowerName(object.name);
    if (name == u"sysdatabases"_s)
        return schemaOf(u"master"_s) + u'.' + QuoteName(object.name);
    if (source) {
        if (object.owner.compare(u"information_schema"_s, Qt::CaseInsensitive) == 0)
            return informationSchema(name, object.database);
        if (name == u"sysobjects"_s)
            return sysObjects(schemaOf(object.database));
        if (name == u"sysfiles"_s)
            return sysFiles(object.database.isEmpty() ? current : object.database);
        if (name == u"syscolumns"_s)
            return sysColumns(schemaOf(object.database));
        if (name == u"sysindexes"_s)
            return sysIndexes(schemaOf(object.database));
    }
    return schemaOf(object.database) + u'.' + QuoteName(object.name);
}

QString Engine::Private::sysObjects(const QString& schema)
{
    QString sql = u"(SELECT name COLLATE NOCASE AS name, id, xtype, xtype AS type, 1 AS uid, parent_obj, crdate FROM ("
                  "SELECT name, rowid AS id, CASE type WHEN 'view' THEN 'V' ELSE 'U' END AS xtype, 0 AS parent_obj, "
                  "NULL AS crdate FROM %1.sqlite_master WHERE type IN ('table', 'view') "
                  "AND substr(name, 1, 7) NOT IN ('sqlite_', '__tsql_')"_s.arg(schema);
    if (exists(schema, u"__tsql_procedures"_s))
        sql += u" UNION ALL SELECT name, 1000000 + rowid, 'P', 0, crdate FROM %1.__tsql_procedures"_s.arg(schema);
    if (exists(schema, u"__tsql_triggers"_s))
        sql += u" UNION ALL SELECT t.name, 2000000 + t.rowid, 'TR', m.rowid, t.crdate FROM %1.__tsql_triggers AS t "
               "LEFT JOIN %1.sqlite_master AS m ON m.type = 'table' AND m.name = t.table_name"_s.arg(schema);
    return sql + u"))"_s;
}

// A file's size as sysfiles gives it: in 8-KB pages, a started page counted whole.
qint64 Engine::Private::filePages(const QString& database, const DatabaseFile& file)
{
    QString host;
    if (!file.isLog) {
        host = catalog.hostDataFile(database);
    } else {
        try {
            host = winfs::ToHostPath(file.physicalName);
        } catch (const vb::Error&) {
            return 0; // a log file no mapping reaches has nothing in it for us
        }
    }
    return (QFileInfo(host).size() + 8191) / 8192;
}

// status: 2 a disk file, 0x40 the log, 0x8000 made with the database (every file here is).
QString Engine::Private::sysFiles(const QString& database)
{
    QStringList rows;
    for (const DatabaseFile& file : catalog.databaseFiles(database))
        rows.append(u"SELECT %1 AS fileid, %2 AS name, %3 AS filename, %4 AS status, %5 AS size, %6 AS groupid"_s.arg(file.fileId)
                        .arg(QuoteText(file.logicalName), QuoteText(file.physicalName))
                        .arg(file.isLog ? 0x8042 : 0x8002)
                        .arg(filePages(database, file))
                        .arg(file.isLog ? 0 : 1));
    if (rows.isEmpty())
        rows.append(u"SELECT 0 AS fileid, '' AS name, '' AS filename, 0 AS status, 0 AS size, 0 AS groupid WHERE 0"_s);
    return u"(SELECT fileid, name COLLATE NOCASE AS name, filename, status, size, groupid FROM ("_s + rows.join(u" UNION ALL "_s)
           + u"))"_s;
}

QString Engine::Private::sysColumns(const QString& schema)
{
    return u"(SELECT m.rowid AS id, p.name COLLATE NOCASE AS name, p.cid + 1 AS colid, p.type AS typename, "
           "1 - p.\"notnull\" AS isnullable FROM %1.sqlite_master AS m JOIN pragma_table_info(m.name, %2) AS p "
           "WHERE m.type IN ('table', 'view') AND substr(m.name, 1, 7) NOT IN ('sqlite_', '__tsql_'))"_s.arg(
               schema, QuoteText(SchemaName(schema)));
}

QString Engine::Private::sysIndexes(const QString& schema)
{
    return u"(SELECT t.rowid AS id, substr(i.name, length(i.tbl_name) + 2) COLLATE NOCASE AS name, 2 AS indid "
           "FROM %1.sqlite_master AS i JOIN %1.sqlite_master AS t ON t.type = 'table' AND t.name = i.tbl_name "
           "WHERE i.type = 'index' AND i.sql IS NOT NULL)"_s.arg(schema);
}

ObjectName ObjectNamed(const QString& qualified)
{
    const QList<Token> tokens = Tokenize(qualified);
    QStringList parts;
    for (const Token& t : tokens) {
        if (t.kind == Token::Word || t.kind == Token::QuotedName)
            parts.append(t.text);
        else if (t.isSymbol(".") && !parts.isEmpty() && t.begin > 0 && qualified.at(t.begin - 1) == u'.')
            parts.append(QString());
    }
    if (parts.isEmpty())
        return ObjectName();
    return ObjectName{parts.size() >= 3 ? parts.at(parts.size() - 3) : QString(), parts.last(), {}};
}

qint64 Engine::Private::objectId(const QString& qualified)
{
    const ObjectName object = ObjectNamed(qualified);
    if (object.name.isEmpty())
        return 0;
    const QString schema = object.isTemp() ? u"temp"_s : schemaOf(object.database);
    Prepared query(db, u"SELECT name, id FROM "_s + sysObjects(schema) + u" AS o WHERE name = ?1"_s, QString(), current);
    BindValue(query.handle(), 1, object.name);
    return query.step() ? sqlite3_column_int64(query.handle(), 1) : 0;
}

void Engine::Private::ensureSystemTables(const QString& schema)
{
    CreateSystemTables(db, schema);
}

void Engine::Private::helpText(const QString& object)
{
    const QString schema = schemaOf(QString());
    QString definition;
    for (const char* table : {"__tsql_procedures", "__tsql_triggers"}) {
        if (!definition.isEmpty() || !exists(schema, QString::fromLatin1(table)))
            continue;
        Prepared query(db, u"SELECT definition FROM "_s + schema + u'.' + QString::fromLatin1(table) + u" WHERE name = ?1"_s,
                       QString(), current);
        BindValue(query.handle(), 1, object);
        if (query.step())
            definition = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query.handle(), 0)));
    }
    if (definition.isEmpty())
        throw SqlError(15009,
                       QStringLiteral("The object '%1' does not exist in database '%2' or is invalid for this operation.")
                           .arg(object, current),
                       16);
    ado::Result result;
    result.hasRows = true;
    result.countSent = !noCount;
    result.rowSet.columns.append(ado::Column{u"Text"_s, ado::type::VarWChar, 255});
    // One row per line, each keeping its line break, as SQL Server lists a definition.
    int start = 0;
    while (start < definition.size()) {
        int end = int(definition.indexOf(u'\n', start));
        end = end < 0 ? int(definition.size()) : end + 1;
        result.rowSet.rows.append({QVariant(definition.mid(start, end - start))});
        start = end;
    }
    rowCount = result.rowSet.rows.size();
    if (results)
        results->append(result);
}

} // namespace sqlsrv
