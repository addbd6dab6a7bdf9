// UPDATE ... FROM and DELETE ... FROM ... JOIN: which target rows change and how often, the
// target named by alias or by table, triggers, @@ROWCOUNT and failures, in every form the
// compiler chooses (SQLite's own UPDATE ... FROM, a correlated EXISTS, the rowid forms);
// and that the common shapes compile to the native forms, checked on the compiled text and
// on SQLite's query plan.
#include "TsqlFixture.h"

#include "sqlsrv/EnginePrivate.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

// Every test gets the same t and s from SetUp. Tests that change t either roll the change back or
// restore the rows they delete, so each case starts from those rows.
class JoinedChangesTest : public TsqlTest
{
protected:
    // t: 1..4; s joins 1 twice, 2 once, 3 with nulls and 9 (no row of t) once.
    void SetUp() override
    {
        TsqlTest::SetUp();
        // v is 0 on every row of t and amount is NULL. Row 1 of t matches two rows of s, so an
        // update can take either one's value. Row 3's s row is all NULL, and s id 9 has no row in
        // t.
        run(u"create table t (id int not null primary key, v int not null default 0, w varchar(10), amount decimal(18,2))\n"
            "create table s (id int, x int, name varchar(20), amount decimal(18,4))\n"
            "insert t (id, w) values (1, 'a')\ninsert t (id, w) values (2, 'b')\n"
            "insert t (id, w) values (3, 'c')\ninsert t (id, w) values (4, 'd')\n"
            "insert s values (1, 10, 'ten', 1.125)\ninsert s values (1, 11, 'eleven', 1.125)\n"
            "insert s values (2, 20, 'twenty', 2.5)\ninsert s values (3, null, null, null)\n"
            "insert s values (9, 90, 'ninety', 9)"_s);
    }
    QStringList table() { return rows(u"select id, v, w, amount from t order by id"_s); }
    // @@ROWCOUNT is read in the same batch, right after the statement. If no row comes back,
    // value(0) gives an empty string, and its toLongLong gives 0.
    qint64 rowCount(const QString& statement) { return rows(statement + u"\nselect @@rowcount"_s).value(0).toLongLong(); }
    // The statement's compiled SQLite text, its tables named without a schema (and typed
    // forms as they are where types are not known).
    static QString Compiled(const QString& statement)
    {
        // Only the first statement of the parsed batch is used, and its parsed tree is taken to be
        // a Parsed.
        const auto parsed = std::static_pointer_cast<const Parsed>(ParseBatch(statement).first().parsed);
        QString text;
        Write(parsed->node->sql.pieces(), text);
        return text;
    }
    // Text pieces are copied as they are, and tables are written by their quoted name alone. A
    // Choice writes its part of the fallback form, recursing, so the text is the form used when
    // nothing more is known. Pieces of any other kind add nothing.
    static void Write(const QList<SqlPiece>& pieces, QString& text)
    {
        for (const SqlPiece& piece : pieces)
            if (piece.kind == SqlPiece::Text)
                text += piece.text;
            else if (piece.kind == SqlPiece::Table)
                text += QuoteName(piece.object.name);
            else if (piece.kind == SqlPiece::Choice)
                Write(piece.form->forms.at(piece.form->fallback).at(piece.part).pieces(), text);
    }
    // SQLite's plan for the compiled statement, on the test's database.
    QString plan(const QString& statement)
    {
        // A second connection to the same database file. Only what the test has committed is
        // visible to it, and RegisterFunctions lets the compiled text's function calls prepare.
        sqlite3* db = nullptr;
        sqlite3_open(catalog->hostDataFile(u"AIS2026"_s).toUtf8().constData(), &db);
        RegisterFunctions(db);
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = (u"EXPLAIN QUERY PLAN "_s + Compiled(statement)).toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        QStringList lines;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            lines.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return lines.join(u'\n');
    }
};

TEST_F(JoinedChangesTest, UpdatesEachJoinedTargetRowOnceWithOneOfItsSourceRows)
{
    struct Case
    {
        QString statement;
        QStringList v; // t.v of rows 1..4 afterwards; "10|11": either
        qint64 count;
    };
    // Each target row changes once, however many source rows it joins. For example, in the first
    // case row 1 matches two s rows, row 3 matches one with NULLs and row 4 matches none, so the
    // count is 3, not 4. With t left or right joined to s, row 4 is also counted and gets -1,
    // while a source row with no target, such as 9, is never counted.
    const Case cases[] = {
        {u"update t set v = isnull(s.x, -1) from t join s on t.id = s.id"_s, {u"10|11"_s, u"20"_s, u"-1"_s, u"0"_s}, 3},
        {u"update a set v = b.x from t as a inner join s b on a.id = b.id where b.x > 10"_s,
         {u"11"_s, u"20"_s, u"0"_s, u"0"_s},
         2},
        {u"update t set v = s.x from s where t.id = s.id and s.x is not null"_s, {u"10|11"_s, u"20"_s, u"0"_s, u"0"_s}, 2},
        {u"update t set v = isnull(s.x, -1) from s left join t on s.id = t.id"_s, {u"10|11"_s, u"20"_s, u"-1"_s, u"0"_s}, 3},
        {u"update t set v = isnull(s.x, -1) from t left join s on s.id = t.id"_s, {u"10|11"_s, u"20"_s, u"-1"_s, u"-1"_s}, 4},
        {u"update t set v = isnull(s.x, -1) from s right join t on s.id = t.id"_s, {u"10|11"_s, u"20"_s, u"-1"_s, u"-1"_s}, 4},
        {u"update x set v = 5 from t x where x.id in (2, 4)"_s, {u"0"_s, u"5"_s, u"0"_s, u"5"_s}, 2},
        {u"update x set v = y.id from t x join t y on y.id = x.id + 1"_s, {u"2"_s, u"3"_s, u"4"_s, u"0"_s}, 3},
        {u"update t set v = 7 from t join s on t.id = s.id where s.id = 9"_s, {u"0"_s, u"0"_s, u"0"_s, u"0"_s}, 0},
    };
    for (const Case& c : cases) {
        // Every case runs inside a transaction and is rolled back, so each starts from the rows
        // SetUp made. The values are read before the rollback.
        run(u"begin tran"_s);
        EXPECT_EQ(rowCount(c.statement), c.count) << c.statement.toStdString();
        const QStringList values = rows(u"select v from t order by id"_s);
        run(u"rollback"_s);
        ASSERT_EQ(values.size(), 4);
        // A value passes if it is any of the alternatives written with "|" for that row.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(c.v.at(i).split(u'|').contains(values.at(i)))
                << c.statement.toStdString() << " row " << i + 1 << ": " << values.at(i).toStdString();
    }
}

TEST_F(JoinedChangesTest, ComputesEveryNewValueFromTheRowsAsTheyWere)
{
    // Each row reads the next row round, with 4 reading 1. Every new v is computed from the old
    // values: rows 1 to 3 get 0 + 100 and row 4 gets 1 + 100. Had row 1's new 100 been seen, row 4
    // would get 200. w likewise takes a.v before the change, so it is '1' for row 1 and '0' for
    // the rest.
    run(u"update t set v = 1 where id = 1\n"
        "update a set v = b.v + 100, w = convert(varchar(10), a.v) from t a join t b on b.id = a.id % 4 + 1"_s);
    EXPECT_EQ(rows(u"select id, v, w from t order by id"_s),
              (QStringList{u"1|100|1"_s, u"2|100|0"_s, u"3|100|0"_s, u"4|101|0"_s}));
}

TEST_F(JoinedChangesTest, DeletesEachJoinedTargetRowOnce)
{
    struct Case
    {
        QString statement;
        QStringList left; // the ids of t that stay
    };
    // Each case gives the ids that remain, and the count must be 4 minus that many. For example,
    // putting b.x > 10 in ON leaves row 3's match and row 4 without a join, so the IS NULL test
    // removes both. In the comma join, only a.id 1 and 2 find s ids 2 and 3.
    const Case cases[] = {
        {u"delete t from t join s on t.id = s.id"_s, {u"4"_s}},
        {u"delete a from t as a join s as b on a.id = b.id where b.x >= 11"_s, {u"3"_s, u"4"_s}},
        {u"delete a from t as a left join s as b on a.id = b.id where b.id is null"_s, {u"1"_s, u"2"_s, u"3"_s}},
        {u"delete a from t as a left join s as b on a.id = b.id where b.x is null"_s, {u"1"_s, u"2"_s}},
        {u"delete a from t as a left join s as b on a.id = b.id where (b.x is null) and b.name is null and b.x is null"_s,
         {u"1"_s, u"2"_s}},
        {u"delete a from t as a left join s as b on a.id = b.id and b.x > 10 where b.id is null"_s, {u"1"_s, u"2"_s}},
        {u"delete a from t as a left join s as b on a.id = b.id where b.x is null and a.w < 'd' and a.w < 'd'"_s,
         {u"1"_s, u"2"_s, u"4"_s}},
        {u"delete t from s join t on t.id = s.id where s.name like 't%'"_s, {u"3"_s, u"4"_s}},
        {u"delete t from s left join t on t.id = s.id where s.x is null"_s, {u"1"_s, u"2"_s, u"4"_s}},
        {u"delete a from t a where a.w in ('b', 'd')"_s, {u"1"_s, u"3"_s}},
        {u"delete t from s right join t on t.id = s.id where s.id is null or s.x = 20"_s, {u"1"_s, u"3"_s}},
        {u"delete a from t a, s b where b.id = a.id + 1"_s, {u"3"_s, u"4"_s}},
        {u"delete a from t a join s b on a.id = b.id where a.id between 1 and 2 or b.x is null"_s, {u"4"_s}},
        {u"delete a from t a join s b on a.id = b.id where a.id between 2 and 3 and b.name like 't%'"_s,
         {u"1"_s, u"3"_s, u"4"_s}},
        {u"delete a from t a left join s b on a.id = b.id where not a.w in ('a', 'b') and isnull(b.x, 0) = 0"_s,
         {u"1"_s, u"2"_s}},
    };
    for (const Case& c : cases) {
        run(u"begin tran"_s);
        EXPECT_EQ(rowCount(c.statement), 4 - c.left.size()) << c.statement.toStdString();
        EXPECT_EQ(rows(u"select id from t order by id"_s), c.left) << c.statement.toStdString();
        run(u"rollback"_s);
    }
}

// The settlement's shape: a bill goes when the non-zero amounts of its lines sum to zero or
// it has none, including one whose lines are not all zero.
TEST_F(JoinedChangesTest, DeletesByTheSumsOfAGroupedDerivedTable)
{
    run(u"create table line (hid int, amount decimal(18,2))\n"
        "insert line values (1, 1.50)\ninsert line values (1, -1.50)\n"
        "insert line values (2, 1.50)\ninsert line values (2, 0)\n"
        "insert line values (3, 0)\ninsert line values (3, 0)\n"
        "insert line values (9, 0)"_s);
    // The WHERE on b1 drops zero lines before grouping. Row 1 sums 1.50 and -1.50 to 0, row 2 sums
    // to 1.50, and rows 3 (only zeros) and 4 (no lines) get no group, so b.amount is NULL for
    // them. Row 4 fails a.w < 'd', so rows 1 and 3 go.
    const QString settle = u"delete a from t as a left join (select a1.id, isnull(sum(b1.amount),0) as amount from t as a1 "
                           "left join line as b1 on a1.id=b1.hid where (b1.amount <>0 ) group by a1.id) as b "
                           "on a.id=b.id where a.w < 'd' and (b.amount=0 or b.amount is null)"_s;
    EXPECT_EQ(rowCount(settle), 2);
    EXPECT_EQ(rows(u"select id from t order by id"_s), (QStringList{u"2"_s, u"4"_s}));
    // Rows 1 and 3 are put back, with v at its default and amount NULL, for the cases that follow.
    run(u"insert t (id, w) values (1, 'a')\ninsert t (id, w) values (3, 'c')"_s);

    // A bill without lines joins no group: each of the derived table's columns is null for
    // it, a count and a constant too; a group that fails HAVING is no group.
    const std::pair<QString, QStringList> cases[] = {
        {u"delete a from t as a left join (select a1.id, count(*) as n from t as a1 join line as b1 on a1.id = b1.hid "
         "group by a1.id) as b on a.id = b.id where b.n is null"_s,
         {u"1"_s, u"2"_s, u"3"_s}},
        {u"delete a from t as a left join (select a1.id, sum(b1.amount) as s from t as a1 join line as b1 on a1.id = b1.hid "
         "group by a1.id having sum(b1.amount) > 0) as b on a.id = b.id where b.id is null"_s,
         {u"2"_s}},
        {u"delete a from t as a left join (select a1.id, 1 as one, max(b1.amount) as m from t as a1 join line as b1 "
         "on a1.id = b1.hid group by a1.id) as b on b.id = a.id where b.one is null or b.m = 0"_s,
         {u"1"_s, u"2"_s}},
        {u"delete a from t as a left join (select a1.id, count(*) as n from t as a1 join line as b1 on a1.id = b1.hid "
         "group by a1.id) as b on a.id = b.id where isnull(b.n, 0) = 2 and a.id > 1"_s,
         {u"1"_s, u"4"_s}},
    };
    for (const auto& [statement, left] : cases) {
        run(u"begin tran"_s);
        EXPECT_EQ(rowCount(statement), 4 - left.size()) << statement.toStdString();
        EXPECT_EQ(rows(u"select id from t order by id"_s), left) << statement.toStdString();
        run(u"rollback"_s);
    }
}

TEST_F(JoinedChangesTest, FiresTriggersOncePerTargetRow)
{
    run(u"create table t_log (event varchar(10), id int, v int)"_s);
    run(u"create trigger tu on t for update as insert t_log select 'new', id, v from inserted "
        "insert t_log select 'old', id, v from deleted"_s);
    run(u"create trigger td on t for delete as insert t_log select 'gone', id, v from deleted"_s);
    // Rows 1 and 2 change, with row 2 getting 20 + 1. Row 3's NULL x is filtered out, and row 4
    // joins nothing.
    run(u"update t set v = s.x + 1 from t join s on t.id = s.id where s.x is not null"_s);
    EXPECT_EQ(rows(u"select event, id from t_log order by id, event"_s),
              (QStringList{u"new|1"_s, u"old|1"_s, u"new|2"_s, u"old|2"_s}));
    EXPECT_EQ(rows(u"select v from t_log where event = 'new' and id = 2"_s), QStringList{u"21"_s});
    // Row 1 joins two rows of s but is logged as gone only once.
    run(u"delete from t_log\ndelete a from t a join s b on a.id = b.id"_s);
    EXPECT_EQ(rows(u"select event, id from t_log order by id"_s), (QStringList{u"gone|1"_s, u"gone|2"_s, u"gone|3"_s}));
}

TEST_F(JoinedChangesTest, AFailedRowLeavesNothingChanged)
{
    run(u"create table big (id int, n bigint, tag varchar(20))\n"
        "insert big values (1, 5, 'ok')\ninsert big values (2, 3000000000, 'toolongforthecolumn')\n"
        "insert big values (3, 5, 'x')"_s);
    // Each join reaches a row whose value fails: 3000000000 does not fit int, the 19-character tag
    // does not fit varchar(10), row 3's NULL cannot go into v, s.x / s.x makes both ids 1 (a
    // duplicate key), and 'ten' is not an int. Earlier rows of the same statement must not stay
    // changed.
    const std::pair<QString, int> cases[] = {
        {u"update t set v = big.n from t join big on t.id = big.id"_s, 8115},
        {u"update t set w = big.tag from t join big on t.id = big.id"_s, 8152},
        {u"update t set v = s.x from t join s on t.id = s.id"_s, 515},
        {u"update t set id = s.x / s.x from t join s on t.id = s.id where s.x is not null"_s, 2627},
        {u"update t set v = s.name from t join s on t.id = s.id"_s, 245},
    };
    const QStringList before = table();
    for (const auto& [statement, number] : cases) {
        EXPECT_EQ(errorOf(statement), number) << statement.toStdString() << ": " << lastError.toStdString();
        EXPECT_EQ(table(), before) << statement.toStdString();
    }
}

TEST_F(JoinedChangesTest, ConvertsAValueOnlyWhereItsTypeDiffersFromTheColumns)
{
    // The decimal(18,4) source is stored in the column's own scale: row 4 copies row 2's value
    // through a self-join, and it converts to text as 2.50.
    run(u"update t set amount = s.amount, w = s.name from t join s on t.id = s.id where s.id = 2\n"
        "update a set amount = b.amount from t a join t b on b.id = 2 where a.id = 4"_s);
    EXPECT_EQ(rows(u"select id, amount, w from t where id in (2, 4) order by id"_s),
              (QStringList{u"2|2.5|twenty"_s, u"4|2.5|d"_s}));
    EXPECT_EQ(rows(u"select convert(varchar, amount) from t where id = 4"_s), QStringList{u"2.50"_s});

    // Each entry is the target type, the source type, and whether the stored value is kept as it
    // is. The stored form is kept for the same decimal, a narrower integer, a shorter varchar,
    // varchar into nvarchar and the same datetime. It is not kept for a larger scale, a wider
    // integer, a longer varchar, nvarchar into varchar, a char of another length, another type or
    // an empty type.
    const std::tuple<const char*, const char*, bool> kept[] = {
        {"decimal(18,2)", "decimal text(18,2)", true},
        {"int", "smallint", true},
        {"bigint", "INTEGER", true},
        {"varchar(20)", "varchar(10)", true},
        {"nvarchar(10)", "varchar(10)", true},
        {"datetime", "datetime text", true},
        {"decimal(18,2)", "decimal text(18,4)", false},
        {"int", "bigint", false},
        {"varchar(10)", "varchar(20)", false},
        {"varchar(10)", "nvarchar(10)", false},
        {"char(10)", "char(5)", false},
        {"int", "varchar(10)", false},
        {"int", "", false},
    };
    for (const auto& [to, from, same] : kept)
        EXPECT_EQ(Engine::Private::KeepsStoredForm(ParseType(QString::fromLatin1(to)), ParseType(QString::fromLatin1(from))), same)
            << to << " from " << from;
}

TEST_F(JoinedChangesTest, CompilesTheCommonShapesToSqlitesOwnForms)
{
    // The indexes on s.id and line.hid let the plans below search by key instead of scanning.
    run(u"create index s_id on s (id)\ncreate table line (hid int, amount decimal(18,2))\ncreate index line_hid on line (hid)"_s);
    // SQLite's UPDATE ... FROM, the target out of the FROM list; no rowid round trip.
    const QString update = u"update b set v = a.x from s as a left join t as b on a.id = b.id where a.x > 0"_s;
    EXPECT_TRUE(Compiled(update).startsWith(u"UPDATE \"t\" AS \"b\" SET \"v\" = \"a\".\"x\" FROM \"s\" AS \"a\" WHERE"_s))
        << Compiled(update).toStdString();
    // No MATERIALIZE step means the join is not first copied into a temporary table.
    EXPECT_FALSE(plan(update).contains(u"MATERIALIZE"_s)) << plan(update).toStdString();
    // With no table besides the target, the FROM drops out and a plain UPDATE ... WHERE remains.
    const QString alone = u"update t set t.v = 0 from t as t where not exists (select 1 from s where s.id = t.id)"_s;
    EXPECT_TRUE(Compiled(alone).startsWith(u"UPDATE \"t\" AS \"t\" SET \"v\" = 0 WHERE"_s)) << Compiled(alone).toStdString();

    // DELETE as a correlated EXISTS; the orphan lines' delete probes the heads' key, with no
    // row standing in for the line's.
    const QString orphans = u"delete b from line as b left join t as a on b.hid = a.id where a.id is null"_s;
    EXPECT_TRUE(Compiled(orphans).startsWith(u"DELETE FROM \"line\" AS \"b\" WHERE ((NOT EXISTS (SELECT 1 FROM \"t\" AS \"a\""_s))
        << Compiled(orphans).toStdString();
    EXPECT_FALSE(Compiled(orphans).contains(u"__target"_s)) << Compiled(orphans).toStdString();
    // a's id is t's primary key, found either through the integer primary key or through an index
    // that covers it.
    EXPECT_TRUE(plan(orphans).contains(u"SEARCH a USING INTEGER PRIMARY KEY"_s)
                || plan(orphans).contains(u"SEARCH a USING COVERING INDEX"_s))
        << plan(orphans).toStdString();

    // The grouped derived table takes the target row's group alone: its lines by index.
    const QString settle = u"delete a from t as a left join (select a1.id, isnull(sum(b1.amount),0) as amount from t as a1 "
                           "left join line as b1 on a1.id=b1.hid where (b1.amount <>0 ) group by a1.id) as b "
                           "on a.id=b.id where a.w < 'd' and (b.amount=0 or b.amount is null)"_s;
    // Its conditions on the target alone are tested before the sub-select.
    EXPECT_TRUE(Compiled(settle).startsWith(u"DELETE FROM \"t\" AS \"a\" WHERE ((\"a\".\"w\" < 'd')) AND (EXISTS"_s))
        << Compiled(settle).toStdString();
    // Grouped by that key alone it is one row, read as SQLite computes it (never stored per
    // row): no GROUP BY, and no row standing in for the target's.
    EXPECT_TRUE(Compiled(settle).contains(u"(\"a\".\"id\" = \"a1\".\"id\")) AS \"b\""_s)) << Compiled(settle).toStdString();
    // The derived table is correlated to the target's id, so no per-row copy of the target is
    // carried.
    EXPECT_FALSE(Compiled(settle).contains(u"__target"_s)) << Compiled(settle).toStdString();
    EXPECT_FALSE(plan(settle).contains(u"MATERIALIZE"_s)) << plan(settle).toStdString();
    // b1 is reached through line_hid, one group at a time, instead of scanning every line.
    EXPECT_TRUE(plan(settle).contains(u"SEARCH b1 USING INDEX"_s)) << plan(settle).toStdString();

    // A join the native forms cannot carry keeps the rowid forms.
    EXPECT_TRUE(Compiled(u"update t set v = 1 from t left join s on s.id = t.id"_s).contains(u"\"__rid\""_s));
    EXPECT_TRUE(Compiled(u"delete t from s right join t on t.id = s.id"_s).contains(u"WHERE rowid IN"_s));
}

} // namespace
} // namespace sqlsrv::testing
