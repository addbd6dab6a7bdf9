// The stored form of exact numbers: every value reads back as it was written, in 7-bit
// bytes that survive SQL text and UTF-8; the "tsql" collation orders stored values exactly
// as their values compare, across scales, signs, kinds, the earlier digits form and plain
// digits; and a file holding values of the earlier form still computes, compares, orders
// and copies right.
#include "TsqlFixture.h"

#include "sqlsrv/Exact.h"

#include <sqlite3.h>

namespace sqlsrv::testing {
namespace {

// Values as "digits/precision/kind", kind D, M or S.
Exact Value(const char* digits, int precision, Exact::Kind kind = Exact::Decimal)
{
    Exact e = *Exact::FromText(QString::fromLatin1(digits));
    e.precision = precision;
    e.kind = kind;
    return e;
}

const Exact Values[] = {
    Value("0", 1),
    Value("0.00", 20),
    Value("0.01", 20),
    Value("-0.01", 20),
    Value("1234.50", 20),
    Value("-1234.50", 20),
    Value("1234.5", 20),
    Value("99.99", 20),
    Value("100.00", 20),
    Value("-100.00", 20),
    Value("7", 10),
    Value("12.3456", 19),
    Value("-12.3456", 10),
    Value("1.234", 5),
    Value("-2147483648", 10),
    Value("0.0001", 19, Exact::Money),
    Value("922337203685477.5807", 19, Exact::Money),
    Value("-214748.3648", 10, Exact::SmallMoney),
    Value("123456789012345678.9", 19),
    Value("1234567890123456789.01", 22),
    Value("-99999999999999999999999999999999999999", 38),
    Value("99999999999999999999999999999999999999", 38),
    Value("0.00000000000000000000000000000000000001", 38),
    Value("-0.00000000000000000000000000000000000001", 38),
};

// The earlier form: marker, kind, 0x20 + precision, the digits as shown.
QByteArray DigitsForm(const Exact& e)
{
    return QByteArray(1, Exact::DigitsMarker) + char(e.kind) + char(0x20 + e.precision) + e.text().toLatin1();
}

int Sign(int order)
{
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

TEST(ExactFormTest, ReadsBackWhatItWroteInSevenBitBytes)
{
    for (const Exact& e : Values) {
        const QByteArray stored = e.encoded();
        const auto back = Exact::FromBytes(stored.constData(), int(stored.size()));
        ASSERT_TRUE(back) << e.text().toStdString();
        EXPECT_EQ(back->text(), e.text());
        EXPECT_EQ(back->precision, e.precision) << e.text().toStdString();
        EXPECT_EQ(back->scale, e.scale) << e.text().toStdString();
        EXPECT_EQ(back->kind, e.kind) << e.text().toStdString();
        EXPECT_TRUE(IsExactText(reinterpret_cast<const unsigned char*>(stored.constData()), int(stored.size())));
        for (const char byte : stored)
            EXPECT_TRUE(byte > 0 && byte < 0x7f) << e.text().toStdString();
        EXPECT_EQ(QString::fromUtf8(stored).toUtf8(), stored);
        const auto type = Exact::TypeOfStored(stored.constData(), int(stored.size()));
        ASSERT_TRUE(type);
        EXPECT_EQ(type->scale, e.scale);
        // The earlier form reads to the same value.
        const QByteArray earlier = DigitsForm(e);
        EXPECT_EQ(Exact::FromBytes(earlier.constData(), int(earlier.size()))->text(), e.text());
        EXPECT_FALSE(Exact::TypeOfStored(earlier.constData(), int(earlier.size())));
    }
    EXPECT_EQ(Value("1234.50", 20).encoded().size(), 5);
    EXPECT_EQ(Value("0.00", 20).encoded().size(), 2);
    EXPECT_EQ(Value("0.0001", 19, Exact::Money).encoded().size(), 3);
    // Digits past what 128 bits hold make no value.
    const QByteArray tooLong = QByteArray(1, Exact::Marker) + char(0x08) + QByteArray(20, char(0x10 + 99));
    EXPECT_FALSE(Exact::FromBytes(tooLong.constData(), int(tooLong.size())));
}

TEST(ExactFormTest, TheCollationOrdersStoredValuesByValue)
{
    // Each value in the present form, the earlier form and (for decimals) as plain digits, as
    // an integer or a literal meets a column.
    std::vector<std::pair<Exact, QByteArray>> forms;
    for (const Exact& e : Values) {
        forms.emplace_back(e, e.encoded());
        forms.emplace_back(e, DigitsForm(e));
        if (e.kind == Exact::Decimal)
            forms.emplace_back(e, e.text().toLatin1());
    }
    const auto plain = [](const QByteArray& form) {
        return !IsExactText(reinterpret_cast<const unsigned char*>(form.constData()), int(form.size()));
    };
    for (const auto& [a, x] : forms)
        for (const auto& [b, y] : forms)
            if (!plain(x) || !plain(y)) { // two plain texts compare as texts
                EXPECT_EQ(Sign(CompareCollated(x.constData(), int(x.size()), y.constData(), int(y.size()))),
                          Sign(Exact::Compare(a, b)))
                    << x.toHex().toStdString() << " against " << y.toHex().toStdString();
            }
}

class EarlierFormTest : public TsqlTest
{};

TEST_F(EarlierFormTest, AFileOfTheEarlierFormComputesComparesAndCopies)
{
    run(u"create table t_old (k int, d decimal(20,2), m money)\n"
        "create table t_copy (k int, d decimal(20,2), m money)"_s);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(catalog->hostDataFile(u"AIS2026"_s).toUtf8().constData(), &db), SQLITE_OK);
        const char* inserts[] = {"insert into t_old values (1, char(1, 68, 52) || '10.50', char(1, 77, 51) || '0.1000')",
                                 "insert into t_old values (2, char(1, 68, 52) || '-3.25', char(1, 77, 51) || '2.0000')",
                                 "insert into t_old values (3, char(1, 68, 52) || '0.00', char(1, 77, 51) || '0.0000')"};
        for (const char* insert : inserts)
            EXPECT_EQ(sqlite3_exec(db, insert, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    run(u"insert into t_old values (4, 1.75, 3)"_s);
    const std::pair<QString, QStringList> cases[] = {
        {u"select convert(varchar(40), sum(d)), convert(varchar(40), sum(m)) from t_old"_s, {u"9.00|5.10"_s}},
        {u"select k from t_old order by d"_s, {u"2"_s, u"3"_s, u"4"_s, u"1"_s}},
        {u"select count(*) from t_old where d <> 0"_s, {u"3"_s}},
        {u"select count(*) from t_old where d = 10.5"_s, {u"1"_s}},
        {u"select k from t_old where d + m > 3 order by k"_s, {u"1"_s, u"4"_s}},
        {u"select count(distinct d) from (select d from t_old union all select 10.50) as x"_s, {u"4"_s}},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(rows(sql), expected) << sql.toStdString();
    run(u"insert into t_copy select k, d, m from t_old"_s);
    EXPECT_EQ(rows(u"select convert(varchar(40), d) from t_copy order by k"_s),
              (QStringList{u"10.50"_s, u"-3.25"_s, u"0.00"_s, u"1.75"_s}));
    EXPECT_EQ(rows(u"select count(*) from t_copy c join t_old o on o.d = c.d and o.m = c.m"_s), QStringList{u"4"_s});
    // Values of the two forms joined, whichever side the join searches.
    run(u"create table t_new (k int, d decimal(20,2), m money)\n"
        "insert into t_new select k, d + 0.00, m * 1 from t_old"_s);
    for (const QString& join : {u"t_new c join t_old o"_s, u"t_old o join t_new c"_s})
        EXPECT_EQ(rows(u"select count(*) from "_s + join + u" on o.d = c.d and o.m = c.m"_s), QStringList{u"4"_s})
            << join.toStdString();
    // A conversion to another type writes the present form.
    EXPECT_EQ(rows(u"select convert(varchar(40), convert(decimal(10,1), d)) from t_old where k = 1"_s), QStringList{u"10.5"_s});
}

} // namespace
} // namespace sqlsrv::testing
