// The tokenizer and the splitter: T-SQL's lexical forms, and statements found without
// semicolons.
#include "sqlsrv/Engine.h"
#include "sqlsrv/Lexer.h"
#include "sqlsrv/Splitter.h"
#include "sqlsrv/SqlError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sqlsrv {
namespace {

// Collects each token except End as its kind number, a colon and its text, so one string list
// checks kind and text together; for example, `[Order Date]` gives "1:Order Date".
QStringList Texts(const QString& sql)
{
    QStringList texts;
    for (const Token& t : Tokenize(sql))
        if (t.kind != Token::End)
            texts.append(QString::number(t.kind) + u':' + t.text);
    return texts;
}

TEST(Lexer, ReadsTsqlTokens)
{
    // Bracketed and double-quoted names share one kind and come back with their quotes removed and
    // doubled quotes folded. N'...' and '...' strings share another. Hex literals keep only the
    // digits after 0x. Comments, including nested block comments, yield no tokens.
    const std::pair<QString, QStringList> cases[] = {
        {u"[Order Date]"_s, {u"1:Order Date"_s}},
        {u"\"a\"\"b\""_s, {u"1:a\"b"_s}},
        {u"N'中文' 'It''s'"_s, {u"2:中文"_s, u"2:It's"_s}},
        {u"12.5 1e3 0x0A"_s, {u"3:12.5"_s, u"3:1e3"_s, u"4:0A"_s}},
        {u"@v @@rowcount #t ##g ?"_s, {u"5:@v"_s, u"6:@@rowcount"_s, u"0:#t"_s, u"0:##g"_s, u"7:?"_s}},
        {u"a<>b!=c<=d"_s, {u"0:a"_s, u"8:<>"_s, u"0:b"_s, u"8:!="_s, u"0:c"_s, u"8:<="_s, u"0:d"_s}},
        {u"a -- comment\nb /* x /* nested */ y */ c"_s, {u"0:a"_s, u"0:b"_s, u"0:c"_s}},
        {u"db..t"_s, {u"0:db"_s, u"8:."_s, u"8:."_s, u"0:t"_s}},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(Texts(sql), expected) << sql.toStdString();
    const QList<Token> tokens = Tokenize(u"select\n'a\nb'\nx"_s);
    EXPECT_EQ(tokens.at(2).line, 4);
}

// The reader hands tokens out as views of the text where it can; each must be the token the
// owned list gives, and the owned list must stand without the text.
TEST(Lexer, ViewsOfTheTextAreTheTokensOfTheOwnedList)
{
    QString text = u"insert [a]]b] (\"q\"\"r\", x) values (N'it''s', 'x''', 0x0aF, 1.5e3, -7) /* c /* d */ e */\n"
                   "select @v, @@rowcount, #t from db..t where a<>b and c!<d -- e\n"
                   "and z = N'中''文'\nselect 'two\nlines' go"_s;
    text.detach(); // a text of its own, which fill() below overwrites in place
    const QList<Token> owned = Tokenize(text);
    TokenReader reader(text);
    // The reader must yield the same sequence as Tokenize, matched position by position against
    // the owned list.
    for (const Token& expected : owned) {
        const Token t = reader.next();
        EXPECT_EQ(t.kind, expected.kind);
        EXPECT_EQ(t.text, expected.text);
        EXPECT_EQ(std::tuple(t.begin, t.end, t.line, t.unicode), std::tuple(expected.begin, expected.end, expected.line, expected.unicode))
            << expected.text.toStdString();
    }
    // These indices pick insert, the bracketed a]]b], the quoted q""r, x, N'it''s' and 'x'''. Half
    // of these texts differ from their source because doubled quotes are folded.
    const int kept[] = {0, 1, 3, 5, 9, 11};
    const QStringList texts = {u"insert"_s, u"a]b"_s, u"q\"r"_s, u"x"_s, u"it's"_s, u"x'"_s};
    // Overwriting and then dropping the text means any owned token still sharing its storage would
    // read stars.
    text.fill(u'*');
    text = QString();
    QStringList after;
    for (const int i : kept)
        after.append(owned.at(i).text);
    EXPECT_EQ(after, texts);
    EXPECT_EQ(owned.at(owned.size() - 2).line, 5);
}

TEST(Lexer, RefusesUnclosedQuotesAndComments)
{
    // Each case is a quote or comment left open at the end of the text, and each must throw a
    // SqlError with the listed number.
    const std::pair<QString, int> cases[] = {{u"select 'abc"_s, 105}, {u"select /* x"_s, 113}, {u"select [abc"_s, 105}};
    for (const auto& [sql, number] : cases) {
        try {
            Tokenize(sql);
            // Reached only when Tokenize returns instead of throwing.
            ADD_FAILURE() << sql.toStdString();
        } catch (const SqlError& error) {
            EXPECT_EQ(error.number(), number);
        }
    }
}

TEST(Splitter, FindsStatementsWithoutSemicolons)
{
    // Each statement ends where the next keyword can only begin a new one. UNION ALL keeps its
    // SELECT inside the INSERT, ELSE keeps its branch inside the IF, and BEGIN ... END with its
    // CASE ... END stays whole. A body after CREATE PROCEDURE ... AS takes the rest of the batch.
    const std::pair<QString, QStringList> cases[] = {
        {u"insert t select a from s union all select b from r select 1"_s,
         {u"insert t select a from s union all select b from r"_s, u"select 1"_s}},
        {u"if exists (select 1 from t) update t set a = 1 else delete t\nprint 'x'"_s,
         {u"if exists (select 1 from t) update t set a = 1 else delete t"_s, u"print 'x'"_s}},
        {u"begin select case when a = 1 then 2 else 3 end from t end;select 2"_s,
         {u"begin select case when a = 1 then 2 else 3 end from t end"_s, u"select 2"_s}},
        {u"update b set x = 0 from h as a left join l as b on a.id = b.id where a.k > 0 delete a from h as a where a.k = 1"_s,
         {u"update b set x = 0 from h as a left join l as b on a.id = b.id where a.k > 0"_s,
          u"delete a from h as a where a.k = 1"_s}},
        {u"insert t values (1) select 2"_s, {u"insert t values (1)"_s, u"select 2"_s}},
        {u"alter table t alter column a int alter table t add b int"_s,
         {u"alter table t alter column a int"_s, u"alter table t add b int"_s}},
        {u"declare @a int set @a = (select max(a) from t) exec p @a"_s,
         {u"declare @a int"_s, u"set @a = (select max(a) from t)"_s, u"exec p @a"_s}},
        {u"create procedure p as select 1 select 2"_s, {u"create procedure p as select 1 select 2"_s}},
    };
    for (const auto& [batch, expected] : cases) {
        QStringList texts;
        for (const Statement& s : ParseBatch(batch))
            texts.append(s.text);
        EXPECT_EQ(texts, expected) << batch.toStdString();
    }
}

// Statements of one shape are compiled once; each keeps its own text and line.
TEST(Splitter, StatementsOfOneShapeKeepTheirOwnTextsAndLines)
{
    QList<Statement> statements;
    {
        QString batch = u"insert t values (1, N'a''b')\n\ninsert t values (2, N'c''d')\n/* x\n */ insert t values (3, N'e''f')"_s;
        batch.detach();
        statements = ParseBatch(batch);
        // Filling the batch before the statements are read checks that each statement's text is
        // its own copy.
        batch.fill(u'*');
    }
    QStringList texts;
    QList<int> lines;
    for (const Statement& s : statements) {
        texts.append(s.text);
        lines.append(s.line);
    }
    EXPECT_EQ(texts, (QStringList{u"insert t values (1, N'a''b')"_s, u"insert t values (2, N'c''d')"_s,
                                  u"insert t values (3, N'e''f')"_s}));
    EXPECT_EQ(lines, (QList<int>{1, 3, 5}));
}

TEST(Splitter, ParsesServerStatementsForTheServer)
{
    const QList<Statement> statements = ParseBatch(
        u"BACKUP DATABASE [AIS1] TO DISK = N'D:\\Bak\\a.bak' WITH  INIT , NOUNLOAD , DIFFERENTIAL, Name = N'AIS1 backup', NOSKIP , STATS = 10, NOFORMAT\n"
        "RESTORE DATABASE AIS2 FROM DISK = 'D:\\Bak\\a.bak' WITH FILE = 1, NORECOVERY, REPLACE, "
        "MOVE 'AIS1_Data' TO 'D:\\Data\\AIS2.mdf', MOVE 'AIS1_Log' TO 'D:\\Data\\AIS2.ldf'\n"
        "exec sp_detach_db 'AIS2'\nDROP DATABASE AIS3, AIS4\n"
        "create database AIS5 on (name = AIS5_Data, filename = 'D:\\Data\\AIS5.mdf', size = 10MB) log on (name = AIS5_Log, filename = 'D:\\Data\\AIS5.ldf')"_s);
    ASSERT_EQ(statements.size(), 5);
    // The admin field holds a variant; std::get throws bad_variant_access if the statement was
    // parsed as another kind.
    const auto& backup = std::get<BackupStatement>(*statements.at(0).admin);
    EXPECT_EQ(backup.database, u"AIS1"_s);
    EXPECT_EQ(backup.disk, u"D:\\Bak\\a.bak"_s);
    EXPECT_TRUE(backup.init);
    EXPECT_TRUE(backup.differential);
    EXPECT_EQ(backup.name, u"AIS1 backup"_s);
    EXPECT_EQ(backup.stats, 10);
    const auto& restore = std::get<RestoreStatement>(*statements.at(1).admin);
    // NORECOVERY in the WITH list sets recovery to false.
    EXPECT_FALSE(restore.recovery);
    EXPECT_TRUE(restore.replace);
    ASSERT_EQ(restore.moves.size(), 2);
    // Each move pairs a logical file name with its target path; the second move's target is the
    // .ldf file.
    EXPECT_EQ(restore.moves.at(1).second, u"D:\\Data\\AIS2.ldf"_s);
    EXPECT_EQ(std::get<ServerProcedureStatement>(*statements.at(2).admin).arguments, QStringList{u"AIS2"_s});
    EXPECT_EQ(std::get<DropDatabaseStatement>(*statements.at(3).admin).names, (QStringList{u"AIS3"_s, u"AIS4"_s}));
    const auto& create = std::get<CreateDatabaseStatement>(*statements.at(4).admin);
    EXPECT_EQ(create.log->fileName, u"D:\\Data\\AIS5.ldf"_s);
    EXPECT_EQ(statements.at(4).line, 5);
}

} // namespace
} // namespace sqlsrv
