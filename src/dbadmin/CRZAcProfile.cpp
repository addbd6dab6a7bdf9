// CRZAc's readers and writers of an account set's settings on the class's connection: rows
// of the system profile t_SystemProfile, the base currency, the period definition with its
// start dates, and the end of the set's initialisation with the closing marks it writes.
#include "dbadmin/CRZAc.h"

#include "shared/Publics.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace {

QString Flag(bool value)
{
    // Gives the literal written into the numeric FReadonly column.
    return value ? u"1"_s : u"0"_s;
}

QString TextOf(const vb::Variant& value)
{
    // Null or Empty becomes "" instead of a CStr error.
    return vb::IsNull(value) || vb::IsEmpty(value) ? QString() : vb::CStr(value);
}

// A profile setting read as a whole number: the leading number of its text.
qint32 WholeNumber(const QString& text)
{
    // Val takes the leading number, so "12" gives 12, "13x" gives 13, and "" gives 0. A missing
    // setting therefore reads as 0.
    return qint32(vb::Val(text));
}

// One row CloseInit writes: category, key, value, level and read-only flag.
struct ClosingMark
{
    // One row's values as passed to SaveSystemProfile.
    QString category;
    QString key;
    QString value;
    QString level;
    bool readonly;
};

} // namespace

// Reads on whatever database the current connection is on and returns the first matching FValue.
// It returns "" when there is no row, when the value is Null or Empty, or on error. mRecordset is
// left holding the result.
QString CRZAc::GetProfile(const QString& category, const QString& Key)
{
    try {
        mRecordset = Connection().Execute(u"select FValue,FReadonly from t_SystemProfile where FCategory='"
                                          + Publics::SqlText(category) + u"' and FKey='" + Publics::SqlText(Key) + u"'");
        if (mRecordset->State() != ado::adStateOpen || mRecordset->Eof())
            return QString();
        return TextOf(mRecordset->Fields().Item(u"FValue"_s).Value());
    } catch (const vb::Error&) {
        // A failed read gives "", never the value of an earlier read.
        return QString();
    }
}

// Updates the row when category and key already exist, otherwise inserts it. Every error, from the
// lookup or the write, is discarded through RunOn, so callers cannot see a failed save.
void CRZAc::SaveSystemProfile(const QString& category, const QString& Key, const QString& Value, const QString& Level,
                              bool Readonly)
{
    const QString where = u" Where FCategory ='" + Publics::SqlText(category) + u"' and FKey='" + Publics::SqlText(Key) + u"'";
    vb::ErrObject ignored;
    vb::RunOn(ignored, [&] {
        const ado::RecordsetPtr row = Connection().Execute(u"Select * From t_SystemProfile" + where);
        const bool exists = row->State() == ado::adStateOpen && !row->Eof();
        const QString statement =
            exists ? QString(u"update t_SystemProfile Set FValue = '" + Publics::SqlText(Value) + u"',FLevel ='"
                             + Publics::SqlText(Level) + u"',FReadOnly =" + Flag(Readonly) + where)
                   : QString(u"Insert Into t_SystemProfile(FCategory,FKey, FValue, FLevel, FReadonly) Values('"
                             + Publics::SqlText(category) + u"','" + Publics::SqlText(Key) + u"','" + Publics::SqlText(Value)
                             + u"','" + Publics::SqlText(Level) + u"'," + Flag(Readonly) + u")");
        mConnection->Execute(statement);
    });
}

// With BRead false, writes name, number and scale to currency 1 in the member StrDbName database,
// ignoring errors. With BRead true, clears the outputs first, then fills them from currency 1. A
// Null FScale gives 0.
void CRZAc::GetCyInfo(QString& StrCyId, QString& StrCyName, qint16& IScale, bool BRead)
{
    if (!BRead) {
        vb::ErrObject ignored;
        vb::RunOn(ignored, [&] {
            Connection().setDefaultDatabase(StrDbName);
            mConnection->Execute(u"Update t_Currency Set FName = '" + Publics::SqlText(StrCyName) + u"', FNumber = '"
                                 + Publics::SqlText(StrCyId) + u"', FScale=" + QString::number(IScale)
                                 + u"  Where FCurrencyID =1");
        });
        return;
    }
    StrCyId.clear();
    StrCyName.clear();
    IScale = 0;
    try {
        mRecordset = Connection().Execute(u"Select FNumber, FName, FScale From t_Currency Where FCurrencyID = 1"_s);
        if (mRecordset->State() != ado::adStateOpen || mRecordset->Eof())
            return;
        const ado::Fields fields = mRecordset->Fields();
        StrCyId = TextOf(fields.Item(u"FNumber"_s).Value());
        StrCyName = TextOf(fields.Item(u"FName"_s).Value());
        const vb::Variant scale = fields.Item(u"FScale"_s).Value();
        IScale = vb::IsNull(scale) ? 0 : vb::CInt(scale);
    } catch (const vb::Error&) {
        // A failed read leaves the empty currency, never an earlier read's.
    }
}

// The month is brought into 1..12 in steps of 12: 14 becomes 2 and gives 28, and 0 becomes 12 and
// gives 31. February is always 28 days, so the 29th is never accepted.
qint16 CRZAc::GetMaxDays(qint16 m)
{
    while (m < 1)
        m += 12;
    while (m > 12)
        m -= 12;
    switch (m) {
    case 2: return 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
    }
}

// pers holds PeriodCount start dates as MMDD groups, appended to DateCol without clearing it.
// Example: year 2024 with "0101…1201" gives 2024-01-01 to 2024-12-01, and the year end is
// 2024-12-31. The start dates must strictly increase, and the last must not pass the year end.
bool CRZAc::GetPeriods(qint16 nYear, qint16 PeriodCount, const QString& pers, QList<QDate>& DateCol)
{
    // The length must be exactly four characters per period; a count below 1 fails.
    if (PeriodCount < 1 || pers.size() != PeriodCount * 4)
        return false;
    QDate yearEnd;
    for (int i = 1; i <= PeriodCount; ++i) {
        const QString period = vb::Mid(pers, (i - 1) * 4 + 1, 4);
        const int m = int(vb::Val(vb::Left(period, 2)));
        const int d = int(vb::Val(vb::Right(period, 2)));
        if (m < 1 || d < 1 || d > GetMaxDays(qint16(m)))
            return false;
        if (i == 1) {
            if (m > 12)
                return false;
            // The year end is the day before the first start date one year later, so a first
            // period of 0401 in 2024 gives 2025-03-31.
            yearEnd = QDate(nYear + 1, m, d).addDays(-1);
        }
        // A month above 12 is a month of a following calendar year.
        DateCol.append(QDate(nYear + (m - 1) / 12, (m - 1) % 12 + 1, d));
        if (i > 1 && DateCol[DateCol.size() - 2] >= DateCol.last())
            return false;
    }
    // Checks that the last period starts on or before the year end.
    return DateCol.last() <= yearEnd;
}

// Reconnects to the set and checks the company name, the period count, the start year, the start
// period and the period definition. On success it writes the closing marks. A failed check returns
// false with strMsg set; a vb::Error returns false without a message.
bool CRZAc::CloseInit(const QString& StrUID)
{
    try {
        if (IsOpen())
            mConnection->Close();
        Connection().setConnectionString(GetConnectString(StrUID));
        mConnection->Open();

        // Sets strMsg and yields false, so each check is a single return.
        const auto refuse = [this](const QString& message) {
            strMsg = LangText(message);
            return false;
        };
        if (GetProfile(u"General"_s, u"CompanyName"_s).isEmpty())
            return refuse(u"单位名称未设置!"_s);
        const QString gl = u"GL"_s;
        const qint32 periodCount = WholeNumber(GetProfile(gl, u"PeriodCount"_s));
        // Only 12 or 13 periods are accepted.
        if (periodCount != 12 && periodCount != 13)
            return refuse(u"会计期间未设置!"_s);
        const qint32 startYear = WholeNumber(GetProfile(gl, u"StartYear"_s));
        const qint32 startPeriod = WholeNumber(GetProfile(gl, u"StartPeriod"_s));
        const qint32 yearDifference = WholeNumber(GetProfile(gl, u"YearDifference"_s));
        const QString periodDates = GetProfile(gl, u"PeriodDates"_s);
        const qint16 periodByMonth = vb::CInt(GetProfile(gl, u"PeriodByMonth"_s));
        // A start year before the current calendar year is refused; later years pass.
        if (startYear < QDate::currentDate().year())
            return refuse(u"当前会计年度不正确!"_s);
        if (startPeriod > periodCount || startPeriod < 1)
            return refuse(u"启用会计期间不正确!"_s);
        QList<QDate> dates;
        // Periods are dated from startYear minus YearDifference, so 2025 with a difference of 1
        // reads the definition in 2024.
        if (!GetPeriods(qint16(startYear - yearDifference), qint16(periodCount), periodDates, dates))
            return refuse(u"会计期间定义不正确!"_s);

        const QString year = QString::number(startYear);
        const QString period = QString::number(startPeriod);
        const QString pa = u"PA"_s;
        const QString fa = u"FA"_s;
        // GL/Closed=1 is the mark ifUse reads. The FA rows at level 2 are written as not
        // read-only.
        const ClosingMark marks[] = {
            {gl, u"CurrentYear"_s, year, u"0"_s, true},
            {gl, u"CurrentPeriod"_s, period, u"0"_s, true},
            {gl, u"Closed"_s, u"1"_s, u"0"_s, true},
            {pa, u"CurrentYear"_s, year, u"0"_s, true},
            {pa, u"CurrentPeriod"_s, period, u"0"_s, true},
            {fa, u"YearDifference"_s, QString::number(yearDifference), u"0"_s, true},
            {fa, u"CheckBeforeClosed"_s, u"0"_s, u"1"_s, false},
            {fa, u"StartYear"_s, year, u"0"_s, true},
            {fa, u"StartPeriod"_s, period, u"0"_s, true},
            {fa, u"PeriodCount"_s, QString::number(periodCount), u"0"_s, true},
            {fa, u"PeriodByMonth"_s, QString::number(periodByMonth), u"0"_s, true},
            {fa, u"PeriodDates"_s, periodDates, u"0"_s, true},
            {fa, u"Closed"_s, u"0"_s, u"2"_s, false},
            {fa, u"NoVoucher"_s, u"0"_s, u"2"_s, false},
            {fa, u"FALinkedGL"_s, u"1"_s, u"2"_s, false},
            {fa, u"NoDepr"_s, u"0"_s, u"2"_s, false},
            {fa, u"WithoutDepr"_s, u"0"_s, u"2"_s, false},
            {fa, u"CurrentYear"_s, year, u"2"_s, false},
            {fa, u"CurrentPeriod"_s, period, u"2"_s, false},
        };
        // Writes in array order, one update or insert per row. Because SaveSystemProfile swallows
        // errors, one failing row does not stop the rest.
        for (const ClosingMark& mark : marks)
            SaveSystemProfile(mark.category, mark.key, mark.value, mark.level, mark.readonly);
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}
