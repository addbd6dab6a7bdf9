// IDENTITY columns as SQL Server numbers them: from the seed by the increment, a value once
// given never given again (a failed statement or a rolled-back transaction leaves a gap, and
// the numbering outlives the connection), IDENTITY_INSERT's explicit values moving the
// numbering on, @@IDENTITY and IDENT_CURRENT; and tables from before the numbering was kept.
#include "TsqlFixture.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

// Each test runs its batches through the engine that TsqlTest provides. reopen() puts a new Engine
// over the same catalog and database in its place, and assigning to the unique_ptr destroys the
// old one. A value that reopen() does not lose therefore had to be kept in the database file, not
// in the engine.
class IdentityTest : public TsqlTest
{
protected:
    // A new connection to the same database, as after the program started again.
    void reopen() { engine = std::make_unique<Engine>(*catalog, u"AIS2026"_s); }
};

TEST_F(IdentityTest, NumbersFromTheSeedByTheIncrement)
{
    // One column definition, with the four ids its rows must get, in order of insertion.
    struct Case
    {
        QString definition;
        QStringList ids;
    };
    // Each next id is the last one plus the increment. For example, identity(-1, -10) gives -1,
    // -11, -21 and -31, and smallint identity(+3, -2) gives 3, 1, -1 and -3, falling below zero.
    const Case cases[] = {
        {u"int identity"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}},
        {u"int identity(100, 5)"_s, {u"100"_s, u"105"_s, u"110"_s, u"115"_s}},
        {u"int identity(-1, -10)"_s, {u"-1"_s, u"-11"_s, u"-21"_s, u"-31"_s}},
        {u"int identity(0, 1)"_s, {u"0"_s, u"1"_s, u"2"_s, u"3"_s}},
        {u"bigint identity(5000000000, 1000000000)"_s, {u"5000000000"_s, u"6000000000"_s, u"7000000000"_s, u"8000000000"_s}},
        {u"decimal(10, 0) identity(7, 7)"_s, {u"7"_s, u"14"_s, u"21"_s, u"28"_s}},
        {u"smallint identity(+3, -2) primary key"_s, {u"3"_s, u"1"_s, u"-1"_s, u"-3"_s}},
    };
    for (const Case& c : cases) {
        // The table is made again for each case and dropped at the end, so each case starts its
        // numbering at its own seed.
        run(u"create table t (id "_s + c.definition + u", name varchar(10))"_s);
        // one row, two rows of one VALUES, one row by SELECT, and one of DEFAULT VALUES
        run(u"insert t (name) values ('a')\ninsert t values ('b'), ('c')\ninsert t default values"_s);
        // The DEFAULT VALUES row has a NULL name. isnull(name, 'z') sorts it after 'a', 'b' and
        // 'c', so the ids come out in the order the rows were inserted.
        EXPECT_EQ(rows(u"select id from t order by isnull(name, 'z')"_s),
                  (QStringList{c.ids.at(0), c.ids.at(1), c.ids.at(2), c.ids.at(3)}))
            << c.definition.toStdString();
        run(u"drop table t"_s);
    }
}

TEST_F(IdentityTest, InsertSelectNumbersTheRowsInTheirOrder)
{
    run(u"create table s (name varchar(10))\ninsert s values ('b'), ('c'), ('a')\n"
        "create table t (id int identity(10, 10), name varchar(10))"_s);
    // The rows are numbered in the SELECT's ORDER BY: c, then b, then a, giving 10, 20 and 30.
    // Both functions then report 30, the last value given.
    EXPECT_EQ(rows(u"insert t select name from s order by name desc\nselect @@identity, scope_identity()"_s),
              QStringList{u"30|30"_s});
    EXPECT_EQ(rows(u"select id, name from t order by id"_s), (QStringList{u"10|c"_s, u"20|b"_s, u"30|a"_s}));
    // An insert into s, which has no identity column, sets @@IDENTITY to NULL rather than keeping
    // the 30 from before.
    EXPECT_EQ(rows(u"insert s values ('d')\nselect @@identity"_s), QStringList{u"NULL"_s});
}

// A value once given is not given again: not after a failed statement, a rolled-back
// transaction (by ROLLBACK, by XACT_ABORT, by ADO) nor in a new connection.
TEST_F(IdentityTest, NeverGivesAValueTwice)
{
    // The first row 'a' gets 1, and each value given after it adds 2. The unique name makes a
    // second 'a' fail after it has drawn a value.
    run(u"create table t (id int identity(1, 2), name varchar(10) unique)\ninsert t (name) values ('a')"_s);
    // Each batch may use up values, and the pair gives the id the next insert must get. First, the
    // failed 'a' uses 3, so the next insert gets 5. Next, the rolled-back x and y use 7 and 9, so
    // 11. Then x uses 13 and the failing 'a' uses 15 before XACT_ABORT rolls everything back, so
    // 17. Last, x uses 19 and is rolled back through the engine, so 21.
    const std::pair<QString, QString> cases[] = {
        {u"insert t (name) values ('a')"_s, u"5"_s},
        {u"begin tran insert t (name) values ('x') insert t (name) values ('y') rollback tran"_s, u"11"_s},
        {u"set xact_abort on begin tran insert t (name) values ('x') insert t (name) values ('a')"_s, u"17"_s},
        {u"begin tran insert t (name) values ('x')"_s, u"21"_s},
    };
    int index = 0;
    for (const auto& [batch, next] : cases) {
        // Cases 1 and 3 end in an error, which is swallowed: only the numbering afterwards is
        // checked.
        try {
            run(batch);
        } catch (const SqlError&) {
        }
        // Only the fourth batch leaves its transaction open. The engine's own rollbackTrans ends
        // it, standing for a rollback from the ADO side.
        if (index++ == 3)
            engine->rollbackTrans();
        // Each batch turns XACT_ABORT off first, so the third case's setting does not carry over.
        // The names n1 to n4 differ, so the unique column never rejects these inserts.
        EXPECT_EQ(rows(u"set xact_abort off insert t (name) values ('n"_s + QString::number(index) + u"') select @@identity"_s),
                  QStringList{next})
            << batch.toStdString();
    }
    reopen();
    // In the new connection the numbering goes on from 21 to 23. The six rows left are a, n1 to n4
    // and z.
    EXPECT_EQ(rows(u"insert t (name) values ('z') select @@identity, ident_current('t')"_s), QStringList{u"23|23"_s});
    EXPECT_EQ(rows(u"select count(*) from t"_s), QStringList{u"6"_s});
}

TEST_F(IdentityTest, ExplicitValuesBeyondTheLastMoveTheNumberingOn)
{
    // explicitIds are inserted with IDENTITY_INSERT on, and next is the id the following normal
    // insert must get.
    struct Case
    {
        QString identity;
        QStringList explicitIds;
        QString next;
    };
    // Before the explicit rows, the first row takes the seed and a second, deleted row takes seed
    // plus increment. Only a value past that one, in the direction of the increment, moves the
    // numbering. With (1, 1) the last is 2: the explicit 50 moves it, 20 does not, so the next is
    // 51, while -5 leaves the next at 3. With (100, -10) the last is 90: 200 lies the wrong way,
    // so the next is 80, while -7 moves it, so the next is -17.
    const Case cases[] = {
        {u"identity(1, 1)"_s, {u"50"_s, u"20"_s}, u"51"_s},
        {u"identity(1, 1)"_s, {u"-5"_s}, u"3"_s},
        {u"identity(100, -10)"_s, {u"200"_s}, u"80"_s},
        {u"identity(100, -10)"_s, {u"-7"_s, u"3"_s}, u"-17"_s},
    };
    for (const Case& c : cases) {
        run(u"create table t (id int "_s + c.identity + u", name varchar(10))\ninsert t (name) values ('first')"_s
            + u"\ninsert t (name) values ('second')\ndelete t where name = 'second'\nset identity_insert t on"_s);
        for (const QString& id : c.explicitIds)
            run(u"insert t (id, name) values ("_s + id + u", 'explicit')"_s);
        EXPECT_EQ(rows(u"set identity_insert t off\ninsert t (name) values ('next')\nselect id from t where name = 'next'"_s),
                  QStringList{c.next})
            << c.identity.toStdString() << " " << c.explicitIds.join(u' ').toStdString();
        run(u"drop table t"_s);
    }
}

TEST_F(IdentityTest, RefusesWhatSqlServerRefuses)
{
    run(u"create table t (id int identity, name varchar(10))\ncreate table u (id int identity, name varchar(10))\n"
        "create table plain (a int)"_s);
    // Each batch is paired with the single error number it must raise. For example, 8107 is the
    // second table turned on while the first is still on.
    const std::pair<QString, int> cases[] = {
        {u"insert t (id, name) values (5, 'a')"_s, 544},
        {u"set identity_insert plain on"_s, 8106},
        {u"set identity_insert t on insert t values (5, 'a')"_s, 8101},
        {u"set identity_insert t on insert t (name) values ('a')"_s, 545},
        {u"set identity_insert t on set identity_insert u on"_s, 8107},
        {u"create table two (a int identity, b int identity)"_s, 2744},
        {u"create table text_id (a varchar(10) identity)"_s, 2749},
        {u"create table scaled (a decimal(10, 2) identity)"_s, 2749},
        {u"create table fraction (a int identity(1.5, 1))"_s, 102},
    };
    for (const auto& [batch, number] : cases) {
        EXPECT_EQ(errorOf(batch), number) << batch.toStdString() << " " << lastError.toStdString();
        // IDENTITY_INSERT is turned off on both tables after each case, so a case that turned it
        // on does not change the error the next case meets.
        run(u"set identity_insert t off set identity_insert u off"_s);
    }
    // 255 is the last tinyint: the statement that would give 256 fails whole.
    run(u"create table small (a tinyint identity(254, 1), b int) insert small (b) values (1)"_s);
    EXPECT_EQ(errorOf(u"insert small (b) values (2), (3)"_s), 8115);
    EXPECT_EQ(lastError, u"Arithmetic overflow error converting IDENTITY to data type tinyint."_s);
    // Even a single row fails here, because the failed two-row statement has already used 255 and
    // the next value would be 256.
    EXPECT_EQ(errorOf(u"insert small (b) values (4)"_s), 8115);
    EXPECT_EQ(rows(u"select a from small"_s), QStringList{u"254"_s});
}

TEST_F(IdentityTest, IdentFunctionsTellTheSeedIncrementAndLastValue)
{
    run(u"create table t (id int identity(10, 3), name varchar(10))\ncreate table plain (a int)"_s);
    // Before any insert, IDENT_CURRENT gives the seed. A table with no identity column, or one
    // that does not exist, gives NULL.
    EXPECT_EQ(rows(u"select ident_seed('t'), ident_incr('t'), ident_current('t'), ident_current('plain'), "
                   "ident_current('missing')"_s),
              QStringList{u"10|3|10|NULL|NULL"_s});
    // After 10 and 13 are given, the current value is 13, whether the table is named alone or with
    // its database.
    EXPECT_EQ(rows(u"insert t (name) values ('a'), ('b')\nselect ident_current('t'), ident_current('AIS2026..t')"_s),
              QStringList{u"13|13"_s});
    // TRUNCATE TABLE starts the numbering again from the seed, so the next row gets 10 and not 16.
    EXPECT_EQ(rows(u"truncate table t\ninsert t (name) values ('c')\nselect id from t"_s), QStringList{u"10"_s});
}

// Temp tables, tables made by SELECT ... INTO, INSERT ... EXEC and a trigger's INSERT
// into another numbered table.
TEST_F(IdentityTest, NumbersEveryKindOfInsertAndTable)
{
    run(u"create table #t (id int identity(5, 5), name varchar(10))\ninsert #t (name) values ('a'), ('b')"_s);
    EXPECT_EQ(rows(u"select id from #t order by id"_s), (QStringList{u"5"_s, u"10"_s}));
    // The copied table keeps the values 5 and 10, and it takes the explicit 99 without
    // IDENTITY_INSERT being set on.
    run(u"select id, name into copied from #t\ninsert copied (id, name) values (99, 'c')"_s);
    EXPECT_EQ(rows(u"select id, name from copied order by id"_s), (QStringList{u"5|a"_s, u"10|b"_s, u"99|c"_s}));
    run(u"create table log (id int identity(1000, 1), what varchar(20))\n"
        "create table t (id int identity(1, 1), name varchar(10))"_s);
    run(u"create trigger t_log on t for insert as insert log (what) select name from inserted"_s);
    run(u"create procedure names as select 'x' union all select 'y'"_s);
    // The two rows from the procedure get 1 and 2, and the VALUES row gets 3. The trigger numbers
    // each inserted name in log from 1000.
    run(u"insert t (name) exec names\ninsert t (name) values ('z')"_s);
    EXPECT_EQ(rows(u"select id, name from t order by id"_s), (QStringList{u"1|x"_s, u"2|y"_s, u"3|z"_s}));
    EXPECT_EQ(rows(u"select id, what from log order by id"_s), (QStringList{u"1000|x"_s, u"1001|y"_s, u"1002|z"_s}));
}

// @@IDENTITY is the session's last value, a trigger's included; SCOPE_IDENTITY() the last of
// its own batch, procedure or trigger.
TEST_F(IdentityTest, IdentityOfTheSessionAndOfTheScope)
{
    run(u"create table log (id int identity(1000, 1), what varchar(20))\n"
        "create table t (id int identity(1, 1), name varchar(10))\ncreate table plain (a int)"_s);
    run(u"create trigger t_log on t for insert as insert log (what) select name from inserted"_s);
    run(u"create procedure add_t as insert t (name) values ('p')"_s);
    // First, the trigger's row 1000 is the session's last value, while the batch's own is 1. Then
    // only a table without identity is written, so both are NULL. In the third batch, the batch's
    // own insert into log gets 1001, while the procedure's row in t and its trigger's row 1002 lie
    // in other scopes. Finally, a batch that inserts nothing keeps the session's 1002 but has no
    // value of its own.
    const std::pair<QString, QString> cases[] = {
        {u"insert t (name) values ('a') select @@identity, scope_identity()"_s, u"1000|1"_s},
        {u"insert plain values (1) select @@identity, scope_identity()"_s, u"NULL|NULL"_s},
        {u"insert log (what) values ('x') exec add_t select @@identity, scope_identity()"_s, u"1002|1001"_s},
        {u"select @@identity, scope_identity()"_s, u"1002|NULL"_s},
    };
    for (const auto& [batch, values] : cases)
        EXPECT_EQ(rows(batch), QStringList{values}) << batch.toStdString();
}

// A database made before the numbering was kept in __tsql_identity numbers on from where
// SQLite's own numbering stopped.
TEST_F(IdentityTest, TablesOfEarlierDatabasesNumberOn)
{
    // The engine is released before the file is changed directly through SQLite.
    engine.reset();
    const QString file = catalog->hostDataFile(u"AIS2026"_s);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // Without __tsql_identity the file looks like an earlier database, and SQLite's AUTOINCREMENT
    // counters stand in its place: 99 for old, none for unused, and 2 for filled after its two
    // rows.
    const char* earlier = "DROP TABLE __tsql_identity;"
                          "CREATE TABLE old (id INTEGER PRIMARY KEY AUTOINCREMENT, name varchar(10));"
                          "INSERT INTO sqlite_sequence (name, seq) VALUES ('old', 99);"
                          "CREATE TABLE unused (id INTEGER PRIMARY KEY AUTOINCREMENT, name varchar(10));"
                          "CREATE TABLE filled (id INTEGER PRIMARY KEY AUTOINCREMENT, name varchar(10));"
                          "INSERT INTO filled (name) VALUES ('a'), ('b');";
    ASSERT_EQ(sqlite3_exec(db, earlier, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    reopen();
    // Each table goes on from SQLite's counter: old from 99 to 100, unused from nothing to 1, and
    // filled from 2 to 3.
    EXPECT_EQ(rows(u"insert old (name) values ('x') insert unused (name) values ('y') insert filled (name) values ('c')\n"
                   "select (select max(id) from old), (select max(id) from unused), (select max(id) from filled)"_s),
              QStringList{u"100|1|3"_s});
    // After the first new value, the numbering is kept and goes on to 101, seen by both @@IDENTITY
    // and IDENT_CURRENT.
    EXPECT_EQ(rows(u"insert old (name) values ('z') select @@identity, ident_current('old')"_s), QStringList{u"101|101"_s});
}

} // namespace
} // namespace sqlsrv::testing
