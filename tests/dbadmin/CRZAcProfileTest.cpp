// The system profile, currency and period members of CRZAc: month lengths and period
// definitions as tables of cases, and on a sample set the profile upsert, the base
// currency, and CloseInit with the closing marks it writes and the settings it refuses.
#include "CRZAcBackupSampleSet.h"

using namespace Qt::StringLiterals;

namespace dbadmin_test {

// Months fold modulo 12, with 0 taken as December: 26 = 2 + 24 gives February, so 28; -11 + 12 = 1
// gives January, so 31. February is always 28.
TEST(CRZAcProfilePeriods, MonthLengthsFoldIntoTheYearAndIgnoreLeapYears)
{
    const std::pair<qint16, qint16> cases[] = {{0, 31},  {14, 28}, {2, 28},   {4, 30}, {11, 30},
                                               {12, 31}, {13, 31}, {-11, 31}, {26, 28}};
    for (const auto& [month, days] : cases)
        EXPECT_EQ(CRZAc::GetMaxDays(month), days) << month;
}

TEST(CRZAcProfilePeriods, DefinitionsGiveTheStartDatesAndAreChecked)
{
    // Twelve 4-digit MMDD groups, one start date per period: 0101, 0201, … 1201.
    const QString monthly = u"010102010301040105010601070108010901100111011201"_s;
    const struct
    {
        qint16 year;
        qint16 count;
        QString definition;
        bool valid;
        // GetPeriods appends each start as it parses and stops at the first bad one. "01010431"
        // leaves only 1 January, while a duplicate or late start is appended before the definition
        // is rejected. Month 13 means January of the next year.
        QList<QDate> dates; // the dates appended, checked when given
    } cases[] = {
        {2009,
         12,
         monthly,
         true,
         {QDate(2009, 1, 1), QDate(2009, 2, 1), QDate(2009, 3, 1), QDate(2009, 4, 1), QDate(2009, 5, 1), QDate(2009, 6, 1),
          QDate(2009, 7, 1), QDate(2009, 8, 1), QDate(2009, 9, 1), QDate(2009, 10, 1), QDate(2009, 11, 1), QDate(2009, 12, 1)}},
        // A fiscal year from April wraps into 2010 and ends on 31 March 2010.
        {2009,
         12,
         u"040105010601070108010901100111011201130114011501"_s,
         true,
         {QDate(2009, 4, 1), QDate(2009, 5, 1), QDate(2009, 6, 1), QDate(2009, 7, 1), QDate(2009, 8, 1), QDate(2009, 9, 1),
          QDate(2009, 10, 1), QDate(2009, 11, 1), QDate(2009, 12, 1), QDate(2010, 1, 1), QDate(2010, 2, 1), QDate(2010, 3, 1)}},
        {2009, 13, monthly, false, {}},                                          // length is not 4 x count
        {2009, 2, u"01010431"_s, false, {QDate(2009, 1, 1)}},                    // 31 April
        {2008, 2, u"01010229"_s, false, {QDate(2008, 1, 1)}},                    // 29 February, even in a leap year
        {2009, 2, u"01010101"_s, false, {QDate(2009, 1, 1), QDate(2009, 1, 1)}}, // the same start twice
        {2009, 2, u"01011301"_s, false, {QDate(2009, 1, 1), QDate(2010, 1, 1)}}, // a start after the year's end
        {2009, 1, u"1301"_s, false, {}},                                         // the first period after December
        {2009, 1, u"0001"_s, false, {}},
        {2009, 0, QString(), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition.toStdString());
        // Each case starts from an empty list, so the comparison shows only what that call
        // appended.
        QList<QDate> dates;
        EXPECT_EQ(CRZAc::GetPeriods(c.year, c.count, c.definition, dates), c.valid);
        EXPECT_EQ(dates, c.dates);
    }
}

// Keeps its own connection on the sample database, so tests can read and change t_SystemProfile
// directly.
class CRZAcProfile : public SampleServer
{
protected:
    void SetUp() override
    {
        SampleServer::SetUp();
        set = Connect(u"Acc2010"_s);
    }

    // FValue, FLevel and FReadonly of a row joined by "|", "" when there is none.
    QString Row(const QString& category, const QString& key)
    {
        const auto rows = set->Execute(u"select FValue, FLevel, FReadonly from t_SystemProfile where FCategory = '" + category
                                       + u"' and FKey = '" + key + u"'");
        // No matching row gives an empty string; an existing row always has two "|" separators.
        if (rows->Eof())
            return QString();
        return rows->Fields().Item(0).Value().toString() + u'|' + rows->Fields().Item(1).Value().toString() + u'|'
               + rows->Fields().Item(2).Value().toString();
    }

    // Only updates an existing row and never inserts one.
    void SetProfile(const QString& category, const QString& key, const QString& value)
    {
        set->Execute(u"update t_SystemProfile set FValue = '" + value + u"' where FCategory = '" + category + u"' and FKey = '"
                     + key + u"'");
    }

    ado::ConnectionPtr set;
};

TEST_F(CRZAcProfile, ProfileRowsAreReadInsertedAndUpdatedWithTheirValuesAsTyped)
{
    // Points the class's connection at the sample database before the profile calls.
    rzac().OpenConnect(Connect(u"Acc2010"_s)->ConnectionString(), false);
    EXPECT_EQ(rzac().GetProfile(u"General"_s, u"CompanyName"_s), SampleName);
    EXPECT_EQ(rzac().GetProfile(u"General"_s, u"NoSuchKey"_s), QString());

    // The arguments are category, key, value, level and read-only flag; true is stored as 1. The
    // value contains an apostrophe.
    rzac().SaveSystemProfile(u"Ambervale"_s, u"Note"_s, u"O'Neil's set"_s, u"2"_s, true);
    rzac().SaveSystemProfile(u"Ambervale"_s, u"Other"_s, u"x"_s, u"0"_s, false);
    EXPECT_EQ(Row(u"Ambervale"_s, u"Note"_s), u"O'Neil's set|2|1");
    EXPECT_EQ(Row(u"Ambervale"_s, u"Other"_s), u"x|0|0");
    // Saving the same key again replaces the value, the level and the flag in place; the count
    // below shows no second row was added.
    rzac().SaveSystemProfile(u"Ambervale"_s, u"Note"_s, u"changed"_s, u"1"_s, false);
    EXPECT_EQ(Row(u"Ambervale"_s, u"Note"_s), u"changed|1|0");
    EXPECT_EQ(Scalar(set, u"select count(*) from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'Note'"_s).toInt(), 1);
}

TEST_F(CRZAcProfile, TheBaseCurrencyIsReadAndWritten)
{
    rzac().OpenConnect(Connect(u"Acc2010"_s)->ConnectionString(), false);
    QString id, name;
    // Preset to -1 so the test shows the read overwrites it.
    qint16 scale = -1;
    rzac().GetCyInfo(id, name, scale, true);
    EXPECT_EQ(id, u"RMB");
    EXPECT_EQ(name, u"人民币");
    EXPECT_EQ(scale, 2);

    // Set before the write, which is then checked on the t_Currency row with FCurrencyID 1.
    rzac().StrDbName = u"Acc2010"_s;
    id = u"CNY"_s;
    name = u"人民币元"_s;
    scale = 4;
    rzac().GetCyInfo(id, name, scale, false);
    EXPECT_EQ(
        Scalar(set, u"select FNumber + '/' + FName + '/' + convert(varchar(5), FScale) from t_Currency where FCurrencyID = 1"_s)
            .toString(),
        u"CNY/人民币元/4");

    // With the base currency row deleted, the read clears the outputs to empty strings and 0.
    set->Execute(u"delete from t_Currency where FCurrencyID = 1"_s);
    rzac().GetCyInfo(id, name, scale, true);
    EXPECT_EQ(id, QString());
    EXPECT_EQ(name, QString());
    EXPECT_EQ(scale, 0);
}

TEST_F(CRZAcProfile, CloseInitWritesTheClosingMarks)
{
    // The sample set is created for the current year in SetUp, so the marks carry that year.
    const QString year = QString::number(QDate::currentDate().year());
    ASSERT_TRUE(rzac().CloseInit(u"Acc2010"_s)) << rzac().strMsg.toStdString();
    // Each entry is category, key and the expected "FValue|FLevel|FReadonly".
    const QString expected[][3] = {
        {u"GL"_s, u"CurrentYear"_s, year + u"|0|1"},
        {u"GL"_s, u"CurrentPeriod"_s, u"1|0|1"_s},
        {u"GL"_s, u"Closed"_s, u"1|0|1"_s},
        {u"PA"_s, u"CurrentYear"_s, year + u"|0|1"},
        {u"PA"_s, u"CurrentPeriod"_s, u"1|0|1"_s},
        {u"FA"_s, u"YearDifference"_s, u"0|0|1"_s},
        {u"FA"_s, u"CheckBeforeClosed"_s, u"0|1|0"_s},
        {u"FA"_s, u"StartYear"_s, year + u"|0|1"},
        {u"FA"_s, u"StartPeriod"_s, u"1|0|1"_s},
        {u"FA"_s, u"PeriodCount"_s, u"12|0|1"_s},
        {u"FA"_s, u"PeriodByMonth"_s, u"1|0|1"_s},
        {u"FA"_s, u"PeriodDates"_s, u"010102010301040105010601070108010901100111011201|0|1"_s},
        {u"FA"_s, u"Closed"_s, u"0|2|0"_s},
        {u"FA"_s, u"NoVoucher"_s, u"0|2|0"_s},
        {u"FA"_s, u"FALinkedGL"_s, u"1|2|0"_s},
        {u"FA"_s, u"NoDepr"_s, u"0|2|0"_s},
        {u"FA"_s, u"WithoutDepr"_s, u"0|2|0"_s},
        {u"FA"_s, u"CurrentYear"_s, year + u"|2|0"},
        {u"FA"_s, u"CurrentPeriod"_s, u"1|2|0"_s},
    };
    for (const auto& row : expected)
        EXPECT_EQ(Row(row[0], row[1]), row[2]) << row[0].toStdString() << '/' << row[1].toStdString();
}

TEST_F(CRZAcProfile, CloseInitRefusesWrongSettingsAndWritesNothing)
{
    // The sample starts in the current year, so a start year one earlier must be refused.
    const QString lastYear = QString::number(QDate::currentDate().year() - 1);
    const struct
    {
        QString category;
        QString key;
        QString value;
        QString message; // "" when strMsg is left as it was
    } cases[] = {
        {u"General"_s, u"CompanyName"_s, QString(), u"单位名称未设置!"_s},
        {u"GL"_s, u"PeriodCount"_s, u"11"_s, u"会计期间未设置!"_s},
        {u"GL"_s, u"StartYear"_s, lastYear, u"当前会计年度不正确!"_s},
        {u"GL"_s, u"StartPeriod"_s, u"13"_s, u"启用会计期间不正确!"_s},
        {u"GL"_s, u"StartPeriod"_s, u"0"_s, u"启用会计期间不正确!"_s},
        {u"GL"_s, u"PeriodDates"_s, u"0101"_s, u"会计期间定义不正确!"_s},
        {u"GL"_s, u"PeriodByMonth"_s, u"monthly"_s, QString()},
    };
    // Taken before any case; every refused call must leave these two closing marks as they were.
    const QString glPeriod = Row(u"GL"_s, u"CurrentPeriod"_s);
    const QString faClosed = Row(u"FA"_s, u"Closed"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // The original value is saved here and restored at the end of the loop, so each case tests
        // only one wrong setting.
        const QString original =
            Scalar(set, u"select FValue from t_SystemProfile where FCategory = '" + c.category + u"' and FKey = '" + c.key + u"'")
                .toString();
        SetProfile(c.category, c.key, c.value);
        // Presetting strMsg lets the check below tell a set message from one left untouched.
        rzac().strMsg = u"before"_s;
        EXPECT_FALSE(rzac().CloseInit(u"Acc2010"_s));
        EXPECT_EQ(rzac().strMsg, c.message.isEmpty() ? u"before"_s : c.message);
        EXPECT_EQ(Row(u"GL"_s, u"CurrentPeriod"_s), glPeriod);
        EXPECT_EQ(Row(u"FA"_s, u"Closed"_s), faClosed);
        SetProfile(c.category, c.key, original);
    }
}

} // namespace dbadmin_test
