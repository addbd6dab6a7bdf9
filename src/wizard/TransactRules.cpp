// The wizard's rules without its window: the field checks that Next on the target page and
// Finish apply, the period rules that decide whether the source's subsystems stand where a
// carry-forward needs them, and the DctTransact record Finish hands to the engine.
#include "wizard/TransactRules.h"

#include "carry/BaseTransact.h"
#include "shared/Publics.h"
#include "vb/vb.h"
#include "winfs/Paths.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace TransactRules {

namespace {

constexpr int SourcePage = 1;
constexpr int TargetPage = 4;

bool IsBlank(const QString& text)
{
    return vb::Trim(text).isEmpty();
}

bool IsOracle(const QString& dbms)
{
    return dbms.toUpper().contains(u"ORACLE"_s);
}

// One field check: whether it fails, the field to focus and the message.
struct Check
{
    bool fails;
    const char16_t* field;
    const char16_t* message;
};

// The first failing check of a list, in order. Every check of the list is evaluated
// first; none of them has an effect.
std::optional<FieldFailure> FirstFailure(int page, std::initializer_list<Check> checks)
{
    for (const Check& check : checks)
        if (check.fails)
            return FieldFailure{page, QString::fromUtf16(check.field), QString::fromUtf16(check.message)};
    return std::nullopt;
}

std::optional<PeriodNotice> Notice(const char16_t* text, QVariantList arguments = {})
{
    return PeriodNotice{QString::fromUtf16(text), std::move(arguments)};
}

// A year or period is a whole number: digits alone once the blanks around it are gone.
bool IsWholeNumber(const QString& text)
{
    const QString digits = vb::Trim(text);
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The folder a path names, in its Windows or its host form, exists and takes a new file.
bool IsWritableFolder(const QString& folder)
{
    try {
        const QString host = winfs::ToHostPath(vb::Trim(folder));
        if (!QFileInfo(host).isDir())
            return false;
        QTemporaryFile probe(host + u"/.probe-XXXXXX"_s);
        return probe.open();
    } catch (const vb::Error&) {
        return false;
    }
}

// A whole number within the bounds; a number too long for an int is out of them.
bool InRange(const QString& text, int low, int high)
{
    bool fits = false;
    const int value = vb::Trim(text).toInt(&fits);
    return IsWholeNumber(text) && fits && value >= low && value <= high;
}

// The month after the ledger's current period taken as a calendar month (1 to 12).
int MonthAfter(const SourcePeriods& periods)
{
    const QDate d = QDate::fromString(
        u"%1-%2-01"_s.arg(periods.GLYear, 4, 10, QChar(u'0')).arg(periods.GLPeriod, 2, 10, QChar(u'0')), u"yyyy-MM-dd"_s);
    if (!d.isValid())
        vb::Raise(vb::err::TypeMismatch);
    return d.addMonths(1).month();
}

// Receivables or payables against the ledger when logistics is not in use: the same year
// one period on, or the next year at the month after the ledger's.
std::optional<PeriodNotice> AgainstLedger(const SourcePeriods& p, int month, qint32 year, qint32 period,
                                          const char16_t* periodNotice, const char16_t* yearNotice)
{
    if (year == p.GLYear)
        return period == p.GLPeriod + 1 ? std::nullopt : Notice(periodNotice);
    if (year == p.GLYear + 1)
        return period == month ? std::nullopt : Notice(periodNotice);
    return Notice(yearNotice, {p.GLYear, year});
}

} // namespace

std::optional<PeriodNotice> FirstPeriodNotice(const SourcePeriods& p)
{
    const int month = MonthAfter(p);
    if (p.FAUsed && !(p.FAYear == p.GLYear && p.FAPeriod == p.GLPeriod))
        return Notice(u"固定资产系统和总账系统当前期间不一致，不支持账套结转功能。");
    if (p.CNUsed && !(p.CNYear == p.GLYear && p.CNPeriod == p.GLPeriod))
        return Notice(u"现金管理系统和总账系统当前期间不一致，不支持账套结转功能。");
    if (p.ICClosed != 1) {
        if (p.ARInit == 1)
            if (auto notice =
                    AgainstLedger(p, month, p.ARYear, p.ARPeriod, u"总账系统期间一定要小于应收系统一期，否则不支持账套结转功能。",
                                  u"总账当前年份为：%1，应收当前年份为：%2，不符合结转账套的要求，不支持账套结转功能。"))
                return notice;
        if (p.APInit == 1)
            if (auto notice =
                    AgainstLedger(p, month, p.APYear, p.APPeriod, u"总账系统期间一定要小于应付系统一期，否则不支持账套结转功能。",
                                  u"总账当前年份为：%1，应付当前年份为：%2，不符合结转账套的要求，不支持账套结转功能。"))
                return notice;
        return std::nullopt;
    }
    if (p.APInit == 1) {
        if (p.APYear != p.ICYear)
            return Notice(u"应付当前年份与物流系统当前年份不一致，不支持账套结转功能。");
        if (p.APPeriod != p.ICPeriod)
            return Notice(u"应付当前期间与物流系统当前期间不一致，不支持账套结转功能。");
    }
    if (p.ARInit == 1) {
        if (p.ARYear != p.ICYear)
            return Notice(u"应收当前年份与物流系统当前年份不一致，不支持账套结转功能。");
        if (p.ARPeriod != p.ICPeriod)
            return Notice(u"应收当前期间与物流系统当前期间不一致，不支持账套结转功能。");
    }
    if (p.ICYear == p.GLYear)
        return p.ICPeriod == p.GLPeriod + 1 ? std::nullopt
                                            : Notice(u"总账系统期间一定要小于物流系统一期，否则不支持账套结转功能。");
    if (p.ICYear == p.GLYear + 1)
        return p.ICPeriod == month ? std::nullopt : Notice(u"总账系统期间一定要小于物流一期，否则不支持账套结转功能。");
    return Notice(u"总账当前年份为：%1，物流当前年份为：%2，不符合结转账套的要求，不支持账套结转功能。", {p.GLYear, p.ICYear});
}

std::optional<FieldFailure> CheckSourceFields(const WizardFields& f)
{
    return FirstFailure(SourcePage, {
                                        {IsBlank(f.sourceUser), u"Txtuid_0", u"源数据库的系统用户名不能为空！"},
                                        {IsBlank(f.sourceServer), u"Cobdbserver_0", u"源数据库的数据服务器不能为空！"},
                                        {IsBlank(f.sourceDB), u"txtDB", u"源数据库的数据实体不能为空！"},
                                        {IsBlank(f.sourceDBMS), u"cobDBMS_0", u"源数据库的数据库类型不能为空！"},
                                        {IsOracle(f.sourceDBMS), u"cobDBMS_0", u"源数据库的数据库类型暂不能使用Oracle！"},
                                    });
}

std::optional<FieldFailure> CheckTargetFields(const WizardFields& f, qint32 periodConst)
{
    if (auto failure = FirstFailure(
            TargetPage, {
                            {IsBlank(f.targetUser), u"Txtuid_1", u"目标数据库的系统用户名不能为空！"},
                            {IsBlank(f.targetServer), u"Cobdbserver_1", u"目标数据库的数据服务器不能为空！"},
                            {vb::Trim(f.targetServer) != vb::Trim(f.sourceServerTag), u"Cobdbserver_1",
                             u"源数据库与目标数据库的数据服务器必须一致！"},
                            {IsBlank(f.targetDBMS), u"cobDBMS_1", u"目标数据库的数据库类型不能为空！"},
                            {IsOracle(f.targetDBMS), u"cobDBMS_1", u"目标数据库的数据库类型暂不能使用Oracle！"},
                            {IsBlank(f.acctNumber), u"txtAcctNum", u"目标数据库的账套号不能为空！"},
                            {!Publics::IsValidName(f.acctNumber, 80, true, true), u"txtAcctNum", u"目标数据库的账套号非法！"},
                        }))
        return failure;
    // A duplicate is told in the manager's own (translated) words, on whatever page is shown.
    QString duplicate;
    if (!Publics::CheckAcctUnique(vb::Trim(f.acctNumber), vb::Trim(f.acctName), duplicate))
        return FieldFailure{-1, QString(), duplicate, true};
    if (auto failure = FirstFailure(TargetPage,
                                    {
                                        {IsBlank(f.acctName), u"TxtAccName", u"目标数据库的账套名不能为空！"},
                                        {!Publics::IsValidName(f.acctName, 255, true, false), u"TxtAccName",
                                         u"目标数据库的账套名非法！"},
                                        {IsBlank(f.dbDir), u"txtDBDir", u"目标数据库的数据库文件路径不能为空！"},
                                    }))
        return failure;
    // The files are written there by the carry-forward: a folder that is not there or not
    // writable is refused now rather than after the carry-forward has begun.
    if (!IsWritableFolder(f.dbDir))
        return FieldFailure{TargetPage, u"txtDBDir"_s, u"目标数据库的数据库文件路径不存在或不能写入！"_s};
    return CheckNewYearAndPeriod(f, periodConst);
}

std::optional<FieldFailure> CheckNewYearAndPeriod(const WizardFields& f, qint32 periodConst)
{
    return FirstFailure(TargetPage, {
                                        {IsBlank(f.year), u"TxtYear", u"结转账套会计年度不能为空！"},
                                        {IsBlank(f.period), u"TxtPeriod", u"结转账套会计期间不能为空！"},
                                        {!IsWholeNumber(f.year), u"TxtYear", u"结转账套会计年度不合法！"},
                                        {!IsWholeNumber(f.period), u"TxtPeriod", u"结转账套会计期间不合法！"},
                                        {!InRange(f.year, 1900, 9999), u"TxtYear", u"结转账套会计年度不合法！"},
                                        {!InRange(f.period, 1, periodConst), u"TxtPeriod", u"结转账套会计期间不合法！"},
                                    });
}

std::shared_ptr<KeyDict> BuildDctTransact(const WizardFields& f)
{
    // The chosen source set's own login, server and database, when a source was chosen;
    // else what the user typed.
    const bool chosen = !f.sourceUserTag.isEmpty();
    auto record = std::make_shared<KeyDict>();
    record->SetItem(u"User"_s, chosen ? f.sourceUserTag : f.sourceUser);
    record->SetItem(u"SourcePassword"_s, chosen ? f.sourcePasswordTag : f.sourcePassword);
    record->SetItem(u"Sourcedbserver"_s, chosen ? f.sourceServerTag : f.sourceServer);
    record->SetItem(u"SourceDB"_s, chosen ? f.sourceDBTag : f.sourceDB);
    record->SetItem(u"SourceDBMS"_s, f.sourceDBMS);
    record->SetItem(u"SourceDBType"_s, f.sourceDBType);
    record->SetItem(u"ObjUid"_s, f.targetUser);
    record->SetItem(u"ObjPassword"_s, f.targetPasswordTag.isEmpty() ? f.targetPassword : f.targetPasswordTag);
    record->SetItem(u"Objdbserver"_s, f.targetServer);
    record->SetItem(u"ObjDBMS"_s, f.targetDBMS);
    record->SetItem(u"ObjNumber"_s, f.acctNumber);
    record->SetItem(u"ObjDbName"_s, f.acctName);
    record->SetItem(u"ObjDbDir"_s, f.dbDir);
    record->SetItem(u"objDBType"_s, qint16(1));
    record->SetItem(u"NewYear"_s, f.year);
    record->SetItem(u"NewPeriod"_s, f.period);
    record->SetItem(u"ZTType"_s, f.ZTType);
    record->SetItem(u"TranLog"_s, f.tranLog);
    return record;
}

qint32 GetLength(const QString& text)
{
    qint32 length = 0;
    for (const QChar c : text)
        length += c.unicode() < 256 ? 1 : 2;
    return length;
}

qint32 VersionCode(const QString& version)
{
    static const QList<std::pair<QString, qint32>> releases = {{u"QL2004"_s, 204},   {u"QL2005"_s, 205},   {u"QL2006"_s, 206},
                                                               {u"QL2007"_s, 207},   {u"QL2008"_s, 208},   {u"QLV3"_s, 300},
                                                               {u"QLV3 SP1"_s, 301}, {u"QLV3 SP2"_s, 302}, {u"QLV3 SP3"_s, 303},
                                                               {u"QLV3.5"_s, 305},   {u"QLV3.8"_s, 308}};
    const QString text = vb::Trim(version);
    for (const auto& [name, code] : releases)
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return code;
    static const QRegularExpression numbered(u"^(\\d{1,4})\\.(\\d{1,4})(?:\\.\\d+)*\\.(\\d+)$"_s);
    const QRegularExpressionMatch match = numbered.match(text);
    if (!match.hasMatch())
        return 0;
    return match.captured(1).toInt() * 100 + match.captured(2).toInt() * 10 + match.captured(3).right(2).toInt();
}

bool IsVersion305Or308(const QString& version)
{
    const qint32 code = VersionCode(version);
    return code == 305 || code == 308;
}

QString BuildConnectStringFromDict(const KeyDict& dict)
{
    const auto text = [&dict](const QString& key) { return vb::CStr(dict.GetValue(key, QString())); };
    return BaseTransact::BuildConnectString(text(u"UID"_s), vb::CLng(dict.GetValue(u"ConType"_s, 0)), text(u"SysUID"_s),
                                            text(u"SysPWD"_s), text(u"Server"_s));
}

} // namespace TransactRules
