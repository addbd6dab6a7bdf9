// CRZAc's readers and writers of an account set's settings on the class's connection: rows
// of the system profile t_SystemProfile, the base currency, the period definition with its
// start dates, and the end of the set's initialisation with the closing marks it writes.
#include "dbadmin/CRZAc.h"

#include "shared/Publics.h"
#include "vb/vb.h"

namespace {

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString TextOf(const vb::Variant& value)
{
    return vb::IsNull(value) || vb::IsEmpty(value) ? QString() : vb::CStr(value);
}

// A profile setting read as a whole number: the leading number of its text.
qint32 WholeNumber(const QString& text)
{
    return qint32(vb::Val(text));
}

// One row CloseInit writes: category, key, value, level and read-only flag.
struct ClosingMark
{
    QString category;
    QString key;
    QString value;
    QString level;
    bool readonly;
};

} // namespace

QString CRZAc::GetProfile(const QString& category, const QString& Key)
{
    try {
        mRecordset = Connection().Execute(u"select FValue,FReadonly from t_SystemProfile where FCategory='"
                                          + Publics::SqlText(category) + u"' and FKey='" + Publics::SqlText(Key) + u"'");
        if (mRecordset->State() != ado::adStateOpen || mRecordset->Eof())
            return QString();
        return TextOf(mRecordset->Fields().Item(QStringLiteral("FValue")).Value());
    } catch (const vb::Error&) {
        // A failed read gives "", never the value of an earlier read.
        return QString();
    }
}

void CRZAc::SaveSystemProfile(const QString& category, const QString& Key, const QString& Value, const QString& Level,
                              bool Readonly)
{
    const QString where = u" Where FCategory ='" + Publics::SqlText(category) + u"' and FKey='" + Publics::SqlText(Key) + u"'";
    vb::ErrObject ignored;
    vb::RunOn(ignored, [&] {
        const ado::RecordsetPtr row = Connection().Execute(u"Select * From t_SystemProfile" + where);
        const bool exists = row->State() == ado::adStateOpen && !row->Eof();
        const QString statement = exists
            ? QString(u"update t_SystemProfile Set FValue = '" + Publics::SqlText(Value) + u"',FLevel ='"
                + Publics::SqlText(Level) + u"',FReadOnly =" + Flag(Readonly) + where)
            : QString(u"Insert Into t_SystemProfile(FCategory,FKey, FValue, FLevel, FReadonly) Values('"
                + Publics::SqlText(category) + u"','" + Publics::SqlText(Key) + u"','" + Publics::SqlText(Value)
                + u"','" + Publics::SqlText(Level) + u"'," + Flag(Readonly) + u")");
        mConnection->Execute(statement);
    });
}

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
        mRecordset = Connection().Execute(QStringLiteral("Select FNumber, FName, FScale From t_Currency Where FCurrencyID = 1"));
        if (mRecordset->State() != ado::adStateOpen || mRecordset->Eof())
            return;
        const ado::Fields fields = mRecordset->Fields();
        StrCyId = TextOf(fields.Item(QStringLiteral("FNumber")).Value());
        StrCyName = TextOf(fields.Item(QStringLiteral("FName")).Value());
        const vb::Variant scale = fields.Item(QStringLiteral("FScale")).Value();
        IScale = vb::IsNull(scale) ? 0 : vb::CInt(scale);
    } catch (const vb::Error&) {
        // A failed read leaves the empty currency, never an earlier read's.
    }
}

qint16 CRZAc::GetMaxDays(qint16 m)
{
    while (m < 1)
        m += 12;
    while (m > 12)
        m -= 12;
    switch (m) {
    case 2: return 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
    }
}

bool CRZAc::GetPeriods(qint16 nYear, qint16 PeriodCount, const QString& pers, QList<QDate>& DateCol)
{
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
            yearEnd = QDate(nYear + 1, m, d).addDays(-1);
        }
        // A month above 12 is a month of a following calendar year.
        DateCol.append(QDate(nYear + (m - 1) / 12, (m - 1) % 12 + 1, d));
        if (i > 1 && DateCol[DateCol.size() - 2] >= DateCol.last())
            return false;
    }
    return DateCol.last() <= yearEnd;
}

bool CRZAc::CloseInit(const QString& StrUID)
{
    try {
        if (IsOpen())
            mConnection->Close();
        Connection().setConnectionString(GetConnectString(StrUID));
        mConnection->Open();

        const auto refuse = [this](const QString& message) {
            strMsg = LangText(message);
            return false;
        };
        if (GetProfile(QStringLiteral("General"), QStringLiteral("CompanyName")).isEmpty())
            return refuse(QStringLiteral("单位名称未设置!"));
        const QString gl = QStringLiteral("GL");
        const qint32 periodCount = WholeNumber(GetProfile(gl, QStringLiteral("PeriodCount")));
        if (periodCount != 12 && periodCount != 13)
            return refuse(QStringLiteral("会计期间未设置!"));
        const qint32 startYear = WholeNumber(GetProfile(gl, QStringLiteral("StartYear")));
        const qint32 startPeriod = WholeNumber(GetProfile(gl, QStringLiteral("StartPeriod")));
        const qint32 yearDifference = WholeNumber(GetProfile(gl, QStringLiteral("YearDifference")));
        const QString periodDates = GetProfile(gl, QStringLiteral("PeriodDates"));
        const qint16 periodByMonth = vb::CInt(GetProfile(gl, QStringLiteral("PeriodByMonth")));
        if (startYear < QDate::currentDate().year())
            return refuse(QStringLiteral("当前会计年度不正确!"));
        if (startPeriod > periodCount || startPeriod < 1)
            return refuse(QStringLiteral("启用会计期间不正确!"));
        QList<QDate> dates;
        if (!GetPeriods(qint16(startYear - yearDifference), qint16(periodCount), periodDates, dates))
            return refuse(QStringLiteral("会计期间定义不正确!"));

        const QString year = QString::number(startYear);
        const QString period = QString::number(startPeriod);
        const QString pa = QStringLiteral("PA");
        const QString fa = QStringLiteral("FA");
        const ClosingMark marks[] = {
            {gl, QStringLiteral("CurrentYear"), year, QStringLiteral("0"), true},
            {gl, QStringLiteral("CurrentPeriod"), period, QStringLiteral("0"), true},
            {gl, QStringLiteral("Closed"), QStringLiteral("1"), QStringLiteral("0"), true},
            {pa, QStringLiteral("CurrentYear"), year, QStringLiteral("0"), true},
            {pa, QStringLiteral("CurrentPeriod"), period, QStringLiteral("0"), true},
            {fa, QStringLiteral("YearDifference"), QString::number(yearDifference), QStringLiteral("0"), true},
            {fa, QStringLiteral("CheckBeforeClosed"), QStringLiteral("0"), QStringLiteral("1"), false},
            {fa, QStringLiteral("StartYear"), year, QStringLiteral("0"), true},
            {fa, QStringLiteral("StartPeriod"), period, QStringLiteral("0"), true},
            {fa, QStringLiteral("PeriodCount"), QString::number(periodCount), QStringLiteral("0"), true},
            {fa, QStringLiteral("PeriodByMonth"), QString::number(periodByMonth), QStringLiteral("0"), true},
            {fa, QStringLiteral("PeriodDates"), periodDates, QStringLiteral("0"), true},
            {fa, QStringLiteral("Closed"), QStringLiteral("0"), QStringLiteral("2"), false},
            {fa, QStringLiteral("NoVoucher"), QStringLiteral("0"), QStringLiteral("2"), false},
            {fa, QStringLiteral("FALinkedGL"), QStringLiteral("1"), QStringLiteral("2"), false},
            {fa, QStringLiteral("NoDepr"), QStringLiteral("0"), QStringLiteral("2"), false},
            {fa, QStringLiteral("WithoutDepr"), QStringLiteral("0"), QStringLiteral("2"), false},
            {fa, QStringLiteral("CurrentYear"), year, QStringLiteral("2"), false},
            {fa, QStringLiteral("CurrentPeriod"), period, QStringLiteral("2"), false},
        };
        for (const ClosingMark& mark : marks)
            SaveSystemProfile(mark.category, mark.key, mark.value, mark.level, mark.readonly);
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}
