// The INFORMATION_SCHEMA views as SQL Server 7 has them (TABLES, COLUMNS, VIEWS), answered
// from a database's own catalogue by sub-selects, as sysobjects is; scripts test whether a
// table or column exists through them.
#include "sqlsrv/EnginePrivate.h"

namespace sqlsrv {

namespace {

// Each fact is a QVariant so that one left unset stays invalid, which TypeFact returns as SQL
// NULL; a type therefore carries only the facts that apply to it.
struct TypeFacts
{
    QString name;           // DATA_TYPE
    QVariant maximumLength; // CHARACTER_MAXIMUM_LENGTH
    QVariant octetLength;   // CHARACTER_OCTET_LENGTH
    QVariant precision;     // NUMERIC_PRECISION
    QVariant radix;         // NUMERIC_PRECISION_RADIX
    QVariant scale;         // NUMERIC_SCALE
    // DATETIME_PRECISION: set only for datetime (3) and smalldatetime (0).
    QVariant datetimePrecision;
};

// What INFORMATION_SCHEMA.COLUMNS tells of a column's declared type (as SQLite keeps it).
TypeFacts FactsOf(const QString& declared)
{
    TsqlType type = ParseType(declared);
    // Reported as int, the column then takes int's precision 10 and scale 0 from the table below.
    if (type.name == u"integer"_s) // an IDENTITY column
        type.name = u"int"_s;
    TypeFacts facts;
    facts.name = type.name;
    // Precision and scale reported for whole-number, money and bit types; for each of them the
    // radix is 10.
    static const QHash<QString, QPair<int, int>> exact = {
        {u"int"_s, {10, 0}},   {u"smallint"_s, {5, 0}},    {u"tinyint"_s, {3, 0}}, {u"bigint"_s, {19, 0}},
        {u"money"_s, {19, 4}}, {u"smallmoney"_s, {10, 4}}, {u"bit"_s, {1, 0}},
    };
    if (type.isText() || type.name == u"binary"_s || type.name == u"varbinary"_s) {
        // A length of -2 reports 2147483647; any other length below 1 reports 1, so varchar with
        // no length gives a maximum length of 1.
        const int length = type.length == -2 ? 2147483647 : qMax(type.length, 1);
        const bool wide = type.name.startsWith(u'n');
        facts.maximumLength = length;
        // Wide types (names starting with n) take two bytes a character unless doubling would pass
        // the int range. For example nvarchar(50) gives 50 and 100, and a length of -2 gives
        // 2147483647 for both.
        facts.octetLength = wide && length < 1073741824 ? length * 2 : length;
    } else if (type.name == u"decimal"_s || type.name == u"numeric"_s) {
        // With no precision given, decimal reports 18, and a missing scale reports 0. For example
        // decimal(10,2) gives 10, 10 and 2.
        facts.precision = type.precision >= 0 ? type.precision : 18;
        facts.radix = 10;
        facts.scale = qMax(type.scale, 0);
    } else if (exact.contains(type.name)) {
        facts.precision = exact.value(type.name).first;
        facts.radix = 10;
        facts.scale = exact.value(type.name).second;
    } else if (type.name == u"float"_s || type.name == u"real"_s) {
        // Float precision counts binary digits: 53 for float and 24 for real, with radix 2 and no
        // scale.
        facts.precision = type.name == u"real"_s ? 24 : 53;
        facts.radix = 2;
    } else if (type.name == u"datetime"_s || type.name == u"smalldatetime"_s) {
        facts.datetimePrecision = type.name == u"datetime"_s ? 3 : 0;
    }
    // Any type not named above, such as uniqueidentifier, carries only its name.
    return facts;
}

} // namespace

// tsql_type_fact(declared type, n): the n-th of TypeFacts, for INFORMATION_SCHEMA.COLUMNS.
void Engine::Private::TypeFact(sqlite3_context* context, int, sqlite3_value** argv)
{
    const TypeFacts facts = FactsOf(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))));
    // The order here must match the column names in informationSchema, since the second argument
    // picks by position.
    const QVariant values[] = {facts.name,  facts.maximumLength, facts.octetLength,      facts.precision,
                               facts.radix, facts.scale,         facts.datetimePrecision};
    const int index = sqlite3_value_int(argv[1]);
    // An index outside 0–6 gives NULL, as does any fact left unset for the type.
    const QVariant value = index >= 0 && index < int(std::size(values)) ? values[index] : QVariant();
    if (!value.isValid()) {
        sqlite3_result_null(context);
    } else if (value.typeId() == QMetaType::Int) {
        sqlite3_result_int(context, value.toInt());
    } else {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

// Returns a parenthesised sub-select that can stand in for INFORMATION_SCHEMA.<view> in a FROM
// clause. The view name must be in lower case, and an empty database means the current one.
QString Engine::Private::informationSchema(const QString& view, const QString& database)
{
    const QString schema = schemaOf(database);
    const QString catalog = QuoteText(database.isEmpty() ? current : database);
    // Both excluded prefixes are exactly seven characters, so one substr test hides SQLite's own
    // tables and the engine's __tsql_ tables alike.
    const QString tables =
        u"%1.sqlite_master AS m WHERE m.type IN ('table', 'view') AND substr(m.name, 1, 7) NOT IN ('sqlite_', '__tsql_')"_s.arg(
            schema);
    if (view == u"tables"_s)
        return u"(SELECT %1 AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE NOCASE AS TABLE_NAME, "
               "CASE m.type WHEN 'view' THEN 'VIEW' ELSE 'BASE TABLE' END AS TABLE_TYPE FROM %2)"_s.arg(catalog, tables);
    if (view == u"views"_s)
        return u"(SELECT %1 AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE NOCASE AS TABLE_NAME, "
               "m.sql AS VIEW_DEFINITION, 'NONE' AS CHECK_OPTION, 'NO' AS IS_UPDATABLE FROM %2 AND m.type = 'view')"_s.arg(
                   catalog, tables);
    if (view == u"columns"_s) {
        QString facts;
        static const char* const names[] = {"DATA_TYPE",         "CHARACTER_MAXIMUM_LENGTH", "CHARACTER_OCTET_LENGTH",
                                            "NUMERIC_PRECISION", "NUMERIC_PRECISION_RADIX",  "NUMERIC_SCALE",
                                            "DATETIME_PRECISION"};
        // An IDENTITY column's declared type is kept with its numbering.
        const bool numbered = exists(schema, u"__tsql_identity"_s);
        // When the identity table exists, the type kept there for an INTEGER column replaces
        // SQLite's declared type, so an IDENTITY column reports its real whole-number type.
        const QString type = numbered ? u"coalesce(i.type, p.type)"_s : u"p.type"_s;
        // Adds seven columns, each of the form ", tsql_type_fact(type, i) AS NAME", in the order
        // TypeFact expects.
        for (int i = 0; i < int(std::size(names)); ++i)
            facts += u", tsql_type_fact(%1, %2) AS %3"_s.arg(type).arg(i).arg(QLatin1String(names[i]));
        // ORDINAL_POSITION is cid + 1 because SQLite counts columns from 0. A default is wrapped
        // in parentheses, as SQL Server shows it. An INTEGER primary key counts as NOT NULL
        // because it can never hold NULL.
        return u"(SELECT %1 AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE NOCASE AS TABLE_NAME, "
               "p.name COLLATE NOCASE AS COLUMN_NAME, p.cid + 1 AS ORDINAL_POSITION, "
               "CASE WHEN p.dflt_value IS NULL THEN NULL ELSE '(' || p.dflt_value || ')' END AS COLUMN_DEFAULT, "
               "CASE WHEN p.\"notnull\" OR p.pk AND p.type = 'INTEGER' THEN 'NO' ELSE 'YES' END AS IS_NULLABLE%2, "
               "NULL AS CHARACTER_SET_CATALOG, NULL AS CHARACTER_SET_SCHEMA, NULL AS CHARACTER_SET_NAME, "
               "NULL AS COLLATION_CATALOG, NULL AS COLLATION_SCHEMA, NULL AS COLLATION_NAME, "
               "NULL AS DOMAIN_CATALOG, NULL AS DOMAIN_SCHEMA, NULL AS DOMAIN_NAME "
               "FROM %3.sqlite_master AS m JOIN pragma_table_info(m.name, %4) AS p%5 "
               "WHERE m.type IN ('table', 'view') AND substr(m.name, 1, 7) NOT IN ('sqlite_', '__tsql_'))"_s.arg(
                   catalog, facts, schema, QuoteText(SchemaName(schema)),
                   numbered ? u" LEFT JOIN %1.__tsql_identity AS i ON p.type = 'INTEGER' AND i.table_name = m.name"_s.arg(schema)
                            : QString());
    }
    // Any other view, for example "routines", fails as the unknown object
    // INFORMATION_SCHEMA.ROUTINES.
    throw InvalidObjectName(u"INFORMATION_SCHEMA."_s + view.toUpper());
}

} // namespace sqlsrv
