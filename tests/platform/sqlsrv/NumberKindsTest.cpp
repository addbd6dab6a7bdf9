// Numbers of different kinds (whole, exact, float) meet by value wherever SQLite compares
// them on its own: the rows a trigger reads as inserted and deleted.
#include "TsqlFixture.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

class NumberKindsTest : public TsqlTest
{
};

// The trigger logs, for each row it sees, which conditions hold; rows 1 and 2 are inserted,
// then both updated (bal - 1).
TEST_F(NumberKindsTest, ATriggerComparesExactColumnsOfInsertedAndDeletedByValue)
{
    run(u"create table acct (id int, amt decimal(18,2), bal money, sm smallmoney, q numeric(9,4))\n"
        "create table hits (k int, id int)"_s);
    const std::pair<QString, QString> cases[] = {
        {u"i.amt < 0"_s, u"2,2"_s},
        {u"i.amt > 5"_s, u"1,1"_s},
        {u"not (i.amt >= 0)"_s, u"2,2"_s},
        {u"i.amt = 10.00"_s, u"1,1"_s},
        {u"i.amt between 0 and 10"_s, u"1,1"_s},
        {u"i.bal <> 0"_s, u"2,1,2"_s},
        {u"i.bal < d.bal"_s, u"1,2"_s},
        {u"i.bal * 2 > 1"_s, u"2,2"_s},
        {u"i.sm = 5"_s, u"1,1"_s},
        {u"i.q in (0, 1)"_s, u"2,2"_s},
        {u"i.q not in (0)"_s, u"1,1"_s},
        {u"case i.sm when 0 then 1 else 0 end = 1"_s, u"2,2"_s},
        {u"i.id in (select d2.id from deleted d2 where d2.bal > 0)"_s, u"2"_s},
    };
    QString body;
    for (int k = 0; k < int(std::size(cases)); ++k)
        body += u"insert hits select "_s + QString::number(k) + u", i.id from inserted i left join deleted d on d.id = i.id where "_s
                + cases[k].first + u'\n';
    run(u"create trigger acct_log on acct for insert, update as\n"_s + body);
    run(u"insert acct values (1, 10, 0.0000, 5, -1.5)\ninsert acct values (2, -3, 12.5, 0, 0)\nupdate acct set bal = bal - 1"_s);
    for (int k = 0; k < int(std::size(cases)); ++k)
        EXPECT_EQ(rows(u"select id from hits where k = "_s + QString::number(k)).join(u','), cases[k].second)
            << cases[k].first.toStdString();
}

TEST_F(NumberKindsTest, ATriggerRefusingNegativeAmountsKeepsTheLegalRows)
{
    run(u"create table acct (id int, amt decimal(18,2), bal money)\n"
        "create trigger no_negative on acct for insert, update as\n"
        "if exists (select * from inserted where amt < 0 or bal < 0) rollback\n"
        "declare @a decimal(18,2)\nselect @a = amt from inserted\nif @a < -100 rollback"_s);
    run(u"insert acct values (1, 10, 0)\ninsert acct values (2, 0.01, 5.5)\nupdate acct set bal = bal + 1"_s);
    EXPECT_EQ(rows(u"select count(*) from acct where bal > 0"_s), QStringList{u"2"_s});
    EXPECT_EQ(errorOf(u"insert acct values (3, -0.01, 0)"_s), 3609);
    EXPECT_EQ(errorOf(u"update acct set bal = -1 where id = 1"_s), 3609);
    EXPECT_EQ(rows(u"select id, convert(varchar(20), bal) from acct order by id"_s), (QStringList{u"1|1.00"_s, u"2|6.50"_s}));
}

} // namespace
} // namespace sqlsrv::testing
