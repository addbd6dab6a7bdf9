// Exact numbers as a program reads and writes them through "SQLOLEDB.1": decimal and
// numeric reach a recordset as Decimal, money and smallmoney as Currency, with ADO's types,
// precision and scale; parameters and filters take them without passing through Double.
#include "ServerFixture.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "sqlsrv/SqlOleDb.h"
#include "vb/vb.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace sqlsrv::test {
namespace {

class AdoValues : public ServerFixture
{
protected:
    void SetUp() override
    {
        // The fixture's own setup runs first. The provider is registered and the database created
        // before Open names both in the connection string.
        ServerFixture::SetUp();
        RegisterProvider();
        createDatabase(u"Ledger"_s);
        connection = std::make_shared<ado::Connection>();
        connection->Open(u"Provider=SQLOLEDB.1;User ID="_s + Login + u";Password="_s + Password
                         + u";Server=(local);Database=Ledger"_s);
        // Rows 1 and 2 hold 0.10 and 0.20. Rows 3 and 4 hold the largest and smallest money and
        // smallmoney. Row 5 has 28 whole digits at scale 10, rows 6 and 7 test decimal(38,0) at
        // and beyond Decimal's range, and row 8 is all Null.
        connection->Execute(
            u"create table v (id int, d decimal(20,2) null, m money null, s smallmoney null, "
            "big decimal(38,0) null, fine decimal(38,10) null)\n"
            "insert v (id, d) values (1, 0.10)\ninsert v (id, d) values (2, 0.20)\n"
            "insert v (id, m, s) values (3, 922337203685477.5807, 214748.3647)\n"
            "insert v (id, m, s) values (4, -922337203685477.5808, -214748.3648)\n"
            "insert v (id, fine) values (5, 1234567890123456789012345678.9012345678)\n"
            "insert v (id, big) values (6, 79228162514264337593543950335)\n"
            "insert v (id, big) values (7, 99999999999999999999999999999999999999)\n"
            "insert v (id) values (8)"_s);
    }

    ado::ConnectionPtr connection;
};

// One expected column. type is ADO's type number, digits the exact value written out at the
// reported scale, and cstr what vb::CStr gives.
struct Expected
{
    QString query;
    int type;
    int precision;
    int scale;
    QString digits; // the value at its scale; "NULL" for Null
    QString cstr;
};

// Gives the exact digits only for Currency or Decimal. Any other type gives text that starts with
// "not exact: ", so it never equals an expected digit string.
QString DigitsOf(const vb::Variant& value)
{
    if (vb::IsNull(value))
        return u"NULL"_s;
    if (value.metaType() == QMetaType::fromType<vb::Currency>())
        return value.value<vb::Currency>().digits();
    if (value.metaType() == QMetaType::fromType<vb::Decimal>())
        return value.value<vb::Decimal>().digits();
    return u"not exact: "_s + value.toString();
}

// 0.10 + 0.20 reads back as 0.30 exactly; money keeps its whole range; a decimal(38) value
// keeps its whole part and as many places as Decimal holds.
TEST_F(AdoValues, ReadsDecimalAsDecimalAndMoneyAsCurrency)
{
    // 131 is ADO's adNumeric and 6 its adCurrency. sum(d) widens to precision 38 and keeps scale
    // 2, and avg takes scale 6. sum(d) - 0.30 gives 0.00 exactly, where Double arithmetic would
    // leave a tiny remainder.
    const Expected cases[] = {
        {u"select d from v where id = 1"_s, 131, 20, 2, u"0.10"_s, u"0.1"_s},
        {u"select sum(d) from v"_s, 131, 38, 2, u"0.30"_s, u"0.3"_s},
        {u"select sum(d) - 0.30 from v"_s, 131, 38, 2, u"0.00"_s, u"0"_s},
        {u"select avg(d) from v"_s, 131, 38, 6, u"0.150000"_s, u"0.15"_s},
        {u"select m from v where id = 3"_s, 6, 19, 4, u"922337203685477.5807"_s, u"922337203685477.5807"_s},
        {u"select m from v where id = 4"_s, 6, 19, 4, u"-922337203685477.5808"_s, u"-922337203685477.5808"_s},
        {u"select s from v where id = 3"_s, 6, 10, 4, u"214748.3647"_s, u"214748.3647"_s},
        {u"select s from v where id = 4"_s, 6, 10, 4, u"-214748.3648"_s, u"-214748.3648"_s},
        {u"select sum(m) from v where id = 3"_s, 6, 19, 4, u"922337203685477.5807"_s, u"922337203685477.5807"_s},
        {u"select convert(money, 1.5)"_s, 6, 19, 4, u"1.5000"_s, u"1.5"_s},
        {u"select fine from v where id = 5"_s, 131, 38, 10, u"1234567890123456789012345678.9"_s,
         u"1234567890123456789012345678.9"_s},
        {u"select big from v where id = 6"_s, 131, 38, 0, u"79228162514264337593543950335"_s,
         u"79228162514264337593543950335"_s},
        {u"select d from v where id = 8"_s, 131, 20, 2, u"NULL"_s, u""_s},
        {u"select m from v where id = 8"_s, 6, 19, 4, u"NULL"_s, u""_s},
    };
    // Row 5 has 28 whole digits, so Decimal keeps only one of its ten places and .9012345678 reads
    // as .9. Row 6 is 2^96 - 1, the largest whole number Decimal's 96 bits hold.
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const ado::RecordsetPtr rows = connection->Execute(c.query);
        ASSERT_FALSE(rows->Eof());
        const ado::Field field = rows->Fields().Item(0);
        EXPECT_EQ(field.Type(), c.type);
        EXPECT_EQ(field.Precision(), c.precision);
        EXPECT_EQ(field.NumericScale(), c.scale);
        // digits keeps the scale's trailing zeros (0.10), while cstr drops them (0.1). Money's
        // extremes arrive whole: 922337203685477.5807 is the largest qint64, 9223372036854775807,
        // counted in ten-thousandths.
        EXPECT_EQ(DigitsOf(field.Value()), c.digits);
        // CStr is checked only for values that are not Null.
        if (!vb::IsNull(field.Value())) {
            EXPECT_EQ(vb::CStr(field.Value()), c.cstr);
        }
    }
    // For an int column the expected precision is 10 and the scale is 255, the value reported when
    // a type has no scale.
    const ado::Field id = connection->Execute(u"select id from v where id = 1"_s)->Fields().Item(0);
    EXPECT_EQ(id.Precision(), 10);
    EXPECT_EQ(id.NumericScale(), 255);
}

// A decimal(38) value whose whole part Decimal cannot hold is refused as an overflow, never
// handed over cut or rounded to another number.
TEST_F(AdoValues, ADecimalBeyondWhatDecimalHoldsIsAnOverflow)
{
    try {
        // Row 7 holds 38 nines, above 2^96 - 1, so reading it must fail instead of yielding a
        // rounded value.
        connection->Execute(u"select big from v where id = 7"_s);
        FAIL() << "no error";
    } catch (const vb::Error&) {
        // The connection's Errors collection keeps the provider's record of the failure, and it
        // must carry the server's overflow error number and SQLSTATE.
        ASSERT_GE(connection->Errors().Count(), 1);
        EXPECT_EQ(connection->Errors().Item(0).NativeError(), 8115);
        EXPECT_EQ(connection->Errors().Item(0).SQLState(), u"22003"_s);
    }
    // The other rows still read.
    EXPECT_EQ(connection->Execute(u"select count(*) from v where big is not null"_s)->Fields().Item(0).Value().toInt(), 2);
}

// VB's conversions of what a recordset hands over: CDbl, CLng (ties to even), CStr.
TEST_F(AdoValues, ConvertsAsVbConvertsDecimalAndCurrency)
{
    struct Case
    {
        QString expression;
        double cdbl;
        qint32 clng;
        QString cstr;
    };
    // CLng rounds ties to even: 2.5 to 2, 3.5 to 4, -2.5 to -2 and 0.5 to 0. The server computes
    // 0.10 + 0.20 exactly, so CDbl gives the Double nearest 0.3 and the exact comparison holds, as
    // Double addition of 0.1 and 0.2 would not.
    const Case cases[] = {
        {u"convert(decimal(10,2), 2.50)"_s, 2.5, 2, u"2.5"_s},
        {u"convert(decimal(10,2), 3.50)"_s, 3.5, 4, u"3.5"_s},
        {u"convert(decimal(10,2), -2.50)"_s, -2.5, -2, u"-2.5"_s},
        {u"convert(money, 12.3450)"_s, 12.345, 12, u"12.345"_s},
        {u"convert(smallmoney, 0.5)"_s, 0.5, 0, u"0.5"_s},
        {u"0.10 + 0.20"_s, 0.3, 0, u"0.3"_s},
    };
    for (const Case& c : cases) {
        const vb::Variant value = connection->Execute(u"select "_s + c.expression)->Fields().Item(0).Value();
        EXPECT_EQ(vb::CDbl(value), c.cdbl) << c.expression.toStdString();
        EXPECT_EQ(vb::CLng(value), c.clng) << c.expression.toStdString();
        EXPECT_EQ(vb::CStr(value), c.cstr) << c.expression.toStdString();
    }
}

// A Decimal or Currency parameter reaches the server as decimal or money, exactly, and a
// recordset's value written back stays the value it was.
TEST_F(AdoValues, ParametersCarryDecimalAndCurrencyExactly)
{
    // 19 significant digits, more than a Double holds exactly, so any trip through Double would
    // change the last digits.
    const vb::Decimal amount = *vb::Decimal::FromText(u"12345678901234567.01"_s);
    ado::Command command;
    command.setActiveConnection(connection);
    // The three placeholders take the parameters in the order they are appended.
    command.setCommandText(u"select ? + 0.01, ? * 2, convert(varchar(40), ?)"_s);
    command.Parameters().Append(ado::Parameter{QString(), ado::type::Numeric, ado::adParamInput, 0, QVariant::fromValue(amount)});
    // FromUnits counts ten-thousandths. qint64 max / 4 is 2305843009213693951 units, or
    // 230584300921369.3951, and doubled on the server it gives 461168601842738.7902, still money.
    command.Parameters().Append(ado::Parameter{QString(), ado::type::Currency, ado::adParamInput, 0,
                                               QVariant::fromValue(vb::Currency::FromUnits(std::numeric_limits<qint64>::max() / 4))});
    command.Parameters().Append(ado::Parameter{QString(), ado::type::Numeric, ado::adParamInput, 0,
                                               QVariant::fromValue(*vb::Decimal::FromText(u"0.30"_s))});
    const ado::RecordsetPtr rows = command.Execute();
    // Adding 0.01 to 12345678901234567.01 must give .02 in the last place, a step a Double could
    // not keep.
    EXPECT_EQ(DigitsOf(rows->Fields().Item(0).Value()), u"12345678901234567.02"_s);
    EXPECT_EQ(rows->Fields().Item(1).Type(), ado::type::Currency);
    EXPECT_EQ(DigitsOf(rows->Fields().Item(1).Value()), u"461168601842738.7902"_s);
    // Converted to varchar on the server, 0.30 keeps both of its places.
    EXPECT_EQ(rows->Fields().Item(2).Value().toString(), u"0.30"_s);

    // Row 4's money minimum, read as Currency, is written back through a Currency parameter.
    const vb::Variant readBack = connection->Execute(u"select m from v where id = 4"_s)->Fields().Item(0).Value();
    ado::Command write;
    write.setActiveConnection(connection);
    write.setCommandText(u"insert v (id, m, d) values (9, ?, ?)"_s);
    write.Parameters().Append(ado::Parameter{QString(), ado::type::Currency, ado::adParamInput, 0, readBack});
    write.Parameters().Append(ado::Parameter{QString(), ado::type::Numeric, ado::adParamInput, 0, QVariant::fromValue(amount)});
    write.Execute();
    // The row must match the exact literals, so neither value may drift on the way.
    EXPECT_EQ(connection->Execute(u"select count(*) from v where id = 9 and m = -922337203685477.5808 and d = 12345678901234567.01"_s)
                  ->Fields()
                  .Item(0)
                  .Value()
                  .toInt(),
              1);
}

// A filter on a decimal column compares exactly: amounts that one Double cannot tell apart
// are told apart.
TEST_F(AdoValues, FiltersCompareDecimalsExactly)
{
    // These two amounts differ only in the last of 20 significant digits, which one Double cannot
    // tell apart.
    connection->Execute(u"insert v (id, d) values (10, 123456789012345678.01)\n"
                        "insert v (id, d) values (11, 123456789012345678.02)"_s);
    const ado::RecordsetPtr rows = connection->Execute(u"select id, d from v where d is not null order by id"_s);
    // d = 0.1 matches 0.10 whatever the scale, and the quoted '0.10' compares as a number. .015
    // lies between rows 10 and 11, so only 11 is at or above it.
    const std::pair<QString, QList<int>> cases[] = {
        {u"d = 0.1"_s, {1}},
        {u"d = '0.10'"_s, {1}},
        {u"d > 0.1 AND d < 1"_s, {2}},
        {u"d = 123456789012345678.02"_s, {11}},
        {u"d >= 123456789012345678.015"_s, {11}},
        {u"d < 123456789012345678.02"_s, {1, 2, 10}},
    };
    for (const auto& [criteria, ids] : cases) {
        // There is no MoveFirst, so each setFilter must put the cursor on the first matching row,
        // even though the previous pass ended at Eof.
        rows->setFilter(criteria);
        QList<int> seen;
        for (; !rows->Eof(); rows->MoveNext())
            seen.append(vb::CLng(rows->Fields().Item(u"id"_s).Value()));
        EXPECT_EQ(seen, ids) << criteria.toStdString();
    }
}

} // namespace
} // namespace sqlsrv::test
