// The results window's rules, apart from the window: texts and packed scheme entries of a
// report item, what a chosen scheme asks for, and the check, repair and viewer work done on
// the account set.
#include "check/CheckResultRules.h"

#include "check/clsUpgradeCheck.h"
#include "com/Com.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "vb/vb.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

using namespace Qt::StringLiterals;

namespace CheckResultRules {

namespace {

// A value of the report joined into text as VB's "&" joins it: Null and Empty give "".
QString Text(const vb::Variant& value)
{
    // A Null value is caught before CStr, so a Null FName or FDescription joins as "" instead of
    // reaching the conversion.
    return vb::IsNull(value) ? QString() : vb::CStr(value);
}

// A whole number of a packed field; a missing one (no scheme, an unset flag) counts as 0.
qint32 Number(const QString& text)
{
    // Blank or all-space text never reaches CLng, so an entry packed as "5|" gives canPass 0.
    return vb::Trim(text).isEmpty() ? 0 : vb::CLng(text);
}

// Element i of a packed field split at "|", "" when it has fewer.
QString Element(const QString& field, int i)
{
    // Split keeps empty parts, so "|1" gives "" at 0 and "1" at 1, and a field without "|" gives
    // itself at 0.
    return field.split(u'|').value(i);
}

// The fields follow RepairOutcome's order (text, passes, fails, lockButtons); the text stays the
// untranslated source.
RepairOutcome Outcome(const char16_t* text, bool passes, bool fails, bool lockButtons)
{
    return {QString::fromUtf16(text), passes, fails, lockButtons};
}

} // namespace

// A nonzero FSuccess decides first, whatever FMustFix holds; for a failing item only FMustFix 1 is
// an error, and any other value (0, 2, ...) is a warning.
ResultLevel LevelOf(const KeyDict& item)
{
    if (vb::CLng(item.Item(u"FSuccess"_s)) != 0)
        return ResultLevel::Passed;
    return vb::CLng(item.Item(u"FMustFix"_s)) == 1 ? ResultLevel::Error : ResultLevel::Warning;
}

// Passed falls out of the switch to the last return, which also covers any value the switch does
// not list.
QString LevelText(ResultLevel level)
{
    switch (level) {
    case ResultLevel::Error: return mdlLanguage::GetLangText(u"不通过"_s);
    case ResultLevel::Warning: return mdlLanguage::GetLangText(u"警告"_s);
    case ResultLevel::Passed: break;
    }
    return mdlLanguage::GetLangText(u"通过"_s);
}

QColor ItemRowColour(int i)
{
    // The colour alternates on the item's index, so items 0 and 2 share the lighter shade and item
    // 1 gets the darker one.
    return i % 2 == 0 ? QColor(247, 243, 231) : QColor(239, 235, 214);
}

QColor GroupBackColour()
{
    return QColor(222, 215, 198);
}

QColor GroupForeColour()
{
    // VB's &HC00000: blue 192 in its BGR order.
    return QColor(0, 0, 192);
}

QString WithoutSpanMarks(const QString& text)
{
    // Both marks are removed wherever they stand, and the text between them is kept, so "a@*b*@c"
    // becomes "abc".
    return QString(text).remove(u"@*"_s).remove(u"*@"_s);
}

QString SchemeEntry(const KeyDict& scheme)
{
    // Null columns pack as "", so a scheme with no FSchemeID gives "|1" for its ids field; only
    // "\r\n" in the description is rewritten to "@|@", which RepairNote turns back.
    return Publics::PackFields(Text(scheme.Item(u"FName"_s)),
                               Text(scheme.Item(u"FSchemeID"_s)) + u'|' + Text(scheme.Item(u"FCanPass"_s)),
                               Text(scheme.Item(u"FProcedureType"_s)) + u'|' + Text(scheme.Item(u"FProcedure"_s)),
                               Text(scheme.Item(u"FDescription"_s)).replace(u"\r\n"_s, u"@|@"_s));
}

QString SchemeList(const ItemList* schemes)
{
    QString list;
    // A null list gives "", and the last entry is also followed by a Tab; each value must hold a
    // KeyDict, since ObjectAs is dereferenced unchecked.
    if (schemes)
        for (const vb::Variant& value : *schemes)
            list += SchemeEntry(*ObjectAs<KeyDict>(value)) + u'\t';
    return list;
}

// The scheme list is walked 1-based and the result is 0-based: with no chosen id and defaults at
// positions 1 and 3 the answer is 2; a chosen id that no scheme has leaves 0, because defaults are
// then not consulted.
int PreselectedScheme(const KeyDict& item)
{
    const auto schemes = item.Object<ItemList>(u"FScheme"_s);
    if (!schemes)
        return 0;
    const qint32 chosen = vb::CLng(item.Item(u"FSchemeID"_s));
    int index = 0;
    for (int j = 1; j <= schemes->Count(); ++j) {
        const auto scheme = schemes->Object<KeyDict>(j);
        if (chosen > 0) {
            if (vb::CLng(scheme->Item(u"FSchemeID"_s)) == chosen)
                index = j - 1;
        } else if (vb::CLng(scheme->Item(u"FIsDefault"_s)) == 1) {
            index = j - 1;
        }
    }
    return index;
}

// GetPackedField 1 and 2 are the second and third fields SchemeEntry packs: ids "12|1" and action
// "PROC|exec p" give {12, 1, "PROC", "exec p"}.
ChosenScheme ChosenScheme::FromEntry(const QString& entry)
{
    const QString ids = Publics::GetPackedField(entry, 1);
    const QString action = Publics::GetPackedField(entry, 2);
    return {Number(Element(ids, 0)), Number(Element(ids, 1)), vb::Trim(Element(action, 0)), vb::Trim(Element(action, 1))};
}

bool ChosenScheme::IsTemplate() const
{
    // Only the case is folded here; the trimming was done by FromEntry.
    return vb::UCase(type) == u"TXT"_s;
}

bool ChosenScheme::IsProcedure() const
{
    return vb::UCase(type) == u"PROC"_s;
}

QString RepairNote(const QString& entry, bool bFull)
{
    // "@|@" restores the description's line breaks and "@^@" becomes a blank; without bFull,
    // "a@*b*@c" becomes "a\r\nbc".
    QString note = Publics::GetPackedField(entry, 3).replace(u"@|@"_s, u"\r\n"_s).replace(u"@^@"_s, u" "_s);
    if (!bFull)
        note.replace(u"@*"_s, u"\r\n"_s).remove(u"*@"_s);
    return note;
}

RepairCell RepairCellOf(const QString& entry)
{
    const ChosenScheme scheme = ChosenScheme::FromEntry(entry);
    // Without a procedure there is no button, whatever the type; any type other than "TXT", an
    // empty one included, gets the repair button.
    if (scheme.procedure.isEmpty())
        return RepairCell::None;
    return scheme.IsTemplate() ? RepairCell::TemplateButton : RepairCell::RepairButton;
}

qint32 PositionOf(const QString& columnText)
{
    return Number(columnText);
}

bool IsRepairCandidate(const ItemList& report, qint32 position, const QString& entry)
{
    // The position and entry tests come first, so a position of 0 or an empty entry returns false
    // before the report is indexed; positions are 1-based.
    return position >= 1 && !entry.isEmpty() && vb::CLng(report.Object<KeyDict>(position)->Item(u"FSuccess"_s)) == 0;
}

bool AsksBeforeExit(const ChosenScheme& scheme)
{
    // For example, "PROC" with a procedure asks, "TXT" or "COM" with a procedure does not, and
    // canPass 1 with no procedure asks.
    return (scheme.IsProcedure() && !scheme.procedure.isEmpty()) || (scheme.canPass == 1 && scheme.procedure.isEmpty());
}

bool IsHandRepair(const KeyDict& item, const ChosenScheme& scheme)
{
    // The item's own FProcedure is its check, not the scheme's; a "COM" or "PROC" scheme with a
    // procedure is not a hand repair.
    return !vb::Trim(Text(item.Item(u"FProcedure"_s))).isEmpty() && (scheme.procedure.isEmpty() || scheme.IsTemplate());
}

QList<qint32> RelatedIds(const QVariant& relation)
{
    QList<qint32> ids;
    // Null or blank text gives an empty list; each element is trimmed before it is tested, so "12|
    // |7" gives 12 and 7.
    const QString list = vb::Trim(Text(relation));
    if (list.isEmpty())
        return ids;
    for (const QString& element : list.split(u'|'))
        if (!vb::Trim(element).isEmpty())
            ids << vb::CLng(element);
    return ids;
}

QString TemplateFileName(const QString& procedure, int language)
{
    // Every ".sql" is replaced, case-sensitively, so "fix.SQL" keeps its name; other languages use
    // the procedure text unchanged.
    if (language == mdlLanguage::LanguageEn)
        return QString(procedure).replace(u".sql"_s, u"_En.sql"_s);
    if (language == mdlLanguage::LanguageCht)
        return QString(procedure).replace(u".sql"_s, u"_CHT.sql"_s);
    return procedure;
}

QString TemplatePath(const QString& procedure, int language)
{
    QString folder = winfs::ToWindowsPath(win32::AppPath());
    // AppendBackslash makes sure the folder ends with one separator before the subfolder is added.
    Publics::AppendBackslash(folder);
    return folder + u"SQLSRV\\"_s + TemplateFileName(procedure, language);
}

RepairOutcome OutcomeOfRepair(bool recheckPassed, qint32 canPass)
{
    // passes stays false on this path because RecheckItem has already stored FSuccess; the row is
    // finished, so its buttons are locked.
    if (recheckPassed)
        return Outcome(u"已修复通过", false, false, true);
    // A failed re-check of a scheme with FCanPass 1 still lets the item pass, which is shown as
    // plain "通过".
    if (canPass == 1)
        return Outcome(u"通过", true, false, false);
    return Outcome(u"已修复不通过", false, true, false);
}

RepairOutcome OutcomeWithoutAction(qint32 canPass)
{
    if (canPass == 1)
        return Outcome(u"通过", true, false, false);
    // The default outcome leaves the text empty, which keeps the shown one, with every flag false.
    return {};
}

QString GroupHeaderText(const QString& levelText, int count)
{
    return mdlLanguage::FormatLangText(u"检查结果:%1(%2)"_s, levelText, count);
}

bool HasSqlCheck(const KeyDict& item)
{
    // Trimming and case folding make " proc " count as well.
    return vb::UCase(vb::Trim(Text(item.Item(u"FProcedureType"_s)))) == u"PROC"_s;
}

bool RecheckItem(const ado::ConnectionPtr& conn, KeyDict& item, KeyDict& Dctpara)
{
    const QString type = vb::UCase(vb::Trim(Text(item.Item(u"FProcedureType"_s))));
    const QString procedure = Text(item.Item(u"FProcedure"_s));
    ado::RecordsetPtr rows;
    if (HasSqlCheck(item))
        rows = conn->Execute(procedure);
    else if (type == u"COM"_s)
        rows = com::CreateObjectAs<ICheckComponent>(procedure)->Check(Dctpara);
    // No rows counts as a pass: a null result (a type other than "PROC" or "COM" runs nothing), an
    // empty set, or a count below 1.
    const bool passed = !rows || rows->Eof() || rows->Bof() || rows->RecordCount() < 1;
    item.SetItem(u"FSuccess"_s, passed ? 1 : 0);
    if (rows)
        rows->setActiveConnection(nullptr);
    item.SetItem(u"Rs"_s, QVariant::fromValue(rows));
    return passed;
}

void RunRepair(const ado::ConnectionPtr& conn, const ChosenScheme& scheme, KeyDict& Dctpara)
{
    // Any type other than "PROC", an empty one included, is treated as a component ProgID, so
    // template schemes have to be kept out by the caller.
    if (scheme.IsProcedure())
        conn->Execute(scheme.procedure);
    else
        com::CreateObjectAs<IRepairComponent>(scheme.procedure)->Repair(Dctpara);
}

QString DisplayerLine(const ado::Recordset& rows)
{
    QString line;
    const ado::Fields fields = rows.Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const vb::Variant value = fields.Item(i).Value();
        // Only the current record is read and the cursor is not moved; fields "a" and Null give
        // "a||".
        line += (vb::IsNull(value) ? QString() : vb::Trim(mdlLanguage::ExpandLangTokens(vb::CStr(value)))) + u'|';
    }
    return line;
}

QString CheckLogicText(const ado::ConnectionPtr& conn, const KeyDict& item)
{
    const QString procedure = vb::Trim(Text(item.Item(u"FProcedure"_s)));
    // Non-SQL checks and blank procedures return "" without touching the connection.
    if (vb::UCase(Text(item.Item(u"FProcedureType"_s))) != u"PROC"_s || procedure.isEmpty())
        return {};
    QString text;
    const ado::RecordsetPtr rows = conn->Execute(u"sp_helptext "_s + procedure);
    // The open-state test keeps an empty or closed result from being read.
    if (rows && rows->State() == ado::adStateOpen && !rows->Eof() && !rows->Bof()) {
        const qint32 count = rows->RecordCount();
        // The definition comes back as rows of a Text column, which are joined as they come, with
        // nothing added between them.
        for (qint32 i = 0; i < count; ++i, rows->MoveNext())
            text += Text(rows->Fields()[u"Text"_s].Value());
    }
    return text;
}

} // namespace CheckResultRules
