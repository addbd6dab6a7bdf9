// A DELETE that takes most rows of a large table. SQLite deletes row by row, taking each row
// out of the table and every index, while a DELETE without WHERE empties the table by
// freeing its pages: a few times cheaper when nearly all rows go (a carry-forward deletes
// the old years' balances and keeps the new year's opening rows). So the rows that stay are
// kept aside with their rowids, the table is emptied that way and they are put back, all
// inside the statement's savepoint, so that a failure anywhere restores every row. A delete
// on a large table first takes some thousand rows as every delete does; only one that goes on
// past them is judged, so that deletes of few rows pay next to nothing for the choice. One
// whose condition holds a sub-select is never judged: that would build the sub-select's rows
// again.
//
// The result is the row-by-row delete's: the same rows stay with the same rowids (IDENTITY
// values included) and the same count is reported. It is chosen only where nothing else sees
// the rows go: no SQLite trigger on the table (T-SQL triggers that are on stand there; one
// would also make SQLite delete row by row) and no enforced foreign key. The rows that stay
// are those for which the condition is not true (NULL included), decided by SQLite's CASE as
// its WHERE decides. Reading them evaluates the condition on every row left, as a delete that
// scans does; if that fails, or turns out to keep too many rows, the rest goes row by row
// after all, so that its errors are the ordinary delete's own.
#include "sqlsrv/EnginePrivate.h"
#include "sqlsrv/SqlError.h"

#include <QRegularExpression>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

// Below this many rows (by the span of the table's rowids) a delete goes row by row: the
// saving could not pay for deciding.
constexpr qint64 LargeTable = 20000;
// Rows a delete on a large table takes row by row before the rest is judged: deleting them
// costs some milliseconds, against which judging is little.
constexpr qint64 FirstRows = 5000;
// Rows looked at, spread over the table, to judge how many stay.
constexpr int SampleRows = 64;
// Keeping a row aside and putting it back costs about what deleting one or two rows does,
// and emptying the table little beside either: the mass delete is taken when at most a
// quarter of the sampled rows stay, and given up when more than a third of the table turns
// out to stay.
constexpr int SampleShareKept = 4;
constexpr int TableShareKept = 3;

const QString KeptRows = u"temp.__tsql_keptrows"_s;

// The target and the condition of a rendered "DELETE FROM <table> [AS <alias>] WHERE <cond>".
struct DeleteText
{
    QString alias; // " AS \"a\"" or empty
    QString condition;
};

std::optional<DeleteText> SplitDelete(const QString& sql, const QString& table)
{
    const QString head = u"DELETE FROM "_s + table;
    if (!sql.startsWith(head))
        return std::nullopt;
    qsizetype at = head.size();
    DeleteText parts;
    if (QStringView(sql).mid(at).startsWith(u" AS \""_s)) {
        qsizetype end = at + 5;
        while (end < sql.size() && (sql.at(end) != u'"' || (end + 1 < sql.size() && sql.at(end + 1) == u'"')))
            end += sql.at(end) == u'"' ? 2 : 1;
        if (end >= sql.size())
            return std::nullopt;
        parts.alias = sql.mid(at, end + 1 - at);
        at = end + 1;
    }
    const QString where = u" WHERE "_s;
    if (!QStringView(sql).mid(at).startsWith(where))
        return std::nullopt;
    parts.condition = sql.mid(at + where.size());
    // Judging a condition with a sub-select would build its rows again (a join's, an IN
    // list's) each time: its deletes go row by row.
    static const QRegularExpression subSelect(u"\\bSELECT\\b"_s, QRegularExpression::CaseInsensitiveOption);
    if (parts.condition.contains(subSelect))
        return std::nullopt;
    return parts;
}

} // namespace

std::optional<Engine::Private::MassDelete> Engine::Private::massDelete(const TsqlNode& node, const QByteArray& rendered)
{
    // The first rows go by DELETE ... LIMIT, which SQLite takes only when built for it.
    static const bool limits = sqlite3_compileoption_used("ENABLE_UPDATE_DELETE_LIMIT") != 0;
    if (!limits || !firing.isEmpty() || !rendered.startsWith("DELETE FROM "))
        return std::nullopt;
    MassDelete plan;
    plan.schema = node.object.isTemp() ? u"temp"_s : schemaOf(node.object.database);
    plan.table = plan.schema + u'.' + QuoteName(node.object.name);
    if (knownSmall(plan.schema, plan.table))
        return std::nullopt;
    const QString sql = QString::fromUtf8(rendered);
    const std::optional<DeleteText> parts = SplitDelete(sql, plan.table);
    if (!parts)
        return std::nullopt;
    plan.alias = parts->alias;
    plan.condition = parts->condition;
    plan.statement = sql;
    try {
        // Each alone, so that SQLite reads them off the table's ends.
        Prepared extent(ownStatements, db, u"SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)"_s.arg(plan.table),
                        current);
        if (!extent.step())
            return std::nullopt;
        plan.firstRow = sqlite3_column_int64(extent.handle(), 0);
        plan.span = sqlite3_column_type(extent.handle(), 0) == SQLITE_NULL
                        ? 0
                        : sqlite3_column_int64(extent.handle(), 1) - plan.firstRow + 1;
    } catch (const SqlError&) {
        return std::nullopt; // a view
    }
    if (plan.span < LargeTable) {
        smallTables.insert(plan.table,
                           {plan.span, sqlite3_total_changes64(db), triggerChecks.value(plan.schema).dataVersion, undoings});
        return std::nullopt;
    }
    return plan;
}

// Whether a table was found small and cannot have grown large since: this connection has
// not changed as many rows, none was put back by a rollback, and no other connection has
// committed to its file.
bool Engine::Private::knownSmall(const QString& schema, const QString& table) const
{
    const auto known = smallTables.constFind(table);
    if (known == smallTables.cend())
        return false;
    return known->span + (sqlite3_total_changes64(db) - known->changes) < LargeTable && known->undoings == undoings
           && (schema == u"temp"_s || known->dataVersion == triggerChecks.value(schema).dataVersion);
}

// Whether most rows that are left go, by a sample of rows spread over the table's rowids.
// The first rows deleted leave the rows that stay among them nearer together, so the sample
// finds them more often than they are: on a small table that errs towards the row-by-row
// delete, on a large one it is slight. The condition may fail on a row: the ordinary delete
// then tells how.
bool Engine::Private::mostRowsGo(const MassDelete& plan, const TsqlNode& node, const std::function<void(Prepared&)>& bind)
{
    const QString sample = u"WITH RECURSIVE \"__tsql_sample\"(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM \"__tsql_sample\" "
                           "WHERE i < %1) SELECT count(*), count(CASE WHEN %2 THEN NULL ELSE 1 END) FROM %3%4 WHERE rowid IN "
                           "(SELECT (SELECT rowid FROM %3 WHERE rowid >= %5 + i * %6 ORDER BY rowid LIMIT 1) FROM "
                           "\"__tsql_sample\")"_s.arg(QString::number(SampleRows - 1), plan.condition, plan.table, plan.alias,
                                                      QString::number(plan.firstRow), QString::number(plan.span / SampleRows));
    try {
        Prepared query(db, sample, node.text, current);
        bind(query);
        if (!query.step())
            return false;
        const qint64 sampled = sqlite3_column_int64(query.handle(), 0);
        const qint64 kept = sqlite3_column_int64(query.handle(), 1);
        return sampled > 0 && kept * SampleShareKept <= sampled;
    } catch (const SqlError&) {
        return false;
    }
}

// Whether the name is a table of the schema on which no trigger stands (T-SQL's live in
// temp) and whose rows no enforced foreign key ties.
bool Engine::Private::isPlainTable(const QString& schema, const QString& table)
{
    Prepared query(ownStatements, db,
                   u"SELECT EXISTS (SELECT 1 FROM "_s + schema
                       + u".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE) "
                         "AND NOT EXISTS (SELECT 1 FROM "_s
                       + schema
                       + u".sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE) "
                         "AND NOT EXISTS (SELECT 1 FROM temp.sqlite_master WHERE type = 'trigger' "
                         "AND tbl_name = ?1 COLLATE NOCASE) AND NOT (SELECT foreign_keys FROM pragma_foreign_keys)"_s,
                   current);
    BindValue(query.handle(), 1, table);
    return query.step() && sqlite3_column_int(query.handle(), 0) != 0;
}

QStringList Engine::Private::columnNames(const QString& schema, const QString& table)
{
    Prepared info(ownStatements, db, u"SELECT name FROM pragma_table_info(?1, ?2)"_s, current);
    BindValue(info.handle(), 1, table);
    BindValue(info.handle(), 2, SchemaName(schema));
    QStringList columns;
    while (info.step())
        columns.append(QuoteName(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.handle(), 0)))));
    return columns;
}

// Empties the table with SQLite's DELETE without WHERE, which frees its pages whole; gives
// the rows it held.
qint64 Engine::Private::emptyTable(const MassDelete& plan, const TsqlNode& node)
{
    Prepared(db, u"DELETE FROM "_s + plan.table, node.text, current).run();
    return sqlite3_changes64(db);
}

// Carries out a DELETE on a large table inside its savepoint and gives the rows deleted.
// The first rows go row by row (`rowByRow` with a LIMIT), as every delete of few rows does;
// only once that many have gone is the rest judged: most of the rows left going, the table
// is emptied and the rows that stay are put back; otherwise, or where the condition fails on
// a row or more rows stay than make it pay, the rest goes row by row too.
qint64 Engine::Private::deleteMostRows(const MassDelete& plan, const TsqlNode& node, const std::function<void(Prepared&)>& bind,
                                       const std::function<qint64()>& rowByRow)
{
    qint64 probed = 0;
    {
        Prepared first(userStatements, db, plan.statement + u" LIMIT "_s + QString::number(FirstRows), current, node.text);
        bind(first);
        first.run();
        probed = sqlite3_changes64(db);
    }
    if (probed < FirstRows)
        return probed;
    const QStringList columns = columnNames(plan.schema, node.object.name);
    const bool namesRowid = std::any_of(columns.cbegin(), columns.cend(), [](const QString& column) {
        return QStringList{u"\"rowid\""_s, u"\"oid\""_s, u"\"_rowid_\""_s}.contains(column, Qt::CaseInsensitive);
    });
    if (namesRowid || !isPlainTable(plan.schema, node.object.name) || !mostRowsGo(plan, node, bind))
        return probed + rowByRow();
    const sqlite3_int64 lastRow = sqlite3_last_insert_rowid(db);
    const auto restoreLastRow = qScopeGuard([&] { sqlite3_set_last_insert_rowid(db, lastRow); });
    const QString list = columns.join(u", "_s);
    // Columns without a type: SQLite keeps each value as it comes, in its stored form.
    // Dropped once done; where SQLite cannot drop it then (a statement of the connection still
    // reading), the next mass delete does.
    const QByteArray drop = (u"DROP TABLE IF EXISTS "_s + KeptRows).toUtf8();
    const auto dropKept = [&] { sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr); };
    dropKept();
    if (sqlite3_exec(db, (u"CREATE TEMP TABLE "_s + KeptRows + u" (__tsql_rid, "_s + list + u')').toUtf8().constData(), nullptr,
                     nullptr, nullptr)
        != SQLITE_OK)
        return probed + rowByRow();
    const qint64 keptAtMost = plan.span / TableShareKept;
    qint64 kept = 0;
    try {
        Prepared keep(db,
                      u"INSERT INTO "_s + KeptRows + u" SELECT rowid, * FROM "_s + plan.table + plan.alias
                          + u" WHERE CASE WHEN "_s + plan.condition + u" THEN 0 ELSE 1 END LIMIT "_s
                          + QString::number(keptAtMost + 1),
                      node.text, current);
        bind(keep);
        keep.run();
        kept = sqlite3_changes64(db);
    } catch (const SqlError&) {
        kept = -1;
    }
    if (kept < 0 || kept > keptAtMost) {
        dropKept();
        return probed + rowByRow();
    }
    const qint64 held = emptyTable(plan, node);
    if (InjectedFault("refill"))
        throw SqlError(823, u"I/O error detected during read or write of the database file."_s, 24);
    Prepared(db,
             u"INSERT INTO "_s + plan.table + u" (rowid, "_s + list + u") SELECT __tsql_rid, "_s + list + u" FROM "_s + KeptRows,
             node.text, current)
        .run();
    dropKept();
    return probed + held - kept;
}

} // namespace sqlsrv
